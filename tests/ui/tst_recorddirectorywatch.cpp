// The record list's watch of the disk alone: changes of the record directory coalesced into one
// look, a stream of them still looked at, and a listed description the look no longer finds
// reported gone, once.
#include "recordfixture.h"
#include "testenv.h"

#include "record/recordfiles.h"
#include "ui/recorddirectorywatch.h"
#include "ui/recordentry.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>

namespace {

const int waitMs = 5000;

struct Watch {
    QFileSystemWatcher watcher;
    RecordEntries entries;
    RecordDirectoryWatch watch;
    QSignalSpy listings{&watch, &RecordDirectoryWatch::listingDue};
    QSignalSpy gone{&watch, &RecordDirectoryWatch::descriptionGone};

    explicit Watch(RecordDirectoryWatch::Timing timing)
        : watch(&watcher, &entries, timing)
    {
    }
};

} // namespace

class TestRecordDirectoryWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void changesAreOneLook_data();
    void changesAreOneLook();
    void steadyStreamIsStillLookedAt();
    void otherDirectoryIsNoLook();
    void fileCopiedInIsLookedAt();
    void listedGoneIsReportedOnce_data();
    void listedGoneIsReportedOnce();
    void backMeanwhileIsNotReported();
    void directoryMadeAgainIsWatchedAgain();
};

void TestRecordDirectoryWatch::init()
{
    QVERIFY(TestEnv::resetRecordDirectory());
}

void TestRecordDirectoryWatch::changesAreOneLook_data()
{
    QTest::addColumn<int>("changes");
    QTest::newRow("one change") << 1;
    QTest::newRow("a burst of changes") << 50;
}

