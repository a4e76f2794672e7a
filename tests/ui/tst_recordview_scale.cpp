// The record list on a 144 dpi screen (scale factor 1.5): scaled entries, and resizes that apply
// the sizes again or, when the size stays, leave everything alone.
#include "recordviewfixture.h"
#include "testenv.h"
#include "recordfixture.h"

#include "style/tarvikUIStyle.h"
#include "TarvikRecordPlugin_global.h"
#include "ui/recordview.h"

#include <QtGui/QResizeEvent>
#include <QtTest/QtTest>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>

#include <memory>

namespace {

// Read when the application starts: the offscreen screen then has the density of factor 1.5.
const bool denseScreen = qputenv("QT_FONT_DPI", "144");

} // namespace

// Checks the sizes in the record list at scale factor 1.5, where a designed length is multiplied
// by 1.5 and cut to whole pixels. Before each test, and each data row, init() writes a single
// record and builds a fresh view from it; the tests then find that record's widgets by object
// names made from m_path. One test measures entries as built, the others disturb sizes or the
// theme and look at what a resize restores or leaves. All expected numbers rest on the screen
// density checked in initTestCase().
class TestRecordViewScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entriesAreBuiltScaled_data();
    void entriesAreBuiltScaled();
    void resizeAppliesTheScaledSizesAgain();
    void resizeToTheSameSizeChangesNoEntry();
    void themeChangeKeepsTheSettingsIconsSize();

private:
    // Goes from the play icon up to the entry's frame, so it may be called only once the entry is
    // built: before that there is no icon to start from.
    QFrame* frame() const
    {
        return qobject_cast<QFrame*>(m_view->findChild<QLabel*>(m_path + "#play")->parentWidget());
    }
    // Searches the whole widget tree below the view and gives null when nothing has that name,
    // which is how a test sees that an entry is not built yet.
    template <typename T> T* child(const QString& name) const { return m_view->findChild<T*>(name); }

    std::unique_ptr<RecordView> m_view;
    // Path of the record written by init(); the object names of its widgets contain it, as in
    // m_path + "#play".
    QString m_path;
};

void TestRecordViewScale::initTestCase()
{
    QVERIFY(denseScreen);
    // 144 dpi against the usual 96 gives 1.5. With another factor each pixel number below would be
    // wrong, so this fails first.
    QCOMPARE(ComputerInfo::getPrimaryScreenPixelRatioEx(), 1.5);
}

void TestRecordViewScale::init()
{
    QVERIFY(TestEnv::resetRecordDirectory());
    m_path = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Game"), {{1, 30, 1, 0, 0}}, 1000);
    QVERIFY(!m_path.isEmpty());
    // Created after the record is written, so that the directory already holds it when the view is
    // built.
    m_view.reset(new RecordView);
}

void TestRecordViewScale::cleanup()
{
    m_view.reset();
}

void TestRecordViewScale::entriesAreBuiltScaled_data()
{
    QTest::addColumn<int>("newerRecords");
    QTest::newRow("built with the list") << 0;
    // 70 entries of 98 px: the oldest is far beyond what the list builds ahead.
    QTest::newRow("built when scrolled to") << 70;
}

