# Installs the build below a fresh prefix (cmake --install, as a host developer would) and builds
# the kit host against that tree alone, once with find_package(TarvikRecordPlugin CONFIG) and
# once with pkg-config tarvik-record-plugin; each build records and replays through the
# installed plugin.
#   -DBUILD_DIR= -DWORK= -DSOURCE= -DCXX= -DQT_DIR= [-DSANITIZE=address,undefined]
file(REMOVE_RECURSE ${WORK})
# A sanitized plugin loads only into a program built with the same sanitizers.
set(sanitize_flags)
if(SANITIZE)
    set(sanitize_flags -fsanitize=${SANITIZE})
endif()
set(prefix ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(rc)
    message(FATAL_ERROR "cmake --install failed: ${err}")
endif()

function(run_kit_host program)
    # A HOME of its own (the theme file lives below it); the records go below the program's folder.
    file(MAKE_DIRECTORY ${WORK}/home ${WORK}/runtime)
    file(CHMOD ${WORK}/runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen HOME=${WORK}/home
            XDG_RUNTIME_DIR=${WORK}/runtime ${program}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc OR NOT out MATCHES "recorded and replayed 8 events")
        message(FATAL_ERROR "${program} (${rc}): ${out} ${err}")
    endif()
endfunction()

# With CMake: only the prefix (and Qt's own packages) to look in.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/cmake-build
        -DCMAKE_PREFIX_PATH=${prefix} -DQt5_DIR=${QT_DIR} -DCMAKE_CXX_COMPILER=${CXX}
        "-DCMAKE_CXX_FLAGS=${sanitize_flags}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
    message(FATAL_ERROR "find_package(TarvikRecordPlugin CONFIG) failed: ${out} ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/cmake-build
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
    message(FATAL_ERROR "the kit host does not build with CMake: ${out} ${err}")
endif()
run_kit_host(${WORK}/cmake-build/kithost)

# With pkg-config: the include flags and the plugin variable, as a Makefile would take them.
file(GLOB_RECURSE pc_files ${prefix}/*/tarvik-record-plugin.pc)
list(LENGTH pc_files found)
if(NOT found EQUAL 1)
    message(FATAL_ERROR "no single tarvik-record-plugin.pc below ${prefix}: ${pc_files}")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
execute_process(COMMAND pkg-config --cflags tarvik-record-plugin Qt5Widgets
    RESULT_VARIABLE rc OUTPUT_VARIABLE cflags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(rc OR NOT cflags MATCHES "-I${prefix}/include/tarvik")
    message(FATAL_ERROR "pkg-config --cflags tarvik-record-plugin (${rc}): ${cflags} ${err}")
endif()
execute_process(COMMAND pkg-config --variable=plugin tarvik-record-plugin
    RESULT_VARIABLE rc OUTPUT_VARIABLE plugin ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(rc OR NOT EXISTS ${plugin} OR NOT plugin MATCHES "^${prefix}/")
    message(FATAL_ERROR "pkg-config --variable=plugin tarvik-record-plugin (${rc}): ${plugin} ${err}")
endif()
execute_process(COMMAND pkg-config --libs Qt5Widgets
    OUTPUT_VARIABLE libs OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(libs UNIX_COMMAND "${libs}")
file(MAKE_DIRECTORY ${WORK}/pkg-config-build)
execute_process(COMMAND ${CXX} -std=c++17 -fPIC ${sanitize_flags} ${cflags} "-DTARVIK_PLUGIN_PATH=\"${plugin}\""
        ${SOURCE}/kithost.cpp -o ${WORK}/pkg-config-build/kithost ${libs}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
    message(FATAL_ERROR "the kit host does not build with pkg-config: ${out} ${err}")
endif()
run_kit_host(${WORK}/pkg-config-build/kithost)
file(REMOVE_RECURSE ${WORK})
