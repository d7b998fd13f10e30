# Manual pages, AppStream metadata, copyright and changelog, and `make package`: a Debian package made by
# CPack's DEB generator, its Depends worked out from the shared libraries the programs need.
include(GNUInstallDirs)
set(VANTOREL_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VANTOREL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vantorel)

# Debian keeps manual pages and changelogs gzipped, without a time stamp inside.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(VANTOREL_GZIPPED)
foreach(source vantorel.1 evc.1 changelog)
  set(gzipped ${CMAKE_BINARY_DIR}/packaging/${source}.gz)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND sh -c "'${GZIP_PROGRAM}' -9nc '${VANTOREL_PACKAGING_DIR}/${source}' > '${gzipped}'"
    DEPENDS ${VANTOREL_PACKAGING_DIR}/${source}
    VERBATIM)
  list(APPEND VANTOREL_GZIPPED ${gzipped})
endforeach()
add_custom_target(vantorel_documents ALL DEPENDS ${VANTOREL_GZIPPED})

install(FILES ${CMAKE_BINARY_DIR}/packaging/vantorel.1.gz ${CMAKE_BINARY_DIR}/packaging/evc.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VANTOREL_PACKAGING_DIR}/example.vantorel.vantorel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VANTOREL_PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${VANTOREL_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VENDOR "Osmerin Soft")
set(CPACK_PACKAGE_CONTACT "Osmerin Soft <support@vantorel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch video converter to RealMedia video and MP3 audio")
set(CPACK_PACKAGE_DESCRIPTION
  "Vantorel converts many video files in one go into RealMedia video (RealVideo 2
with AC-3 audio) or MP3 audio, whole or just a marked part of each. Files are
collected in a list, previewed in a small player and cut with a trim bar; a
quality preset or a named profile of encoder settings chooses the encoding.
.
The conversions are done by evc, Vantorel's own encoder built on FFmpeg's
libraries.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vantorel.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows are drawn in DejaVu Sans; the preview draws with OpenGL (the Mesa drivers), Qt needs its plugin
# on Wayland desktops, and opening the output folder and the help page goes through xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, qt6-wayland, xdg-utils")
include(CPack)
