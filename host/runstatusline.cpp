/*
 * Shows the current runs as one line of text in a label. A 500 ms timer calls refresh(), which
 * hands the client's runs to describe(); the constructor calls it once as well, so the text is
 * there before the first tick. The client is held by reference and must outlive the label.
 */
#include "runstatusline.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTimer>

namespace {

// Minutes do not roll over into hours, and fractions of a second are cut: 3725900 ms is 3725 s,
// shown as 62:05.
QString clock(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

RunStatusLine::RunStatusLine(const PluginClient& client, QWidget* parent)
    : QLabel(parent)
    , m_client(client)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("runStatus"));
    setToolTip(tr("F9 pauses or resumes every run, F10 stops them all"));
    connect(m_timer, &QTimer::timeout, this, &RunStatusLine::refresh);
    m_timer->start(500);
    refresh();
}

void RunStatusLine::refresh()
{
    setText(describe(m_client.runs()));
}

QString RunStatusLine::describe(const QVector<RunStatus>& runs)
{
    if (runs.isEmpty())
        return tr("No run");
    QStringList parts;
    for (const RunStatus& run : runs) {
        QString part;
        if (run.kind == QLatin1String("record")) {
            part = tr("Recording %1 %2").arg(run.packageName, clock(run.elapsedMs));
        } else {
            const QString name = QFileInfo(run.key).completeBaseName();
            // 0 rounds means the replay runs until stopped, so there is no total to show.
            const QString round = run.rounds > 0 ? tr("round %1/%2").arg(run.round).arg(run.rounds)
                                                 : tr("round %1").arg(run.round);
            part = tr("Replaying %1, %2, %3").arg(name, round, clock(run.elapsedMs));
        }
        if (run.paused)
            part += tr(" (paused)");
        parts << part;
    }
    return parts.join(QStringLiteral(" · "));
}
