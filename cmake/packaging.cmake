# Packages: a Debian package on Linux, a zip of k10.exe, the README and its
# guides on Windows.
set(CPACK_PACKAGE_NAME k10)
set(CPACK_PACKAGE_VENDOR "the k10 developers")
set(CPACK_PACKAGE_CONTACT "k10 developers <k10-developers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console administration of the K10 psychological distress scale")
set(CPACK_PACKAGE_DESCRIPTION "k10 asks the ten questions of the Kessler Psychological Distress Scale
at the console, one client per run, shows the total and its band, and
appends a plain-text record of the assessment to k10.txt in the working
directory. 'k10 report' reads the records back as a table, one client's
history with a chart of the totals, or CSV for a spreadsheet.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # k10.exe's icon and version resource, compiled by MinGW's windres.
  enable_language(RC)
  set(K10_ICON "${CMAKE_CURRENT_SOURCE_DIR}/packaging/k10.ico")
  configure_file("${CMAKE_CURRENT_SOURCE_DIR}/packaging/k10.rc.in" "${CMAKE_BINARY_DIR}/k10.rc" @ONLY)
  target_sources(k10 PRIVATE "${CMAKE_BINARY_DIR}/k10.rc")
  set_property(SOURCE "${CMAKE_BINARY_DIR}/k10.rc" APPEND PROPERTY OBJECT_DEPENDS "${K10_ICON}")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Loaded at run time for --pseudonyms, so the linker does not see it.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libssl3)
  # What Debian asks of every package beside the program: a compressed manual
  # page, a copyright file and a compressed changelog.
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_files.cmake)
  set(CPACK_K10_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
endif()

include(CPack)
