// Renaming a record: both files move together, the description follows, or nothing changes.
#include "filesizelimit.h"
#include "logcapture.h"
#include "record/recordstore.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtTest/QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {


// Names in the order of a snapshot's keys.
QStringList sorted(QStringList names)
{
    // Works on the copy taken by value. The default sort is case-sensitive like the key order of a
    // QMap<QString, ...>, so "Other.config" comes before "a.b.c.config".
    names.sort();
    return names;
}

QJsonObject objectOf(const QByteArray& json)
{
    // Text that is not JSON, or JSON that is no object, comes out as an empty object, so a broken
    // description shows up as a failed comparison.
    return QJsonDocument::fromJson(json).object();
}

// What init writes into Game.record. A test that expects encodeSteps(steps) in a file therefore
// checks that the original step file arrived there unchanged.
const QVector<FixtureStep> steps{{3, 57, 1, 1000, 1}, {0, 0, 0, 2000, 1}};

} // namespace

// Renames a Game pair with RecordStore::renameRecord and compares the record directory before and
// after. A successful rename has to move the description and the step file it is tied to, and
// write the new name and path into the description. A refused or failed one has to leave the same
// names and bytes behind. The tests vary what stands in the directory between init and the call:
// the tie, the step file, the description's contents or an obstacle at the new name.
class TestRecordStoreRename : public QObject
{
    Q_OBJECT

private:
    // Full path of Game.config, as writeRecordPair returned it. After a successful rename it names
    // a file that is gone.
    QString m_game;
    // The bytes of Game.config as init read them or tieGameTo last wrote them. renameMovesThePair
    // derives the expected description from them, so a change to the file made in any other way
    // leaves this field behind.
    QByteArray m_gameDescription;

    QString recordPath(const QString& name) const { return TestEnv::recordDirectory() + name; }

