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

// Command codes of TarvikPluginInterface::operate(schema, args), the API reference of each: the
// arguments by position with their types, the result, what refuses the command, what it posts to
// the host main window (SET_MAINUI). docs/host-api.md holds the same as tables, with the order of
// events of a recording and of a replay.
//
// Common to every code: operate() runs on the GUI thread and never waits for a worker thread.
// Arguments are read with QVariant::toInt(), toString() and value<void*>(); a pointer travels as
// QVariant::fromValue<void*>(p). A refused command does nothing, answers an invalid QVariant (or
// false where the result is a bool) and writes one warning line to the category tarvik.record,
//   Precondition failed: <check>; <NAME> (<code>) takes [<arguments>]
// Every command is refused before init() ("m_inited"). A code without a command (6, 7, negative,
// past the last) answers invalid with "Q_UNREACHABLE was reached: ...".
// "kind" is the fourth value of every input event (eventType): the host's own tag of the event,
// for example which device of the instance it came from; the plugin stores it unchanged with the
// step and gives it back with the replayed event.
enum API_SCHEMA {
    // Codes 0 to 9 drive the plugin object's own capture and replay thread ("engine"): no bar, no
    // record list, no event reaches the host. They all answer an invalid QVariant.

    // [0] push callback (void*, a PushEventCallback). Kept for START_PLAYRECORD and PUSH_EVENT.
    // Refused: no argument, a null callback. Posts nothing.
    REGISTER_CALLBACK = 0,
    // [0] type, [1] code, [2] value, [3] kind (int each). Calls the callback of REGISTER_CALLBACK
    // at once, on the calling thread, unless the engine replay is paused (PAUSE_RECORD).
    // Refused: not exactly four values, stop() was called.
    PUSH_EVENT = 1,
    // [0] description path (QString), wherever it lies. Starts the engine replay of that record
    // through the REGISTER_CALLBACK callback, on the replay's own thread; the step file is taken
    // from the description's folder or the record directory only (docs/record-files.md). Refused: no callback registered, not
    // exactly one value, an empty path, the engine replay still running.
    START_PLAYRECORD = 2,
    // [0] record directory (QString, ending in "/"). Where the next engine capture writes; created
    // when missing. Refused: not exactly one value, empty, no trailing "/", the capture running.
    SET_FILE_PATH = 3,
    // [0] type, [1] code, [2] value, [3] kind (int each). One input event for the engine capture;
    // it becomes a step while the capture runs and is not paused. Refused: not exactly four values.
    POLLING_EVENT = 4,
    // [] or [0] record directory (QString, ending in "/", as SET_FILE_PATH). Starts the engine
    // capture. Refused: the capture running, an empty or refused directory, no directory given
    // now or by SET_FILE_PATH.
    START_RECORD = 5,
    // No command: "Q_UNREACHABLE was reached", invalid answer.
    REGISTER_POST_PLAYRECORDCALLBACK = 6,
    // No command: "Q_UNREACHABLE was reached", invalid answer.
    REGISTER_POST_RECORDCALLBACK = 7,
    // []. Pauses the engine replay when it runs (nothing resumes it). Posts nothing.
    PAUSE_RECORD = 8,
    // []. Stops the engine capture when it runs; it writes its record file pair and ends.
    STOP_RECORD = 9,

    // Codes 10 to 26 go through the run managers and the record list: call widget(RECORD_VIEW)
    // first (else "nullptr != m_recordView" refuses those that need the list) and SET_MAINUI
    // before the first command that starts a run or lets the list post an event.

