# The API reference of the installed headers, made with doxygen: the `docs`
# target (only when doxygen is found) writes it to docs/html/ in the build
# folder, and fails on any warning. Installed when it was built, under
# share/doc/LUMOrvexCompass/html/ beside the host integration guide. The tests
# check both (tests/docs).
find_package(Doxygen QUIET)

set(LUMO_DOCS_HEADER_PATHS "")
foreach(header IN LISTS LUMO_INSTALLED_HEADERS)
  if(NOT IS_ABSOLUTE ${header})
    set(header ${PROJECT_SOURCE_DIR}/${header})
  endif()
  list(APPEND LUMO_DOCS_HEADER_PATHS ${header})
endforeach()
list(JOIN LUMO_DOCS_HEADER_PATHS "\n" header_lines)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/docs/installed-headers.txt CONTENT "${header_lines}\n")
# What RunDoxygen.cmake needs besides the output folder.
set(LUMO_DOCS_ARGUMENTS
  -DDOXYGEN=${DOXYGEN_EXECUTABLE}
  -DDOXYFILE_IN=${PROJECT_SOURCE_DIR}/docs/Doxyfile.in
  -DHEADERS_FILE=${PROJECT_BINARY_DIR}/docs/installed-headers.txt
  "-DSTRIP=${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated"
  -DMAINPAGE=${PROJECT_SOURCE_DIR}/docs/api-reference.md
  -DVERSION=${PROJECT_VERSION})

if(DOXYGEN_FOUND)
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} ${LUMO_DOCS_ARGUMENTS} -DOUTPUT=${PROJECT_BINARY_DIR}/docs
      -P ${PROJECT_SOURCE_DIR}/docs/RunDoxygen.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_SOURCE_DIR}/docs/RunDoxygen.cmake
      ${PROJECT_SOURCE_DIR}/docs/api-reference.md ${LUMO_DOCS_HEADER_PATHS}
    COMMENT "API reference of the installed headers (doxygen)"
    VERBATIM)
endif()

install(FILES docs/host-integration.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
# Only what the docs target built: a build without it installs no HTML.
install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html/
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/html COMPONENT doc OPTIONAL)
