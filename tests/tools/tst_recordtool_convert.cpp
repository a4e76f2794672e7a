// export and import in the Linux evdev text event format, and the round trip between them.
#include "toolfixture.h"

// Drives the export and import subcommands through runTool inside the test process and compares
// exit status, standard output, standard error and files with the rows of each data function. Each
// run of a test function builds its own ToolWorld, so no row sees what another has written, and
// "@" in the expected texts stands for that world's folder. The export test pins the text exactly,
// and the import test reads the new record back with the tool's own dump and verify. The round
// trip feeds one subcommand's file to the other and compares step files byte for byte. The two
// libinput devices used as import input are composed by a helper above the tests.
class TestRecordToolConvert : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each function with the one of the same name plus "_data" and calls it once per
    // row. Renaming one of a pair without the other leaves QFETCH with no columns to read.
    void exportText_data();
    void exportText();
    void importText_data();
    void importText();
    void roundTrip_data();
    void roundTrip();
};

namespace {

// A recording as "libinput record" writes it: a keyboard (when both) and a touch screen, each with
// its evdev frames between libinput's own events.
QString libinputRecording(bool withKeyboard)
{
    // Each event is [seconds, microseconds, type, code, value], here in decimal. The first frame
    // is at 3.001000 s and the second at 3.091000 s, so the release lands 90000 µs into the
    // imported record. The key, time and type lines of libinput's own events and the nested udev
    // list must not be taken for evdev events. The five evdev lines are the "5 events" that the
    // refusal message counts.
    const QString keyboard = "- node: /dev/input/event3\n"
                             "  evdev:\n"
                             "    # Name: Test Keyboard\n"
                             "    name: \"Test Keyboard\"\n"
                             "    id: [17, 1, 1, 43841]\n"
                             "    codes:\n"
                             "      0: [0, 1, 4, 17, 20] # EV_SYN\n"
                             "      1: [1, 2, 3, 30] # EV_KEY\n"
                             "    properties: []\n"
                             "  udev:\n"
                             "    properties:\n"
                             "    - ID_INPUT=1\n"
                             "    - ID_INPUT_KEYBOARD=1\n"
                             "  events:\n"
                             "  # Current time is 10:00:00\n"
                             "  - evdev:\n"
                             "    - [  3,   1000,   4,   4,     30] # EV_MSC / MSC_SCAN                30\n"
                             "    - [  3,   1000,   1,  30,      1] # EV_KEY / KEY_A                    1\n"
                             "    - [  3,   1000,   0,   0,      0] # ------------ SYN_REPORT (0) ---------- +0ms\n"
                             "  - libinput:\n"
                             "      type: \"KEYBOARD_KEY\"\n"
                             "      time: 3.001000\n"
                             "      key: 30\n"
                             "  - evdev:\n"
                             "    - [  3,  91000,   1,  30,      0] # EV_KEY / KEY_A                    0\n"
                             "    - [  3,  91000,   0,   0,      0] # ------------ SYN_REPORT (0) ---------- +90ms\n";
    // The traps are deliberate parts of the text: the device name holds a "#" inside its quotes,
    // and a comment mentions an axis by name. Axes 0 and 1 reach 4095 while 53 and 54 reach 1079
    // and 2399, so a size of 1080x2400 proves that the multi-touch axes were read. The eight evdev
    // lines are split around a libinput event.
    const QString touch = "- node: /dev/input/event9\n"
                          "  evdev:\n"
                          "    # Event code 53 (ABS_MT_POSITION_X)\n"
                          "    name: \"Test Touchscreen #2\"\n"
                          "    id: [24, 1267, 1, 256]\n"
                          "    codes:\n"
                          "      0: [0, 1, 2] # EV_SYN\n"
                          "      1: [330] # EV_KEY\n"
                          "      3: [0, 1, 47, 53, 54, 57] # EV_ABS\n"
                          "    absinfo:\n"
                          "      0: [0, 4095, 0, 0, 0]\n"
                          "      1: [0, 4095, 0, 0, 0]\n"
                          "      47: [0, 9, 0, 0, 0]\n"
                          "      53: [0, 1079, 0, 0, 10]\n"
                          "      54: [0, 2399, 0, 0, 10]\n"
                          "      57: [0, 65535, 0, 0, 0]\n"
                          "    properties: [1]\n"
                          "  hid: []\n"
                          "  quirks:\n"
                          "  events:\n"
                          "  - evdev:\n"
                          "    - [  1, 500000,   3,  57,     17] # EV_ABS / ABS_MT_TRACKING_ID      17\n"
                          "    - [  1, 500000,   3,  53,    100] # EV_ABS / ABS_MT_POSITION_X      100\n"
                          "    - [  1, 500000,   3,  54,    200] # EV_ABS / ABS_MT_POSITION_Y      200\n"
                          "    - [  1, 500000,   1, 330,      1] # EV_KEY / BTN_TOUCH               1\n"
                          "    - [  1, 500000,   0,   0,      0] # ------------ SYN_REPORT (0) ---------- +0ms\n"
                          "  - libinput:\n"
                          "      type: \"TOUCH_DOWN\"\n"
                          "      point: [9.2, 20.0]\n"
                          "  - evdev:\n"
                          "    - [  1, 600000,   3,  57,     -1] # EV_ABS / ABS_MT_TRACKING_ID      -1\n"
                          "    - [  1, 600000,   1, 330,      0] # EV_KEY / BTN_TOUCH               0\n"
                          "    - [  1, 600000,   0,   0,      0] # ------------ SYN_REPORT (0) ---------- +100ms\n";
    // The arg call binds to the heading alone, before the concatenation, so only ndevices is
    // filled in. The keyboard comes first when present, which makes it device 0 and the touch
    // screen device 1; without it the touch screen is the sole device.
    return QStringLiteral("# libinput record\n"
                          "version: 1\n"
                          "ndevices: %1\n"
                          "libinput:\n"
                          "  version: \"1.22.0\"\n"
                          "system:\n"
                          "  kernel: \"6.1.0\"\n"
                          "devices:\n")
               .arg(withKeyboard ? 2 : 1)
        + (withKeyboard ? keyboard : QString()) + touch;
}

} // namespace

