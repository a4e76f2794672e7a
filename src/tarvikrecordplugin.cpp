#include "tarvikrecordplugin.h"

#include "TarvikRecordPlugin_global.h"
#include "record/Thread.h"
#include "record/precondition.h"

#include <QtCore/QDebug>

TarvikRecordPlugin::TarvikRecordPlugin(QObject* parent)
    : QObject(parent)
{
}

TarvikRecordPlugin::~TarvikRecordPlugin()
{
    // A host that unloads us without stop() must not take a running QThread down with it: that
    // aborts the whole process.
    stop();
}

QString TarvikRecordPlugin::name() const
{
    return QStringLiteral("Tarvik Recording Operation Plugin");
}

int TarvikRecordPlugin::type() const
{
    return 2;
}

int TarvikRecordPlugin::version() const
{
    return 10000;
}

void TarvikRecordPlugin::init()
{
    // The host calls init once; a second call must not orphan running engine threads.
    if (m_inited)
        return;
    m_recordThread = new RecordThread;
    m_playThread = new PlayRecordThread;
    m_inited = true;
}

void TarvikRecordPlugin::stop()
{
    // Nothing refers to the engine threads once they are dropped, so they are deleted here
    // rather than leaked.
    if (m_recordThread) {
        m_recordThread->requestInterruption();
        m_recordThread->quit();
        m_recordThread->wait();
        delete m_recordThread;
        m_recordThread = nullptr;
    }
    if (m_playThread) {
        m_playThread->requestInterruption();
        m_playThread->quit();
        m_playThread->wait();
        delete m_playThread;
        m_playThread = nullptr;
    }
}

QWidget* TarvikRecordPlugin::widget(int type)
{
    return getWidget(type);
}

QWidget* TarvikRecordPlugin::getWidget(int type)
{
    // No widget kind is offered yet.
    Q_UNUSED(type)
    return nullptr;
}

QVariant TarvikRecordPlugin::operate(int schema, const QVariantList& args)
{
    QVariant result;
    TARVIK_REFUSE_UNLESS(m_inited, "m_inited", result);
    if (uint(schema) > uint(SET_MAINUI) || schema == REGISTER_POST_PLAYRECORDCALLBACK
        || schema == REGISTER_POST_RECORDCALLBACK) {
        qWarning() << "Q_UNREACHABLE was reached";
        return result;
    }
    if (schema <= STOP_RECORD)
        return operateEngine(schema, args);
    return operateManagers(schema, args);
}

QVariant TarvikRecordPlugin::operateManagers(int schema, const QVariantList& args)
{
    Q_UNUSED(args)
    qDebug() << "No handler for command" << schema;
    return QVariant();
}
