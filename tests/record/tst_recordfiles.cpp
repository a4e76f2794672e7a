// Pair paths, free names and atomic writes of record file pairs.
#include "recordfixture.h"
#include "filesizelimit.h"
#include "record/recordfiles.h"
#include "record/recordthread.h"
#include "testenv.h"

#include <atomic>
#include <thread>
#include <unistd.h>

#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Entries to lay out in the record directory: "name/" is a directory, "@name" a dangling link,
// anything else an empty regular file. False when one of them could not be made.
[[nodiscard]] bool createEntries(const QStringList& entries)
{
    // The directory path ends in a slash, so entry names are appended to it directly.
    const QString dir = TestEnv::recordDirectory();
    for (const QString& entry : entries) {
        bool made = false;
        if (entry.endsWith(QLatin1Char('/'))) {
            made = QDir().mkpath(dir + entry);
        } else if (entry.startsWith(QLatin1Char('@'))) {
            // Nothing creates "nowhere", so the link dangles. mid(1) drops the "@" mark, which is
            // not part of the name.
            made = QFile::link(dir + QStringLiteral("nowhere/none"), dir + entry.mid(1));
        } else {
            QFile file(dir + entry);
            // Opening for writing is enough to create the file; it is closed, still empty, when it
            // goes out of scope.
            made = file.open(QIODevice::WriteOnly);
        }
        if (!made) {
            qWarning().noquote() << "could not create" << dir + entry;
            return false;
        }
    }
    return true;
}


} // namespace

