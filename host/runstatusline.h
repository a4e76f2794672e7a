// The status bar's line about the runs going on, fed by GET_RUNS: what runs, paused or not, the
// round of a replay and how long each has run. Refreshed twice a second and on demand.
#ifndef TARVIK_HOST_RUNSTATUSLINE_H
#define TARVIK_HOST_RUNSTATUSLINE_H

#include "pluginclient.h"

#include <QtWidgets/QLabel>

class QTimer;

class RunStatusLine : public QLabel
{
    Q_OBJECT
public:
    RunStatusLine(const PluginClient& client, QWidget* parent = nullptr);

    void refresh();
    static QString describe(const QVector<RunStatus>& runs);

private:
    const PluginClient& m_client;
    QTimer* m_timer = nullptr;
};

#endif // TARVIK_HOST_RUNSTATUSLINE_H
