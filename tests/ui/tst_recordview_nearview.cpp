// A long record list: every entry is a row with its place at once, but only those near the screen
// have widgets; an entry scrolled to, shown by an app switch or built after a theme change is
// whole, in the current look, before it is painted, and an entry left far behind gives its
// widgets up.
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
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <memory>

namespace {

const int waitMs = 5000;
// Far more than the list can show or build ahead (2000 px at factor 1 is about 30 entries).
const int manyRecords = 160;

// Notes, at the first paint of the item frame of a record, whether it held its widgets by then;
// the frame need not exist yet when this starts watching.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(const QString& path)
        : m_path(path)
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    bool painted = false;
    bool wholeWhenPainted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || painted)
            return false;
        const RecordEntry::Name name = RecordEntry::parseName(watched->objectName());
        if (name.role == RecordEntry::WidgetRole::Frame && name.path == m_path) {
            painted = true;
            wholeWhenPainted = isBuilt(static_cast<QWidget*>(watched));
        }
        return false;
    }

private:
    QString m_path;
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

// The item frames that exist, by record.
QHash<QString, QFrame*> framesByPath(RecordView& view)
{
    QHash<QString, QFrame*> frames;
    for (QFrame* frame : view.findChildren<QFrame*>()) {
        const RecordEntry::Name name = RecordEntry::parseName(frame->objectName());
        if (name.role == RecordEntry::WidgetRole::Frame)
            frames.insert(name.path, frame);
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

    void onlyEntriesNearTheScreenHaveWidgets();
    void entryScrolledToIsWholeWhenPainted();
    void entriesWithinReachFollowTheScroll();
    void scrollingThroughFiveThousandEntries();
    void entryBuiltAfterAThemeChangeHasTheNewLook();
    void entryFarFromTheScreenTakesTheThemeWhenItComesNear();
    void entriesOfTheAppBroughtToTheFrontAreBuilt();
    void filterChangeAndAddWhileScrolled();
    void editorOnAnEntryThatWasOutOfReach();
    void focusFrameComesBackWithTheCurrentEntry();
    void entryBeingRenamedKeepsItsWidgetsWhenScrolledAway();
    void shortListIsBuiltWholeOnceShown();
    void recordsNewToARefreshAreLaidOutOnce();

private:
    // False when a record could not be written or the view not shown; the caller's check stops
    // its test there.
    [[nodiscard]] bool writeRecords(int count, bool twoApps = false);
    [[nodiscard]] bool showView();
    QScrollBar* scrollBar() const { return m_view->findChild<QScrollArea*>()->verticalScrollBar(); }
    QWidget* list() const { return m_view->findChild<QScrollArea*>()->widget(); }
    // The list's first row starts below its top margin.
    int listTop() const { return list()->layout()->contentsMargins().top(); }
    // Every entry whose row is on screen has its widgets, at its row, showing its own record.
    [[nodiscard]] bool onScreenEntriesAreRight(const QStringList& shown, QString* wrong) const;

    std::unique_ptr<RecordView> m_view;
    std::unique_ptr<HostWindow> m_host;
    QStringList m_paths;
};

namespace {

const int entryHeight = 60 + 8;

QString dateOf(int index)
{
    return QStringLiteral("2026-12-%1 10:%2").arg(1 + index % 28).arg(index % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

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
    // Record 0 is the newest, so m_paths is in list order. Each has a date and a size of its own.
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        QJsonObject extra{{keyDataTime, dateOf(i)}, {keyWidth, 700 + i}, {keyHeight, 1280}};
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

bool TestRecordViewNearView::onScreenEntriesAreRight(const QStringList& shown, QString* wrong) const
{
    const QHash<QString, QFrame*> frames = framesByPath(*m_view);
    const int viewportHeight = m_view->findChild<QScrollArea*>()->viewport()->height();
    const int first = qMax(0, (scrollBar()->value() - listTop()) / entryHeight);
    const int last = qMin(shown.size() - 1, (scrollBar()->value() + viewportHeight - 1 - listTop()) / entryHeight);
    for (int row = first; row <= last; ++row) {
        const QString& path = shown.at(row);
        const int index = m_paths.indexOf(path);
        QFrame* frame = frames.value(path);
        auto* date = frame ? frame->findChild<QLabel*>(QStringLiteral("DateTime#") + path) : nullptr;
        auto* resolution = frame ? frame->findChild<QLabel*>(QStringLiteral("Resolution#") + path) : nullptr;
        auto* play = frame ? frame->findChild<QLabel*>(path + QStringLiteral("#play")) : nullptr;
        auto* settings = frame ? frame->findChild<QLabel*>(path + QStringLiteral("#config")) : nullptr;
        const bool right = frame && isBuilt(frame) && frame->isVisible() && frame->y() == listTop() + row * entryHeight
            && nameLabelOf(frame)->text() == QStringLiteral("R%1").arg(index) && date && date->text() == dateOf(index)
            && resolution && resolution->text() == QStringLiteral("%1*1280").arg(700 + index) && play
            && !play->pixmap(Qt::ReturnByValue).isNull() && settings && !settings->pixmap(Qt::ReturnByValue).isNull();
        if (!right) {
            *wrong = QStringLiteral("row %1 (%2) at scroll %3").arg(row).arg(path).arg(scrollBar()->value());
            return false;
        }
    }
    return true;
}

void TestRecordViewNearView::onlyEntriesNearTheScreenHaveWidgets()
{
    QVERIFY(writeRecords(manyRecords));
    QVERIFY(showView());

    // Every record is listed and the list is as tall as all of them, whole.
    QCOMPARE(m_view->listedEntries(), m_paths);
    const QMargins margins = list()->layout()->contentsMargins();
    QCOMPARE(list()->height(), margins.top() + manyRecords * entryHeight + margins.bottom());
    // Widgets only within reach (2000 px at factor 1, about 30 entries, below what is shown).
    QTRY_VERIFY_WITH_TIMEOUT(framesByPath(*m_view).contains(m_paths.at(30)), waitMs);
    const QHash<QString, QFrame*> frames = framesByPath(*m_view);
    QVERIFY2(frames.size() < 40, qPrintable(QString::number(frames.size())));
    QVERIFY(!frames.contains(m_paths.last()));
    for (auto it = frames.constBegin(); it != frames.constEnd(); ++it) {
        const int row = m_paths.indexOf(it.key());
        QCOMPARE(it.value()->y(), listTop() + row * entryHeight);
        QCOMPARE(it.value()->size(), QSize(410, 60));
        QWidget* spacer = spacerOf(*m_view, it.value());
        QVERIFY(spacer);
        QCOMPARE(spacer->geometry(), QRect(it.value()->x(), it.value()->geometry().bottom() + 1, 410, 8));
    }
    QString wrong;
    QVERIFY2(onScreenEntriesAreRight(m_paths, &wrong), qPrintable(wrong));
}

void TestRecordViewNearView::entryScrolledToIsWholeWhenPainted()
{
    QVERIFY(writeRecords(manyRecords));
    QVERIFY(showView());
    QVERIFY(!frameOf(*m_view, m_paths.last()));
    FirstPaint paint(m_paths.last());

    QTest::keyClick(scrollBar(), Qt::Key_End);
    QTRY_VERIFY_WITH_TIMEOUT(paint.painted, waitMs);
    QVERIFY(paint.wholeWhenPainted);
    QFrame* bottom = frameOf(*m_view, m_paths.last());
    QVERIFY(bottom);
    QCOMPARE(nameLabelOf(bottom)->text(), QStringLiteral("R%1").arg(manyRecords - 1));

    // Built late, it answers like any other entry.
    auto* play = m_view->findChild<QLabel*>(m_paths.last() + QStringLiteral("#play"));
    QVERIFY(play);
    QVERIFY(!play->visibleRegion().isEmpty());
    QTest::mouseClick(play, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(m_host.get());
    QCOMPARE(m_host->count(CHECK_RESOLUTION_REQUEST), 1);
    QCOMPARE(m_host->events.last().text, m_paths.last());
    // The top of the list is far behind now: its entries have no widgets left.
    QVERIFY(!frameOf(*m_view, m_paths.first()));
}

void TestRecordViewNearView::entriesWithinReachFollowTheScroll()
{
    QVERIFY(writeRecords(manyRecords));
    QVERIFY(showView());
    // The slider dragged to the middle of the list in one go, past entries never on screen.
    scrollBar()->setSliderPosition(80 * entryHeight);
    QCOMPARE(scrollBar()->value(), 80 * entryHeight);
    const int firstShown = scrollBar()->value() / entryHeight;
    const int lastShown = (scrollBar()->value() + scrollBar()->pageStep()) / entryHeight;
    QVERIFY(isBuilt(frameOf(*m_view, m_paths.at(firstShown + 1))));
    QVERIFY(isBuilt(frameOf(*m_view, m_paths.at(lastShown - 1))));
    const QString below = m_paths.at(lastShown + 1500 / entryHeight);
    const QString above = m_paths.at(firstShown - 1500 / entryHeight);
    QVERIFY(!frameOf(*m_view, below));
    QVERIFY(!frameOf(*m_view, above));

    // Within the list's tallest height below and above: built once the event loop turns.
    QTRY_VERIFY_WITH_TIMEOUT(frameOf(*m_view, below) && isBuilt(frameOf(*m_view, below)), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(frameOf(*m_view, above) && isBuilt(frameOf(*m_view, above)), waitMs);
    // Farther than that: only a row.
    QVERIFY(!frameOf(*m_view, m_paths.at(lastShown + 2600 / entryHeight)));
    QVERIFY(!frameOf(*m_view, m_paths.at(firstShown - 2600 / entryHeight)));
    QVERIFY(!frameOf(*m_view, m_paths.first()));
}

void TestRecordViewNearView::scrollingThroughFiveThousandEntries()
{
    const int records = 5000;
    QVERIFY(writeRecords(records));
    QVERIFY(showView());
    QCOMPARE(m_view->listedEntries().size(), records);
    int mostFrames = 0;
    QString wrong;
    // Down a page at a time, as the Page Down key of the scroll bar does, then back up in jumps.
    for (int page = 0; scrollBar()->value() < scrollBar()->maximum(); ++page) {
        QTest::keyClick(scrollBar(), Qt::Key_PageDown);
        // The event loop turns now and then, as between the key presses of a user; what was let
        // go of is deleted.
        if (page % 10 == 0)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(onScreenEntriesAreRight(m_paths, &wrong), qPrintable(wrong));
        mostFrames = qMax(mostFrames, framesByPath(*m_view).size());
    }
    for (int value = scrollBar()->maximum(); value > 0; value -= 4321) {
        scrollBar()->setValue(value);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(onScreenEntriesAreRight(m_paths, &wrong), qPrintable(wrong));
        mostFrames = qMax(mostFrames, framesByPath(*m_view).size());
    }
    // However far it scrolled, only the entries near the screen ever had widgets at once.
    QVERIFY2(mostFrames < 150, qPrintable(QString::number(mostFrames)));
}

void TestRecordViewNearView::entryBuiltAfterAThemeChangeHasTheNewLook()
{
    QVERIFY(writeRecords(manyRecords));
    QVERIFY(showView());
    QVERIFY(!frameOf(*m_view, m_paths.last()));

    const int black = 0;
    postTheme(m_view.get(), black);
    QTest::keyClick(scrollBar(), Qt::Key_End);
    QTRY_VERIFY_WITH_TIMEOUT(frameOf(*m_view, m_paths.last()) && isBuilt(frameOf(*m_view, m_paths.last())), waitMs);
    QFrame* bottom = frameOf(*m_view, m_paths.last());

    // The same look as an entry that was whole when the theme changed.
    const QString suffixes[] = {QStringLiteral("#labelRecordName"), QStringLiteral("#lineEdit")};
    for (const QString& suffix : suffixes) {
        auto* built = m_view->findChild<QWidget*>(m_paths.last() + suffix);
        QVERIFY(built);
        QCOMPARE(built->property("white").toString(), QStringLiteral("false"));
    }
    // The top entry has given its widgets up by now; built at the top again, it shows the new
    // look too.
    QVERIFY(!frameOf(*m_view, m_paths.first()));
    QTest::keyClick(scrollBar(), Qt::Key_Home);
    QVERIFY(frameOf(*m_view, m_paths.first()));
    auto* lateSettings = m_view->findChild<QLabel*>(m_paths.first() + QStringLiteral("#config"));
    auto* latePlay = m_view->findChild<QLabel*>(m_paths.first() + QStringLiteral("#play"));
    QVERIFY(lateSettings && latePlay);
    QCOMPARE(lateSettings->pixmap(Qt::ReturnByValue).toImage(), iconImage(QStringLiteral(":/setting_black@2x"), 25));
    QCOMPARE(latePlay->palette().color(QPalette::WindowText), QColor(QStringLiteral("#FFFFFF")));
    QCOMPARE(frameOf(*m_view, m_paths.first())->property("white").toString(), QStringLiteral("false"));
    QCOMPARE(bottom->property("white").toString(), QStringLiteral("false"));
    QCOMPARE(frameOf(*m_view, m_paths.first())->palette().color(QPalette::Window),
             bottom->palette().color(QPalette::Window));
}

void TestRecordViewNearView::entryFarFromTheScreenTakesTheThemeWhenItComesNear()
{
    QVERIFY(writeRecords(manyRecords));
    QVERIFY(showView());
    // Built within reach, below what is shown.
    const QString nearBelow = m_paths.at(20);
    QTRY_VERIFY_WITH_TIMEOUT(frameOf(*m_view, nearBelow) && isBuilt(frameOf(*m_view, nearBelow)), waitMs);
    QLabel* topLabel = nameLabelOf(frameOf(*m_view, m_paths.first()));
    QLabel* nearLabel = nameLabelOf(frameOf(*m_view, nearBelow));
    // The white theme's text colour, which the style sheet puts into the label's palette.
    QCOMPARE(topLabel->palette().color(QPalette::WindowText), QColor(QStringLiteral("#1B1B1C")));

    const int black = 0;
    postTheme(m_view.get(), black);
    // On screen: the new look at once.
    QCOMPARE(topLabel->palette().color(QPalette::WindowText), QColor(QStringLiteral("#FFFFFF")));
    // Off screen: the theme's property now, its look by the time it is painted.
    QCOMPARE(nearLabel->property("white").toString(), QStringLiteral("false"));
    QColor paintedWith;
    LookAtPaint look(nearLabel, &paintedWith);
    m_view->scrollToEntry(nearBelow);
    QTRY_VERIFY_WITH_TIMEOUT(paintedWith.isValid(), waitMs);
    QCOMPARE(paintedWith, QColor(QStringLiteral("#FFFFFF")));
}

void TestRecordViewNearView::entriesOfTheAppBroughtToTheFrontAreBuilt()
{
    QVERIFY(writeRecords(manyRecords, true));
    QVERIFY(showView());
    m_view->setPackageName(QStringLiteral("com.a"));
    m_view->refresh();
    // com.b's entries are rows that show nothing: none has widgets.
    for (int i = 1; i < manyRecords; i += 2)
        QVERIFY(!frameOf(*m_view, m_paths.at(i)));
    QCOMPARE(m_view->shownEntries().size(), manyRecords / 2);
    QCOMPARE(m_view->listedEntries().size(), manyRecords);

    m_view->setPackageName(QStringLiteral("com.b"));
    m_view->refresh();
    const QStringList shown = m_view->shownEntries();
    QCOMPARE(shown.size(), manyRecords / 2);
    QString wrong;
    QVERIFY2(onScreenEntriesAreRight(shown, &wrong), qPrintable(wrong));
    for (QFrame* frame : framesByPath(*m_view))
        QVERIFY2(frame->objectName().startsWith(QStringLiteral("com.b#")), qPrintable(frame->objectName()));

    FirstPaint paint(m_paths.at(manyRecords - 1));
    QTest::keyClick(scrollBar(), Qt::Key_End);
    QTRY_VERIFY_WITH_TIMEOUT(paint.painted, waitMs);
    QVERIFY(paint.wholeWhenPainted);
}

void TestRecordViewNearView::filterChangeAndAddWhileScrolled()
{
    QVERIFY(writeRecords(400, true));
    QVERIFY(showView());
    scrollBar()->setValue(150 * entryHeight);
    QString wrong;
    QVERIFY2(onScreenEntriesAreRight(m_paths, &wrong), qPrintable(wrong));

    // Another app to the front while scrolled: its entries fill what is shown, the scroll stays
    // within the shorter list.
    m_view->setPackageName(QStringLiteral("com.a"));
    m_view->refresh();
    const QStringList shown = m_view->shownEntries();
    QCOMPARE(shown.size(), 200);
    QVERIFY(scrollBar()->value() <= scrollBar()->maximum());
    QVERIFY2(onScreenEntriesAreRight(shown, &wrong), qPrintable(wrong));
    for (QFrame* frame : framesByPath(*m_view))
        QVERIFY2(frame->objectName().startsWith(QStringLiteral("com.a#")), qPrintable(frame->objectName()));

    // A finished capture while scrolled down: it goes to the top, a row far from the screen, and
    // every entry on screen moves down a row.
    scrollBar()->setValue(80 * entryHeight);
    const QString onScreen = shown.at(81);
    const int before = frameOf(*m_view, onScreen)->y();
    const QString added = writeRecordPair(recordDir(), QStringLiteral("Added"), {{1, 30, 1, 0, 0}}, 1000,
                                          {{keyPackageName, QStringLiteral("com.a")}});
    QVERIFY(!added.isEmpty());
    m_view->slotFinishedRecord(added);
    QCOMPARE(m_view->shownEntries().first(), added);
    QCOMPARE(m_view->listedEntries().first(), added);
    QVERIFY(!frameOf(*m_view, added));
    QCOMPARE(frameOf(*m_view, onScreen)->y(), before + entryHeight);
    QVERIFY2(onScreenEntriesAreRight(m_view->shownEntries(), &wrong), qPrintable(wrong));
    // Scrolled to, it is whole.
    QVERIFY(m_view->scrollToEntry(added));
    QVERIFY(isBuilt(frameOf(*m_view, added)));
    QCOMPARE(frameOf(*m_view, added)->y(), listTop());
}

void TestRecordViewNearView::editorOnAnEntryThatWasOutOfReach()
{
    QVERIFY(writeRecords(manyRecords));
    QVERIFY(showView());
    const QString last = m_paths.last();
    QVERIFY(!frameOf(*m_view, last));

    // From the keyboard: the last entry made current (scrolled to), its editor opened with F2.
    m_view->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->hasFocus(), waitMs);
    QTest::keyClick(m_view.get(), Qt::Key_End);
    QCOMPARE(m_view->currentEntry(), last);
    QTest::keyClick(m_view.get(), Qt::Key_F2);
    auto* editor = m_view->findChild<QLineEdit*>(last + QStringLiteral("#lineEdit"));
    QVERIFY(editor);
    QTRY_VERIFY_WITH_TIMEOUT(editor->hasFocus(), waitMs);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Far"));
    QTest::keyClick(editor, Qt::Key_Return);

    const QString renamed = recordDir() + QStringLiteral("Far.config");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(renamed), waitMs);
    QCOMPARE(m_view->listedEntries().last(), renamed);
    QCOMPARE(m_view->currentEntry(), renamed);
    QCOMPARE(nameLabelOf(frameOf(*m_view, renamed))->text(), QStringLiteral("Far"));
    // Left behind and built again, it shows the name it has now.
    QTest::keyClick(scrollBar(), Qt::Key_Home);
    QVERIFY(!frameOf(*m_view, renamed));
    QVERIFY(m_view->scrollToEntry(renamed));
    QCOMPARE(nameLabelOf(frameOf(*m_view, renamed))->text(), QStringLiteral("Far"));
    QCOMPARE(m_view->findChild<QLineEdit*>(renamed + QStringLiteral("#lineEdit"))->text(), QStringLiteral("Far"));
}

void TestRecordViewNearView::focusFrameComesBackWithTheCurrentEntry()
{
    QVERIFY(writeRecords(manyRecords));
    QVERIFY(showView());
    m_view->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->hasFocus(), waitMs);
    QTest::keyClick(m_view.get(), Qt::Key_End);
    const QString last = m_paths.last();
    QCOMPARE(m_view->currentEntry(), last);
    auto ringOf = [this](const QString& path) -> QWidget* {
        QFrame* frame = frameOf(*m_view, path);
        QWidget* ring = frame ? frame->findChild<QWidget*>(QStringLiteral("RecordListFocusFrame")) : nullptr;
        return ring && ring->isVisible() ? ring : nullptr;
    };
    QVERIFY(ringOf(last));

    // Scrolled away, the entry gives its widgets up and stays the current one; scrolled back, it
    // is built again with its focus frame, and the keys still act on it.
    scrollBar()->setValue(0);
    QVERIFY(!frameOf(*m_view, last));
    QCOMPARE(m_view->currentEntry(), last);
    QVERIFY(m_view->hasFocus());
    scrollBar()->setValue(scrollBar()->maximum());
    QVERIFY(ringOf(last));
    QCOMPARE(ringOf(last)->geometry(), frameOf(*m_view, last)->rect());
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    QCOMPARE(m_view->currentEntry(), m_paths.at(manyRecords - 2));
    QVERIFY(ringOf(m_paths.at(manyRecords - 2)));
}

void TestRecordViewNearView::entryBeingRenamedKeepsItsWidgetsWhenScrolledAway()
{
    QVERIFY(writeRecords(manyRecords));
    QVERIFY(showView());
    const QString first = m_paths.first();
    auto* renameIcon = m_view->findChild<QLabel*>(first + QStringLiteral("#editor"));
    QVERIFY(renameIcon);
    QTest::mouseClick(renameIcon, Qt::LeftButton);
    auto* editor = m_view->findChild<QLineEdit*>(first + QStringLiteral("#lineEdit"));
    QTRY_VERIFY_WITH_TIMEOUT(editor->hasFocus(), waitMs);
    QTest::keyClicks(editor, QStringLiteral("x"));

    // Scrolled far away by the wheel's keys of the bar: what is typed stays, in the same editor.
    scrollBar()->setValue(scrollBar()->maximum());
    QCoreApplication::processEvents();
    QCOMPARE(m_view->findChild<QLineEdit*>(first + QStringLiteral("#lineEdit")), editor);
    QVERIFY(editor->text().endsWith(QLatin1Char('x')));
    QVERIFY(QFile::exists(first));
    // Once the name is committed, it is an entry like the others again.
    QTest::keyClick(editor, Qt::Key_Escape);
    QTest::keyClick(scrollBar(), Qt::Key_Up);
    QTRY_VERIFY_WITH_TIMEOUT(!frameOf(*m_view, first), waitMs);
    QVERIFY(QFile::exists(first));
}

void TestRecordViewNearView::shortListIsBuiltWholeOnceShown()
{
    // No taller than the list can ever be: once shown, every entry is whole, those on screen
    // before the first paint.
    QVERIFY(writeRecords(25));
    FirstPaint paint(m_paths.first());
    QVERIFY(showView());
    QTRY_VERIFY_WITH_TIMEOUT(paint.painted, waitMs);
    QVERIFY(paint.wholeWhenPainted);
    QCOMPARE(m_view->listedEntries().size(), 25);
    for (const QString& path : m_view->listedEntries())
        QTRY_VERIFY2_WITH_TIMEOUT(frameOf(*m_view, path) && isBuilt(frameOf(*m_view, path)), qPrintable(path), waitMs);
}

void TestRecordViewNearView::recordsNewToARefreshAreLaidOutOnce()
{
    QVERIFY(writeRecords(10));
    QVERIFY(showView());
    // Below what is shown: built within reach once the list has been painted.
    QTRY_VERIFY_WITH_TIMEOUT(frameOf(*m_view, m_paths.last()), waitMs);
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
