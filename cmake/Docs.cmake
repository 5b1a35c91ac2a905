# The API reference of the installed headers, made with doxygen: the `docs`
# target (only when doxygen is found) writes it to docs/html/ in the build
# folder, and fails on any warning. Installed when it was built, under
# share/doc/LUMOrvexCompass/html/ beside the host integration guide. The tests
# check both (tests/docs).
find_package(Doxygen QUIET)

list(TRANSFORM LUMO_INSTALLED_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/
  OUTPUT_VARIABLE LUMO_DOCS_HEADER_PATHS)
list(JOIN LUMO_DOCS_HEADER_PATHS "\n" header_lines)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/docs/installed-headers.txt CONTENT "${header_lines}\n")
# What RunDoxygen.cmake needs besides the output folder.
set(LUMO_DOCS_ARGUMENTS
  -DDOXYGEN=${DOXYGEN_EXECUTABLE}
  -DDOXYFILE_IN=${PROJECT_SOURCE_DIR}/docs/Doxyfile.in
  -DHEADERS_FILE=${PROJECT_BINARY_DIR}/docs/installed-headers.txt
  -DSTRIP=${PROJECT_SOURCE_DIR}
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

set(LUMO_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/LUMOrvexCompass)
install(FILES docs/host-integration.md DESTINATION ${LUMO_INSTALL_DOCDIR} COMPONENT doc)
# Only what the docs target built: a build without it installs no HTML.
install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html/
  DESTINATION ${LUMO_INSTALL_DOCDIR}/html COMPONENT doc OPTIONAL)
