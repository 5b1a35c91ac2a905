# Include roots. The sources stay where they are and keep their includes
# relative to the project root ("host/X.h", "legend/X.h"); each root is a
# folder of the build tree holding links to the folders it exposes, so a
# target sees exactly the folders of the roots it is given:
#   sdk        host/                            (the host SDK)
#   product    the product's own folders        (with sdk: all product code sees)
#   reference  reference/                       (the reference platform's own sources)
# Tests, tools and benchmarks use the project root itself.

set(LUMO_PRODUCT_FOLDERS legend grouping filter compass registration)

set(LUMO_INCLUDE_ROOTS_DIR ${PROJECT_BINARY_DIR}/include-roots)

# lumo_include_root(<variable> <name> <folder>...): makes the root <name>
# and sets <variable> to its path.
function(lumo_include_root variable name)
  set(root ${LUMO_INCLUDE_ROOTS_DIR}/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  set(${variable} ${root} PARENT_SCOPE)
endfunction()

lumo_include_root(LUMO_SDK_ROOT sdk host)
lumo_include_root(LUMO_PRODUCT_ROOT product ${LUMO_PRODUCT_FOLDERS})
lumo_include_root(LUMO_REFERENCE_ROOT reference reference)

# lumo_relative_install_path(<variable> <from> <to>): the path from the
# installed folder <from> to <to>, both relative to the install prefix.
function(lumo_relative_install_path variable from to)
  file(RELATIVE_PATH path /prefix/${from} /prefix/${to})
  string(REGEX REPLACE "/$" "" path "${path}")
  set(${variable} ${path} PARENT_SCOPE)
endfunction()
