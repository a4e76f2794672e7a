# Makes the Debian packages of the build (cpack) in a fresh folder and runs lintian on them: no
# error, the runtime package under its usual name, the headers in the -dev package.
#   -DBUILD_DIR= -DWORK= -DLINTIAN=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E chdir ${BUILD_DIR} cpack -G DEB -B ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
    message(FATAL_ERROR "cpack failed: ${out} ${err}")
endif()
file(GLOB packages ${WORK}/*.deb)
set(names)
foreach(package ${packages})
    get_filename_component(name ${package} NAME)
    string(REGEX REPLACE "_.*" "" name ${name})
    list(APPEND names ${name})
endforeach()
list(SORT names)
if(NOT names STREQUAL "tarvik-record-plugin;tarvik-record-plugin-dev")
    message(FATAL_ERROR "packages made: ${names}")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error --no-tag-display-limit ${packages}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
    message(FATAL_ERROR "lintian finds errors (${rc}):\n${out}\n${err}")
endif()
message(STATUS "lintian: ${out}")
file(REMOVE_RECURSE ${WORK})
