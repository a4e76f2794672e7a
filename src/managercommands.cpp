// Codes 10 to 26 of operate(): recordings and replays through the run managers and the record list.
#include "tarvikrecordplugin.h"

#include "record/logging.h"
#include "TarvikRecordPlugin_global.h"
#include "playrecordmanager.h"
#include "record/precondition.h"
#include "recordmanager.h"
#include "ui/recordbar.h"
#include "ui/recordview.h"

#include <QtCore/QDebug>
#include <QtCore/QSize>


QVariant TarvikRecordPlugin::operateManagers(int schema, const QVariantList& args)
{
    QVariant result;
    // Every command below reaches the managers or the list; a host that skipped widget() gets a
    // refusal instead of a crash.
    TARVIK_REFUSE_UNLESS(nullptr != m_recordManager && nullptr != m_playRecordManager,
                         "nullptr != m_recordManager && nullptr != m_playRecordManager", result);

    switch (schema) {
    case DELETE_RECORD: {
        TARVIK_REFUSE_UNLESS(args.size() == 1, "args.size () == 1", result);
        const QString path = args.first().toString();
        TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", result);
        m_recordManager->deleteRecord(path);
        break;
    }
    case APPLY_SETTING: {
        TARVIK_REFUSE_UNLESS(args.size() == 1, "args.size () == 1", result);
        m_playRecordManager->applyRecordSettings(args.first().toString());
        break;
    }
    case PLAY_RECORD: {
        TARVIK_REFUSE_UNLESS(args.size() == 1, "args.size () == 1", result);
        const QString path = args.first().toString();
        TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", result);
        result = m_playRecordManager->playRecord(path);
        break;
    }
    case IMPORT_RECORD:
        m_recordManager->import();
        break;
    case GET_RECORDBAR: {
        TARVIK_REFUSE_UNLESS(args.size() == 2, "args.size () == 2", result);
        const int mode = args.at(0).toInt();
        const QString key = args.at(1).toString();
        qRegisterMetaType<RecordBar*>("RecordBarPtr");
        if (mode != RecordBar::MODE_PLAY && mode != RecordBar::MODE_RECORD) {
            qCWarning(lcRecord).noquote() << "Q_UNREACHABLE was reached: no bar of mode"
                                          << QString::number(mode) + RefusalContext::suffix();
            break;
        }
        TARVIK_REFUSE_UNLESS(!key.isEmpty(), "!key.isEmpty ()", result);
        RecordBar* bar = mode == RecordBar::MODE_PLAY ? m_playRecordManager->getBarWidget(key)
                                                      : m_recordManager->getRecordBar(key);
        TARVIK_REFUSE_UNLESS(nullptr != bar, "nullptr != bar", result);
        bar->setObjectName(QStringLiteral("RecordBar:") + key);
        bar->setRecordMode(mode);
        result = QVariant::fromValue<quint64>(quint64(reinterpret_cast<quintptr>(bar)));
        break;
    }
    case REGISTER_PUSHCALLBACK: {
        qCDebug(lcRecord) << "Register push callback";
        TARVIK_REFUSE_UNLESS(args.size() == 2, "args.size () == 2", result);
        auto callback = reinterpret_cast<PushEventCallback>(args.first().value<void*>());
        const QString path = args.last().toString();
        TARVIK_REFUSE_UNLESS(nullptr != callback, "nullptr != callback", result);
        TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", result);
        m_playRecordManager->registerCallback(callback, path);
        break;
    }
    case RECORD_EVENT: {
        qCDebug(lcRecord) << "Record event";
        TARVIK_REFUSE_UNLESS(args.size() == 5, "args.size () == 5", result);
        const QString packageName = args.at(0).toString();
        TARVIK_REFUSE_UNLESS(!packageName.isEmpty(), "!packageName.isEmpty ()", result);
        // Arguments out of order (an app name where the instance id goes) would make a record of a
        // wrong size under a wrong name; numbers given as text still count as numbers.
        bool idIsNumber = false, widthIsNumber = false, heightIsNumber = false;
        const int tarvikId = args.at(1).toInt(&idIsNumber);
        const int width = args.at(2).toInt(&widthIsNumber);
        const int height = args.at(3).toInt(&heightIsNumber);
        TARVIK_REFUSE_UNLESS(idIsNumber && widthIsNumber && heightIsNumber,
                             "instance id, width and height are numbers", result);
        result = m_recordManager->record(packageName, tarvikId, width, height, args.at(4).toString());
        break;
    }
    case WATCH_EVENT:
        qCDebug(lcRecordEvents) << "Watch event";
        TARVIK_REFUSE_UNLESS(args.size() == 5, "args.size () == 5", result);
        m_recordManager->pollingEvent(args.at(0).toString(), args.at(1).toInt(), args.at(2).toInt(),
                                      args.at(3).toInt(), args.at(4).toInt());
        break;
    case SET_APP_PACKAGE: {
        qCDebug(lcRecord) << "Set app package";
        TARVIK_REFUSE_UNLESS(args.size() == 3, "args.size () == 3", result);
        TARVIK_REFUSE_UNLESS(nullptr != m_recordView, "nullptr != m_recordView", result);
        const QString packageName = args.at(0).toString();
        const int tarvikId = args.at(1).toInt();
        m_recordView->setPackageName(packageName);
        m_recordManager->setCurrentPackage(packageName);
        m_playRecordManager->setPackageName(packageName);
        m_playRecordManager->setTarvikId(tarvikId);
        m_recordView->setTarvikId(tarvikId);
        m_recordView->setCloneId(args.at(2).toInt());
        m_recordView->refresh();
        break;
    }
    case RUNNING_FILTER: {
        qCDebug(lcRecord) << "Running filter" << args;
        TARVIK_REFUSE_UNLESS(args.size() == 1, "args.size() == 1", result);
        const QString packageName = args.first().toString();
        qCDebug(lcRecord) << packageName;
        TARVIK_REFUSE_UNLESS(!packageName.isEmpty(), "!packageName.isEmpty()", result);
        const bool otherRecording = m_recordManager->isRunning() && m_recordManager->currentPackage() != packageName;
        const bool otherReplay = m_playRecordManager->isRunning()
            && m_playRecordManager->currentPackage() != packageName;
        result = otherRecording || otherReplay;
        break;
    }
    case GET_RUNNING_TYPE: {
        qCDebug(lcRecordEvents) << "Get running type";
        const bool recording = m_recordManager->isRunning();
        const bool replaying = m_playRecordManager->isRunning();
        if (recording && !m_recordManager->isPaused())
            result = int(TYPE_RECORDING);
        else if (replaying && !m_playRecordManager->isPaused())
            result = int(TYPE_PLAYRECORDING);
        else if (!recording && !replaying)
            result = int(TYPE_NONE);
        else
            result = int(TYPE_PAUSED);
        break;
    }
    case SET_WINDOW_SIZE:
        qCDebug(lcRecord) << "Set window size";
        TARVIK_REFUSE_UNLESS(args.size() == 4, "args.size() == 4", result);
        m_playRecordManager->setMaximumSize(QSize(args.at(0).toInt(), args.at(1).toInt()));
        m_playRecordManager->setMinimumSize(QSize(args.at(2).toInt(), args.at(3).toInt()));
        m_bHasSetWindowSize = true;
        break;
    case GET_WINDOW_SIZE: {
        qCDebug(lcRecordEvents) << "Get window size";
        TARVIK_REFUSE_UNLESS(m_bHasSetWindowSize, "m_bHasSetWindowSize", result);
        const QSize maximum = m_playRecordManager->getMaximumSize();
        const QSize minimum = m_playRecordManager->getMinimumSize();
        result = QVariantList{maximum.width(), maximum.height(), minimum.width(), minimum.height()};
        break;
    }
    case GET_RECORD_PACKAGENAME:
        qCDebug(lcRecordEvents) << "Get record packageName";
        result = m_recordManager->currentPackage();
        break;
    case GET_PLAYRECORD_PACKAGENAME:
        qCDebug(lcRecordEvents) << "Get play record packageName";
        result = m_playRecordManager->currentPackage();
        break;
    case STOP_RUNNING:
        qCDebug(lcRecord) << "MainWindow request to stop record";
        if (m_playRecordManager->isRunning())
            m_playRecordManager->stopPlayRecord();
        if (m_recordManager->isRunning())
            m_recordManager->stopRecord();
        break;
    case SET_MAINUI: {
        TARVIK_REFUSE_UNLESS(nullptr != m_recordView, "nullptr != m_recordView", result);
        TARVIK_REFUSE_UNLESS(!args.isEmpty(), "!args.isEmpty ()", result);
        auto* w = static_cast<QWidget*>(args.first().value<void*>());
        TARVIK_REFUSE_UNLESS(nullptr != w, "nullptr != w", result);
        m_recordView->setMainUI(w);
        break;
    }
    default:
        break;
    }
    return result;
}
