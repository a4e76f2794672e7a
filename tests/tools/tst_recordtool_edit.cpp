// retime and trim: new pairs under a free name, the original untouched, the new record clean at
// both ends.
#include "toolfixture.h"

// Runs the record tool's retime and trim commands on fixture records, one table row per command
// line, and compares everything the run leaves behind. Both tests hand over to runEdit, which
// fetches the current row, so both data functions have to call addColumns before their first row.
// Each run gets its own ToolWorld. A refused command is checked for its message and an unchanged
// folder, while a successful one goes on to have its new record dumped, read and verified.
class TestRecordToolEdit : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by the _data suffix, so the two must be renamed
    // together.
    void retime_data();
    void retime();
    void trim_data();
    void trim();

private:
    void addColumns();
    void runEdit();
};

void TestRecordToolEdit::addColumns()
{
    // Rows stream their values in this column order. Refused rows still fill written, steps and
    // durationUs, with "" and 0, though runEdit compares none of them.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("written"); // file name of the new description
    QTest::addColumn<QString>("steps");   // dump --raw of the new record
    QTest::addColumn<int>("durationUs");
    QTest::addColumn<QString>("errPart");
}

// Runs the row's command in a fresh world and checks the new pair, the untouched original and
// that nothing else changed.
void TestRecordToolEdit::runEdit()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, written);
    QFETCH(QString, steps);
    QFETCH(int, durationUs);
    QFETCH(QString, errPart);

    ToolWorld world;

    QVERIFY(world.written());
    const QMap<QString, QByteArray> before = snapshot(world.dir());
    // The expected message goes through the same expand as the arguments, so a row can write
    // "@swipe.config" in both without knowing the folder.
    const ToolRun run = runTool(world.expand(arguments));
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(world.expand(errPart)), qPrintable(run.err));
    // A row that expects no message expects stderr empty: every text contains "".
    if (errPart.isEmpty())
        QCOMPARE(run.err, QString());
    QMap<QString, QByteArray> after = snapshot(world.dir());
    // A refused command must leave no half-written pair, and there is then no new record to look
    // at.
    if (status != 0) {
        QCOMPARE(after, before);
        return;
    }
    const QString descriptionPath = world.path(written);
    QCOMPARE(run.out, descriptionPath + QLatin1Char('\n'));
    // Exactly the new pair was added (or the folder it was written to).
    if (written.contains(QLatin1Char('/'))) {
        // The snapshot is keyed by names directly in the folder, so for "copies/key.config" the
        // entry to drop is "copies".
        after.remove(written.section(QLatin1Char('/'), 0, 0));
    } else {
        after.remove(written);
        // stepFileOf returns a path, but the snapshot key is the bare file name.
        after.remove(QFileInfo(RecordFiles::stepFileOf(descriptionPath)).fileName());
    }
    QCOMPARE(after, before);

    QCOMPARE(runTool({"dump", "--raw", descriptionPath}).out, steps);
    const QJsonObject d = QJsonDocument::fromJson(readFile(descriptionPath)).object();
    QCOMPARE(d.value(keyDuration).toInt(), durationUs);
    // The new description must point at its own step file; one copied over unchanged would still
    // name the original's.
    QCOMPARE(d.value(keyFileName).toString(), RecordFiles::stepFileOf(descriptionPath));
    QCOMPARE(d.value(keyPackageName).toString(), QStringLiteral("com.example.notes"));
    const ToolRun check = runTool({"verify", descriptionPath});
    // The dump ends each step with a newline, so counting newlines gives the number of steps: 4
    // for the key press.
    QCOMPARE(
        check.out,
        QStringLiteral("%1: ok, %2 step(s), 0 warning(s)\n").arg(descriptionPath).arg(steps.count(QLatin1Char('\n'))));
}

