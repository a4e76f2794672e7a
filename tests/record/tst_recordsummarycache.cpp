// A scan reuses what the scan before read of a description only while the description is the file
// it read: whatever changed between two scans, the second one lists exactly what a scan without
// anything kept lists, field by field, in the same order, with the same log lines.
#include "logcapture.h"
#include "record/recordstore.h"
#include "record/recordsummarycache.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace {

const QVector<FixtureStep> oneStep{{3, 57, 1, 1000, 1}};

QString inRecordDirectory(const QString& name)
{
    return TestEnv::recordDirectory() + name;
}

QStringList fieldsOf(const QVector<RecordStore::RecordSummary>& records)
{
    QStringList fields;
    for (const RecordStore::RecordSummary& r : records) {
        // arg() fills the lowest marker still open, so the calls have to follow the order of the
        // markers. A field added to the summary needs a marker here too, or a stale value in it
        // would go unnoticed.
        fields << QStringLiteral("%1|%2|%3x%4|%5|%6|%7|%8|%9")
                      .arg(r.descriptionPath, r.dateTime)
                      .arg(r.width)
                      .arg(r.height)
                      .arg(r.name, r.displayName, r.packageName)
                      .arg(r.tarvikId)
                      .arg(r.stepFilePath);
    }
    return fields;
}

// Short names for comparing order. The test records have no dots in their names, so baseName()
// returns them whole.
QStringList baseNamesOf(const QVector<RecordStore::RecordSummary>& records)
{
    QStringList names;
    for (const RecordStore::RecordSummary& r : records)
        names << RecordStore::baseName(r.descriptionPath);
    return names;
}

// Gives the time to the nanosecond, as the file system holds it, so that it can be put back
// exactly.
struct timespec modificationTimeOf(const QString& path)
{
    struct stat status {
    };
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim;
}

