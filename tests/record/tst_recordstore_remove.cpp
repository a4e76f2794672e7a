// Deleting a record: its description and the step file it is tied to, nothing else.
#include "logcapture.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "record/stepfilesweep.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtTest/QtTest>

namespace {


} // namespace

// Runs RecordStore::removeRecord on real files and judges it by comparing whole directory
// snapshots, names and bytes, from before and after. The main table test describes a directory in
// short notations, which layOut writes and resolve turns into paths. After the call it compares
// the status, the step file that went and what is left, both in the record directory and in a
// folder outside it. That outside folder and the sweep's shared instance outlive a single row, so
// init puts both back before the next one. The remaining tests cover repeated deletion, refused
// paths and a record directory that does not exist.
class TestRecordStoreRemove : public QObject
{
    Q_OBJECT

private:
    // Absolute and ending in a slash, so names are appended to it directly. It holds a Game pair
    // of its own, which shows whether a deletion reaches past the record directory.
    QString m_outside;

    QString recordPath(const QString& name) const { return TestEnv::recordDirectory() + name; }

    // "@x" is x in the folder outside the record directory, "~x" the relative path x, anything
    // else x in the record directory.
    QString resolve(const QString& name) const
    {
        // An empty name must stay empty: passed on to recordPath it would become the record
        // directory itself. Rows use "" both for "no step file listed" and for "no step file
        // removed".
        if (name.isEmpty())
            return QString();
        if (name.startsWith(QLatin1Char('@')))
            return m_outside + name.mid(1);
        // Dropping the mark leaves the rest as it stands. "~Game.record" gives the relative
        // "Game.record", while "~/nonexistent/machine/Game.record" gives an absolute path that is
        // not on this machine.
        if (name.startsWith(QLatin1Char('~')))
            return name.mid(1);
        return recordPath(name);
    }

    // Lays out the record directory: "X.config>Y" a description tied to Y, "X.config=text" a
    // description holding text, "X/" a folder, anything else a step file.
    bool layOut(const QStringList& entries) const
    {
        for (const QString& entry : entries) {
            // Both searches give -1 when the mark is absent, and the tests for > 0 also demand a
            // name before it. "Game.config>@Game.record" splits at 11 into the file "Game.config"
            // and the tie "@Game.record".
            const int tie = entry.indexOf(QLatin1Char('>'));
            const int equals = entry.indexOf(QLatin1Char('='));
            bool ok = true;
            // The trailing slash is tested first, so "Game.record/" makes a folder and is not
            // written as a step file. Plain step files hold their own name as text, so a snapshot
            // can tell one from another.
            if (entry.endsWith(QLatin1Char('/')))
                ok = QDir().mkpath(recordPath(entry));
            else if (tie > 0)
                ok = writeBytes(recordPath(entry.left(tie)),
                                QJsonDocument(captureDescription(resolve(entry.mid(tie + 1)), 1000)).toJson());
            else if (equals > 0)
                ok = writeBytes(recordPath(entry.left(equals)), entry.mid(equals + 1).toUtf8());
            else
                ok = writeBytes(recordPath(entry), "steps of " + entry.toUtf8());
            if (!ok)
                return false;
        }
        return true;
    }

private slots:
    // Qt Test calls this before each data row as well as before each plain test, so rows do not
    // see each other's files.
    void init()
    {
        // A step file whose description went is decided by the scans that follow: at once here.
        StepFileSweep::instance().setSettleTime(0);
        // The sweep is one instance for the whole process, so what it remembers of an earlier row
        // has to go before the files are laid out anew.
        StepFileSweep::instance().clear();
        QVERIFY(TestEnv::resetRecordDirectory());
        m_outside = QDir::homePath() + QStringLiteral("/outside/");
        QDir(m_outside).removeRecursively();
        QDir().mkpath(m_outside);
        QVERIFY(!writeRecordPair(m_outside, QStringLiteral("Game"), {{1, 2, 3, 4, 5}}, 1).isEmpty());
    }

