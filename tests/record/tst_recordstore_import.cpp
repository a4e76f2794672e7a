// Importing a record pair from elsewhere into free names of the record directory.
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
#include <sys/stat.h>

namespace {


// Steps shared by the source pairs and some stored ones. The tests look at them only as bytes that
// a copy has to reproduce.
const QVector<FixtureStep> steps{{3, 57, 1, 1000, 1}, {0, 0, 0, 2000, 1}};

} // namespace

// Lays out a chosen pair in a source folder, runs RecordStore::importRecord() on its description
// and compares snapshots of the folders from before and after. A snapshot covers the whole folder,
// so a leftover half of a pair or a changed stored file shows up even where no check names it.
class TestRecordStoreImport : public QObject
{
    Q_OBJECT

private:
    // Set by init() and ending in a slash, so folder and file names can be appended directly.
    QString m_sources;

    QString recordPath(const QString& name) const { return TestEnv::recordDirectory() + name; }

    // A folder outside the record directory for the chosen files; "sub" below it when given.
    QString sourceFolder(const QString& sub) const
    {
        // An empty sub gives m_sources itself; "pair" gives ".../sources/pair/". The result keeps
        // the trailing slash that callers rely on, and mkpath() also creates the levels in
        // between, as ".config/x" needs.
        const QString folder = m_sources + (sub.isEmpty() ? QString() : sub + QLatin1Char('/'));
        QDir().mkpath(folder);
        return folder;
    }

