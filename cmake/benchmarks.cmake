# Benchmark programs: each bench/*.cc is a small program over the library.
file(GLOB BENCH_PROGRAMS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cc)
foreach(src ${BENCH_PROGRAMS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE common)
  # Linked as the programs are, so that the library is measured as they
  # run it.
  link_for_quick_start(${name})
endforeach()
