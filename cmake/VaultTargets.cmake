# Helpers that keep every target of ours on the same flags.

add_library(vault_warnings INTERFACE)
target_compile_options(vault_warnings INTERFACE -Wall -Wextra -Werror)

# Every symbol bound at load: the lazy binder saves the whole vector-register file on the
# calling thread's stack, and those registers may just have copied an item's text or a reply.
add_link_options(LINKER:-z,relro LINKER:-z,now)

# vault_library(NAME DIR DEPS...): one static library from every .cpp in DIR (not below it).
function(vault_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE vault_warnings)
endfunction()

# vault_test_code(TARGET): test code needs line tables, not full debug info or -O2, and
# compiles about three times faster for it; the code under test keeps the tree's flags.
function(vault_test_code target)
  target_compile_options(${target} PRIVATE -O1 -g1)
endfunction()

# vault_test_suite(NAME DEPS...): one GoogleTest executable from every *_test.cpp in the
# current folder, registered test by test with CTest.
function(vault_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vault_test_support GTest::gmock GTest::gtest_main vault_warnings)
  vault_test_code(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "VAULT_TEST_VECTORS=${PROJECT_SOURCE_DIR}/tests/vectors")
endfunction()
