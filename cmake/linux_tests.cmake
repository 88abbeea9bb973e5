# The tests of the Linux build (BUILD_TESTS): the unit tests, the end-to-end
# suite, and the comparison with the Windows build under Wine.
if(BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)

  unit_test_sources(UNIT_SOURCES)
  add_executable(unit_tests ${UNIT_SOURCES})
  target_link_libraries(unit_tests PRIVATE common memory_host GTest::gtest
                        GTest::gtest_main)
  foreach(program ${PROGRAMS})
    if(TARGET ${program}_parts)
      target_link_libraries(unit_tests PRIVATE ${program}_parts)
    endif()
  endforeach()
  add_test(NAME unit COMMAND unit_tests)
  set_tests_properties(unit PROPERTIES TIMEOUT 600)

  # End-to-end tests: the built programs run in scratch directories.
  file(GLOB E2E_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cc
       ${CMAKE_SOURCE_DIR}/tests/support/*.cc)
  add_executable(e2e_tests ${E2E_SOURCES})
  target_link_libraries(e2e_tests PRIVATE GTest::gtest GTest::gtest_main)
  target_include_directories(e2e_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(e2e_tests PRIVATE
      BIN_DIR="${CMAKE_BINARY_DIR}/bin" SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  foreach(program ${PROGRAMS})
    if(TARGET ${program})
      add_dependencies(e2e_tests ${program})
    endif()
  endforeach()
  add_dependencies(e2e_tests frame_check)
  add_test(NAME e2e COMMAND e2e_tests)
  set_tests_properties(e2e PROPERTIES TIMEOUT 1200)

  # The Windows build against the Linux build, under Wine: the same runs
  # compared, the console in a terminal, daydir.cmd from cmd.exe. Run by
  # `make check-windows`, not by ctest (it needs the Windows build).
  file(GLOB WINE_TEST_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/wine/*_test.cc)
  add_executable(wine_tests ${WINE_TEST_SOURCES}
                 ${CMAKE_SOURCE_DIR}/tests/wine/compare_folder.cc
                 ${CMAKE_SOURCE_DIR}/tests/support/e2e_support.cc
                 ${CMAKE_SOURCE_DIR}/tests/support/smb_share.cc
                 ${CMAKE_SOURCE_DIR}/tests/support/tmux_pane.cc)
  target_link_libraries(wine_tests PRIVATE GTest::gtest GTest::gtest_main)
  target_include_directories(wine_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(wine_tests PRIVATE
      BIN_DIR="${CMAKE_BINARY_DIR}/bin" SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(wine_tests e2e_tests)
endif()