// Rows are filled by position, so values must follow the order of the columns. For a row with a
// status other than 0, exportText returns before it reads outFile or text; what stands there is
// not checked.
void TestRecordToolConvert::exportText_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outFile"); // empty: the text goes to standard output
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("errPart");

    // Type and code are written in hex but the value in signed decimal: code 0x39 becomes 0039,
    // and the stored 0xffffffff of the lift becomes -1. Step times are microseconds, so 500000 is
    // written as 0.500000. The start comment of zero tells a later import that these times already
    // count from the start of the record.
    QTest::newRow("touch swipe to standard output, events only")
        << QStringList{"export", "--events-only", "@swipe.config"} << 0 << ""
        << "# tarvik-record export of @swipe.config\n"
           "# E: <seconds> <type> <code> <value>, type and code in hex; times from the start of the record\n"
           "# name: Notes\n"
           "# package: com.example.notes\n"
           "# size: 720x1280\n"
           "# instance: 3\n"
           "# duration: 1.000000\n"
           "# start: 0.000000\n"
           "E: 0.500000 0003 0039 0\t# EV_ABS / ABS_MT_TRACKING_ID / kind 0\n"
           "E: 0.500000 0003 0035 100\t# EV_ABS / ABS_MT_POSITION_X / kind 0\n"
           "E: 0.500000 0003 0036 200\t# EV_ABS / ABS_MT_POSITION_Y / kind 0\n"
           "E: 0.500000 0001 014a 1\t# EV_KEY / BTN_TOUCH / kind 0\n"
           "E: 0.500000 0000 0000 0\t# EV_SYN / SYN_REPORT / kind 0\n"
           "E: 0.600000 0003 0035 150\t# EV_ABS / ABS_MT_POSITION_X / kind 0\n"
           "E: 0.600000 0000 0000 0\t# EV_SYN / SYN_REPORT / kind 0\n"
           "E: 0.700000 0003 0039 -1\t# EV_ABS / ABS_MT_TRACKING_ID / kind 0\n"
           "E: 0.700000 0001 014a 0\t# EV_KEY / BTN_TOUCH / kind 0\n"
           "E: 0.700000 0000 0000 0\t# EV_SYN / SYN_REPORT / kind 0\n"
        << "";
    // The record is named by its step file here, yet the comment names the description and the
    // metadata is filled in, so export has to find the other half of the pair. The option after
    // the file name also shows that options may follow operands.
    QTest::newRow("key press to a file, events only")
        << QStringList{"export", "@key.record", "-o", "@key.txt", "--events-only"} << 0 << "@key.txt"
        << "# tarvik-record export of @key.config\n"
           "# E: <seconds> <type> <code> <value>, type and code in hex; times from the start of the record\n"
           "# name: Notes\n# package: com.example.notes\n# size: 720x1280\n# instance: 3\n# duration: 0.500000\n"
           "# start: 0.000000\n"
           "E: 0.200000 0001 001e 1\t# EV_KEY / KEY_A / kind 1\n"
           "E: 0.200000 0000 0000 0\t# EV_SYN / SYN_REPORT / kind 1\n"
           "E: 0.300000 0001 001e 0\t# EV_KEY / KEY_A / kind 1\n"
           "E: 0.300000 0000 0000 0\t# EV_SYN / SYN_REPORT / kind 1\n"
        << "";
    // The whole touch screen is declared though the record holds only key steps. In the bitmaps
    // code n is bit n % 8 of byte n / 8: KEY_A (30) is bit 6 of byte 3, hence 40 in the first
    // line, and BTN_TOUCH (330) is bit 2 of byte 41, hence 04 in the sixth. 768 codes take 96
    // bytes, or twelve lines. Axis maxima are one below the size: 720x1280 gives 719 and 1279.
    QTest::newRow("key press with the device header evemu needs")
        << QStringList{"export", "@key.config"} << 0 << ""
        << "# EVEMU 1.3\n"
           "# tarvik-record export of @key.config\n"
           "# E: <seconds> <type> <code> <value>, type and code in hex; times from the start of the record\n"
           "# name: Notes\n# package: com.example.notes\n# size: 720x1280\n# instance: 3\n# duration: 0.500000\n"
           "# start: 0.000000\n"
           "N: tarvik-record Notes\n"
           "I: 0006 0000 0000 0000\n"
           "P: 02 00 00 00 00 00 00 00\n"
           "B: 00 0b 00 00 00 00 00 00 00\n"
           // KEY_A (30) and BTN_TOUCH (0x14a) of 768 key codes, 8 bytes a line
           "B: 01 00 00 00 40 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 04 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           // ABS_X, ABS_Y, ABS_MT_SLOT, ABS_MT_POSITION_X/_Y, ABS_MT_TRACKING_ID
           "B: 03 03 00 00 00 00 80 60 02\n"
           "A: 00 0 719 0 0 0\n"
           "A: 01 0 1279 0 0 0\n"
           "A: 2f 0 9 0 0 0\n"
           "A: 35 0 719 0 0 0\n"
           "A: 36 0 1279 0 0 0\n"
           "A: 39 0 65535 0 0 0\n"
           "E: 0.200000 0001 001e 1\t# EV_KEY / KEY_A / kind 1\n"
           "E: 0.200000 0000 0000 0\t# EV_SYN / SYN_REPORT / kind 1\n"
           "E: 0.300000 0001 001e 0\t# EV_KEY / KEY_A / kind 1\n"
           "E: 0.300000 0000 0000 0\t# EV_SYN / SYN_REPORT / kind 1\n"
        << "";
    // No description stands beside this step file, so the name, package, size, instance and
    // duration comments are absent and the device is named after the file. The X position 399
    // becomes the X maximum, while Y has no step and gets 1. Slot 11 raises the slot maximum above
    // the 9 of the row before, and the pressure 80 becomes its own maximum. Type 0x20 has no bit
    // among the declared types, but its event line is still written.
    QTest::newRow("a step file alone: the screen its positions reach, codes beyond the touch screen declared")
        << QStringList{"export", "@alone.record"} << 0 << ""
        << "# EVEMU 1.3\n"
           "# tarvik-record export of @alone.record\n"
           "# E: <seconds> <type> <code> <value>, type and code in hex; times from the start of the record\n"
           "# start: 0.000000\n"
           "N: tarvik-record alone\n"
           "I: 0006 0000 0000 0000\n"
           "P: 02 00 00 00 00 00 00 00\n"
           "B: 00 1b 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 04 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\n"
           // ABS_PRESSURE (0x18) beside the touch screen's axes
           "B: 03 03 00 00 01 00 80 60 02\n"
           "B: 04 10 00 00 00 00 00 00 00\n"
           "A: 00 0 399 0 0 0\n"
           "A: 01 0 1 0 0 0\n"
           "A: 18 0 80 0 0 0\n"
           "A: 2f 0 11 0 0 0\n"
           "A: 35 0 399 0 0 0\n"
           "A: 36 0 1 0 0 0\n"
           "A: 39 0 65535 0 0 0\n"
           "E: 0.000000 0003 002f 11\t# EV_ABS / ABS_MT_SLOT / kind 0\n"
           "E: 0.000000 0003 0035 399\t# EV_ABS / ABS_MT_POSITION_X / kind 0\n"
           "E: 0.000000 0003 0018 80\t# EV_ABS / ABS_PRESSURE / kind 0\n"
           "E: 0.000000 0004 0004 7\t# EV_MSC / MSC_SCAN / kind 0\n"
           "E: 0.000000 0020 0001 1\t# 32 / 1 / kind 0\n"
           "E: 0.000000 0000 0000 0\t# EV_SYN / SYN_REPORT / kind 0\n"
        << "";
    // A type or code without a name appears twice: in hex in the event (0020, 003e) and in decimal
    // in the comment (32, 62). Negative values and kinds are printed signed. The steps lie one
    // microsecond apart, so six decimals are the least that keeps them distinct, and "--output=-"
    // must mean standard output, not a file named "-".
    QTest::newRow("unnamed codes by number, events only")
        << QStringList{"export", "@odd.config", "--output=-", "--events-only"} << 0 << ""
        << "# tarvik-record export of @odd.config\n"
           "# E: <seconds> <type> <code> <value>, type and code in hex; times from the start of the record\n"
           "# name: Notes\n# package: com.example.notes\n# size: 720x1280\n# instance: 3\n# duration: 0.000010\n"
           "# start: 0.000000\n"
           "E: 0.000000 0020 0005 -7\t# 32 / 5 / kind -2\n"
           "E: 0.000001 0003 003e 1\t# EV_ABS / 62 / kind 0\n"
           "E: 0.000002 0004 0004 458756\t# EV_MSC / MSC_SCAN / kind 1\n"
           "E: 0.000003 0000 0009 0\t# EV_SYN / 9 / kind 0\n"
        << "";
    // 33 bytes are two whole steps of 16 and one byte more. The two readable steps must not be
    // exported as if they were the record, so the output file must not appear at all.
    QTest::newRow("torn step file writes nothing")
        << QStringList{"export", "@torn.config", "-o", "@torn.txt"} << 2 << "@torn.txt"
        << ""
        << "tarvik-record export: @torn.record: size 33 is not a multiple of 16";
    // Opening the output for writing would destroy the steps that are still to be read, so the
    // clash has to be noticed before the output is touched.
    QTest::newRow("output onto the record's own step file")
        << QStringList{"export", "@key.config", "-o", "@key.record"} << 2 << ""
        << ""
        << "tarvik-record export: @key.record: is a file of the record itself: not overwritten";
    QTest::newRow("missing file") << QStringList{"export", "@gone.config", "-o", "@gone.txt"} << 2 << "@gone.txt"
                                  << ""
                                  << "tarvik-record export: @gone.config: no such file";
    QTest::newRow("output that cannot be written")
        << QStringList{"export", "@swipe.config", "-o", "@no/such/dir/x.txt"} << 2 << ""
        << ""
        << "tarvik-record export: @no/such/dir/x.txt: cannot be written";
}