    // [0] description path (QString). Deletes the record: the description, and its step file
    // unless another description names it; its list entry goes. The host sends it to confirm a
    // DELETE_RECORDFILE. Answer invalid. Refused: not exactly one value, an empty path, a path
    // outside the record directory.
    DELETE_RECORD = 10,
    // [0] description path (QString). Writes what the user set in the record's replay settings
    // panel (OPEN_CONFIG_WINDOW) into its description; the host sends it when the user confirms
    // the panel. Answer invalid. Refused: not exactly one value, no such file, a file outside the
    // record directory or reached through a symbolic link.
    APPLY_SETTING = 11,
    // [0] description path (QString). Starts a replay of the record through the callback that
    // REGISTER_PUSHCALLBACK kept for that path, with the bar of GET_RECORDBAR (0, path). Answer
    // bool: true when the replay started. Posts START_WORKING, PAUSE_PLAYRECORD (bar or code 27/28)
    // and STOP_PLAYRECORDING at the end. Refused (invalid): not exactly one value, an empty path.
    // Refused (false): a replay of that path running, no record list, no callback registered or
    // the description gone (these two still post STOP_PLAYRECORDING with the record's package).
    PLAY_RECORD = 12,
    // []. Opens a file dialog (modal, on the GUI thread) and copies the chosen record file pair
    // into the record directory under free names; the new record is listed at the top. The pair is
    // checked before anything is copied; a refused import leaves the record directory as it was.
    // Answer invalid. Posts WRONG_RECORD_FORMAT (no regular step file beside the chosen
    // description, or a bad file name) or JSON_PARSE_ERROR (not JSON, no JSON object, no
    // "packageName", or the copy failed), its text saying what was wrong.
    IMPORT_RECORD = 13,
    // [0] mode (int: 0 replay, 1 recording), [1] run key (QString: the description path for mode
    // 0, the package name for mode 1). The run's bar, made when the key has none yet; its object
    // name is "RecordBar:" + key. Answer: the bar's address as quint64 (reinterpret it as
    // QWidget*). The plugin owns the bar: it shows it while the run goes and deletes it
    // (deleteLater) after the run's thread has ended, after STOP_RECORDING / EMPTY_RECORD /
    // STOP_PLAYRECORDING; the host may place it, never delete it, and must not use the pointer
    // after that event. Refused (invalid): not exactly two values, a mode other than 0 and 1
    // ("Q_UNREACHABLE was reached: no bar of mode ..."), an empty key.
    GET_RECORDBAR = 14,
    // [0] push callback (void*, a PushEventCallback), [1] description path (QString). Kept for the
    // next replay of that path (PLAY_RECORD), which takes it when it starts; also when given while
    // an earlier replay of it is ending. Answer invalid. Refused: not exactly two values, a null
    // callback, an empty path. Log line "Register push callback".
    REGISTER_PUSHCALLBACK = 15,
    // [0] package name (QString), [1] instance id (int), [2] width (int), [3] height (int),
    // [4] app name (QString). Starts recording that package's input (WATCH_EVENT) into a new
    // record "<app name>操作录制.record/.config", with its bar (GET_RECORDBAR (1, package)). Answer
    // bool: true when it started. Posts START_WORKING, then STOP_RECORDING (files written) or
    // EMPTY_RECORD (no step). Refused (invalid): not exactly five values, an empty package name,
    // an instance id, width or height that is no number (numbers as text count). Refused (false):
    // a recording of that package going on, no record list. Log line "Record event".
    RECORD_EVENT = 16,
    // [0] package name (QString), [1] type, [2] code, [3] value, [4] kind (int each). One input
    // event of that package's recording, stamped on arrival (events sent right after
    // RECORD_EVENT returns are kept). Ignored when no recording of the package runs or it is
    // paused. Answer invalid. Refused: not exactly five values. Log line "Watch event" in
    // tarvik.record.events.
    WATCH_EVENT = 17,
    // [0] package name (QString), [1] instance id (int), [2] clone id (int). The app in front: the
    // record list shows that package's records only (all for an empty name) and new recordings
    // and replays are tied to the id. Answer invalid. Refused: not exactly three values, no record
    // list. Log line "Set app package".
    SET_APP_PACKAGE = 18,
    // [0] package name (QString). Answer bool: true when a recording or replay goes on for
    // another package than the one declared by SET_APP_PACKAGE. Refused (invalid): not exactly
    // one value, an empty name.
    RUNNING_FILTER = 19,
    // []. Answer int, a RUNNING_TYPE: TYPE_RECORDING when a recording runs unpaused, else
    // TYPE_PLAYRECORDING when a replay does, else TYPE_NONE when nothing runs, else TYPE_PAUSED.
    // Log line "Get running type" in tarvik.record.events.
    GET_RUNNING_TYPE = 20,
    // [0] maximum width, [1] maximum height, [2] minimum width, [3] minimum height (int each).
    // Stored for GET_WINDOW_SIZE; the plugin makes no other use of them. Answer invalid. Refused:
    // not exactly four values.
    SET_WINDOW_SIZE = 21,
    // []. Answer QVariantList of four int, as SET_WINDOW_SIZE stored them. Refused (invalid):
    // before any SET_WINDOW_SIZE.
    GET_WINDOW_SIZE = 22,
    // []. Answer QString: the package the recording manager takes as current (declared by
    // SET_APP_PACKAGE, emptied when a recording ends).
    GET_RECORD_PACKAGENAME = 23,
    // []. Answer QString: the package the replay manager takes as current.
    GET_PLAYRECORD_PACKAGENAME = 24,
    // []. Asks a replay going on, then the declared package's recording (or one still going when
    // that one has ended), to stop; their end events follow. Returns at once. Answer invalid. Log
    // line "MainWindow request to stop record".
    STOP_RUNNING = 25,
    // [0] host main window (void*, a QWidget* of the GUI thread). Receives every
    // TarvikPluginEvent; it must outlive the plugin's use of it (events for a window destroyed
    // first are dropped). Answer invalid. Refused: no record list, no value, a null pointer.
    SET_MAINUI = 26,

