// An exported record played by the evemu tools: evemu-play writes the events it reads into a device
// node it is given. A pseudo-terminal in raw mode is such a node without any input device behind
// it, so what evemu-play wrote comes back out of the terminal's other end, event for event.
#include "toolfixture.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal pair: evemu-play writes to the terminal end (a character device, as
// /dev/input/eventN is), the test reads from the controlling end.
class RawTerminal
{
public:
    RawTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_path = QString::fromLocal8Bit(::ptsname(m_master));
        // Held open all along, so what was written stays readable after evemu-play closed its end.
        m_terminal = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode;
        if (m_terminal < 0 || ::tcgetattr(m_terminal, &mode) != 0)
            return;
        // No line discipline: every byte of an input_event passes as it is (no "\n" to "\r\n").
        ::cfmakeraw(&mode);
        m_ready = ::tcsetattr(m_terminal, TCSANOW, &mode) == 0
            && ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK) == 0;
    }
    ~RawTerminal()
    {
        if (m_terminal >= 0)
            ::close(m_terminal);
        if (m_master >= 0)
            ::close(m_master);
    }

    bool ready() const { return m_ready; }
    QString path() const { return m_path; }

    // What has arrived, waiting at most timeoutMs for the first bytes.
    QByteArray take(int timeoutMs)
    {
        QByteArray bytes;
        pollfd wanted{m_master, POLLIN, 0};
        if (::poll(&wanted, 1, timeoutMs) <= 0)
            return bytes;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, int(n));
        }
        return bytes;
    }

private:
    int m_master = -1;
    int m_terminal = -1;
    QString m_path;
    bool m_ready = false;
};

// "seconds.microseconds type code value" per event, as the steps and as evemu-play wrote them.
QStringList stepLines(const QVector<FixtureStep>& steps)
{
    QStringList lines;
    for (const FixtureStep& s : steps)
        lines << QStringLiteral("%1.%2 %3 %4 %5")
                     .arg(s.stepId / 1000000)
                     .arg(s.stepId % 1000000, 6, 10, QLatin1Char('0'))
                     .arg(s.type)
                     .arg(s.code)
                     .arg(qint32(s.value));
    return lines;
}

QStringList eventLines(const QByteArray& bytes)
{
    QStringList lines;
    for (int at = 0; at + int(sizeof(input_event)) <= bytes.size(); at += int(sizeof(input_event))) {
        input_event event;
        std::memcpy(&event, bytes.constData() + at, sizeof event);
        lines << QStringLiteral("%1.%2 %3 %4 %5")
                     .arg(qint64(event.input_event_sec))
                     .arg(qint64(event.input_event_usec), 6, 10, QLatin1Char('0'))
                     .arg(event.type)
                     .arg(event.code)
                     .arg(event.value);
    }
    return lines;
}

// A finger down at (100, 200), a second finger in slot 1, a key from the keyboard, both fingers
// lifted: 0.1 s to 0.2 s.
QVector<FixtureStep> twoFingersAndAKey()
{
    return {
        {3, 0x2f, 0, 100000, 0},   {3, 0x39, 7, 100000, 0},
        {3, 0x35, 100, 100000, 0}, {3, 0x36, 200, 100000, 0},
        {1, 0x14a, 1, 100000, 0},  {0, 0, 0, 100000, 0},
        {3, 0x2f, 1, 120000, 0},   {3, 0x39, 8, 120000, 0},
        {3, 0x35, 300, 120000, 0}, {3, 0x36, 400, 120000, 0},
        {0, 0, 0, 120000, 0},      {4, 4, 458756, 150000, 1},
        {1, 30, 1, 150000, 1},     {0, 0, 0, 150000, 1},
        {1, 30, 0, 160000, 1},     {0, 0, 0, 160000, 1},
        {3, 0x2f, 0, 200000, 0},   {3, 0x39, Fixture::released, 200000, 0},
        {3, 0x2f, 1, 200000, 0},   {3, 0x39, Fixture::released, 200000, 0},
        {1, 0x14a, 0, 200000, 0},  {0, 0, 0, 200000, 0},
    };
}

} // namespace

class TestRecordToolEvemu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playedByEvemu_data();
    void playedByEvemu();
    void headerReadByEvemu();

private:
    QString m_evemuPlay;
};