// Checks one export in order: status, messages, and then either that nothing changed or that the
// text arrived in the one expected place.
void TestRecordToolConvert::exportText()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, outFile);
    QFETCH(QString, text);
    QFETCH(QString, errPart);

    ToolWorld world;

    QVERIFY(world.written());
    // ToolWorld has no such record. The steps mix a high slot, an X position without a Y, an axis
    // that is not part of the touch screen and a type without a name. They are written before the
    // snapshot, or each failing row would report this file as a change made by export.
    QVERIFY(writeBytes(world.path(QStringLiteral("alone.record")),
                       encodeSteps({{3, 0x2f, 11, 0, 0},
                                    {3, 0x35, 399, 0, 0},
                                    {3, 0x18, 80, 0, 0},
                                    {4, 4, 7, 0, 0},
                                    {0x20, 1, 1, 0, 0},
                                    {0, 0, 0, 0, 0}})));
    // Holds the contents of the folder as they are before the tool runs; a row that fails must
    // leave exactly this behind.
    const QMap<QString, QByteArray> before = snapshot(world.dir());
    const ToolRun run = runTool(world.expand(arguments));
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(world.expand(errPart)), qPrintable(run.err));
    // A row that expects no message expects stderr empty: every text contains "".
    if (errPart.isEmpty())
        QCOMPARE(run.err, QString());
    // A failed export writes nothing, and never touches the record.
    if (status != 0) {
        // Even a partial text on standard output would be harmful, since a pipe could take it for
        // a complete export.
        QCOMPARE(run.out, QString());
        QCOMPARE(snapshot(world.dir()), before);
        return;
    }
    if (outFile.isEmpty()) {
        QCOMPARE(run.out, world.expand(text));
        return;
    }
    // With -o the text goes to the file alone; nothing may be echoed to standard output as well.
    QCOMPARE(run.out, QString());
    QCOMPARE(QString::fromUtf8(readFile(world.expand(outFile))), world.expand(text));
}

