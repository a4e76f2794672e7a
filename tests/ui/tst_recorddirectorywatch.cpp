// The record list's watch of the disk alone: changes of the record directory coalesced into one
// look, a stream of them still looked at, and a description or step file gone reported by its
// description.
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
    RecordEntries entries{&watcher};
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
    void goneIsReportedByItsDescription_data();
    void goneIsReportedByItsDescription();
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
    // Another directory under watch has its files watched instead.
    const QString other = QCoreApplication::applicationDirPath() + QStringLiteral("/elsewhere");
    QDir(other).removeRecursively();
    QVERIFY(QDir().mkpath(other));
    QFile file(other + QStringLiteral("/notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    Watch w({100, 2000});
    w.watch.handleDirectoryChanged(other);
    QVERIFY(!w.watch.isListingPending());
    QVERIFY(w.watcher.files().contains(QFileInfo(file).absoluteFilePath()));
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

void TestRecordDirectoryWatch::goneIsReportedByItsDescription_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("description");
    QTest::newRow("description") << "Game.config"
                                 << "Game.config";
    QTest::newRow("step file") << "Game.record"
                               << "Game.config";
    QTest::newRow("description named like a step file") << "Game.record.config"
                                                        << "Game.record.config";
}

void TestRecordDirectoryWatch::goneIsReportedByItsDescription()
{
    QFETCH(QString, file);
    QFETCH(QString, description);
    const QString directory = RecordFiles::recordDirectory();
    Watch w({100, 2000});
    w.watch.handleFileChanged(directory + file);
    QCOMPARE(w.gone.count(), 1);
    QCOMPARE(w.gone.at(0).at(0).toString(), directory + description);
    QVERIFY(!w.watch.isListingPending());
}

TARVIK_TEST_MAIN(TestRecordDirectoryWatch)
#include "tst_recorddirectorywatch.moc"
