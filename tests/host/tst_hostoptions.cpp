// The command line and the choice of platform, made before any application object exists.
#include "hostoptions.h"
#include "testenv.h"

// Checks HostOptions::parse() on argument lists and chooseOffscreenIfHeadless() on combinations of
// environment variables, each through a data method and a test method that runs once per row.
// Parsing is compared field by field on the returned options. The platform choice is read back
// from the process environment, which the test sets first and restores before it compares
// anything. Mode is declared a metatype so that it can be a column of the test data.
Q_DECLARE_METATYPE(HostOptions::Mode)

class TestHostOptions : public QObject
{
    Q_OBJECT

private slots:
    // Rows give the whole argument list, program name first. The qtArguments column is what should
    // remain once the host's own options and their values are taken out: the name plus anything
    // meant for Qt. Plain literals suit the QString columns because QTest stores a const char*
    // cell as a QString.
    void readsTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<HostOptions::Mode>("mode");
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("qtArguments");
        QTest::addColumn<QString>("error");

        QTest::newRow("nothing: the window, plugin looked up")
            << QStringList{"host"} << HostOptions::Mode::Window << QString() << QString() << QStringList{"host"}
            << QString();
        QTest::newRow("a plugin path, spaced and with =")
            << QStringList{"host", "--plugin", "/a/lib.so"} << HostOptions::Mode::Window << "/a/lib.so" << QString()
            << QStringList{"host"} << QString();
        QTest::newRow("a plugin path with =") << QStringList{"host", "--plugin=/b/lib.so"} << HostOptions::Mode::Window
                                              << "/b/lib.so" << QString() << QStringList{"host"} << QString();
        QTest::newRow("the demo has a default folder")
            << QStringList{"host", "--demo"} << HostOptions::Mode::Demo << QString() << "tarvik-demo"
            << QStringList{"host"} << QString();
        QTest::newRow("the demo with its folder and Qt's own style option")
            << QStringList{"host", "--demo", "--output", "/tmp/x", "-style", "fusion"} << HostOptions::Mode::Demo
            << QString() << "/tmp/x" << QStringList{"host", "-style", "fusion"} << QString();
        QTest::newRow("the sandboxed copy")
            << QStringList{"host", "--demo-sandboxed", "--output", "/o", "--plugin", "/p.so"}
            << HostOptions::Mode::DemoSandboxed << "/p.so"
            << "/o" << QStringList{"host"} << QString();
        QTest::newRow("a value missing") << QStringList{"host", "--plugin"} << HostOptions::Mode::Window << QString()
                                         << QString() << QStringList{"host"} << "--plugin needs a value";
        QTest::newRow("three instances") << QStringList{"host", "--instances", "3"} << HostOptions::Mode::Window
                                         << QString() << QString() << QStringList{"host"} << QString();
        // This row and the next sit just outside the accepted range of 1 to 8, one on each side,
        // and the message repeats the refused text.
        QTest::newRow("no instance") << QStringList{"host", "--instances=0"} << HostOptions::Mode::Window << QString()
                                     << QString() << QStringList{"host"}
                                     << "--instances takes a number from 1 to 8, not 0";
        QTest::newRow("more instances than callbacks")
            << QStringList{"host", "--instances", "9"} << HostOptions::Mode::Window << QString() << QString()
            << QStringList{"host"} << "--instances takes a number from 1 to 8, not 9";
        QTest::newRow("instances that are no number")
            << QStringList{"host", "--instances", "many"} << HostOptions::Mode::Window << QString() << QString()
            << QStringList{"host"} << "--instances takes a number from 1 to 8, not many";
        QTest::newRow("an unknown argument") << QStringList{"host", "--fly"} << HostOptions::Mode::Window << QString()
                                             << QString() << QStringList{"host"} << "Unknown argument: --fly";
    }

    void readsTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(HostOptions::Mode, mode);
        QFETCH(QString, plugin);
        QFETCH(QString, output);
        QFETCH(QStringList, qtArguments);
        QFETCH(QString, error);
        const HostOptions options = HostOptions::parse(arguments);
        QCOMPARE(options.error, error);
        // A refused command line is judged by its message alone, so the other cells of those rows
        // are only fillers that the row needs to be complete.
        if (!error.isEmpty())
            return;
        QCOMPARE(options.mode, mode);
        QCOMPARE(options.pluginPath, plugin);
        QCOMPARE(options.outputFolder, output);
        QCOMPARE(options.qtArguments, qtArguments);
        // The expected count has no column: 3 when --instances stands as an argument of its own,
        // otherwise the default of 1. The one accepted row with that option asks for 3, so a row
        // with another accepted count would need a column here.
        QCOMPARE(options.instances, arguments.contains(QStringLiteral("--instances")) ? 3 : 1);
    }

    // The first three columns are the variables before the call, empty meaning unset; chosen is
    // what QT_QPA_PLATFORM should hold afterwards, empty when it should stay unset.
    void choosesOffscreenOnlyWithoutADisplay_data()
    {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<QByteArray>("chosen");
        QTest::newRow("no display at all") << QByteArray() << QByteArray() << QByteArray() << QByteArray("offscreen");
        QTest::newRow("an X display") << QByteArray(":0") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("a Wayland display") << QByteArray() << QByteArray("wayland-0") << QByteArray() << QByteArray();
        QTest::newRow("a platform asked for")
            << QByteArray() << QByteArray() << QByteArray("minimal") << QByteArray("minimal");
    }

    // The test's main() has already set QT_QPA_PLATFORM if it was empty, so each row must set or
    // clear all three variables itself. The application object exists by now, so the changes do
    // not alter the platform this test runs on.
    void choosesOffscreenOnlyWithoutADisplay()
    {
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, chosen);
        const QByteArray saved[3] = {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), qgetenv("QT_QPA_PLATFORM")};
        // An empty value removes the variable instead of setting it to nothing, so the same helper
        // serves both to prepare a row and to put the saved values back.
        const auto set = [](const char* name, const QByteArray& value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("DISPLAY", display);
        set("WAYLAND_DISPLAY", wayland);
        set("QT_QPA_PLATFORM", platform);
        const bool changed = chooseOffscreenIfHeadless();
        // Read before the restore below overwrites it; the comparisons come after, because a
        // failing QCOMPARE returns at once and would leave the row's environment to whatever runs
        // next.
        const QByteArray result = qgetenv("QT_QPA_PLATFORM");
        set("DISPLAY", saved[0]);
        set("WAYLAND_DISPLAY", saved[1]);
        set("QT_QPA_PLATFORM", saved[2]);
        QCOMPARE(result, chosen);
        // The return value must tell whether the call made the choice: true for the row without a
        // display, false for "minimal", which was there before. This works because no row starts
        // with offscreen already set.
        QCOMPARE(changed, chosen == "offscreen");
    }
};

TARVIK_TEST_MAIN(TestHostOptions)
#include "tst_hostoptions.moc"
