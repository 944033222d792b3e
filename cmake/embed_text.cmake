# cmake -DIN=FILE -DOUT=FILE -DNAME=IDENT -P embed_text.cmake
# Writes a header that holds FILE's text as the string constant NAME.
file(READ ${IN} content)
set(text "// Made at build time from ${IN}; not edited by hand.\n#pragma once\n\n")
string(APPEND text "inline constexpr const char ${NAME}[] = R\"qlumen_text(${content})qlumen_text\";\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${text}")
