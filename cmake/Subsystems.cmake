# tallowfen_add_library(<name> DIR <folder> [LINKS ...] [PRIVATE_LINKS ...])
# Globs the folder's sources (not recursive), so adding a file needs no edit here.
# PRIVATE_LINKS: libraries only the folder's .cpp files include; their compile flags and
# include folders stay off everything that links the game (CGAL's -frounding-math would
# otherwise reach every test program). Each file compiles with the library's precompiled
# header of standard headers (cmake/LibraryHeaders.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/LibraryHeaders.cmake)
function(tallowfen_add_library name)
  cmake_parse_arguments(ARG "" "DIR" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  if(NOT _src)
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  tallowfen_library_precompiled_headers(${name} ${ARG_LINKS})
endfunction()

# The order a test program's tests run in under ctest: shuffled with this seed, which the
# program prints ("Randomizing tests' orders with a seed of ..."); set it to repeat another.
# GoogleTest's seeds run from 1 to 99999 (a larger one is folded into that range, and the
# program prints the folded one): 61415 is the order the runs had before as 20261213.
set(TALLOWFEN_SHUFFLE_SEED 61415 CACHE STRING "Seed of the test programs' shuffled order under ctest")

# tallowfen_add_whole_program_test(<test program> <labels>)
# One ctest test per test program: the whole program in one process, its tests in a
# shuffled order with a fixed seed, so a test that passes only after (or before) another one
# fails. One process a program rather than one a test: the process's start (some 95 shared
# libraries loaded and relocated) cost more than most tests' own work. A program still
# running after its limit is stopped and fails, named with its last started test
# ("[ RUN      ]" in its output). Run one test alone: <program> --gtest_filter=<Suite.Test>.
function(tallowfen_add_whole_program_test exe labels)
  add_test(NAME ${exe} COMMAND ${exe} --gtest_shuffle --gtest_random_seed=${TALLOWFEN_SHUFFLE_SEED})
  set_tests_properties(${exe} PROPERTIES LABELS "${labels}" TIMEOUT 900
    ENVIRONMENT "TALLOWFEN_NO_DIALOGS=1;SDL_AUDIODRIVER=dummy")
endfunction()

# tallowfen_add_tests(<folder under tests/> LINKS ...)
# Every *_test.cpp becomes part of test_<folder>; every *_reader_test.cpp part of
# test_<folder>_reader, labelled "reader" (the sanitizer run executes those).
function(tallowfen_add_tests folder)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  string(REPLACE "/" "_" tname ${folder})
  file(GLOB _all CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  file(GLOB _readers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*_reader_test.cpp)
  set(_plain ${_all})
  if(_readers)
    list(REMOVE_ITEM _plain ${_readers})
  endif()
  foreach(kind plain readers)
    if(NOT _${kind})
      continue()
    endif()
    if(kind STREQUAL "readers")
      set(exe test_${tname}_reader)
      set(labels "reader;${tname}")
    else()
      set(exe test_${tname})
      set(labels "${tname}")
    endif()
    add_executable(${exe} ${_${kind}})
    target_link_libraries(${exe} PRIVATE tallowfen_testsupport ${ARG_LINKS})
    target_precompile_headers(${exe} REUSE_FROM tallowfen_testsupport)
    tallowfen_add_whole_program_test(${exe} "${labels}")
  endforeach()
endfunction()
