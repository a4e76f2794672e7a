# Installs the build below a fresh prefix, as a user would with --prefix, and checks what a host
# developer gets: the plugin where the installed host finds it, the host, the record tool, their
# manual pages, a header that compiles with Qt Core alone, no helper program of the build, and a
# --help of every installed program that names it and writes nothing anywhere.
#   -DBUILD_DIR= -DPREFIX= -DPLUGIN_DIR= -DCXX= -DQT_CORE_INCLUDES=a|b|c
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(rc)
    message(FATAL_ERROR "cmake --install failed: ${err}")
endif()

foreach(file bin/tarvik-host bin/tarvik-record ${PLUGIN_DIR}/libTarvikRecordPlugin.so
        include/tarvik/interface.h include/tarvik/TarvikRecordPlugin_global.h
        share/man/man1/tarvik-host.1.gz share/man/man1/tarvik-record.1.gz)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(GLOB programs RELATIVE ${PREFIX}/bin ${PREFIX}/bin/*)
if(NOT programs STREQUAL "tarvik-host;tarvik-record")
    message(FATAL_ERROR "bin/ holds other programs than tarvik-host and tarvik-record: ${programs}")
endif()

# --help and --version of each installed program, from a fresh HOME and working folder: the text
# names the program, and no file appears or changes below the prefix, HOME or the working folder.
set(world ${PREFIX}/../world)
file(REMOVE_RECURSE ${world})
file(MAKE_DIRECTORY ${world}/home ${world}/work)
function(tree_of out)
    file(GLOB_RECURSE entries LIST_DIRECTORIES true ${PREFIX}/* ${world}/*)
    set(listing)
    foreach(entry ${entries})
        file(TIMESTAMP ${entry} stamp "%s")
        list(APPEND listing "${entry}@${stamp}")
    endforeach()
    list(SORT listing)
    set(${out} "${listing}" PARENT_SCOPE)
endfunction()
tree_of(before)
foreach(call "tarvik-host --help" "tarvik-host -h" "tarvik-record --help" "tarvik-record --version")
    separate_arguments(words UNIX_COMMAND "${call}")
    list(GET words 0 program)
    list(GET words 1 option)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${world}/home XDG_DATA_HOME= XDG_CONFIG_HOME=
            XDG_CACHE_HOME= ${PREFIX}/bin/${program} ${option}
        WORKING_DIRECTORY ${world}/work
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc OR NOT out MATCHES "^(Usage: )?${program}[ 
]")
        message(FATAL_ERROR "${call} does not name ${program} first (${rc}): ${out} ${err}")
    endif()
endforeach()
tree_of(after)
if(NOT before STREQUAL after)
    message(FATAL_ERROR "--help or --version wrote files:\n${before}\n--\n${after}")
endif()
file(REMOVE_RECURSE ${world})

execute_process(COMMAND ${PREFIX}/bin/tarvik-host --version
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc OR NOT out MATCHES "version 10000, from ${PREFIX}/${PLUGIN_DIR}/libTarvikRecordPlugin.so")
    message(FATAL_ERROR "the installed host did not find its plugin (${rc}): ${out} ${err}")
endif()

execute_process(COMMAND ${PREFIX}/bin/tarvik-record --help
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc OR NOT out MATCHES "info.*dump.*verify.*export.*import.*retime.*trim")
    message(FATAL_ERROR "the installed record tool does not list its commands (${rc}): ${out} ${err}")
endif()

string(REPLACE "|" ";" includes "${QT_CORE_INCLUDES}")
set(flags)
foreach(dir ${includes})
    list(APPEND flags "-I${dir}")
endforeach()
file(WRITE ${PREFIX}/hostcheck.cpp
    "#include <interface.h>\n#include <TarvikRecordPlugin_global.h>\n"
    "#include <QtCore/QPluginLoader>\n"
    "int main() { QPluginLoader loader(\"libTarvikRecordPlugin.so\");\n"
    "  auto* plugin = qobject_cast<TarvikPluginInterface*>(loader.instance());\n"
    "  return plugin ? plugin->operate(GET_RUNNING_TYPE, {}).toInt() : int(TYPE_NONE); }\n")
execute_process(COMMAND ${CXX} -std=c++17 -fPIC -fsyntax-only -I${PREFIX}/include/tarvik ${flags} ${PREFIX}/hostcheck.cpp
    RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
    message(FATAL_ERROR "the installed headers do not compile with Qt Core alone: ${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})