// Rows that are refused leave written, steps and description empty, as importText returns before
// comparing them. In steps each line is time in microseconds, type, code, value and kind, all in
// decimal. A width or height of 0 in description means that the import found no size.
void TestRecordToolConvert::importText_data()
{
    QTest::addColumn<QString>("inName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("nameTaken");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("written");     // file name of the new description
    QTest::addColumn<QString>("steps");       // dump --raw of the new record
    QTest::addColumn<QString>("description"); // name|package|width|height|duration
    QTest::addColumn<QString>("errPart");

    // Codes are hex but values are decimal, even with leading zeros: 014a is 330, while 0100 is
    // 100 and -001 is -1. The times are those of a running clock and not of a record, and no
    // "start" comment says otherwise, so the import has to subtract the first one.
    const QString deviceLog = "# EVEMU 1.3\n"
                              "N: Touchscreen\n"
                              "I: 0018 04f3 0001 0100\n"
                              "E: 1234.500000 0003 0039 0017\n"
                              "E: 1234.500000 0003 0035 0100\n"
                              "E: 1234.500000 0003 0036 0200\n"
                              "E: 1234.500000 0001 014a 0001\n"
                              "E: 1234.500000 0000 0000 0000\t# ------------ SYN_REPORT (0) ---------- +0ms\n"
                              "E: 1234.512000 0004 0004 458756\n"
                              "E: 1234.512000 0001 001e 0001\n"
                              "E: 1234.512000 0000 0000 0000\n"
                              "E: 1234.600000 0003 0039 -001\n"
                              "E: 1234.600000 0001 014a 0000\n"
                              "E: 1234.600000 0000 0000 0000\n";
    // 1234.512 s less 1234.500 s gives 12000 µs. The kind is settled for a whole frame, up to its
    // SYN_REPORT: the second frame holds KEY_A, so the scan code before the key gets kind 1 too,
    // and it cannot be given until the key has been seen. BTN_TOUCH is also an EV_KEY code, but
    // its frames stay kind 0.
    const QString deviceSteps = "0 3 57 17 0\n0 3 53 100 0\n0 3 54 200 0\n0 1 330 1 0\n0 0 0 0 0\n"
                                "12000 4 4 458756 1\n12000 1 30 1 1\n12000 0 0 0 1\n"
                                "100000 3 57 -1 0\n100000 1 330 0 0\n100000 0 0 0 0\n";

    // What evemu-describe writes before its events: the touch screen's axes give the record's size.
    const QString evemuHeader = "# EVEMU 1.3\n"
                                "N: Touchscreen\n"
                                "I: 0018 04f3 0001 0100\n"
                                "P: 02 00 00 00 00 00 00 00\n"
                                "B: 00 0b 00 00 00 00 00 00 00\n"
                                "A: 00 0 4095 0 0 0\n"
                                "A: 01 0 4095 0 0 0\n"
                                "A: 2f 0 9 0 0 0\n"
                                "A: 35 0 1079 0 0 12\n"
                                "A: 36 0 2399 0 0 12\n"
                                "A: 39 0 65535 0 0 0\n";
    // The mid call cuts off the log's own header so that the text has just one. The maxima 1079
    // and 2399 give 1080x2400, not the 4096 that ABS_X and ABS_Y would give. The record is named
    // "touch" after the file, although the header has an "N:" line.
    QTest::newRow("evemu header: the size from the multi-touch axes, maximum + 1")
        << "touch.txt" << evemuHeader + deviceLog.mid(deviceLog.indexOf("E:")) << QStringList{"--package", "p"} << false
        << 0 << "touch.config" << deviceSteps << "touch|p|1080|2400|100000"
        << "";
    // The maxima 799 and 479 give 800x480 when axes 35 and 36 are missing. Both events share one
    // time, so the duration is 0.
    QTest::newRow("evemu header without multi-touch axes: the size from ABS_X and ABS_Y")
        << "single.txt"
        << "A: 00 0 799 0 0 0\nA: 01 0 479 0 0 0\nE: 0.1 0001 014a 1\nE: 0.1 0000 0000 0\n"
        << QStringList{"--package", "p"} << false << 0 << "single.config"
        << "0 1 330 1 0\n0 0 0 0 0\n"
        << "single|p|800|480|0"
        << "";
    // The header would give 1080x2400 as in the first row, so 720x1280 can only come from the
    // options.
    QTest::newRow("evemu header: --width and --height win over its axes")
        << "touch.txt" << evemuHeader + deviceLog.mid(deviceLog.indexOf("E:"))
        << QStringList{"--package", "p", "--width", "720", "--height", "1280"} << false << 0 << "touch.config"
        << deviceSteps << "touch|p|720|1280|100000"
        << "";
    // Neither the header nor the options name a package. The rows with malformed lines further
    // down give none either and still expect the message about their line, so a missing package
    // must not hide a fault in the text.
    QTest::newRow("no package: refused") << "touch.txt" << evemuHeader + deviceLog.mid(deviceLog.indexOf("E:"))
                                         << QStringList{} << false << 2 << ""
                                         << ""
                                         << ""
                                         << "@in/touch.txt: no package name: give the app's package with --package P";
    // A single device needs no --device. Its first frame at 1.500000 s becomes 0 and the second,
    // at 1.600000 s, becomes 100000.
    QTest::newRow("libinput recording of one device: its events, the size from its absinfo")
        << "touch.yml" << libinputRecording(false) << QStringList{"--package", "p"} << false << 0 << "touch.config"
        << "0 3 57 17 0\n0 3 53 100 0\n0 3 54 200 0\n0 1 330 1 0\n0 0 0 0 0\n"
           "100000 3 57 -1 0\n100000 1 330 0 0\n100000 0 0 0 0\n"
        << "touch|p|1080|2400|100000"
        << "";
    // The keyboard lists no absinfo, so the size stays 0x0; it must not be borrowed from the touch
    // screen that follows in the same file. The release frame is kind 1 just like the press.
    QTest::newRow("libinput recording of two devices: --device 0, the keyboard")
        << "two.yml" << libinputRecording(true) << QStringList{"--package", "p", "--device", "0"} << false << 0
        << "two.config"
        << "0 4 4 30 1\n0 1 30 1 1\n0 0 0 0 1\n90000 1 30 0 1\n90000 0 0 0 1\n"
        << "two|p|0|0|90000"
        << "";
    // Time starts at the chosen device's own first event, 1.5 s. Counting from the keyboard's
    // 3.001 s, the first event in the file, would make these times negative.
    QTest::newRow("libinput recording of two devices: --device 1, the touch screen")
        << "two.yml" << libinputRecording(true) << QStringList{"--package", "p", "--device", "1"} << false << 0
        << "two.config"
        << "0 3 57 17 0\n0 3 53 100 0\n0 3 54 200 0\n0 1 330 1 0\n0 0 0 0 0\n"
           "100000 3 57 -1 0\n100000 1 330 0 0\n100000 0 0 0 0\n"
        << "two|p|1080|2400|100000"
        << "";
    // The list must show the index that --device takes. The counts cover evdev events alone, and
    // the "#2" has to survive in the quoted name instead of being cut off as a comment.
    QTest::newRow("libinput recording of two devices without --device: refused, the devices listed")
        << "two.yml" << libinputRecording(true) << QStringList{"--package", "p"} << false << 2 << ""
        << ""
        << ""
        << "@in/two.yml: holds 2 devices, choose one with --device N: 0 /dev/input/event3 \"Test Keyboard\" (5 "
           "events), 1 /dev/input/event9 \"Test Touchscreen #2\" (8 events)";
    QTest::newRow("libinput recording: a device that is not there")
        << "two.yml" << libinputRecording(true) << QStringList{"--package", "p", "--device", "2"} << false << 2 << ""
        << ""
        << ""
        << "@in/two.yml: holds 2 device(s): there is no device 2 (they count from 0)";
    // The replacement leaves an event of four numbers instead of five. It has to match the
    // fixture's spacing exactly: after a change there it would find nothing, and the import would
    // succeed. The expected text stops at the colon, so the line number is left open.
    QTest::newRow("libinput recording: a malformed event")
        << "bad.yml" << libinputRecording(false).replace("[  1, 600000,   0,   0,      0]", "[  1, 600000,   0,   0]")
        << QStringList{"--package", "p"} << false << 2 << ""
        << ""
        << ""
        << "@in/bad.yml:";
    QTest::newRow("--device on evemu text: refused")
        << "touch.txt" << deviceLog << QStringList{"--package", "p", "--device", "0"} << false << 2 << ""
        << ""
        << ""
        << "@in/touch.txt: --device chooses a device of a libinput recording, and this is none";
    // This log has no "A:" lines, so the size can come only from the options.
    QTest::newRow("device log: times from the first event, keyboard frames kind 1")
        << "touch.txt" << deviceLog
        << QStringList{"--package", "com.example.notes", "--width", "720", "--height", "1280"} << false << 0
        << "touch.config" << deviceSteps << "touch|com.example.notes|720|1280|100000"
        << "";
    // importText puts just a description in the way, without a step file, so one half of a pair is
    // enough to take a name. The number goes into the file name; the name inside the description
    // stays "touch".
    QTest::newRow("a taken name gets the next free one")
        << "touch.txt" << deviceLog << QStringList{"--package", "p"} << true << 0 << "touch(1).config" << deviceSteps
        << "touch|p|0|0|100000"
        << "";
    // Each field is decided by itself: name and height come from the options, package, width and
    // duration from the comments. The "start" comment keeps 0.5 s at 500000 instead of moving it
    // to 0. The file is still called notes.config, since --name changes only the name in the
    // description.
    QTest::newRow("options override the exported comments")
        << "notes.txt"
        << "# name: Notes\n# package: com.example.notes\n# size: 720x1280\n# instance: 3\n# duration: 2.000000\n"
           "# start: 0.000000\nE: 0.500000 0001 001e 1\nE: 0.500000 0000 0000 0\n"
        << QStringList{"--name", "Other", "--height", "1920"} << false << 0 << "notes.config"
        << "500000 1 30 1 1\n500000 0 0 0 1\n"
        << "Other|com.example.notes|720|1920|2000000"
        << "";
    // The 5000-character comment is over the limit for event lines but must be skipped without an
    // error. The "kind 3" comment holds for its own event only: the key before it keeps kind 1,
    // which its frame gives it. With no "start" comment, 0.5 s becomes 0.
    QTest::newRow("CRLF lines, a long comment, 0x before hex")
        << "crlf.txt"
        << QStringLiteral("# %1\r\nE: 0.5 0x0001 0X1e 1\r\nE: 0.5 0000 0000 0 # kind 3\r\n")
               .arg(QString(5000, QLatin1Char('c')))
        << QStringList{"--package", "p"} << false << 0 << "crlf.config"
        << "0 1 30 1 1\n0 0 0 0 3\n"
        << "crlf|p|0|0|0"
        << "";
    // Here the same 5000 characters follow an event. The limit counts the whole line, so the row
    // is refused even though the event itself is complete.
    QTest::newRow("an event line too long to be one")
        << "long.txt" << QStringLiteral("E: 0.5 0001 001e 1 # %1\n").arg(QString(5000, QLatin1Char('c')))
        << QStringList{} << false << 2 << ""
        << ""
        << ""
        << "@in/long.txt:1: an event line longer than 4096 characters";
    QTest::newRow("an event line short of its value")
        << "bad.txt"
        << "# x\nE: 0.1 0001 001e 1\nE: 0.2 0001 001e\n"
        << QStringList{} << false << 2 << ""
        << ""
        << ""
        << "@in/bad.txt:3: an event line needs a time, a type, a code and a value";
    QTest::newRow("a type that is no hex") << "bad.txt"
                                           << "E: 0.1 00zz 0000 0\n"
                                           << QStringList{} << false << 2 << ""
                                           << ""
                                           << ""
                                           << "@in/bad.txt:1: type and code must be hex numbers up to ffff";
    // Times are compared with the event before; equal times are allowed, as all events of a frame
    // share one.
    QTest::newRow("a time that goes back") << "bad.txt"
                                           << "E: 1.5 0000 0000 0\nE: 1.4 0000 0000 0\n"
                                           << QStringList{} << false << 2 << ""
                                           << ""
                                           << ""
                                           << "@in/bad.txt:2: the time 1.4 goes back";
    // 5000 s are 5,000,000,000 µs, more than the 4,294,967,295 that an unsigned 32-bit step time
    // can hold. Without the check the time would wrap round to a small one.
    QTest::newRow("a time beyond what a record holds") << "bad.txt"
                                                       << "E: 0.0 0000 0000 0\nE: 5000.0 0000 0000 0\n"
                                                       << QStringList{} << false << 2 << ""
                                                       << ""
                                                       << ""
                                                       << "@in/bad.txt:2: the time 5000.0 lies beyond";
    // A signed 64-bit integer holds at most 19 digits, so adding these up one by one would
    // overflow before the number could be compared with a limit.
    QTest::newRow("a time of 24 digits is no time, judged before any digit is taken")
        << "bad.txt"
        << "E: 123456789012345678901234.1 0000 0000 0\n"
        << QStringList{} << false << 2 << ""
        << ""
        << ""
        << "@in/bad.txt:1: \"123456789012345678901234.1\" is no time in seconds";
    // The whole seconds are harmless here, so only the length of the fraction can lead to the
    // refusal.
    QTest::newRow("a time of 40 decimals is no time")
        << "bad.txt"
        << "E: 1.1234567890123456789012345678901234567890 0000 0000 0\n"
        << QStringList{} << false << 2 << ""
        << ""
        << ""
        << "@in/bad.txt:1: \"1.1234567890123456789012345678901234567890\" is no time in seconds";
    // Text without events is an error and must not turn into an empty record.
    QTest::newRow("no event lines") << "empty.txt"
                                    << "# nothing\nN: x\n"
                                    << QStringList{} << false << 2 << ""
                                    << ""
                                    << ""
                                    << "@in/empty.txt: holds no \"E:\" event line";
    QTest::newRow("a width that is no number")
        << "touch.txt" << deviceLog << QStringList{"--width", "wide"} << false << 2 << ""
        << ""
        << ""
        << "--width needs a whole number, not \"wide\"";
}

// Checks the new record through the tool itself as well as through its JSON, so a fault in the
// pair shows up even when the import reports success.
void TestRecordToolConvert::importText()
{
    QFETCH(QString, inName);
    QFETCH(QString, text);
    QFETCH(QStringList, options);
    QFETCH(bool, nameTaken);
    QFETCH(int, status);
    QFETCH(QString, written);
    QFETCH(QString, steps);
    QFETCH(QString, description);
    QFETCH(QString, errPart);

    ToolWorld world;

    QVERIFY(world.written());
    // Input and output lie in separate folders, so a snapshot of "out" covers nothing but what the
    // import writes.
    QDir().mkpath(world.path(QStringLiteral("in")));
    QDir().mkpath(world.path(QStringLiteral("out")));
    const QString inPath = world.path(QStringLiteral("in/") + inName);
    QVERIFY(writeBytes(inPath, text.toUtf8()));
    // The content does not matter, only that the name is occupied.
    if (nameTaken)
        QVERIFY(writeBytes(world.path(QStringLiteral("out/touch.config")), "{}"));
    const QMap<QString, QByteArray> before = snapshot(world.path(QStringLiteral("out/")));

    const ToolRun run = runTool(QStringList{"import", inPath, "-o", world.path(QStringLiteral("out"))} + options);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(world.expand(errPart)), qPrintable(run.err));
    // A row that expects no message expects stderr empty: every text contains "".
    if (errPart.isEmpty())
        QCOMPARE(run.err, QString());
    if (status != 0) {
        // A refused import must not leave half a pair behind, a step file without its description
        // for instance.
        QCOMPARE(snapshot(world.path(QStringLiteral("out/"))), before);
        return;
    }
    const QString descriptionPath = world.path(QStringLiteral("out/") + written);
    // Standard output is exactly the new description's path and a newline. Scripts can rely on
    // that, and roundTrip does.
    QCOMPARE(run.out, descriptionPath + QLatin1Char('\n'));
    QCOMPARE(runTool({"dump", "--raw", descriptionPath}).out, steps);
    const QJsonObject d = QJsonDocument::fromJson(readFile(descriptionPath)).object();
    // A missing or wrongly typed number reads as 0 through toInt, so a 0 in the row does not tell
    // an absent key from a stored zero.
    QCOMPARE(QStringList({d.value(keyName).toString(), d.value(keyPackageName).toString(),
                          QString::number(d.value(keyWidth).toInt()), QString::number(d.value(keyHeight).toInt()),
                          QString::number(d.value(keyDuration).toInt())})
                 .join(QLatin1Char('|')),
             description);
    QCOMPARE(runTool({"verify", descriptionPath}).status, 0);
}

