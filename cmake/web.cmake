# The browser build (emcmake cmake -S . -B build-web; `make web`): the same
# core, graphics and command code, the browser platform, and the C libraries
# built from Debian's sources by scripts/build-web-deps into QLUMEN_WEB_DEPS.
set(QLUMEN_WEB_DEPS ${CMAKE_BINARY_DIR}/deps CACHE PATH "zlib, libspng, libjpeg-turbo, FreeType and libmd built with emcc")
if(NOT EXISTS ${QLUMEN_WEB_DEPS}/lib/libfreetype.a OR NOT EXISTS ${QLUMEN_WEB_DEPS}/lib/libmd.a
   OR NOT EXISTS ${QLUMEN_WEB_DEPS}/lib/libjpeg.a)
  message(FATAL_ERROR "run scripts/build-web-deps ${QLUMEN_WEB_DEPS} first (make web does)")
endif()
# -msimd128: the compiler's vector code for the pixel loops (copies, sprites)
# in WebAssembly's 128-bit SIMD, which every current browser runs.
set(WEB_FLAGS -fexceptions -msimd128)
add_compile_options(${WEB_FLAGS} -Wall -Wextra -Wno-unused-parameter)
add_link_options(${WEB_FLAGS})
include_directories(SYSTEM ${QLUMEN_WEB_DEPS}/include ${QLUMEN_WEB_DEPS}/include/freetype2)

