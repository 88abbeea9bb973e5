# What `make install` puts beside the programs (the shell functions and the
# manual pages), and the Debian package of it all: `make package`.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/shell/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/dosutils/shell
        PATTERN "*.cmd" EXCLUDE)
if(EXISTS ${CMAKE_SOURCE_DIR}/man)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/man/
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 FILES_MATCHING PATTERN "*.1")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME batch-tools)
set(CPACK_PACKAGE_CONTACT "${SUPPORT_ADDRESS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "TXTSWAP, DAYDIR and ROWPICK: DOS batch-file utilities for Linux")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
