/*
 * Turns an operate() command code into one line of text that gives the command's name, number and
 * arguments, plus the state it needs first where there is one. It is a plain lookup that reads no
 * plugin state and checks no arguments itself. The texts are string literals, so the returned
 * pointer stays valid for the whole run and must not be freed.
 */
#include "commandusage.h"

#include "TarvikRecordPlugin_global.h"

// Kept beside the reference in include/TarvikRecordPlugin_global.h and docs/host-api.md: a host
// developer reads the same words in the log as in the documentation.
const char* commandUsage(int schema)
{
    // The switch is on a plain int, so the compiler cannot report a command that lacks a case; it
    // would just fall to the default. The numbers inside the texts are typed by hand and do not
    // follow the constants.
    switch (schema) {
    case REGISTER_CALLBACK:
        return "REGISTER_CALLBACK (0) takes [push callback (void*, a PushEventCallback)]";
    case PUSH_EVENT:
        return "PUSH_EVENT (1) takes [type, code, value, kind (int each)]";
    // The handler checks in another order than the text reads: callback registered, then argument
    // count, then a non-empty path, then an idle replay thread.
    case START_PLAYRECORD:
        return "START_PLAYRECORD (2) takes [description path (QString)], after REGISTER_CALLBACK, "
               "while the engine replay is idle";
    case SET_FILE_PATH:
        return "SET_FILE_PATH (3) takes [record directory ending in \"/\" (QString)], while the engine capture is idle";
    case POLLING_EVENT:
        return "POLLING_EVENT (4) takes [type, code, value, kind (int each)]";
    // Exactly one argument is read as the directory. With none, the capture uses the path an
    // earlier SET_FILE_PATH left, and is refused if there is none.
    case START_RECORD:
        return "START_RECORD (5) takes [] or [record directory ending in \"/\" (QString)], "
               "while the engine capture is idle";
    case PAUSE_RECORD:
        return "PAUSE_RECORD (8) takes []";
    case STOP_RECORD:
        return "STOP_RECORD (9) takes []";
    case DELETE_RECORD:
        return "DELETE_RECORD (10) takes [description path (QString)]";
    case APPLY_SETTING:
        return "APPLY_SETTING (11) takes [description path of a record in the record directory (QString)]";
    case PLAY_RECORD:
        return "PLAY_RECORD (12) takes [description path (QString)], after REGISTER_PUSHCALLBACK for it";
    case IMPORT_RECORD:
        return "IMPORT_RECORD (13) takes []";
    // The run key depends on the mode: mode 0 looks up a replay by description path, mode 1 a
    // recording by package name.
    case GET_RECORDBAR:
        return "GET_RECORDBAR (14) takes [mode (int, 0 replay or 1 recording), "
               "run key (QString, the description path or the package name)]";
    case REGISTER_PUSHCALLBACK:
        return "REGISTER_PUSHCALLBACK (15) takes [push callback (void*, a PushEventCallback), description path "
               "(QString)]";
    case RECORD_EVENT:
        return "RECORD_EVENT (16) takes [package name (QString), instance id (int), width (int), height (int), "
               "app name (QString)]";
    case WATCH_EVENT:
        return "WATCH_EVENT (17) takes [package name (QString), type, code, value, kind (int each)]";
    case SET_APP_PACKAGE:
        return "SET_APP_PACKAGE (18) takes [package name (QString), instance id (int), clone id (int)], "
               "after widget(RECORD_VIEW)";
    case RUNNING_FILTER:
        return "RUNNING_FILTER (19) takes [package name (QString)]";
    case GET_RUNNING_TYPE:
        return "GET_RUNNING_TYPE (20) takes []";
    case SET_WINDOW_SIZE:
        return "SET_WINDOW_SIZE (21) takes [maximum width, maximum height, minimum width, minimum height (int each)]";
    case GET_WINDOW_SIZE:
        return "GET_WINDOW_SIZE (22) takes [], after SET_WINDOW_SIZE";
    case GET_RECORD_PACKAGENAME:
        return "GET_RECORD_PACKAGENAME (23) takes []";
    case GET_PLAYRECORD_PACKAGENAME:
        return "GET_PLAYRECORD_PACKAGENAME (24) takes []";
    case STOP_RUNNING:
        return "STOP_RUNNING (25) takes []";
    case SET_MAINUI:
        return "SET_MAINUI (26) takes [host main window (void*, a QWidget*)], after widget(RECORD_VIEW)";
    case PAUSE_RUN:
        return "PAUSE_RUN (27) takes [run key (QString)]";
    case RESUME_RUN:
        return "RESUME_RUN (28) takes [run key (QString)]";
    case STOP_RUN:
        return "STOP_RUN (29) takes [run key (QString)]";
    case STOP_ALL_RUNS:
        return "STOP_ALL_RUNS (30) takes []";
    case GET_RUNS:
        return "GET_RUNS (31) takes []";
    case REGISTER_INSTANCE_PUSHCALLBACK:
        return "REGISTER_INSTANCE_PUSHCALLBACK (32) takes [push callback (void*), description path (QString), "
               "instance id (int)]";
    case PLAY_RECORD_ON:
        return "PLAY_RECORD_ON (33) takes [description path (QString), targets (QVariantList of QVariantMap "
               "{\"id\": int, \"width\": int, \"height\": int})]";
    // Going by the numbers in the texts, 6 and 7 have no command and end here, so a caller must
    // test for nullptr before printing.
    default:
        return nullptr;
    }
}
