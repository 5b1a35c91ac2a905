# A Debian package of the installed tree: cpack -G DEB (in the build folder).
string(REGEX MATCH "^[0-9]+" LUMO_ICU_MAJOR "${ICU_VERSION}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumorvexcompass)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "LUMOrvexCompass")
set(CPACK_PACKAGE_CONTACT "LUMOrvexCompass developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Legend compass plug-in for the result bubble, with its host SDK and reference host")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The ICU runtime the reference host was built against, and the C and C++
# runtimes of the compiler.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libicu${LUMO_ICU_MAJOR}")
# compass-demo's web server links Debian's cpp-httplib, whose runtime package
# is named after its major and minor version.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(LUMO_HTTPLIB QUIET cpp-httplib)
endif()
if(LUMO_HTTPLIB_VERSION MATCHES "^([0-9]+\\.[0-9]+)")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libcpp-httplib${CMAKE_MATCH_1}")
endif()
# Its interactive mode edits lines with libedit, whose runtime package is
# libedit2 on every Debian release that has libedit-dev.
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libedit2")
include(CPack)
