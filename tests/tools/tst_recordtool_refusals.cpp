// What tarvik-record refuses to read or to replace, and why it says so: files that are no record
// files, step files the replay refuses (torn, text, too large, no regular file, a link), a
// "fileName" that points out of the description's folder, and -o onto what is no regular file.
#include "toolfixture.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// What a row sets up beside the fixture records, in a folder "odd/" of its own, so that no FIFO
// ever lies where a fixture reader looks.
enum class Setup {
    // Adds no files, only the empty folders odd/ and odd/elsewhere/.
    None,
    TextStepFile,      // odd/text.record: an export's text, 32 bytes long, with its description
    ShortStepFile,     // odd/short.record: 5 bytes
    OtherExtension,    // odd/steps.bin: two whole steps
    HugeStepFile,      // odd/huge.record: 3 GiB, sparse, with its description
    PagemapNamed,      // odd/pagemap.config names /proc/self/pagemap, no step file beside it
    FifoNamedBeside,   // odd/far.config names a FIFO in odd/elsewhere/, its step file lies beside it
    FifoStepFile,      // odd/fifo.config names odd/fifo.record, a FIFO
    LinkedStepFile,    // odd/link.record: a symbolic link to the swipe's step file
    LinkedDescription, // odd/linkdesc.config: a symbolic link to the swipe's description
    LinkedFolder       // odd/folder: a link to odd/real/, where game.config names game(1).record
                       // and game.record beside it holds other steps
};

// A key press and the report that closes it, in the order type, code, value, time, kind. A raw
// dump puts the time first, so the first step appears there as "0 1 30 1 1".
const QVector<FixtureStep> twoSteps = {{1, 30, 1, 0, 1}, {0, 0, 0, 0, 1}};

