// A host in miniature for the run-manager tests: the loaded plugin with its record list, a main
// window that collects every posted event, and the few things a host does with bars.
#ifndef TARVIK_HOSTHARNESS_H
#define TARVIK_HOSTHARNESS_H

#include "hostwindow.h"
#include "pluginfixture.h"
#include "pushrecorder.h"
#include "capturereadiness.h"

#include "TarvikRecordPlugin_global.h"

#include <QtCore/QPointer>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>


class HostHarness
{
public:
    HostHarness()
    {
        plugin = fixture.plugin;
        plugin->init();
        view = plugin->widget(RECORD_VIEW);
        plugin->operate(SET_MAINUI, {QVariant::fromValue<void*>(&window)});
    }

    ~HostHarness()
    {
        // The record list belongs to the host, the plugin never deletes it.
        delete view.data();
    }

    QVariant op(int schema, const QVariantList& args = {}) { return plugin->operate(schema, args); }

    void declare(const QString& packageName, int tarvikId = 7, int cloneId = 0)
    {
        op(SET_APP_PACKAGE, {packageName, tarvikId, cloneId});
    }

    QWidget* bar(int mode, const QString& key)
    {
        const QVariant address = op(GET_RECORDBAR, {mode, key});
        return address.isValid() ? reinterpret_cast<QWidget*>(quintptr(address.toULongLong())) : nullptr;
    }

    int runningType() { return op(GET_RUNNING_TYPE).toInt(); }

    // Feeds (0, 0, 0, 0) until the package's capture takes it; that event is the first step.
    [[nodiscard]] bool feedUntilAccepted(const QString& packageName)
    {
        return ::feedUntilAccepted([&] { op(WATCH_EVENT, {packageName, 0, 0, 0, 0}); });
    }

    static QString statusText(QWidget* bar)
    {
        // The status text is the bar's only label whose text is not empty and not a pixmap holder.
        for (QLabel* label : bar->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                return label->text();
        }
        return QString();
    }

    // False when the bar has no such control; the caller checks it, so the test stops there.
    [[nodiscard]] static bool click(QWidget* bar, const char* controlName)
    {
        QWidget* control = bar->findChild<QWidget*>(QLatin1String(controlName));
        if (!control)
            return false;
        QTest::mouseClick(control, Qt::LeftButton);
        return true;
    }

    [[nodiscard]] bool waitFor(int eventType, int count = 1, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (window.count(eventType) < count && timer.elapsed() < timeoutMs)
            QTest::qWait(10);
        return window.count(eventType) >= count;
    }

    HostWindow window;
    PluginFixture fixture;
    TarvikPluginInterface* plugin = nullptr;
    QPointer<QWidget> view;
};

#endif // TARVIK_HOSTHARNESS_H
