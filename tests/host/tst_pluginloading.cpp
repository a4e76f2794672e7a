// The host finds the plugin and refuses whatever is not it, with a clear message and a non-zero
// exit: nothing at the path, a file or library that is no plugin, a plugin of another interface.
#include "pluginconnection.h"
#include "pluginlocator.h"
#include "testenv.h"

#include "interface.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace {
// The defaults describe a run that failed. When runHost gives up, it returns them unchanged, so a
// test that expects NormalExit or one of the codes 0, 2, 3 and 5 fails instead of passing by
// chance.
struct HostRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString output;
};

// Blocks until the host has ended, then returns its exit code, status and output together. Without
// a second argument the host inherits the test's own environment; a test that needs another one
// passes a changed copy.
HostRun runHost(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // readAll() reads only the current read channel, which is standard output by default. Merging
    // puts standard error into it too, so the tests find a message whichever stream the host wrote
    // it to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(TARVIK_HOST_EXECUTABLE), arguments);
    HostRun run;
    // False after 60 seconds, but also when the program could not be started. The second wait lets
    // the killed process end before the QProcess is destroyed, which must not happen while it
    // still runs.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}
} // namespace

// Lets the enum be the type of a test data column. It has to stand outside any namespace and
// before addColumn and QFETCH use the type.
Q_DECLARE_METATYPE(PluginConnection::Failure)

class TestPluginLoading : public QObject
{
    Q_OBJECT

private:
    // A member, so that files written by a _data function still exist when the test rows run; the
    // folder goes with the test object. applicationDirPath() needs the application object, which
    // must therefore exist before this one.
    QTemporaryDir m_dir{QCoreApplication::applicationDirPath() + QStringLiteral("/fixtures-XXXXXX")};

    // The file's path, or an empty string when it could not be written.
    [[nodiscard]] QString writeFile(const QString& name, const QByteArray& contents)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // A short write counts as a failure as well. The file is closed when it goes out of scope,
        // so buffered contents are written out before the caller uses the path.
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() ? path : QString();
    }

private slots:
    // Each row holds a path, the expected failure and a part of the expected message.
    // hostExitsWithTheMessage runs on the same rows, so a new row must hold both for
    // PluginConnection in this process and for the host's output.
    void refusesWhatIsNotOurPlugin_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<PluginConnection::Failure>("failure");
        QTest::addColumn<QString>("message");

        const QString missing = m_dir.filePath(QStringLiteral("libMissing.so"));
        QTest::newRow("a path where nothing exists") << missing << PluginConnection::Failure::FileMissing
                                                     << QStringLiteral("Plugin file not found: %1").arg(missing);
        // A folder gives the same failure value as a missing path; only the message tells the two
        // apart.
        QTest::newRow("a folder") << m_dir.path() << PluginConnection::Failure::FileMissing
                                  << QStringLiteral("Plugin path is no file: %1").arg(m_dir.path());
        const QString text = writeFile(QStringLiteral("libText.so"), "not a library\n");
        // When this fails, QVERIFY returns from the function at once, so the rows below are not
        // added.
        QVERIFY(!text.isEmpty());
        QTest::newRow("a text file named like a library")
            << text << PluginConnection::Failure::NotAPlugin << QStringLiteral("Not a Qt plugin: %1").arg(text);
        QTest::newRow("a shared library without plugin data")
            << QStringLiteral(TARVIK_NOT_A_PLUGIN) << PluginConnection::Failure::NotAPlugin
            << QStringLiteral("Not a Qt plugin: %1").arg(QStringLiteral(TARVIK_NOT_A_PLUGIN));
        // The message is matched with contains(), so the row gives only the part that names both
        // interfaces and leaves out the path.
        QTest::newRow("a Qt plugin of another interface")
            << QStringLiteral(TARVIK_OTHER_IID_PLUGIN) << PluginConnection::Failure::WrongInterface
            << QStringLiteral("has the interface \"org.example.other.interface\", not \"com.tarvik.halvorntech\"");
    }

    void refusesWhatIsNotOurPlugin()
    {
        QFETCH(QString, path);
        QFETCH(PluginConnection::Failure, failure);
        QFETCH(QString, message);
        PluginConnection connection;
        QVERIFY(!connection.load(path));
        // failure() and errorString() describe the load() just tried, so they are read after it
        // and on the same connection.
        QCOMPARE(connection.failure(), failure);
        QVERIFY2(connection.errorString().contains(message), qPrintable(connection.errorString()));
        QVERIFY(connection.plugin() == nullptr);
        // Refused by its metadata: the foreign plugin's object is never made.
        QVERIFY(connection.instance() == nullptr);
    }

    // Same rows, seen from outside the process. The test below fetches only path and message; the
    // failure column stays unread there, since the host exits with one code for all of these
    // refusals.
    void hostExitsWithTheMessage_data() { refusesWhatIsNotOurPlugin_data(); }

    void hostExitsWithTheMessage()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        const HostRun run = runHost({QStringLiteral("--plugin"), path});
        // Compared before the exit code, because the code means something only after a normal
        // exit. A crash or a timeout is thus reported as such.
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 3);
        // The prefix and the message are searched separately, so other text may stand between
        // them.
        QVERIFY2(run.output.contains(QStringLiteral("host: ")) && run.output.contains(message), qPrintable(run.output));
    }

    // A wrong command line ends with 2, distinct from the 3 of a refused plugin, so a caller can
    // tell them apart.
    void hostRefusesAWrongCommandLine()
    {
        const HostRun run = runHost({QStringLiteral("--no-such-option")});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.output.contains(QStringLiteral("Unknown argument: --no-such-option")), qPrintable(run.output));
        QVERIFY(run.output.contains(QStringLiteral("Usage: host")));
    }

    void looksInTheUsualPlaces_data()
    {
        QTest::addColumn<QString>("pluginFolder"); // relative to a fake prefix; the host is in bin/
        QTest::newRow("next to the host in the build") << QStringLiteral("plugins");
        QTest::newRow("below the host's installation prefix") << QStringLiteral(TARVIK_PLUGIN_INSTALL_DIR_FOR_TESTS);
        // The test passes only <prefix>/qtplugins to the locator, so this row also requires that
        // find() looks in the tarvik folder below each Qt plugin path.
        QTest::newRow("in a Qt plugin folder") << QStringLiteral("qtplugins/tarvik");
    }

    // Builds a small installation below a temporary prefix, with the host's folder bin and one
    // folder holding a file with the plugin's name, then asks PluginLocator for it. The file is
    // empty, so find() has to settle on it without loading it.
    void looksInTheUsualPlaces()
    {
        QFETCH(QString, pluginFolder);
        QTemporaryDir prefix(QCoreApplication::applicationDirPath() + QStringLiteral("/prefix-XXXXXX"));
        QDir(prefix.path()).mkpath(QStringLiteral("bin"));
        // mkpath() also creates the parent folders, which nested rows such as qtplugins/tarvik
        // need.
        QDir(prefix.path()).mkpath(pluginFolder);
        const QString expected = QDir(prefix.filePath(pluginFolder)).absoluteFilePath(PluginLocator::fileName());
        QFile(expected).open(QIODevice::WriteOnly);
        const QStringList qtPaths{prefix.filePath(QStringLiteral("qtplugins"))};
        QCOMPARE(PluginLocator::find(prefix.filePath(QStringLiteral("bin")), qtPaths), expected);
        // Without Qt paths, the two folders reached from the host's own place must still be found,
        // while the qtplugins row must give an empty string. This shows which rule found the file
        // in the first lookup.
        QCOMPARE(PluginLocator::find(prefix.filePath(QStringLiteral("bin")), {}),
                 pluginFolder.startsWith(QLatin1String("qtplugins")) ? QString() : expected);
    }