bool makeFifo(const QString& path)
{
    // Readable and writable by the owner only. mkfifo() fails if something already lies at the
    // path, so a caller has to remove a step file first.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Expects a world whose fixtures are already written, because two of the setups link to the
// swipe's files. Returns false as soon as a piece cannot be made, so that a row does not run
// against the wrong files.
bool prepare(const ToolWorld& world, Setup setup)
{
    const QString odd = world.path(QStringLiteral("odd/"));
    // mkpath() creates odd/ on the way and also succeeds if the folders exist.
    if (!QDir().mkpath(odd + QStringLiteral("elsewhere")))
        return false;
    switch (setup) {
    case Setup::None:
        return true;
    case Setup::TextStepFile:
        // The pair is written first to get a valid description. An empty result counts as a
        // failure. The step file is then given its faulty content.
        if (writeRecordPair(odd, QStringLiteral("text"), {}, 1000).isEmpty())
            return false;
        // At 32 bytes the text has the size of two steps, so a check of the size alone would let
        // it pass.
        return writeBytes(odd + QStringLiteral("text.record"), "E: 0.100000 0001 001e 1\t# KEY_A\n");
    case Setup::ShortStepFile:
        if (writeRecordPair(odd, QStringLiteral("short"), {}, 1000).isEmpty())
            return false;
        // The length is given because the bytes contain zeros: without it, QByteArray would stop
        // at the first one and hold a single byte.
        return writeBytes(odd + QStringLiteral("short.record"), QByteArray("\x01\x00\x1e\x00\x01", 5));
    case Setup::OtherExtension:
        // The content is two proper steps, so the extension is the only reason to refuse the file.
        return writeBytes(odd + QStringLiteral("steps.bin"), encodeSteps(twoSteps));
    case Setup::HugeStepFile: {
        if (writeRecordPair(odd, QStringLiteral("huge"), twoSteps, 1000).isEmpty())
            return false;
        QFile file(odd + QStringLiteral("huge.record"));
        // The cast comes before the shift, since 3 << 30 does not fit into a 32-bit int. The
        // result, 3221225472, is a multiple of 16 and the two real steps stay at the start, which
        // leaves the size as the only fault.
        return file.open(QIODevice::ReadWrite) && file.resize(qint64(3) << 30);
    }
    case Setup::PagemapNamed:
        // The extra object sets "fileName" in the description to a path outside its folder.
        if (writeRecordPair(odd, QStringLiteral("pagemap"), twoSteps, 1000,
                            QJsonObject{{keyFileName, QStringLiteral("/proc/self/pagemap")}})
                .isEmpty())
            return false;
        // With the step file gone, none is left beside the description that could stand in for the
        // one it names.
        return QFile::remove(odd + QStringLiteral("pagemap.record"));
    case Setup::FifoNamedBeside:
        // Here the step file beside the description is kept on purpose. It could be read, so the
        // row can tell a refusal from a silent fallback to it.
        if (writeRecordPair(odd, QStringLiteral("far"), twoSteps, 1000,
                            QJsonObject{{keyFileName, odd + QStringLiteral("elsewhere/far.record")}})
                .isEmpty())
            return false;
        return makeFifo(odd + QStringLiteral("elsewhere/far.record"));
    case Setup::FifoStepFile:
        if (writeRecordPair(odd, QStringLiteral("fifo"), twoSteps, 1000).isEmpty())
            return false;
        // The regular step file must go first, as a FIFO cannot be made over it.
        return QFile::remove(odd + QStringLiteral("fifo.record")) && makeFifo(odd + QStringLiteral("fifo.record"));
    case Setup::LinkedStepFile:
        // Only the step file is linked, under a new name, so no description lies beside it.
        return QFile::link(world.path(QStringLiteral("swipe.record")), odd + QStringLiteral("link.record"));
    case Setup::LinkedDescription:
        return QFile::link(world.path(QStringLiteral("swipe.config")), odd + QStringLiteral("linkdesc.config"));
    // The two step files differ, so the output tells which one was read: the one named holds
    // twoSteps, the one beside the description holds the swipe. "fileName" uses the real folder
    // while the row opens the description through the link, so the two spellings must be
    // recognised as the same folder.
    case Setup::LinkedFolder: {
        const QString real = odd + QStringLiteral("real/");
        QDir().mkpath(real);
        if (writeRecordPair(real, QStringLiteral("game"), Fixture::swipe(), 1000000,
                            QJsonObject{{keyFileName, real + QStringLiteral("game(1).record")}})
                .isEmpty())
            return false;
        // The link to the folder is made last, once everything behind it exists.
        return writeBytes(real + QStringLiteral("game(1).record"), encodeSteps(twoSteps))
            && QFile::link(real, odd + QStringLiteral("folder"));
    }
    }
    // Each case above returns, so this is reached only for a value that is none of the
    // enumerators. Leaving out a default lets the compiler point out a setup that has no case.
    return false;
}

// The kind of entry at path, never opening it: 'f' regular file, 'p' FIFO, 'c' device, 'l' link,
// '-' nothing.
char entryKind(const QString& path)
{
    struct stat status;
    // lstat() looks at the link itself, where stat() would follow it and report the target. Any
    // failure gives '-', not only a missing entry.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return '-';
    if (S_ISLNK(status.st_mode))
        return 'l';
    if (S_ISFIFO(status.st_mode))
        return 'p';
    if (S_ISCHR(status.st_mode))
        return 'c';
    // Whatever is none of the named kinds, such as a folder, gives '?'.
    return S_ISREG(status.st_mode) ? 'f' : '?';
}

} // namespace

// Lets QtTest store a Setup in a data column and fetch it again. It specialises a Qt template, so
// it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)

class TestRecordToolRefusals : public QObject
{
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void exportTarget_data();
    void exportTarget();
};

