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
include(CPack)
