// info, dump and verify on small fixture records, and the help texts.
#include "toolfixture.h"

// Runs the command line tool once per data row and checks its exit status, standard output and
// standard error. Each test is a pair of slots: the _data slot fills a table, and QtTest calls the
// slot of the same name once per row, which fetches the columns by name. The info, dump and verify
// rows share one fixture folder and mark paths in it with "@", which m_world.expand() replaces
// before the run. Expected texts are kept in the same marked form, so they need the same expansion
// wherever they hold a path.
class TestRecordToolRead : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this slot before the others and skips them all if it fails, so no row runs
    // against half-written fixtures.
    void initTestCase() { QVERIFY(m_world.written()); }
    void help_data();
    void help();
    void info_data();
    void info();
    void dump_data();
    void dump();
    void verify_data();
    void verify();

private:
    // Compares the whole output, or (when whole is false) finds each expected line among its lines.
    // Empty when the output is as expected, else what is wrong: the caller's check stops its test.
    QString outputProblem(const ToolRun& run, const QString& expected, bool whole) const;

    // Built once with the test object and shared by all rows of info, dump and verify. Those
    // commands are used here only to read, so the order of the rows does not matter. A row that
    // changes a file would need a world of its own.
    ToolWorld m_world;
};

// Works in two modes. The whole comparison also catches extra lines, a changed order and a missing
// final newline, while the line search lets a row name only the lines it is about.
QString TestRecordToolRead::outputProblem(const ToolRun& run, const QString& expected, bool whole) const
{
    // The expected text still holds "@" marks, whereas the tool prints real paths. Without this
    // step no line with a path could match.
    const QString wanted = m_world.expand(expected);
    if (whole) {
        if (run.out == wanted)
            return QString();
        // Both texts go into one arg() call, which fills both places in a single pass. With
        // chained calls, a "%2" inside the tool's output would be taken for a place to fill.
        return QStringLiteral("output:\n%1\nexpected:\n%2").arg(run.out, wanted);
    }
    // Complete lines are compared, not parts of the text, so "steps: 4" is not satisfied by
    // "steps: 40". Neither the order of the lines nor extra ones are noticed in this mode.
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    // Skipping empty parts drops the piece after the last newline of the expected text. An empty
    // expected text therefore checks nothing here, which is why rows that expect no output set
    // whole to true.
    for (const QString& line : wanted.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!lines.contains(line))
            return QStringLiteral("missing line \"%1\" in:\n%2").arg(line, run.out);
    }
    return QString();
}

// An empty outStart or errPart is a demand, not a gap: help() then requires that stream to be
// empty. Asking for help exits with 0 and writes to standard output, while wrong usage exits with
// 2 and writes to standard error.
void TestRecordToolRead::help_data()
{
    // The types given here must be the ones QFETCH names in help(), since QtTest does not convert
    // between them. A plain string literal in a row is stored as a QString.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outStart");
    QTest::addColumn<QString>("errPart");

    QTest::newRow("program help lists every command") << QStringList{"--help"} << 0 << "Usage: tarvik-record COMMAND"
                                                      << "";
    QTest::newRow("no command") << QStringList{} << 2 << ""
                                << "Commands:";
    QTest::newRow("unknown command") << QStringList{"play"} << 2 << ""
                                     << "unknown command \"play\"";
    // Adds one row per command. For "trim" the row is called "trim help", passes "trim --help" and
    // expects output that begins with "Usage: tarvik-record trim ". The space at the end makes
    // sure that the command's name ends there.
    for (const char* command : {"info", "dump", "verify", "export", "import", "retime", "trim"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 help").arg(QLatin1String(command))))
            << QStringList{QLatin1String(command), "--help"} << 0
            << QStringLiteral("Usage: tarvik-record %1 ").arg(QLatin1String(command)) << "";
    }
    // No x.config is set up for this row or the next. The expected message is about the option, so
    // the arguments have to be judged before any file is looked for.
    QTest::newRow("unknown option") << QStringList{"info", "--bogus", "x.config"} << 2 << ""
                                    << "tarvik-record info: unknown option --bogus";
    // The option stands last, so nothing follows that could be taken as its value.
    QTest::newRow("option without its value") << QStringList{"retime", "x.config", "--speed"} << 2 << ""
                                              << "option --speed needs a value";
}

void TestRecordToolRead::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, outStart);
    QFETCH(QString, errPart);

    // The arguments are passed on unexpanded, because no row of this test names a fixture file.
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.status, status);
    // Bad usage prints nothing but its message.
    if (outStart.isEmpty())
        QCOMPARE(run.out, QString());
    else
        QVERIFY2(run.out.startsWith(outStart), qPrintable(run.out));
    // Only a part is looked for, so the message may stand among other text, such as the list of
    // commands.
    QVERIFY2(run.err.contains(errPart), qPrintable(run.err));
    // A row that expects no message expects stderr empty: every text contains "".
    if (errPart.isEmpty())
        QCOMPARE(run.err, QString());
    // Only the program's own help lists the commands. The newline, two spaces and the space after
    // the name tie the match to an entry of that list, so a command merely mentioned in a sentence
    // does not count. A new command belongs in this list and in the one in help_data().
    if (arguments == QStringList{"--help"}) {
        for (const char* command : {"info", "dump", "verify", "export", "import", "retime", "trim"})
            QVERIFY(run.out.contains(QStringLiteral("\n  %1 ").arg(QLatin1String(command))));
    }
}

