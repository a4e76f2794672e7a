// The one pass over the record directory selects what QDir's listing selected ("*.config" in any
// case, regular files, no links, no hidden files), finds the sidecars recovery looks at, and
// tells step files from links and folders, whatever stands in the directory.
#include "record/recorddirectorylisting.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QtTest>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kinds of entry make() can put at a name. The data rows use the same name with different
// kinds, "Game.config" as file, link, folder and FIFO for example, so the kind alone decides the
// outcome.
enum class Kind {
    File,
    Link,
    DanglingLink,
    Folder,
    Fifo
};

// The directory as bytes for direct system calls. Callers append a name without a separator, so
// the path has to end in a slash.
QByteArray encodedRecordDirectory()
{
    return QFile::encodeName(TestEnv::recordDirectory());
}

// name is given as the bytes the file system holds, so names that are no valid UTF-8 can be made.
bool make(const QByteArray& name, Kind kind)
{
    const QByteArray dir = encodedRecordDirectory();
    const QByteArray path = dir + name;
    switch (kind) {
    case Kind::File: {
        // The name goes to open() as raw bytes, with no conversion through QString that could
        // change an invalid sequence. The result is worked out before the close, so a short write
        // counts as a failure and the descriptor is still released.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && ::write(fd, "{}", 2) == 2;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }
    // The file linked to is called "target", without an extension, so it matches neither
    // "*.config" nor a sidecar name. A row that expects nothing listed therefore still holds
    // although two entries are made.
    case Kind::Link:
        return writeBytes(TestEnv::recordDirectory() + "target", "{}")
            && ::symlink((dir + "target").constData(), path.constData()) == 0;
    // symlink() does not look at what it points to, so this succeeds although no "nowhere" is ever
    // made.
    case Kind::DanglingLink:
        return ::symlink((dir + "nowhere").constData(), path.constData()) == 0;
    case Kind::Folder:
        return ::mkdir(path.constData(), 0755) == 0;
    // A plain blocking open of a FIFO for reading waits for a writer. Code that opened this entry
    // to find out what it is would hang instead of failing.
    case Kind::Fifo:
        return ::mkfifo(path.constData(), 0644) == 0;
    }
    return false;
}

// Reads the directory afresh on every call. The listing is ordered by time, so the names are
// sorted here to be comparable with the QDir names, which are sorted in the same way.
QStringList listedNames()
{
    QStringList names;
    const RecordDirectoryListing listing = RecordDirectoryListing::read(TestEnv::recordDirectory());
    for (const RecordDirectoryListing::Description& d : listing.descriptionsNewestFirst())
        names << d.name;
    names.sort();
    return names;
}

// The reference answer. QDir matches name filters without regard to case by default; with neither
// QDir::Hidden nor QDir::System in the filter, dot names and FIFOs stay out.
QStringList namesQDirLists()
{
    QStringList names = QDir(TestEnv::recordDirectory())
                            .entryList({QStringLiteral("*.config")},
                                       QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    names.sort();
    return names;
}

} // namespace

// The declaration specialises a Qt template, so it has to stand outside the anonymous namespace
// and before the first addColumn<Kind>().
Q_DECLARE_METATYPE(Kind)

class TestRecordDirectoryListing : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every data row, not just once per function, so rows that reuse a name do not
    // meet the entry of the row before.
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }
    // QDir cannot reach a name that is no UTF-8, so the reset between tests would leave it.
    void cleanup() { ::unlink((encodedRecordDirectory() + "Ga\xff\xfeme.config").constData()); }

    void selectsWhatQDirSelects_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("listed");

        QTest::newRow("description") << QByteArray("Game.config") << Kind::File << true;
        QTest::newRow("upper-case extension") << QByteArray("Game.CONFIG") << Kind::File << true;
        QTest::newRow("mixed-case extension") << QByteArray("Game.ConFig") << Kind::File << true;
        QTest::newRow("Chinese") << QStringLiteral("记事本操作录制.config").toUtf8() << Kind::File << true;
        QTest::newRow("Chinese, upper-case extension")
            << QStringLiteral("记事本.CONFIG").toUtf8() << Kind::File << true;
        // Changing case over all of Unicode can turn U+0130 into a small i and U+0131 into a
        // capital I. A comparison done that way would take this row or the next for the extension;
        // both expect no match.
        QTest::newRow("dotted capital I") << QStringLiteral("Game.CONF\u0130G").toUtf8() << Kind::File << false;
        QTest::newRow("dotless small i") << QStringLiteral("Game.conf\u0131g").toUtf8() << Kind::File << false;
        // The bytes ff and fe occur nowhere in valid UTF-8, so this name has no exact QString
        // form.
        QTest::newRow("no valid UTF-8") << QByteArray("Ga\xff\xfeme.config") << Kind::File << false;
        // ef bb bf is U+FEFF in UTF-8. A decoder that swallowed it would report "Game.config",
        // which differs from the name QDir gives.
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfGame.config") << Kind::File << true;
        QTest::newRow("step file") << QByteArray("Game.record") << Kind::File << false;
        QTest::newRow("other extension") << QByteArray("Game.config.bak") << Kind::File << false;
        // The star in "*.config" may match nothing, so the pattern fits; the leading dot makes the
        // name hidden and keeps it out.
        QTest::newRow("extension only") << QByteArray(".config") << Kind::File << false;
        QTest::newRow("hidden") << QByteArray(".Game.config") << Kind::File << false;
        QTest::newRow("link") << QByteArray("Game.config") << Kind::Link << false;
        QTest::newRow("dangling link") << QByteArray("Game.config") << Kind::DanglingLink << false;
        QTest::newRow("folder") << QByteArray("Game.config") << Kind::Folder << false;
        QTest::newRow("FIFO") << QByteArray("Game.config") << Kind::Fifo << false;
    }

    void selectsWhatQDirSelects()
    {
        QFETCH(QByteArray, name);
        QFETCH(Kind, kind);
        QFETCH(bool, listed);
        QVERIFY(make(name, kind));
        QCOMPARE(listedNames(), namesQDirLists());
        // Agreement with QDir would also hold if both lists were empty by mistake, so the row
        // fixes the count as well.
        QCOMPARE(listedNames().size(), listed ? 1 : 0);
    }

    void sidecars_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("listed");

        QTest::newRow("sidecar") << QByteArray(".Game.capture") << Kind::File << true;
        QTest::newRow("Chinese") << QStringLiteral(".记事本.capture").toUtf8() << Kind::File << true;
        // After the hidden dot comes ".capture" at once, so there is no record name between them.
        QTest::newRow("no base name") << QByteArray("..capture") << Kind::File << false;
        QTest::newRow("extension only") << QByteArray(".capture") << Kind::File << false;
        QTest::newRow("not hidden") << QByteArray("Game.capture") << Kind::File << false;
        // Unlike ".config", the sidecar extension counts only in lower case.
        QTest::newRow("upper-case extension") << QByteArray(".Game.CAPTURE") << Kind::File << false;
        QTest::newRow("link") << QByteArray(".Game.capture") << Kind::Link << false;
        QTest::newRow("folder") << QByteArray(".Game.capture") << Kind::Folder << false;
        QTest::newRow("FIFO") << QByteArray(".Game.capture") << Kind::Fifo << false;
    }

    void sidecars()
    {
        QFETCH(QByteArray, name);
        QFETCH(Kind, kind);
        QFETCH(bool, listed);
        QVERIFY(make(name, kind));
        const QStringList expected = listed ? QStringList{QFile::decodeName(name)} : QStringList();
        QCOMPARE(RecordDirectoryListing::read(TestEnv::recordDirectory()).sidecarNames(), expected);
    }

    void stepFiles_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("seen");

        // The enum values travel as int, so StepFile needs no metatype declaration.
        const int regular = int(RecordDirectoryListing::StepFile::Regular);
        const int notRegular = int(RecordDirectoryListing::StepFile::NotRegular);
        const int notListed = int(RecordDirectoryListing::StepFile::NotListed);
        QTest::newRow("step file") << QByteArray("Game.record") << Kind::File << "Game.record" << regular;
        QTest::newRow("hidden step file") << QByteArray(".Game.record") << Kind::File << ".Game.record" << regular;
        QTest::newRow("Chinese") << QStringLiteral("记事本.record").toUtf8() << Kind::File
                                 << QStringLiteral("记事本.record") << regular;
        QTest::newRow("link") << QByteArray("Game.record") << Kind::Link << "Game.record" << notRegular;
        // The entry itself is there, so the answer is NotRegular. A check that followed the link
        // would find nothing and call it missing.
        QTest::newRow("dangling link") << QByteArray("Game.record") << Kind::DanglingLink << "Game.record"
                                       << notRegular;
        QTest::newRow("folder") << QByteArray("Game.record") << Kind::Folder << "Game.record" << notRegular;
        QTest::newRow("FIFO") << QByteArray("Game.record") << Kind::Fifo << "Game.record" << notRegular;
        QTest::newRow("missing") << QByteArray("Game.record") << Kind::File << "Other.record" << notListed;
        QTest::newRow("other case") << QByteArray("Game.record") << Kind::File << "GAME.record" << notListed;
    }

    void stepFiles()
    {
        QFETCH(QByteArray, name);
        QFETCH(Kind, kind);
        QFETCH(QString, asked);
        QFETCH(int, seen);
        QVERIFY(make(name, kind));
        const RecordDirectoryListing listing = RecordDirectoryListing::read(TestEnv::recordDirectory());
        // The full path goes through entryNameOf() first, so the row covers both the conversion
        // and the lookup.
        QCOMPARE(int(listing.stepFile(listing.entryNameOf(TestEnv::recordDirectory() + asked))), seen);
    }

    void pathsElsewhereHaveNoEntryName()
    {
        const RecordDirectoryListing listing = RecordDirectoryListing::read(TestEnv::recordDirectory());
        QVERIFY(listing.entryNameOf(QStringLiteral("/tmp/Game.record")).isEmpty());
        // The directory is empty here, so the name comes from the path alone and says nothing
        // about whether the entry exists.
        QCOMPARE(listing.entryNameOf(TestEnv::recordDirectory() + "Game.record"), QByteArray("Game.record"));
    }

    // Thousands of descriptions are dated by several threads; the order is that of their times,
    // equal times by name.
    void manyDescriptionsComeNewestFirst()
    {
        struct Dated {
            QString name;
            qint64 ns;
        };
        std::vector<Dated> expected;
        for (int i = 0; i < 3000; ++i) {
            const QByteArray name = QByteArray::number(i) + ".config";
            QVERIFY(make(name, Kind::File));
            // Some share a time to the nanosecond.
            const struct timespec time {
                // The seconds repeat after 1000 rounds and 1000 is even, so i, i + 1000 and i +
                // 2000 share both parts. 1, 1001 and 2001 all get second 1700000919 and 500 ns.
                1700000000 + (i * 7919) % 1000, (i % 2) * 500
            };
            const struct timespec times[2] = {time, time};
            QVERIFY(::utimensat(AT_FDCWD, (encodedRecordDirectory() + name).constData(), times, 0) == 0);
            expected.push_back({QString::fromLatin1(name), qint64(time.tv_sec) * 1000000000 + time.tv_nsec});
        }
        // Ties are ordered as text, not as numbers: 1.config, 1001.config, 2001.config, because
        // the dot sorts before the digits.
        std::sort(expected.begin(), expected.end(),
                  [](const Dated& a, const Dated& b) { return a.ns != b.ns ? a.ns > b.ns : a.name < b.name; });
        const RecordDirectoryListing listing = RecordDirectoryListing::read(TestEnv::recordDirectory());
        const std::vector<RecordDirectoryListing::Description>& listed = listing.descriptionsNewestFirst();
        // A differing size ends the test here, which keeps the index into expected within range
        // below.
        QCOMPARE(listed.size(), expected.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            QCOMPARE(listed[i].name, expected[i].name);
            QVERIFY(listed[i].identified);
            QCOMPARE(listed[i].identity.modifiedNs, expected[i].ns);
        }
    }

    void unreadableDirectoryListsNothing()
    {
        // A description in the real directory shows that a failed read does not fall back to it.
        QVERIFY(make("Game.config", Kind::File));
        const RecordDirectoryListing listing = RecordDirectoryListing::read(TestEnv::recordDirectory() + "missing/");
        QVERIFY(listing.descriptionsNewestFirst().empty());
        QVERIFY(listing.sidecarNames().isEmpty());
    }
};

TARVIK_TEST_MAIN(TestRecordDirectoryListing)
#include "tst_recorddirectorylisting.moc"
