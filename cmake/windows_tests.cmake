# What the tests run under Wine need of the Windows build: two small
# programs for the end-to-end runs, and (with BUILD_TESTS) the unit tests
# built for Windows: the tests of the common services and the programs on
# the in-memory host, and those of the Windows host. GoogleTest is built
# from Debian's source package with the same compiler. The tests of the
# Linux host and the stand-in interpreter are left out.

# Under Wine the tests start the Windows programs through this launcher,
# which hands them the command tail and directory the Linux build gets.
add_executable(tail_launch ${CMAKE_SOURCE_DIR}/tests/wine/tail_launch.cc)
target_link_libraries(tail_launch PRIVATE shell32)
# And this one holds a file open against other programs while a batch
# file runs.
add_executable(hold_file ${CMAKE_SOURCE_DIR}/tests/wine/hold_file.cc)
target_link_libraries(hold_file PRIVATE shell32)

if(BUILD_TESTS)
  set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
      "GoogleTest sources, built with the cross compiler")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                   EXCLUDE_FROM_ALL SYSTEM)
  # The project's warnings are for its own code.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "-w")

  unit_test_sources(UNIT_SOURCES)
  add_executable(unit_tests ${UNIT_SOURCES})
  target_link_libraries(unit_tests PRIVATE common memory_host gtest gtest_main)
  foreach(program ${PROGRAMS})
    if(TARGET ${program}_parts)
      target_link_libraries(unit_tests PRIVATE ${program}_parts)
    endif()
  endforeach()
endif()
