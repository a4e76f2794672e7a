// Codes 10 to 26 of operate(): recordings and replays through the run managers and the record list.
#include "tarvikrecordplugin.h"

#include "commandtable.h"
#include "record/logging.h"
#include "TarvikRecordPlugin_global.h"
#include "playrecordmanager.h"
#include "record/precondition.h"
#include "recordmanager.h"
#include "ui/recordbar.h"
#include "ui/recordview.h"

#include <QtCore/QDebug>
#include <QtCore/QSize>

// The handlers of the manager commands, each with its own checks past the argument count.
struct ManagerCommands {
    using Plugin = TarvikRecordPlugin;

    // Only an empty path is refused here; any other path goes to the record manager as it is.
    static QVariant deleteRecord(Plugin& plugin, const QVariantList& args)
    {
        const QString path = args.first().toString();
        TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", QVariant());
        plugin.m_recordManager->deleteRecord(path);
        return QVariant();
    }

    static QVariant applySetting(Plugin& plugin, const QVariantList& args)
    {
        // No check is needed before the call: applyRecordSettings() refuses a path that does not
        // exist, an empty one included, and a file that is not a description inside the record
        // directory.
        plugin.m_playRecordManager->applyRecordSettings(args.first().toString());
        return QVariant();
    }

    static QVariant playRecord(Plugin& plugin, const QVariantList& args)
    {
        const QString path = args.first().toString();
        TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", QVariant());
        // The answer is true only when the description could be read and its replay thread was
        // started. It is false when the record already replays or has no registered callback, and
        // also when the thread was started for an unreadable description, which then ends by
        // itself.
        return plugin.m_playRecordManager->playRecord(path);
    }

    static QVariant importRecord(Plugin& plugin, const QVariantList&)
    {
        plugin.m_recordManager->import();
        return QVariant();
    }

    // Hands the host a bar as a number, because the pointer crosses operate() inside a QVariant.
    // The mode picks the manager, and the key must be of the kind that manager uses.
    static QVariant getRecordBar(Plugin& plugin, const QVariantList& args)
    {
        const int mode = args.at(0).toInt();
        const QString key = args.at(1).toString();
        // Runs on every call; registering the same type under the same name again just returns the
        // existing id.
        qRegisterMetaType<RecordBar*>("RecordBarPtr");
        // Checked before the choice below, which treats every mode other than MODE_PLAY as a
        // recording.
        if (mode != RecordBar::MODE_PLAY && mode != RecordBar::MODE_RECORD) {
            qCWarning(lcRecord).noquote()
                << "Q_UNREACHABLE was reached: no bar of mode" << QString::number(mode) + RefusalContext::suffix();
            return QVariant();
        }
        TARVIK_REFUSE_UNLESS(!key.isEmpty(), "!key.isEmpty ()", QVariant());
        RecordBar* bar = mode == RecordBar::MODE_PLAY ? plugin.m_playRecordManager->getBarWidget(key)
                                                      : plugin.m_recordManager->getRecordBar(key);
        TARVIK_REFUSE_UNLESS(nullptr != bar, "nullptr != bar", QVariant());
        // The key makes the name distinct per run: key "demo" gives "RecordBar:demo".
        bar->setObjectName(QStringLiteral("RecordBar:") + key);
        bar->setRecordMode(mode);
        // Going through the unsigned quintptr keeps a 32-bit address from being sign-extended when
        // it widens to 64 bits. The number does not follow the bar's lifetime, so the receiver
        // cannot tell from it that the bar has been deleted.
        return QVariant::fromValue<quint64>(quint64(reinterpret_cast<quintptr>(bar)));
    }

    // A registration serves one replay: playRecord() takes the callback and clears it, so each
    // further PLAY_RECORD needs a new one. Registering twice before a replay keeps the later
    // callback.
    static QVariant registerPushCallback(Plugin& plugin, const QVariantList& args)
    {
        auto callback = reinterpret_cast<PushEventCallback>(args.first().value<void*>());
        // The row demands exactly two arguments, so last() is the second one.
        const QString path = args.last().toString();
        TARVIK_REFUSE_UNLESS(nullptr != callback, "nullptr != callback", QVariant());
        TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", QVariant());
        plugin.m_playRecordManager->registerCallback(callback, path);
        return QVariant();
    }

