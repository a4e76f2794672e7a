// The replay settings panel applying to a description that changed after the panel loaded it:
// made read-only, deleted, or replaced by something else. Applying never hangs, never brings a
// deleted description back, writes nothing into what is not a description, and leaves every other
// record as it was.
#include "faultfixture.h"
#include "logcapture.h"
#include "testenv.h"
#include "ui/recordconfigdialog.h"

#include <QtCore/QDir>
#include <QtTest/QtTest>
#include <QtWidgets/QSpinBox>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

// Changes a record's description on disk after the settings panel has loaded it, then applies the
// panel and checks both the file and the log. The data-driven test makes one change per row and
// compares the path before and after applying, while two bystander records are checked for damage
// at the end. The last test does the same against a thread that keeps swapping the path during
// 2000 applies. Each test starts from a reset record directory, so the description is written
// first, loaded with setFileName second and disturbed third.
class TestFaultsPanel : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void descriptionChangedBetweenLoadAndApply_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("logLine");

        QTest::newRow("made read-only") << "read-only"
                                        << "File write error!";
        QTest::newRow("deleted") << "deleted"
                                 << "Read file error!";
        QTest::newRow("replaced by a directory") << "directory"
                                                 << "Open file error!";
        QTest::newRow("replaced by a FIFO") << "fifo"
                                            << "Open file error!";
        QTest::newRow("replaced by garbage") << "garbage"
                                             << "Parse json file error";
        QTest::newRow("replaced by an array") << "array"
                                              << "Parse json file error";
        // An empty log line marks the row where applying is expected to succeed, which sends the
        // test into its JSON comparison instead of the unchanged-file checks.
        QTest::newRow("replaced by another record's") << "another" << QString();
    }

    void descriptionChangedBetweenLoadAndApply()
    {
        QFETCH(QString, fault);
        QFETCH(QString, logLine);

        KeptRecords kept(TestEnv::recordDirectory(), 2);

        QVERIFY(kept.written());
        const QString description = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Game"),
                                                    {{3, 57, 1, 1000, 1}}, 2000);
        QVERIFY(!description.isEmpty());
        RecordConfigDialog panel;
        panel.setFileName(description);
        // Set after loading, so the 7 exists only in the panel until it is applied. The successful
        // row looks for it under repeatTimes.
        panel.findChild<QSpinBox*>(QStringLiteral("spinBoxLoopRun"))->setValue(7);

        const QByteArray native = QFile::encodeName(description);
        if (fault == QLatin1String("read-only")) {
            QCOMPARE(chmod(native.constData(), 0444), 0);
        } else if (fault != QLatin1String("garbage") && fault != QLatin1String("array")) {
            // The old file has to go first, because mkfifo and QFile::copy both refuse a path that
            // exists. The "deleted" row matches none of the branches below and so leaves the path
            // empty.
            QVERIFY(QFile::remove(description));
            if (fault == QLatin1String("directory"))
                QVERIFY(QDir().mkpath(description));
            else if (fault == QLatin1String("fifo"))
                QCOMPARE(mkfifo(native.constData(), 0644), 0);
            else if (fault == QLatin1String("another"))
                QVERIFY(QFile::copy(kept.descriptions().first(), description));
        } else {
            // The array is valid JSON but not an object; the other text is an object cut off
            // inside its first value.
            QVERIFY(writeBytes(description, fault == QLatin1String("array") ? "[1, 2]" : "{\"repeatTimes\": \x01"));
        }
        const QFileInfo before(description);
        // Only a regular file is read. Opening a FIFO for reading would block until a writer came
        // along.
        const QByteArray contentsBefore = before.isFile() ? readFile(description) : QByteArray();

        LogCapture log;
        panel.applySettings();

        if (!logLine.isEmpty()) {
            QVERIFY2(log.contains(logLine), qPrintable(log.lines().join(QLatin1Char('|'))));
            // A second QFileInfo is needed because the first may answer from what it cached before
            // the apply.
            const QFileInfo after(description);
            QCOMPARE(after.exists(), before.exists());
            QCOMPARE(after.isDir(), before.isDir());
            QCOMPARE(after.isFile(), before.isFile());
            if (after.isFile())
                QCOMPARE(readFile(description), contentsBefore);
        } else {
            // The panel edits whatever description is at its path, and only its replay keys.
            QJsonObject expected = QJsonDocument::fromJson(contentsBefore).object();
            // Starting from the copied record and replacing one key means that any other key the
            // panel altered, added or dropped fails the comparison. Key order and spacing do not
            // matter to it.
            expected.insert(QStringLiteral("repeatTimes"), 7);
            QCOMPARE(QJsonDocument::fromJson(readFile(description)).object(), expected);
        }
        // Gives the read-only file its write permission back. The result is ignored because in the
        // "deleted" row nothing is at the path.
        chmod(native.constData(), 0644);
        QCOMPARE(kept.damage(), QString());
    }

    // Another process swaps the description for a link to a file outside, and back, again and
    // again, while the host applies settings: the file outside is never written.
    void linkSwappedInWhileApplying()
    {
        const QString description = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Game"),
                                                    {{3, 57, 1, 1000, 1}}, 2000);
        QVERIFY(!description.isEmpty());
        const QString outside = QDir::homePath() + QStringLiteral("/outside.txt");
        QVERIFY(writeBytes(outside, "not a record"));
        const QByteArray genuine = readFile(description);
        RecordConfigDialog panel;
        panel.setFileName(description);

        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        // The thread uses this function's locals by reference, so it must be joined before they
        // go. No check that could return early stands between here and the join, as destroying a
        // joinable std::thread ends the program.
        std::thread swapper([&] {
            const QByteArray target = QFile::encodeName(description);
            const QByteArray link = target + ".link";
            const QByteArray plain = target + ".plain";
            const QByteArray outsideName = QFile::encodeName(outside);
            while (!stop) {
                ::unlink(link.constData());
                // The link is made under its own name and then renamed over the description. A
                // rename replaces its target in one step, so the swapper never leaves a gap at the
                // path.
                if (::symlink(outsideName.constData(), link.constData()) == 0)
                    ::rename(link.constData(), target.constData());
                const int fd = ::open(plain.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0) {
                    const ssize_t written = ::write(fd, genuine.constData(), size_t(genuine.size()));
                    ::close(fd);
                    // Only a completely written copy is moved into place, so the panel is not
                    // handed a description cut short by the swapper.
                    if (written == genuine.size())
                        ::rename(plain.constData(), target.constData());
                }
                ++swaps;
            }
        });
        for (int apply = 0; apply < 2000; ++apply) {
            // Runs through 1 to 9 and starts over: apply 8 gives 9, apply 9 gives 1. Successive
            // applies therefore always carry a different value.
            panel.findChild<QSpinBox*>(QStringLiteral("spinBoxLoopRun"))->setValue(1 + apply % 9);
            panel.applySettings();
        }
        // Must come before the join, which would otherwise wait forever on the swapper's loop.
        stop = true;
        swapper.join();
        QVERIFY(swaps > 0);
        QCOMPARE(readFile(outside), QByteArray("not a record"));
        // isFile follows links, so a link has to be ruled out separately.
        QVERIFY(QFileInfo(outside).isFile() && !QFileInfo(outside).isSymLink());
    }
};

TARVIK_TEST_MAIN(TestFaultsPanel)
#include "tst_faults_panel.moc"