// Steps have to survive both directions unchanged, so rows are chosen for what the text could lose
// rather than for realistic input.
void TestRecordToolConvert::roundTrip_data()
{
    QTest::addColumn<QVector<FixtureStep>>("steps");
    QTest::addColumn<int>("durationUs");
    QTest::addColumn<QStringList>("exportOptions");

    QTest::newRow("touch swipe") << Fixture::swipe() << 1000000 << QStringList();
    QTest::newRow("touch swipe, events only") << Fixture::swipe() << 1000000 << QStringList{"--events-only"};
    QTest::newRow("key press") << Fixture::keyPress() << 500000 << QStringList();
    QTest::newRow("key press, events only") << Fixture::keyPress() << 500000 << QStringList{"--events-only"};
    QTest::newRow("record ending with a finger down") << Fixture::fingerDown() << 1000000 << QStringList();
    // The kinds contradict what a frame would suggest: 1 on a touch position, 0 on KEY_A and 7 on
    // the SYN_REPORT, so they survive only if import takes them from the exported comments.
    // 0x80000000 has to pass through its negative form. The last step has the highest 32-bit time
    // and no SYN_REPORT after it. The duration -1 turns into 4294967295 in the cast to uint32_t,
    // so the record does not end before that step.
    QTest::newRow("unnamed codes, negative values, keyboard kind on touch events")
        << QVector<FixtureStep>{{0x20, 5, uint32_t(-7), 300000, uint32_t(-2)},
                                {3, 0x35, 5, 300000, 1},
                                {1, 30, 1, 300000, 0},
                                {0, 0, 0, 300000, 7},
                                {0xffff, 0xffff, 0x80000000u, 4294967295u, 0}}
        << -1 << QStringList();
    // Three steps for each of 10,000 frames make 480,000 bytes at 16 bytes a step. Values, codes
    // and kinds vary with i, so a step lost, doubled or shifted at a block boundary changes the
    // bytes. The last frame is at 9,999,000 µs, well within the duration of 30 s.
    QVector<FixtureStep> many;
    for (uint32_t i = 0; i < 10000; ++i) {
        many << FixtureStep{3, 0x35, i * 7, i * 1000, 0} << FixtureStep{1, uint16_t(i % 700), i % 3, i * 1000, i % 2}
             << FixtureStep{0, 0, 0, i * 1000, i % 2};
    }
    QTest::newRow("30,000 steps over many read blocks") << many << 30000000 << QStringList();
}

