// Captures that meet a broken record directory or a full disk: whatever happens, the capture ends,
// reports EMPTY_RECORD when it could not write its record, and every record that was there before
// is still whole and listed.
#include "faultfixture.h"
#include "filesizelimit.h"
#include "hostwindow.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "record/recordthread.h"
#include "testenv.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtTest/QtTest>

#include <sys/stat.h>

namespace {

const QString package = QStringLiteral("com.example.notes");

struct Capture {
    HostWindow window;
    RecordThread thread;
    QStringList written;
    bool finished = false;

    Capture()
    {
        thread.setPackageName(package);
        thread.setAppName(QStringLiteral("Notes"));
        thread.setResolution(720, 1280);
        thread.setMainUI(&window);
        QObject::connect(
            &thread, &RecordThread::sigFileWritten, &window, [this](const QString& path) { written << path; },
            Qt::QueuedConnection);
        QObject::connect(
            &thread, &QThread::finished, &window, [this] { finished = true; }, Qt::QueuedConnection);
        thread.setFilePath(TestEnv::recordDirectory());
    }

    bool waitForStart()
    {
        return QTest::qWaitFor([this] { return window.count(START_WORKING) > 0 || finished; }, 30000)
            && window.count(START_WORKING) > 0;
    }

    bool stop()
    {
        thread.stopRecord();
        return QTest::qWaitFor([this] { return finished; }, 30000);
    }

    // One capture of one event for the app, its reports delivered.
    bool recordOneEvent(const QString& appName)
    {
        thread.setAppName(appName);
        thread.setFilePath(TestEnv::recordDirectory());
        thread.start();
        if (!waitForStart())
            return false;
        thread.pollingEvent(1, 2, 3, 4);
        const bool stopped = stop();
        QCoreApplication::processEvents();
        return stopped;
    }
};

bool isListed(const QString& description)
{
    for (const RecordStore::RecordSummary& record : RecordStore::scanRecordDirectory()) {
        if (record.descriptionPath == description)
            return true;
    }
    return false;
}

QString recordDirectoryPath()
{
    QString path = TestEnv::recordDirectory();
    path.chop(1);
    return path;
}

} // namespace

