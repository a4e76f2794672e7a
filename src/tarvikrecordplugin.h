// The object a host obtains from the plugin library: identity, life cycle, widgets and the one
// command entry, operate().
#ifndef TARVIKRECORDPLUGIN_H
#define TARVIKRECORDPLUGIN_H

#include "interface.h"

#include <QtCore/QMap>
#include <QtCore/QObject>

class PlayRecordThread;
class RecordThread;
class RecordView;
class RecordManager;
class PlayRecordManager;

// init() has to come first: until then operate() gives an empty result and getWidget() gives null.
class TarvikRecordPlugin : public QObject, public TarvikPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.tarvik.halvorntech")
    Q_INTERFACES(TarvikPluginInterface)

public:
    explicit TarvikRecordPlugin(QObject* parent = nullptr);
    ~TarvikRecordPlugin() override;

    QString name() const override;
    int type() const override;
    void init() override;
    QVariant operate(int schema, const QVariantList& args) override;
    // Also called by the destructor and when the application goes down, so it has to bear repeated
    // calls; it nulls what it deletes for that reason.
    void stop() override;
    QWidget* widget(int type) override;
    int version() const override;

    QWidget* getWidget(int type);

private:
    // The handlers of each layer's command table.
    friend struct EngineCommands;
    friend struct ManagerCommands;
    friend struct RunCommands;
    friend struct InstanceCommands;

    // operate() picks one of these four by ranges of the command code, so the order of the codes
    // decides which handler a command reaches.
    QVariant operateEngine(int schema, const QVariantList& args);
    QVariant operateManagers(int schema, const QVariantList& args);
    QVariant operateRuns(int schema, const QVariantList& args);
    QVariant operateInstances(int schema, const QVariantList& args);

    // Made by init() and deleted by stop(), so both are null before the one and after the other.
    PlayRecordThread* m_playThread = nullptr;
    RecordThread* m_recordThread = nullptr;
    RecordView* m_recordView = nullptr;
    RecordManager* m_recordManager = nullptr;
    PlayRecordManager* m_playRecordManager = nullptr;
    // An entry is removed when its widget is destroyed, since the host may delete it; otherwise
    // getWidget() would cast a dangling pointer.
    QMap<int, QWidget*> m_widgetMap;
    bool m_inited = false;
    bool m_callbackRegistered = false;
    bool m_bHasSetWindowSize = false;
};

#endif // TARVIKRECORDPLUGIN_H