    // Adds a key the import does not know, so a copy that kept only known keys would differ from
    // its source. An empty result means the pair could not be written.
    [[nodiscard]] QString writeSource(const QString& folder, const QString& base, const QJsonObject& extra = {})
    {
        QJsonObject keys = extra;
        keys.insert(QStringLiteral("unknownKey"), QStringLiteral("kept"));
        return writeRecordPair(folder, base, steps, 2000, keys);
    }

private slots:
    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        // The sources lie outside the record directory, so resetting that one does not clear them
        // and they are removed here.
        m_sources = QDir::homePath() + QStringLiteral("/sources/");
        QDir(m_sources).removeRecursively();
        QDir().mkpath(m_sources);
    }

    // storedPairs and storedStepFiles are in the record directory before the import. The folder
    // "<records>" is a marker: the source is then the stored pair itself, not one written to a
    // source folder.
    void importTakesFreeNames_data()
    {
        QTest::addColumn<QStringList>("storedPairs");
        QTest::addColumn<QStringList>("storedStepFiles");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expectedDescription");
        QTest::addColumn<QString>("expectedStepFile");

        QTest::newRow("empty record directory") << QStringList() << QStringList() << ""
                                                << "Game"
                                                << "Game.config"
                                                << "Game.record";
        QTest::newRow("pair of that name stored") << QStringList{"Game"} << QStringList() << ""
                                                  << "Game"
                                                  << "Game(1).config"
                                                  << "Game(1).record";
        // The two files look for a free name separately, so their numbers may differ:
        // "Game.config" is free and taken, while the step file has to move to (1).
        QTest::newRow("only its step file name taken") << QStringList() << QStringList{"Game"} << ""
                                                       << "Game"
                                                       << "Game.config"
                                                       << "Game(1).record";
        // The stored name is what stands before the first dot, so "Game.old.config" becomes
        // "Game.config". The step file is still looked for beside it as "Game.old.record".
        QTest::newRow("several dots") << QStringList() << QStringList() << ""
                                      << "Game.old"
                                      << "Game.config"
                                      << "Game.record";
        // The folder contains ".config" as well, so this fails if the step file path is made by
        // replacing the first match instead of the extension.
        QTest::newRow("source below a .config folder") << QStringList() << QStringList() << ".config/x"
                                                       << "Game"
                                                       << "Game.config"
                                                       << "Game.record";
        QTest::newRow("spaces") << QStringList() << QStringList() << "my records"
                                << "My Game"
                                << "My Game.config"
                                << "My Game.record";
        QTest::newRow("Chinese") << QStringList() << QStringList() << QStringLiteral("录制")
                                 << QStringLiteral("游戏操作录制") << QStringLiteral("游戏操作录制.config")
                                 << QStringLiteral("游戏操作录制.record");
        // In a URL the hash starts a fragment. Treating the path as one would cut the name down to
        // "Ga".
        QTest::newRow("hash") << QStringList() << QStringList() << ""
                              << "Ga#me"
                              << "Ga#me.config"
                              << "Ga#me.record";
        // The chosen pair already holds the plain names, so the import makes a second pair beside
        // it and leaves the first alone.
        QTest::newRow("from the record directory itself") << QStringList{"Game"} << QStringList() << "<records>"
                                                          << "Game"
                                                          << "Game(1).config"
                                                          << "Game(1).record";
    }

    void importTakesFreeNames()
    {
        QFETCH(QStringList, storedPairs);
        QFETCH(QStringList, storedStepFiles);
        QFETCH(QString, folder);
        QFETCH(QString, base);
        QFETCH(QString, expectedDescription);
        QFETCH(QString, expectedStepFile);

        const QString records = TestEnv::recordDirectory();
        // Stored pairs get other steps and another name than the sources, so overwriting one would
        // change the snapshot.
        for (const QString& pair : storedPairs)
            QVERIFY(
                !writeRecordPair(records, pair, {{1, 1, 1, 1, 1}}, 1, {{keyName, QStringLiteral("stored")}}).isEmpty());
        for (const QString& stepFile : storedStepFiles)
            QVERIFY(writeBytes(records + stepFile + ".record", "unrelated steps!"));
        const QString from = folder == "<records>" ? records : sourceFolder(folder);
        const QString source = folder == "<records>" ? records + base + ".config" : writeSource(from, base);
        QVERIFY(!source.isEmpty());
        // Both snapshots are taken after the whole layout is in place and before the import, so a
        // later difference comes from the import.
        const QMap<QString, QByteArray> sourcesBefore = snapshot(from);
        const QMap<QString, QByteArray> storedBefore = snapshot(records);
        const QJsonObject sourceObject = QJsonDocument::fromJson(readFile(source)).object();

        const RecordStore::ImportResult result = RecordStore::importRecord(source);

        QCOMPARE(result.status, RecordStore::ImportResult::Imported);
        QCOMPARE(result.record.descriptionPath, recordPath(expectedDescription));
        QCOMPARE(result.record.stepFilePath, recordPath(expectedStepFile));
        QCOMPARE(result.record.packageName, sourceObject.value(keyPackageName).toString());
        QCOMPARE(result.record.tarvikId, sourceObject.value(keyTarvikId).toInt());
        QCOMPARE(result.record.name, sourceObject.value(keyName).toString());

        const QByteArray copy = readFile(recordPath(expectedDescription));
        // Qt's indented JSON starts a key on a new line after four spaces; the compact form has no
        // line breaks at all.
        QVERIFY2(copy.contains("\n    \""), "the copy is written indented");
        QJsonObject expected = sourceObject;
        // The step file path is the one key that may change. The rest, the unknown key included,
        // has to match the source object.
        expected.insert(keyFileName, recordPath(expectedStepFile));
        QCOMPARE(QJsonDocument::fromJson(copy).object(), expected);
        const QByteArray sourceSteps = readFile(from + base + QStringLiteral(".record"));
        // Without this, two empty reads would compare equal below and pass as a good copy.
        QVERIFY(!sourceSteps.isEmpty());
        QCOMPARE(readFile(recordPath(expectedStepFile)), sourceSteps);

        // When the source is the record directory itself, the two new files change its snapshot,
        // so this comparison only makes sense for a folder outside.
        if (from != records)
            QCOMPARE(snapshot(from), sourcesBefore);
        QMap<QString, QByteArray> storedAfter = snapshot(records);
        // With the two new names taken out, what remains must equal the state before, which rules
        // out stray files and changes to stored pairs.
        storedAfter.remove(expectedDescription);
        storedAfter.remove(expectedStepFile);
        QCOMPARE(storedAfter, storedBefore);
    }

    // A pair whose description names a step file of another name, as an earlier import leaves it
    // (Game.config tied to Game(1).record).
    void importFollowsTheNamedStepFile_data()
    {
        // named goes into the description, with "<beside>" standing for the source folder.
        // copiedFrom is the step file whose contents must arrive.
        QTest::addColumn<QString>("named");
        QTest::addColumn<QStringList>("stepFilesBeside");
        QTest::addColumn<QString>("copiedFrom");

        QTest::newRow("named step file beside it")
            << "<beside>Game(1).record" << QStringList{"Game(1).record"} << "Game(1).record";
        // The named folder does not exist here. The last part of the path is enough to find the
        // file beside the description.
        QTest::newRow("named from another folder, found beside it")
            << "/elsewhere/config/record/Game(1).record" << QStringList{"Game(1).record"} << "Game(1).record";
        QTest::newRow("named and derived both beside it: the named one")
            << "<beside>Game(1).record" << QStringList{"Game(1).record", "Game.record"} << "Game(1).record";
        QTest::newRow("named one missing: the derived one")
            << "<beside>Game(1).record" << QStringList{"Game.record"} << "Game.record";
        // The named file exists beside the description, but without the ".record" extension it is
        // passed over for the derived name.
        QTest::newRow("named file is no step file: the derived one")
            << "<beside>notes.txt" << QStringList{"Game.record", "notes.txt"} << "Game.record";
        QTest::newRow("no name: the derived one") << "" << QStringList{"Game.record"} << "Game.record";
    }

    void importFollowsTheNamedStepFile()
    {
        QFETCH(QString, named);
        QFETCH(QStringList, stepFilesBeside);
        QFETCH(QString, copiedFrom);
        const QString from = sourceFolder(QStringLiteral("pair"));
        // Every step file holds its own name as text, so the stored copy tells which one it was
        // made from.
        for (const QString& stepFile : stepFilesBeside)
            QVERIFY(writeBytes(from + stepFile, "steps of " + stepFile.toUtf8()));
        QString fileName = named;
        fileName.replace(QStringLiteral("<beside>"), from);
        QJsonObject description{{keyName, QStringLiteral("Game")},
                                {keyPackageName, QStringLiteral("com.example.game")}};
        // An empty name leaves the key out altogether, so this row tests a missing key and not an
        // empty value.
        if (!fileName.isEmpty())
            description.insert(keyFileName, fileName);
        QVERIFY(writeBytes(from + "Game.config", QJsonDocument(description).toJson()));

        const RecordStore::ImportResult result = RecordStore::importRecord(from + "Game.config");

        QCOMPARE(result.status, RecordStore::ImportResult::Imported);
        // The stored step file is named after the description, even when "Game(1).record" was the
        // one copied. The fileName key must follow to the new path, or the copy would still point
        // at the source folder.
        QCOMPARE(result.record.stepFilePath, recordPath("Game.record"));
        QCOMPARE(readFile(recordPath("Game.record")), "steps of " + copiedFrom.toUtf8());
        QCOMPARE(QJsonDocument::fromJson(readFile(recordPath("Game.config"))).object().value(keyFileName).toString(),
                 recordPath("Game.record"));
    }

    void importFromAReadOnlyFolderWritesNothingThere()
    {
        const QString from = sourceFolder(QStringLiteral("locked"));
        const QString source = writeSource(from, QStringLiteral("Game"));
        QVERIFY(!source.isEmpty());
        // Read and execute permission allow listing the folder and opening its files, while
        // creating, renaming or removing an entry needs write permission.
        QVERIFY(QFile::setPermissions(from, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QMap<QString, QByteArray> before = snapshot(from);

        const RecordStore::ImportResult result = RecordStore::importRecord(source);
        // Given back before the checks: a failing one returns at once, and init() could not clear
        // the locked folder for the next test.
        QFile::setPermissions(from, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QCOMPARE(result.status, RecordStore::ImportResult::Imported);
        QCOMPARE(snapshot(from), before);
        QCOMPARE(snapshot(TestEnv::recordDirectory()).keys(), QStringList({"Game.config", "Game.record"}));
    }

    // All rows expect WrongRecordFormat and an unchanged record directory. expectedLog holds the
    // complete log in order, with "<from>" standing for the source folder.
    void notARecordCopiesNothing_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("expectedLog");

        const QString invalid = QStringLiteral("Invalid file format");
        const QString noDescription = QStringLiteral(
            "Import refused: No record description (a named \".config\" file): <from>");
        QTest::newRow("step file missing")
            << "Lonely.config"
            << QStringList{
                   invalid,
                   "Import refused: No step file beside the record description: <from>Lonely.record is missing"};
        QTest::newRow("step file is a folder") << "Folder.config"
                                               << QStringList{invalid,
                                                              "Import refused: No step file beside the record "
                                                              "description: <from>Folder.record is no regular file"};
        QTest::newRow("no .config extension") << "Game.json" << QStringList{invalid, noDescription + "Game.json"};
        // Nothing stands before the first dot, so there is no name to store the record under.
        QTest::newRow("no base name") << ".hidden.config" << QStringList{invalid, noDescription + ".hidden.config"};
        QTest::newRow("chosen file missing")
            << "Gone.config" << QStringList{"Precondition failed: originFile.exists ()"};
    }

    void notARecordCopiesNothing()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, expectedLog);
        const QString from = sourceFolder(QString());
        // A description that would do for an import, so a refusal comes from the file name or the
        // step file and not from the contents.
        const QByteArray description = QJsonDocument(captureDescription(from + "x.record", 1)).toJson();
        QVERIFY(writeBytes(from + "Lonely.config", description));
        QVERIFY(writeBytes(from + "Folder.config", description));
        QVERIFY(QDir().mkpath(from + "Folder.record"));
        QVERIFY(writeBytes(from + "Game.json", description));
        QVERIFY(writeBytes(from + ".hidden.config", description));
        // The step file for ".hidden.config" is there, so that row cannot be refused for a missing
        // one.
        QVERIFY(writeBytes(from + ".hidden.record", encodeSteps(steps)));
        const QMap<QString, QByteArray> before = snapshot(TestEnv::recordDirectory());

        // Starts after the layout is done, so what the preparation may log does not get into the
        // comparison.
        LogCapture log;
        const RecordStore::ImportResult result = RecordStore::importRecord(from + chosen);
        QCOMPARE(result.status, RecordStore::ImportResult::WrongRecordFormat);
        expectedLog.replaceInStrings(QStringLiteral("<from>"), from);
        QCOMPARE(log.lines(), expectedLog);
        // The row with the missing chosen file logs a single precondition line and no refusal, so
        // there is no reason to compare with problem.
        if (expectedLog.size() > 1)
            QCOMPARE(QStringLiteral("Import refused: ") + result.problem, expectedLog.last());
        QCOMPARE(snapshot(TestEnv::recordDirectory()), before);
    }

    // A description that is no record is refused before anything is copied: the record directory
    // stays exactly as it was, and the reason names what was wrong, also when no step file lies
    // beside it.
    void descriptionWithoutARecordCopiesNothing_data()
    {
        // All rows expect JsonParseError. The last log line is always the refusal, and its text
        // after "Import refused: " must equal result.problem.
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("withStepFile");
        QTest::addColumn<QStringList>("expectedLog");

        const QString notJson = QStringLiteral(
            "Import refused: The record description is not JSON (illegal value): <source>");
        const QString noObject = QStringLiteral(
            "Import refused: The record description holds no record data (no JSON object with keys): <source>");
        QTest::newRow("not JSON") << QByteArray("plain text") << true
                                  << QStringList{"Parse json exception: illegal value", "Json is invalid", notJson};
        QTest::newRow("not JSON, no step file beside it")
            << QByteArray("plain text") << false
            << QStringList{"Parse json exception: illegal value", "Json is invalid", notJson};
        QTest::newRow("array") << QByteArray("[1,2]") << true << QStringList{"Json is invalid", noObject};
        QTest::newRow("empty object") << QByteArray("{}") << true << QStringList{"Json is invalid", noObject};
        QTest::newRow("empty file") << QByteArray() << true
                                    << QStringList{"Read file exception", "Json is invalid",
                                                   "Import refused: The record description is empty: <source>"};
        // This is a valid object with keys, so "Json is invalid" is not logged; the refusal names
        // the missing key instead.
        QTest::newRow("keys of no record") << QByteArray("{\"name\":\"Game\",\"width\":720}") << true
                                           << QStringList{"Import refused: The record description lacks the key "
                                                          "\"packageName\": <source>"};
    }

    void descriptionWithoutARecordCopiesNothing()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, withStepFile);
        QFETCH(QStringList, expectedLog);
        const QString from = sourceFolder(QString());
        QVERIFY(writeBytes(from + "Game.config", contents));
        if (withStepFile)
            QVERIFY(writeBytes(from + "Game.record", encodeSteps(steps)));
        // A pair is already stored, so the unchanged snapshot also shows that existing records are
        // left alone.
        QVERIFY(!writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Stored"), steps, 2000).isEmpty());
        const QMap<QString, QByteArray> before = snapshot(TestEnv::recordDirectory());

        LogCapture log;
        const RecordStore::ImportResult result = RecordStore::importRecord(from + "Game.config");
        QCOMPARE(result.status, RecordStore::ImportResult::JsonParseError);
        expectedLog.replaceInStrings(QStringLiteral("<source>"), from + "Game.config");
        QCOMPARE(log.lines(), expectedLog);
        QCOMPARE(QStringLiteral("Import refused: ") + result.problem, expectedLog.last());
        QCOMPARE(snapshot(TestEnv::recordDirectory()), before);
    }

    void failedStepFileCopyLeavesNoHalfPair()
    {
        const QString from = sourceFolder(QString());
        // With 4096 steps the step file is meant to outgrow the 16384 bytes allowed below, which
        // makes the copy of the steps the part that fails.
        const QString source = writeRecordPair(from, "Game", QVector<FixtureStep>(4096, FixtureStep{1, 2, 3, 4, 5}), 1);
        QVERIFY(!source.isEmpty());
        // With "Game" taken, the import goes for "Game(1).record", as the expected message shows.
        // Cleaning up after the failure must not remove the stored pair of the plain name.
        QVERIFY(!writeRecordPair(TestEnv::recordDirectory(), "Game", steps, 1).isEmpty());
        const QMap<QString, QByteArray> storedBefore = snapshot(TestEnv::recordDirectory());

        // Declared outside the block so that the result outlives the limit and can be checked
        // without it.
        RecordStore::ImportResult result;
        LogCapture log;
        {
            FileSizeLimit limit(16 * 1024);
            QVERIFY(limit.isActive());
            result = RecordStore::importRecord(source);
        }
        QCOMPARE(result.status, RecordStore::ImportResult::StoreFailed);
        QCOMPARE(log.lines(), QStringList{"Can not copy " + from + "Game.record to " + recordPath("Game(1).record")});
        QCOMPARE(snapshot(TestEnv::recordDirectory()), storedBefore);
    }

    void failedRewriteLeavesNoHalfPair()
    {
        const QString from = sourceFolder(QString());
        const QString source = writeSource(from, QStringLiteral("Game"));
        QVERIFY(!source.isEmpty());
        // Builds the description the import is going to write, the source with the new step file
        // path, to learn its indented size beforehand.
        QJsonObject rewritten = QJsonDocument::fromJson(readFile(source)).object();
        rewritten.insert(keyFileName, recordPath("Game.record"));
        const qint64 copySize = QFileInfo(source).size();
        const qint64 rewriteSize = QJsonDocument(rewritten).toJson(QJsonDocument::Indented).size();
        // Makes sure the limit of copySize + 8 falls between the two sizes. For a source of 300
        // bytes the limit is 308 and the rewrite has to be larger than 316, so the copy fits and
        // the rewrite does not.
        QVERIFY(copySize + 16 < rewriteSize);

        RecordStore::ImportResult result;
        LogCapture log;
        {
            // Room for both copies but not for the indented rewrite.
            FileSizeLimit limit(rlim_t(copySize + 8));
            QVERIFY(limit.isActive());
            result = RecordStore::importRecord(source);
        }
        QCOMPARE(result.status, RecordStore::ImportResult::StoreFailed);
        // The message is that of the rewrite and not of a copy, which shows that the failure came
        // after both files had been copied.
        QCOMPARE(log.lines(), QStringList{"Can not write record description: " + recordPath("Game.config")});
        // Both copies have to be gone again. A description left behind would still name the step
        // file of the source.
        QVERIFY(snapshot(TestEnv::recordDirectory()).isEmpty());
    }

    void unusableRecordDirectoryCopiesNothing()
    {
        const QString source = writeSource(sourceFolder(QString()), QStringLiteral("Game"));
        QVERIFY(!source.isEmpty());
        const QString records = TestEnv::recordDirectory();
        // Without the trailing slash the path can be taken by a regular file, which then stands
        // where the record directory should be.
        const QString blocker = records.left(records.size() - 1);
        QVERIFY(QDir(records).removeRecursively());
        QVERIFY(writeBytes(blocker, "in the way"));

        const RecordStore::ImportResult result = RecordStore::importRecord(source);
        // The blocker is read and removed before the first check, because a failing one would
        // leave it in the way of the next reset.
        const QByteArray blockerAfter = readFile(blocker);
        QFile::remove(blocker);
        // The chosen pair is in order, so the status has to blame the storing and not the format.
        // The file in the way must be neither replaced nor changed.
        QCOMPARE(result.status, RecordStore::ImportResult::StoreFailed);
        QCOMPARE(blockerAfter, QByteArray("in the way"));
    }
};

TARVIK_TEST_MAIN(TestRecordStoreImport)
#include "tst_recordstore_import.moc"