void TestRecordToolEvemu::initTestCase()
{
    m_evemuPlay = QStandardPaths::findExecutable(QStringLiteral("evemu-play"));
    if (m_evemuPlay.isEmpty())
        QSKIP("evemu-play is not installed (Debian package evemu-tools)");
}

void TestRecordToolEvemu::playedByEvemu_data()
{
    QTest::addColumn<QVector<FixtureStep>>("steps");
    QTest::addColumn<QStringList>("exportOptions");

    QTest::newRow("two fingers and a key, with the device header") << twoFingersAndAKey() << QStringList();
    QTest::newRow("two fingers and a key, events only") << twoFingersAndAKey() << QStringList{"--events-only"};
    QTest::newRow("a key press, with the device header") << Fixture::keyPress() << QStringList();
}

void TestRecordToolEvemu::playedByEvemu()
{
    QFETCH(QVector<FixtureStep>, steps);
    QFETCH(QStringList, exportOptions);

    ToolWorld world;

    QVERIFY(world.written());
    const QString record = writeRecordPair(world.dir(), QStringLiteral("played"), steps, 300000);
    QVERIFY(!record.isEmpty());
    const QString text = world.path(QStringLiteral("played.txt"));
    const ToolRun exported = runTool(QStringList{"export", record, "-o", text} + exportOptions);
    QCOMPARE(exported.status, 0);

    RawTerminal terminal;
    if (!terminal.ready())
        QSKIP("no pseudo-terminal to play into");
    QProcess play;
    play.setStandardInputFile(text);
    play.start(m_evemuPlay, {terminal.path()});
    QVERIFY2(play.waitForStarted(10000), qPrintable(play.errorString()));
    // Read while it plays: a terminal holds only a few KiB before its writer has to wait.
    QByteArray played;
    QDeadlineTimer deadline(30000);
    while (!play.waitForFinished(20) && !deadline.hasExpired())
        played += terminal.take(0);
    QVERIFY2(play.state() == QProcess::NotRunning, "evemu-play did not end within 30 s");
    QCOMPARE(play.exitStatus(), QProcess::NormalExit);
    QVERIFY2(play.exitCode() == 0, play.readAllStandardError().constData());
    played += terminal.take(0);

    QCOMPARE(played.size() % int(sizeof(input_event)), 0);
    QCOMPARE(eventLines(played), stepLines(steps));
}

void TestRecordToolEvemu::headerReadByEvemu()
{
    // evemu-device reads the whole header before it asks uinput for the device. Without uinput
    // here, what it says shows whether the header was understood; with uinput it would make a
    // real input device on this machine, which a test must not.
    if (QFileInfo::exists(QStringLiteral("/dev/uinput")))
        QSKIP("/dev/uinput exists: evemu-device would make a real device");
    const QString evemuDevice = QStandardPaths::findExecutable(QStringLiteral("evemu-device"));
    if (evemuDevice.isEmpty())
        QSKIP("evemu-device is not installed (Debian package evemu-tools)");

    ToolWorld world;

    QVERIFY(world.written());
    const QString text = world.path(QStringLiteral("header.txt"));
    QCOMPARE(runTool({"export", world.path(QStringLiteral("fingerandkey.config")), "-o", text}).status, 0);
    // The same header broken in one number, to show that evemu-device does judge what it reads.
    QByteArray broken = readFile(text);
    broken.replace("A: 35 0 719 0 0 0", "A: 35 0 wide 0 0 0");
    const QString brokenText = world.path(QStringLiteral("broken.txt"));
    QVERIFY(writeBytes(brokenText, broken));

    for (const QString& file : {text, brokenText}) {
        QProcess device;
        device.start(evemuDevice, {file});
        QVERIFY2(device.waitForStarted(10000), qPrintable(device.errorString()));
        QVERIFY2(device.waitForFinished(10000), "evemu-device did not end without uinput");
        const QString said = QString::fromLocal8Bit(device.readAllStandardError() + device.readAllStandardOutput());
        const bool refusedHeader = said.contains(QLatin1String("FATAL")) || said.contains(QLatin1String("WARNING"));
        QVERIFY2(refusedHeader == (file == brokenText), qPrintable(file + QLatin1String(": ") + said));
        QVERIFY2(said.contains(QLatin1String("could not create device")), qPrintable(said));
    }
}

QTEST_GUILESS_MAIN(TestRecordToolEvemu)
#include "tst_recordtool_evemu.moc"
