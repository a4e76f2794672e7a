// One record replayed into several instances, driven as a host drives it:
// REGISTER_INSTANCE_PUSHCALLBACK per instance, GET_RECORDBAR (mode 0), PLAY_RECORD_ON.
#include "heldinput.h"
#include "hostharness.h"
#include "refusals.h"
#include "instancepushes.h"
#include "logcapture.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtCore/QJsonDocument>

namespace {

using Events = QVector<QVector<int>>;

// Leaves the size out only when both values are 0, which stands for an instance without a size of
// its own. One zero is kept: target(9, 0, 640) carries a width of 0, which the refusal rows need.
QVariantMap target(int id, int width = 0, int height = 0)
{
    QVariantMap map{{QStringLiteral("id"), id}};
    if (width != 0 || height != 0) {
        map.insert(QStringLiteral("width"), width);
        map.insert(QStringLiteral("height"), height);
    }
    return map;
}

// Positions in both encodings, and values of the same codes on other event types, which stay.
QVector<FixtureStep> positionSteps()
{
    // Each row is type, code, value, time in microseconds and kind. Values are unsigned, so -3 is
    // written as uint32_t(-3) and comes back as -3 in the pushes. The row {3, 0x3a, 101} has the
    // same value as the first position but must not be scaled.
    return {
        {3, 0x35, 101, 0, 1},     {3, 0x36, 203, 0, 1},      {3, 0x00, 3, 0, 1},  {3, 0x01, uint32_t(-3), 0, 1},
        {3, 0x39, 5, 0, 1},       {3, 0x3a, 101, 0, 1},      {1, 0x35, 1, 0, 2},  {0, 0, 0, 0, 1},
        {3, 0x35, 719, 20000, 1}, {3, 0x36, 1279, 20000, 1}, {0, 0, 0, 20000, 1}, {3, 0x39, uint32_t(-1), 30000, 1},
        {1, 0x35, 0, 30000, 2},   {0, 0, 0, 30000, 1},
    };
}

// The same steps with the six position values replaced, in order.
Events withPositions(const QVector<int>& positions)
{
    // Starts from the steps as they would be pushed unscaled and overwrites the value, element 2,
    // at the six rows of type 3 with codes 0x35, 0x36, 0x00 and 0x01. The index list follows the
    // row order of positionSteps(), so inserting a row there means changing it here.
    Events events = HeldInput::asPushes(positionSteps());
    const int positionIndex[] = {0, 1, 2, 3, 8, 9};
    for (int i = 0; i < 6; ++i)
        events[positionIndex[i]][2] = positions.at(i);
    return events;
}

const QVector<int> recordedPositions{101, 203, 3, -3, 719, 1279};

// The description's path, or an empty string when it could not be written.
[[nodiscard]] QString writeRecord(const QString& base, const QVector<FixtureStep>& steps, uint32_t durationUs,
                                  const QJsonObject& extra, bool withSize = true)
{
    const QString config = writeRecordPair(TestEnv::recordDirectory(), base, steps, durationUs, extra);
    if (config.isEmpty() || withSize)
        return config;
    // The size is taken out of the finished description, and the file is written again; the
    // recorded steps stay the same, so only the missing size can change the replay.
    QJsonObject o = QJsonDocument::fromJson(readFile(config)).object();
    o.remove(keyWidth);
    o.remove(keyHeight);
    return writeBytes(config, QJsonDocument(o).toJson()) ? config : QString();
}

} // namespace

Q_DECLARE_METATYPE(QVector<QVector<int>>)

class TestMultiInstance : public QObject
{
    Q_OBJECT

    // Registers slot i's callback for instance ids[i]; false when one is refused.
    [[nodiscard]] static bool registerAll(HostHarness& host, const QString& config, const QList<int>& ids)
    {
        // The slot is the place in ids, not the instance id: with {4, 9, 2}, pushes for instance 9
        // are found in slot 1. The tests read the pushes by slot, so the order of ids matters to
        // them.
        for (int i = 0; i < ids.size(); ++i)
            if (!host.op(REGISTER_INSTANCE_PUSHCALLBACK, {InstancePushes::pointer(i), config, ids.at(i)}).toBool())
                return false;
        return true;
    }