    static QVariant recordEvent(Plugin& plugin, const QVariantList& args)
    {
        const QString packageName = args.at(0).toString();
        TARVIK_REFUSE_UNLESS(!packageName.isEmpty(), "!packageName.isEmpty ()", QVariant());
        // Arguments out of order (an app name where the instance id goes) would make a record of a
        // wrong size under a wrong name; numbers given as text still count as numbers.
        bool idIsNumber = false, widthIsNumber = false, heightIsNumber = false;
        // Text such as "1080" converts to 1080 and passes, while "Camera" gives 0 with the flag
        // false. The flags tell only whether a value is a number; zero or negative sizes are not
        // refused here.
        const int tarvikId = args.at(1).toInt(&idIsNumber);
        const int width = args.at(2).toInt(&widthIsNumber);
        const int height = args.at(3).toInt(&heightIsNumber);
        TARVIK_REFUSE_UNLESS(idIsNumber && widthIsNumber && heightIsNumber, "instance id, width and height are numbers",
                             QVariant());
        return plugin.m_recordManager->record(packageName, tarvikId, width, height, args.at(4).toString());
    }

    // Passes one input event to the recording of the named package. The numbers are converted
    // without a flag, so a value that is not a number arrives as 0.
    static QVariant watchEvent(Plugin& plugin, const QVariantList& args)
    {
        plugin.m_recordManager->pollingEvent(args.at(0).toString(), args.at(1).toInt(), args.at(2).toInt(),
                                             args.at(3).toInt(), args.at(4).toInt());
        return QVariant();
    }

    static QVariant setAppPackage(Plugin& plugin, const QVariantList& args)
    {
        RecordView* view = plugin.m_recordView;
        // Comes before the first setter, so a refused call leaves the list and both managers as
        // they were.
        TARVIK_REFUSE_UNLESS(nullptr != view, "nullptr != m_recordView", QVariant());
        const QString packageName = args.at(0).toString();
        const int tarvikId = args.at(1).toInt();
        view->setPackageName(packageName);
        plugin.m_recordManager->setCurrentPackage(packageName);
        plugin.m_playRecordManager->setPackageName(packageName);
        // This id is the one playRecord() uses for a replay started from the list, so it must
        // change together with the package.
        plugin.m_playRecordManager->setTarvikId(tarvikId);
        view->setTarvikId(tarvikId);
        view->setCloneId(args.at(2).toInt());
        // Comes last so that the list is refreshed with the new package, instance id and clone id
        // all in place.
        view->refresh();
        return QVariant();
    }

    // Answers whether a recording or replay is running for a package other than the given one.
    // With only a recording of "a" running, asking for "a" gives false and asking for "b" gives
    // true.
    static QVariant runningFilter(Plugin& plugin, const QVariantList& args)
    {
        const QString packageName = args.first().toString();
        qCDebug(lcRecord) << packageName;
        TARVIK_REFUSE_UNLESS(!packageName.isEmpty(), "!packageName.isEmpty()", QVariant());
        const RecordManager* recordings = plugin.m_recordManager;
        const PlayRecordManager* replays = plugin.m_playRecordManager;
        const bool otherRecording = recordings->isRunning() && recordings->currentPackage() != packageName;
        const bool otherReplay = replays->isRunning() && replays->currentPackage() != packageName;
        return otherRecording || otherReplay;
    }

    // Reduces both managers to one state. An active recording wins over an active replay, and an
    // active run wins over a paused one: a paused recording beside an active replay answers
    // TYPE_PLAYRECORDING.
    static QVariant getRunningType(Plugin& plugin, const QVariantList&)
    {
        const bool recording = plugin.m_recordManager->isRunning();
        const bool replaying = plugin.m_playRecordManager->isRunning();
        if (recording && !plugin.m_recordManager->isPaused())
            return int(TYPE_RECORDING);
        if (replaying && !plugin.m_playRecordManager->isPaused())
            return int(TYPE_PLAYRECORDING);
        if (!recording && !replaying)
            return int(TYPE_NONE);
        // Reached only when at least one manager is running and each running one is paused.
        return int(TYPE_PAUSED);
    }

    // The maximum comes first: [1920, 1080, 320, 180] sets a maximum of 1920x1080 and a minimum of
    // 320x180. The values are stored without comparing them.
    static QVariant setWindowSize(Plugin& plugin, const QVariantList& args)
    {
        plugin.m_playRecordManager->setMaximumSize(QSize(args.at(0).toInt(), args.at(1).toInt()));
        plugin.m_playRecordManager->setMinimumSize(QSize(args.at(2).toInt(), args.at(3).toInt()));
        plugin.m_bHasSetWindowSize = true;
        return QVariant();
    }

    // Returns the four numbers in the order SET_WINDOW_SIZE takes them. The flag keeps sizes that
    // were never set from being reported as real ones.
    static QVariant getWindowSize(Plugin& plugin, const QVariantList&)
    {
        TARVIK_REFUSE_UNLESS(plugin.m_bHasSetWindowSize, "m_bHasSetWindowSize", QVariant());
        const QSize maximum = plugin.m_playRecordManager->getMaximumSize();
        const QSize minimum = plugin.m_playRecordManager->getMinimumSize();
        return QVariantList{maximum.width(), maximum.height(), minimum.width(), minimum.height()};
    }