    // Runs by key (the package of a recording, the description path of a replay), for hosts that
    // offer their own controls (shortcuts) and a status view. Each of 27 to 29 writes one log line.

    // [0] run key (QString). As a click on the run's pause control (a replay posts
    // PAUSE_PLAYRECORD 1). Answer bool: true when a running run was paused. Refused (invalid): not
    // exactly one value.
    PAUSE_RUN = 27,
    // [0] run key (QString). As a click on the resume control (a replay posts PAUSE_PLAYRECORD 0).
    // Answer bool: true when a paused run was resumed. Refused (invalid): not exactly one value.
    RESUME_RUN = 28,
    // [0] run key (QString). As a click on the stop control. Answer bool: true when a run going on
    // was asked to stop. Refused (invalid): not exactly one value.
    STOP_RUN = 29,
    // []. Stops every recording and replay, as STOP_RUN each. Answer int: how many were stopped.
    STOP_ALL_RUNS = 30,
    // []. Answer QVariantList of QVariantMap, one per run going on, recordings first: "kind"
    // ("record" or "replay"), "key", "package", "paused" (bool), "round" (a replay's round from 1;
    // 0 for a recording), "rounds" (0 when the replay runs until stopped, and for a recording),
    // "elapsedMs" (since the start, paused time excluded); a replay's map also holds "instances",
    // the list of its target instance ids (one for PLAY_RECORD).
    GET_RUNS = 31,
    // One record replayed into several instances at once (docs/multi-instance.md). Every other
    // code works the same whether or not a host sends these two.
    //
    // REGISTER_INSTANCE_PUSHCALLBACK: [0] callback (void*, a PushEventCallback, as for
    // REGISTER_PUSHCALLBACK), [1] description path (QString), [2] instance id (int).
    // Result: bool, true when kept. The callback is kept for the next replay of that description
    // that targets that instance (PLAY_RECORD_ON), which takes it when it starts; registering the
    // same instance again replaces it. Refused (false, one log line) with another number of
    // arguments, a null callback, an empty path or an id that is no int. Posts no event.
    REGISTER_INSTANCE_PUSHCALLBACK = 32,
    // PLAY_RECORD_ON: [0] description path (QString), [1] targets (QVariantList of QVariantMap,
    // each {"id": int, "width": int, "height": int}; width and height are optional but go
    // together, missing means the recorded size).
    // Result: bool, true when the run started. It is one replay keyed by the description path,
    // as PLAY_RECORD: its bar from GET_RECORDBAR (0, path), rounds, interval, speed, pause and
    // stop by bar, STOP_RUNNING and PAUSE_RUN to GET_RUNS act on it and so on every instance.
    // Each step goes to every target's callback at its time, in the listed order; a later step
    // reaches no instance before every instance has had the earlier ones. Where a target's size
    // differs from the description's "width"/"height", ABS_MT_POSITION_X and ABS_X values are
    // multiplied by target width / recorded width, ABS_MT_POSITION_Y and ABS_Y by target height /
    // recorded height, rounded to the nearest integer with halves away from zero; nothing else
    // changes, and a description without a size replays unscaled. The end (cut short, or a record
    // that ends holding input) pushes each target the frames that release what it holds, before
    // STOP_PLAYRECORDING. GET_RUNS lists the target ids under "instances".
    // Events: START_WORKING, PAUSE_PLAYRECORD and STOP_PLAYRECORDING as for PLAY_RECORD, naming the
    // first listed instance. Refused as a whole (false, one log line, nothing pushed, and
    // STOP_PLAYRECORDING as for PLAY_RECORD without a callback): no targets, a target that is no
    // map or has no id, a duplicate id, a target without a registered callback, a width or height
    // alone, a size of 0 or less. A replay of that description already running refuses it with
    // false and the log line "A work instance running already!" but no event, as PLAY_RECORD does.
    PLAY_RECORD_ON = 33
};