// The column whole selects the mode of outputProblem(). Rows that fail expect status 2, an empty
// output compared as a whole, and a message on standard error.
void TestRecordToolRead::info_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("errPart");

    // The numbers can be checked against the dump of the same record: 5 EV_ABS, 2 EV_KEY and 3
    // EV_SYN steps make 10. The length of 1 second is longer than the last step at 0.7 seconds,
    // because it is the duration from the description and not taken from the steps.
    QTest::newRow("touch swipe") << QStringList{"info", "@swipe.config"} << 0
                                 << "description: @swipe.config\n"
                                    "step file: @swipe.record\n"
                                    "name: Notes\n"
                                    "package: com.example.notes\n"
                                    "instance: 3\n"
                                    "size: 720x1280\n"
                                    "date: 2026-12-22 10:00:00\n"
                                    "steps: 10\n"
                                    "length: 1.000000 s\n"
                                    "last step: 0.700000 s\n"
                                    "rounds: 1\n"
                                    "manual stop: no\n"
                                    "interval: 0:00:01\n"
                                    "speed: 1\n"
                                    "types: EV_ABS 5, EV_KEY 2, EV_SYN 3\n"
                                    "kinds: 0 10\n"
                                    "touch slots: 0\n"
                                    "keys: BTN_TOUCH\n"
                                    "pressed at end: nothing\n"
                                 << true << "";
    // Holds the same facts in machine form: times are whole microseconds, so 0.700000 s becomes
    // 700000, and the interval 0:00:01 becomes 1. Being compared as a whole, the row also fixes
    // the alphabetical order of the keys, the single line and the newline at its end.
    QTest::newRow("touch swipe as JSON")
        << QStringList{"info", "--json", "@swipe.config"} << 0
        << "{\"date\":\"2026-12-22 10:00:00\",\"description\":\"@swipe.config\",\"endsPressed\":false,\"height\":1280,"
           "\"instance\":3,\"intervalSeconds\":1,\"keys\":[\"BTN_TOUCH\"],\"kinds\":{\"0\":10},\"lastStepUs\":700000,"
           "\"lengthUs\":1000000,\"manualStop\":false,\"name\":\"Notes\",\"package\":\"com.example.notes\","
           "\"pressedAtEnd\":[],\"rounds\":1,\"speed\":1,\"stepFile\":\"@swipe.record\",\"steps\":10,\"touchSlots\":[0]"
           ","
           "\"types\":{\"EV_ABS\":5,\"EV_KEY\":2,\"EV_SYN\":3},\"width\":720}\n"
        << true << "";
    // Naming the step file has to lead to the description beside it. The length shows that it was
    // read: 0.5 seconds, although the last step is at 0.3.
    QTest::newRow("key press given by its step file")
        << QStringList{"info", "@key.record"} << 0
        << "description: @key.config\nstep file: @key.record\nsteps: 4\nlength: 0.500000 s\nlast step: 0.300000 s\n"
           "types: EV_KEY 2, EV_SYN 2\nkinds: 1 4\ntouch slots: none\nkeys: KEY_A\npressed at end: nothing\n"
        << false << "";
    // Such a record is still readable, so the status stays 0 and the open touch is only reported.
    // The slot comes before the key in the list of what is pressed.
    QTest::newRow("record ending with a finger down") << QStringList{"info", "@fingerdown.config"} << 0
                                                      << "steps: 7\nlast step: 0.600000 s\ntypes: EV_ABS 4, EV_KEY 1, "
                                                         "EV_SYN 2\npressed at end: touch slot 0, BTN_TOUCH\n"
                                                      << false << "";
    // Here endsPressed is true and pressedAtEnd holds the two names as separate strings, where the
    // text form joins them with a comma.
    QTest::newRow("finger down as JSON")
        << QStringList{"info", "--json", "@fingerdown.config"} << 0
        << "{\"date\":\"2026-12-22 "
           "10:00:00\",\"description\":\"@fingerdown.config\",\"endsPressed\":true,\"height\":1280,"
           "\"instance\":3,\"intervalSeconds\":1,\"keys\":[\"BTN_TOUCH\"],\"kinds\":{\"0\":7},\"lastStepUs\":600000,"
           "\"lengthUs\":1000000,\"manualStop\":false,\"name\":\"Notes\",\"package\":\"com.example.notes\","
           "\"pressedAtEnd\":[\"touch slot "
           "0\",\"BTN_TOUCH\"],\"rounds\":1,\"speed\":1,\"stepFile\":\"@fingerdown.record\","
           "\"steps\":7,\"touchSlots\":[0],\"types\":{\"EV_ABS\":4,\"EV_KEY\":1,\"EV_SYN\":2},\"width\":720}\n"
        << true << "";
    // With no description the length falls back to the time of the last step, 0.3 seconds. The
    // whole comparison also shows that lines such as name, size and rounds are left out rather
    // than printed with made-up values.
    QTest::newRow("step file without a description")
        << QStringList{"info", "@lone.record"} << 0
        << "description: none\nstep file: @lone.record\nsteps: 4\nlength: 0.300000 s\nlast step: 0.300000 s\n"
           "types: EV_KEY 2, EV_SYN 2\nkinds: 1 4\ntouch slots: none\nkeys: KEY_A\npressed at end: nothing\n"
        << true << "";
    // The verify row for this file names the wrong types. Here each such value is read as the
    // empty value of its type: the width given as a string becomes 0, the array becomes an empty
    // name, and a duration of 1.5 becomes 0, not 1 microsecond. The run still succeeds, as judging
    // the values is left to verify.
    QTest::newRow("wrong types read as every reader reads them")
        << QStringList{"info", "@wrongtypes.config"} << 0
        << "name: \nsize: 0x1280\nlength: 0.000000 s\nrounds: 0\nmanual stop: no\n"
        << false << "";
    // As the replay plays it: a pair copied from another machine is read with the step file beside it,
    // without a word.
    QTest::newRow("pair moved: the step file beside it stands in")
        << QStringList{"info", "@moved.config"} << 0 << "step file: @moved.record\nsteps: 4\n"
        << false << "";
    // The value is shown as written. The replay would clamp 8 to 4, which verify warns about.
    QTest::newRow("replay speed from the description") << QStringList{"info", "@speedy.config"} << 0 << "speed: 8\n"
                                                       << false << "";
    QTest::newRow("relative fileName: the step file beside it stands in")
        << QStringList{"info", "@relative.config"} << 0 << "step file: @relative.record\n"
        << false << "";
    // 33 bytes are two steps of 16 and one byte more. The message names the step file, although
    // the description was given.
    QTest::newRow("torn step file") << QStringList{"info", "@torn.config"} << 2 << "" << true
                                    << "tarvik-record info: @torn.record: size 33 is not a multiple of 16";
    QTest::newRow("description that is not JSON") << QStringList{"info", "@notjson.config"} << 2 << "" << true
                                                  << "tarvik-record info: @notjson.config: the description is not JSON";
    QTest::newRow("missing file") << QStringList{"info", "@gone.config"} << 2 << "" << true
                                  << "tarvik-record info: @gone.config: no such file";
    // This row and the next cover both sides of the rule that info takes exactly one file.
    QTest::newRow("no file") << QStringList{"info"} << 2 << "" << true << "needs one FILE";
    QTest::newRow("two files") << QStringList{"info", "@swipe.config", "@key.config"} << 2 << "" << true
                               << "needs one FILE";
}

