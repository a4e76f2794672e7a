// A host installed where its user may not write (the package puts it in /usr/bin): its records
// go to the user's data location, and capture and list agree on it. The host here is a copy of
// this program in a read-only folder, run with the file access of the user "nobody".
#include "faultfixture.h"
#include "logcapture.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "record/recordthread.h"
#include "testenv.h"

#include <QtCore/QDirIterator>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <sys/stat.h>

namespace {

// The parent passes this switch to the copied program, and the main macro at the end receives the
// same constant, so both sides stay in step.
const char* const childSwitch = "--child-installed-host";

// Prints the record directory, captures one event there as a recording run does, and prints how
// many records the list then finds.
int installedHost(int argc, char** argv)
{
    // Comes first, because both the choice of directory and the capture depend on what this
    // process may write, and it lasts until the function returns. Root would not be stopped by a
    // read-only folder. Exit code 2 makes the parent's check for 0 fail when the switch did not
    // work.
    UnprivilegedFiles unprivileged;
    if (!unprivileged.isActive())
        return 2;
    QCoreApplication app(argc, argv);
    const QString directory = RecordFiles::recordDirectory();
    std::printf("directory %s\n", qPrintable(directory));
    {
        // The event goes in between start() and stopRecord(), and wait() holds until the thread
        // has ended. The scope then destroys the capture before the list is scanned, so the scan
        // meets a finished recording.
        RecordThread capture;
        capture.setAppName(QStringLiteral("Notes"));
        capture.setFilePath(directory);
        capture.start();
        capture.pollingEvent(1, 2, 3, 4);
        capture.stopRecord();
        capture.wait();
    }
    // The scan is not told the directory. It finds the record only if it arrives at the same place
    // as the capture did.
    std::printf("listed %d\n", RecordStore::scanRecordDirectory().size());
    return 0;
}

} // namespace

class TestRecordDirectory : public QObject
{
    Q_OBJECT

private slots:
    void unwritableApplicationDirectory()
    {
        QTemporaryDir top;
        QVERIFY(top.isValid());
        const QString appDir = top.path() + QStringLiteral("/app");
        const QString home = top.path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(appDir));
        QVERIFY(QDir().mkpath(home));
        // QTemporaryDir makes its folder accessible to the owner alone. The child works as another
        // user, who has to pass through it to reach the program and the home folder.
        QCOMPARE(chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
        // The child must be able to create its data folders in a home it does not own.
        QCOMPARE(chmod(QFile::encodeName(home).constData(), 0777), 0);
        const QString program = appDir + QStringLiteral("/installed-host");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QCOMPARE(chmod(QFile::encodeName(program).constData(), 0755), 0);
        // Taking away write permission has to follow the copy, which needs to write into this
        // folder.
        QCOMPARE(chmod(QFile::encodeName(appDir).constData(), 0555), 0);

        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        // A data home inherited from the tester's environment would win over HOME and lead the
        // records out of the temporary tree.
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        host.setProcessEnvironment(environment);
        // Log output on standard error passes through to the console, so it cannot mix with the
        // lines parsed below.
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(program, {QLatin1String(childSwitch)});
        QVERIFY(host.waitForFinished(30000));
        // Checked before the exit code, which has no meaning after a crash.
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 0);
        const QStringList lines = QString::fromLocal8Bit(host.readAllStandardOutput()).split(QLatin1Char('\n'));

