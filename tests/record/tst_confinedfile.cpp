// A description may name any file, and anything may stand at a description's path: the list and
// the replay take only regular files of the record directory, never through a symbolic link,
// never blocking, never more than a record can hold.
#include "logcapture.h"
#include "record/recorddescription.h"
#include "record/recordstore.h"
#include "record/stepfile.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString outsideDirectory()
{
    return QDir::homePath() + QStringLiteral("/outside/");
}

bool isListed(const QString& description)
{
    for (const RecordStore::RecordSummary& record : RecordStore::scanRecordDirectory()) {
        if (record.descriptionPath == description)
            return true;
    }
    return false;
}

} // namespace

class TestConfinedFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        QDir(outsideDirectory()).removeRecursively();
        QDir().mkpath(outsideDirectory());
    }

    // What "fileName" names; whether the record is listed and its steps read.
    void stepFiles_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("step file of the record directory") << "own" << true;
        QTest::newRow("a file of /proc") << "proc" << false;
        QTest::newRow("a step file elsewhere") << "elsewhere" << false;
        QTest::newRow("a link in the record directory") << "link" << false;
        QTest::newRow("a FIFO in the record directory") << "fifo" << false;
    }

    void stepFiles()
    {
        QFETCH(QString, target);
        QFETCH(bool, accepted);

        const QString dir = TestEnv::recordDirectory();
        const QByteArray steps = encodeSteps({{3, 57, 1, 1000, 1}});
        const QString own = dir + QStringLiteral("Game.record");
        QString named = own;
        if (target == QLatin1String("own")) {
            QVERIFY(writeBytes(own, steps));
        } else if (target == QLatin1String("proc")) {
            named = QStringLiteral("/proc/self/pagemap");
        } else if (target == QLatin1String("elsewhere")) {
            named = outsideDirectory() + QStringLiteral("Game.record");
            QVERIFY(writeBytes(named, steps));
        } else if (target == QLatin1String("link")) {
            QVERIFY(writeBytes(outsideDirectory() + QStringLiteral("Game.record"), steps));
            QVERIFY(QFile::link(outsideDirectory() + QStringLiteral("Game.record"), own));
        } else {
            QCOMPARE(mkfifo(QFile::encodeName(own).constData(), 0600), 0);
        }
        const QString description = dir + QStringLiteral("Game.config");
        QVERIFY(writeBytes(description, QJsonDocument(captureDescription(named, 2000)).toJson()));

        QCOMPARE(isListed(description), accepted);
        std::vector<StepFile::Step> read;
        QCOMPARE(StepFile::readRecordStepFile(named, &read), accepted);
        QCOMPARE(int(read.size()), accepted ? 1 : 0);
    }

    // A step file too large for a record is refused with a log line, not read as no steps.
    void stepFileLargerThanARecordCanBe()
    {
        const QString path = TestEnv::recordDirectory() + QStringLiteral("Huge.record");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(1) << 31)); // sparse: nothing is written
        file.close();
        LogCapture log;
        std::vector<StepFile::Step> read;
        QVERIFY(!StepFile::readRecordStepFile(path, &read));
        QVERIFY(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("larger than a record can be")));
        QFile::remove(path);
    }

    // The replay and the settings panel read descriptions of the record directory only.
    void descriptions_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("in the record directory") << "own" << true;
        QTest::newRow("elsewhere") << "elsewhere" << false;
        QTest::newRow("a link in the record directory") << "link" << false;
        QTest::newRow("a FIFO in the record directory") << "fifo" << false;
    }

    void descriptions()
    {
        QFETCH(QString, where);
        QFETCH(bool, accepted);

        const QString dir = TestEnv::recordDirectory();
        const QByteArray contents = QJsonDocument(captureDescription(dir + QStringLiteral("Game.record"), 2000)).toJson();
        QString path = dir + QStringLiteral("Game.config");
        if (where == QLatin1String("own")) {
            QVERIFY(writeBytes(path, contents));
        } else if (where == QLatin1String("elsewhere")) {
            path = outsideDirectory() + QStringLiteral("Game.config");
            QVERIFY(writeBytes(path, contents));
        } else if (where == QLatin1String("link")) {
            QVERIFY(writeBytes(outsideDirectory() + QStringLiteral("Game.config"), contents));
            QVERIFY(QFile::link(outsideDirectory() + QStringLiteral("Game.config"), path));
        } else {
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        const RecordDescription::ReadOutcome outcome = RecordDescription::readRecord(path);
        QCOMPARE(outcome.failure == RecordDescription::ReadOutcome::None, accepted);
        QCOMPARE(isListed(path), false); // no step file: never listed, whatever the description
    }
};

TARVIK_TEST_MAIN(TestConfinedFile)
#include "tst_confinedfile.moc"
