// A long record list: every entry takes its place at once, but only those near the screen hold
// their widgets; an entry scrolled to, shown by an app switch or built after a theme change is
// whole, in the current look, before it is painted.
#include "recordviewfixture.h"
#include "testenv.h"
#include "hostwindow.h"
#include "recordfixture.h"

#include "interface.h"
#include "TarvikRecordPlugin_global.h"
#include "ui/recordview.h"

#include <QtCore/QPointer>
#include <QtTest/QtTest>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <memory>

namespace {

const int waitMs = 5000;
// Far more than the list can show or build ahead (2000 px at factor 1 is about 30 entries).
const int manyRecords = 160;

// Notes, at a widget's first paint, whether its frame held its widgets by then.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget* frame)
        : m_frame(frame)
    {
        frame->installEventFilter(this);
    }
    bool painted = false;
    bool wholeWhenPainted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_frame && event->type() == QEvent::Paint && !painted) {
            painted = true;
            wholeWhenPainted = isBuilt(m_frame);
        }
        return false;
    }

private:
    QPointer<QWidget> m_frame;
};

// Notes the text colour a label has at its first paint.
class LookAtPaint : public QObject
{
public:
    LookAtPaint(QLabel* label, QColor* paintedWith)
        : m_label(label)
        , m_paintedWith(paintedWith)
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint && !m_paintedWith->isValid())
            *m_paintedWith = m_label->palette().color(QPalette::WindowText);
        return false;
    }

private:
    QLabel* m_label;
    QColor* m_paintedWith;
};

// Counts the events of one type a widget receives.
class EventCounter : public QObject
{
public:
    EventCounter(QWidget* widget, QEvent::Type type, int* count)
        : m_widget(widget)
        , m_type(type)
        , m_count(count)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == m_type)
            ++*m_count;
        return false;
    }

private:
    QWidget* m_widget;
    QEvent::Type m_type;
    int* m_count;
};

void postTheme(QObject* receiver, int themeId)
{
    auto* event = new TarvikPluginEvent(QEvent::Type(THEME_CHANGED));
    event->setMessageType(themeId);
    QCoreApplication::postEvent(receiver, event);
    QCoreApplication::sendPostedEvents(receiver);
}

// The item frames, top to bottom.
QList<QWidget*> framesInOrder(RecordView& view)
{
    QList<QWidget*> frames;
    QLayout* list = listLayout(view);
    for (int i = 0; i < list->count(); ++i) {
        if (QLayout* entry = list->itemAt(i)->layout())
            frames << entry->itemAt(0)->widget();
    }
    return frames;
}

} // namespace

class TestRecordViewNearView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyEntryTakesItsPlaceOnlyNearOnesAreBuilt();
    void entryScrolledToIsWholeWhenPainted();
    void entriesWithinReachFollowThePaint();
    void entryBuiltAfterAThemeChangeHasTheNewLook();
    void entryFarFromTheScreenTakesTheThemeWhenItComesNear();
    void entriesOfTheAppBroughtToTheFrontAreBuilt();
    void shortListIsBuiltWhole();
    void recordsNewToARefreshAreLaidOutOnce();

private:
    // False when a record could not be written or the view not shown; the caller's check stops
    // its test there.
    [[nodiscard]] bool writeRecords(int count, bool twoApps = false);
    [[nodiscard]] bool showView();
    QScrollBar* scrollBar() const { return m_view->findChild<QScrollArea*>()->verticalScrollBar(); }

    std::unique_ptr<RecordView> m_view;
    std::unique_ptr<HostWindow> m_host;
    QStringList m_paths;
};

void TestRecordViewNearView::init()
{
    QVERIFY(TestEnv::resetRecordDirectory());
    QVERIFY(TestEnv::writeThemeFile(QByteArray()));
    m_paths.clear();
}

void TestRecordViewNearView::cleanup()
{
    m_view.reset();
    m_host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool TestRecordViewNearView::writeRecords(int count, bool twoApps)
{
    // Record 0 is the newest, so m_paths is in list order.
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        QJsonObject extra;
        if (twoApps)
            extra.insert(keyPackageName, i % 2 ? QStringLiteral("com.b") : QStringLiteral("com.a"));
        const QString path = writeRecordPair(recordDir(), QStringLiteral("R%1").arg(i), {{1, 30, 1, 0, 0}}, 1000,
                                             extra);
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadWrite)
            || !file.setFileTime(now.addSecs(-i), QFileDevice::FileModificationTime))
            return false;
        m_paths << path;
    }
    return true;
}

bool TestRecordViewNearView::showView()
{
    m_host.reset(new HostWindow);
    m_view.reset(new RecordView);
    m_view->setMainUI(m_host.get());
    m_view->resize(460, 300);
    m_view->show();
    return QTest::qWaitForWindowExposed(m_view.get());
}

