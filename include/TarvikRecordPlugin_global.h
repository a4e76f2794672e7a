// Codes and names shared by the host, the engine and the widgets. Core-only on purpose: the record
// engine includes it without pulling in any GUI module.
#ifndef TARVIKRECORDPLUGIN_GLOBAL_H
#define TARVIKRECORDPLUGIN_GLOBAL_H

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtCore/QString>
#include <QtCore/QVariant>

// Command codes of TarvikPluginInterface::operate.
enum API_SCHEMA {
    REGISTER_CALLBACK = 0,
    PUSH_EVENT = 1,
    START_PLAYRECORD = 2,
    SET_FILE_PATH = 3,
    POLLING_EVENT = 4,
    START_RECORD = 5,
    REGISTER_POST_PLAYRECORDCALLBACK = 6,
    REGISTER_POST_RECORDCALLBACK = 7,
    PAUSE_RECORD = 8,
    STOP_RECORD = 9,
    DELETE_RECORD = 10,
    APPLY_SETTING = 11,
    PLAY_RECORD = 12,
    IMPORT_RECORD = 13,
    GET_RECORDBAR = 14,
    REGISTER_PUSHCALLBACK = 15,
    RECORD_EVENT = 16,
    WATCH_EVENT = 17,
    SET_APP_PACKAGE = 18,
    RUNNING_FILTER = 19,
    GET_RUNNING_TYPE = 20,
    SET_WINDOW_SIZE = 21,
    GET_WINDOW_SIZE = 22,
    GET_RECORD_PACKAGENAME = 23,
    GET_PLAYRECORD_PACKAGENAME = 24,
    STOP_RUNNING = 25,
    SET_MAINUI = 26,
    // Runs by key (the package of a recording, the description path of a replay), for hosts that
    // offer shortcuts and a status view; see the README.
    PAUSE_RUN = 27,
    RESUME_RUN = 28,
    STOP_RUN = 29,
    STOP_ALL_RUNS = 30,
    GET_RUNS = 31
};

// Event types of TarvikPluginEvent, all above QEvent::User.
enum RECORD_PLUGIN_EVENT {
    APPLY_RECORD_SETTING = 6555,
    START_RECORDING = 6556,
    IMPORT_RECORDING = 6557,
    DELETE_RECORDFILE = 6558,
    CHECK_RESOLUTION_REQUEST = 6559,
    OPEN_CONFIG_WINDOW = 6560,
    STOP_RECORDING = 6561,
    STOP_PLAYRECORDING = 6562,
    START_WORKING = 6563,
    EMPTY_RECORD = 6564,
    THEME_CHANGED = 6565,
    BOSS_KEY_ENABLED = 6566,
    BOSS_KEY_DISABLED = 6567,
    DUPLICATED_RECORDNAME = 6568,
    PAUSE_PLAYRECORD = 6569,
    // An import refused for its step file (missing, or no regular file) or its file name.
    // The event's text names the file and what was wrong with it; nothing was copied.
    WRONG_RECORD_FORMAT = 6570,
    // An import refused for its description (not JSON, no JSON object, a key a record needs
    // missing: "packageName") or because the copy failed. The event's text says which; the record directory is
    // left as it was.
    JSON_PARSE_ERROR = 6571
};

// Answer of GET_RUNNING_TYPE.
enum RUNNING_TYPE {
    TYPE_RECORDING = 0,
    TYPE_PLAYRECORDING = 1,
    TYPE_NONE = 2,
    TYPE_PAUSED = 3
};

// Widget kinds offered through TarvikPluginInterface::widget.
enum UI_TYPE {
    RECORD_VIEW = 0
};

// Operations behind a record list entry's icons. Scoped, because DELETE_RECORD and PLAY_RECORD
// are command codes as well.
enum class LIST_OPT {
    DELETE_RECORD = 0,
    PLAY_RECORD = 1,
    OPEN_DIRECTORY = 2,
    CONFIG_RECORD = 3
};

enum THEME_STYLE {
    THEME_BLACK = 0,
    THEME_WHITE = 1
};

// Keys of a record description. Every writer and reader goes through these names.
static const QString keyDataTime = QStringLiteral("dateTime");
static const QString keyWidth = QStringLiteral("width");
static const QString keyHeight = QStringLiteral("height");
static const QString keyName = QStringLiteral("name");
static const QString keyPackageName = QStringLiteral("packageName");
static const QString keyFileName = QStringLiteral("fileName");
static const QString keyHours = QStringLiteral("hours");
static const QString keyMinute = QStringLiteral("minute");
static const QString keySecond = QStringLiteral("second");
static const QString keyRepeatTimes = QStringLiteral("repeatTimes");
static const QString keyManualStops = QStringLiteral("manualStop");
static const QString keyTarvikId = QStringLiteral("tarvikId");
static const QString keyDuration = QStringLiteral("duration");
static const QString keyDisplayName = QStringLiteral("displayName");
// Replay speed, a JSON number from 0.25 to 4; a description without it replays at 1.
static const QString keySpeed = QStringLiteral("speed");

// The step clock counts milliseconds; record times are microseconds.
static const int timeRate = 1000;

// The category of the theme lines below, the plugin's own ("tarvik.record"), so that they are quieted
// with the plugin's other lines. Inline: this header is all a host includes.
static inline const QLoggingCategory& tarvikThemeLog()
{
    static const QLoggingCategory category("tarvik.record");
    return category;
}

// The host's current theme code from its setting file (~/.halvorn/appcenter.cfg, INI, key
// config/window_qss_mode). The host may change the file at any time, so it is read anew on every
// call; QSettings only skips parsing a file whose size and modification time are both unchanged.
// A missing or unreadable file or key means the host's default, the white theme; a value that is
// no number means black. Codes other than 0 and 1 are returned as they are: widgets map them to
// the black theme themselves. Internal linkage: every compile unit gets its own copy.
static inline int getThemeId()
{
    const QString path = QDir::home().absoluteFilePath(QStringLiteral(".halvorn/appcenter.cfg"));
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        qCDebug(tarvikThemeLog).noquote() << "Theme setting file unreadable, white theme:" << path;
    else if (!settings.contains(QStringLiteral("config/window_qss_mode")))
        qCDebug(tarvikThemeLog).noquote() << "Theme setting missing, white theme:" << path;
    const QString value =
        settings.value(QStringLiteral("config/window_qss_mode"), QStringLiteral("1")).toString();
    bool isNumber = false;
    const int themeId = value.toInt(&isNumber, 10);
    if (!isNumber)
        qCDebug(tarvikThemeLog).noquote() << "Theme setting is no number, black theme:" << value;
    else if (themeId != THEME_BLACK && themeId != THEME_WHITE)
        qCDebug(tarvikThemeLog).noquote() << "Theme setting is no theme code, black theme:" << themeId;
    return isNumber ? themeId : 0;
}

#endif // TARVIKRECORDPLUGIN_GLOBAL_H
