# What "cmake --install" puts in place, and the Debian package CPack makes of it.

install(TARGETS harrowfinch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(_harrowfinch_desktop ${CMAKE_CURRENT_BINARY_DIR}/${HARROWFINCH_APP_ID}.desktop)
set(_harrowfinch_metainfo ${CMAKE_CURRENT_BINARY_DIR}/${HARROWFINCH_APP_ID}.metainfo.xml)
configure_file(resources/desktop/harrowfinch.desktop.in ${_harrowfinch_desktop} @ONLY)
configure_file(resources/desktop/harrowfinch.metainfo.xml.in ${_harrowfinch_metainfo} @ONLY)
install(FILES ${_harrowfinch_desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_harrowfinch_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(size 16 32 48 64 128 256)
    install(FILES resources/icons/harrowfinch-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME ${HARROWFINCH_APP_ID}.png)
endforeach()
install(FILES resources/icons/harrowfinch.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${HARROWFINCH_APP_ID}.svg)
set(CPACK_PACKAGE_CONTACT "Corvane <harrowfinch@${_harrowfinch_host}>")

# The manual page, the copyright in Debian's machine-readable form and the changelog. gzip -n
# leaves name and time out, so the same sources give the same bytes.
find_program(HARROWFINCH_GZIP gzip REQUIRED)
set(_harrowfinch_docs ${CMAKE_CURRENT_BINARY_DIR}/packaging)
# A package is built for the Debian release of the machine that builds it, and says so: version
# 1.0.1.5+deb12 on Debian 12, 1.0.1.5+deb13 on Debian 13 (a later release sorts later, so an
# upgrade of the system takes the newer one). Elsewhere the version is the program's own.
set(HARROWFINCH_PACKAGE_VERSION ${HARROWFINCH_FILE_VERSION})
set(HARROWFINCH_PACKAGE_DISTRIBUTION unstable)
if(EXISTS /etc/debian_version AND EXISTS /etc/os-release)
    file(STRINGS /etc/os-release _harrowfinch_os_release REGEX "^(VERSION_ID|VERSION_CODENAME)=")
    foreach(_line IN LISTS _harrowfinch_os_release)
        if(_line MATCHES "^VERSION_ID=\"?([0-9]+)")
            string(APPEND HARROWFINCH_PACKAGE_VERSION "+deb${CMAKE_MATCH_1}")
        elseif(_line MATCHES "^VERSION_CODENAME=\"?([a-z]+)")
            set(HARROWFINCH_PACKAGE_DISTRIBUTION ${CMAKE_MATCH_1})
        endif()
    endforeach()
endif()
configure_file(packaging/harrowfinch.1.in ${_harrowfinch_docs}/harrowfinch.1 @ONLY)
configure_file(packaging/changelog.in ${_harrowfinch_docs}/changelog @ONLY)
configure_file(packaging/copyright.in ${_harrowfinch_docs}/copyright @ONLY)
foreach(doc harrowfinch.1 changelog)
    add_custom_command(OUTPUT ${_harrowfinch_docs}/${doc}.gz
        COMMAND ${HARROWFINCH_GZIP} -9 -n -c ${doc} > ${doc}.gz
        DEPENDS ${_harrowfinch_docs}/${doc}
        WORKING_DIRECTORY ${_harrowfinch_docs}
        VERBATIM)
endforeach()
add_custom_target(harrowfinch_docs ALL
    DEPENDS ${_harrowfinch_docs}/harrowfinch.1.gz ${_harrowfinch_docs}/changelog.gz)
# Building the program alone builds everything its install needs.
add_dependencies(harrowfinch harrowfinch_docs)
install(FILES ${_harrowfinch_docs}/harrowfinch.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_harrowfinch_docs}/copyright ${_harrowfinch_docs}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/harrowfinch)

# Only the install puts this in place: the program finds it from its own folder
# (HARROWFINCH_INSTALL_MARKER) and then keeps its settings in the user's configuration folder.
install(FILES packaging/installed DESTINATION ${HARROWFINCH_INSTALL_MARKER_DIR})

# harrowfinch_1.0.1.5+deb12_amd64.deb: library dependencies from the binary (dpkg-shlibdeps), plus
# what the program needs that is no library.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME harrowfinch)
set(CPACK_PACKAGE_VERSION ${HARROWFINCH_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR Corvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Corvane's notices and the settings of a Facebook application")
set(CPACK_PACKAGE_DESCRIPTION "Harrowfinch shows the notice page of Corvane's web site, tells when a newer
release is out, and keeps the ID and secret of a Facebook application.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${HARROWFINCH_SITE_BASE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The binary is stripped; its debug information goes to harrowfinch-dbgsym_*.ddeb.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebugPackageSums.cmake)
# The Tahoma-metric font the windows load, the desktop's way of opening addresses, and libcurl,
# which the program opens at its first fetch, so dpkg-shlibdeps does not see it: the package
# that holds it on the building release (libcurl4 on Debian 12, libcurl4t64 on Debian 13).
set(_harrowfinch_curl_package libcurl4)
find_program(HARROWFINCH_DPKG_QUERY dpkg-query)
if(HARROWFINCH_DPKG_QUERY)
    execute_process(COMMAND ${HARROWFINCH_DPKG_QUERY} -S "*/libcurl.so.4"
        OUTPUT_VARIABLE _harrowfinch_curl_owner ERROR_QUIET RESULT_VARIABLE _harrowfinch_curl_found)
    if(_harrowfinch_curl_found EQUAL 0 AND _harrowfinch_curl_owner MATCHES "^([a-z0-9.+-]+)[:,]")
        set(_harrowfinch_curl_package ${CMAKE_MATCH_1})
    endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wine, xdg-utils, ${_harrowfinch_curl_package}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