void TestRecordViewNearView::everyEntryTakesItsPlaceOnlyNearOnesAreBuilt()
{
    QVERIFY(writeRecords(manyRecords));
    QVERIFY(showView());

    const QList<QWidget*> frames = framesInOrder(*m_view);
    QCOMPARE(frames.size(), manyRecords);
    // Stacked as whole entries would be: frame, 8 px spacer, next frame, down to the last.
    for (int i = 1; i < frames.size(); ++i)
        QCOMPARE(frames.at(i)->y() - frames.at(i - 1)->y(), 60 + 8);
    for (QWidget* frame : frames) {
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->size(), QSize(410, 60));
    }
    QVERIFY(isBuilt(frames.first()));
    QVERIFY(!isBuilt(frames.last()));
    QVERIFY(frames.last()->findChildren<QWidget*>().isEmpty());
    // Every entry on screen is whole.
    for (QWidget* frame : frames) {
        if (!frame->visibleRegion().isEmpty())
            QVERIFY2(isBuilt(frame), qPrintable(frame->objectName()));
    }
}

void TestRecordViewNearView::entryScrolledToIsWholeWhenPainted()
{
    QVERIFY(writeRecords(manyRecords));
    QVERIFY(showView());
    QFrame* bottom = frameOf(*m_view, m_paths.last());
    QVERIFY(bottom);
    QVERIFY(!isBuilt(bottom));
    FirstPaint paint(bottom);

    QTest::keyClick(scrollBar(), Qt::Key_End);
    QTRY_VERIFY_WITH_TIMEOUT(paint.painted, waitMs);
    QVERIFY(paint.wholeWhenPainted);
    QCOMPARE(nameLabelOf(bottom)->text(), QStringLiteral("R%1").arg(manyRecords - 1));

    // Built late, it answers like any other entry.
    auto* play = m_view->findChild<QLabel*>(m_paths.last() + QStringLiteral("#play"));
    QVERIFY(play);
    QVERIFY(!play->visibleRegion().isEmpty());
    QTest::mouseClick(play, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(m_host.get());
    QCOMPARE(m_host->count(CHECK_RESOLUTION_REQUEST), 1);
    QCOMPARE(m_host->events.last().text, m_paths.last());
}

void TestRecordViewNearView::entriesWithinReachFollowThePaint()
{
    QVERIFY(writeRecords(manyRecords));
    QVERIFY(showView());
    const QList<QWidget*> frames = framesInOrder(*m_view);
    const int entryHeight = 60 + 8;
    // The slider dragged to the middle of the list in one go, past entries never on screen.
    scrollBar()->setSliderPosition(80 * entryHeight);
    QCOMPARE(scrollBar()->value(), 80 * entryHeight);
    const int firstShown = scrollBar()->value() / entryHeight;
    const int lastShown = (scrollBar()->value() + scrollBar()->pageStep()) / entryHeight;
    QVERIFY(isBuilt(frames.at(firstShown + 1)));
    QVERIFY(isBuilt(frames.at(lastShown - 1)));
    QWidget* below = frames.at(lastShown + 1500 / entryHeight);
    QWidget* above = frames.at(firstShown - 1500 / entryHeight);
    QVERIFY(!isBuilt(below));
    QVERIFY(!isBuilt(above));

    // Within the list's tallest height below and above: built once the event loop turns.
    QTRY_VERIFY_WITH_TIMEOUT(isBuilt(below) && isBuilt(above), waitMs);
    // Farther than that: left as it is.
    QVERIFY(!isBuilt(frames.at(lastShown + 2600 / entryHeight)));
    QVERIFY(!isBuilt(frames.at(firstShown - 2600 / entryHeight)));
}

void TestRecordViewNearView::entryBuiltAfterAThemeChangeHasTheNewLook()
{
    QVERIFY(writeRecords(manyRecords));
    QVERIFY(showView());
    QFrame* top = frameOf(*m_view, m_paths.first());
    QFrame* bottom = frameOf(*m_view, m_paths.last());
    QVERIFY(!isBuilt(bottom));

    const int black = 0;
    postTheme(m_view.get(), black);
    QTest::keyClick(scrollBar(), Qt::Key_End);
    QTRY_VERIFY_WITH_TIMEOUT(isBuilt(bottom), waitMs);

    // The same look as an entry that was whole when the theme changed.
    const QString suffixes[] = {QStringLiteral("#labelRecordName"), QStringLiteral("#lineEdit")};
    for (const QString& suffix : suffixes) {
        auto* built = m_view->findChild<QWidget*>(m_paths.last() + suffix);
        QVERIFY(built);
        QCOMPARE(built->property("white").toString(), QStringLiteral("false"));
    }
    auto* lateSettings = m_view->findChild<QLabel*>(m_paths.last() + QStringLiteral("#config"));
    auto* earlySettings = m_view->findChild<QLabel*>(m_paths.first() + QStringLiteral("#config"));
    QCOMPARE(lateSettings->pixmap(Qt::ReturnByValue).toImage(), earlySettings->pixmap(Qt::ReturnByValue).toImage());
    auto* latePlay = m_view->findChild<QLabel*>(m_paths.last() + QStringLiteral("#play"));
    auto* earlyPlay = m_view->findChild<QLabel*>(m_paths.first() + QStringLiteral("#play"));
    QCOMPARE(latePlay->palette().color(QPalette::WindowText), QColor(QStringLiteral("#FFFFFF")));
    QCOMPARE(latePlay->palette().color(QPalette::WindowText), earlyPlay->palette().color(QPalette::WindowText));
    QCOMPARE(bottom->property("white").toString(), QStringLiteral("false"));
    QCOMPARE(bottom->palette().color(QPalette::Window), top->palette().color(QPalette::Window));
}

void TestRecordViewNearView::entryFarFromTheScreenTakesTheThemeWhenItComesNear()
{
    QVERIFY(writeRecords(manyRecords));
    QVERIFY(showView());
    QLabel* topLabel = nameLabelOf(frameOf(*m_view, m_paths.first()));
    QVERIFY(topLabel);
    // The white theme's text colour, which the style sheet puts into the label's palette.
    QCOMPARE(topLabel->palette().color(QPalette::WindowText), QColor(QStringLiteral("#1B1B1C")));
    QTest::keyClick(scrollBar(), Qt::Key_End);
    QLabel* bottomLabel = nameLabelOf(frameOf(*m_view, m_paths.last()));
    QVERIFY(bottomLabel);

    const int black = 0;
    postTheme(m_view.get(), black);
    // On screen: the new look at once.
    QCOMPARE(bottomLabel->palette().color(QPalette::WindowText), QColor(QStringLiteral("#FFFFFF")));
    // Far away: the theme's property now, its look by the time it is painted again.
    QCOMPARE(topLabel->property("white").toString(), QStringLiteral("false"));
    QColor paintedWith;
    LookAtPaint look(topLabel, &paintedWith);
    QTest::keyClick(scrollBar(), Qt::Key_Home);
    QTRY_VERIFY_WITH_TIMEOUT(paintedWith.isValid(), waitMs);
    QCOMPARE(paintedWith, QColor(QStringLiteral("#FFFFFF")));
}

void TestRecordViewNearView::entriesOfTheAppBroughtToTheFrontAreBuilt()
{
    QVERIFY(writeRecords(manyRecords, true));
    QVERIFY(showView());
    m_view->setPackageName(QStringLiteral("com.a"));
    m_view->refresh();
    // com.b's oldest records sat far down, unbuilt; com.a's half now fills the list.
    QFrame* lateB = frameOf(*m_view, m_paths.at(manyRecords - 1));
    QVERIFY(!isBuilt(lateB));
    QVERIFY(lateB->isHidden());

    m_view->setPackageName(QStringLiteral("com.b"));
    m_view->refresh();
    int onScreen = 0;
    for (QWidget* frame : framesInOrder(*m_view)) {
        if (frame->isHidden() || frame->visibleRegion().isEmpty())
            continue;
        ++onScreen;
        QVERIFY2(isBuilt(frame), qPrintable(frame->objectName()));
        QVERIFY(frame->objectName().startsWith(QStringLiteral("com.b#")));
    }
    QVERIFY(onScreen >= 3);

    FirstPaint paint(lateB);
    QTest::keyClick(scrollBar(), Qt::Key_End);
    QTRY_VERIFY_WITH_TIMEOUT(paint.painted, waitMs);
    QVERIFY(paint.wholeWhenPainted);
}

void TestRecordViewNearView::shortListIsBuiltWhole()
{
    // No taller than the list can ever be: every entry is whole from the start, shown or not.
    QVERIFY(writeRecords(25));
    m_view.reset(new RecordView);
    for (QWidget* frame : framesInOrder(*m_view))
        QVERIFY2(isBuilt(frame), qPrintable(frame->objectName()));
}

void TestRecordViewNearView::recordsNewToARefreshAreLaidOutOnce()
{
    QVERIFY(writeRecords(10));
    QVERIFY(showView());
    QWidget* oldest = frameOf(*m_view, m_paths.last());
    const int top = oldest->y();
    int moves = 0;
    EventCounter counter(oldest, QEvent::Move, &moves);

    // Forty records newer than all the listed ones, found by one refresh: each goes to the top.
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 40; ++i) {
        const QString path = writeRecordPair(recordDir(), QStringLiteral("New%1").arg(i), {{1, 30, 1, 0, 0}}, 1000);
        QVERIFY(!path.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(now.addSecs(60 + i), QFileDevice::FileModificationTime));
    }
    m_view->refresh();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(oldest->y(), top + 40 * (60 + 8));
    // Moved once to its new place, not once for every record put above it.
    QCOMPARE(moves, 1);
}

QTEST_MAIN(TestRecordViewNearView)
#include "tst_recordview_nearview.moc"