class TestFaultsCapture : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void cleanup()
    {
        // A fault may leave the directory locked or replaced; the next test starts from a fresh one.
        chmod(QFile::encodeName(recordDirectoryPath()).constData(), 0755);
        QFile::remove(recordDirectoryPath());
    }

    // The fault strikes before the capture starts or while it runs (after START_WORKING).
    void brokenRecordDirectory_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("whileRunning");
        QTest::addColumn<bool>("recordWritten");

        QTest::newRow("read-only before the start") << "read-only" << false << false;
        QTest::newRow("missing before the start") << "missing" << false << true;
        QTest::newRow("missing during the capture") << "missing" << true << true;
        QTest::newRow("replaced by a file before the start") << "file" << false << false;
        QTest::newRow("replaced by a file during the capture") << "file" << true << false;
    }

    void brokenRecordDirectory()
    {
        QFETCH(QString, fault);
        QFETCH(bool, whileRunning);
        QFETCH(bool, recordWritten);

        // Records survive only where the directory does.
        const bool keepsRecords = fault == QLatin1String("read-only");
        KeptRecords kept(TestEnv::recordDirectory(), keepsRecords ? 3 : 0);
        QVERIFY(kept.written());
        const QByteArray blocker("not a directory");

        auto strike = [&] {
            if (fault == QLatin1String("read-only")) {
                QCOMPARE(chmod(QFile::encodeName(recordDirectoryPath()).constData(), 0555), 0);
                return;
            }
            QVERIFY(QDir(TestEnv::recordDirectory()).removeRecursively());
            if (fault == QLatin1String("file"))
                QVERIFY(writeBytes(recordDirectoryPath(), blocker));
        };

        Capture capture;
        if (!whileRunning)
            strike();
        if (fault == QLatin1String("read-only")) {
            // The capture thread is created here and keeps the unprivileged file access for its life.
            UnprivilegedFiles unprivileged;
            QVERIFY(unprivileged.isActive());
            capture.thread.start();
        } else {
            capture.thread.start();
        }
        if (whileRunning) {
            QVERIFY(capture.waitForStart());
            capture.thread.pollingEvent(1, 2, 3, 4);
            strike();
        } else if (recordWritten) {
            QVERIFY(capture.waitForStart());
            capture.thread.pollingEvent(1, 2, 3, 4);
        }
        QVERIFY(capture.stop());
        QCoreApplication::processEvents();

        QCOMPARE(capture.window.count(EMPTY_RECORD), recordWritten ? 0 : 1);
        QCOMPARE(capture.window.count(STOP_RECORDING), recordWritten ? 1 : 0);
        QCOMPARE(capture.written.size(), recordWritten ? 1 : 0);
        chmod(QFile::encodeName(recordDirectoryPath()).constData(), 0755);
        if (recordWritten)
            QVERIFY(isListed(capture.written.first()));
        if (fault == QLatin1String("file"))
            QCOMPARE(readFile(recordDirectoryPath()), blocker);
        QCOMPARE(kept.damage(), QString());
        for (const QString& description : kept.descriptions())
            QVERIFY(isListed(description));
        if (!recordWritten && keepsRecords)
            QCOMPARE(folderEntries(TestEnv::recordDirectory()).size(), 6);
    }

    // A display name is no file name: a "/" in it must neither lose the capture nor place it
    // outside the record directory.
    void appNamesThatLookLikePaths_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("baseName");

        QTest::newRow("slash") << "AC/DC Radio"
                               << "AC_DC Radio操作录制";
        QTest::newRow("climbing out") << "../../escape"
                                      << "_._.._escape操作录制";
        QTest::newRow("hidden") << ".secret"
                                << "_secret操作录制";
        QTest::newRow("NUL") << QStringLiteral("Nu") + QChar(0) + QStringLiteral("ll") << "Nu_ll操作录制";
    }

    void appNamesThatLookLikePaths()
    {
        QFETCH(QString, appName);
        QFETCH(QString, baseName);

        Capture capture;
        QVERIFY(capture.recordOneEvent(appName));

        QCOMPARE(capture.written, QStringList{TestEnv::recordDirectory() + baseName + QStringLiteral(".config")});
        QVERIFY(isListed(capture.written.first()));
        QCOMPARE(folderEntries(TestEnv::recordDirectory()),
                 QStringList({baseName + QStringLiteral(".config"), baseName + QStringLiteral(".record")}));
    }

    // Two captures of apps with the same display name choose the same free name before either
    // has created its file: the one that comes second takes the next free name.
    void sameNameChosenByTwoCaptures()
    {
        Capture first;
        Capture second;
        QCOMPARE(first.thread.recordingPath(), second.thread.recordingPath());
        first.thread.start();
        second.thread.start();
        QVERIFY(first.waitForStart());
        QVERIFY(second.waitForStart());
        first.thread.pollingEvent(1, 2, 3, 4);
        second.thread.pollingEvent(5, 6, 7, 8);
        QVERIFY(first.stop());
        QVERIFY(second.stop());
        QCoreApplication::processEvents();

        QStringList written = first.written + second.written;
        written.sort();
        const QString dir = TestEnv::recordDirectory();
        QCOMPARE(written,
                 QStringList(
                     {dir + QStringLiteral("Notes操作录制(1).config"), dir + QStringLiteral("Notes操作录制.config")}));
        QCOMPARE(first.window.count(EMPTY_RECORD) + second.window.count(EMPTY_RECORD), 0);
        for (const QString& description : written)
            QVERIFY(isListed(description));
    }

    // A long display name is shortened in the file names, on a character boundary, so that every
    // name the pair needs fits; the description keeps the whole name.
    void longAppNames_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::newRow("two-byte characters") << QString(116, QChar(0x00e9)) + QLatin1Char('a');
        QTest::newRow("three-byte characters") << QString(80, QChar(0x7b14));
        QTest::newRow("four-byte characters")
            << QString::fromUtf8(QByteArray(60, 'x').replace('x', "\xf0\x9f\x8e\xb5"));
        QTest::newRow("ASCII") << QString(250, QLatin1Char('n'));
    }

    void longAppNames()
    {
        QFETCH(QString, appName);
        for (int round = 0; round < 2; ++round) {
            Capture capture;
            QVERIFY(capture.recordOneEvent(appName));
            QCOMPARE(capture.window.count(STOP_RECORDING), 1);
            QCOMPARE(capture.written.size(), 1);
            QVERIFY(isListed(capture.written.first()));
            const QJsonObject description = QJsonDocument::fromJson(readFile(capture.written.first())).object();
            QCOMPARE(description.value(keyName).toString(), appName);
            const QString fileName = QFileInfo(capture.written.first()).fileName();
            QVERIFY(QFile::encodeName(fileName).size() <= 255 - 7);
            const QString base = fileName.left(fileName.indexOf(QStringLiteral("操作录制")));
            QVERIFY2(appName.startsWith(base) && !base.isEmpty(), qPrintable(fileName));
            QVERIFY(!base.back().isHighSurrogate());
        }
        QCOMPARE(folderEntries(TestEnv::recordDirectory()).size(), 4);
    }

    // The disk fills (the file size limit is reached) while the capture writes its steps, or
    // after them while it writes the description. What reached the step file is kept: written as
    // a record at once, or made one by the next scan.
    void diskFillsWhileWriting_data()
    {
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("fullFromTheStart");
        QTest::addColumn<int>("keptSteps");
        QTest::addColumn<bool>("writtenAtOnce");

        QTest::newRow("steps, a torn one cut off") << 1000 << 4100 << true << 256 << true;
        QTest::newRow("description") << 1 << 64 << false << 1 << false;
    }

    void diskFillsWhileWriting()
    {
        QFETCH(int, events);
        QFETCH(int, limit);
        QFETCH(bool, fullFromTheStart);
        QFETCH(int, keptSteps);
        QFETCH(bool, writtenAtOnce);

        KeptRecords kept(TestEnv::recordDirectory(), 3);

        QVERIFY(kept.written());
        Capture capture;
        QScopedPointer<FileSizeLimit> full;
        if (fullFromTheStart)
            full.reset(new FileSizeLimit(rlim_t(limit)));
        capture.thread.start();
        QVERIFY(capture.waitForStart());
        for (int i = 0; i < events; ++i)
            capture.thread.pollingEvent(1, 2, i, 4);
        if (fullFromTheStart) {
            QVERIFY(QTest::qWaitFor([&] { return capture.finished; }, 30000));
        } else {
            full.reset(new FileSizeLimit(rlim_t(limit)));
            QVERIFY(capture.stop());
        }
        full.reset();
        QCoreApplication::processEvents();

        const QString stepFile = capture.thread.recordingPath();
        const QString description = RecordFiles::descriptionOf(stepFile);
        QCOMPARE(capture.window.count(EMPTY_RECORD), 0);
        QCOMPARE(capture.window.count(STOP_RECORDING), 1);
        QCOMPARE(capture.written.size(), writtenAtOnce ? 1 : 0);
        QVERIFY(isListed(description));
        QCOMPARE(QFileInfo(stepFile).size(), qint64(keptSteps) * 16);
        QCOMPARE(readFile(stepFile).mid(4, 4), QByteArray("\0\0\0\0", 4));
        QCOMPARE(kept.damage(), QString());
        for (const QString& path : kept.descriptions())
            QVERIFY(isListed(path));
        QCOMPARE(folderEntries(TestEnv::recordDirectory()).size(), 8);
    }
};

TARVIK_TEST_MAIN(TestFaultsCapture)
#include "tst_faults_capture.moc"
