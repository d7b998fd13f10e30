# `cmake --install` and the package: the application folder under <prefix>/lib/vantorel, the program on the
# PATH, a desktop entry and the icon in the hicolor theme. The program finds everything beside itself and
# decides on its own where the settings and the log go, so nothing is copied at start.
include(GNUInstallDirs)
# A fixed place beside bin/, so that the link on the PATH reaches it from its own location.
set(VANTOREL_INSTALL_APPDIR lib/vantorel)
set(VANTOREL_READ_ONLY_FILE OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install(TARGETS vantorel evc RUNTIME DESTINATION ${VANTOREL_INSTALL_APPDIR})
# Loaded by file name, never run: plain data files as far as permissions go.
install(TARGETS Res Form LIBRARY DESTINATION ${VANTOREL_INSTALL_APPDIR} PERMISSIONS ${VANTOREL_READ_ONLY_FILE})
install(FILES ${VANTOREL_APP_DIR}/Help.html DESTINATION ${VANTOREL_INSTALL_APPDIR})
install(DIRECTORY ${VANTOREL_APP_DIR}/Pictures DESTINATION ${VANTOREL_INSTALL_APPDIR})
# A folder writable by the user (an install under the user's own prefix) keeps its settings here, as a
# build does; a read-only one leaves this folder empty and keeps them in ~/.config/vantorel.
install(DIRECTORY DESTINATION ${VANTOREL_INSTALL_APPDIR}/Config)

file(CREATE_LINK ../${VANTOREL_INSTALL_APPDIR}/vantorel ${CMAKE_CURRENT_BINARY_DIR}/vantorel-on-path SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vantorel-on-path DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME vantorel)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/vantorel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/generated/icons DESTINATION ${CMAKE_INSTALL_DATADIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/vantorel-icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME vantorel.svg)
