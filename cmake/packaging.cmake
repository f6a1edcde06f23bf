# Install rules, and the packages that tools/build_packages.sh makes.
option(ORGLIST_PACKAGE "Build for a package: reproducible and stripped; on Linux the Debian layout and cpack's .deb, on Windows the zip (target windows_zip)" OFF)
include(GNUInstallDirs)
install(TARGETS orglist RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(ORGLIST_PACKAGE)
  # The same bytes from the same commit: no build folder in the program, and
  # every time in the packages is SOURCE_DATE_EPOCH, read here once.
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(FATAL_ERROR "ORGLIST_PACKAGE needs SOURCE_DATE_EPOCH; tools/build_packages.sh sets it")
  endif()
  set(ORGLIST_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
  foreach(target orglist_core orglist)
    target_compile_options(${target} PRIVATE
      -ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
  endforeach()
  if(WIN32)
    # Stripped, and no link time in the program's header.
    target_link_options(orglist PRIVATE -s -Wl,--no-insert-timestamp)
  endif()
endif()

# The Debian layout gzips manual pages and documents (gzip -9n: no name, no
# time); orglist_install_file installs FILE as it is, or gzipped there.
set(ORGLIST_DEB_LAYOUT OFF)
if(ORGLIST_PACKAGE AND NOT WIN32)
  set(ORGLIST_DEB_LAYOUT ON)
endif()
function(orglist_install_file file destination)
  if(NOT ORGLIST_DEB_LAYOUT)
    install(FILES ${file} DESTINATION ${destination})
    return()
  endif()
  string(FIND ${file} ${CMAKE_BINARY_DIR}/ in_build)
  if(in_build EQUAL 0)
    file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${file})
  else()
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
  endif()
  set(copy ${CMAKE_BINARY_DIR}/gzipped/${relative})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${copy}
    COMMAND gzip -9nf ${copy}
    DEPENDS ${file} VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ORGLIST_GZIPPED ${copy}.gz)
  install(FILES ${copy}.gz DESTINATION ${destination})
endfunction()

# Every manual page under man/: man/NAME.N is the default one, man/LANG/NAME.N
# the one for that language.
file(GLOB_RECURSE ORGLIST_MAN_PAGES RELATIVE ${CMAKE_SOURCE_DIR}/man CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/man/*.[1-9])
foreach(page IN LISTS ORGLIST_MAN_PAGES)
  get_filename_component(language ${page} DIRECTORY)
  string(REGEX REPLACE ".*\\." "" section ${page})
  if(language)
    set(language ${language}/)
  endif()
  orglist_install_file(${CMAKE_SOURCE_DIR}/man/${page} ${CMAKE_INSTALL_MANDIR}/${language}man${section})
endforeach()

file(GLOB ORGLIST_READMES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/README.*.md)
foreach(readme IN LISTS ORGLIST_READMES)
  orglist_install_file(${readme} ${CMAKE_INSTALL_DOCDIR})
endforeach()
if(NOT ORGLIST_DEB_LAYOUT)
  # The Debian package has the licence in its copyright file instead.
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES packaging/bash-completion/orglist
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(ORGLIST_PACKAGE AND WIN32)
  # orglist-VERSION-windows-x64.zip: the program, the READMEs and the licence
  # as CR LF text, and the example.
  set(ORGLIST_ZIP ${CMAKE_BINARY_DIR}/orglist-${PROJECT_VERSION}-windows-x64.zip)
  add_custom_target(windows_zip
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ORGLIST_SOURCE_DATE_EPOCH}
            ${CMAKE_SOURCE_DIR}/tools/make_windows_zip.sh ${ORGLIST_ZIP} $<TARGET_FILE:orglist> ${CMAKE_SOURCE_DIR}
    DEPENDS orglist VERBATIM)
elseif(ORGLIST_PACKAGE)
  # The Debian package: its copyright file (the licence in Debian's
  # machine-readable form) and changelog, then cpack's DEB generator.
  set(ORGLIST_DEB_MAINTAINER "The orglist authors <orglist@example.org>" CACHE STRING
    "Maintainer of the Debian package, as Name <address>")
  set(ORGLIST_DEB_VERSION ${PROJECT_VERSION}-1)
  string(TIMESTAMP ORGLIST_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(READ LICENSE licence)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
  set(ORGLIST_COPYRIGHT "${CMAKE_MATCH_1}")
  # The text after the copyright line, each line indented, blank ones as " .".
  string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" licence "${licence}")
  string(REGEX REPLACE "\n+$" "" licence "${licence}")
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence "${licence}")
  set(ORGLIST_LICENCE_TEXT " ${licence}")
  configure_file(packaging/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
  configure_file(packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  orglist_install_file(${CMAKE_BINARY_DIR}/debian/changelog.Debian ${CMAKE_INSTALL_DOCDIR})
  get_property(gzipped GLOBAL PROPERTY ORGLIST_GZIPPED)
  add_custom_target(orglist_gzipped ALL DEPENDS ${gzipped})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME orglist)
  set(CPACK_PACKAGE_VENDOR "The orglist authors")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list a school's colleges and departments from zirk1.txt")
  set(CPACK_PACKAGE_DESCRIPTION "orglist reads a school, its colleges and their departments from its
organisation file (zirk1.txt by default, saved in Big5, UTF-8 or UTF-16),
or from a spreadsheet saved as CSV, and writes them as an indented listing
with Traditional Chinese labels, shown as Chinese on a terminal, then waits
for Enter. orglist --check reports what is wrong with such a file, at its
line; --fix mends its counts; --format writes it as a chart, a spreadsheet,
JSON or the organisation file itself.")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORGLIST_DEB_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends from what the program links (dpkg-shlibdeps).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  # cpack runs in a process of its own: it gets the same SOURCE_DATE_EPOCH.
  file(WRITE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake
    "set(ENV{SOURCE_DATE_EPOCH} ${ORGLIST_SOURCE_DATE_EPOCH})\n")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)
  include(CPack)
endif()