void TestRecordDirectoryWatch::changesAreOneLook()
{
    QFETCH(int, changes);
    Watch w({100, 60000});
    for (int i = 0; i < changes; ++i)
        w.watch.handleDirectoryChanged(RecordFiles::recordDirectory());
    QVERIFY(w.watch.isListingPending());
    QCOMPARE(w.listings.count(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(w.listings.count(), 1, waitMs);
    QVERIFY(!w.watch.isListingPending());
}

void TestRecordDirectoryWatch::steadyStreamIsStillLookedAt()
{
    // Changes closer together than the quiet time would hold the look off for as long as they
    // come: the longest wait ends that.
    Watch w({200, 400});
    QTimer stream;
    int streamed = 0;
    connect(&stream, &QTimer::timeout, this, [&] {
        ++streamed;
        w.watch.handleDirectoryChanged(RecordFiles::recordDirectory());
    });
    stream.start(20);
    QTRY_VERIFY_WITH_TIMEOUT(w.listings.count() >= 1, waitMs);
    stream.stop();
    QVERIFY(streamed > 1);
}

void TestRecordDirectoryWatch::otherDirectoryIsNoLook()
{
    // Another directory under watch is nothing to the list, and nothing of it is watched.
    const QString other = QCoreApplication::applicationDirPath() + QStringLiteral("/elsewhere");
    QDir(other).removeRecursively();
    QVERIFY(QDir().mkpath(other));
    QFile file(other + QStringLiteral("/notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    Watch w({100, 2000});
    w.watch.handleDirectoryChanged(other);
    QVERIFY(!w.watch.isListingPending());
    QVERIFY(w.watcher.files().isEmpty());
}

void TestRecordDirectoryWatch::fileCopiedInIsLookedAt()
{
    Watch w({100, 2000});
    w.watch.start();
    QVERIFY(w.watcher.directories().contains(RecordFiles::recordDirectory()));
    QFile file(RecordFiles::recordDirectory() + QStringLiteral("Copied.config"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(w.listings.count(), 1, waitMs);

    // Stopped, the list hears nothing more, though the watcher still reports.
    w.watch.stop();
    QSignalSpy reported(&w.watcher, SIGNAL(directoryChanged(QString)));
    QVERIFY(QFile::remove(file.fileName()));
    QTRY_VERIFY_WITH_TIMEOUT(reported.count() >= 1, waitMs);
    QVERIFY(!w.watch.isListingPending());
    QCOMPARE(w.listings.count(), 1);
}

void TestRecordDirectoryWatch::listedGoneIsReportedOnce_data()
{
    // Files of the record directory: listed as entries, on disk, seen by the look's listing, and
    // the listed ones to be reported gone.
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("onDisk");
    QTest::addColumn<QStringList>("inListing");
    QTest::addColumn<QStringList>("gone");
    QTest::newRow("description removed") << QStringList{"Game.config"} << QStringList{"Game.record"} << QStringList()
                                         << QStringList{"Game.config"};
    QTest::newRow("renamed away") << QStringList{"Game.config"} << QStringList{"Moved.config", "Game.record"}
                                  << QStringList{"Moved.config"} << QStringList{"Game.config"};
    QTest::newRow("description named like a step file")
        << QStringList{"Game.record.config"} << QStringList{"Game.record"} << QStringList()
        << QStringList{"Game.record.config"};
    // A step file that goes must not take its description along.
    QTest::newRow("step file removed") << QStringList{"Game.config"} << QStringList{"Game.config"}
                                       << QStringList{"Game.config"} << QStringList();
    // A listing taken while a description is replaced may miss it.
    QTest::newRow("there but missed by the listing")
        << QStringList{"Game.config"} << QStringList{"Game.config"} << QStringList() << QStringList();
    QTest::newRow("two gone among four") << QStringList{"A.config", "B.config", "C.config", "D.config"}
                                         << QStringList{"A.config", "C.config"} << QStringList{"A.config", "C.config"}
                                         << QStringList{"B.config", "D.config"};
    QTest::newRow("gone but not listed") << QStringList() << QStringList() << QStringList() << QStringList();
}

void TestRecordDirectoryWatch::listedGoneIsReportedOnce()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, onDisk);
    QFETCH(QStringList, inListing);
    QFETCH(QStringList, gone);
    const QString directory = RecordFiles::recordDirectory();
    for (const QString& name : qAsConst(onDisk)) {
        QFile file(directory + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QSet<QString> listing;
    for (const QString& name : qAsConst(inListing))
        listing.insert(directory + name);
    Watch w({100, 2000});
    for (const QString& name : qAsConst(listed))
        w.entries.add(directory + name, RecordEntryInfo());
    auto reported = [&w] {
        QStringList paths;
        for (const QList<QVariant>& signal : qAsConst(w.gone))
            paths << signal.at(0).toString();
        return paths;
    };
    QStringList expected;
    for (const QString& name : qAsConst(gone))
        expected << directory + name;

    w.watch.reportGoneDescriptions(listing);
    QCOMPARE(reported(), expected);
    // The list kept them (as it does when their removal fails): the next look says nothing new.
    w.watch.reportGoneDescriptions(listing);
    QCOMPARE(reported(), expected);
    QVERIFY(!w.watch.isListingPending());

    // Back on disk and gone once more: that is news again.
    for (const QString& path : qAsConst(expected)) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    w.watch.reportGoneDescriptions(listing);
    QCOMPARE(reported(), expected);
    for (const QString& path : qAsConst(expected))
        QVERIFY(QFile::remove(path));
    w.watch.reportGoneDescriptions(listing);
    QCOMPARE(reported(), expected + expected);
}

void TestRecordDirectoryWatch::backMeanwhileIsNotReported()
{
    // The list deletes what it hears has gone: a description put back while it dropped another
    // entry is not reported, and is still on disk afterwards.
    const QString directory = RecordFiles::recordDirectory();
    const QString first = directory + QStringLiteral("A.config");
    const QString back = directory + QStringLiteral("B.config");
    Watch w({100, 2000});
    w.entries.add(first, RecordEntryInfo());
    w.entries.add(back, RecordEntryInfo());
    connect(&w.watch, &RecordDirectoryWatch::descriptionGone, this, [&](const QString& path) {
        if (path == first)
            QVERIFY(writeBytes(back, QByteArray("{}")));
    });
    w.watch.reportGoneDescriptions({});
    QCOMPARE(w.gone.count(), 1);
    QCOMPARE(w.gone.at(0).at(0).toString(), first);
    QVERIFY(QFileInfo::exists(back));

    // Gone again later, it is news.
    QVERIFY(QFile::remove(back));
    w.watch.reportGoneDescriptions({});
    QCOMPARE(w.gone.count(), 2);
    QCOMPARE(w.gone.at(1).at(0).toString(), back);
}

void TestRecordDirectoryWatch::directoryMadeAgainIsWatchedAgain()
{
    const QString directory = RecordFiles::recordDirectory();
    Watch w({100, 2000});
    w.watch.start();
    QVERIFY(QDir(directory).removeRecursively());
    QTRY_COMPARE_WITH_TIMEOUT(w.listings.count(), 1, waitMs);
    QVERIFY(!w.watcher.directories().contains(directory));

    // The look's scan makes the directory again before it reports.
    QVERIFY(RecordFiles::ensureRecordDirectory());
    w.watch.reportGoneDescriptions({});
    QCOMPARE(w.watcher.directories(), QStringList{directory});
    QFile file(directory + QStringLiteral("Copied.config"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(w.listings.count(), 2, waitMs);
}

TARVIK_TEST_MAIN(TestRecordDirectoryWatch)
#include "tst_recorddirectorywatch.moc"
