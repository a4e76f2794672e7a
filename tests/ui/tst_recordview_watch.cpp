// The record list follows its directory: pairs copied in from outside are listed, a burst of them
// in one look, and the list's own writes never list a record twice.
#include "hostwindow.h"
#include "logcapture.h"
#include "recordfixture.h"
#include "recordviewfixture.h"
#include "testenv.h"

#include "TarvikRecordPlugin_global.h"
#include "ui/recordconfigdialog.h"
#include "ui/recordview.h"
#include "ui/viewmap.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <memory>

namespace {

const QString front = QStringLiteral("com.example.notes");
const QString scanLine = QStringLiteral("Record directory changed, listing new records");
const int waitMs = 5000;

// Written elsewhere and moved in, as a file manager or another host puts a finished pair there.
// The description's path, or an empty string when the pair could not be put there.
[[nodiscard]] QString copyPairIn(const QString& base, const QString& package)
{
    const QString staging = QCoreApplication::applicationDirPath() + QStringLiteral("/staging/");
    QDir().mkpath(staging);
    const bool written = !writeRecordPair(
                              staging, base, {{1, 30, 1, 0, 0}}, 1000,
                              QJsonObject{{keyPackageName, package}, {keyFileName, recordDir() + base + ".record"}})
                              .isEmpty()
        && QFile::rename(staging + base + ".record", recordDir() + base + ".record")
        && QFile::rename(staging + base + ".config", recordDir() + base + ".config");
    return written ? recordDir() + base + ".config" : QString();
}

// Item frames of the record, built or not.
// How often the list holds the record: its rows, and never more item frames than that.
int timesListed(RecordView& view, const QString& path)
{
    int frames = 0;
    for (QFrame* frame : view.findChildren<QFrame*>()) {
        const RecordEntry::Name name = RecordEntry::parseName(frame->objectName());
        if (name.role == RecordEntry::WidgetRole::Frame && name.path == path)
            ++frames;
    }
    const int rows = view.listedEntries().count(path);
    return frames <= rows ? rows : -frames;
}

} // namespace

class TestRecordViewWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void copiedPairIsListedAtTheTop_data();
    void copiedPairIsListedAtTheTop();
    void burstIsOneLook();
    void descriptionWaitingForItsStepFile();
    void ownWritesListOnce_data();
    void ownWritesListOnce();

private:
    // False when the list never became the active window: clicks and key presses would go nowhere.
    [[nodiscard]] bool makeView();

    std::unique_ptr<HostWindow> m_host;
    std::unique_ptr<RecordView> m_view;
};

void TestRecordViewWatch::init()
{
    QVERIFY(TestEnv::resetRecordDirectory());
    QVERIFY(!writeRecordPair(recordDir(), QStringLiteral("Stored"), {{1, 30, 1, 0, 0}}, 1000).isEmpty());
}

void TestRecordViewWatch::cleanup()
{
    const QList<RecordConfigDialog*> panels = g_viewMap.values();
    qDeleteAll(panels);
    m_view.reset();
    m_host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool TestRecordViewWatch::makeView()
{
    m_host.reset(new HostWindow);
    m_view.reset(new RecordView);
    m_view->setMainUI(m_host.get());
    m_view->setPackageName(front);
    m_view->refresh();
    m_view->show();
    m_view->activateWindow();
    return QTest::qWaitForWindowActive(m_view.get());
}

void TestRecordViewWatch::copiedPairIsListedAtTheTop_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<bool>("visible");
    QTest::newRow("app in front") << front << true;
    QTest::newRow("another app: listed hidden") << QStringLiteral("com.example.other") << false;
}