        // value() gives an empty string when the child printed nothing, so the next check fails
        // cleanly instead of reading out of range.
        const QString directory = lines.value(0).mid(QStringLiteral("directory ").size());
        QVERIFY2(directory.startsWith(home + QLatin1Char('/')) && directory.endsWith(QStringLiteral("/record/")),
                 qPrintable(directory));
        QVERIFY(QFileInfo(directory + QStringLiteral("Notes操作录制.config")).isFile());
        // The single event accounts for all 16 bytes, so a lost or doubled event would show in the
        // size.
        QCOMPARE(QFileInfo(directory + QStringLiteral("Notes操作录制.record")).size(), qint64(16));
        QCOMPARE(lines.value(1), QStringLiteral("listed 1"));
        // The program's folder must hold nothing but the copy, not even an empty folder from an
        // attempt to record there.
        QCOMPARE(QDir(appDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"installed-host"});
        // Gives the owner write permission back, so that QTemporaryDir can empty the folder when
        // it goes out of scope.
        chmod(QFile::encodeName(appDir).constData(), 0755);
    }

    // Where a program in a folder keeps its records, with "usr" standing for the folder of
    // installed programs. This process is root here, so "installed" can only mean the prefix.
    void chosenDirectory_data()
    {
        QTest::addColumn<QString>("applicationDir");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("holdsRecords");
        QTest::addColumn<QString>("userDirectory");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("line");

        // "@" becomes the temporary folder, in the paths and in the expected log lines alike.
        const QString installed = QStringLiteral("Record directory @/usr/bin/config/record/ lies below an installed "
                                                 "program's folder, records are kept in @/data/record/");
        QTest::newRow("build tree keeps its own folder") << "@/build/bin"
                                                         << "@/usr" << false << "@/data/record/"
                                                         << "@/build/bin/config/record/" << QString();
        QTest::newRow("installed program uses the user's folder") << "@/usr/bin"
                                                                  << "@/usr" << false << "@/data/record/"
                                                                  << "@/data/record/" << installed;
        // Slashes at the end or doubled must change neither the match with the prefix nor the
        // answer: "@/data//record//" comes back as "@/data/record/", and the log line equals that
        // of the row above.
        QTest::newRow("installed, named with trailing slashes") << "@/usr/bin/"
                                                                << "@/usr/" << false << "@/data//record//"
                                                                << "@/data/record/" << installed;
        QTest::newRow("installed program whose folder holds records keeps them")
            << "@/usr/bin"
            << "@/usr" << true << "@/data/record/"
            << "@/usr/bin/config/record/" << QString();
        // "@/usrlocal" starts with the text "@/usr", so a bare text comparison would wrongly take
        // it for an installed program.
        QTest::newRow("a folder whose name only begins like the prefix is not below it")
            << "@/usrlocal/bin"
            << "@/usr" << false << "@/data/record/"
            << "@/usrlocal/bin/config/record/" << QString();
        QTest::newRow("installed and no user folder is refused")
            << "@/usr/bin"
            << "@/usr" << false << QString() << QString()
            << QStringLiteral("No record directory: @/usr/bin/config/record/ lies below an installed program's folder "
                              "and the user's data location is unknown (HOME unset); nothing is recorded");
    }

    void chosenDirectory()
    {
        QFETCH(QString, applicationDir);
        QFETCH(QString, prefix);
        QFETCH(bool, holdsRecords);
        QFETCH(QString, userDirectory);
        QFETCH(QString, expected);
        QFETCH(QString, line);
        QTemporaryDir top;
        QVERIFY(top.isValid());
        // Takes the text by value, since replace() changes the string in place.
        const auto at = [&](QString text) { return text.replace(QLatin1Char('@'), top.path()); };
        QVERIFY(QDir().mkpath(at(applicationDir)));
        // An empty file is enough: the name of an earlier record is what makes the folder count as
        // holding records.
        if (holdsRecords) {
            QVERIFY(QDir().mkpath(at("@/usr/bin/config/record")));
            QFile old(at("@/usr/bin/config/record/Old.config"));
            QVERIFY(old.open(QIODevice::WriteOnly));
        }
        // Taken after the setup, so that only changes made by the call can differ. Where the row
        // has no "@/usr" folder, both lists are empty.
        const QStringList prefixTreeBefore = treeOf(at("@/usr"));

        LogCapture log;
        const QString chosen = RecordFiles::chooseRecordDirectory(at(applicationDir), {at(prefix)}, at(userDirectory));
        QCOMPARE(chosen, at(expected));
        QCOMPARE(log.lines(), line.isEmpty() ? QStringList() : QStringList{at(line)});
        // Only the program's own folder was made above, so a chosen directory that exists was
        // created by the call, except in the row that holds records.
        if (!chosen.isEmpty())
            QVERIFY(QFileInfo(chosen).isDir());
        // Nothing is made below the installed programs' folder, whoever runs the program.
        QCOMPARE(treeOf(at("@/usr")), prefixTreeBefore);
    }

    // The user's data location as a clean absolute path, or none at all.
    void userDirectory_data()
    {
        // In the expected path, %1 stands for the application name, filled in by the test.
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("expected");

        QTest::newRow("data home ending in a slash") << "@/home"
                                                     << "@/data/"
                                                     << "@/data/%1/record/";
        QTest::newRow("data home with doubled slashes") << "@/home"
                                                        << "@//data//"
                                                        << "@/data/%1/record/";
        QTest::newRow("home only") << "@/home" << QString() << "@/home/.local/share/%1/record/";
        QTest::newRow("home ending in a slash") << "@/home/" << QString() << "@/home/.local/share/%1/record/";
        QTest::newRow("home unset, data home set") << QString() << "@/data"
                                                   << "@/data/%1/record/";
        QTest::newRow("home unset") << QString() << QString() << QString();
        // Neither the root as home nor a relative data home yields a place for records: the answer
        // is empty rather than a path like "/.local/share".
        QTest::newRow("home is the root") << "/" << QString() << QString();
        QTest::newRow("home unset, relative data home") << QString() << "data" << QString();
    }

    void userDirectory()
    {
        QFETCH(QString, home);
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, expected);
        QTemporaryDir top;
        QVERIFY(top.isValid());
        const auto at = [&](QString text) { return text.replace(QLatin1Char('@'), top.path()); };
        // The variables belong to the whole process. They are saved here and put back before the
        // first comparison, because a failing QCOMPARE leaves the function at once.
        const QByteArray homeBefore = qgetenv("HOME");
        const QByteArray xdgBefore = qgetenv("XDG_DATA_HOME");
        setOrUnset("HOME", at(home));
        setOrUnset("XDG_DATA_HOME", at(xdgDataHome));
        const QString answer = RecordFiles::userRecordDirectory();
        qputenv("HOME", homeBefore);
        setOrUnset("XDG_DATA_HOME", QString::fromLocal8Bit(xdgBefore));

        const QString application = QCoreApplication::applicationName();
        QCOMPARE(answer, expected.isEmpty() ? QString() : at(expected).arg(application));
        QVERIFY(!answer.contains(QStringLiteral("//")));
    }

private:
    // An empty value removes the variable instead of setting it to an empty text, which is how the
    // "unset" rows get their condition.
    static void setOrUnset(const char* name, const QString& value)
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }

    // Sorted, because QDirIterator promises no order and the lists are compared entry by entry.
    // Hidden entries count too.
    static QStringList treeOf(const QString& path)
    {
        QStringList entries;
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next();
        entries.sort();
        return entries;
    }
};

// One program serves as test and as host: started with the switch it takes the part of
// installedHost().
TARVIK_TEST_MAIN_WITH_CHILD(TestRecordDirectory, childSwitch, installedHost)

#include "tst_recorddirectory.moc"
