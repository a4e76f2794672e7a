// A host installed where its user may not write (the package puts it in /usr/bin): its records
// go to the user's data location, and capture and list agree on it. The host here is a copy of
// this program in a read-only folder, run with the file access of the user "nobody".
#include "faultfixture.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "record/recordthread.h"
#include "testenv.h"

#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <sys/stat.h>

namespace {

const char* const childSwitch = "--child-installed-host";

// Prints the record directory, captures one event there as a recording run does, and prints how
// many records the list then finds.
int installedHost(int argc, char** argv)
{
    UnprivilegedFiles unprivileged;
    if (!unprivileged.isActive())
        return 2;
    QCoreApplication app(argc, argv);
    const QString directory = RecordFiles::recordDirectory();
    std::printf("directory %s\n", qPrintable(directory));
    {
        RecordThread capture;
        capture.setAppName(QStringLiteral("Notes"));
        capture.setFilePath(directory);
        capture.start();
        capture.pollingEvent(1, 2, 3, 4);
        capture.stopRecord();
        capture.wait();
    }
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
        QCOMPARE(chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
        QCOMPARE(chmod(QFile::encodeName(home).constData(), 0777), 0);
        const QString program = appDir + QStringLiteral("/installed-host");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QCOMPARE(chmod(QFile::encodeName(program).constData(), 0755), 0);
        QCOMPARE(chmod(QFile::encodeName(appDir).constData(), 0555), 0);

        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        host.setProcessEnvironment(environment);
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(program, {QLatin1String(childSwitch)});
        QVERIFY(host.waitForFinished(30000));
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 0);
        const QStringList lines = QString::fromLocal8Bit(host.readAllStandardOutput()).split(QLatin1Char('\n'));

        const QString directory = lines.value(0).mid(QStringLiteral("directory ").size());
        QVERIFY2(directory.startsWith(home + QLatin1Char('/')) && directory.endsWith(QStringLiteral("/record/")),
                 qPrintable(directory));
        QVERIFY(QFileInfo(directory + QStringLiteral("Notes操作录制.config")).isFile());
        QCOMPARE(QFileInfo(directory + QStringLiteral("Notes操作录制.record")).size(), qint64(16));
        QCOMPARE(lines.value(1), QStringLiteral("listed 1"));
        QCOMPARE(QDir(appDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {"installed-host"});
        chmod(QFile::encodeName(appDir).constData(), 0755);
    }
};

TARVIK_TEST_MAIN_WITH_CHILD(TestRecordDirectory, childSwitch, installedHost)

#include "tst_recorddirectory.moc"
