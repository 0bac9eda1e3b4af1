# What a user installs, and the Debian package made of it.
#
# The project version is the one version of everything shipped: the banner
# (KESTRUNE_VERSION), the manual page's footer, the Debian package and the
# Windows installer (packaging/windows/build-msi reads it from the cache).
#
# On Linux the tree is the usual one: bin/kestrune, the gzipped manual page,
# and in share/doc/kestrune/ the copyright (machine-readable), the changelog
# and the sample settings. On Windows everything lands in one folder, the
# one the installer makes in Program Files: Kestrune.exe, the Windows manual
# rendered as text, the Windows sample settings and the licence, all text
# with CR LF.

include(GNUInstallDirs)
set(KESTRUNE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# Rebuilt whenever its source changes; `man -l build/kestrune.1` reads it.
configure_file(doc/kestrune.1 ${PROJECT_BINARY_DIR}/kestrune.1 @ONLY)

# Runs a host tool at configure time, failing the configuration if it fails.
function(kestrune_run_tool)
  cmake_parse_arguments(PARSE_ARGV 0 run "" "INPUT;OUTPUT" "COMMAND")
  get_filename_component(folder ${run_OUTPUT} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${run_COMMAND} INPUT_FILE ${run_INPUT} OUTPUT_FILE ${run_OUTPUT}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR errors)
    message(FATAL_ERROR "${run_COMMAND} on ${run_INPUT}: ${status} ${errors}")
  endif()
endfunction()

if(WIN32)
  set(text ${PROJECT_BINARY_DIR}/windows)
  # Windows has a manual and a sample of its own (doc/windows/): its
  # settings places, permissions, code pages and exit statuses are not
  # Linux's. The manual as plain text: no escapes, no overstriking, 78 columns.
  configure_file(doc/windows/kestrune.1 ${text}/kestrune.1 @ONLY)
  kestrune_run_tool(COMMAND groff -man -Tascii -P-cbou -rLL=78n -rHY=0
    INPUT ${text}/kestrune.1 OUTPUT ${text}/kestrune.lf)
  configure_file(${text}/kestrune.lf ${text}/kestrune.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(doc/windows/kestrune.conf.sample ${text}/kestrune.conf.sample @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${text}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS kestrune RUNTIME DESTINATION .)
  install(FILES ${text}/kestrune.txt ${text}/kestrune.conf.sample ${text}/LICENSE.txt DESTINATION .)
  return()
endif()

set(doc ${PROJECT_BINARY_DIR}/doc)
# gzip -n: no name and no time stamp, so the same page gives the same bytes.
kestrune_run_tool(COMMAND gzip -9n INPUT ${PROJECT_BINARY_DIR}/kestrune.1 OUTPUT ${doc}/kestrune.1.gz)
kestrune_run_tool(COMMAND gzip -9n INPUT ${KESTRUNE_PACKAGING_DIR}/debian/changelog OUTPUT ${doc}/changelog.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${KESTRUNE_PACKAGING_DIR}/debian/changelog ${KESTRUNE_PACKAGING_DIR}/debian/copyright.in LICENSE)

# The machine-readable copyright file: its licence paragraph is LICENSE's
# text after the copyright line, each line indented and blank ones a dot.
file(READ LICENSE licence)
string(REGEX REPLACE "^.*Copyright[^\n]*\n\n" "" licence "${licence}")
string(REGEX REPLACE "\n$" "" licence "${licence}")
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n" "\n " KESTRUNE_LICENCE_TEXT " ${licence}")
configure_file(${KESTRUNE_PACKAGING_DIR}/debian/copyright.in ${doc}/copyright @ONLY)

install(TARGETS kestrune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${doc}/kestrune.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${doc}/copyright ${doc}/changelog.gz doc/kestrune.conf.sample DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package; its dependencies are computed from the binary.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR "The Kestrune authors")
set(CPACK_PACKAGE_CONTACT "Kestrune developers <kestrune-dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "switch the Orvane usage audit on and off, and dump it")
set(CPACK_PACKAGE_DESCRIPTION
  "Kestrune creates and drops the usage audit table of the Orvane product in its\nSQL Server database, sets its audit switch, and dumps the audit to a\ntab-separated file. It connects through the ODBC data source OrvaneCS.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS tdsodbc)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
