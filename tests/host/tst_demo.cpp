// The scripted session's guards, in a moment: a session that cannot make its sandbox, or a
// sandboxed copy started by hand, stops at once with its message and touches no record. The
// whole session runs in tst_demosession.
#include "demohost.h"
#include "testenv.h"

#include <QtCore/QProcess>

// Starts the host executable as a child process, once per data row, with arguments it must refuse,
// and compares its exit code, its stderr and the files it leaves. The data method supplies the
// mode, whether a file blocks the output path, and the expected code and message. The test method
// clears the output path, lists the host's records, runs the child and lists them again.
class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    void stopsBeforeTouchingRecords_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("outputIsFile");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("the sandboxed copy started by hand")
            << QStringLiteral("--demo-sandboxed") << false << 2
            << QStringLiteral("--demo-sandboxed runs only in the copy that --demo makes");
        QTest::newRow("an output folder that is a file")
            << QStringLiteral("--demo") << true << 4 << QStringLiteral("Cannot create the sandbox");
    }

    void stopsBeforeTouchingRecords()
    {
        QFETCH(QString, mode);
        QFETCH(bool, outputIsFile);
        QFETCH(int, exitCode);
        QFETCH(QString, message);

        const QString output = QCoreApplication::applicationDirPath() + QStringLiteral("/demo-output");
        // A folder and a file need different calls: removeRecursively() leaves a plain file alone,
        // and QFile::remove() does not delete a folder.
        QDir(output).removeRecursively();
        QFile::remove(output);
        if (outputIsFile) {
            QFile blocker(output);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const QString hostRecords = hostRecordFolder();
        const QStringList recordsBefore = QDir(hostRecords).entryList(QDir::Files);

        QProcess host;
        host.setProcessEnvironment(environmentWithoutDisplay());
        host.start(QStringLiteral(TARVIK_HOST_EXECUTABLE), {mode, QStringLiteral("--output"), output});
        QVERIFY(host.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(host.readAllStandardError());
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        // A mismatch prints the host's stderr beside the code, since the bare number would not say
        // why it stopped.
        QVERIFY2(host.exitCode() == exitCode,
                 qPrintable(QString::number(host.exitCode()) + QLatin1Char('\n') + errors));
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QCOMPARE(host.readAllStandardOutput(), QByteArray());

        QCOMPARE(QFileInfo(output).isFile(), outputIsFile);
        // This matters for the row without the blocking file, as nothing can exist below a plain
        // file.
        QVERIFY(!QFileInfo::exists(output + QStringLiteral("/host-sandbox")));
        QCOMPARE(QDir(hostRecords).entryList(QDir::Files), recordsBefore);
        QFile::remove(output);
    }
};

TARVIK_TEST_MAIN(TestDemo)
#include "tst_demo.moc"