void TestRecordToolRead::info()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(bool, whole);
    QFETCH(QString, errPart);

    // The path marks are replaced only now, at run time, so the rows themselves stay free of the
    // fixture folder's real location.
    const ToolRun run = runTool(m_world.expand(arguments));
    QCOMPARE(run.status, status);
    const QString problem = outputProblem(run, out, whole);
    // The check has to stand here and not in the helper: a failing QtTest macro only returns from
    // the function it is written in.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(run.err.contains(m_world.expand(errPart)), qPrintable(run.err));
    if (errPart.isEmpty())
        QCOMPARE(run.err, QString());
}

// In a named line the order is time in seconds, type, code, value, kind. With --raw the same five
// fields are numbers and the time is in microseconds.
void TestRecordToolRead::dump_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errPart");

    // This is the record behind the info rows: three frames at 0.5, 0.6 and 0.7 seconds, each
    // closed by SYN_REPORT. The tracking id -1 and BTN_TOUCH 0 in the last frame are why info
    // finds nothing pressed at the end.
    QTest::newRow("touch swipe by names") << QStringList{"dump", "@swipe.config"} << 0
                                          << "0.500000 EV_ABS ABS_MT_TRACKING_ID 0 0\n"
                                             "0.500000 EV_ABS ABS_MT_POSITION_X 100 0\n"
                                             "0.500000 EV_ABS ABS_MT_POSITION_Y 200 0\n"
                                             "0.500000 EV_KEY BTN_TOUCH 1 0\n"
                                             "0.500000 EV_SYN SYN_REPORT 0 0\n"
                                             "0.600000 EV_ABS ABS_MT_POSITION_X 150 0\n"
                                             "0.600000 EV_SYN SYN_REPORT 0 0\n"
                                             "0.700000 EV_ABS ABS_MT_TRACKING_ID -1 0\n"
                                             "0.700000 EV_KEY BTN_TOUCH 0 0\n"
                                             "0.700000 EV_SYN SYN_REPORT 0 0\n"
                                          << "";
    // The first line reads as 0.2 seconds, type 1, code 30, value 1, kind 1, which is the press of
    // KEY_A. Giving the step file instead of the description must work as well.
    QTest::newRow("key press as numbers") << QStringList{"dump", "--raw", "@key.record"} << 0
                                          << "200000 1 30 1 1\n200000 0 0 0 1\n300000 1 30 0 1\n300000 0 0 0 1\n"
                                          << "";
    // Each field falls back to its number on its own. Type 32 has no name, so its code stays a
    // number too, while code 62 is printed beside the named type EV_ABS.
    QTest::newRow("codes without a name, negative values and kinds")
        << QStringList{"dump", "@odd.config"} << 0
        << "0.000000 32 5 -7 -2\n0.000001 EV_ABS 62 1 0\n0.000002 EV_MSC MSC_SCAN 458756 1\n0.000003 EV_SYN 9 0 0\n"
        << "";
    QTest::newRow("torn step file: refused before a line")
        << QStringList{"dump", "@torn.config"} << 2 << ""
        << "tarvik-record dump: @torn.record: size 33 is not a multiple of 16";
    // The 33 bytes give two whole steps, which are printed, and the odd byte is dropped. The
    // status stays 2 and the message still appears, so a script cannot take the partial output for
    // a complete one.
    QTest::newRow("torn step file with --force: its whole steps, then the fault")
        << QStringList{"dump", "--force", "@torn.config"} << 2
        << "0.500000 EV_ABS ABS_MT_TRACKING_ID 0 0\n0.500000 EV_ABS ABS_MT_POSITION_X 100 0\n"
        << "tarvik-record dump: @torn.record: size 33 is not a multiple of 16";
    QTest::newRow("missing file") << QStringList{"dump", "@gone.record"} << 2 << ""
                                  << "tarvik-record dump: @gone.record: no such file";
    // A bare "@" expands to the fixture folder itself, which exists but cannot be read as a file.
    QTest::newRow("a folder") << QStringList{"dump", "@"} << 2 << ""
                              << "not a regular file";
}

