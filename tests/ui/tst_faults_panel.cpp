// The replay settings panel applying to a description that changed after the panel loaded it:
// made read-only, deleted, or replaced by something else. Applying never hangs, never brings a
// deleted description back, writes nothing into what is not a description, and leaves every other
// record as it was.
#include "faultfixture.h"
#include "logcapture.h"
#include "testenv.h"
#include "ui/recordconfigdialog.h"

#include <QtCore/QDir>
#include <QtTest/QtTest>
#include <QtWidgets/QSpinBox>

#include <sys/stat.h>

class TestFaultsPanel : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestEnv::resetRecordDirectory(); }

    void descriptionChangedBetweenLoadAndApply_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("logLine");

        QTest::newRow("made read-only") << "read-only" << "File write error!";
        QTest::newRow("deleted") << "deleted" << "Read file error!";
        QTest::newRow("replaced by a directory") << "directory" << "Open file error!";
        QTest::newRow("replaced by a FIFO") << "fifo" << "Open file error!";
        QTest::newRow("replaced by garbage") << "garbage" << "Parse json file error";
        QTest::newRow("replaced by an array") << "array" << "Parse json file error";
        QTest::newRow("replaced by another record's") << "another" << QString();
    }

    void descriptionChangedBetweenLoadAndApply()
    {
        QFETCH(QString, fault);
        QFETCH(QString, logLine);

        KeptRecords kept(TestEnv::recordDirectory(), 2);
        const QString description = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Game"),
                                                    {{3, 57, 1, 1000, 1}}, 2000);
        RecordConfigDialog panel;
        panel.setFileName(description);
        panel.findChild<QSpinBox*>(QStringLiteral("spinBoxLoopRun"))->setValue(7);

        const QByteArray native = QFile::encodeName(description);
        if (fault == QLatin1String("read-only")) {
            QCOMPARE(chmod(native.constData(), 0444), 0);
        } else if (fault != QLatin1String("garbage") && fault != QLatin1String("array")) {
            QVERIFY(QFile::remove(description));
            if (fault == QLatin1String("directory"))
                QVERIFY(QDir().mkpath(description));
            else if (fault == QLatin1String("fifo"))
                QCOMPARE(mkfifo(native.constData(), 0644), 0);
            else if (fault == QLatin1String("another"))
                QVERIFY(QFile::copy(kept.descriptions().first(), description));
        } else {
            QVERIFY(writeBytes(description, fault == QLatin1String("array") ? "[1, 2]" : "{\"repeatTimes\": \x01"));
        }
        const QFileInfo before(description);
        const QByteArray contentsBefore = before.isFile() ? readFile(description) : QByteArray();

        LogCapture log;
        panel.applySettings();

        if (!logLine.isEmpty()) {
            QVERIFY2(log.contains(logLine), qPrintable(log.lines().join(QLatin1Char('|'))));
            const QFileInfo after(description);
            QCOMPARE(after.exists(), before.exists());
            QCOMPARE(after.isDir(), before.isDir());
            QCOMPARE(after.isFile(), before.isFile());
            if (after.isFile())
                QCOMPARE(readFile(description), contentsBefore);
        } else {
            // The panel edits whatever description is at its path, and only its replay keys.
            QJsonObject expected = QJsonDocument::fromJson(contentsBefore).object();
            expected.insert(QStringLiteral("repeatTimes"), 7);
            QCOMPARE(QJsonDocument::fromJson(readFile(description)).object(), expected);
        }
        chmod(native.constData(), 0644);
        QCOMPARE(kept.damage(), QString());
    }
};

TARVIK_TEST_MAIN(TestFaultsPanel)
#include "tst_faults_panel.moc"
