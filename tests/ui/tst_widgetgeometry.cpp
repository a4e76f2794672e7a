// The widgets look finished at every scale factor, host font and theme: the record list's
// entries, the record bar in both modes and the replay settings panel are walked child by child
// (widgetgeometry.h). A factor is the screen's logical density, fixed when the application
// starts, so each factor runs in a child process of this test with its own QT_FONT_DPI.
#include "recordfixture.h"
#include "recordviewfixture.h"
#include "testenv.h"
#include "widgetgeometry.h"

#include "interface.h"
#include "style/tarvikUIStyle.h"
#include "TarvikRecordPlugin_global.h"
#include "ui/recordbar.h"
#include "ui/recordconfigdialog.h"
#include "ui/recordview.h"

#include <QtCore/QSet>

#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtWidgets/QApplication>

#include <memory>

namespace {

const char childVariable[] = "TARVIK_GEOMETRY_FACTOR_RUN";

bool inChild()
{
    return qEnvironmentVariableIsSet(childVariable);
}

qreal factor()
{
    return ComputerInfo::getPrimaryScreenPixelRatioEx();
}

QByteArray themeSetting(int themeId)
{
    return QByteArray("[config]\nwindow_qss_mode=") + QByteArray::number(themeId) + '\n';
}

// The designed sides of the widgets' icons: the bar's dot and controls, an entry's five icons.
int designedIconSide(const QLabel* label)
{
    const QString name = label->objectName();
    int side = 0;
    if (name == QLatin1String("PauseBtn") || name == QLatin1String("StartBtn") || name == QLatin1String("StopBtn"))
        side = 32;
    else if (qobject_cast<RecordBar*>(label->parentWidget()))
        side = 12;
    for (const char* suffix : {"#play", "#dir", "#del", "#config", "#editor"}) {
        if (name.endsWith(QLatin1String(suffix)))
            side = 25;
    }
    return TarvikStyle::scaled(side, factor());
}

// Lays the widget out as on screen and reports what does not look finished.
QStringList problemsOf(QWidget* widget)
{
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget))
        return {QStringLiteral("%1 never showed").arg(QLatin1String(widget->metaObject()->className()))};
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    WidgetGeometry geometry(designedIconSide);
    return geometry.problems(widget);
}

[[nodiscard]] QString writeRecord(const QString& base, const QString& dateTime, int width, int height)
{
    return writeRecordPair(TestEnv::recordDirectory(), base, {{1, 30, 1, 0, 0}}, 1000,
                           QJsonObject{{keyDataTime, dateTime}, {keyWidth, width}, {keyHeight, height}});
}

} // namespace

// Run by ctest: one child process per factor.
class TestWidgetGeometry : public QObject
{
    Q_OBJECT

private slots:
    void wholeAtFactor_data();
    void wholeAtFactor();
};

// Run in the child, at the factor its screen has.
class TestWidgetGeometryAtFactor : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void recordBar_data();
    void recordBar();
    void settingsPanel_data();
    void settingsPanel();
    void recordList_data();
    void recordList();

private:
    // Sets the host font and the theme setting of the row. A row "after a switch" builds the
    // widget in the other theme and then switches it to the row's theme. applied is false when
    // the theme setting could not be written.
    struct Look {
        int themeId;
        bool switched;
        bool applied;
    };
    [[nodiscard]] Look applyLookRow();
    void addLookRows();
};

void TestWidgetGeometryAtFactor::init()
{
    QVERIFY(TestEnv::resetRecordDirectory());
}

void TestWidgetGeometry::wholeAtFactor_data()
{
    QTest::addColumn<QByteArray>("dpi");
    QTest::newRow("factor 1") << QByteArray("96");
    QTest::newRow("factor 1.5") << QByteArray("144");
    QTest::newRow("factor 2") << QByteArray("192");
}

void TestWidgetGeometry::wholeAtFactor()
{
    QFETCH(QByteArray, dpi);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_FONT_DPI"), QString::fromLatin1(dpi));
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY2(child.waitForFinished(240000), "the child process did not finish");
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // A child that skipped everything would pass without looking.
    QVERIFY2(output.contains("PASS   : TestWidgetGeometryAtFactor::recordList(12 pt, black after a switch)"),
             output.constData());
}

void TestWidgetGeometryAtFactor::addLookRows()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("themeId");
    QTest::addColumn<bool>("switched");
    for (int points : {9, 12}) {
        for (int themeId : {int(THEME_BLACK), int(THEME_WHITE)}) {
            const char* theme = themeId == THEME_WHITE ? "white" : "black";
            QTest::addRow("%d pt, %s", points, theme) << points << themeId << false;
            QTest::addRow("%d pt, %s after a switch", points, theme) << points << themeId << true;
        }
    }
}

TestWidgetGeometryAtFactor::Look TestWidgetGeometryAtFactor::applyLookRow()
{
    QFETCH(int, points);
    QFETCH(bool, switched);
    QFETCH(int, themeId);
    QFont font = QApplication::font();
    font.setPointSize(points);
    QApplication::setFont(font);
    const int builtIn = switched ? (themeId == THEME_WHITE ? THEME_BLACK : THEME_WHITE) : themeId;
    return {themeId, switched, TestEnv::writeThemeFile(themeSetting(builtIn))};
}

void TestWidgetGeometryAtFactor::recordBar_data()
{
    addLookRows();
}