file(GLOB CORE_SOURCES CONFIGURE_DEPENDS src/core/*.cpp)
add_library(qlumen_core STATIC ${CORE_SOURCES})
target_include_directories(qlumen_core PUBLIC src)

# Every picture reader but the metafiles' is the same code as natively;
# metafiles are shown from the drawings the export made of them
# (src/platform/web/picture_codecs_web.cpp).
file(GLOB GRAPHICS_SOURCES CONFIGURE_DEPENDS src/graphics/*.cpp)
list(FILTER GRAPHICS_SOURCES EXCLUDE REGEX "(metafile_module|picture_metafile)\\.cpp$")
add_library(qlumen_graphics STATIC ${GRAPHICS_SOURCES})
target_link_libraries(qlumen_graphics PUBLIC qlumen_core ${QLUMEN_WEB_DEPS}/lib/libfreetype.a
  ${QLUMEN_WEB_DEPS}/lib/libspng.a ${QLUMEN_WEB_DEPS}/lib/libjpeg.a ${QLUMEN_WEB_DEPS}/lib/libz.a)

file(GLOB COMMAND_SOURCES CONFIGURE_DEPENDS src/commands/*.cpp)
add_library(qlumen_commands STATIC ${COMMAND_SOURCES})
target_link_libraries(qlumen_commands PUBLIC qlumen_graphics qlumen_core)

add_executable(qlumen-web src/app/web_main.cpp src/app/options.cpp src/platform/web/web_platform.cpp src/platform/keys.cpp
  src/platform/virtual_clock.cpp
  src/platform/midi_length.cpp src/platform/sound_files.cpp
  src/platform/web/picture_codecs_web.cpp)
# The SHA-256 of libmd names a metafile's drawing.
target_link_libraries(qlumen-web PRIVATE qlumen_commands ${QLUMEN_WEB_DEPS}/lib/libmd.a)
# The interpreter blocks; ASYNCIFY lets it give the browser its turn (and wait
# for a dialog) in the middle of a statement. The page starts it when the
# game's files are in place (INVOKE_RUN=0, callMain).
#
# Only the functions that can be on the stack when the engine yields are
# rewritten to unwind and rewind: everything else (the expressions, the
# store, the drawing, the picture readers) runs as plain WebAssembly, which
# is what makes scripts that never wait fast. The engine yields in the
# platform's EM_ASYNC_JS calls (JsTurn, JsSleep, JsMessageBox, JsAsk), and
# reaches them from:
set(QLUMEN_WEB_YIELDING
  # the program, the run of the scripts and its error and end boxes
  "main"
  "qlumen::Machine::Run*"  # Run, RunScripts and its lambdas
  "qlumen::Machine::EndAfterBox*"
  "qlumen::Machine::FailureBox*"
  # the statement loop, which calls the commands through their pointers
  "qlumen::Interpreter::MainLoop*"
  # the commands that wait, show page 0 or ask (each with the dispatcher
  # that calls it, whose name holds the command's)
  "*qlumen::CmdDelay(qlumen::Call&)*"
  "*qlumen::CmdScreen(qlumen::Call&)*"
  "*qlumen::CmdCls(qlumen::Call&)*"
  "*qlumen::CmdInkey(qlumen::Call&)*"
  "*qlumen::CmdDialog(qlumen::Call&)*"
  "*qlumen::CmdInput(qlumen::Call&)*"
  "*qlumen::CmdSelfile(qlumen::Call&)*"
  "qlumen::Machine::Yield*"
  # text: the page fetches a face the first time text is measured or drawn
  # in it (FetchingFontLookup in web_platform.cpp), from inside the renderer
  "*qlumen::CmdPrint(qlumen::Call&)*"
  "*qlumen::CmdMsg(qlumen::Call&)*"
  "qlumen::(anonymous namespace)::PrintOnPage*"
  "qlumen::FontRenderer::*"
  "*FetchingFontLookup*"
  # the platform: its turns, waits, boxes and dialogs
  "qlumen::WebPlatform::*"
  "qlumen::(anonymous namespace)::Ask(*)")
# A name or pattern here that no longer matches a function is reported by the
# link ("Asyncify onlylist contained a non-matching pattern"), which then
# fails (cmake/asyncify_link.sh). A new way to reach a yield that is not listed
# traps at run time (unreachable); the browser tests reach every yield.
list(JOIN QLUMEN_WEB_YIELDING "\n" QLUMEN_WEB_YIELDING_LINES)
# Written only when the list changed, and the engine linked again then.
file(WRITE ${CMAKE_BINARY_DIR}/asyncify-only.txt.new "${QLUMEN_WEB_YIELDING_LINES}\n")
configure_file(${CMAKE_BINARY_DIR}/asyncify-only.txt.new ${CMAKE_BINARY_DIR}/asyncify-only.txt COPYONLY)
set_property(TARGET qlumen-web APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/asyncify-only.txt)
target_link_options(qlumen-web PRIVATE -sASYNCIFY -sASYNCIFY_ONLY=@${CMAKE_BINARY_DIR}/asyncify-only.txt
  -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -sMODULARIZE=1 -sEXPORT_NAME=QLumenEngine
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_qlumen_web_key,_qlumen_web_physical_key,_qlumen_web_button,_qlumen_web_release_keys,_qlumen_web_mouse,_qlumen_web_dialog_tick,_qlumen_web_music_state
  "-sEXPORTED_RUNTIME_METHODS=callMain,ccall,FS,IDBFS" -lidbfs.js)
set_target_properties(qlumen-web PROPERTIES SUFFIX ".js"
  RULE_LAUNCH_LINK "bash ${CMAKE_CURRENT_LIST_DIR}/asyncify_link.sh ${CMAKE_BINARY_DIR}/qlumen-web.js")
# The copyright files of the libraries above that build-web-deps keeps, beside
# the engine, for game exports to ship (engine/licences/): those of the
# libraries built in now, none left from an earlier build.
file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/licences)
file(GLOB WEB_LICENCES ${QLUMEN_WEB_DEPS}/licences/*.txt)
# Emscripten's runtime (its JavaScript, musl, libc++, libc++abi, compiler-rt,
# dlmalloc) is compiled into the engine too: Debian's copyright file of the
# emscripten package says under which licences.
if(EXISTS /usr/share/doc/emscripten/copyright)
  configure_file(/usr/share/doc/emscripten/copyright ${QLUMEN_WEB_DEPS}/licences/emscripten.copyright.txt COPYONLY)
  list(APPEND WEB_LICENCES ${QLUMEN_WEB_DEPS}/licences/emscripten.copyright.txt)
  list(REMOVE_DUPLICATES WEB_LICENCES)
endif()
if(WEB_LICENCES)
  file(COPY ${WEB_LICENCES} DESTINATION ${CMAKE_BINARY_DIR}/licences)
endif()
