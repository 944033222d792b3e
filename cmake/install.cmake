# What `make install` puts where, the files made for it (man pages from the
# options table, icons from the SVG source), and the Debian package.

install(TARGETS qlumen qlumen-scramble qlumen-lsp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS qlumen-headless RUNTIME DESTINATION ${QLUMEN_PRIVATE_DIR})
if(TARGET qlumen-desktop)
  install(TARGETS qlumen-desktop RUNTIME DESTINATION ${QLUMEN_PRIVATE_DIR})
endif()
install(TARGETS qlumen-pictures LIBRARY DESTINATION ${QLUMEN_PRIVATE_DIR})
install(FILES data/fonts.conf DESTINATION ${QLUMEN_DATA_DIR})

# Desktop integration: the menu entry, the two script file types, the icon.
install(FILES data/qlumen.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/qlumen-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME qlumen.xml)
install(FILES data/icons/qlumen.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(QLUMEN_ICON_SIZES 16 22 24 32 48 64 128 256)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(icons "")
  foreach(size ${QLUMEN_ICON_SIZES})
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/qlumen.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/data/icons/qlumen.svg
      DEPENDS data/icons/qlumen.svg VERBATIM)
    list(APPEND icons ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(qlumen-icons ALL DEPENDS ${icons})
else()
  message(WARNING "rsvg-convert not found (Debian: librsvg2-bin): only the scalable icon is installed")
endif()

# Man pages in English and in Japanese, made by options_doc from the options
# table (the description, options and exit statuses, in the page's language)
# and man/PROGRAM.man.in, man/ja/PROGRAM.man.in (the other sections).
set(pages "")
foreach(program qlumen qlumen-scramble qlumen-lsp)
  foreach(lang en ja)
    if(lang STREQUAL "en")
      set(extra_in ${CMAKE_SOURCE_DIR}/man/${program}.man.in)
      set(out_dir ${CMAKE_BINARY_DIR}/man)
      set(man_dir ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      set(extra_in ${CMAKE_SOURCE_DIR}/man/ja/${program}.man.in)
      set(out_dir ${CMAKE_BINARY_DIR}/man/ja)
      set(man_dir ${CMAKE_INSTALL_MANDIR}/ja/man1)
    endif()
    set(extra ${out_dir}/${program}.man)
    configure_file(${extra_in} ${extra} @ONLY)
    set(page ${out_dir}/${program}.1)
    add_custom_command(OUTPUT ${page} ${page}.gz
      COMMAND options_doc man ${program} ${lang} ${extra} ${page}
      COMMAND gzip -9 -n -c ${page} > ${page}.gz
      DEPENDS options_doc ${extra} VERBATIM)
    list(APPEND pages ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${man_dir})
  endforeach()
endforeach()
add_custom_target(qlumen-man ALL DEPENDS ${pages})

# The doc folder: README, the pages of docs/ (guides, command references,
# usage, the browser, hacking, the screenshot), the speed and editor pages
# side by side (their links rewritten for that layout by install_docs.py,
# which names what it installs), every example game, and the copyright file.
# The editor files go to the data folder.
set(QLUMEN_DOC_PAGES README.md docs/guide.ja.md docs/guide.en.md docs/reference.ja.md
  docs/reference.en.md docs/usage.md docs/browser.md docs/hacking.md docs/screenshot.png
  bench/README.md editors/README.md examples/README.md)
set(doc_pages "")
set(doc_sources "")
foreach(page ${QLUMEN_DOC_PAGES})
  string(REGEX REPLACE "^docs/" "" installed ${page})
  string(REGEX REPLACE "^(bench|editors)/README\\.md$" "\\1.md" installed ${installed})
  list(APPEND doc_pages ${CMAKE_BINARY_DIR}/doc/${installed})
  list(APPEND doc_sources ${CMAKE_SOURCE_DIR}/${page})
endforeach()
add_custom_command(OUTPUT ${doc_pages}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/install_docs.py ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/doc
  DEPENDS ${doc_sources} ${CMAKE_SOURCE_DIR}/tools/install_docs.py
  COMMENT "Rewriting the documents' links for the doc folder")
add_custom_target(qlumen-doc ALL DEPENDS ${doc_pages})
set(doc_top ${doc_pages})
list(FILTER doc_top EXCLUDE REGEX "/examples/")
install(FILES ${doc_top} debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  PATTERN README.md EXCLUDE PATTERN __pycache__ EXCLUDE PATTERN ".git*" EXCLUDE)
install(FILES ${CMAKE_BINARY_DIR}/doc/examples/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The folder's own README is the doc folder's editors.md, where its links
# lead to the other pages.
install(DIRECTORY editors/ DESTINATION ${QLUMEN_DATA_DIR}/editors
  REGEX "/editors/README\\.md$" EXCLUDE PATTERN tests EXCLUDE PATTERN node_modules EXCLUDE PATTERN *.vsix EXCLUDE)

# The Debian changelog, which only the package carries (gzip -9n, as Debian
# wants it): put into the package's staging tree while CPack builds it.
set(QLUMEN_DEB_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${QLUMEN_DEB_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/debian/changelog > ${QLUMEN_DEB_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/debian/changelog VERBATIM)
add_custom_target(qlumen-deb-changelog ALL DEPENDS ${QLUMEN_DEB_CHANGELOG})

# A plain `make install` refreshes the file type, menu and icon caches of the
# prefix, as the package's triggers do for /usr; a staged one (DESTDIR, which
# the package build sets too) leaves that to whoever installs the files.
set(refresh [[
  if("$ENV{DESTDIR}" STREQUAL "")
    set(share "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_DATADIR@")
    find_program(update_mime update-mime-database)
    find_program(update_desktop update-desktop-database)
    find_program(update_icons gtk-update-icon-cache)
    if(update_mime)
      execute_process(COMMAND ${update_mime} "${share}/mime")
    endif()
    if(update_desktop)
      execute_process(COMMAND ${update_desktop} -q "${share}/applications")
    endif()
    if(update_icons AND EXISTS "${share}/icons/hicolor/index.theme")
      execute_process(COMMAND ${update_icons} -q -t "${share}/icons/hicolor")
    endif()
  endif()
]])
string(CONFIGURE "${refresh}" refresh @ONLY)
install(CODE "${refresh}")

# The Debian package: `make deb`. Depends comes from the libraries the
# programs link (dpkg-shlibdeps) and the data they read at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qlumen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for 2D games written as Q-Lumen scripts")
set(CPACK_PACKAGE_DESCRIPTION "Q-Lumen runs games written in the Q-Lumen scripting language: small 2D
games whose Shift-JIS scripts draw on a 400x300 window with seven hidden
pages, read the keyboard and the mouse, ask through dialogs, play MIDI music
and WAV effects and keep their data in a file. Scripts are plain (.qsf, .txt)
or scrambled (.qsx); both open from the menu or with a double click.
.
qlumen --headless runs any script without a screen, deterministically, for
tests and bug reports.")
set(QLUMEN_PACKAGE_MAINTAINER "Q-Lumen maintainers <maintainers@localhost>" CACHE STRING
  "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${QLUMEN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Japanese faces that the font rules map the Windows face names to, and a
# General MIDI soundfont at one of the paths the music player looks at.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-ipafont-gothic, fonts-ipafont-mincho, timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_STRIP_FILES ON)
# The changelog goes into the package only, not into a `make install`.
configure_file(cmake/deb_changelog.cmake.in ${CMAKE_BINARY_DIR}/debian/deb_changelog.cmake @ONLY)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_BINARY_DIR}/debian/deb_changelog.cmake)
include(CPack)
