// The README's main command: the scripted session runs offscreen by itself, passes its own
// checks, reports its figures and leaves its screenshots, without touching any record outside
// its own folder. It takes the better part of the suite's time, so ctest knows it as "slow"
// (tests/host/CMakeLists.txt); tst_demo checks the session's guards in a moment.
#include "demohost.h"
#include "testenv.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>

class TestDemoSession : public QObject
{
    Q_OBJECT

private:
    static int distinctColours(const QImage& image)
    {
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        }
        return colours.size();
    }

private slots:
    void runsTheScriptedSession()
    {
        const QString output = QCoreApplication::applicationDirPath() + QStringLiteral("/demo-output");
        QDir(output).removeRecursively();
        const QString hostRecords = hostRecordFolder();
        const QStringList recordsBefore = QDir(hostRecords).entryList(QDir::Files);

        QProcess host;
        host.setProcessEnvironment(environmentWithoutDisplay());
        host.start(QStringLiteral(TARVIK_HOST_EXECUTABLE),
                   {QStringLiteral("--demo"), QStringLiteral("--output"), output});
        QVERIFY(host.waitForFinished(240000));
        const QString report = QString::fromUtf8(host.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(host.readAllStandardError());
        QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0,
                 qPrintable(report + QStringLiteral("\n") + errors));

        for (const QString& line :
             {QStringLiteral("recording started"), QStringLiteral("settings applied: 2 rounds"),
              QStringLiteral("rounds replayed: 2 of 2"),
              QStringLiteral("equal to the recorded ones in order and value: yes"),
              QStringLiteral("push lateness against the recorded spacing: median "),
              QStringLiteral("CPU per wall second: recording "),
              QStringLiteral("\"Play on all instances\" switched on"), QStringLiteral("replay on 3 instances ended"),
              QStringLiteral("replay on 3 instances at once, recorded at 720×1280:"),
              QStringLiteral("skew between instances for one step: median "),
              QStringLiteral("record deleted after confirmation"), QStringLiteral("result: PASS")}) {
            QVERIFY2(report.contains(line), qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(line, report)));
        }
        QCOMPARE(QFile(output + QStringLiteral("/report.txt")).size(), qint64(report.toUtf8().size()));
        // Each instance of its own size had the whole gesture, at its own places.
        for (const QString& instance :
             {QStringLiteral("(720×1280)"), QStringLiteral("(1080×1920)"), QStringLiteral("(540×960)")}) {
            const QRegularExpression line(
                QRegularExpression::escape(instance)
                + QStringLiteral(": (\\d+) of \\1 events received, gesture at the scaled places "
                                 "within 1 px: yes"));
            QVERIFY2(line.match(report).hasMatch(), qPrintable(instance + QStringLiteral(" in:\n") + report));
        }

        for (const QString& name : {QStringLiteral("recording"), QStringLiteral("replaying"),
                                    QStringLiteral("settings"), QStringLiteral("instances")}) {
            const QImage shot(output + QStringLiteral("/screenshots/%1.png").arg(name));
            QVERIFY2(!shot.isNull(), qPrintable(name));
            QVERIFY(shot.width() >= 300 && shot.height() >= 150);
            QVERIFY2(distinctColours(shot) > 8, qPrintable(name)); // a picture, not a blank
        }
        // The session's records stayed in its sandbox, and the build's host has none of its records.
        QVERIFY(QDir(output + QStringLiteral("/host-sandbox/config/record")).exists());
        QCOMPARE(QDir(hostRecords).entryList(QDir::Files), recordsBefore);
    }
};

TARVIK_TEST_MAIN(TestDemoSession)
#include "tst_demosession.moc"
