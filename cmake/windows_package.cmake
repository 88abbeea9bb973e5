# The zip of `make package-windows` (and what cmake/windows_msi.sh puts in
# its installer): the programs, daydir.cmd beside them, and the manual pages
# as plain text with CR LF line ends.
install(FILES ${CMAKE_SOURCE_DIR}/shell/daydir.cmd DESTINATION .)
find_program(GROFF groff REQUIRED)
set(MANUAL_TEXTS)
foreach(page txtswap daydir rowpick)
  set(text ${CMAKE_BINARY_DIR}/manual/${page}.txt)
  add_custom_command(
    OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/manual
    COMMAND sh -c "${GROFF} -man -Tascii -P-cbou \"$1\" | sed 's/$/\\r/' > \"$2\""
            _ ${CMAKE_SOURCE_DIR}/man/${page}.1 ${text}
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1 VERBATIM)
  list(APPEND MANUAL_TEXTS ${text})
endforeach()
add_custom_target(manual_text ALL DEPENDS ${MANUAL_TEXTS})
install(FILES ${MANUAL_TEXTS} DESTINATION manual)
set(CPACK_PACKAGE_NAME batch-tools)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME batch-tools-${PROJECT_VERSION}-win64)
include(CPack)
