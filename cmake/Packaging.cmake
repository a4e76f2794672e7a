# Install rules and the Debian package.
#
#   cmake --install <build> [--prefix <dir>]   the plugin into Qt's plugin folder below the prefix
#                                              (with prefix /usr that is where Debian's Qt looks),
#                                              the reference host and tools into bin/, the host
#                                              headers into include/tarvik/
#   (cd <build> && cpack)                      a .deb of the same files below /usr
include(GNUInstallDirs)

if(NOT DEFINED TARVIK_PLUGIN_INSTALL_DIR)
    # Without host/ nobody asked Qt; its usual folder below the prefix.
    set(TARVIK_PLUGIN_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/qt5/plugins/tarvik")
endif()

if(TARGET TarvikRecordPlugin)
    install(TARGETS TarvikRecordPlugin LIBRARY DESTINATION ${TARVIK_PLUGIN_INSTALL_DIR})
endif()

# The host is "host" in the build, as its scripted session is started there; installed it gets a
# name of its own, since bin/host is the DNS lookup tool of many systems.
if(TARGET host)
    install(PROGRAMS $<TARGET_FILE:host> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME tarvik-host)
endif()
foreach(tool tarvik_drawicons tarvik_snapshot tarvik-record)
    if(TARGET ${tool})
        install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

# All a host developer compiles against: the interface and the shared codes (Qt Core only).
install(FILES
    ${PROJECT_SOURCE_DIR}/include/interface.h
    ${PROJECT_SOURCE_DIR}/include/TarvikRecordPlugin_global.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarvik)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tarvik-record-plugin")
set(CPACK_PACKAGE_VENDOR "Tarvik")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Input recording and replay plugin for the Tarvik Android instance host")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A Qt 5 plugin (IID com.tarvik.halvorntech) that records the input events of an Android\n"
    "instance as timed steps and replays them through the host's push callback, with its record\n"
    "list, record bars and replay settings panel. Also holds the reference host (tarvik-host),\n"
    "the helper tools and the host interface headers.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarvik developers <developers@tarvik.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
# The widgets' texts are Chinese: readable with a CJK font, working without one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
find_program(TARVIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TARVIK_DPKG_SHLIBDEPS)
    # The libraries the installed binaries link, with the versions they need.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libc6, libstdc++6, libgcc-s1, libqt5core5a (>= ${Qt5Core_VERSION}), libqt5gui5 (>= ${Qt5Core_VERSION}), libqt5widgets5 (>= ${Qt5Core_VERSION})")
endif()
include(CPack)
