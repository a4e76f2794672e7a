// Listing the record directory: order, what is read of each record, what is skipped.
#include "logcapture.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

namespace {

// Every record written here holds this single step. The checks look at which records are listed
// and at their summaries, not at the step itself.
const QVector<FixtureStep> oneStep{{3, 57, 1, 1000, 1}};

// Joins by plain concatenation, so it relies on the record directory's path ending in a slash.
QString recordPath(const QString& name)
{
    return TestEnv::recordDirectory() + name;
}

// QFile sets a time only on an open file, and ReadWrite opens it without emptying it. Call this
// after the last write to the file, since a later write would date it to the present again.
bool setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

// Keeps the order of the scan, so comparing the result with a list checks the order as well as
// which records are there.
QStringList descriptionPaths(const QVector<RecordStore::RecordSummary>& records)
{
    QStringList paths;
    for (const RecordStore::RecordSummary& record : records)
        paths << record.descriptionPath;
    return paths;
}

} // namespace

// Qt Test runs a slot once for each row of its "_data" partner, and calls init() before each row.
// The "_data" function itself runs ahead of init() for its rows, so those here only work out paths
// and contents and leave making files to the test slots.
class TestRecordStoreScan : public QObject
{
    Q_OBJECT

private slots:
    // The directory is shared by all tests, so each row starts from a reset one. If this check
    // fails, Qt Test does not run the test.
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    // The base name is what stands between the last slash and the first dot after it.
    void baseName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << "/d/Game.config"
                               << "Game";
        QTest::newRow("space") << "/d/Game 1.config"
                               << "Game 1";
        // The cut is at the first dot of the file name: "Race.v.config" gives "Race". Dropping
        // only the last extension would give "Race.v".
        QTest::newRow("several dots") << "/d/Race.v.config"
                                      << "Race";
        QTest::newRow("named like a step file") << "/d/a.record.config"
                                                << "a";
        // Dots before the last slash do not count. Looking for the first dot of the whole path
        // would cut inside "/home/u/.config".
        QTest::newRow("dots in the folders only") << "/home/u/.config/x.y/Game.config"
                                                  << "Game";
        QTest::newRow("Chinese") << QStringLiteral("/d/记事本操作录制.config") << QStringLiteral("记事本操作录制");
        QTest::newRow("hash") << "/d/a#b.config"
                              << "a#b";
        QTest::newRow("no folder, no extension") << "Game"
                                                 << "Game";
        // The first dot is also the first character, so nothing is left and the base name is
        // empty.
        QTest::newRow("hidden file") << "/d/.config"
                                     << "";
    }

    void baseName()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(RecordStore::baseName(path), expected);
    }

    // A path counts only when it is the record directory's own path followed by a plain file name
    // with the right extension. The rows below vary one part of that at a time.
    void pathsOfTheRecordDirectory_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isDescription");
        QTest::addColumn<bool>("isStepFile");

        const QString dir = TestEnv::recordDirectory();
        QTest::newRow("description") << dir + "Game.config" << true << false;
        QTest::newRow("step file") << dir + "Game.record" << false << true;
        // The last extension decides, so ".record" in the middle does not make this a step file.
        QTest::newRow("description named like a step file") << dir + "a.record.config" << true << false;
        QTest::newRow("other extension") << dir + "Game.json" << false << false;
        // An extension with no name before it is refused, although the path lies in the directory.
        QTest::newRow("extension only") << dir + ".config" << false << false;
        QTest::newRow("in a subfolder") << dir + "sub/Game.config" << false << false;
        // This row and the next refuse detours through ".." and ".", even where they would lead
        // back into the directory. The path has to be spelled directly.
        QTest::newRow("up and back in") << dir + "../record/Game.config" << false << false;
        QTest::newRow("dot part") << dir + "./Game.config" << false << false;
        QTest::newRow("elsewhere") << "/tmp/Game.config" << false << false;
        QTest::newRow("relative") << "Game.config" << false << false;
        QTest::newRow("the directory itself") << dir << false << false;
        // An empty path is answered with false by both functions.
        QTest::newRow("empty") << "" << false << false;
    }

    void pathsOfTheRecordDirectory()
    {
        QFETCH(QString, path);
        QFETCH(bool, isDescription);
        QFETCH(bool, isStepFile);
        // Both functions are asked about each path, so a row also shows that a description is not
        // taken for a step file, nor the other way round.
        QCOMPARE(RecordStore::isDescriptionPath(path), isDescription);
        QCOMPARE(RecordStore::isStepFilePath(path), isStepFile);
    }

    void recordsComeNewestFirstWithTheirSummary()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Written as Old, Newest, Middle and expected as Newest, Middle, Old. That is neither the
        // order of writing, nor its reverse, nor the order by name, so only sorting by time
        // passes.
        const QStringList bases{"Old", "Newest", "Middle"};
        const QList<int> ageInSeconds{300, 10, 100};
        for (int i = 0; i < bases.size(); ++i) {
            // The id and the name differ from record to record, so a summary mixed up with another
            // record's shows. "Newest" has i = 1 and so gets id 2 and the name "Newest app".
            const QString description = writeRecordPair(TestEnv::recordDirectory(), bases[i], oneStep, 1000,
                                                        {{keyTarvikId, i + 1}, {keyName, bases[i] + " app"}});
            QVERIFY(!description.isEmpty());
            // Writing dates the file to the present, so the age is set afterwards: 300 seconds
            // back for Old, 10 for Newest and 100 for Middle.
            QVERIFY(setModified(description, now.addSecs(-ageInSeconds[i])));
        }

        const QVector<RecordStore::RecordSummary> records = RecordStore::scanRecordDirectory();
        QCOMPARE(descriptionPaths(records),
                 QStringList({recordPath("Newest.config"), recordPath("Middle.config"), recordPath("Old.config")}));

        const RecordStore::RecordSummary& newest = records.first();
        // The file was dated ten seconds ago, yet the summary gives this fixed date: it comes from
        // the record's description and not from the file's modification time.
        QCOMPARE(newest.dateTime, QStringLiteral("2026-12-22 10:00:00"));
        QCOMPARE(newest.width, 720);
        QCOMPARE(newest.height, 1280);
        QCOMPARE(newest.name, QStringLiteral("Newest app"));
        QCOMPARE(newest.shownName(), QStringLiteral("Newest app"));
        QCOMPARE(newest.packageName, QStringLiteral("com.example.notes"));
        QCOMPARE(newest.tarvikId, 2);
        QCOMPARE(newest.stepFilePath, recordPath("Newest.record"));
        QCOMPARE(newest.descriptionPath, recordPath("Newest.config"));
    }

    void recordsOfTheSameTimeComeByName()
    {
        // Taken once before the loop, so the three files get the very same time and only the name
        // is left to order them.
        const QDateTime time = QDateTime::currentDateTime().addSecs(-60);
        QStringList expected;
        for (const QString& base : QStringList{"b", "C", "a"}) {
            const QString description = writeRecordPair(TestEnv::recordDirectory(), base, oneStep, 1000);
            QVERIFY(!description.isEmpty());
            QVERIFY(setModified(description, time));
            expected << description;
        }
        // QStringList sorts by character code unless told otherwise, which puts capitals first.
        // The expected order is therefore C, a, b, which an order that ignores case would not
        // give.
        expected.sort();
        QCOMPARE(descriptionPaths(RecordStore::scanRecordDirectory()), expected);
    }

    void displayNameIsShownWhenSet_data()
    {
        // The column holds a QJsonValue and not a string, so that a row can also put a value of
        // the wrong type into the description.
        QTest::addColumn<QJsonValue>("displayName");
        QTest::addColumn<QString>("shown");

        QTest::newRow("set") << QJsonValue("Race") << "Race";
        QTest::newRow("empty") << QJsonValue("") << "Notes";
        // A number is treated as if no display name were set: the record is still listed and shows
        // its name, "Notes", instead of "7".
        QTest::newRow("not a string") << QJsonValue(7) << "Notes";
    }

    void displayNameIsShownWhenSet()
    {
        QFETCH(QJsonValue, displayName);
        QFETCH(QString, shown);
        QVERIFY(!writeRecordPair(TestEnv::recordDirectory(), "Game", oneStep, 1000, {{keyDisplayName, displayName}})
                     .isEmpty());
        const QVector<RecordStore::RecordSummary> records = RecordStore::scanRecordDirectory();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().shownName(), shown);
    }

    void unusableDescriptionsAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // Where nothing is at "fileName", the step file beside the description (Bad.record) is taken.
        QTest::addColumn<bool>("besideTaken");

        const QString dir = TestEnv::recordDirectory();
        // Builds a complete description in which only "fileName" varies, so the rows using it
        // differ in nothing but where that path leads.
        auto describing = [](const QString& stepPath) {
            return QJsonDocument(captureDescription(stepPath, 1000)).toJson(QJsonDocument::Compact);
        };
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("not JSON") << QByteArray("hello") << false;
        // The object inside looks like a description, but the outermost value has to be an object
        // itself.
        QTest::newRow("array") << QByteArray("[{\"fileName\":\"x\"}]") << false;
        QTest::newRow("empty object") << QByteArray("{}") << false;
        // 52,428,800 bytes that begin like a JSON object and then turn to garbage. The scan has to
        // get past them and still list the good record.
        QByteArray noise(50 * 1024 * 1024, '\x7f');
        noise[0] = '{';
        QTest::newRow("50 MB of garbage") << noise << false;
        QTest::newRow("fileName missing") << QByteArray("{\"name\":\"Notes\",\"width\":720}") << true;
        QTest::newRow("fileName names a missing file") << describing(dir + "Gone.record") << true;
        // Something does exist at this path, so the step file beside the description is not tried.
        // A directory cannot serve as a step file, and the record is left out.
        QTest::newRow("fileName names a directory") << describing(dir + "Folder.record") << false;
        // Bad.record does lie beside the description, so the record is listed, but through the
        // step file beside it and not by resolving the relative path.
        QTest::newRow("fileName relative") << describing("Bad.record") << true;
    }

    void unusableDescriptionsAreSkipped()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, besideTaken);
        const QString dir = TestEnv::recordDirectory();
        // A usable record beside the bad one shows that a description which cannot be used does
        // not end the scan for the others.
        const QString good = writeRecordPair(dir, "Good", oneStep, 1000);
        QVERIFY(!good.isEmpty());
        QVERIFY(writeBytes(dir + "Bad.config", contents));
        // The step file is there in all rows. Where Bad is not listed, the cause is its
        // description and not a step file that is gone.
        QVERIFY(writeBytes(dir + "Bad.record", encodeSteps(oneStep)));
        QVERIFY(QDir().mkpath(dir + "Folder.record"));
        // A relative "fileName" must not be found through the working directory either.
        const QString previous = QDir::currentPath();
        // From here the relative "Bad.record" would open if it were looked up as it stands. The
        // last check of this test then shows that the listed path is the full one.
        QDir::setCurrent(dir);

        // The set starts with a stale entry, so the comparison below also shows that the scan
        // replaces the contents of the set and does not add to them.
        QSet<QString> onDisk{QStringLiteral("left from before")};
        const QVector<RecordStore::RecordSummary> records = RecordStore::scanRecordDirectory(&onDisk);
        // Put back before the first comparison. A failing QCOMPARE returns from the test at once
        // and would leave the later tests running in the record directory.
        QDir::setCurrent(previous);
        // Every description on disk is told, listable or not; no step file, no folder.
        QCOMPARE(onDisk, (QSet<QString>{good, dir + "Bad.config"}));
        QStringList expected{good};
        if (besideTaken)
            expected.append(dir + "Bad.config");
        // Both descriptions were written moments apart, so their order by time is not fixed.
        // Sorting both lists leaves only the question of which are listed.
        QStringList listed = descriptionPaths(records);
        listed.sort();
        expected.sort();
        QCOMPARE(listed, expected);
        for (const RecordStore::RecordSummary& record : records)
            QCOMPARE(record.stepFilePath, RecordFiles::stepFileOf(record.descriptionPath));
    }

    // A pair copied from another machine or another user's folder: "fileName" names a path that
    // does not exist here. The step file beside it is listed, and the description stays as it is.
    void copiedPairIsListedWithTheStepFileBesideIt_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("besideExists");
        // "<dir>" stands for the record directory and is filled in before comparing. An empty text
        // means that no such line may be logged.
        QTest::addColumn<QString>("logged");
        QTest::newRow("another machine, step file beside it")
            << "/home/someone/config/record/Game.record" << true << "";
        QTest::newRow("another machine, no step file beside it")
            << "/home/someone/config/record/Game.record" << false
            << "Record not listed, step file missing: neither \"fileName\" /home/someone/config/record/Game.record "
               "nor <dir>Game.record beside the description exists: <dir>Game.config";
        // With an empty "fileName" the line says "(none)" in place of the path, so the reader of
        // the log does not face a gap.
        QTest::newRow("no fileName, no step file beside it")
            << "" << false
            << "Record not listed, step file missing: neither \"fileName\" (none) nor <dir>Game.record beside the "
               "description exists: <dir>Game.config";
    }

    void copiedPairIsListedWithTheStepFileBesideIt()
    {
        QFETCH(QString, named);
        QFETCH(bool, besideExists);
        QFETCH(QString, logged);
        const QString dir = TestEnv::recordDirectory();
        // Kept as bytes, so that the check after the scan can show that the description was not
        // rewritten to name the step file that was found.
        const QByteArray description = QJsonDocument(captureDescription(named, 1000)).toJson(QJsonDocument::Compact);
        QVERIFY(writeBytes(dir + "Game.config", description));
        if (besideExists)
            QVERIFY(writeBytes(dir + "Game.record", encodeSteps(oneStep)));

        LogCapture log;
        const QVector<RecordStore::RecordSummary> records = RecordStore::scanRecordDirectory();
        QCOMPARE(records.size(), besideExists ? 1 : 0);
        if (besideExists)
            QCOMPARE(records.first().stepFilePath, dir + "Game.record");
        QCOMPARE(readFile(dir + "Game.config"), description);
        // Other lines may be logged too. Only those about records left out are gathered, and they
        // must be exactly the expected one, or none.
        QStringList notListed;
        for (const QString& line : log.lines()) {
            if (line.startsWith(QLatin1String("Record not listed")))
                notListed << line;
        }
        QCOMPARE(notListed, logged.isEmpty() ? QStringList() : QStringList{QString(logged).replace("<dir>", dir)});
    }

    void onlyDescriptionFilesAreRead()
    {
        const QString dir = TestEnv::recordDirectory();
        const QString good = writeRecordPair(dir, "Good", oneStep, 1000);
        QVERIFY(!good.isEmpty());
        // A folder whose name ends like a description's must not be taken for one.
        QVERIFY(QDir().mkpath(dir + "Folder.config"));
        // This file and the next hold complete descriptions that name an existing step file, so
        // nothing but their file names can keep them off the list.
        QVERIFY(writeBytes(dir + "Game.json", QJsonDocument(captureDescription(dir + "Good.record", 1)).toJson()));
        QVERIFY(
            writeBytes(dir + "Game.config.bak", QJsonDocument(captureDescription(dir + "Good.record", 1)).toJson()));
        QCOMPARE(descriptionPaths(RecordStore::scanRecordDirectory()), QStringList{good});
    }

    void awkwardFileNamesAreListedByTheirPath_data()
    {
        QTest::addColumn<QString>("base");

        QTest::newRow("spaces") << "My Game 2";
        QTest::newRow("Chinese") << QStringLiteral("记事本操作录制");
        // Only the final ".config" is exchanged to find the step file, giving
        // "Game.old.v2.record". Going by baseName(), which stops at the first dot, would look for
        // "Game.record".
        QTest::newRow("several dots") << "Game.old.v2";
        QTest::newRow("hash") << "Ga#me";
        // The pair is "a.record.config" and "a.record.record". The description must not be
        // mistaken for a step file because of its middle part.
        QTest::newRow("named like a step file") << "a.record";
    }

    void awkwardFileNamesAreListedByTheirPath()
    {
        QFETCH(QString, base);
        const QString description = writeRecordPair(TestEnv::recordDirectory(), base, oneStep, 1000);
        QVERIFY(!description.isEmpty());
        const QVector<RecordStore::RecordSummary> records = RecordStore::scanRecordDirectory();
        QCOMPARE(descriptionPaths(records), QStringList{description});
        QCOMPARE(records.first().stepFilePath, TestEnv::recordDirectory() + base + QStringLiteral(".record"));
        QCOMPARE(records.first().packageName, QStringLiteral("com.example.notes"));
        QCOMPARE(records.first().tarvikId, 3);
    }

    void descriptionTiedToAStepFileOfAnotherName()
    {
        const QString dir = TestEnv::recordDirectory();
        // There is no Game.record in the directory, so the step file can only be found through
        // "fileName". An existing file named there is used even if its name does not match the
        // description's.
        QVERIFY(writeBytes(dir + "Game(1).record", encodeSteps(oneStep)));
        QVERIFY(
            writeBytes(dir + "Game.config", QJsonDocument(captureDescription(dir + "Game(1).record", 1000)).toJson()));
        const QVector<RecordStore::RecordSummary> records = RecordStore::scanRecordDirectory();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().stepFilePath, dir + "Game(1).record");
    }

    void missingRecordDirectoryIsCreated()
    {
        // Undoes what init() made. A scan without a directory returns an empty list and leaves the
        // directory in place for the records to come.
        QVERIFY(QDir(TestEnv::recordDirectory()).removeRecursively());
        QVERIFY(RecordStore::scanRecordDirectory().isEmpty());
        QVERIFY(QFileInfo(TestEnv::recordDirectory()).isDir());
    }

    void recordDirectoryThatCannotBeCreatedListsNothing()
    {
        const QString dir = TestEnv::recordDirectory();
        // The directory's path without its closing slash. A plain file of that name keeps a
        // directory from being made there.
        const QString blocker = dir.left(dir.size() - 1);
        QVERIFY(QDir(dir).removeRecursively());
        QVERIFY(writeBytes(blocker, "in the way"));
        // The result is held until the blocking file is gone. Checking at once would, on failure,
        // return with the file still in place and get in the way of the next init().
        const bool empty = RecordStore::scanRecordDirectory().isEmpty();
        QFile::remove(blocker);
        QVERIFY(empty);
    }
};

TARVIK_TEST_MAIN(TestRecordStoreScan)
#include "tst_recordstore_scan.moc"