    static QVariantList runsOf(HostHarness& host) { return host.op(GET_RUNS).toList(); }

private slots:
    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        // The collector is shared by the whole process, so pushes left from the row before would
        // spoil the counts and comparisons.
        InstancePushes::instance().clear();
    }

    void positionsFollowEachInstanceSize_data()
    {
        QTest::addColumn<bool>("recordHasSize");
        QTest::addColumn<QVariantList>("targets");
        QTest::addColumn<QVector<QVector<int>>>("positions");
        // The record is 720 by 1280. Doubled, 101 becomes 202; halved, 101 gives 50.5 and becomes
        // 51, and -3 gives -1.5 and becomes -2. The halved 719 becomes 360, the full width, so
        // results are not held below the instance's size. The third target has no size and keeps
        // the recorded values.
        QTest::newRow("double, half, unchanged")
            << true << QVariantList{target(4, 1440, 2560), target(9, 360, 640), target(2)}
            << QVector<QVector<int>>{{202, 406, 6, -6, 1438, 2558}, {51, 102, 2, -2, 360, 640}, recordedPositions};
        // At one and a half times the size 101 gives 151.5 and becomes 152, while -3 gives -4.5
        // and becomes -5. The square target shows that the axes scale apart: 101 × 1000 ÷ 720
        // rounds to 140, and 203 × 1000 ÷ 1280 rounds to 159.
        QTest::newRow("same size, halves away from zero, square")
            << true << QVariantList{target(4, 720, 1280), target(9, 1080, 1920), target(2, 1000, 1000)}
            << QVector<QVector<int>>{recordedPositions, {152, 305, 5, -5, 1079, 1919}, {140, 159, 4, -2, 999, 999}};
        // Without a recorded size there is nothing to scale from, so the sizes in the targets are
        // ignored rather than refused.
        QTest::newRow("record without a size replays unscaled")
            << false << QVariantList{target(4, 1440, 2560), target(9, 360, 640), target(2)}
            << QVector<QVector<int>>{recordedPositions, recordedPositions, recordedPositions};
    }

    void positionsFollowEachInstanceSize()
    {
        QFETCH(bool, recordHasSize);
        QFETCH(QVariantList, targets);
        QFETCH(QVector<QVector<int>>, positions);
        const QString config = writeRecord(QStringLiteral("Sized"), positionSteps(), 40000, {}, recordHasSize);
        QVERIFY(!config.isEmpty());
        HostHarness host;
        QVERIFY(registerAll(host, config, {4, 9, 2}));
        QVERIFY(host.op(PLAY_RECORD_ON, {config, targets}).toBool());
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        for (int slot = 0; slot < 3; ++slot) {
            const Events events = InstancePushes::instance().of(slot);
            const Events expected = withPositions(positions.at(slot));
            // Checked before the loop, so that a lost or extra push is reported as such and at()
            // stays within both lists.
            QCOMPARE(events.size(), expected.size());
            for (int i = 0; i < events.size(); ++i)
                QCOMPARE(events.at(i), expected.at(i));
        }
        // Three instances make one run: the host window hears of one start and one end, not three
        // of each.
        QCOMPARE(host.window.types(), (QList<int>{START_WORKING, STOP_PLAYRECORDING}));
        QCOMPARE(host.window.events.last().tarvikId, 4); // the first instance listed
    }

    // Each step reaches every instance, in the listed order, before the next reaches any; steps
    // due together and steps a millisecond apart alike.
    void stepsGoOutInLockstep()
    {
        QVector<FixtureStep> steps;
        // Integer division puts three steps on each millisecond: 0, 1 and 2 at 0 µs, 3, 4 and 5 at
        // 1000 µs. The last three are due at 99000 µs, inside the 110000 µs of the record.
        for (uint32_t i = 0; i < 300; ++i)
            steps.push_back({3, 0x35, i, (i / 3) * 1000, 0});
        const QString config = writeRecord(QStringLiteral("Lockstep"), steps, 110000, {});
        QVERIFY(!config.isEmpty());
        HostHarness host;
        QVERIFY(registerAll(host, config, {30, 10, 20}));
        // The list order differs from the order of registration, so a replay that went by
        // registration would fail.
        QVERIFY(host.op(PLAY_RECORD_ON, {config, QVariantList{target(20), target(30), target(10)}}).toBool());
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        const QVector<InstancePush> all = InstancePushes::instance().all();
        QCOMPARE(all.size(), 900);
        const int slotOrder[] = {2, 0, 1}; // ids 20, 30, 10 as listed
        for (int i = 0; i < all.size(); ++i) {
            // Push i belongs to step i / 3 and to place i % 3 in the list: push 4 is step 1 for
            // the second target, instance 30, which is slot 0.
            QCOMPARE(all.at(i).slot, slotOrder[i % 3]);
            QCOMPARE(all.at(i).event.at(2), i / 3);
        }
    }

    void refusedAsAWhole_data()
    {
        // A plain QVariant, because one row passes a string instead of a list and an invalid one
        // marks the row where a replay is already running.
        QTest::addColumn<QVariant>("targets");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("endReported");
        const QString refused = QStringLiteral("Play record on instances refused: ");
        QTest::newRow("no targets") << QVariant(QVariantList{}) << refused + "no targets" << true;
        QTest::newRow("duplicate id") << QVariant(QVariantList{target(4), target(9), target(4)})
                                      << refused + "instance 4 listed twice" << true;
        QTest::newRow("target without a callback") << QVariant(QVariantList{target(4), target(5)})
                                                   << refused + "no push callback registered for instance 5" << true;
        QTest::newRow("width of 0") << QVariant(QVariantList{target(4), target(9, 0, 640)})
                                    << refused + "target 9 has a size of 0 or less" << true;
        QTest::newRow("negative height") << QVariant(QVariantList{target(4, 720, -1)})
                                         << refused + "target 4 has a size of 0 or less" << true;
        QTest::newRow("width alone") << QVariant(QVariantList{QVariantMap{{"id", 4}, {"width", 720}}})
                                     << refused + "target 4 has a width or a height alone" << true;
        QTest::newRow("target without an id") << QVariant(QVariantList{QVariantMap{{"width", 720}, {"height", 1280}}})
                                              << refused + "a target without an id" << true;
        QTest::newRow("target that is no map")
            << QVariant(QVariantList{4}) << refused + "a target that is no map" << true;
        // A wrong argument type counts as a misused call: it is logged with the usage and no end
        // is reported. The rows above it are refused runs, for which the host still gets
        // STOP_PLAYRECORDING.
        QTest::newRow("targets that are no list")
            << QVariant(QStringLiteral("4")) << "Precondition failed: targets is a list" << false;
        QTest::newRow("a replay of it running") << QVariant() << "A work instance running already!" << false;
    }

    void refusedAsAWhole()
    {
        QFETCH(QVariant, targets);
        QFETCH(QString, line);
        QFETCH(bool, endReported);
        const bool running = !targets.isValid();
        // Only the row with a running replay sets the manual stop; that replay has to last until
        // the test has seen the second one refused.
        const QString config = writeRecord(QStringLiteral("Refused"), {{3, 0x35, 1, 0, 0}, {3, 0x35, 2, 5000, 0}},
                                           20000, {{keyManualStops, running}, {keyPackageName, "com.example.notes"}});
        QVERIFY(!config.isEmpty());
        HostHarness host;
        QVERIFY(registerAll(host, config, {4, 9}));
        QPointer<QWidget> bar = host.bar(0, config);
        if (running) {
            // The running replay pushes into slot 7, so the check that slots 0 and 1 stay empty
            // speaks of the refused run alone.
            host.op(REGISTER_PUSHCALLBACK, {InstancePushes::pointer(7), config});
            QVERIFY(host.op(PLAY_RECORD, {config}).toBool());
            QVERIFY(host.waitFor(START_WORKING));
            // This list is valid and both instances are registered, which leaves the running
            // replay as the only ground for refusal.
            targets = QVariantList{target(4), target(9)};
        }
        // Drops the START_WORKING of the running replay, so that the count of 0 further down means
        // the refused call started nothing.
        host.window.events.clear();
        QCoreApplication::processEvents();

        LogCapture log;
        QCOMPARE(host.op(PLAY_RECORD_ON, {config, targets}), QVariant(false));
        // The two kinds of refusal are logged differently: a refused run ends its line with the
        // description's path, the others carry the usage of PLAY_RECORD_ON.
        QCOMPARE(log.lines(),
                 QStringList{line.startsWith(QLatin1String("Play record")) ? line + ' ' + config
                                                                           : withUsage(PLAY_RECORD_ON, line)});
        if (endReported) {
            QVERIFY(host.waitFor(STOP_PLAYRECORDING));
            QCOMPARE(host.window.events.last().packageName, QStringLiteral("com.example.notes"));
            // The bar has to be hidden but still exist; the QPointer would be null had it been
            // deleted.
            QVERIFY(bar && !bar->isVisible());
            QCOMPARE(runsOf(host), QVariantList{});
        }
        // Lets queued notices arrive first; without this the counts of 0 could pass merely because
        // a wrong notice was still on its way.
        QCoreApplication::processEvents();
        QCOMPARE(host.window.count(START_WORKING), 0);
        QCOMPARE(InstancePushes::instance().count(0) + InstancePushes::instance().count(1), 0);
        if (running) {
            // The refusal must not end the replay that was there first; it ends when STOP_RUNNING
            // is sent.
            QCOMPARE(host.window.count(STOP_PLAYRECORDING), 0);
            host.op(STOP_RUNNING);
            QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        }

        // Nothing was taken: the same registrations play once the list is right.
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);
        // Succeeds only if the refused call left both callbacks registered, since a run uses up
        // the registrations it takes.
        QVERIFY(host.op(PLAY_RECORD_ON, {config, QVariantList{target(4), target(9)}}).toBool());
        host.op(STOP_RUNNING);
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 10000);
    }

    void registrationIsRefusedOrKept_data()
    {
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("line");
        const QString path = QStringLiteral("/records/a.config");
        // Registering is accepted for a path at which this test writes no record.
        QTest::newRow("kept") << QVariantList{InstancePushes::pointer(0), path, 4} << QVariant(true) << QString();
        QTest::newRow("two arguments") << QVariantList{InstancePushes::pointer(0), path} << QVariant(false)
                                       << "Precondition failed: args.size () == 3";
        QTest::newRow("null callback") << QVariantList{QVariant::fromValue<void*>(nullptr), path, 4} << QVariant(false)
                                       << "Precondition failed: nullptr != callback";
        QTest::newRow("empty path") << QVariantList{InstancePushes::pointer(0), QString(), 4} << QVariant(false)
                                    << "Precondition failed: !path.isEmpty ()";
        QTest::newRow("id that is no int") << QVariantList{InstancePushes::pointer(0), path, "four"} << QVariant(false)
                                           << "Precondition failed: instance id is an int";
    }

    void registrationIsRefusedOrKept()
    {
        QFETCH(QVariantList, args);
        QFETCH(QVariant, answer);
        QFETCH(QString, line);
        HostHarness host;
        LogCapture log;
        QCOMPARE(host.op(REGISTER_INSTANCE_PUSHCALLBACK, args), answer);
        QCOMPARE(log.lines(),
                 line.isEmpty() ? QStringList() : QStringList{withUsage(REGISTER_INSTANCE_PUSHCALLBACK, line)});
        // Unlike a refused PLAY_RECORD_ON, a refused registration tells the host window nothing.
        QVERIFY(host.window.events.isEmpty());
    }

    // A run takes the registrations of the instances it lists; the others wait for a later run.
    void aRunTakesTheRegistrationsOfItsInstances()
    {
        const QString config = writeRecord(QStringLiteral("Taken"), {{3, 0x35, 1, 0, 0}}, 10000, {});
        QVERIFY(!config.isEmpty());
        HostHarness host;
        QVERIFY(registerAll(host, config, {4, 9}));
        QVERIFY(host.op(PLAY_RECORD_ON, {config, QVariantList{target(4)}}).toBool());
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        // The end can be reported a little before the running type returns to none, so the next
        // call waits for that as well.
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);
        // Instance 4's callback went with the first run, so listing it again is refused. That
        // refusal reports an end too, which is why the waits that follow count to 2 and 3.
        QCOMPARE(host.op(PLAY_RECORD_ON, {config, QVariantList{target(4)}}), QVariant(false));
        QVERIFY(host.waitFor(STOP_PLAYRECORDING, 2));
        QVERIFY(host.op(PLAY_RECORD_ON, {config, QVariantList{target(9)}}).toBool());
        QVERIFY(host.waitFor(STOP_PLAYRECORDING, 3));
        // The record has one step, so one push per slot shows that the refused run in between
        // pushed nothing.
        QCOMPARE(InstancePushes::instance().count(0), 1);
        QCOMPARE(InstancePushes::instance().count(1), 1);
    }

    void pauseResumeAndStopReachEveryInstance_data()
    {
        QTest::addColumn<QString>("by");
        QTest::newRow("bar") << "bar";
        QTest::newRow("run codes") << "code";
        QTest::newRow("STOP_RUNNING") << "STOP_RUNNING";
    }

    void pauseResumeAndStopReachEveryInstance()
    {
        QFETCH(QString, by);
        // A step every 5 ms, round after round until stopped.
        QVector<FixtureStep> steps;
        for (uint32_t i = 0; i < 10; ++i)
            steps.push_back({3, 0x35, i, i * 5000, 0});
        const QString config = writeRecord(QStringLiteral("Endless"), steps, 50000,
                                           {{keyManualStops, true}, {keySecond, 0}});
        QVERIFY(!config.isEmpty());
        HostHarness host;
        QVERIFY(registerAll(host, config, {1, 2, 3}));
        QPointer<QWidget> bar = host.bar(0, config);
        // The middle instance has half the size, so the comparison at the end covers scaling
        // across pause and resume too.
        QVERIFY(host.op(PLAY_RECORD_ON, {config, QVariantList{target(1), target(2, 360, 640), target(3)}}).toBool());
        QVERIFY(bar && bar->isVisible());
        InstancePushes& pushes = InstancePushes::instance();
        // Slot 2 is served last in each step, so its count shows how many steps have gone to all
        // three.
        QTRY_VERIFY_WITH_TIMEOUT(pushes.count(2) >= 5, 10000);

        if (by == QLatin1String("bar"))
            QVERIFY(HostHarness::click(bar, "PauseBtn"));
        else
            QVERIFY(host.op(PAUSE_RUN, {config}).toBool());
        QVERIFY(host.waitFor(PAUSE_PLAYRECORD));
        QCOMPARE(host.window.events.last().messageType, 1);
        // A step under way when the pause came still reaches every instance; then all stand still.
        QTRY_VERIFY_WITH_TIMEOUT(pushes.count(0) == pushes.count(2), 5000);
        const int pausedAt = pushes.count(0);
        QTest::qWait(60); // more than a round: a replay that ignored the pause would push meanwhile
        QCOMPARE(pushes.count(0), pausedAt);
        QCOMPARE(pushes.count(1), pausedAt);
        QCOMPARE(pushes.count(2), pausedAt);

        if (by == QLatin1String("bar"))
            QVERIFY(HostHarness::click(bar, "StartBtn"));
        else
            QVERIFY(host.op(RESUME_RUN, {config}).toBool());
        // Resuming is reported with PAUSE_PLAYRECORD as well, so this waits for the second one.
        QVERIFY(host.waitFor(PAUSE_PLAYRECORD, 2));
        // More than ten further steps is more than a full round, so the replay has also started
        // over after the resume.
        QTRY_VERIFY_WITH_TIMEOUT(pushes.count(0) > pausedAt + 10 && pushes.count(1) > pausedAt + 10, 10000);

        if (by == QLatin1String("bar"))
            QVERIFY(HostHarness::click(bar, "StopBtn"));
        else if (by == QLatin1String("code"))
            QVERIFY(host.op(STOP_RUN, {config}).toBool());
        else
            host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);
        const Events first = pushes.of(0);
        // Compares whole sequences: a step lost or doubled for one instance at the pause or the
        // stop would show here.
        QCOMPARE(pushes.of(2), first);
        QCOMPARE(pushes.of(1).size(), first.size());
        for (int i = 0; i < first.size(); ++i)
            QCOMPARE(pushes.of(1).at(i).at(2), (first.at(i).at(2) + 1) / 2); // half of 0..9, halves up
    }

    // A pause that arrives while a step is on its way, between the first instance and the others:
    // the step still reaches every instance, then all stand still until the resume.
    void pauseDuringAStepLeavesNoInstanceBehind()
    {
        QVector<FixtureStep> steps;
        for (uint32_t i = 0; i < 10; ++i)
            steps.push_back({3, 0x35, i, i * 5000, 0});
        const QString config = writeRecord(QStringLiteral("HeldStep"), steps, 50000, {{keySecond, 0}});
        QVERIFY(!config.isEmpty());
        HostHarness host;
        QVERIFY(registerAll(host, config, {1, 2, 3}));
        InstancePushes& pushes = InstancePushes::instance();
        // Set before the run starts, or the push to be held could already have passed. Slot 0 is
        // held at its fourth push, when the other two have three each.
        pushes.holdAt(0, 3);
        QVERIFY(host.op(PLAY_RECORD_ON, {config, QVariantList{target(1), target(2), target(3)}}).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(pushes.holding(), 10000);
        // The command has to return while the replay thread is stuck in a callback; a pause that
        // waited for that thread would hang here, as release() comes later.
        QVERIFY(host.op(PAUSE_RUN, {config}).toBool());
        QVERIFY(host.waitFor(PAUSE_PLAYRECORD));
        QCOMPARE(pushes.count(1), 3); // the replay thread still waits inside instance 1's callback
        pushes.release();
        // Instance 3 is served last, so its fourth push shows that the held step has reached all
        // three.
        QTRY_COMPARE_WITH_TIMEOUT(pushes.count(2), 4, 5000);
        QTest::qWait(60); // longer than the rest of the record: nothing may go out while paused
        QCOMPARE(pushes.count(0), 4);
        QCOMPARE(pushes.count(1), 4);
        QCOMPARE(pushes.count(2), 4);

        QVERIFY(host.op(RESUME_RUN, {config}).toBool());
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        const QVector<InstancePush> all = pushes.all();
        // Ten steps for three instances make 30: the resume goes on with the fifth step and
        // neither repeats the held one nor skips any.
        QCOMPARE(all.size(), 30);
        for (int i = 0; i < all.size(); ++i) {
            QCOMPARE(all.at(i).slot, i % 3);
            QCOMPARE(all.at(i).event.at(2), i / 3);
        }
    }

    // A stop while two fingers and a key are down: each instance gets its own release frames,
    // after its last step and before the end is reported.
    void releaseFramesReachEveryInstance()
    {
        // Takes only the presses, so the record itself never lets go and any release has to come
        // from the stop.
        QVector<FixtureStep> steps = HeldInput::steps(false).mid(0, HeldInput::pressSteps);
        // Ten seconds away, this step keeps the replay waiting with everything held. It must not
        // show up in the pushes.
        steps.push_back({3, 0x35, 500, 10000000, HeldInput::touchKind}); // long after the stop
        const QString config = writeRecord(QStringLiteral("Held"), steps, 20000000, {{keyManualStops, true}});
        QVERIFY(!config.isEmpty());
        HostHarness host;
        QVERIFY(registerAll(host, config, {1, 2, 3}));
        QVERIFY(host.op(PLAY_RECORD_ON, {config, QVariantList{target(1), target(2, 1440, 2560), target(3, 360, 640)}})
                    .toBool());
        InstancePushes& pushes = InstancePushes::instance();
        // Stopping earlier could catch the replay between presses, and the release frames would
        // then differ from the expected ones.
        QTRY_COMPARE_WITH_TIMEOUT(pushes.count(2), HeldInput::pressSteps, 10000);
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        // Taken as soon as the end is reported and compared again after pending events have run,
        // to show that nothing is pushed after that report.
        const int endReportedAt = pushes.all().size();

        const Events pressed = HeldInput::asPushes(steps.mid(0, HeldInput::pressSteps));
        const Events release = HeldInput::fingersLifted() + HeldInput::keyLetGo();
        const int factor[][2] = {{1, 1}, {2, 1}, {1, 2}}; // x × a ÷ b per instance
        for (int slot = 0; slot < 3; ++slot) {
            Events expected = pressed;
            for (QVector<int>& e : expected) {
                // Only values of code 0x35 are scaled here, so a position of another code among
                // the presses would need its own factor. This division cuts off the fraction while
                // the replay rounds halves up, so the presses need even values for the halved
                // instance.
                if (e.at(0) == 3 && e.at(1) == 0x35)
                    e[2] = e.at(2) * factor[slot][0] / factor[slot][1];
            }
            // The release frames are the same for the three instances, whatever their size.
            expected += release;
            QCOMPARE(pushes.of(slot), expected);
        }
        QCoreApplication::processEvents();
        QCOMPARE(pushes.all().size(), endReportedAt);
    }

    void runsListTheInstances()
    {
        const QString config = writeRecord(QStringLiteral("Listed"), {{3, 0x35, 1, 0, 0}}, 10000,
                                           {{keyManualStops, true}});
        QVERIFY(!config.isEmpty());
        const QString single = writeRecord(QStringLiteral("Single"), {{3, 0x35, 1, 0, 0}}, 10000,
                                           {{keyManualStops, true}});
        QVERIFY(!single.isEmpty());
        HostHarness host;
        // Declares instance 6, which is where the plain PLAY_RECORD further down gets its instance
        // from; that command names none itself.
        host.declare(QStringLiteral("com.example.notes"), 6);
        QVERIFY(registerAll(host, config, {4, 9, 2}));
        QVERIFY(host.op(PLAY_RECORD_ON, {config, QVariantList{target(4), target(9, 360, 640), target(2)}}).toBool());
        host.op(REGISTER_PUSHCALLBACK, {InstancePushes::pointer(5), single});
        QVERIFY(host.op(PLAY_RECORD, {single}).toBool());
        QMap<QString, QVariantList> instances;
        // Collected by path, so the test does not depend on the order in which GET_RUNS lists the
        // runs.
        for (const QVariant& run : runsOf(host))
            instances.insert(run.toMap().value("key").toString(), run.toMap().value("instances").toList());
        // The instances come back in the order they were listed for the run, not sorted by id.
        QCOMPARE(instances.value(config), (QVariantList{4, 9, 2}));
        QCOMPARE(instances.value(single), (QVariantList{6}));
        // Counts runs, not instances: the run on three instances and the single one make 2, and
        // two ends are reported.
        QCOMPARE(host.op(STOP_ALL_RUNS).toInt(), 2);
        QVERIFY(host.waitFor(STOP_PLAYRECORDING, 2));
    }
};

TARVIK_TEST_MAIN(TestMultiInstance)
#include "tst_multiinstance.moc"