void TestRecordToolEdit::retime_data()
{
    addColumns();
    // Times are divided by the speed: steps at 0.5, 0.6 and 0.7 s move to 0.25, 0.3 and 0.35 s,
    // and the duration of 1 s becomes 0.5 s.
    QTest::newRow("twice as fast")
        << QStringList{"retime", "@swipe.config", "--speed", "2"} << 0 << "swipe(1).config"
        << "250000 3 57 0 0\n250000 3 53 100 0\n250000 3 54 200 0\n250000 1 330 1 0\n250000 0 0 0 0\n"
           "300000 3 53 150 0\n300000 0 0 0 0\n"
           "350000 3 57 -1 0\n350000 1 330 0 0\n350000 0 0 0 0\n"
        << 500000 << "";
    QTest::newRow("half as fast, given by its step file")
        << QStringList{"retime", "@key.record", "--speed=0.5"} << 0 << "key(1).config"
        << "400000 1 30 1 1\n400000 0 0 0 1\n600000 1 30 0 1\n600000 0 0 0 1\n"
        << 1000000 << "";
    // This record never lifts its finger, so a release frame is added at the new duration, 500000,
    // not at the old one.
    QTest::newRow("finger down released at the new end")
        << QStringList{"retime", "@fingerdown.config", "--speed", "2"} << 0 << "fingerdown(1).config"
        << "250000 3 57 0 0\n250000 3 53 100 0\n250000 3 54 200 0\n250000 1 330 1 0\n250000 0 0 0 0\n"
           "300000 3 53 150 0\n300000 0 0 0 0\n"
           "500000 3 47 0 0\n500000 3 57 -1 0\n500000 1 330 0 0\n500000 0 0 0 0\n"
        << 500000 << "";
    QTest::newRow("into another folder") << QStringList{"retime", "@key.config", "--speed", "1", "-o", "@copies"} << 0
                                         << "copies/key.config"
                                         << "200000 1 30 1 1\n200000 0 0 0 1\n300000 1 30 0 1\n300000 0 0 0 1\n"
                                         << 500000 << "";
    // Each device closes its own frame with a 0 0 0 step, so the key's release on device 1 cannot
    // share the finger's frame on device 0.
    QTest::newRow("a finger and a key held: released in one frame per device")
        << QStringList{"retime", "@fingerandkey.config", "--speed", "1"} << 0 << "fingerandkey(1).config"
        << "100000 3 57 5 0\n100000 1 330 1 0\n100000 0 0 0 0\n200000 1 30 1 1\n200000 0 0 0 1\n"
           "500000 3 47 0 0\n500000 3 57 -1 0\n500000 1 330 0 0\n500000 0 0 0 0\n500000 1 30 0 1\n500000 0 0 0 1\n"
        << 500000 << "";
    QTest::newRow("speed 0") << QStringList{"retime", "@swipe.config", "--speed", "0"} << 2 << ""
                             << "" << 0 << "@swipe.config: the speed must be a number above 0";
    QTest::newRow("speed that is no number") << QStringList{"retime", "@swipe.config", "--speed", "fast"} << 2 << ""
                                             << "" << 0 << "--speed needs a number, not \"fast\"";
    // At this speed the last step, at 0.7 s, lands at 3500 s and still fits in 32 bits of
    // microseconds (about 4295 s). The duration of 1 s becomes 5000 s and does not.
    QTest::newRow("longer than a record holds")
        << QStringList{"retime", "@swipe.config", "--speed", "0.0002"} << 2 << ""
        << "" << 0 << "longer than a record can hold";
    // 33 bytes are two whole steps of 16 and one byte left over.
    QTest::newRow("torn step file") << QStringList{"retime", "@torn.config", "--speed", "2"} << 2 << ""
                                    << "" << 0 << "@torn.record: size 33 is not a multiple of 16";
    QTest::newRow("no speed") << QStringList{"retime", "@swipe.config"} << 2 << ""
                              << "" << 0 << "needs one FILE and --speed X";
}

void TestRecordToolEdit::retime()
{
    runEdit();
}

