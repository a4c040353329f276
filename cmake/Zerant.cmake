# Build conventions shared by every component.

add_library(zerant_warnings INTERFACE)
target_compile_options(zerant_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Werror
  # Results must not depend on the machine: no fused multiply-add contraction.
  -ffp-contract=off)

# Standalone Asio with C++20 coroutines. g++ 12 reports a false
# -Wmismatched-new-delete inside Asio's coroutine frames; clang 14 with
# libstdc++ 12 needs co_await support switched on explicitly.
add_library(zerant_asio INTERFACE)
target_compile_definitions(zerant_asio INTERFACE ASIO_NO_DEPRECATED ASIO_HAS_CO_AWAIT=1 ASIO_HAS_STD_COROUTINE=1
  # Asio chooses aligned allocation by a macro the standard library defines
  # only once one of its headers is in; fixed here, a file that includes Asio
  # first compiles the same allocation functions as every other.
  ASIO_DISABLE_STD_ALIGNED_ALLOC)
# Under ThreadSanitizer g++ also warns that Asio's atomic_thread_fence is not
# instrumented; Asio's fences pair with its own atomics, so the warning says
# nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(zerant_asio INTERFACE -Wno-mismatched-new-delete -Wno-tsan)
endif()
find_package(Threads REQUIRED)
target_link_libraries(zerant_asio INTERFACE Threads::Threads)

# zerant_component(<target> [FOLDERS <dirs...>] [PUBLIC_DEPS <libs...>]
#                  [PRIVATE_DEPS <libs...>] [TEST_DEPS <libs...>])
#
# One library from the named source folders (relative to the calling
# CMakeLists.txt; "." when none are named): every .cpp directly inside each
# folder. A folder's tests are the .cpp files in its tests/ sub-folder, built
# into one test binary per folder (<target>_tests for ".", else
# <target>_<folder with / as _>_tests) and registered with ctest. Folders are
# named, never swept, so one library can hold several deep folders without
# taking in a neighbour's.
function(zerant_component target)
  cmake_parse_arguments(ARG "" "" "FOLDERS;PUBLIC_DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zerant_component(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_FOLDERS)
    set(ARG_FOLDERS .)
  endif()
  set(sources)
  foreach(folder IN LISTS ARG_FOLDERS)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "zerant_component(${target}): no folder ${folder}")
    endif()
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS} zerant_warnings)

  if(NOT ZERANT_TESTS)
    return()
  endif()
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/tests/*.cpp)
    if(NOT test_sources)
      continue()
    endif()
    if(folder STREQUAL ".")
      set(test_target ${target}_tests)
    else()
      string(REPLACE "/" "_" suffix ${folder})
      set(test_target ${target}_${suffix}_tests)
    endif()
    add_executable(${test_target} ${test_sources})
    target_link_libraries(${test_target} PRIVATE ${target} ${ARG_PRIVATE_DEPS} ${ARG_TEST_DEPS}
      GTest::gtest GTest::gtest_main zerant_warnings)
    target_compile_definitions(${test_target} PRIVATE
      ZERANT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      ZERANT_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/../shared/fixtures")
    gtest_discover_tests(${test_target}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TZ=Europe/Berlin")
  endforeach()
endfunction()

# zerant_fuzz(<name> <source> DEPS <libs...>): a libFuzzer target whose seed
# corpus is fuzz/seeds/<name>/. Outside the fuzz preset the same entry point is
# linked to a small driver that replays the seeds, so every target builds and
# runs its seeds under the sanitizers in the ordinary test run.
function(zerant_fuzz name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${name})
  if(ZERANT_FUZZ)
    add_executable(fuzz_${name} ${source})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${name} ${source} ${PROJECT_SOURCE_DIR}/fuzz/SeedDriver.cpp)
    if(ZERANT_TESTS)
      add_test(NAME fuzz_${name}_seeds COMMAND fuzz_${name} ${seeds})
    endif()
  endif()
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS} zerant_warnings)
endfunction()

# zerant_bench(<name> <sources...> DEPS <libs...>)
function(zerant_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark zerant_warnings)
endfunction()
