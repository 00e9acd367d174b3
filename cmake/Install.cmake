# Installs Tagvane like a desktop program and packs it as a Debian package.
#
#   cmake --install BUILD --prefix /usr/local     the programs, launcher, icons, metadata, manuals
#   cpack -G DEB  (in BUILD), or tools/make-deb.sh  tagvane_<version>_<arch>.deb
#
# Nothing here runs at build time except compressing the manual pages into the build folder
# (CMake makes them and the metainfo from their templates when it configures), and every
# destination is relative to the install prefix.

# The About dialog finds readme.htm at ../share/doc/tagvane/ from the program's folder, so the
# layout is fixed: programs in bin/, the page in share/doc/tagvane/ (no GNUInstallDirs knobs).
set(TAGVANE_INSTALL_BINDIR bin)
set(TAGVANE_INSTALL_DATADIR share)
set(TAGVANE_INSTALL_DOCDIR share/doc/tagvane)
set(TAGVANE_APP_ID io.github.tagvane.Tagvane)

set(_tagvane_data ${CMAKE_CURRENT_SOURCE_DIR}/data)

# The metainfo and the manual pages name the version and the release day of CMakeLists.txt:
# their sources are templates, made into the build folder when CMake configures.
set(_tagvane_metainfo ${CMAKE_CURRENT_BINARY_DIR}/data/${TAGVANE_APP_ID}.metainfo.xml)
configure_file(${_tagvane_data}/${TAGVANE_APP_ID}.metainfo.xml.in ${_tagvane_metainfo} @ONLY)

install(TARGETS tagvane-cli RUNTIME DESTINATION ${TAGVANE_INSTALL_BINDIR})
if(NOT WIN32)
  # Shell completion of tagvane-cli, where bash-completion and zsh look for it.
  install(FILES ${_tagvane_data}/completion/tagvane-cli.bash
          DESTINATION ${TAGVANE_INSTALL_DATADIR}/bash-completion/completions RENAME tagvane-cli)
  install(FILES ${_tagvane_data}/completion/_tagvane-cli
          DESTINATION ${TAGVANE_INSTALL_DATADIR}/zsh/vendor-completions)
endif()

if(TARGET tagvane)
  install(TARGETS tagvane RUNTIME DESTINATION ${TAGVANE_INSTALL_BINDIR})
  # The launcher carries the same file name as the per-user entry that the shell-extension
  # option writes, so that entry takes its place while the option is on.
  install(FILES ${_tagvane_data}/tagvane.desktop
          DESTINATION ${TAGVANE_INSTALL_DATADIR}/applications)
  install(DIRECTORY ${_tagvane_data}/icons/hicolor
          DESTINATION ${TAGVANE_INSTALL_DATADIR}/icons
          FILES_MATCHING PATTERN "tagvane.png" PATTERN "tagvane.svg")
  install(FILES ${_tagvane_metainfo}
          DESTINATION ${TAGVANE_INSTALL_DATADIR}/metainfo)
endif()

# The page behind the About dialog's link. OPTIONAL: the install still works in a tree that
# does not have it yet; tests/scripts/install_check.sh reports it missing.
install(FILES ${_tagvane_data}/readme.htm DESTINATION ${TAGVANE_INSTALL_DOCDIR} OPTIONAL)
# The licence, in the machine-readable form Debian reads from share/doc/<package>/copyright.
install(FILES ${_tagvane_data}/copyright DESTINATION ${TAGVANE_INSTALL_DOCDIR})

# Manual pages, compressed as Debian installs them (gzip -n: no name or time stamp inside).
set(_tagvane_man_pages tagvane-cli.1)
if(TARGET tagvane)
  list(APPEND _tagvane_man_pages tagvane.1)
endif()
set(_tagvane_man_outputs)
foreach(page ${_tagvane_man_pages})
  set(_page ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/man/${page}.in ${_page} @ONLY)
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh ${_page} ${_out}
    DEPENDS ${_page}
    COMMENT "Compressing manual page ${page}"
    VERBATIM)
  list(APPEND _tagvane_man_outputs ${_out})
endforeach()
add_custom_target(tagvane_man_pages ALL DEPENDS ${_tagvane_man_outputs})
install(FILES ${_tagvane_man_outputs} DESTINATION ${TAGVANE_INSTALL_DATADIR}/man/man1)

# ---- Debian package -------------------------------------------------------------------------
set(TAGVANE_PACKAGE_MAINTAINER "Tagvane developers <tagvane@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tagvane)
set(CPACK_PACKAGE_VENDOR "Tagvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT ${TAGVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ID3v1 tag editor for MP3 files")
# Lines of the long description as they stand in the package's control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tagvane lists the MP3 files of a folder and shows and edits the ID3v1 tag"
  "of the selected file: song, artist, album, year, comment, genre and track."
  "Fields that are filled in can be written to many checked files at once."
  "A panel shows the facts of the file's MPEG audio stream: play length,"
  "version and layer, bit rate, sampling frequency, channel mode, frame count,"
  "the encoder, and whether the stream is VBR."
  ""
  "The command-line tool tagvane-cli reads and writes the same tags for"
  "scripts, with JSON output.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAGVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from dpkg-shlibdeps; xdg-open starts the player and the
# readme page.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
# The menu cache, the icon cache and the manual index are refreshed by the dpkg triggers of
# desktop-file-utils, the icon theme tools and man-db; no maintainer scripts are needed.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/build-[^/]*/" "\\\\.deb$")

include(CPack)