void TestRecordToolEdit::trim_data()
{
    addColumns();
    // Kept times count from the cut. The finger went down at 0.5 s, so its slot, contact, position
    // and touch are rebuilt in one frame at 0. The move at 0.6 s lands at 50000, and the lift at
    // 0.7 s is cut off, so one is added at 0.65 - 0.55 s = 100000.
    QTest::newRow("cut inside a swipe: the finger is put down again and lifted at the end")
        << QStringList{"trim", "@swipe.config", "--from", "0.55", "--to", "0.65"} << 0 << "swipe(1).config"
        << "0 3 47 0 0\n0 3 57 0 0\n0 3 53 100 0\n0 3 54 200 0\n0 1 330 1 0\n0 0 0 0 0\n"
           "50000 3 53 150 0\n50000 0 0 0 0\n"
           "100000 3 47 0 0\n100000 3 57 -1 0\n100000 1 330 0 0\n100000 0 0 0 0\n"
        << 100000 << "";
    QTest::newRow("first seconds cut off")
        << QStringList{"trim", "@key.config", "--from", "0.1"} << 0 << "key(1).config"
        << "100000 1 30 1 1\n100000 0 0 0 1\n200000 1 30 0 1\n200000 0 0 0 1\n"
        << 400000 << "";
    QTest::newRow("end cut off with the finger down")
        << QStringList{"trim", "@swipe.config", "--to", "0.65"} << 0 << "swipe(1).config"
        << "500000 3 57 0 0\n500000 3 53 100 0\n500000 3 54 200 0\n500000 1 330 1 0\n500000 0 0 0 0\n"
           "600000 3 53 150 0\n600000 0 0 0 0\n"
           "650000 3 47 0 0\n650000 3 57 -1 0\n650000 1 330 0 0\n650000 0 0 0 0\n"
        << 650000 << "";
    QTest::newRow("key held at the cut is pressed again, in its own frame")
        << QStringList{"trim", "@key.record", "--from", "0.25"} << 0 << "key(1).config"
        << "0 1 30 1 1\n0 0 0 0 1\n50000 1 30 0 1\n50000 0 0 0 1\n"
        << 250000 << "";
    // A step exactly at --from is kept: the touch at 0.5 s becomes time 0 as recorded, with no
    // rebuilt frame before it.
    QTest::newRow("finger down at the end of the record is lifted there")
        << QStringList{"trim", "@fingerdown.config", "--from", "0.5"} << 0 << "fingerdown(1).config"
        << "0 3 57 0 0\n0 3 53 100 0\n0 3 54 200 0\n0 1 330 1 0\n0 0 0 0 0\n100000 3 53 150 0\n100000 0 0 0 0\n"
           "500000 3 47 0 0\n500000 3 57 -1 0\n500000 1 330 0 0\n500000 0 0 0 0\n"
        << 500000 << "";
    // A step exactly at --to is kept too, ahead of the added release. The move to 35 names no
    // slot, so the rebuilt frame must end with slot 1 selected or the wrong finger would move.
    // Touch is sent once for both fingers.
    QTest::newRow("two fingers down at both cuts")
        << QStringList{"trim", "@twofingers.config", "--from", "0.25", "--to", "0.3"} << 0 << "twofingers(1).config"
        << "0 3 47 0 0\n0 3 57 10 0\n0 3 53 10 0\n0 3 54 20 0\n0 3 47 1 0\n0 3 57 11 0\n0 3 53 30 0\n0 3 54 40 0\n"
           "0 1 330 1 0\n0 0 0 0 0\n"
           "50000 3 53 35 0\n50000 0 0 0 0\n"
           "50000 3 47 0 0\n50000 3 57 -1 0\n50000 3 47 1 0\n50000 3 57 -1 0\n50000 1 330 0 0\n50000 0 0 0 0\n"
        << 50000 << "";
    // Slot 1 is selected without a contact, because later steps that name no slot would otherwise
    // go to slot 0.
    QTest::newRow("the selected slot's finger lifted before the cut: the other put down, the slot selected again")
        << QStringList{"trim", "@twofingers.config", "--from", "0.36"} << 0 << "twofingers(1).config"
        << "0 3 47 0 0\n0 3 57 10 0\n0 3 53 10 0\n0 3 54 20 0\n0 3 47 1 0\n0 1 330 1 0\n0 0 0 0 0\n"
           "40000 3 47 0 0\n40000 3 57 -1 0\n40000 1 330 0 0\n40000 0 0 0 0\n"
        << 40000 << "";
    QTest::newRow("from past the end")
        << QStringList{"trim", "@key.config", "--from", "2"} << 2 << ""
        << "" << 0 << "--from 2.000000 s must lie before --to and before the end of the record at 0.500000 s";
    QTest::newRow("from after to") << QStringList{"trim", "@key.config", "--from", "0.3", "--to", "0.2"} << 2 << ""
                                   << "" << 0 << "must lie before --to";
    // The range lies inside the 0.5 s record but after its last step, the key release at 0.3 s, so
    // there is nothing to write.
    QTest::newRow("nothing between from and to")
        << QStringList{"trim", "@key.config", "--from", "0.4", "--to", "0.45"} << 2 << ""
        << "" << 0 << "no step lies between 0.400000 s and 0.450000 s";
    QTest::newRow("negative time") << QStringList{"trim", "@key.config", "--from", "-1"} << 2 << ""
                                   << "" << 0 << "--from must lie between 0 and 4294.967295 seconds";
    QTest::newRow("no times") << QStringList{"trim", "@key.config"} << 2 << ""
                              << "" << 0 << "needs one FILE and --from S";
    QTest::newRow("missing file") << QStringList{"trim", "@gone.config", "--to", "1"} << 2 << ""
                                  << "" << 0 << "@gone.config: no such file";
}

void TestRecordToolEdit::trim()
{
    runEdit();
}

QTEST_GUILESS_MAIN(TestRecordToolEdit)
#include "tst_recordtool_edit.moc"
