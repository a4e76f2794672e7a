// A stand-in for the host main window: it keeps a copy of every TarvikPluginEvent posted to it,
// in order of delivery, so tests can check what a host would have been told.
#ifndef TARVIK_HOSTWINDOW_H
#define TARVIK_HOSTWINDOW_H

#include "interface.h"
#include "TarvikRecordPlugin_global.h"
#include "record/handoff.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

struct HostEvent {
    int type = 0;
    QString text;
    QString packageName;
    int messageType = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    int tarvikId = 0;
    QWidget* widget = nullptr;
};

class HostWindow : public QWidget
{
public:
    QList<HostEvent> events;

    QList<int> types() const
    {
        QList<int> result;
        for (const HostEvent& e : events)
            result << e.type;
        return result;
    }

    int count(int type) const { return types().count(type); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() >= QEvent::Type(APPLY_RECORD_SETTING) && e->type() <= QEvent::Type(RECORD_IN_USE)) {
            if (auto* pe = dynamic_cast<TarvikPluginEvent*>(e)) {
                // Posted from a worker thread: what it wrote into the event is ours to read now.
                TARVIK_HANDOFF_ACQUIRE(pe);
                HostEvent copy;
                copy.type = int(pe->type());
                copy.text = pe->text();
                copy.packageName = pe->getPackageName();
                copy.messageType = pe->messageType();
                copy.windowWidth = pe->getWindowWidth();
                copy.windowHeight = pe->getWindowHeight();
                copy.tarvikId = pe->getTarvikId();
                copy.widget = pe->widget();
                events << copy;
                return true;
            }
        }
        return QWidget::event(e);
    }
};

#endif // TARVIK_HOSTWINDOW_H
