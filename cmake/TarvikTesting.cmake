# How every test of the project is registered: the QtTest executables of tests/ and of the host,
# and the tests that run a tool or a script. All of them run headless on the offscreen platform,
# with LeakSanitizer told about the offscreen plugin's own fixed leak.
#
# A test executable is built into a folder of its own (<binary dir>/<name>/): the record directory
# sits below the executable's directory, so tests run in parallel never share one.

set(TARVIK_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")

# tarvik_add_test(<name> SOURCES <file>... [LIBS <lib>...] [INCLUDES <dir>...] [DEFINES <def>...]
#                 [DEPENDS <target>...])
#     builds the QtTest executable <name> and registers it as the test <name>.
# tarvik_add_test(<name> COMMAND <command> [<arg>...])
#     registers a test that runs a command, in the same environment.
function(tarvik_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;COMMAND;LIBS;INCLUDES;DEFINES;DEPENDS" ${ARGN})
    if(ARG_COMMAND)
        add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    else()
        add_executable(${name} ${ARG_SOURCES})
        target_include_directories(${name} PRIVATE
            ${PROJECT_SOURCE_DIR}/tests/common ${PROJECT_SOURCE_DIR}/include ${ARG_INCLUDES})
        target_link_libraries(${name} PRIVATE Qt5::Test Qt5::Widgets ${ARG_LIBS})
        target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
        if(ARG_DEPENDS)
            add_dependencies(${name} ${ARG_DEPENDS})
        endif()
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name})
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${TARVIK_TEST_ENVIRONMENT}" TIMEOUT 300)
endfunction()

# tarvik_add_tests(<prefix> <dir> [EXTRA_SOURCES <file>...] [LIBS ...] [INCLUDES ...] [DEFINES ...]
#                  [DEPENDS ...])
#     one test <prefix>_tst_<x> for every <dir>/tst_<x>.cpp; a new file there is a new test.
function(tarvik_add_tests prefix dir)
    cmake_parse_arguments(ARG "" "" "EXTRA_SOURCES;LIBS;INCLUDES;DEFINES;DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
    foreach(source ${sources})
        get_filename_component(stem ${source} NAME_WE)
        tarvik_add_test(${prefix}_${stem}
            SOURCES ${source} ${ARG_EXTRA_SOURCES}
            LIBS ${ARG_LIBS}
            INCLUDES ${ARG_INCLUDES}
            DEFINES ${ARG_DEFINES}
            DEPENDS ${ARG_DEPENDS})
    endforeach()
endfunction()
