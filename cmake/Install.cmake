# The installed tree and the CMake package and pkg-config file that describe it:
#   bin/compass-demo
#   include/LUMOrvexCompass/host/           the host SDK declarations
#   include/LUMOrvexCompass/compass/        the bubble compass's interface
#   include/LUMOrvexCompass/reference/      the reference host's and bubble's controls
#   include/LUMOrvexCompass/Version.h       the version's numbers and text
#   lib/libXALHost.so*, lib/libLUMOrvexBubble.so*
#   lib/LUMOrvexCompass/plugins/libLUMOrvexCompass.so.0.1*
#   lib/cmake/LUMOrvexCompass/, lib/pkgconfig/LUMOrvexCompass.pc
#   share/LUMOrvexCompass/catalogs/, share/LUMOrvexCompass/data/
#   share/doc/LUMOrvexCompass/              LICENSE, CHANGELOG.md
# (lib is the platform's library folder, lib/x86_64-linux-gnu on Debian
# under /usr.)
include(CMakePackageConfigHelpers)

install(TARGETS LUMOrvexCompassHostSDK XALHost LUMOrvexBubble
  EXPORT LUMOrvexCompassTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The plug-in is loaded by path, never linked: no link name.
install(TARGETS LUMOrvexCompass
  LIBRARY DESTINATION ${LUMO_INSTALL_PLUGINDIR} NAMELINK_SKIP)

# A header of the source tree keeps its folder; a generated one (Version.h)
# sits at the root, beside host/.
foreach(header IN LISTS LUMO_INSTALLED_HEADERS)
  if(IS_ABSOLUTE ${header})
    set(folder "")
  else()
    get_filename_component(folder ${header} DIRECTORY)
  endif()
  install(FILES ${header} DESTINATION ${LUMO_INSTALL_INCLUDEDIR}/${folder})
endforeach()

install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(DIRECTORY catalogs/ DESTINATION ${LUMO_INSTALL_DATADIR}/catalogs)
install(FILES data/sample.json data/README.md DESTINATION ${LUMO_INSTALL_DATADIR}/data)

install(EXPORT LUMOrvexCompassTargets
  NAMESPACE LUMOrvexCompass::
  DESTINATION ${LUMO_INSTALL_CMAKEDIR})

set(LUMO_INSTALL_PLUGIN ${LUMO_INSTALL_PLUGINDIR}/${LUMO_PLUGIN_FILE_NAME})
set(LUMO_INSTALL_CATALOGS ${LUMO_INSTALL_DATADIR}/catalogs)
configure_package_config_file(cmake/LUMOrvexCompassConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/LUMOrvexCompassConfig.cmake
  INSTALL_DESTINATION ${LUMO_INSTALL_CMAKEDIR}
  PATH_VARS LUMO_INSTALL_PLUGIN LUMO_INSTALL_CATALOGS)
# 0.x: a new minor version may change the interfaces.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/LUMOrvexCompassConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/package/LUMOrvexCompassConfig.cmake
  ${PROJECT_BINARY_DIR}/package/LUMOrvexCompassConfigVersion.cmake
  DESTINATION ${LUMO_INSTALL_CMAKEDIR})

# The .pc file finds its prefix from where it lies, like the CMake package.
lumo_relative_install_path(LUMO_PKGCONFIG_TO_PREFIX ${CMAKE_INSTALL_LIBDIR}/pkgconfig .)
configure_file(cmake/LUMOrvexCompass.pc.in ${PROJECT_BINARY_DIR}/package/LUMOrvexCompass.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/LUMOrvexCompass.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