    static QVariant getRecordPackageName(Plugin& plugin, const QVariantList&)
    {
        return plugin.m_recordManager->currentPackage();
    }

    static QVariant getPlayRecordPackageName(Plugin& plugin, const QVariantList&)
    {
        return plugin.m_playRecordManager->currentPackage();
    }

    static QVariant stopRunning(Plugin& plugin, const QVariantList&)
    {
        // Asked first because stopPlayRecord() logs a refusal when the current record has no
        // thread. It only requests an interruption, so the replay may still be running on return,
        // and it reaches just the current record's replay, not others running beside it.
        if (plugin.m_playRecordManager->isRunning())
            plugin.m_playRecordManager->stopPlayRecord();
        if (plugin.m_recordManager->isRunning())
            plugin.m_recordManager->stopRecord();
        return QVariant();
    }

    static QVariant setMainUI(Plugin& plugin, const QVariantList& args)
    {
        TARVIK_REFUSE_UNLESS(nullptr != plugin.m_recordView, "nullptr != m_recordView", QVariant());
        TARVIK_REFUSE_UNLESS(!args.isEmpty(), "!args.isEmpty ()", QVariant());
        // A void* carries no type, so the host must have converted it from a QWidget*. A pointer
        // to another base of the same object could hold a different address.
        auto* w = static_cast<QWidget*>(args.first().value<void*>());
        TARVIK_REFUSE_UNLESS(nullptr != w, "nullptr != w", QVariant());
        plugin.m_recordView->setMainUI(w);
        return QVariant();
    }

    // Stands below the handlers because its initializer can only name members declared before it.
    // Rows made with takesAny or pollLogsAny have no count checked, so their handlers must test
    // args before reading from it, as setMainUI does.
    static constexpr CommandRow<Plugin> table[] = {
        takes<Plugin>(DELETE_RECORD, 1, "args.size () == 1", deleteRecord),
        takes<Plugin>(APPLY_SETTING, 1, "args.size () == 1", applySetting),
        takes<Plugin>(PLAY_RECORD, 1, "args.size () == 1", playRecord),
        takesAny<Plugin>(IMPORT_RECORD, importRecord),
        takes<Plugin>(GET_RECORDBAR, 2, "args.size () == 2", getRecordBar),
        logs<Plugin>(REGISTER_PUSHCALLBACK, "Register push callback", 2, "args.size () == 2", registerPushCallback),
        logs<Plugin>(RECORD_EVENT, "Record event", 5, "args.size () == 5", recordEvent),
        pollLogs<Plugin>(WATCH_EVENT, "Watch event", 5, "args.size () == 5", watchEvent),
        logs<Plugin>(SET_APP_PACKAGE, "Set app package", 3, "args.size () == 3", setAppPackage),
        {RUNNING_FILTER, "Running filter", lcRecord, true, 1, 1, "args.size() == 1", runningFilter},
        pollLogsAny<Plugin>(GET_RUNNING_TYPE, "Get running type", getRunningType),
        logs<Plugin>(SET_WINDOW_SIZE, "Set window size", 4, "args.size() == 4", setWindowSize),
        pollLogsAny<Plugin>(GET_WINDOW_SIZE, "Get window size", getWindowSize),
        pollLogsAny<Plugin>(GET_RECORD_PACKAGENAME, "Get record packageName", getRecordPackageName),
        pollLogsAny<Plugin>(GET_PLAYRECORD_PACKAGENAME, "Get play record packageName", getPlayRecordPackageName),
        {STOP_RUNNING, "MainWindow request to stop record", lcRecord, false, 0, INT_MAX, nullptr, stopRunning},
        // The list is asked for before the arguments are looked at.
        takesAny<Plugin>(SET_MAINUI, setMainUI),
    };
};

QVariant TarvikRecordPlugin::operateManagers(int schema, const QVariantList& args)
{
    // Every command below reaches the managers or the list; a host that skipped widget() gets a
    // refusal instead of a crash.
    TARVIK_REFUSE_UNLESS(nullptr != m_recordManager && nullptr != m_playRecordManager,
                         "nullptr != m_recordManager && nullptr != m_playRecordManager", QVariant());
    // No refusal value is passed, so a wrong count answers an invalid QVariant, the same as a
    // command that returns nothing; the difference shows only in the log.
    return dispatch(ManagerCommands::table, schema, *this, args);
}
