// export and import in the Linux evdev text event format, and the round trip between them.
#include "toolfixture.h"

class TestRecordToolConvert : public QObject
{
    Q_OBJECT

private slots:
    void exportText_data();
    void exportText();
    void importText_data();
    void importText();
    void roundTrip_data();
    void roundTrip();
};

void TestRecordToolConvert::exportText_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outFile"); // empty: the text goes to standard output
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("errPart");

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
    QTest::newRow("torn step file writes nothing")
        << QStringList{"export", "@torn.config", "-o", "@torn.txt"} << 2 << "@torn.txt"
        << ""
        << "tarvik-record export: @torn.record: size 33 is not a multiple of 16";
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

void TestRecordToolConvert::exportText()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, outFile);
    QFETCH(QString, text);
    QFETCH(QString, errPart);

    ToolWorld world;
    const QMap<QString, QByteArray> before = snapshot(world.dir());
    const ToolRun run = runTool(world.expand(arguments));
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(world.expand(errPart)), qPrintable(run.err));
    // A row that expects no message expects stderr empty: every text contains "".
    if (errPart.isEmpty())
        QCOMPARE(run.err, QString());
    // A failed export writes nothing, and never touches the record.
    if (status != 0) {
        QCOMPARE(run.out, QString());
        QCOMPARE(snapshot(world.dir()), before);
        return;
    }
    if (outFile.isEmpty()) {
        QCOMPARE(run.out, world.expand(text));
        return;
    }
    QCOMPARE(run.out, QString());
    QCOMPARE(QString::fromUtf8(readFile(world.expand(outFile))), world.expand(text));
}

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
    const QString deviceSteps = "0 3 57 17 0\n0 3 53 100 0\n0 3 54 200 0\n0 1 330 1 0\n0 0 0 0 0\n"
                                "12000 4 4 458756 1\n12000 1 30 1 1\n12000 0 0 0 1\n"
                                "100000 3 57 -1 0\n100000 1 330 0 0\n100000 0 0 0 0\n";

    QTest::newRow("device log: times from the first event, keyboard frames kind 1")
        << "touch.txt" << deviceLog
        << QStringList{"--package", "com.example.notes", "--width", "720", "--height", "1280"} << false << 0
        << "touch.config" << deviceSteps << "touch|com.example.notes|720|1280|100000"
        << "";
    QTest::newRow("a taken name gets the next free one")
        << "touch.txt" << deviceLog << QStringList{"--package", "p"} << true << 0 << "touch(1).config" << deviceSteps
        << "touch|p|0|0|100000"
        << "";
    QTest::newRow("options override the exported comments")
        << "notes.txt"
        << "# name: Notes\n# package: com.example.notes\n# size: 720x1280\n# instance: 3\n# duration: 2.000000\n"
           "# start: 0.000000\nE: 0.500000 0001 001e 1\nE: 0.500000 0000 0000 0\n"
        << QStringList{"--name", "Other", "--height", "1920"} << false << 0 << "notes.config"
        << "500000 1 30 1 1\n500000 0 0 0 1\n"
        << "Other|com.example.notes|720|1920|2000000"
        << "";
    QTest::newRow("CRLF lines, a long comment, 0x before hex")
        << "crlf.txt"
        << QStringLiteral("# %1\r\nE: 0.5 0x0001 0X1e 1\r\nE: 0.5 0000 0000 0 # kind 3\r\n")
               .arg(QString(5000, QLatin1Char('c')))
        << QStringList{"--package", "p"} << false << 0 << "crlf.config"
        << "0 1 30 1 1\n0 0 0 0 3\n"
        << "crlf|p|0|0|0"
        << "";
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
    QTest::newRow("a time that goes back") << "bad.txt"
                                           << "E: 1.5 0000 0000 0\nE: 1.4 0000 0000 0\n"
                                           << QStringList{} << false << 2 << ""
                                           << ""
                                           << ""
                                           << "@in/bad.txt:2: the time 1.4 goes back";
    QTest::newRow("a time beyond what a record holds") << "bad.txt"
                                                       << "E: 0.0 0000 0000 0\nE: 5000.0 0000 0000 0\n"
                                                       << QStringList{} << false << 2 << ""
                                                       << ""
                                                       << ""
                                                       << "@in/bad.txt:2: the time 5000.0 lies beyond";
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
    QDir().mkpath(world.path(QStringLiteral("in")));
    QDir().mkpath(world.path(QStringLiteral("out")));
    const QString inPath = world.path(QStringLiteral("in/") + inName);
    QVERIFY(writeBytes(inPath, text.toUtf8()));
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
        QCOMPARE(snapshot(world.path(QStringLiteral("out/"))), before);
        return;
    }
    const QString descriptionPath = world.path(QStringLiteral("out/") + written);
    QCOMPARE(run.out, descriptionPath + QLatin1Char('\n'));
    QCOMPARE(runTool({"dump", "--raw", descriptionPath}).out, steps);
    const QJsonObject d = QJsonDocument::fromJson(readFile(descriptionPath)).object();
    QCOMPARE(QStringList({d.value(keyName).toString(), d.value(keyPackageName).toString(),
                          QString::number(d.value(keyWidth).toInt()), QString::number(d.value(keyHeight).toInt()),
                          QString::number(d.value(keyDuration).toInt())})
                 .join(QLatin1Char('|')),
             description);
    QCOMPARE(runTool({"verify", descriptionPath}).status, 0);
}