// Status 2 is a refusal explained on standard error. For verify the same fault is usually a
// finding on standard output with status 1, so those rows fill outPart instead of errPart.
void TestRecordToolRefusals::reading_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outPart"); // empty: nothing on standard output
    QTest::addColumn<QString>("errPart"); // empty: nothing on standard error

    const QString twoStepsDump = "0 1 30 1 1\n0 0 0 0 1\n";

    QTest::newRow("text where a step belongs: dump refuses")
        << Setup::TextStepFile << QStringList{"dump", "@odd/text.config"} << 2 << ""
        << "tarvik-record dump: @odd/text.record: begins with text, not with a step: no step file";
    QTest::newRow("text where a step belongs: info refuses")
        << Setup::TextStepFile << QStringList{"info", "@odd/text.record"} << 2 << ""
        << "tarvik-record info: @odd/text.record: begins with text";
    // The dump shows the text's bytes read as little-endian numbers. The first step is "E:
    // 0.100000 0001": "E:" is the type 14917, " 0" the code 12320, ".100" the value 808464686,
    // "000 " the time 540028976 and "0001" the kind 825241648. The raw dump prints the time first.
    QTest::newRow("text where a step belongs: --force reads it")
        << Setup::TextStepFile << QStringList{"dump", "--raw", "--force", "@odd/text.record"} << 0
        << "540028976 14917 12320 808464686 825241648\n"
        << "";
    QTest::newRow("text where a step belongs: verify fails it")
        << Setup::TextStepFile << QStringList{"verify", "@odd/text.config"} << 1
        << "@odd/text.config: error: step file @odd/text.record begins with text, not with a step: no step file\n"
        << "";
    // Commands that produce new files or text from a record go through the same check as those
    // that only show it. This row, the trim row and the retime row cover that.
    QTest::newRow("short step file: export refuses")
        << Setup::ShortStepFile << QStringList{"export", "@odd/short.config"} << 2 << ""
        << "tarvik-record export: @odd/short.record: size 5 is not a multiple of 16";
    QTest::newRow("short step file: trim refuses")
        << Setup::ShortStepFile << QStringList{"trim", "@odd/short.config", "--to", "1"} << 2 << ""
        << "tarvik-record trim: @odd/short.record: size 5 is not a multiple of 16";
    // Uses the torn record of the common fixtures, so no setup is needed.
    QTest::newRow("odd-sized step file: retime refuses")
        << Setup::None << QStringList{"retime", "@torn.config", "--speed", "2"} << 2 << ""
        << "tarvik-record retime: @torn.record: size 33 is not a multiple of 16";
    QTest::newRow("neither description nor step file: dump refuses")
        << Setup::OtherExtension << QStringList{"dump", "@odd/steps.bin"} << 2 << ""
        << "tarvik-record dump: @odd/steps.bin: is neither a record description (.config) nor a step file (.record)";
    // Here verify gives status 2 and not 1: a file that is no part of a record cannot be judged at
    // all.
    QTest::newRow("neither description nor step file: verify refuses")
        << Setup::OtherExtension << QStringList{"verify", "@odd/steps.bin"} << 2 << ""
        << "tarvik-record verify: @odd/steps.bin: is neither a record description";
    // With --force the extension no longer matters, and the content is read as steps.
    QTest::newRow("neither description nor step file: --force reads it")
        << Setup::OtherExtension << QStringList{"dump", "--raw", "--force", "@odd/steps.bin"} << 0 << twoStepsDump
        << "";
    // The limit of 2147483632 bytes is the largest multiple of 16 that fits into a signed 32-bit
    // number.
    QTest::newRow("3 GiB step file: info refuses it as the replay does")
        << Setup::HugeStepFile << QStringList{"info", "@odd/huge.config"} << 2 << ""
        << "tarvik-record info: @odd/huge.record: size 3221225472 is larger than a record can be (at most 2147483632 "
           "bytes): a replay refuses it";
    QTest::newRow("3 GiB step file: verify fails it")
        << Setup::HugeStepFile << QStringList{"verify", "@odd/huge.config"} << 1
        << "@odd/huge.config: error: step file @odd/huge.record: size 3221225472 is larger than a record can be"
        << "";
    // The option lifts the checks of extension and leading text, but a file of this size must not
    // be read in either way.
    QTest::newRow("3 GiB step file: --force does not lift the cap")
        << Setup::HugeStepFile << QStringList{"dump", "--force", "@odd/huge.record"} << 2 << ""
        << "is larger than a record can be";
    // The message names the description and quotes "fileName", because the fault lies in what the
    // description says. The path neither ends in ".record" nor lies in an allowed folder.
    QTest::newRow("fileName names /proc/self/pagemap: info refuses")
        << Setup::PagemapNamed << QStringList{"info", "@odd/pagemap.config"} << 2 << ""
        << "tarvik-record info: @odd/pagemap.config: step file refused, \"fileName\" /proc/self/pagemap "
           "is no regular \".record\" file in the description's folder or the record directory";
    QTest::newRow("fileName names /proc/self/pagemap: verify fails it")
        << Setup::PagemapNamed << QStringList{"verify", "@odd/pagemap.config"} << 1
        << "@odd/pagemap.config: error: step file refused, \"fileName\" /proc/self/pagemap "
           "is no regular \".record\" file in the description's folder or the record directory: the replay refuses the "
           "record\n"
        << "";
    // Something is at "fileName": the replay refuses the record rather than play the step file beside it.
    QTest::newRow("fileName names a FIFO elsewhere: refused, as the replay refuses it")
        << Setup::FifoNamedBeside << QStringList{"dump", "--raw", "@odd/far.config"} << 2 << ""
        << "tarvik-record dump: @odd/far.config: step file refused, \"fileName\" @odd/elsewhere/far.record "
           "is no regular \".record\" file in the description's folder or the record directory";
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does so
    // here, so the kind of entry has to be checked before a plain open, or the run would hang.
    QTest::newRow("step file that is a FIFO: refused without blocking")
        << Setup::FifoStepFile << QStringList{"dump", "@odd/fifo.config"} << 2 << ""
        << "tarvik-record dump: @odd/fifo.config: step file refused, \"fileName\" @odd/fifo.record is no regular "
           "\".record\" file in the description's folder or the record directory";
    QTest::newRow("step file that is a FIFO: verify fails it")
        << Setup::FifoStepFile << QStringList{"verify", "@odd/fifo.config"} << 1
        << "@odd/fifo.config: error: step file refused, \"fileName\" @odd/fifo.record "
           "is no regular \".record\" file in the description's folder or the record directory: the replay refuses the "
           "record\n"
        << "";
    // Expects the two steps of game(1).record. If game.record were read, the swipe's lines would
    // appear instead.
    QTest::newRow("description through a linked folder: the step file it names, not the one beside it")
        << Setup::LinkedFolder << QStringList{"dump", "--raw", "@odd/folder/game.config"} << 0 << twoStepsDump << "";
    // A link is refused even though its target is a sound step file.
    QTest::newRow("step file through a symbolic link")
        << Setup::LinkedStepFile << QStringList{"info", "@odd/link.record"} << 2 << ""
        << "tarvik-record info: @odd/link.record: is a symbolic link: a replay reads no step file through a link";
    QTest::newRow("description through a symbolic link")
        << Setup::LinkedDescription << QStringList{"info", "@odd/linkdesc.config"} << 2 << ""
        << "tarvik-record info: @odd/linkdesc.config: is a symbolic link: a replay reads no description through a "
           "link";
}

