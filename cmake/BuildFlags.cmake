# Compiler flags of this build, as INTERFACE targets that our own targets
# link (the reference host passes lumo_build on to everything that links it).
# Nothing here is set for the whole directory, and nothing reaches an
# installed target.

# Warnings; errors only with LUMO_WERROR, so that a consumer building us with
# a newer compiler is not stopped by a warning it introduces.
add_library(lumo_warnings INTERFACE)
target_compile_options(lumo_warnings INTERFACE
  -Wall -Wextra -Wpedantic
  # g++ 12 at -O3 reports a false overlap in std::string concatenation
  # (-Wrestrict inside char_traits::copy); nothing in our code can silence it.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
  $<$<BOOL:${LUMO_WERROR}>:-Werror>)

# AddressSanitizer and UndefinedBehaviorSanitizer, compiled and linked.
add_library(lumo_sanitize INTERFACE)
if(LUMO_SANITIZE)
  set(LUMO_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  target_compile_options(lumo_sanitize INTERFACE ${LUMO_SANITIZE_FLAGS})
  target_link_options(lumo_sanitize INTERFACE -fsanitize=address,undefined)
endif()

# Coverage instrumentation for libFuzzer in every object of a fuzz build; the
# fuzz targets themselves add the fuzzer's main.
add_library(lumo_fuzz_instrument INTERFACE)
if(LUMO_FUZZ)
  target_compile_options(lumo_fuzz_instrument INTERFACE -fsanitize=fuzzer-no-link)
endif()

add_library(lumo_build INTERFACE)
target_link_libraries(lumo_build INTERFACE lumo_warnings lumo_sanitize lumo_fuzz_instrument)