void TestRecordToolConvert::roundTrip_data()
{
    QTest::addColumn<QVector<FixtureStep>>("steps");
    QTest::addColumn<int>("durationUs");

    QTest::newRow("touch swipe") << Fixture::swipe() << 1000000;
    QTest::newRow("key press") << Fixture::keyPress() << 500000;
    QTest::newRow("record ending with a finger down") << Fixture::fingerDown() << 1000000;
    QTest::newRow("unnamed codes, negative values, keyboard kind on touch events")
        << QVector<FixtureStep>{{0x20, 5, uint32_t(-7), 300000, uint32_t(-2)},
                                {3, 0x35, 5, 300000, 1},
                                {1, 30, 1, 300000, 0},
                                {0, 0, 0, 300000, 7},
                                {0xffff, 0xffff, 0x80000000u, 4294967295u, 0}}
        << -1;
    QVector<FixtureStep> many;
    for (uint32_t i = 0; i < 10000; ++i) {
        many << FixtureStep{3, 0x35, i * 7, i * 1000, 0} << FixtureStep{1, uint16_t(i % 700), i % 3, i * 1000, i % 2}
             << FixtureStep{0, 0, 0, i * 1000, i % 2};
    }
    QTest::newRow("30,000 steps over many read blocks") << many << 30000000;
}

void TestRecordToolConvert::roundTrip()
{
    QFETCH(QVector<FixtureStep>, steps);
    QFETCH(int, durationUs);

    ToolWorld world;
    const QString original = writeRecordPair(world.dir(), QStringLiteral("trip"), steps, uint32_t(durationUs));
    const QString text = world.path(QStringLiteral("trip.txt"));
    QCOMPARE(runTool({"export", original, "-o", text}).status, 0);
    const ToolRun imported = runTool({"import", text, "-o", world.path(QStringLiteral("back"))});
    QCOMPARE(imported.status, 0);
    const QString copy = imported.out.trimmed();

    QCOMPARE(readFile(RecordFiles::stepFileOf(copy)), encodeSteps(steps));
    const QJsonObject a = QJsonDocument::fromJson(readFile(original)).object();
    const QJsonObject b = QJsonDocument::fromJson(readFile(copy)).object();
    for (const QString& key : {keyName, keyPackageName, keyWidth, keyHeight, keyTarvikId, keyDuration})
        QCOMPARE(b.value(key), a.value(key));
}

QTEST_GUILESS_MAIN(TestRecordToolConvert)
#include "tst_recordtool_convert.moc"