// Exports a record, imports the text and compares the two pairs.
void TestRecordToolConvert::roundTrip()
{
    QFETCH(QVector<FixtureStep>, steps);
    QFETCH(int, durationUs);
    QFETCH(QStringList, exportOptions);

    ToolWorld world;

    QVERIFY(world.written());
    const QString original = writeRecordPair(world.dir(), QStringLiteral("trip"), steps, uint32_t(durationUs));
    QVERIFY(!original.isEmpty());
    const QString text = world.path(QStringLiteral("trip.txt"));
    QCOMPARE(runTool(QStringList{"export", original, "-o", text} + exportOptions).status, 0);
    // No package, name or size is given, so they have to come from the comments that export wrote,
    // with --events-only too. Nothing creates the "back" folder beforehand; the import has to make
    // it.
    const ToolRun imported = runTool({"import", text, "-o", world.path(QStringLiteral("back"))});
    QCOMPARE(imported.status, 0);
    const QString copy = imported.out.trimmed();

    // Comparing with the encoded input rather than with the original file also catches an export
    // that alters its source.
    QCOMPARE(readFile(RecordFiles::stepFileOf(copy)), encodeSteps(steps));
    const QJsonObject a = QJsonDocument::fromJson(readFile(original)).object();
    const QJsonObject b = QJsonDocument::fromJson(readFile(copy)).object();
    // The values are compared as JSON, so a number that came back as a string would fail. The
    // "fileName" key is left out because the copy lies in another folder.
    for (const QString& key : {keyName, keyPackageName, keyWidth, keyHeight, keyTarvikId, keyDuration})
        QCOMPARE(b.value(key), a.value(key));
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestRecordToolConvert)
#include "tst_recordtool_convert.moc"