#ifdef TARVIK_PLUGIN_FILE
    // Takes a connection through its whole life: load, read the identity, init, shutdown. After
    // shutdown() instance() must be null again, so pointers taken from the connection must not be
    // used past that call.
    void acceptsTheRecordPlugin()
    {
        PluginConnection connection;
        QVERIFY2(connection.load(QStringLiteral(TARVIK_PLUGIN_FILE)), qPrintable(connection.errorString()));
        QCOMPARE(connection.failure(), PluginConnection::Failure::None);
        QVERIFY(connection.plugin() != nullptr);
        QCOMPARE(connection.plugin()->name(), QStringLiteral("Tarvik Recording Operation Plugin"));
        // The host prints this name and version for --version, and hostFindsThePluginOfItsBuild
        // compares that text, so a change has to be made in both tests.
        QCOMPARE(connection.plugin()->version(), 10000);
        connection.plugin()->init();
        connection.shutdown();
        QVERIFY(connection.instance() == nullptr);
    }

    void hostFindsThePluginOfItsBuild()
    {
        // The build puts the host in <build>/host/ and the plugin in <build>/plugins/.
        const HostRun run = runHost({QStringLiteral("--version")});
        QCOMPARE(run.exitCode, 0);
        // The folder after "from " depends on the build, so only the file name is compared.
        QVERIFY2(run.output.contains(QStringLiteral("Tarvik Recording Operation Plugin, type 2, version 10000, from "))
                     && run.output.contains(QFileInfo(QStringLiteral(TARVIK_PLUGIN_FILE)).fileName()),
                 qPrintable(run.output));
    }

    void hostWithoutADisplayShowsNoWindow()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // This variable can select a platform that needs no display, such as offscreen. If the
        // test run itself had it set, the host would inherit it and could start without the two
        // display variables.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const HostRun run = runHost({}, environment);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 5);
        QVERIFY2(run.output.contains(QStringLiteral("no display")), qPrintable(run.output));
    }
#endif
};

TARVIK_TEST_MAIN(TestPluginLoading)
#include "tst_pluginloading.moc"