// Follows one path for all rows: build a fresh world, add the row's setup, run the tool, compare,
// then look at what is left on disk.
void TestRecordToolRefusals::reading()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, outPart);
    QFETCH(QString, errPart);

    // Local to the row, unlike a world shared by the whole class, so that a FIFO, link or huge
    // file made for one row cannot affect the next.
    ToolWorld world;

    QVERIFY(world.written());
    QVERIFY(prepare(world, setup));
    const ToolRun run = runTool(world.expand(arguments));
    QCOMPARE(run.status, status);
    // An empty expectation needs this check of its own, because the search below finds an empty
    // text in any output.
    if (outPart.isEmpty())
        QCOMPARE(run.out, QString());
    QVERIFY2(run.out.contains(world.expand(outPart)), qPrintable(run.out));
    if (errPart.isEmpty())
        QCOMPARE(run.err, QString());
    QVERIFY2(run.err.contains(world.expand(errPart)), qPrintable(run.err));
    // Refused reads write nothing: no new pair beside the record, the FIFO still a FIFO.
    QCOMPARE(QDir(world.path(QStringLiteral("odd"))).entryList({QStringLiteral("*(1).*")}, QDir::AllEntries),
             QStringList());
    // entryKind() does not open the entry, so this check cannot block on the FIFO either.
    if (setup == Setup::FifoStepFile)
        QCOMPARE(entryKind(world.path(QStringLiteral("odd/fifo.record"))), 'p');
}

