# Helpers shared by every layer's CMakeLists.

# zv_library(NAME SOURCES... DEPS ...): one static library per layer, linking only downward.
function(zv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# zv_test(NAME SOURCES... DEPS ...): one GoogleTest executable registered with CTest.
function(zv_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Tests find fixtures and helper programs through these (also in the environment).
  target_compile_definitions(${name} PRIVATE ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ZV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# zv_fuzz(LIBRARY TARGETS...): libFuzzer targets built from fuzz/<target>.cpp
# beside the calling CMakeLists, with ZV_FUZZ under clang.  The library is
# instrumented for coverage so the fuzzer can steer into its branches.
function(zv_fuzz lib)
  if(NOT ZV_FUZZ)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "ZV_FUZZ needs clang: ${ARGN} not built")
    return()
  endif()
  target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
  foreach(t ${ARGN})
    add_executable(${t} fuzz/${t}.cpp)
    target_compile_options(${t} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${t} PRIVATE ${lib} -fsanitize=fuzzer)
  endforeach()
endfunction()
