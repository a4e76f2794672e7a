// A description may name any file, and anything may stand at a description's path: the list and
// the replay take only regular files of the record directory, never through a symbolic link,
// never blocking, never more than a record can hold.
#include "logcapture.h"
#include "record/confinedfile.h"
#include "record/recorddescription.h"
#include "record/recordstore.h"
#include "record/stepfile.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QtTest>

#include <atomic>
#include <cstdio>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString outsideDirectory()
{
    return QDir::homePath() + QStringLiteral("/outside/");
}

// A file of size bytes that takes no room on disk.
bool makeSparse(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size);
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
        QVERIFY(makeSparse(path, qint64(1) << 31));
        LogCapture log;
        std::vector<StepFile::Step> read;
        QVERIFY(!StepFile::readRecordStepFile(path, &read));
        QVERIFY(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("larger than a record can be")));
        QFile::remove(path);
    }

    // Sizes around the caps, as sparse files: read whole or refused with a log line, never an
    // exception (a std::bad_alloc here would end the test program, as it ended the host).
    void sizesAroundTheCaps_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("logged");

        const qint64 stepCap = ConfinedFile::largestStepFile;
        const qint64 descriptionCap = ConfinedFile::largestDescription;
        QTest::newRow("step file at the cap") << "steps" << stepCap << true << "";
        QTest::newRow("step file just below the cap") << "steps" << stepCap - 16 << true << "";
        QTest::newRow("step file one step above the cap")
            << "steps" << stepCap + 16 << false << "larger than a record can be";
        QTest::newRow("description at the cap") << "description" << descriptionCap << true << "";
        QTest::newRow("description just below the cap") << "description" << descriptionCap - 1 << true << "";
        QTest::newRow("description one byte above the cap")
            << "description" << descriptionCap + 1 << false << "too large";
        QTest::newRow("description at the step file cap") << "description" << stepCap << false << "too large";
        QTest::newRow("bytes at the step file cap, more than a QByteArray holds") << "bytes" << stepCap << false << "";
        QTest::newRow("bytes of the most a QByteArray holds")
            << "bytes" << ConfinedFile::largestByteArray << true << "";
    }

    void sizesAroundTheCaps()
    {
        QFETCH(QString, reader);
        QFETCH(qint64, size);
        QFETCH(bool, read);
        QFETCH(QString, logged);

        const QString suffix = reader == QLatin1String("steps") ? QStringLiteral(".record") : QStringLiteral(".config");
        const QString path = TestEnv::recordDirectory() + QStringLiteral("Sparse") + suffix;
        QVERIFY(makeSparse(path, size));
        LogCapture log;
        if (reader == QLatin1String("steps")) {
            std::vector<StepFile::Step> steps;
            QCOMPARE(StepFile::readRecordStepFile(path, &steps), read);
            QCOMPARE(qint64(steps.size()), read ? size / 16 : 0);
        } else if (reader == QLatin1String("description")) {
            const RecordDescription::ReadOutcome outcome = RecordDescription::readRecord(path);
            // Zeros are no JSON: a description that was read is judged by what it holds.
            QCOMPARE(outcome.failure,
                     read ? RecordDescription::ReadOutcome::NotJson : RecordDescription::ReadOutcome::NotReadable);
        } else {
            QByteArray bytes;
            const ConfinedFile::Outcome outcome = ConfinedFile::read(path, ConfinedFile::largestStepFile, &bytes,
                                                                     ConfinedFile::Links::Refused);
            QCOMPARE(outcome, read ? ConfinedFile::Outcome::Read : ConfinedFile::Outcome::TooLarge);
            QCOMPARE(qint64(bytes.size()), read ? size : 0);
        }
        if (!logged.isEmpty())
            QVERIFY2(log.lines().join(QLatin1Char('\n')).contains(logged),
                     qPrintable(log.lines().join(QLatin1Char('\n'))));
        QFile::remove(path);
    }

    // A description as large as a step file may be, where the list scans (every start, every app
    // switch, the watch): skipped with a log line, the other records listed.
    void scanSkipsADescriptionAboveTheCap()
    {
        const QString dir = TestEnv::recordDirectory();
        const QString good = writeRecordPair(dir, QStringLiteral("Good"), {{3, 57, 1, 1000, 1}}, 2000);
        QVERIFY(makeSparse(dir + QStringLiteral("Huge.config"), ConfinedFile::largestStepFile));
        LogCapture log;
        QVERIFY(isListed(good));
        QVERIFY(log.lines()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("Record description refused, it is too large: ") + dir
                              + QStringLiteral("Huge.config")));
    }

    // The file's name flips, by rename(), between a file of the record directory and a symbolic
    // link to an outside file, as fast as it can while the reader reads it again and again. What is
    // read is the record directory's file or nothing, never the outside file's bytes.
    void linkSwappedInWhileReadingIsNeverRead_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::newRow("step file") << "steps";
        QTest::newRow("description") << "description";
    }

    void linkSwappedInWhileReadingIsNeverRead()
    {
        QFETCH(QString, reader);
        const bool steps = reader == QLatin1String("steps");
        const QString dir = TestEnv::recordDirectory();
        const QString suffix = steps ? QStringLiteral(".record") : QStringLiteral(".config");
        const QString target = dir + QStringLiteral("Game") + suffix;
        const QString own = dir + QStringLiteral(".own");
        const QString outside = outsideDirectory() + QStringLiteral("secret");
        const QByteArray ownBytes = steps ? encodeSteps({{3, 57, 1, 1000, 1}}) : QByteArray("{\"own\":1}");
        const QByteArray outsideBytes = steps ? encodeSteps({{9, 99, 9, 9000, 9}}) : QByteArray("{\"outside\":1}");
        QVERIFY(writeBytes(own, ownBytes));
        QVERIFY(writeBytes(outside, outsideBytes));
        QVERIFY(writeBytes(target, ownBytes));

        const QByteArray encodedTarget = QFile::encodeName(target);
        const QByteArray encodedOwn = QFile::encodeName(own);
        const QByteArray encodedOutside = QFile::encodeName(outside);
        const QByteArray fileTemp = QFile::encodeName(dir + QStringLiteral(".file"));
        const QByteArray linkTemp = QFile::encodeName(dir + QStringLiteral(".link"));
        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::thread swapper([&] {
            while (!stop.load()) {
                ::unlink(fileTemp.constData());
                if (::link(encodedOwn.constData(), fileTemp.constData()) == 0)
                    ::rename(fileTemp.constData(), encodedTarget.constData());
                ::unlink(linkTemp.constData());
                if (::symlink(encodedOutside.constData(), linkTemp.constData()) == 0)
                    ::rename(linkTemp.constData(), encodedTarget.constData());
                swaps.fetch_add(1);
            }
        });

        int readOwn = 0;
        int refused = 0;
        int readOutside = 0;
        for (int i = 0; i < 4000 || (i < 200000 && (readOwn == 0 || refused == 0)); ++i) {
            if (steps) {
                std::vector<StepFile::Step> read;
                if (!StepFile::readRecordStepFile(target, &read))
                    ++refused;
                else if (read.size() == 1 && read.front().type == 3)
                    ++readOwn;
                else
                    ++readOutside;
            } else {
                const RecordDescription::ReadOutcome outcome = RecordDescription::readRecord(target);
                if (outcome.failure != RecordDescription::ReadOutcome::None)
                    ++refused;
                else if (outcome.document.object().contains(QStringLiteral("own")))
                    ++readOwn;
                else
                    ++readOutside;
            }
        }
        stop = true;
        swapper.join();
        qInfo("%d swaps: %d reads of the own file, %d refusals of the link", swaps.load(), readOwn, refused);
        QCOMPARE(readOutside, 0);
        // Both shapes were seen, so the race was run, not missed.
        QVERIFY(readOwn > 0);
        QVERIFY(refused > 0);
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
        const QByteArray contents = QJsonDocument(captureDescription(dir + QStringLiteral("Game.record"), 2000))
                                        .toJson();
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
