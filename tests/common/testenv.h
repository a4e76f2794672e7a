// Every test executable owns its world: the offscreen platform, a temporary HOME (the host's theme
// file lives below it) and an empty record directory below its own executable's directory. Each
// executable is built into a folder of its own, so tests running in parallel share nothing.
#ifndef TARVIK_TESTENV_H
#define TARVIK_TESTENV_H

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>

namespace TestEnv {

inline QString recordDirectory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config/record/");
}

// Removes and recreates the record directory; call it in init() for a clean slate per test.
// False when the old one could not be emptied or the new one made.
[[nodiscard]] inline bool resetRecordDirectory()
{
    return QDir(recordDirectory()).removeRecursively() && QDir().mkpath(recordDirectory());
}

// Writes the host's theme setting file below the temporary HOME (a null array removes it).
// QSettings reads a file again only when its size or modification time changed; the host writes
// its setting when the user switches themes, far apart, so each write here is dated a second
// after the one before and rows of the same size never look unchanged. False when the file could
// not be written, dated or removed.
[[nodiscard]] inline bool writeThemeFile(const QByteArray& contents)
{
    static int writes = 0;
    const QString dir = QDir::homePath() + QStringLiteral("/.halvorn");
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/appcenter.cfg"));
    if (contents.isNull())
        return !file.exists() || file.remove();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size()
        && file.flush() // or closing would date the file again
        && file.setFileTime(QDateTime::currentDateTime().addSecs(++writes), QFileDevice::FileModificationTime);
}

} // namespace TestEnv

// The body of a test program's main(): the offscreen platform, a temporary HOME, a clean record
// directory, the test object run.
#define TARVIK_TEST_BODY(TestObject)                                                                                   \
    {                                                                                                                  \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                            \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        QTemporaryDir home;                                                                                            \
        if (!home.isValid()) {                                                                                         \
            std::fprintf(stderr, "cannot create a temporary HOME\n");                                                  \
            return 1;                                                                                                  \
        }                                                                                                              \
        qputenv("HOME", home.path().toLocal8Bit());                                                                    \
        QApplication app(argc, argv);                                                                                  \
        if (!TestEnv::resetRecordDirectory()) {                                                                        \
            std::fprintf(stderr, "cannot make an empty record directory\n");                                           \
            return 1;                                                                                                  \
        }                                                                                                              \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        const int rc = QTest::qExec(&tc, argc, argv);                                                                  \
        QDir(TestEnv::recordDirectory()).removeRecursively();                                                          \
        return rc;                                                                                                     \
    }

#define TARVIK_TEST_MAIN(TestObject) int main(int argc, char** argv) TARVIK_TEST_BODY(TestObject)

// As TARVIK_TEST_MAIN, for a test that also runs as a child process of itself (a host that is
// killed or quits): started with childSwitch as its first argument, the program is
// childMain(argc, argv) instead, in the same folder and so with the same record directory.
#define TARVIK_TEST_MAIN_WITH_CHILD(TestObject, childSwitch, childMain)                                                \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        if (argc > 1 && qstrcmp(argv[1], childSwitch) == 0) {                                                          \
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                        \
                qputenv("QT_QPA_PLATFORM", "offscreen");                                                               \
            return childMain(argc, argv);                                                                              \
        }                                                                                                              \
        TARVIK_TEST_BODY(TestObject)                                                                                   \
    }

#endif // TARVIK_TESTENV_H