    // "description", "listedStepFile" and "expectedRemovedStepFile" are given in the notation of
    // resolve, while "expectedLeft" holds bare names as they appear as snapshot keys. Files that
    // are laid out but not named in "expectedLeft" are expected to be gone.
    void removesTheDescriptionAndItsOwnStepFile_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("listedStepFile");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<QString>("expectedRemovedStepFile");
        QTest::addColumn<QStringList>("expectedLeft");

        // Held as int because the column is declared int, and Qt Test wants the streamed value to
        // have the type of its column.
        const int removed = RecordStore::RemoveResult::Removed;
        // Cutting this name at its space would give "My", so My.record is laid out as a bystander
        // that has to survive.
        const QString awkward = QStringLiteral("My 游戏.v2#1");
        QTest::newRow("pair") << QStringList{"Game.config>Game.record", "Game.record"} << "Game.config"
                              << "" << removed << "Game.record" << QStringList();
        QTest::newRow("tied to a step file of another name")
            << QStringList{"Game.config>Game(1).record", "Game(1).record", "Game.record"} << "Game.config"
            << "" << removed << "Game(1).record" << QStringList{"Game.record"};
        QTest::newRow("step file already gone") << QStringList{"Game.config>Game.record"} << "Game.config"
                                                << "" << removed << "" << QStringList();
        QTest::newRow("spaces, Chinese, dots and hash")
            << QStringList{awkward + ".config>" + awkward + ".record", awkward + ".record", "My.record"}
            << awkward + ".config"
            << "" << removed << awkward + ".record" << QStringList{"My.record"};
        QTest::newRow("unreadable: its own step file")
            << QStringList{"Game.config=garbage", "Game.record"} << "Game.config"
            << "" << removed << "Game.record" << QStringList();
        QTest::newRow("empty object: its own step file")
            << QStringList{"Game.config={}", "Game.record"} << "Game.config"
            << "" << removed << "Game.record" << QStringList();
        // A description that cannot be read names no step file, so the listed one decides:
        // Game(1).record goes, although Game.record has the matching name.
        QTest::newRow("unreadable: the step file it was listed with")
            << QStringList{"Game.config=garbage", "Game.record", "Game(1).record"} << "Game.config"
            << "Game(1).record" << removed << "Game(1).record" << QStringList{"Game.record"};
        QTest::newRow("unreadable: a listed step file elsewhere is ignored")
            << QStringList{"Game.config=garbage", "Game.record"} << "Game.config"
            << "@Game.record" << removed << "Game.record" << QStringList();
        // The tied file exists, but outside the record directory, so it stays. Game.record stays
        // too: the step file of the same name does not stand in for a tie that leads to a real
        // file.
        QTest::newRow("tied to a file elsewhere")
            << QStringList{"Game.config>@Game.record", "Game.record"} << "Game.config"
            << "" << removed << "" << QStringList{"Game.record"};
        // A relative "fileName" names nothing here: the record plays, and goes with, the step file beside it.
        QTest::newRow("tied by a relative path")
            << QStringList{"Game.config>~Game.record", "Game.record"} << "Game.config"
            << "" << removed << "Game.record" << QStringList();
        QTest::newRow("tied to a path of another machine: the step file beside it")
            << QStringList{"Game.config>~/nonexistent/machine/Game.record", "Game.record", "Other.record"}
            << "Game.config"
            << "" << removed << "Game.record" << QStringList{"Other.record"};
        // A tie to a description is not followed. Other.config and its step file both stay, and
        // just Game.config goes.
        QTest::newRow("tied to another description")
            << QStringList{"Game.config>Other.config", "Other.config>Other.record", "Other.record"} << "Game.config"
            << "" << removed << "" << QStringList{"Other.config", "Other.record"};
        // The tie leads to a folder, which is left alone. The snapshot lists it without the slash,
        // hence "Game.record" among what is left.
        QTest::newRow("tied to a folder") << QStringList{"Game.config>Game.record", "Game.record/"} << "Game.config"
                                          << "" << removed << "" << QStringList{"Game.record"};
        QTest::newRow("description gone: the step file it was listed with")
            << QStringList{"Game(1).record", "Game.record"} << "Game.config"
            << "Game(1).record" << removed << "Game(1).record" << QStringList{"Game.record"};
        // With neither a description nor a listed step file nothing ties Game.record to the
        // record, and the matching name alone is not enough to delete it.
        QTest::newRow("description gone, nothing listed") << QStringList{"Game.record"} << "Game.config"
                                                          << "" << removed << "" << QStringList{"Game.record"};
        // Two descriptions tied to one step file (a copy made in a file manager): the step file
        // stays with the one that stays.
        QTest::newRow("step file shared with a copy: delete the copy")
            << QStringList{"Game.config>Game.record", "Copy.config>Game.record", "Game.record"} << "Copy.config"
            << "" << removed << "" << QStringList{"Game.config", "Game.record"};
        QTest::newRow("step file shared with a copy: the original deleted in a file manager")
            << QStringList{"Copy.config>Game.record", "Game.record"} << "Game.config"
            << "Game.record" << removed << "" << QStringList{"Copy.config", "Game.record"};
        QTest::newRow("step file shared with a renamed original")
            << QStringList{"Renamed.config>Game.record", "Game.record"} << "Game.config"
            << "Game.record" << removed << "" << QStringList{"Renamed.config", "Game.record"};
        // A folder in the place of the description makes the deletion fail, and the step file must
        // then still be there.
        QTest::newRow("description is a folder")
            << QStringList{"Game.config/", "Game.record"} << "Game.config"
            << "" << int(RecordStore::RemoveResult::Failed) << "" << QStringList{"Game.config", "Game.record"};
    }

    void removesTheDescriptionAndItsOwnStepFile()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, description);
        QFETCH(QString, listedStepFile);
        QFETCH(int, expectedStatus);
        QFETCH(QString, expectedRemovedStepFile);
        QFETCH(QStringList, expectedLeft);
        QVERIFY(layOut(entries));
        const QMap<QString, QByteArray> outsideBefore = snapshot(m_outside);
        QMap<QString, QByteArray> expectedContents = snapshot(TestEnv::recordDirectory());
        // The expectation is the state before the call minus the names that should go, so the
        // survivors are compared by content too. keys() returns a separate list, which makes
        // removing from the map inside the loop harmless.
        for (const QString& name : expectedContents.keys()) {
            if (!expectedLeft.contains(name))
                expectedContents.remove(name);
        }

        const RecordStore::RemoveResult result = RecordStore::removeRecord(recordPath(description),
                                                                           resolve(listedStepFile));

        QCOMPARE(int(result.status), expectedStatus);
        QString removedStepFile = result.removedStepFile;
        if (!result.doubtedStepFile.isEmpty()) {
            // The description had gone: two scans of the settled directory decide.
            QVERIFY(QFileInfo::exists(result.doubtedStepFile));
            RecordStore::scanRecordDirectory();
            RecordStore::scanRecordDirectory();
            // A doubted file that the scans deleted counts as removed. In the rows where another
            // description is still tied to it, it survives and the expected name is empty.
            if (!QFileInfo::exists(result.doubtedStepFile))
                removedStepFile = result.doubtedStepFile;
        }
        QCOMPARE(removedStepFile, resolve(expectedRemovedStepFile));
        QCOMPARE(snapshot(TestEnv::recordDirectory()), expectedContents);
        QCOMPARE(snapshot(m_outside), outsideBefore);
    }

    // The first deletion takes the imported pair. The second finds no description and no listed
    // step file, yet reports Removed again, with an empty step file path and the same two log
    // lines.
    void deletingAnImportedRecordTwice()
    {
        // Game.record is taken beforehand, so the import has to store its step file as
        // Game(1).record. Deleting the import must then spare Game.record.
        QVERIFY(layOut({"Game.record"}));
        const RecordStore::ImportResult imported = RecordStore::importRecord(m_outside + "Game.config");
        QCOMPARE(imported.status, RecordStore::ImportResult::Imported);
        QCOMPARE(imported.record.stepFilePath, recordPath("Game(1).record"));

        for (int round = 1; round <= 2; ++round) {
            LogCapture log;
            const RecordStore::RemoveResult result = RecordStore::removeRecord(imported.record.descriptionPath);
            QCOMPARE(result.status, RecordStore::RemoveResult::Removed);
            QCOMPARE(result.removedStepFile, round == 1 ? recordPath("Game(1).record") : QString());
            QCOMPARE(log.lines(), QStringList({"Delete data file", "Delete data ok!"}));
            QCOMPARE(snapshot(TestEnv::recordDirectory()).keys(), QStringList{"Game.record"});
        }
        QCOMPARE(readFile(recordPath("Game.record")), QByteArray("steps of Game.record"));
    }

    void refusesWhatIsNoDescriptionOfTheRecordDirectory_data()
    {
        QTest::addColumn<QString>("path");

        const QString records = TestEnv::recordDirectory();
        QTest::newRow("elsewhere") << "@Game.config";
        // The test writes a real pair at this place, so the refusal comes from the path and not
        // from a missing file.
        QTest::newRow("up out of the record directory") << records + "../Game.config";
        QTest::newRow("relative") << "Game.config";
        QTest::newRow("a step file") << records + "Game.record";
        QTest::newRow("in a subfolder") << records + "sub/Game.config";
        // This leads to the real Game.config of the record directory and is refused all the same.
        QTest::newRow("dot part") << records + "./Game.config";
    }

    void refusesWhatIsNoDescriptionOfTheRecordDirectory()
    {
        QFETCH(QString, path);
        const QString records = TestEnv::recordDirectory();
        QVERIFY(!writeRecordPair(records, "Game", {{1, 1, 1, 1, 1}}, 1).isEmpty());
        QVERIFY(!writeRecordPair(records + "../", "Game", {{1, 1, 1, 1, 1}}, 1).isEmpty());
        QDir().mkpath(records + "sub");
        QVERIFY(!writeRecordPair(records + "sub/", "Game", {{1, 1, 1, 1, 1}}, 1).isEmpty());
        const QString previous = QDir::currentPath();
        // Makes the relative "Game.config" lead to an existing description, so that row too is
        // refused for its form.
        QDir::setCurrent(records);
        const QMap<QString, QByteArray> recordsBefore = snapshot(records);
        const QMap<QString, QByteArray> parentBefore = snapshot(records + "../");
        const QMap<QString, QByteArray> subBefore = snapshot(records + "sub/");
        const QMap<QString, QByteArray> outsideBefore = snapshot(m_outside);

        LogCapture log;
        const RecordStore::RemoveResult result = RecordStore::removeRecord(path.startsWith('@') ? resolve(path) : path);
        // Restored before the checks, because a failing QCOMPARE returns from the function at once
        // and would leave the later rows in the wrong directory.
        QDir::setCurrent(previous);

        QCOMPARE(result.status, RecordStore::RemoveResult::Refused);
        QCOMPARE(log.lines(), QStringList{"Precondition failed: description inside the record directory"});
        QCOMPARE(snapshot(records), recordsBefore);
        QCOMPARE(snapshot(records + "../"), parentBefore);
        QCOMPARE(snapshot(records + "sub/"), subBefore);
        QCOMPARE(snapshot(m_outside), outsideBefore);
        // This pair lies beside the record directory, not in it, so it is cleared away by hand.
        QFile::remove(records + "../Game.config");
        QFile::remove(records + "../Game.record");
    }

    void missingRecordDirectoryRemovesNothing()
    {
        QVERIFY(QDir(TestEnv::recordDirectory()).removeRecursively());
        LogCapture log;
        const RecordStore::RemoveResult result = RecordStore::removeRecord(recordPath("Game.config"),
                                                                           recordPath("Game.record"));
        QCOMPARE(result.status, RecordStore::RemoveResult::NoRecordDirectory);
        // A missing directory has a status of its own and logs nothing, and the check after this
        // one makes sure that the call did not create the directory.
        QVERIFY(log.lines().isEmpty());
        QVERIFY(!QFileInfo::exists(TestEnv::recordDirectory()));
    }
};

// The class is declared in a .cpp file, so the code moc generates for Q_OBJECT has to be included
// below it; without that include the test does not link.
TARVIK_TEST_MAIN(TestRecordStoreRemove)
#include "tst_recordstore_remove.moc"
