// The one header a host needs: the interface it drives and the event it exchanges with the plugin.
// It depends on Qt Core only (QWidget is named, never used), so a host compiles against it alone.
#ifndef TARVIK_INTERFACE_H
#define TARVIK_INTERFACE_H

#include <QtCore/QEvent>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QtPlugin>

#include <mutex>

class QWidget;

// The host's function that injects one input event into the instance: type, code and value as a
// Linux input event (type and code come back reduced to their low 16 bits), and eventType, the
// event's "kind": the host's own tag that it gave with the event when it was recorded (which
// device of the instance it belongs to, say), stored and given back unchanged.
// Threads: a replay calls it from the replay's own thread, one thread per replay, so two replays
// call it at once; PUSH_EVENT calls it on the GUI thread. It must be safe to call from any thread
// and should return quickly (the replay's timing waits for it). Its result is ignored.
typedef void* (*PushEventCallback)(int type, int code, int value, int eventType);

// What a host drives. Load the library with QPluginLoader, check the IID below, cast
// loader.instance() with qobject_cast<TarvikPluginInterface*>. Call every operation on the GUI
// thread: init() once, widget(RECORD_VIEW), operate(SET_MAINUI, {window}), then any operate()
// (the codes of API_SCHEMA in TarvikRecordPlugin_global.h), stop() at the end.
class TarvikPluginInterface
{
public:
    virtual ~TarvikPluginInterface() { }
    // "Tarvik Recording Operation Plugin".
    virtual QString name() const = 0;
    // 2.
    virtual int type() const = 0;
    // Makes the engine threads and the run managers; nothing runs yet. A second call does nothing.
    virtual void init() = 0;
    // One command: schema is an API_SCHEMA code, args its arguments by position.
    virtual QVariant operate(int schema, const QVariantList& args) = 0;
    // Ends every recording and replay (files written, end events posted) and the engine threads,
    // and waits for them. Engine commands (codes 0 to 9) are refused afterwards.
    virtual void stop() = 0;
    // RECORD_VIEW (0): the record list, made on the first call, the same widget on every later
    // one; null for any other type. The host owns it: it places it in its window and deletes it
    // (the plugin never does, and stops using it when it is destroyed). Call init() first.
    virtual QWidget* widget(int type) = 0;
    // 10000.
    virtual int version() const = 0;
};

#define TarvikPluginInterface_iid "com.tarvik.halvorntech"
Q_DECLARE_INTERFACE(TarvikPluginInterface, TarvikPluginInterface_iid)

// Every notice between plugin and host. The Qt event type is always the code itself (a
// RECORD_PLUGIN_EVENT of TarvikRecordPlugin_global.h, which says which fields each one sets): the
// number registerEventType() hands back is ignored on purpose, hosts switch on the fixed codes.
// Receive them in the main window's event() (or an event filter) and dynamic_cast the QEvent.
// Fields: text() the description path, getPackageName() the package, getTarvikId() the instance
// id, getWindowWidth()/getWindowHeight() a size, messageType() a detail (theme code, pause 1/0),
// widget() a widget handed to the host; pluginName() and pluginType() are never set.
class TarvikPluginEvent : public QEvent
{
    Q_GADGET
public:
    explicit TarvikPluginEvent(QEvent::Type type)
        : QEvent(type)
        , m_eventType(type)
    {
        registerOnce(type);
    }
    virtual ~TarvikPluginEvent() { }

    QEvent::Type eventType() const { return m_eventType; }
    QWidget* widget() const { return m_widget; }
    int messageType() const { return m_msgType; }
    int pluginType() const { return m_pluginType; }
    QString pluginName() const { return m_pluginName; }
    QString text() const { return m_text; }
    int getWindowWidth() const { return m_windowWidth; }
    int getWindowHeight() const { return m_windowHeight; }
    QString getPackageName() const { return m_pacakgeName; }
    int getTarvikId() const { return m_tarvikId; }

    void setPluginName(const QString& name) { m_pluginName = name; }
    void setMessageType(int type) { m_msgType = type; }
    void setPluginType(int type) { m_pluginType = type; }
    void setWidget(QWidget* widget) { m_widget = widget; }
    void setText(const QString& text) { m_text = text; }
    void setWindowWidth(int width) { m_windowWidth = width; }
    void setWindowHeight(int height) { m_windowHeight = height; }
    void setPackageName(const QString& packageName) { m_pacakgeName = packageName; }
    void setTarvikId(int id) { m_tarvikId = id; }

private:
    // The type is registered the first time it is used. registerEventType() takes a fresh
    // process-wide id each time the hinted one is taken, and a process has only about 64,500:
    // registering with every event would use them up for the host and every library in it.
    static void registerOnce(QEvent::Type type)
    {
        static std::mutex mutex;
        static QSet<int> registered;
        std::lock_guard<std::mutex> lock(mutex);
        if (registered.contains(int(type)))
            return;
        registered.insert(int(type));
        QEvent::registerEventType(int(type));
    }

    QString m_pluginName;
    QString m_text;
    QString m_pacakgeName;
    int m_pluginType = 0;
    int m_msgType = 0;
    int m_windowWidth = 0;
    int m_windowHeight = 0;
    int m_tarvikId = 0;
    QEvent::Type m_eventType;
    QWidget* m_widget = nullptr;
};

#endif // TARVIK_INTERFACE_H
