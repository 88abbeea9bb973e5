# How the programs (and the benchmarks, which measure the library as the
# programs run it) are linked and written out, for a quick start: most runs
# are on small files, where starting the process is most of the cost.
# bench/README.md ("The copy and the start") has the measurements.

# Release builds are linked with link-time optimisation: the common services
# are small functions in files of their own, called for every line a program
# reads or writes. Not for the sanitizer and fuzz builds.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT SANITIZE AND NOT FUZZ)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT ipo_supported LANGUAGES CXX)
  if(ipo_supported)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  endif()
endif()

# Release builds for Linux link the programs statically, so that no shared
# library is looked for, loaded or relocated at start. The sanitizer and
# fuzz builds cannot be linked that way; Windows programs are linked
# statically by the cross-building toolchain file.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT SANITIZE AND NOT FUZZ AND
   NOT WIN32)
  set(STATIC_PROGRAMS_DEFAULT ON)
else()
  set(STATIC_PROGRAMS_DEFAULT OFF)
endif()
option(STATIC_PROGRAMS "Link the programs and the interpreter statically"
       ${STATIC_PROGRAMS_DEFAULT})

# DAYDIR keeps the C library shared (its C++ run-time is linked in): its
# work is today's date, and the tools that give a program another clock
# (libfaketime, which its tests use) reach it through that library.
set(PROGRAMS_WITH_SHARED_C_LIBRARY daydir)

# Written out again in one piece after linking: the linker writes in small
# pieces, which the page cache then holds, and each start maps, as 4 KiB
# pages one fault at a time.
function(write_out_whole name)
  if(NOT WIN32)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND cp $<TARGET_FILE:${name}> $<TARGET_FILE:${name}>.whole
      COMMAND mv -f $<TARGET_FILE:${name}>.whole $<TARGET_FILE:${name}>
      VERBATIM)
  endif()
endfunction()

# The installation copies in small pieces too: the installed program is
# written out once more (Linux only).
function(write_out_whole_when_installed name)
  install(CODE "
    set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")
    execute_process(COMMAND cp \"\${program}\" \"\${program}.whole\")
    execute_process(COMMAND mv -f \"\${program}.whole\" \"\${program}\")")
endfunction()

# Static and position-independent (with STATIC_PROGRAMS), and written out
# whole. A plain static program sorts all its unwind tables at its first
# exception (every run ends with one); with the table header the unwinder
# finds them as in a dynamically linked program.
function(link_for_quick_start name)
  if(STATIC_PROGRAMS)
    target_link_options(${name} PRIVATE -static-pie -Wl,--eh-frame-hdr)
  endif()
  write_out_whole(${name})
endfunction()

# A program of the system: as above, or, for those that keep the C library
# shared, with the C++ run-time linked in.
function(link_program name)
  if(STATIC_PROGRAMS AND name IN_LIST PROGRAMS_WITH_SHARED_C_LIBRARY)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc
                        -Wl,--as-needed)
    write_out_whole(${name})
  else()
    link_for_quick_start(${name})
  endif()
endfunction()