    // Ties Game.config to another step file, as an import into a taken name does; false when the
    // description could not be written.
    [[nodiscard]] bool tieGameTo(const QString& stepFile)
    {
        // Starts from the present description and replaces one key, so the id, the unknown key and
        // the rest stay as init wrote them.
        QJsonObject description = objectOf(m_gameDescription);
        description.insert(keyFileName, stepFile);
        m_gameDescription = QJsonDocument(description).toJson(QJsonDocument::Compact);
        return writeBytes(m_game, m_gameDescription);
    }

private slots:
    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        // The id has to come back in the rename result, and the unknown key has to survive the
        // rewrite of the description.
        m_game = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Game"), steps, 2000,
                                 {{keyTarvikId, 7}, {QStringLiteral("unknownKey"), QStringLiteral("kept")}});
        QVERIFY(!m_game.isEmpty());
        m_gameDescription = readFile(m_game);
        // Serves as a bystander that no rename may touch, and as the taken name in the duplicate
        // row.
        QVERIFY(!writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Other"), {{1, 1, 1, 1, 1}}, 1).isEmpty());
    }

    // "newFile" is the typed name without the blanks around it and names both files. "newBase" is
    // that name up to its first dot and becomes the display name.
    void renameMovesThePair_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("newFile");
        QTest::addColumn<QString>("newBase");

        QTest::newRow("Game to Race") << "Race"
                                      << "Race"
                                      << "Race";
        QTest::newRow("spaces around") << " Race "
                                       << "Race"
                                       << "Race";
        QTest::newRow("dot in the name") << "Race.v"
                                         << "Race.v"
                                         << "Race";
        // The files become a.b.c.config and a.b.c.record, while the record is displayed as "a".
        QTest::newRow("several dots") << "a.b.c"
                                      << "a.b.c"
                                      << "a";
        // An ending that looks like a step file's is not stripped: the pair becomes
        // a.record.config and a.record.record.
        QTest::newRow("named like a step file") << "a.record"
                                                << "a.record"
                                                << "a";
        QTest::newRow("11 characters") << QStringLiteral("录制名字一二三四五六七")
                                       << QStringLiteral("录制名字一二三四五六七")
                                       << QStringLiteral("录制名字一二三四五六七");
        QTest::newRow("spaces and Chinese inside")
            << QStringLiteral("我的 Race") << QStringLiteral("我的 Race") << QStringLiteral("我的 Race");
        QTest::newRow("hash") << "Ra#ce"
                              << "Ra#ce"
                              << "Ra#ce";
    }

    void renameMovesThePair()
    {
        QFETCH(QString, typed);
        QFETCH(QString, newFile);
        QFETCH(QString, newBase);
        // Read before the call, since Game.record no longer exists under this name afterwards.
        const QByteArray stepBytes = readFile(recordPath("Game.record"));
        const QString newDescription = recordPath(newFile + ".config");
        const QString newStepFile = recordPath(newFile + ".record");

        const RecordStore::RenameResult result = RecordStore::renameRecord(m_game, typed);

        QCOMPARE(result.status, RecordStore::RenameResult::Renamed);
        QCOMPARE(result.descriptionPath, newDescription);
        QCOMPARE(result.stepFilePath, newStepFile);
        QCOMPARE(result.baseName, newBase);
        QCOMPARE(result.packageName, QStringLiteral("com.example.notes"));
        QCOMPARE(result.tarvikId, 7);

        const QMap<QString, QByteArray> files = snapshot(TestEnv::recordDirectory());
        // Comparing the complete key list also proves that the old names are gone and no temporary
        // file is left. The names need sorting because their place relative to "Other" depends on
        // the row.
        QCOMPARE(files.keys(), sorted({newFile + ".config", newFile + ".record", "Other.config", "Other.record"}));
        QCOMPARE(files.value(newFile + ".record"), stepBytes);
        const QByteArray written = files.value(newFile + ".config");
        QVERIFY2(!written.contains('\n'), "the description is written compact");
        // The old description with two keys replaced is the whole expectation, so a key that is
        // lost or added fails the test. Comparing objects instead of bytes leaves the order of the
        // keys out of it.
        QJsonObject expected = objectOf(m_gameDescription);
        expected.insert(keyDisplayName, newBase);
        expected.insert(keyFileName, newStepFile);
        QCOMPARE(objectOf(written), expected);
    }

    // Game.config is tied to Game(1).record while an unrelated Game.record lies beside it. The tie
    // has to win over the matching name: Race.record gets the steps, and Game.record keeps its
    // text.
    void theTiedStepFileMovesNotTheNamesake()
    {
        QVERIFY(QFile::rename(recordPath("Game.record"), recordPath("Game(1).record")));
        QVERIFY(writeBytes(recordPath("Game.record"), "unrelated steps"));
        QVERIFY(tieGameTo(recordPath("Game(1).record")));

        const RecordStore::RenameResult result = RecordStore::renameRecord(m_game, "Race");

        QCOMPARE(result.status, RecordStore::RenameResult::Renamed);
        const QMap<QString, QByteArray> files = snapshot(TestEnv::recordDirectory());
        QCOMPARE(files.keys(),
                 QStringList({"Game.record", "Other.config", "Other.record", "Race.config", "Race.record"}));
        QCOMPARE(files.value("Game.record"), QByteArray("unrelated steps"));
        QCOMPARE(files.value("Race.record"), encodeSteps(steps));
        QCOMPARE(objectOf(files.value("Race.config")).value(keyFileName).toString(), recordPath("Race.record"));
    }

    // The new step file name is taken, but by the record's own step file, so this is no duplicate.
    // The description moves and the step file stays where it is.
    void itsOwnStepFileCanAlreadyHaveTheName()
    {
        QVERIFY(QFile::rename(recordPath("Game.record"), recordPath("Race.record")));
        QVERIFY(tieGameTo(recordPath("Race.record")));

        const RecordStore::RenameResult result = RecordStore::renameRecord(m_game, "Race");

        QCOMPARE(result.status, RecordStore::RenameResult::Renamed);
        QCOMPARE(result.stepFilePath, recordPath("Race.record"));
        const QMap<QString, QByteArray> files = snapshot(TestEnv::recordDirectory());
        QCOMPARE(files.keys(), QStringList({"Other.config", "Other.record", "Race.config", "Race.record"}));
        QCOMPARE(files.value("Race.record"), encodeSteps(steps));
    }

    void refusedNamesTouchNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<int>("expectedLogLines");

        const int unchanged = RecordStore::RenameResult::Unchanged;
        const int invalid = RecordStore::RenameResult::InvalidName;
        const int duplicate = RecordStore::RenameResult::Duplicate;
        // A name that changes nothing is answered without a log line, unlike the invalid and
        // duplicate names below, which log one line each.
        QTest::newRow("same name") << "Game" << unchanged << 0;
        QTest::newRow("empty") << "" << unchanged << 0;
        QTest::newRow("blanks") << "   " << unchanged << 0;
        QTest::newRow("dot") << "." << invalid << 1;
        QTest::newRow("two dots") << ".." << invalid << 1;
        // The blanks are dropped before the name is judged, so this is the same case as "..".
        QTest::newRow("two dots in blanks") << " .. " << invalid << 1;
        QTest::newRow("slash") << "a/b" << invalid << 1;
        QTest::newRow("up and out") << "../../x" << invalid << 1;
        QTest::newRow("backslash") << "a\\b" << invalid << 1;
        // Put together from pieces, because a QString made from a plain C string would end at the
        // NUL and the test would try just "a".
        QTest::newRow("NUL") << QString("a") + QChar(0) + QString("b") << invalid << 1;
        QTest::newRow("leading dot hides the record") << ".hidden" << invalid << 1;
        QTest::newRow("another record's name") << "Other" << duplicate << 1;
        // The name exactly as it stands counts as unchanged, but with blanks around it the trimmed
        // "Game" is found taken, by the record itself.
        QTest::newRow("own name in blanks") << " Game " << duplicate << 1;
    }

    void refusedNamesTouchNothing()
    {
        QFETCH(QString, typed);
        QFETCH(int, expectedStatus);
        QFETCH(int, expectedLogLines);
        const QMap<QString, QByteArray> before = snapshot(TestEnv::recordDirectory());

        LogCapture log;
        const RecordStore::RenameResult result = RecordStore::renameRecord(m_game, typed);

        QCOMPARE(int(result.status), expectedStatus);
        QCOMPARE(log.lines().size(), expectedLogLines);
        QCOMPARE(snapshot(TestEnv::recordDirectory()), before);
        // Looks one level up as well, so a file that slipped out of the record directory is
        // noticed. This relies on the parent holding nothing else, which is why the test that
        // writes a pair there removes it again.
        QCOMPARE(snapshot(TestEnv::recordDirectory() + "../").keys(), QStringList{"record"});
    }

    void aNameTakenOnlyByAStepFileIsADuplicate_data()
    {
        QTest::addColumn<bool>("asLink");
        QTest::newRow("step file") << false;
        QTest::newRow("dangling link") << true;
    }

    void aNameTakenOnlyByAStepFileIsADuplicate()
    {
        QFETCH(bool, asLink);
        // The first argument is the target and the second the link. The target does not exist, and
        // QFileInfo::exists follows links, so a plain existence check would call Race.record free.
        if (asLink)
            QVERIFY(QFile::link(recordPath("nowhere/none"), recordPath("Race.record")));
        else
            QVERIFY(writeBytes(recordPath("Race.record"), "steps of a record being imported"));
        const QMap<QString, QByteArray> before = snapshot(TestEnv::recordDirectory());

        const RecordStore::RenameResult result = RecordStore::renameRecord(m_game, "Race");

        // No Race.config exists here, so the step file name alone has to be enough to make the new
        // name taken.
        QCOMPARE(result.status, RecordStore::RenameResult::Duplicate);
        QCOMPARE(snapshot(TestEnv::recordDirectory()), before);
    }

    // A pair copied from elsewhere names a path that does not exist here: its step file is the one
    // beside it, which moves with it; the new description names the moved step file.
    void copiedPairMovesTheStepFileBesideIt_data()
    {
        QTest::addColumn<QString>("named");
        QTest::newRow("another machine's record directory") << "/home/someone/config/record/Game.record";
        QTest::newRow("another user's folder") << "/home/other user/records/Game(3).record";
        // A relative path that matches the step file's name is still replaced by the full path of
        // the moved file.
        QTest::newRow("relative") << "Game.record";
    }

    void copiedPairMovesTheStepFileBesideIt()
    {
        QFETCH(QString, named);
        QVERIFY(tieGameTo(named));

        const RecordStore::RenameResult result = RecordStore::renameRecord(m_game, "Race");

        QCOMPARE(result.status, RecordStore::RenameResult::Renamed);
        QCOMPARE(result.stepFilePath, recordPath("Race.record"));
        const QMap<QString, QByteArray> files = snapshot(TestEnv::recordDirectory());
        QCOMPARE(files.keys(), QStringList({"Other.config", "Other.record", "Race.config", "Race.record"}));
        QCOMPARE(files.value("Race.record"), encodeSteps(steps));
        QCOMPARE(objectOf(files.value("Race.config")).value(keyFileName).toString(), recordPath("Race.record"));
    }

    // A record without its step file can still be renamed. The description then names Race.record,
    // the place the step file would have, although the listing shows that no such file was
    // created.
    void stepFileMissingMovesTheDescription()
    {
        QVERIFY(QFile::remove(recordPath("Game.record")));

        const RecordStore::RenameResult result = RecordStore::renameRecord(m_game, "Race");

        QCOMPARE(result.status, RecordStore::RenameResult::Renamed);
        QCOMPARE(result.stepFilePath, recordPath("Race.record"));
        const QMap<QString, QByteArray> files = snapshot(TestEnv::recordDirectory());
        QCOMPARE(files.keys(), QStringList({"Other.config", "Other.record", "Race.config"}));
        QCOMPARE(objectOf(files.value("Race.config")).value(keyFileName).toString(), recordPath("Race.record"));
    }

    void somethingInTheWayUndoesTheRename_data()
    {
        QTest::addColumn<bool>("stepFileMissing");
        QTest::addColumn<QString>("expectedLog");

        const QString dir = TestEnv::recordDirectory();
        // The description is moved first, so when the step file cannot follow, that first move has
        // to be taken back.
        QTest::newRow("second rename fails")
            << false << "Can not rename " + dir + "Game.record to " + dir + "Race.record";
        // With no step file there is no second rename that could fail, so the obstacle has to be
        // noticed by a check that logs its own message.
        QTest::newRow("nothing to move onto it")
            << true << "Something is in the way of the new step file: " + dir + "Race.record";
    }

    void somethingInTheWayUndoesTheRename()
    {
        QFETCH(bool, stepFileMissing);
        QFETCH(QString, expectedLog);
        if (stepFileMissing)
            QVERIFY(QFile::remove(recordPath("Game.record")));
        // A folder stands in the way here. A file or a link of this name is reported as Duplicate
        // before anything moves, whereas the folder leads to Failed.
        QVERIFY(QDir().mkpath(recordPath("Race.record")));
        const QMap<QString, QByteArray> before = snapshot(TestEnv::recordDirectory());

        LogCapture log;
        const RecordStore::RenameResult result = RecordStore::renameRecord(m_game, "Race");

        QCOMPARE(result.status, RecordStore::RenameResult::Failed);
        // Looks for the one line among whatever else was logged, and prints the whole log when it
        // is not there.
        QVERIFY2(log.lines().contains(expectedLog), qPrintable(log.lines().join('\n')));
        QCOMPARE(snapshot(TestEnv::recordDirectory()), before);
    }

    void failedRewritePutsBothFilesBack()
    {
        const QMap<QString, QByteArray> before = snapshot(TestEnv::recordDirectory());
        // Declared outside the block so that it outlives the limit, which has to be gone before
        // the checks below run.
        RecordStore::RenameResult result;
        LogCapture log;
        {
            // Renaming writes no file contents, so both moves get through and the limit strikes
            // when the description is rewritten.
            FileSizeLimit limit(64);
            // Without a limit in force the rewrite would succeed, and the way back would not be
            // tried.
            QVERIFY(limit.isActive());
            result = RecordStore::renameRecord(m_game, "Race");
        }
        QCOMPARE(result.status, RecordStore::RenameResult::Failed);
        // The message names Race.config, not Game.config: the description had already moved when
        // writing failed, so both moves have to be undone.
        QCOMPARE(log.lines(), QStringList{"Can not write record description: " + recordPath("Race.config")});
        QCOMPARE(snapshot(TestEnv::recordDirectory()), before);
    }

    void unreadableDescriptionMovesAsItIs_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // The three rows differ in kind: text that does not parse, an object without any keys, and
        // valid JSON that is no object.
        QTest::newRow("not JSON") << QByteArray("garbage");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("array") << QByteArray("[1]");
    }

    void unreadableDescriptionMovesAsItIs()
    {
        QFETCH(QByteArray, contents);
        QVERIFY(writeBytes(m_game, contents));

        const RecordStore::RenameResult result = RecordStore::renameRecord(m_game, "Race");

        QCOMPARE(result.status, RecordStore::RenameResult::Renamed);
        QCOMPARE(result.stepFilePath, recordPath("Race.record"));
        const QMap<QString, QByteArray> files = snapshot(TestEnv::recordDirectory());
        QCOMPARE(files.keys(), QStringList({"Other.config", "Other.record", "Race.config", "Race.record"}));
        // The bytes must be the same as before. Inserting the new name and path would replace
        // contents that could not be understood with a fresh object.
        QCOMPARE(files.value("Race.config"), contents);
        QCOMPARE(files.value("Race.record"), encodeSteps(steps));
    }

    // The tied file exists outside the record directory, so it neither moves nor loses its tie.
    // The Game.record inside is not tied to the record and keeps its old name, unlike in
    // copiedPairMovesTheStepFileBesideIt, where the named path leads nowhere.
    void aStepFileElsewhereStaysTied()
    {
        const QString outside = QDir::homePath() + QStringLiteral("/outside/");
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(writeBytes(outside + "Game.record", "steps elsewhere"));
        QVERIFY(tieGameTo(outside + "Game.record"));

        const RecordStore::RenameResult result = RecordStore::renameRecord(m_game, "Race");

        QCOMPARE(result.status, RecordStore::RenameResult::Renamed);
        QCOMPARE(result.stepFilePath, outside + "Game.record");
        const QMap<QString, QByteArray> files = snapshot(TestEnv::recordDirectory());
        QCOMPARE(files.keys(), QStringList({"Game.record", "Other.config", "Other.record", "Race.config"}));
        QCOMPARE(objectOf(files.value("Race.config")).value(keyFileName).toString(), outside + "Game.record");
        QCOMPARE(readFile(outside + "Game.record"), QByteArray("steps elsewhere"));
    }

    void refusesWhatIsNoDescriptionOfTheRecordDirectory_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expectedLog");

        const QString refused = QStringLiteral("Precondition failed: description inside the record directory");
        QTest::newRow("elsewhere") << QDir::homePath() + "/outside/Game.config" << refused;
        QTest::newRow("up out of the record directory") << TestEnv::recordDirectory() + "../Game.config" << refused;
        // The path itself is acceptable here and the file is absent, which gives another message
        // than a refused path but the same Failed status.
        QTest::newRow("missing") << TestEnv::recordDirectory() + "Gone.config"
                                 << "Record description missing: " + TestEnv::recordDirectory() + "Gone.config";
    }

    void refusesWhatIsNoDescriptionOfTheRecordDirectory()
    {
        QFETCH(QString, path);
        QFETCH(QString, expectedLog);
        // Keeps the trailing slash, so "/a/b/Game.config" gives "/a/b/" and file names can be
        // appended directly.
        const QString folder = path.left(path.lastIndexOf('/') + 1);
        QDir().mkpath(folder);
        // The refused paths get a real pair, so they are not turned down for a missing file.
        // Gone.config must stay absent.
        if (!path.endsWith("Gone.config"))
            QVERIFY(!writeRecordPair(folder, "Game", steps, 1).isEmpty());
        const QMap<QString, QByteArray> before = snapshot(folder);
        const QMap<QString, QByteArray> recordsBefore = snapshot(TestEnv::recordDirectory());

        LogCapture log;
        const RecordStore::RenameResult result = RecordStore::renameRecord(path, "Race");

        QCOMPARE(result.status, RecordStore::RenameResult::Failed);
        QCOMPARE(log.lines(), QStringList{expectedLog});
        QCOMPARE(snapshot(folder), before);
        QCOMPARE(snapshot(TestEnv::recordDirectory()), recordsBefore);
        // In the row for the missing description the folder is the record directory itself, whose
        // Game pair belongs to init. The pairs written elsewhere are removed, which keeps the
        // parent folder clear for refusedNamesTouchNothing.
        if (folder != TestEnv::recordDirectory()) {
            QFile::remove(folder + "Game.config");
            QFile::remove(folder + "Game.record");
        }
    }
};

TARVIK_TEST_MAIN(TestRecordStoreRename)
#include "tst_recordstore_rename.moc"
