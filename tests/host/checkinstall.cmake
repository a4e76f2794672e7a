# Installs the build below a fresh prefix, as a user would with --prefix, and checks what a host
# developer gets: the plugin where the installed host finds it, the host, the record tool, and a
# header that compiles with Qt Core alone.
#   -DBUILD_DIR= -DPREFIX= -DPLUGIN_DIR= -DCXX= -DQT_CORE_INCLUDES=a|b|c
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(rc)
    message(FATAL_ERROR "cmake --install failed: ${err}")
endif()

foreach(file bin/tarvik-host bin/tarvik-record ${PLUGIN_DIR}/libTarvikRecordPlugin.so
        include/tarvik/interface.h include/tarvik/TarvikRecordPlugin_global.h)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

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