bool setModificationTime(const QString& path, const struct timespec& time)
{
    // The first entry is the access time, which is left alone; the second is the modification
    // time. The system still dates the change time to the present, and a program cannot set that
    // one back this way. It is what gives a rewritten file away.
    const struct timespec times[2] = {{0, UTIME_OMIT}, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Seconds and nanoseconds in one number, so that two times compare directly: 2 s and 5 ns give
// 2000000005. A file that cannot be looked up gives 0, which is later than nothing.
qint64 changeTimeOf(const QByteArray& path)
{
    struct stat status {
    };
    if (::lstat(path.constData(), &status) != 0)
        return 0;
    return qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
}

// The file system dates changes by a clock that ticks in steps: waits until a change made now
// gets a later change time than every file of the record directory has.
bool changesShowFromNow()
{
    const QString dir = TestEnv::recordDirectory();
    qint64 latest = 0;
    // Hidden files and folders count as well, so the latest time covers whatever lies in the
    // directory.
    for (const QString& name : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        latest = qMax(latest, changeTimeOf(QFile::encodeName(dir + name)));
    // The probe lies in the record directory so that its times come from the same file system and
    // clock. Its name does not end in ".config", and it is removed again in each round.
    const QByteArray probe = QFile::encodeName(dir + QStringLiteral(".probe"));
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
        // Being equal is not enough: a probe with the same time as the latest file means the clock
        // has not moved on, and a change made now could look no newer.
        const bool later = changeTimeOf(probe) > latest;
        ::unlink(probe.constData());
        if (later)
            return true;
        QThread::msleep(1);
    }
    // After five seconds without a later time the caller's check fails, instead of the test
    // hanging.
    return false;
}

// Compact JSON that differs only in the name. "Notes" and "Notez" are equally long, so one can
// replace the other without changing the file's size.
QByteArray descriptionBytes(const QString& base, const QString& name)
{
    return QJsonDocument(captureDescription(inRecordDirectory(base + ".record"), 1000, {{keyName, name}}))
        .toJson(QJsonDocument::Compact);
}

// What happens between the two scans.
enum class Change {
    Nothing,
    // The contents differ, but size and modification time are put back, so neither of them shows
    // the change.
    RewrittenSameSizeAndTime,
    // Another file takes over the name, with the modification time of the one it replaces.
    ReplacedByRename,
    Removed,
    // The description stays untouched. Only what it points to goes away.
    StepFileRemoved,
    StepFileAdded,
    EmptyBecomesValid,
    NotJsonBecomesValid,
    EmptyObjectBecomesValid,
    // Only the modification time moves; the contents stay the same.
    Touched,
};

} // namespace

// Lets Change be a column of test data. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestRecordSummaryCache : public QObject
{
    Q_OBJECT

    // Three records, "Old" to "New", a minute apart; "Game" in the middle is the one a row changes.
    // False when the records or the change could not be made; the caller's check stops its test.
    [[nodiscard]] bool writeThreeRecords(Change change)
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QStringList bases{"Old", "Game", "New"};
        for (int i = 0; i < bases.size(); ++i) {
            const QString base = bases[i];
            if (writeRecordPair(TestEnv::recordDirectory(), base, oneStep, 1000, {{keyName, QStringLiteral("Notes")}})
                    .isEmpty())
                return false;
            QFile file(inRecordDirectory(base + ".config"));
            if (!file.open(QIODevice::ReadWrite))
                return false;
            // Gives 180, 120 and 60 seconds ago for i = 0, 1 and 2. All lie in the past, so a
            // description written or touched later becomes the newest.
            if (!file.setFileTime(now.addSecs(60 * (i - 3)), QFileDevice::FileModificationTime))
                return false;
        }
        const QString game = inRecordDirectory("Game.config");
        // Sets up the state the first scan is to find. Changes that end with a usable record have
        // to start from one that is not; the others start from three complete pairs.
        switch (change) {
        case Change::StepFileAdded:
            if (!QFile::remove(inRecordDirectory("Game.record")))
                return false;
            break;
        case Change::EmptyBecomesValid:
            if (!writeBytes(game, QByteArray()))
                return false;
            break;
        case Change::NotJsonBecomesValid:
            // Breaks off after the colon, so the text is not empty and yet fails to parse.
            if (!writeBytes(game, "{\"fileName\":"))
                return false;
            break;
        case Change::EmptyObjectBecomesValid:
            if (!writeBytes(game, "{}"))
                return false;
            break;
        default:
            break;
        }
        return true;
    }

    // False when the change could not be made as asked.
    [[nodiscard]] bool make(Change change)
    {
        const QString game = inRecordDirectory("Game.config");
        const QByteArray renamed = descriptionBytes("Game", "Notez");
        switch (change) {
        case Change::Nothing:
            break;
        case Change::RewrittenSameSizeAndTime: {
            // Read before the write, which would replace it with the present time.
            const struct timespec before = modificationTimeOf(game);
            // With another size the row would pass on the size alone and no longer show that the
            // same size and time are seen through.
            if (renamed.size() != readFile(game).size())
                return false;
            if (!writeBytes(game, renamed))
                return false;
            if (!setModificationTime(game, before))
                return false;
            // A file system that keeps coarser times could round the value. The change then counts
            // as not made, since the modification time would differ after all.
            if (modificationTimeOf(game).tv_nsec != before.tv_nsec)
                return false;
            if (modificationTimeOf(game).tv_sec != before.tv_sec)
                return false;
            break;
        }
        case Change::ReplacedByRename: {
            const struct timespec before = modificationTimeOf(game);
            // Written under a hidden name that is not a description's, in the same directory, so
            // that the rename stays within one file system.
            const QString replacement = inRecordDirectory(".Game.config.new");
            if (!writeBytes(replacement, renamed))
                return false;
            // Set before the rename, which carries the modification time along to the new name.
            if (!setModificationTime(replacement, before))
                return false;
            // The system's rename replaces an existing file in one step, while QFile::rename()
            // refuses when the target exists.
            if (::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(game).constData()) != 0)
                return false;
            break;
        }
        case Change::Removed:
            if (!QFile::remove(game))
                return false;
            break;
        case Change::StepFileRemoved:
            if (!QFile::remove(inRecordDirectory("Game.record")))
                return false;
            break;
        case Change::StepFileAdded:
            if (!writeBytes(inRecordDirectory("Game.record"), encodeSteps(oneStep)))
                return false;
            break;
        case Change::EmptyBecomesValid:
        case Change::NotJsonBecomesValid:
        case Change::EmptyObjectBecomesValid:
            if (!writeBytes(game, renamed))
                return false;
            break;
        case Change::Touched: {
            // The other records are dated at least a minute back, so the present time moves Game
            // to the front.
            struct timespec now;
            ::clock_gettime(CLOCK_REALTIME, &now);
            if (!setModificationTime(game, now))
                return false;
            break;
        }
        }
        return true;
    }