// Exercises the naming functions and the atomic writes on real files. The record directory is
// reset before every function and data row, so the tests count on knowing all its entries and can
// check that a write left nothing extra. Files meant to lie outside it are put in the home
// directory.
class TestRecordFiles : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void recordDirectoryLiesBelowTheApplication()
    {
        // The trailing slash belongs to the result: code here appends file names to the directory
        // without adding one.
        QCOMPARE(RecordFiles::recordDirectory(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/config/record/"));
        // init() has already made the directory. It has to go first, or ensureRecordDirectory()
        // would have nothing to create and the test would prove little.
        QDir(RecordFiles::recordDirectory()).removeRecursively();
        QVERIFY(RecordFiles::ensureRecordDirectory());
        QVERIFY(QFileInfo(RecordFiles::recordDirectory()).isDir());
    }

    void ensureRecordDirectoryFailsWithAFileInTheWay()
    {
        const QString dir = RecordFiles::recordDirectory();
        // Cuts the trailing slash, so ".../config/record/" becomes ".../config/record", a path a
        // regular file can take.
        const QString blocker = dir.left(dir.size() - 1);
        // The file can only be created at this name once the directory is gone.
        QDir(dir).removeRecursively();
        {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The result is kept and the blocker removed before the check. A failing QVERIFY returns
        // at once and would leave the file in the way of the tests that follow.
        const bool created = RecordFiles::ensureRecordDirectory();
        QFile::remove(blocker);
        QVERIFY(!created);
    }

    // Where expected equals path, the path is not of the kind asked for. Such a path comes back
    // unchanged rather than as an error or an empty string.
    void pairPaths_data()
    {
        QTest::addColumn<bool>("toStepFile");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        // Only the end of the path may change. Replacing the first ".config" found would alter the
        // directory and give a path in another place.
        QTest::newRow("description in a .config directory") << true << "/home/u/.config/app/a.config"
                                                            << "/home/u/.config/app/a.record";
        QTest::newRow("step file in a .record directory") << false << "/home/u/.record/app/a.record"
                                                          << "/home/u/.record/app/a.config";
        // Just the last extension is exchanged, so the ".record" inside the base name stays and
        // the result ends in ".record.record".
        QTest::newRow("description named a.record.config") << true << "/d/a.record.config"
                                                           << "/d/a.record.record";
        QTest::newRow("step file named a.config.record") << false << "/d/a.config.record"
                                                         << "/d/a.config.config";
        QTest::newRow("relative file name") << true << "a.config"
                                            << "a.record";
        // Here ".config" is the whole last component. With no base name before it, it does not
        // count as an extension, although the path ends in the right letters.
        QTest::newRow("a .config directory itself is no description") << true << "/home/u/.config"
                                                                      << "/home/u/.config";
        QTest::newRow("a .record directory itself is no step file") << false << "/home/u/.record"
                                                                    << "/home/u/.record";
        QTest::newRow("trailing slash") << true << "/home/u/app.config/"
                                        << "/home/u/app.config/";
        // Pairing is exact about case, while the directory listing accepts "Game.CONFIG" as a
        // description.
        QTest::newRow("extension in upper case") << true << "/d/a.CONFIG"
                                                 << "/d/a.CONFIG";
        QTest::newRow("longer extension") << true << "/d/a.configs"
                                          << "/d/a.configs";
        QTest::newRow("other extension") << true << "/d/a.json"
                                         << "/d/a.json";
        QTest::newRow("step file given where a description is expected") << true << "/d/a.record"
                                                                         << "/d/a.record";
        QTest::newRow("description given where a step file is expected") << false << "/d/a.config"
                                                                         << "/d/a.config";
        QTest::newRow("empty") << true << ""
                               << "";
    }

    void pairPaths()
    {
        QFETCH(bool, toStepFile);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(toStepFile ? RecordFiles::stepFileOf(path) : RecordFiles::descriptionOf(path), expected);
    }

    // The existing column uses the notation of createEntries(), with "/" at the end for a
    // directory and "@" in front for a dangling link.
    void freeName_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");

        const QString plain = QStringLiteral("Notes操作录制.record");
        const QString one = QStringLiteral("Notes操作录制(1).record");
        const QString two = QStringLiteral("Notes操作录制(2).record");
        QTest::newRow("nothing there") << QStringList() << "record" << plain;
        QTest::newRow("plain name taken") << QStringList{plain} << "record" << one;
        QTest::newRow("plain and (1) taken") << QStringList{plain, one} << "record" << two;
        // The lowest free number wins, not the one after the highest: with plain and (2) taken the
        // answer is (1).
        QTest::newRow("gap at (1) is reused") << QStringList{plain, two} << "record" << one;
        QTest::newRow("unrelated files") << QStringList{"a.txt", "b.config", plain} << "record" << one;
        // freeName() looks at one suffix only, so a description of the same base does not block
        // the step file name. freeStepFileName() is the one that looks at both.
        QTest::newRow("only the asked suffix counts") << QStringList{"Notes操作录制.config"} << "record" << plain;
        QTest::newRow("description suffix") << QStringList{"Notes操作录制.config"} << "config"
                                            << "Notes操作录制(1).config";
        // One regular file allows one try, and (1) is a directory: the search goes on past the
        // count instead of handing back the taken plain name.
        QTest::newRow("directory beyond the count") << QStringList{plain, one + "/"} << "record" << two;
        // An existence check that follows links reports a dangling one as missing. The link itself
        // has to be seen, or its name would be handed out as free.
        QTest::newRow("dangling link counts as taken") << QStringList{"@" + plain} << "record" << one;
    }

    void freeName()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        QVERIFY(createEntries(existing));
        const QString dir = TestEnv::recordDirectory();
        QCOMPARE(RecordFiles::freeName(dir, QStringLiteral("Notes操作录制"), suffix), dir + expected);
    }

    void findBestMatchNameSearchesTheRecordDirectory()
    {
        QVERIFY(createEntries({QStringLiteral("Notes操作录制.record")}));
        // Only the ".record" name is taken, so "record" moves on to (1) while "config" still gets
        // the plain name.
        QCOMPARE(RecordThread::findBestMatchName(QStringLiteral("Notes操作录制"), QStringLiteral("record")),
                 TestEnv::recordDirectory() + QStringLiteral("Notes操作录制(1).record"));
        QCOMPARE(RecordThread::findBestMatchName(QStringLiteral("Notes操作录制"), QStringLiteral("config")),
                 TestEnv::recordDirectory() + QStringLiteral("Notes操作录制.config"));
    }

    // A step file name is free only if the description name of the same number is free too, so a
    // new step file never gets paired with a stray description.
    void freeStepFileName_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing there") << QStringList() << "Notes操作录制.record";
        QTest::newRow("stray description takes the plain name")
            << QStringList{"Notes操作录制.config"} << "Notes操作录制(1).record";
        // The plain name fails on its step file and (1) on its description, so the first number
        // with both free is 2.
        QTest::newRow("step file and stray (1) description")
            << QStringList{"Notes操作录制.record", "Notes操作录制(1).config"} << "Notes操作录制(2).record";
        QTest::newRow("gap reused") << QStringList{"Notes操作录制.record", "Notes操作录制(2).record"}
                                    << "Notes操作录制(1).record";
    }

    void freeStepFileName()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QVERIFY(createEntries(existing));
        const QString dir = TestEnv::recordDirectory();
        QCOMPARE(RecordFiles::freeStepFileName(dir, QStringLiteral("Notes操作录制")), dir + expected);
    }

    void atomicWriteReplacesTheWholeFile()
    {
        const QString path = TestEnv::recordDirectory() + QStringLiteral("a.record");
        QVERIFY(RecordFiles::writeFileAtomically(path, QByteArray("a longer first version")));
        // The second text is shorter than the first. Overwriting in place without cutting the file
        // would leave the tail of the first one behind.
        QVERIFY(RecordFiles::writeFileAtomically(path, QByteArray("second")));
        QCOMPARE(readFile(path), QByteArray("second"));
        // QDir::Hidden is included so that a temporary file with a leading dot would be found as
        // well.
        QCOMPARE(QDir(TestEnv::recordDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"a.record"});
    }

    void failedAtomicWriteLeavesTheOldFileWhole_data()
    {
        QTest::addColumn<int>("size");
        // A write that fits Qt's write buffer fails only when the buffer is flushed.
        QTest::newRow("smaller than the write buffer") << 16000;
        QTest::newRow("larger than the write buffer") << (1 << 20);
    }

    void failedAtomicWriteLeavesTheOldFileWhole()
    {
        QFETCH(int, size);
        const QString path = TestEnv::recordDirectory() + QStringLiteral("a.record");
        const QByteArray old("old contents");
        // Written before the limit is set, so there is an old file the failing write could damage.
        QVERIFY(RecordFiles::writeFileAtomically(path, old));

        // Starts as true, so the check below passes only if the call itself reported the failure.
        bool written = true;
        {
            // Both sizes, 16000 and 1048576 bytes, are above 4096, so neither write can complete.
            // The block keeps the limit to this one write.
            FileSizeLimit limit(4096);
            QVERIFY(limit.isActive());
            written = RecordFiles::writeFileAtomically(path, QByteArray(size, 'x'));
        }
        QVERIFY(!written);
        QCOMPARE(readFile(path), old);
        QCOMPARE(QDir(TestEnv::recordDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"a.record"});
    }

    void atomicWriteIntoAMissingDirectoryFails()
    {
        // The parent directory is not made, and the write must report that instead of creating it.
        const QString path = TestEnv::recordDirectory() + QStringLiteral("missing/a.record");
        QVERIFY(!RecordFiles::writeFileAtomically(path, QByteArray("x")));
        QVERIFY(!QFileInfo::exists(path));
    }

    void writeDescription_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("compact") << int(QJsonDocument::Compact);
        QTest::newRow("indented") << int(QJsonDocument::Indented);
    }

    void writeDescription()
    {
        QFETCH(int, format);
        const QString path = TestEnv::recordDirectory() + QStringLiteral("a.config");
        QJsonObject object;
        object.insert(QStringLiteral("name"), QStringLiteral("Notes"));
        object.insert(QStringLiteral("repeatTimes"), 1);
        QVERIFY(RecordFiles::writeDescription(path, object, QJsonDocument::JsonFormat(format)));
        const QByteArray bytes = readFile(path);
        // QJsonObject keeps its keys sorted, so the same object gives the same bytes and the file
        // can be compared byte for byte.
        QCOMPARE(bytes, QJsonDocument(object).toJson(QJsonDocument::JsonFormat(format)));
        QCOMPARE(QJsonDocument::fromJson(bytes).object(), object);
    }

    // What stands at the name a write goes to. Nothing is ever written through a link: the file
    // outside stays as it was.
    void writesNeverThroughALink_data()
    {
        QTest::addColumn<QString>("atTarget"); // "symlink", "dangling", "hardlink", "none"
        QTest::addColumn<bool>("onlyIfFree");
        QTest::addColumn<bool>("written");

        QTest::newRow("replace: a link to a file outside") << "symlink" << false << false;
        QTest::newRow("replace: a dangling link") << "dangling" << false << false;
        // A hard link looks like any regular file, so the write is accepted. It has to put a new
        // file at the name: writing into the existing one would change outside.txt, which shares
        // its contents.
        QTest::newRow("replace: a hard link to a file outside") << "hardlink" << false << true;
        QTest::newRow("replace: nothing there") << "none" << false << true;
        QTest::newRow("new: a link to a file outside") << "symlink" << true << false;
        QTest::newRow("new: a dangling link") << "dangling" << true << false;
        QTest::newRow("new: nothing there") << "none" << true << true;
    }

    void writesNeverThroughALink()
    {
        QFETCH(QString, atTarget);
        QFETCH(bool, onlyIfFree);
        QFETCH(bool, written);
        // The home directory is not emptied by init(), so the file is written anew for every row.
        const QString outside = QDir::homePath() + QStringLiteral("/outside.txt");
        QVERIFY(writeBytes(outside, "outside"));
        const QString target = TestEnv::recordDirectory() + QStringLiteral("Game.config");
        const QByteArray encodedTarget = QFile::encodeName(target);
        if (atTarget == QLatin1String("symlink"))
            QCOMPARE(::symlink(QFile::encodeName(outside).constData(), encodedTarget.constData()), 0);
        else if (atTarget == QLatin1String("dangling"))
            QCOMPARE(::symlink("/nonexistent/file", encodedTarget.constData()), 0);
        else if (atTarget == QLatin1String("hardlink"))
            QCOMPARE(::link(QFile::encodeName(outside).constData(), encodedTarget.constData()), 0);

        // writeNewFileAtomically() is for a name that must be free, writeFileAtomically() may
        // replace what stands there. Both refuse a symbolic link.
        const bool ok = onlyIfFree ? RecordFiles::writeNewFileAtomically(target, "{}")
                                   : RecordFiles::writeFileAtomically(target, QByteArray("{}"));
        QCOMPARE(ok, written);
        QCOMPARE(readFile(outside), QByteArray("outside"));
        // A refused write leaves the link where it was. For "symlink" this expects true; for
        // "hardlink" and "none" the target was written and is a plain file, so it expects false.
        QCOMPARE(QFileInfo(target).isSymLink(), !written && atTarget != QLatin1String("none"));
        if (written)
            QCOMPARE(readFile(target), QByteArray("{}"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(TestEnv::recordDirectory())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                     .size(),
                 written || atTarget != QLatin1String("none") ? 1 : 0);
    }

    // Another process swaps a link to a file outside in at the name and a plain file back, again
    // and again, while descriptions are written: the file outside is never touched.
    void linkSwappedInWhileWriting()
    {
        const QString outside = QDir::homePath() + QStringLiteral("/outside.txt");
        QVERIFY(writeBytes(outside, "outside"));
        const QString target = TestEnv::recordDirectory() + QStringLiteral("Game.config");
        QVERIFY(writeBytes(target, "{}"));
        // Atomic because the test thread sets it while the swapper reads it.
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            const QByteArray name = QFile::encodeName(target);
            const QByteArray link = name + ".link";
            while (!stop) {
                ::unlink(link.constData());
                // symlink() fails on a name that exists, so the link is made under a second name
                // and renamed over the target in one step. The target name is then removed, so a
                // write may meet the link, nothing, or the file of an earlier round.
                if (::symlink(QFile::encodeName(outside).constData(), link.constData()) == 0)
                    ::rename(link.constData(), name.constData());
                ::unlink(name.constData());
            }
        });
        // The results are not checked: whether a round succeeds depends on what stands at the name
        // at that moment. What counts is the outside file after all 2000 rounds.
        for (int write = 0; write < 2000; ++write)
            RecordFiles::writeDescription(target, QJsonObject{{QStringLiteral("round"), write}},
                                          QJsonDocument::Compact);
        // The thread is joined before any check. A failing QCOMPARE returns from the function, and
        // destroying a std::thread that is still joinable ends the whole program.
        stop = true;
        swapper.join();
        QCOMPARE(readFile(outside), QByteArray("outside"));
        QVERIFY(!QFileInfo(outside).isSymLink());
    }
};

TARVIK_TEST_MAIN(TestRecordFiles)
#include "tst_recordfiles.moc"