void TestRecordViewWatch::copiedPairIsListedAtTheTop()
{
    QFETCH(QString, package);
    QFETCH(bool, visible);
    QVERIFY(makeView());
    const QString copied = copyPairIn(QStringLiteral("Copied"), package);
    QVERIFY(!copied.isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(listedNames(*m_view), (QStringList{"Copied", "Stored"}), waitMs);
    QCOMPARE(frameOf(*m_view, copied)->isVisible(), visible);
    QCOMPARE(frameOf(*m_view, copied)->objectName(), package + "#" + copied + "#3");
    // An app switch shows what the filter says.
    m_view->setPackageName(package);
    m_view->refresh();
    QVERIFY(frameOf(*m_view, copied)->isVisible());
}

void TestRecordViewWatch::burstIsOneLook()
{
    QVERIFY(makeView());
    LogCapture log;
    const int burst = 60;
    QStringList expected;
    for (int i = 0; i < burst; ++i) {
        QVERIFY(!copyPairIn(QStringLiteral("Copy%1").arg(i, 2, 10, QLatin1Char('0')), front).isEmpty());
        // The list sees the changes as they come, not all at once.
        QCoreApplication::processEvents();
        expected << QStringLiteral("Copy%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    QTRY_COMPARE_WITH_TIMEOUT(listedNames(*m_view).size(), burst + 1, waitMs);
    QCOMPARE(log.lines().count(scanLine), 1);
    for (const QString& name : qAsConst(expected))
        QCOMPARE(timesListed(*m_view, recordDir() + name + ".config"), 1);
}

void TestRecordViewWatch::descriptionWaitingForItsStepFile()
{
    QVERIFY(makeView());
    LogCapture log;
    const QString description = writeRecordPair(recordDir(), QStringLiteral("Late"), {{1, 30, 1, 0, 0}}, 1000);
    QVERIFY(!description.isEmpty());
    const QString stepFile = recordDir() + "Late.record";
    const QByteArray steps = readFile(stepFile);
    QVERIFY(QFile::remove(stepFile));
    QTRY_VERIFY_WITH_TIMEOUT(log.lines().count(scanLine) >= 1, waitMs);
    QCOMPARE(timesListed(*m_view, description), 0);

    QVERIFY(writeBytes(stepFile, steps));
    QTRY_COMPARE_WITH_TIMEOUT(timesListed(*m_view, description), 1, waitMs);
}

void TestRecordViewWatch::ownWritesListOnce_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("finished capture") << "capture";
    QTest::newRow("rename") << "rename";
    QTest::newRow("settings applied") << "apply";
}

void TestRecordViewWatch::ownWritesListOnce()
{
    QFETCH(QString, write);
    QVERIFY(makeView());
    LogCapture log;
    QString listed = recordDir() + "Stored.config";
    QStringList names{"Stored"};
    if (write == "capture") {
        listed = writeRecordPair(recordDir(), QStringLiteral("Captured"), {{1, 30, 1, 0, 0}}, 1000);
        QVERIFY(!listed.isEmpty());
        m_view->slotFinishedRecord(listed);
        names.prepend("Captured");
    } else if (write == "rename") {
        QTest::mouseClick(m_view->findChild<QLabel*>(listed + "#editor"), Qt::LeftButton);
        auto* editor = m_view->findChild<QLineEdit*>(listed + "#lineEdit");
        QTRY_VERIFY_WITH_TIMEOUT(editor->hasFocus(), waitMs);
        editor->selectAll();
        QTest::keyClicks(editor, "Race");
        QTest::keyClick(editor, Qt::Key_Return);
        listed = recordDir() + "Race.config";
        QVERIFY(QFileInfo::exists(listed));
        names = QStringList{"Race"};
    } else {
        m_view->applySettings(listed);
    }

    QTRY_VERIFY_WITH_TIMEOUT(log.lines().count(scanLine) >= 1, waitMs);
    QCOMPARE(listedNames(*m_view), names);
    QCOMPARE(timesListed(*m_view, listed), 1);
    // And an app switch after it adds nothing either.
    m_view->refresh();
    QCOMPARE(listedNames(*m_view), names);
}

TARVIK_TEST_MAIN(TestRecordViewWatch)
#include "tst_recordview_watch.moc"