private slots:
    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        // The cache is one instance for the whole process. Without clearing it, entries of the
        // test before would change the counts of this one.
        RecordSummaryCache::instance().clear();
        // Reused at once, so that a change right after a scan is a change the stat must show.
        RecordSummaryCache::instance().setSettleTime(0);
    }

    void cleanupTestCase() { RecordSummaryCache::instance().setSettleTime(RecordSummaryCache::defaultSettleNs); }

    void secondScanListsWhatAFreshScanLists_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("listed");
        // In each row "read" and "reused" together make up the descriptions on disk: three, or two
        // once Game is removed.
        QTest::addColumn<int>("read"); // descriptions the second scan opens
        QTest::addColumn<int>("reused");
        QTest::addColumn<QString>("gameName");

        const QStringList all{"New", "Game", "Old"};
        const QStringList withoutGame{"New", "Old"};
        // Written again, so the newest.
        const QStringList gameFirst{"Game", "New", "Old"};
        QTest::newRow("nothing changed") << Change::Nothing << all << 0 << 3 << "Notes";
        QTest::newRow("rewritten with the same size and modification time")
            << Change::RewrittenSameSizeAndTime << all << 1 << 2 << "Notez";
        // The modification time came along with the new file, so the order stays as it was,
        // although Game is read again.
        QTest::newRow("replaced by a rename") << Change::ReplacedByRename << all << 1 << 2 << "Notez";
        QTest::newRow("removed") << Change::Removed << withoutGame << 0 << 2 << "";
        // Game's description is still reused, but Game is no longer listed. Whether the step file
        // exists is therefore looked up in each scan and not kept.
        QTest::newRow("step file removed") << Change::StepFileRemoved << withoutGame << 0 << 3 << "";
        // The first scan could not list Game without its step file, yet kept what it read of the
        // description. The second lists it without opening the description again.
        QTest::newRow("step file added") << Change::StepFileAdded << all << 0 << 3 << "Notes";
        // Nothing usable was read the first time, so Game is the one description opened now, while
        // Old and New are reused.
        QTest::newRow("empty file becomes valid") << Change::EmptyBecomesValid << gameFirst << 1 << 2 << "Notez";
        QTest::newRow("not JSON becomes valid") << Change::NotJsonBecomesValid << gameFirst << 1 << 2 << "Notez";
        QTest::newRow("empty object becomes valid")
            << Change::EmptyObjectBecomesValid << gameFirst << 1 << 2 << "Notez";
        QTest::newRow("touched, so the newest") << Change::Touched << gameFirst << 1 << 2 << "Notes";
    }

    void secondScanListsWhatAFreshScanLists()
    {
        QFETCH(Change, change);
        QFETCH(QStringList, listed);
        QFETCH(int, read);
        QFETCH(int, reused);
        QFETCH(QString, gameName);
        QVERIFY(writeThreeRecords(change));
        // Fills the cache; its list is not looked at.
        RecordStore::scanRecordDirectory();
        // Has to come between scan and change. Otherwise the change could get the same change time
        // as the file that was read, and the row would pass or fail by chance.
        QVERIFY(changesShowFromNow());
        QVERIFY(make(change));

        LogCapture cachedLog;
        const QVector<RecordStore::RecordSummary> cached = RecordStore::scanRecordDirectory();
        const QStringList cachedLines = cachedLog.lines();
        // The counts are those of the latest scan, so they are checked before the next one
        // replaces them.
        QCOMPARE(RecordSummaryCache::instance().lastScan().read, read);
        QCOMPARE(RecordSummaryCache::instance().lastScan().reused, reused);
        RecordSummaryCache::instance().clear();
        LogCapture freshLog;
        const QVector<RecordStore::RecordSummary> fresh = RecordStore::scanRecordDirectory();
        // Shows that the list used as the measure owes nothing to the cache.
        QCOMPARE(RecordSummaryCache::instance().lastScan().reused, 0);

        // Comparing the two scans alone would miss a mistake both share, so the order is also
        // checked against the row.
        QCOMPARE(baseNamesOf(cached), listed);
        QCOMPARE(fieldsOf(cached), fieldsOf(fresh));
        QCOMPARE(cachedLines, freshLog.lines());
        // Gives -1 where Game is not listed, and there is then no name to check.
        const int game = listed.indexOf("Game");
        if (game >= 0)
            QCOMPARE(cached[game].name, gameName);
    }

    // What a scan could not use is read again by the next, and logged again, as without the cache.
    void unusableDescriptionsAreReadEveryTime_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("line");

        QTest::newRow("empty") << QByteArray() << "Read file exception";
        QTest::newRow("not JSON") << QByteArray("{") << "Parse json exception";
        QTest::newRow("empty object") << QByteArray("{}") << "Record description holds no record data";
    }

    void unusableDescriptionsAreReadEveryTime()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, line);
        QVERIFY(writeBytes(inRecordDirectory("Bad.config"), contents));
        // The settle time is 0 and the write's clock tick has passed, so the file being fresh is
        // no reason to read it again. What remains is that its contents are unusable.
        QVERIFY(changesShowFromNow());
        // Both passes expect one description read and one matching line. Keeping the failure would
        // give 0 read in the second.
        for (int scan = 0; scan < 2; ++scan) {
            LogCapture log;
            QVERIFY(RecordStore::scanRecordDirectory().isEmpty());
            QCOMPARE(RecordSummaryCache::instance().lastScan().read, 1);
            QCOMPARE(log.lines().filter(line).size(), 1);
        }
        // A description that could not be used leaves no entry behind.
        QCOMPARE(RecordSummaryCache::instance().size(), 0);
    }

    // A description changed in the same tick of the file system's clock as it was read could keep
    // its stat; until it has stood unchanged for the settle time, every scan reads it.
    void freshlyWrittenDescriptionsAreNotTrusted()
    {
        // Overrides the 0 set by init(), since the waiting itself is under test here.
        RecordSummaryCache::instance().setSettleTime(RecordSummaryCache::defaultSettleNs);
        QVERIFY(writeThreeRecords(Change::Nothing));
        QCOMPARE(RecordStore::scanRecordDirectory().size(), 3);
        // The modification times lie one to three minutes back and still nothing is kept, so an
        // old modification time alone does not make a description count as settled.
        QCOMPARE(RecordSummaryCache::instance().size(), 0);
        // Done without waiting for the clock to tick, so the change may fall into the same tick as
        // the scan before.
        QVERIFY(make(Change::RewrittenSameSizeAndTime));
        const QVector<RecordStore::RecordSummary> records = RecordStore::scanRecordDirectory();
        QCOMPARE(RecordSummaryCache::instance().lastScan().read, 3);
        QCOMPARE(baseNamesOf(records), QStringList({"New", "Game", "Old"}));
        // Game is still in the middle because its modification time was put back, and the new name
        // shows that it was read again.
        QCOMPARE(records[1].name, QStringLiteral("Notez"));
    }

    // Entries of descriptions that went do not outlive the next scan.
    void keepsNoMoreThanTheDirectoryHolds()
    {
        for (int i = 0; i < 20; ++i)
            QVERIFY(!writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Game %1").arg(i), oneStep, 1000)
                         .isEmpty());
        QCOMPARE(RecordStore::scanRecordDirectory().size(), 20);
        QCOMPARE(RecordSummaryCache::instance().size(), 20);
        // Only the descriptions go; their step files stay. Entries follow the descriptions, so 5
        // of the 20 are left.
        for (int i = 0; i < 15; ++i)
            QVERIFY(QFile::remove(inRecordDirectory(QStringLiteral("Game %1.config").arg(i))));
        QCOMPARE(RecordStore::scanRecordDirectory().size(), 5);
        QCOMPARE(RecordSummaryCache::instance().size(), 5);
        // The scan also has to drop its entries when the whole directory is gone, and not only
        // when it finds other files there.
        QVERIFY(QDir(TestEnv::recordDirectory()).removeRecursively());
        QVERIFY(RecordStore::scanRecordDirectory().isEmpty());
        QCOMPARE(RecordSummaryCache::instance().size(), 0);
    }

    // Scans on two threads at once each list the whole directory.
    void scansOnTwoThreads()
    {
        for (int i = 0; i < 50; ++i)
            QVERIFY(!writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Game %1").arg(i), oneStep, 1000)
                         .isEmpty());
        // Taken before the second thread starts, so it is the list of a scan that nothing
        // disturbed.
        const QStringList expected = fieldsOf(RecordStore::scanRecordDirectory());
        RecordSummaryCache::instance().clear();
        // Both threads count into this. A QCOMPARE inside the lambda would only return from the
        // lambda and not end the test.
        std::atomic<int> wrong{0};
        auto scanMany = [&] {
            for (int i = 0; i < 30; ++i) {
                // Each thread empties the cache at i = 0, 10 and 20, possibly while the other is
                // in the middle of a scan. The lists must stay complete whether entries are found
                // or not.
                if (i % 10 == 0)
                    RecordSummaryCache::instance().clear();
                if (fieldsOf(RecordStore::scanRecordDirectory()) != expected)
                    ++wrong;
            }
        };
        std::thread other(scanMany);
        scanMany();
        // Both threads must be done before the count is read; until then a late mismatch could be
        // missed.
        other.join();
        QCOMPARE(wrong.load(), 0);
    }
};

TARVIK_TEST_MAIN(TestRecordSummaryCache)
#include "tst_recordsummarycache.moc"