void TestRecordToolRead::dump()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, errPart);

    const ToolRun run = runTool(m_world.expand(arguments));
    QCOMPARE(run.status, status);
    // Compared without expansion, since dump prints steps and no paths on standard output.
    QCOMPARE(run.out, out);
    QVERIFY2(run.err.contains(m_world.expand(errPart)), qPrintable(run.err));
    // A row that expects no message expects stderr empty: every text contains "".
    if (errPart.isEmpty())
        QCOMPARE(run.err, QString());
}

// Status 0 means that no error was found, with or without warnings. Status 1 means that at least
// one file has errors, and status 2 that the command was misused or a file could not be checked.
// Findings go to standard output, and only the status 2 rows expect text on standard error.
void TestRecordToolRead::verify_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errPart");

    QTest::newRow("touch swipe") << QStringList{"verify", "@swipe.config"} << 0
                                 << "@swipe.config: ok, 10 step(s), 0 warning(s)\n"
                                 << "";
    QTest::newRow("key press by its step file")
        << QStringList{"verify", "@key.record"} << 0 << "@key.record: ok, 4 step(s), 0 warning(s)\n"
        << "";
    // A warning alone does not fail the record: the last line says ok and the status is 0.
    QTest::newRow("record ending with a finger down")
        << QStringList{"verify", "@fingerdown.config"} << 0
        << "@fingerdown.config: warning: the record ends with touch slot 0, BTN_TOUCH still pressed\n"
           "@fingerdown.config: ok, 7 step(s), 1 warning(s)\n"
        << "";
    // One odd byte leads to three findings. The two whole steps are a tracking id and a position,
    // so no SYN_REPORT closes the frame that began at step 0, and slot 0 stays down. BTN_TOUCH is
    // not listed because its step is not among the two.
    QTest::newRow("torn step file")
        << QStringList{"verify", "@torn.config"} << 1
        << "@torn.config: error: step file size 33 is not a multiple of 16: 1 byte(s) after 2 whole step(s)\n"
           "@torn.config: error: the last frame, from step 0 at 0.500000 s, is not closed by SYN_REPORT (2 step(s))\n"
           "@torn.config: warning: the record ends with touch slot 0 still pressed\n"
           "@torn.config: failed, 2 error(s), 1 warning(s)\n"
        << "";
    // A value of the wrong type is an error, while repeatTimes has the right type and is merely
    // out of range, which is a warning. That makes four errors and one warning.
    QTest::newRow("description with wrong types")
        << QStringList{"verify", "@wrongtypes.config"} << 1
        << "@wrongtypes.config: error: \"width\" is a string, not an integer\n"
           "@wrongtypes.config: error: \"name\" is an array, not a string\n"
           "@wrongtypes.config: error: \"duration\" is the number 1.5, not an integer\n"
           "@wrongtypes.config: error: \"manualStop\" is the number 1, not a boolean\n"
           "@wrongtypes.config: warning: \"repeatTimes\" is 0, outside 1 to 999: the settings panel keeps it within "
           "that\n"
           "@wrongtypes.config: failed, 4 error(s), 1 warning(s)\n"
        << "";
    // Steps are counted from 0, so step 5 is the sixth.
    QTest::newRow("times going back") << QStringList{"verify", "@backwards.config"} << 1
                                      << "@backwards.config: error: step 5 at 0.400000 s comes before the step ahead "
                                         "of it at 0.500000 s (1 step(s) out of order)\n"
                                         "@backwards.config: failed, 1 error(s), 0 warning(s)\n"
                                      << "";
    // Three steps lie too late but make one error, which names the first of them and gives the
    // count. This keeps the total in the last line from growing with the length of the record.
    QTest::newRow("steps after the duration")
        << QStringList{"verify", "@late.config"} << 1
        << "@late.config: error: step 7 at 0.700000 s lies after the duration of 0.600000 s (3 step(s) after it)\n"
           "@late.config: failed, 1 error(s), 0 warning(s)\n"
        << "";
    // The open frame begins after the last SYN_REPORT, so the message points to step 7 and counts
    // the two steps from there to the end.
    QTest::newRow("last frame not closed") << QStringList{"verify", "@unclosed.config"} << 1
                                           << "@unclosed.config: error: the last frame, from step 7 at 0.700000 s, is "
                                              "not closed by SYN_REPORT (2 step(s))\n"
                                              "@unclosed.config: failed, 1 error(s), 0 warning(s)\n"
                                           << "";
    QTest::newRow("fileName names a step file moved away")
        << QStringList{"verify", "@moved.config"} << 0 << "@moved.config: ok, 4 step(s), 0 warning(s)\n"
        << "";
    // The replay can still play this record, if not at the speed written there, so this is no
    // error.
    QTest::newRow("speed outside what the replay plays")
        << QStringList{"verify", "@speedy.config"} << 0
        << "@speedy.config: warning: \"speed\" is 8, outside 0.25 to 4: the replay clamps it\n"
           "@speedy.config: ok, 4 step(s), 1 warning(s)\n"
        << "";
    QTest::newRow("relative fileName") << QStringList{"verify", "@relative.config"} << 0
                                       << "@relative.config: ok, 4 step(s), 0 warning(s)\n"
                                       << "";
    // For info this file ends the run with status 2. For verify a description that cannot be
    // parsed is a finding like others: status 1, reported on standard output.
    QTest::newRow("description that is not JSON")
        << QStringList{"verify", "@notjson.config"} << 1
        << "@notjson.config: error: the description is not JSON: unterminated object\n"
           "@notjson.config: failed, 1 error(s), 0 warning(s)\n"
        << "";
    // The steps themselves are sound, and info accepts the same file. What fails here is the
    // record as a pair.
    QTest::newRow("step file without a description")
        << QStringList{"verify", "@lone.record"} << 1
        << "@lone.record: error: no description beside the step file: the record list does not show it\n"
           "@lone.record: failed, 1 error(s), 0 warning(s)\n"
        << "";
    // The files are reported in the order given, each with its own closing line, and one failing
    // file is enough for status 1.
    QTest::newRow("two files, one failing")
        << QStringList{"verify", "@swipe.config", "@late.config"} << 1
        << "@swipe.config: ok, 10 step(s), 0 warning(s)\n"
           "@late.config: error: step 7 at 0.700000 s lies after the duration of 0.600000 s (3 step(s) after it)\n"
           "@late.config: failed, 1 error(s), 0 warning(s)\n"
        << "";
    // The missing file comes first, yet the second one is still checked and reported. Of the two
    // outcomes the higher status wins, 2 over 1.
    QTest::newRow("a missing file beside a failing one")
        << QStringList{"verify", "@gone.config", "@late.config"} << 2
        << "@late.config: error: step 7 at 0.700000 s lies after the duration of 0.600000 s (3 step(s) after it)\n"
           "@late.config: failed, 1 error(s), 0 warning(s)\n"
        << "tarvik-record verify: @gone.config: no such file";
    QTest::newRow("no file") << QStringList{"verify"} << 2 << ""
                             << "needs at least one FILE";
}

void TestRecordToolRead::verify()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, errPart);

    const ToolRun run = runTool(m_world.expand(arguments));
    // The output is compared before the status, unlike in the other tests. The first failing check
    // ends the row, so a wrong finding shows up as differing text and not just as a wrong number.
    QCOMPARE(run.out, m_world.expand(out));
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(m_world.expand(errPart)), qPrintable(run.err));
    // A row that expects no message expects stderr empty: every text contains "".
    if (errPart.isEmpty())
        QCOMPARE(run.err, QString());
}

// Runs with a QCoreApplication, so no display is needed. The class with Q_OBJECT is defined in a
// .cpp file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(TestRecordToolRead)
#include "tst_recordtool_read.moc"
