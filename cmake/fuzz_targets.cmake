# Fuzz targets: each fuzz/*_fuzz.cc takes one input through a parser of
# outside input. With FUZZ they are libFuzzer programs; in the test build
# each replays its seed corpus and the crash inputs kept in fuzz/.
file(GLOB FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cc)
if(FUZZ_TARGETS)
  add_library(fuzz_support STATIC ${CMAKE_SOURCE_DIR}/fuzz/fuzz_support.cc)
  target_link_libraries(fuzz_support PUBLIC common memory_host)
  foreach(program ${PROGRAMS})
    if(TARGET ${program}_parts)
      target_link_libraries(fuzz_support PUBLIC ${program}_parts)
    endif()
  endforeach()
endif()
foreach(src ${FUZZ_TARGETS})
  get_filename_component(name ${src} NAME_WE)
  if(FUZZ)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE fuzz_support)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  elseif(BUILD_TESTS)
    add_executable(${name}_replay ${src} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cc)
    target_link_libraries(${name}_replay PRIVATE fuzz_support)
    string(REPLACE "_fuzz" "" corpus ${name})
    add_test(NAME fuzz-replay-${corpus}
             COMMAND ${name}_replay ${CMAKE_SOURCE_DIR}/fuzz/corpus/${corpus}
                     ${CMAKE_SOURCE_DIR}/fuzz/crashes/${corpus})
    set_tests_properties(fuzz-replay-${corpus} PROPERTIES TIMEOUT 300)
  endif()
endforeach()