// Event types of TarvikPluginEvent, all above QEvent::User: QEvent::type() is the code itself.
// The plugin posts them (QCoreApplication::postEvent, Qt owns and deletes them) to the host main
// window of SET_MAINUI, from the GUI thread (record list) or from a worker thread (capture,
// replay); they are delivered on the GUI thread, in the order each sender posted them. The plugin
// never waits for an answer: where it asks, the host answers with an operate() command.
// "package" and "id" are getPackageName() and getTarvikId(); fields not named are empty or 0.
enum RECORD_PLUGIN_EVENT {
    // Declared for hosts; the plugin neither posts nor handles it.
    APPLY_RECORD_SETTING = 6555,
    // Declared for hosts; the plugin neither posts nor handles it.
    START_RECORDING = 6556,
    // Declared for hosts; the plugin neither posts nor handles it.
    IMPORT_RECORDING = 6557,
    // Record list: the user asked to delete a record. text = description path; package and id =
    // the list's. Nothing is deleted until the host sends DELETE_RECORD (text).
    DELETE_RECORDFILE = 6558,
    // Record list: the user asked to replay a record. width and height = the recorded size
    // ("width", "height"); package = the record's "packageName"; id = the list's; text =
    // description path. Nothing starts until the host sends REGISTER_PUSHCALLBACK (callback,
    // text), GET_RECORDBAR (0, text) and PLAY_RECORD (text).
    CHECK_RESOLUTION_REQUEST = 6559,
    // Record list: the user asked for a record's replay settings. widget() = that record's
    // settings panel (owned by the plugin, one per record, kept across requests; the host shows
    // it and never deletes it); text = description path; package and id = the list's. The host
    // sends APPLY_SETTING (text) when the user confirms the panel.
    OPEN_CONFIG_WINDOW = 6560,
    // Capture: the step file and the description were written. package and id = the recording's.
    // The record is listed at the top (when the description could be written).
    STOP_RECORDING = 6561,
    // Replay: it ended (last round, stop, or interrupted), or never started (no callback, the
    // description or step file missing, unreadable or malformed). package = the record's
    // "packageName"; id = the replay's instance. Anything still pressed was released before.
    STOP_PLAYRECORDING = 6562,
    // Capture: its step file is open, steps are taken. Replay: the record loaded, pushing starts.
    // No field set.
    START_WORKING = 6563,
    // Capture: no record was made (no step, or the step file could not be written); no file is
    // left. package = the recording's. The package is free again when it arrives.
    EMPTY_RECORD = 6564,
    // Host to plugin: the theme changed. messageType() = the THEME_STYLE code. Post or send it to
    // any object of the GUI thread; the record list, bars and panels follow.
    THEME_CHANGED = 6565,
    // Declared for hosts; the plugin neither posts nor handles it.
    BOSS_KEY_ENABLED = 6566,
    // Declared for hosts; the plugin neither posts nor handles it.
    BOSS_KEY_DISABLED = 6567,
    // Record list: a rename was refused, a description of the new name exists. package and id =
    // the list's.
    DUPLICATED_RECORDNAME = 6568,
    // Replay: paused (messageType() 1) or resumed (0) from its bar or by PAUSE_RUN / RESUME_RUN.
    // package and id as STOP_PLAYRECORDING.
    PAUSE_PLAYRECORD = 6569,
    // An import refused for its step file (missing, or no regular file) or its file name.
    // The event's text names the file and what was wrong with it; nothing was copied. package and
    // id = the list's.
    WRONG_RECORD_FORMAT = 6570,
    // An import refused for its description (not JSON, no JSON object, a key a record needs
    // missing: "packageName") or because the copy failed. The event's text says which; the record
    // directory is left as it was. package and id = the list's.
    JSON_PARSE_ERROR = 6571,
    // The record list refused to rename a record because a replay of it runs: the replay, its
    // bar, GET_RUNS and the host all know the record by its description path, which a rename
    // would take away from under them. Text: the description path, which keeps its name;
    // package name and instance id: the list's, as for DUPLICATED_RECORDNAME. A host tells the
    // user what it tells for a delete of that record while it plays; a host that ignores the
    // event loses nothing, the entry simply shows its old name again. Posted when the rename
    // icon is clicked during the replay, and when a name typed before the replay began is
    // committed while it runs.
    RECORD_IN_USE = 6572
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
    const QString value = settings.value(QStringLiteral("config/window_qss_mode"), QStringLiteral("1")).toString();
    bool isNumber = false;
    const int themeId = value.toInt(&isNumber, 10);
    if (!isNumber)
        qCDebug(tarvikThemeLog).noquote() << "Theme setting is no number, black theme:" << value;
    else if (themeId != THEME_BLACK && themeId != THEME_WHITE)
        qCDebug(tarvikThemeLog).noquote() << "Theme setting is no theme code, black theme:" << themeId;
    return isNumber ? themeId : 0;
}

#endif // TARVIKRECORDPLUGIN_GLOBAL_H
