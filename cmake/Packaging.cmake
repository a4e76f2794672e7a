# Install rules and the Debian packages.
#
#   cmake --install <build> [--prefix <dir>]   everything below the prefix:
#       runtime  the plugin in Qt's plugin folder (with prefix /usr where Debian's Qt looks),
#                tarvik-host and tarvik-record in bin/, their manual pages, the package's
#                changelog and copyright
#       dev      the host headers in include/tarvik/, the pkg-config file tarvik-record-plugin.pc
#                and the CMake package TarvikRecordPlugin, both below <libdir>
#   (cd <build> && cpack)                      tarvik-record-plugin and tarvik-record-plugin-dev,
#                                              .deb files of those two parts below /usr
# The helper programs of the build (tarvik_snapshot, tarvik_drawicons) are not installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(NOT DEFINED TARVIK_PLUGIN_INSTALL_DIR)
    # Without host/ nobody asked Qt; its usual folder below the prefix.
    set(TARVIK_PLUGIN_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/qt5/plugins/tarvik")
endif()
# The library folder Qt's plugin folder lies in (lib/x86_64-linux-gnu for Debian's Qt): the
# pkg-config file and the CMake package go there, where pkg-config and CMake look for the
# architecture's packages.
string(REGEX REPLACE "/qt5/plugins/[^/]+$" "" TARVIK_ARCH_LIBDIR "${TARVIK_PLUGIN_INSTALL_DIR}")
if(TARVIK_ARCH_LIBDIR STREQUAL TARVIK_PLUGIN_INSTALL_DIR)
    set(TARVIK_ARCH_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
endif()
set(TARVIK_PLUGIN_FILE_NAME "libTarvikRecordPlugin.so")
set(TARVIK_PKGCONFIG_DIR "${TARVIK_ARCH_LIBDIR}/pkgconfig")
set(TARVIK_CMAKE_PACKAGE_DIR "${TARVIK_ARCH_LIBDIR}/cmake/TarvikRecordPlugin")
set(TARVIK_DEB_NAME "tarvik-record-plugin")
set(TARVIK_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/${TARVIK_DEB_NAME}")
set(TARVIK_DEV_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/${TARVIK_DEB_NAME}-dev")

if(TARGET TarvikRecordPlugin)
    install(TARGETS TarvikRecordPlugin LIBRARY DESTINATION ${TARVIK_PLUGIN_INSTALL_DIR} COMPONENT runtime)
endif()
foreach(program tarvik-host tarvik-record)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
    endif()
endforeach()

# Manual pages, made at build time from each program's --help (one source for both).
find_program(TARVIK_HELP2MAN help2man)
find_program(TARVIK_GZIP gzip)
set(TARVIK_MAN_DIR ${PROJECT_BINARY_DIR}/man)
set(TARVIK_MAN_PAGES)
if(TARVIK_HELP2MAN AND TARVIK_GZIP)
    set(_tarvik_man_tarvik-host_name "reference host of the Tarvik input recording plugin")
    set(_tarvik_man_tarvik-record_name "inspect, check, convert and edit Tarvik record file pairs")
    foreach(program tarvik-host tarvik-record)
        if(NOT TARGET ${program})
            continue()
        endif()
        set(page ${TARVIK_MAN_DIR}/${program}.1)
        # The host's --version loads the plugin; the package's version is what the page names.
        add_custom_command(OUTPUT ${page}.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVIK_MAN_DIR}
            COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                ${TARVIK_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
                "--name=${_tarvik_man_${program}_name}"
                --include=${PROJECT_SOURCE_DIR}/cmake/debian/${program}.h2m
                --output=${page} $<TARGET_FILE:${program}>
            COMMAND ${TARVIK_GZIP} -9nf ${page}
            DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/debian/${program}.h2m
            COMMENT "Manual page of ${program}"
            VERBATIM)
        list(APPEND TARVIK_MAN_PAGES ${page}.gz)
    endforeach()
    add_custom_target(tarvik_man_pages ALL DEPENDS ${TARVIK_MAN_PAGES})
    install(FILES ${TARVIK_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
else()
    message(STATUS "help2man or gzip not found: no manual pages (Debian: help2man)")
endif()

# The Debian changelog and copyright of both packages, compressed as Debian wants it.
set(TARVIK_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${TARVIK_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debian
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/debian/changelog.Debian
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
    VERBATIM)
add_custom_target(tarvik_debian_changelog ALL DEPENDS ${TARVIK_CHANGELOG})
install(FILES ${TARVIK_CHANGELOG} ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
    DESTINATION ${TARVIK_DOC_DIR} COMPONENT runtime)
install(FILES ${TARVIK_CHANGELOG} ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
    DESTINATION ${TARVIK_DEV_DOC_DIR} COMPONENT dev)

# All a host developer compiles against: the interface and the shared codes (Qt Core only).
install(FILES
    ${PROJECT_SOURCE_DIR}/include/interface.h
    ${PROJECT_SOURCE_DIR}/include/TarvikRecordPlugin_global.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarvik COMPONENT dev)

# The API reference beside the headers.
foreach(doc host-api.md multi-instance.md record-files.md)
    if(EXISTS ${PROJECT_SOURCE_DIR}/docs/${doc})
        install(FILES ${PROJECT_SOURCE_DIR}/docs/${doc} DESTINATION ${TARVIK_DEV_DOC_DIR} COMPONENT dev)
    endif()
endforeach()

# find_package(TarvikRecordPlugin CONFIG): the target TarvikRecordPlugin::Interface (the headers
# and Qt Core) and TarvikRecordPlugin_PLUGIN, the installed plugin's path. Relocatable: the paths
# are taken from where the package file lies.
file(RELATIVE_PATH TARVIK_CMAKE_PACKAGE_TO_PREFIX /prefix/${TARVIK_CMAKE_PACKAGE_DIR} /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/TarvikRecordPluginConfig.cmake.in
    ${PROJECT_BINARY_DIR}/cmake/TarvikRecordPluginConfig.cmake @ONLY)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/TarvikRecordPluginConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES
    ${PROJECT_BINARY_DIR}/cmake/TarvikRecordPluginConfig.cmake
    ${PROJECT_BINARY_DIR}/cmake/TarvikRecordPluginConfigVersion.cmake
    DESTINATION ${TARVIK_CMAKE_PACKAGE_DIR} COMPONENT dev)

# pkg-config tarvik-record-plugin: the include flags and the variable "plugin". Written when it is
# installed, with the prefix it is installed below (--prefix, or /usr in the package).
set(TARVIK_INSTALL_PREFIX "@TARVIK_INSTALL_PREFIX@") # filled in when installed
configure_file(${PROJECT_SOURCE_DIR}/cmake/tarvik-record-plugin.pc.in
    ${PROJECT_BINARY_DIR}/cmake/tarvik-record-plugin.pc.in @ONLY)
install(CODE "
    file(READ \"${PROJECT_BINARY_DIR}/cmake/tarvik-record-plugin.pc.in\" _tarvik_pc)
    string(REPLACE \"@TARVIK_INSTALL_PREFIX@\" \"\${CMAKE_INSTALL_PREFIX}\" _tarvik_pc \"\${_tarvik_pc}\")
    file(WRITE \"${PROJECT_BINARY_DIR}/cmake/tarvik-record-plugin.pc\" \"\${_tarvik_pc}\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${TARVIK_PKGCONFIG_DIR}\"
         TYPE FILE FILES \"${PROJECT_BINARY_DIR}/cmake/tarvik-record-plugin.pc\")
    " COMPONENT dev)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${TARVIK_DEB_NAME}")
set(CPACK_PACKAGE_VENDOR "Tarvik")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tarvik developers <developers@tarvik.example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarvik developers <developers@tarvik.example.org>")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "${TARVIK_DEB_NAME}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "libs")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Input recording and replay plugin for Android instance hosts\n"
    "A Qt 5 plugin (IID com.tarvik.halvorntech) that records the input events of an\n"
    "Android instance as timed steps and replays them through the host's push\n"
    "callback, with its record list, record bars and replay settings panel. Also\n"
    "holds the reference host (tarvik-host) and the record tool (tarvik-record).")
string(REPLACE ";" "" CPACK_COMPONENT_RUNTIME_DESCRIPTION "${CPACK_COMPONENT_RUNTIME_DESCRIPTION}")
# The widgets' texts are Chinese: readable with a CJK font, working without one.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-wqy-microhei")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME "${TARVIK_DEB_NAME}-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION "libdevel")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "Host interface of the Tarvik input recording plugin\n"
    "The headers a host compiles against to load and drive the Tarvik record\n"
    "plugin (Qt Core only), with the pkg-config file tarvik-record-plugin and the\n"
    "CMake package TarvikRecordPlugin, which also give the installed plugin's path.")
string(REPLACE ";" "" CPACK_COMPONENT_DEV_DESCRIPTION "${CPACK_COMPONENT_DEV_DESCRIPTION}")
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "qtbase5-dev")

find_program(TARVIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TARVIK_DPKG_SHLIBDEPS)
    # The libraries the installed binaries link, with the versions they need.
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
        "libc6, libstdc++6, libgcc-s1, libqt5core5a (>= ${Qt5Core_VERSION}), libqt5gui5 (>= ${Qt5Core_VERSION}), libqt5widgets5 (>= ${Qt5Core_VERSION})")
endif()
include(CPack)
