// A host killed with SIGKILL in the middle of a recording loses at most the last moments of it:
// the next host that lists the records finds the recording there, its steps the ones fed up to the
// last quarter second, and nothing else in the record directory changed. While the capture still
// runs in the other host, a listing leaves it alone.
#include "faultfixture.h"
#include "hostharness.h"
#include "testenv.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtWidgets/QFrame>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const QString kPackage = QStringLiteral("com.example.notes");
const char* const childHostSwitch = "--child-host-recording";
// Input lost on a kill is at most what the capture had not written yet.
constexpr int kMostLostMs = 250;

// A page shared with the child, where it counts the events it fed; it outlives the child's kill.
class SharedCounter
{
public:
    explicit SharedCounter(const QString& path, bool create)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | (create ? O_CREAT | O_TRUNC : 0), 0600);
        if (fd < 0)
            return;
        if (create && ::ftruncate(fd, 4096) != 0) {
            ::close(fd);
            return;
        }
        void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (page != MAP_FAILED)
            m_count = static_cast<std::atomic<int>*>(page);
    }
    ~SharedCounter()
    {
        if (m_count)
            munmap(m_count, 4096);
    }
    bool isValid() const { return m_count != nullptr; }
    int load() const { return m_count->load(); }
    void store(int value) { m_count->store(value); }

private:
    std::atomic<int>* m_count = nullptr;
};

QString counterPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fed-events");
}

// The host in the child: records the package and feeds one event per millisecond, value i for the
// i-th, until it is killed.
int childHostRecording(int argc, char** argv)
{
    QApplication app(argc, argv);
    RefusalCounter::install();
    SharedCounter fed(counterPath(), false);
    if (!fed.isValid())
        return 2;
    PluginFixture fixture;
    TarvikPluginInterface* plugin = fixture.plugin;
    plugin->init();
    QScopedPointer<QWidget> view(plugin->widget(RECORD_VIEW));
    HostWindow window;
    plugin->operate(SET_MAINUI, {QVariant::fromValue<void*>(&window)});
    plugin->operate(SET_APP_PACKAGE, {kPackage, 7, 0});
    plugin->operate(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
    QElapsedTimer clock;
    clock.start();
    for (int i = 0;; ++i) {
        while (clock.elapsed() < i)
            QTest::qWait(1);
        plugin->operate(WATCH_EVENT, {kPackage, 3, 57, i, 1});
        fed.store(i + 1);
    }
}

bool waitForFed(const SharedCounter& fed, int count)
{
    QElapsedTimer waited;
    waited.start();
    while (fed.load() < count && waited.elapsed() < 60000)
        QTest::qWait(5);
    return fed.load() >= count;
}

} // namespace

class TestCaptureCrash : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void killedHostLosesOnlyItsLastMoments()
    {
        const QString dir = TestEnv::recordDirectory();
        KeptRecords kept(dir, 2);
        QVERIFY(kept.written());
        const QStringList before = folderEntries(dir);
        SharedCounter fed(counterPath(), true);
        QVERIFY(fed.isValid());

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(childHostSwitch)});
        QVERIFY(child.waitForStarted());
        QVERIFY(waitForFed(fed, 600));

        // A listing while the other host still records takes nothing of its capture.
        {
            HostHarness host;
            const QStringList running = folderEntries(dir);
            QCOMPARE(running.size(), before.size() + 2);
            QVERIFY(running.contains(QStringLiteral(".Notes操作录制.capture")));
            QVERIFY(!QFileInfo::exists(dir + QStringLiteral("Notes操作录制.config")));
        }

        QVERIFY(waitForFed(fed, 1500));
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(30000));
        const int fedCount = fed.load();

        // The next host lists the record.
        HostHarness host;
        host.declare(kPackage);
        const QString description = dir + QStringLiteral("Notes操作录制.config");
        const QString stepFile = dir + QStringLiteral("Notes操作录制.record");
        QVERIFY(host.view->findChild<QFrame*>(kPackage + QLatin1Char('#') + description + QStringLiteral("#7")));

        const QByteArray steps = readFile(stepFile);
        QCOMPARE(steps.size() % 16, 0);
        const int keptSteps = steps.size() / 16;
        QVERIFY2(fedCount - keptSteps <= kMostLostMs,
                 qPrintable(QStringLiteral("%1 of %2 events kept").arg(keptSteps).arg(fedCount)));
        quint32 lastTime = 0;
        for (int i = 0; i < keptSteps; ++i) {
            const char* step = steps.constData() + 16 * i;
            QCOMPARE(qFromLittleEndian<quint16>(step), quint16(3));
            QCOMPARE(qFromLittleEndian<quint32>(step + 4), quint32(i));
            QVERIFY(qFromLittleEndian<quint32>(step + 8) >= lastTime);
            lastTime = qFromLittleEndian<quint32>(step + 8);
        }
        const QJsonObject object = QJsonDocument::fromJson(readFile(description)).object();
        QCOMPARE(object.value(keyFileName).toString(), stepFile);
        QCOMPARE(object.value(keyDuration).toInt(), int(lastTime));
        QCOMPARE(object.value(keyPackageName).toString(), kPackage);
        QCOMPARE(object.value(keyName).toString(), QStringLiteral("Notes"));
        QCOMPARE(object.value(keyTarvikId).toInt(), 7);
        QCOMPARE(object.value(keyWidth).toInt(), 720);
        QCOMPARE(object.value(keyHeight).toInt(), 1280);

        QStringList expected = before;
        expected << QStringLiteral("Notes操作录制.config") << QStringLiteral("Notes操作录制.record");
        expected.sort();
        QStringList after = folderEntries(dir);
        after.sort();
        QCOMPARE(after, expected);
        QCOMPARE(kept.damage(), QString());
        QFile::remove(counterPath());
    }
};

TARVIK_TEST_MAIN_WITH_CHILD(TestCaptureCrash, childHostSwitch, childHostRecording)

#include "tst_capturecrash.moc"