// The refusal depends on the entry at the target path itself. A link is refused whatever it points
// to, and the two link rows have a FIFO and a regular file behind it.
void TestRecordToolRefusals::exportTarget_data()
{
    QTest::addColumn<QString>("target"); // what lies at odd/out.txt before the export
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errPart");

    QTest::newRow("nothing: a new file") << "none" << 0 << "";
    QTest::newRow("a regular file: replaced") << "file" << 0 << "";
    // The hint to use standard output is expected for a FIFO and a device, but not for a link.
    QTest::newRow("a FIFO: refused") << "fifo" << 2
                                     << "tarvik-record export: @odd/out.txt: is a FIFO: not replaced (export writes "
                                        "only regular files; use standard output)";
    QTest::newRow("a link to a FIFO: refused")
        << "link to fifo" << 2
        << "tarvik-record export: @odd/out.txt: is a symbolic link: not replaced (export writes only regular files)";
    QTest::newRow("a link to a regular file: refused")
        << "link to file" << 2 << "tarvik-record export: @odd/out.txt: is a symbolic link: not replaced";
    QTest::newRow("a device node of our own: refused")
        << "device" << 2
        << "tarvik-record export: @odd/out.txt: is a device: not replaced (export writes only regular files; use "
           "standard output)";
}

void TestRecordToolRefusals::exportTarget()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QString, errPart);

    ToolWorld world;

    QVERIFY(world.written());
    // Setup::None still matters here, as it makes the folders that the target and the linked file
    // lie in.
    QVERIFY(prepare(world, Setup::None));
    const QString out = world.path(QStringLiteral("odd/out.txt"));
    // Lies in a subfolder, so that the listing of odd/ at the end does not contain it.
    const QString aside = world.path(QStringLiteral("odd/elsewhere/aside"));
    if (target == QLatin1String("file")) {
        QVERIFY(writeBytes(out, "old"));
    } else if (target == QLatin1String("fifo")) {
        QVERIFY(makeFifo(out));
    } else if (target == QLatin1String("link to fifo")) {
        QVERIFY(makeFifo(aside));
        QVERIFY(QFile::link(aside, out));
    } else if (target == QLatin1String("link to file")) {
        QVERIFY(writeBytes(aside, "old"));
        QVERIFY(QFile::link(aside, out));
    } else if (target == QLatin1String("device")) {
        // The null device's numbers, made only here, in the test's own folder; never opened.
        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        // Can fail even for root, for example in a container without that right. The row is then
        // skipped and not failed.
        if (::mknod(QFile::encodeName(out).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP(qPrintable(QStringLiteral("no device node here: %1").arg(QString::fromLocal8Bit(strerror(errno)))));
    }
    // Taken before the run for comparison afterwards. For the row "none" it is '-'.
    const char kindBefore = entryKind(out);

    const ToolRun run = runTool({"export", world.path(QStringLiteral("key.config")), "-o", out});
    QCOMPARE(run.status, status);
    if (errPart.isEmpty())
        QCOMPARE(run.err, QString());
    QVERIFY2(run.err.contains(world.expand(errPart)), qPrintable(run.err));
    // Holds for success as well: with -o the text goes to the file and nothing to standard output.
    QCOMPARE(run.out, QString());
    if (status == 0) {
        // A new file and a replaced one must both end up as regular files.
        QCOMPARE(entryKind(out), 'f');
        // This is the first step of the key record: 200000 microseconds, type 1 and code 30 as
        // four hexadecimal digits each (30 is 001e), and value 1. Finding it also shows that the
        // old content "old" did not simply stay.
        QVERIFY(readFile(out).contains("E: 0.200000 0001 001e 1"));
        // The remaining checks are about an untouched target and apply only to refused exports.
        return;
    }
    // Refused: the entry is what it was, a link still points where it did, and no temporary file
    // is left beside it.
    QCOMPARE(entryKind(out), kindBefore);
    // The kind alone would not reveal a link that was replaced by another link, so its target is
    // compared too.
    if (kindBefore == 'l')
        QCOMPARE(QFileInfo(out).symLinkTarget(), aside);
    // System is needed because Qt leaves FIFOs and devices out of a plain file listing, and Hidden
    // so that a leftover whose name begins with a dot is seen. Folders are not asked for, so
    // elsewhere/ does not appear.
    QCOMPARE(QDir(world.path(QStringLiteral("odd")))
                 .entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("out.txt")});
}

// The tool needs no window, and neither does this test, so it runs with a QCoreApplication.
QTEST_GUILESS_MAIN(TestRecordToolRefusals)
#include "tst_recordtool_refusals.moc"