void TestRecordViewScale::entriesAreBuiltScaled()
{
    QFETCH(int, newerRecords);
    if (newerRecords > 0) {
        QFile oldest(m_path);
        QVERIFY(oldest.open(QIODevice::ReadWrite));
        // One hour back makes this record older than the ones written next, which puts it at the
        // far end of the list. The file has to be open for its time to be set.
        QVERIFY(oldest.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        for (int i = 0; i < newerRecords; ++i)
            QVERIFY(
                !writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("New%1").arg(i), {{1, 30, 1, 0, 0}}, 1000)
                     .isEmpty());
        // The view from init() was built when there was one record; a new one starts with all 71.
        m_view.reset(new RecordView);
        m_view->resize(700, 500);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Shows that the entry really is built late; otherwise both rows would test the same
        // thing.
        QVERIFY(!child<QLabel>(m_path + "#play"));
        auto* bar = m_view->findChild<QScrollArea*>()->verticalScrollBar();
        QTest::keyClick(bar, Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(m_path + "#play"), 5000);
    }

    QCOMPARE(frame()->size(), QSize(615, 90));
    // 110 x 1.5 is 165, and 25 x 1.5 is 37.5, cut to 37.
    QCOMPARE(child<QLabel>(m_path + "#labelRecordName")->size(), QSize(165, 37));
    QCOMPARE(child<QLineEdit>(m_path + "#lineEdit")->size(), QSize(165, 37));
    // Name, spacing and rename icon side by side: (110 + 8 + 25) x 1.5.
    QCOMPARE(child<QWidget>("WidgetRecord#" + m_path)->width(), 214);
    // One line of their 16 px font high, more than the designed 12 x 1.5.
    const int line = QFontMetrics(child<QLabel>("DateTime#" + m_path)->font()).height();
    QVERIFY(line >= 18);
    QCOMPARE(child<QLabel>("DateTime#" + m_path)->size(), QSize(180, line));
    QCOMPARE(child<QLabel>("Resolution#" + m_path)->size(), QSize(102, line));
    for (const QString& icon : QStringList{"#play", "#dir", "#del", "#config", "#editor"})
        QCOMPARE(child<QLabel>(m_path + icon)->size(), QSize(37, 37));
    // Every icon's picture covers its label, counted in logical pixels.
    for (const QString& icon : QStringList{"#play", "#dir", "#del", "#config", "#editor"})
        QCOMPARE(TarvikStyle::logicalSize(child<QLabel>(m_path + icon)->pixmap(Qt::ReturnByValue)), QSize(37, 37));
    // Spacers keep their designed height.
    QCOMPARE(child<QWidget>(frame()->objectName() + "#widget")->size(), QSize(615, 8));
    // The list gives the scroll bar, once it shows, its width.
    auto* area = m_view->findChild<QScrollArea*>();
    // In the first row the view is never shown, so its bar counts as 0 wide.
    const int bar = area->verticalScrollBar()->isVisible() ? area->verticalScrollBar()->sizeHint().width() : 0;
    QCOMPARE(bar > 0, newerRecords > 0);
    // Content and scroll bar share a fixed total of 642, so the content gets narrower by the bar's
    // width when the bar shows.
    QCOMPARE(area->widget()->width() + bar, 642);
    auto* stack = m_view->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(stack->width(), 642);
    QCOMPARE(stack->maximumHeight(), 3000);
}

void TestRecordViewScale::resizeAppliesTheScaledSizesAgain()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Sizes changed behind the view's back come back with the next resize.
    frame()->setFixedSize(10, 10);
    // A fixed size sets minimum and maximum alike, so no layout can undo it; only the view setting
    // the sizes anew can.
    child<QLabel>(m_path + "#labelRecordName")->setFixedSize(1, 1);
    child<QLabel>(m_path + "#del")->setFixedSize(3, 3);
    m_view->findChild<QScrollArea*>()->widget()->setFixedWidth(5);

    // Nothing waits after this, so the sizes have to be back by the time resize() returns.
    m_view->resize(m_view->width() + 40, m_view->height() + 40);
    QCOMPARE(frame()->size(), QSize(615, 90));
    QCOMPARE(child<QLabel>(m_path + "#labelRecordName")->size(), QSize(165, 37));
    QCOMPARE(child<QLabel>(m_path + "#del")->size(), QSize(37, 37));
    QCOMPARE(child<QLabel>(m_path + "#del")->pixmap(Qt::ReturnByValue).toImage(), iconImage(":/delete@2x", 37));
    QCOMPARE(m_view->findChild<QScrollArea*>()->widget()->width(), 642);
}

void TestRecordViewScale::resizeToTheSameSizeChangesNoEntry()
{
    frame()->setFixedSize(10, 10);
    // Old and new size are equal. Had the view applied its sizes again, the frame would be 615 x
    // 90 instead of the 10 x 10 set above.
    QResizeEvent unchanged(QSize(700, 500), QSize(700, 500));
    QCoreApplication::sendEvent(m_view.get(), &unchanged);
    QCOMPARE(frame()->size(), QSize(10, 10));
}

void TestRecordViewScale::themeChangeKeepsTheSettingsIconsSize()
{
    m_view->setThemeId(THEME_BLACK);
    auto* settings = child<QLabel>(m_path + "#config");
    QCOMPARE(settings->pixmap(Qt::ReturnByValue).toImage(), iconImage(":/setting_black@2x", 37));
    QCOMPARE(TarvikStyle::logicalSize(settings->pixmap(Qt::ReturnByValue)), QSize(37, 37));
    QCOMPARE(settings->size(), QSize(37, 37));

    // The width goes from 650 to 700, so this counts as a real resize: the icon must come out of
    // it with the picture of the current theme, still 37 px wide.
    QResizeEvent changed(QSize(700, 500), QSize(650, 500));
    QCoreApplication::sendEvent(m_view.get(), &changed);
    QCOMPARE(settings->pixmap(Qt::ReturnByValue).toImage(), iconImage(":/setting_black@2x", 37));
}

TARVIK_TEST_MAIN(TestRecordViewScale)
#include "tst_recordview_scale.moc"