void TestWidgetGeometryAtFactor::recordBar()
{
    const Look look = applyLookRow();
    QVERIFY(look.applied);

    RecordBar recording;
    recording.setRecordMode(RecordBar::MODE_RECORD);
    if (look.switched)
        recording.setThemeId(look.themeId);
    recording.startRecord();
    recording.slotTimerEvent(23, 59, 59);
    QStringList problems = problemsOf(&recording);

    RecordBar replaying;
    replaying.setRecordMode(RecordBar::MODE_PLAY);
    replaying.setRepeatTime(999);
    if (look.switched)
        replaying.setThemeId(look.themeId);
    replaying.startRecord();
    replaying.slotRoundEvent(999);
    problems << problemsOf(&replaying);

    // Paused: the resume picture takes the pause picture's place.
    QLabel* pause = replaying.findChild<QLabel*>(QStringLiteral("PauseBtn"));
    QVERIFY(pause);
    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(pause->objectName(), QStringLiteral("StartBtn"));
    problems << problemsOf(&replaying);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestWidgetGeometryAtFactor::settingsPanel_data()
{
    addLookRows();
}

void TestWidgetGeometryAtFactor::settingsPanel()
{
    const Look look = applyLookRow();
    QVERIFY(look.applied);
    const QString path = writeRecord(QStringLiteral("Game"), QStringLiteral("2026-12-23 18:40:12"), 720, 1280);
    QVERIFY(!path.isEmpty());
    RecordConfigDialog panel;
    panel.setFileName(path);
    if (look.switched)
        panel.setThemeId(look.themeId);
    const QStringList problems = problemsOf(&panel);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestWidgetGeometryAtFactor::recordList_data()
{
    addLookRows();
}

void TestWidgetGeometryAtFactor::recordList()
{
    const Look look = applyLookRow();
    QVERIFY(look.applied);
    // Names that fit and names that do not, the widest date and resolutions.
    QStringList bases = {QStringLiteral("Game"), QString::fromUtf8("Sketchpad操作录制"),
                         QString::fromUtf8("Notes操作录制(12)")};
    for (int i = 1; i <= 9; ++i)
        bases << QString::fromUtf8("Notes操作录制(%1)").arg(i);
    for (const QString& base : qAsConst(bases))
        QVERIFY(!writeRecord(base, QStringLiteral("2026-12-23 18:40:12"), 1920, 1080).isEmpty());

    RecordView view;
    view.resize(view.sizeHint().width(), 400);
    if (look.switched) {
        view.setThemeId(look.themeId);
        // An entry added after the switch looks like the ones before it.
        QVERIFY(!writeRecord(QString::fromUtf8("Calendar操作录制"), QStringLiteral("2026-12-24 08:00:00"), 720, 1280)
                     .isEmpty());
        view.refresh();
    }
    // Every entry within reach of the screen, which for this list is all of them, once shown.
    view.show();
    QTRY_COMPARE_WITH_TIMEOUT(view.findChildren<QLineEdit*>().size(), view.listedEntries().size(), 5000);
    const QStringList problems = problemsOf(&view);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    // A name cut short keeps the whole name in its tool tip; one that fits has none. It is cut
    // in the middle: its end is what tells records apart.
    const QString longName = QString::fromUtf8("Sketchpad操作录制");
    QLabel* cut = view.findChild<QLabel*>(recordDir() + longName + QStringLiteral(".config#labelRecordName"));
    QVERIFY(cut);
    QVERIFY2(cut->text().contains(QChar(0x2026)), qPrintable(cut->text()));
    QVERIFY2(cut->text().endsWith(QString::fromUtf8("制")), qPrintable(cut->text()));
    QCOMPARE(cut->toolTip(), longName);
    // The numbered names of new recordings keep their number whole, so no two rows look alike.
    QSet<QString> shownNumbered;
    for (int i = 1; i <= 12; ++i) {
        const QString numbered = QString::fromUtf8("Notes操作录制(%1)").arg(i);
        QLabel* label = view.findChild<QLabel*>(recordDir() + numbered + QStringLiteral(".config#labelRecordName"));
        if (!label)
            continue;
        QVERIFY2(label->text().endsWith(QStringLiteral("(%1)").arg(i)), qPrintable(label->text()));
        QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(label->text()));
        shownNumbered.insert(label->text());
        QCOMPARE(label->toolTip(), label->text() == numbered ? QString() : numbered);
    }
    QVERIFY(shownNumbered.size() >= 10);
    QLabel* whole = view.findChild<QLabel*>(recordDir() + QStringLiteral("Game.config#labelRecordName"));
    QVERIFY(whole);
    QCOMPARE(whole->text(), QStringLiteral("Game"));
    QVERIFY(whole->toolTip().isEmpty());
}

// As TARVIK_TEST_MAIN, with the test object chosen by the process's part.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot create a temporary HOME\n");
        return 1;
    }
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (!TestEnv::resetRecordDirectory()) {
        std::fprintf(stderr, "cannot make an empty record directory\n");
        return 1;
    }
    QTEST_SET_MAIN_SOURCE_PATH
    int rc = 0;
    if (inChild()) {
        TestWidgetGeometryAtFactor walk;
        rc = QTest::qExec(&walk, argc, argv);
    } else {
        TestWidgetGeometry factors;
        rc = QTest::qExec(&factors, argc, argv);
    }
    QDir(TestEnv::recordDirectory()).removeRecursively();
    return rc;
}
#include "tst_widgetgeometry.moc"
