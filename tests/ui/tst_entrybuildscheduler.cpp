// The record list's build scheduler alone: which entries lie within reach of what the list shows,
// and that the ones on screen are finished at once and the rest of the reach a few per event.
#include "testenv.h"

#include "style/tarvikUIStyle.h"
#include "ui/entrybuildscheduler.h"
#include "ui/recordrows.h"

#include <QtCore/QSet>
#include <QtWidgets/QFrame>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <climits>
#include <memory>

namespace {

const int frameHeight = 60;
const int spacerHeight = 8;
const int entryHeight = frameHeight + spacerHeight;
const int viewportHeight = 300;

QString pathOf(int index)
{
    return QStringLiteral("/records/Game %1.config").arg(index);
}

QStringList pathsOf(const QList<int>& indices)
{
    QStringList paths;
    for (int index : indices)
        paths << pathOf(index);
    return paths;
}

QList<int> range(int first, int last)
{
    QList<int> indices;
    for (int i = first; i <= last; ++i)
        indices << i;
    return indices;
}

// Hands the posted build-ahead events back to the scheduler, as the list's event() does.
class Receiver : public QObject
{
public:
    EntryBuildScheduler* scheduler = nullptr;
    int taken = 0;

    bool event(QEvent* event) override
    {
        if (scheduler && scheduler->takeEvent(event)) {
            ++taken;
            return true;
        }
        return QObject::event(event);
    }
};

// A list of rows (entries of fixed heights, RecordRows) in a scroll area, as tall as its rows.
struct List {
    std::unique_ptr<QScrollArea> area{new QScrollArea};
    QWidget* content = new QWidget;
    RecordRows rows;
    RecordRows::Geometry geometry{0, entryHeight, spacerHeight};
    Receiver receiver;
    std::unique_ptr<EntryBuildScheduler> scheduler;
    QSet<QString> finished;
    QStringList finishedOrder;

    explicit List(int entries)
    {
        for (int i = entries - 1; i >= 0; --i)
            rows.insertTop(pathOf(i), RecordRows::Shows::Whole);
        fitContent();
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidgetResizable(true);
        area->setWidget(content);
        area->resize(400, viewportHeight);

        scheduler.reset(new EntryBuildScheduler(&receiver, area.get()));
        receiver.scheduler = scheduler.get();
        // What the record list answers: the unfinished entries whose rows meet top..bottom.
        scheduler->setUnfinishedBetween([this](int top, int bottom, int limit) {
            QStringList unfinished;
            for (int i = qMax(0, rows.shownIndexAt(top, geometry));
                 i < rows.shownCount() && rows.topOf(i, geometry) <= bottom && unfinished.size() < limit; ++i) {
                if (rows.meets(i, top, bottom, geometry) && !finished.contains(rows.shownAt(i)))
                    unfinished << rows.shownAt(i);
            }
            return unfinished;
        });
        scheduler->setFinisher([this](const QString& path) {
            finishedOrder << path;
            finished.insert(path);
        });
    }

    void fitContent() { content->setMinimumHeight(rows.totalHeight(geometry)); }

    // Shown and painted, as the record list tells its scheduler at its first paint.
    [[nodiscard]] bool show()
    {
        area->show();
        const bool shown = QTest::qWaitForWindowExposed(area.get()) && area->viewport()->height() == viewportHeight;
        scheduler->notePainted();
        return shown;
    }

    void hideEntry(int index)
    {
        rows.setShows(pathOf(index), RecordRows::Shows::Nothing);
        fitContent();
    }
};

} // namespace

class TestEntryBuildScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reachFollowsTheFactor_data();
    void reachFollowsTheFactor();
    void entriesWithinReach_data();
    void entriesWithinReach();
    void onScreenAtOnceTheRestByEvents();
    void reachWaitsForTheFirstPaint();
    void hiddenListBuildsWhatItShowsAsItStands();
};

void TestEntryBuildScheduler::reachFollowsTheFactor_data()
{
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<int>("reach");
    // As tall as the list can ever be.
    QTest::newRow("factor 1") << 1.0 << 2000;
    QTest::newRow("factor 1.5") << 1.5 << 3000;
    QTest::newRow("factor 2") << 2.0 << 4000;
}

void TestEntryBuildScheduler::reachFollowsTheFactor()
{
    QFETCH(qreal, factor);
    QFETCH(int, reach);
    QCOMPARE(EntryBuildScheduler::reachPixels(factor), reach);
    QCOMPARE(EntryBuildScheduler::reachPixels(factor), TarvikStyle::scaled(2000, factor));
}

void TestEntryBuildScheduler::entriesWithinReach_data()
{
    QTest::addColumn<int>("scrolled");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<QList<int>>("finished");
    QTest::addColumn<QList<int>>("expected");

    // Entries are 68 px apart, the viewport 300 px tall: entry i's row spans 68i to 68i + 68.
    QTest::newRow("top: what is on screen") << 0 << 0 << INT_MAX << QList<int>{} << QList<int>{} << range(0, 4);
    QTest::newRow("scrolled: a row only partly above is in")
        << 650 << 0 << INT_MAX << QList<int>{} << QList<int>{} << range(9, 13);
    QTest::newRow("margin ahead and behind") << 680 << 100 << INT_MAX << QList<int>{} << QList<int>{} << range(8, 15);
    QTest::newRow("limit stops early") << 0 << 0 << 2 << QList<int>{} << QList<int>{} << range(0, 1);
    QTest::newRow("finished entries are passed over")
        << 0 << 0 << INT_MAX << QList<int>{} << QList<int>{1, 3} << QList<int>{0, 2, 4};
    QTest::newRow("hidden entries take no room")
        << 0 << 0 << INT_MAX << QList<int>{0, 1} << QList<int>{} << range(2, 6);
    QTest::newRow("margin past the end") << 2000 << 5000 << INT_MAX << QList<int>{} << QList<int>{} << range(0, 39);
}

void TestEntryBuildScheduler::entriesWithinReach()
{
    QFETCH(int, scrolled);
    QFETCH(int, margin);
    QFETCH(int, limit);
    QFETCH(QList<int>, hidden);
    QFETCH(QList<int>, finished);
    QFETCH(QList<int>, expected);

    List list(40);
    for (int index : hidden)
        list.hideEntry(index);
    for (int index : finished)
        list.finished.insert(pathOf(index));
    QVERIFY(list.show());
    list.area->verticalScrollBar()->setValue(scrolled);
    QCOMPARE(list.area->verticalScrollBar()->value(), scrolled);

    QCOMPARE(list.scheduler->entriesWithin(margin, limit), pathsOf(expected));
}

void TestEntryBuildScheduler::onScreenAtOnceTheRestByEvents()
{
    List list(60);
    QVERIFY(list.show());
    const int reach = EntryBuildScheduler::reachPixels(ComputerInfo::getPrimaryScreenPixelRatioEx());
    const int lastInReach = (viewportHeight + reach) / entryHeight;
    QVERIFY(lastInReach < 59);

    list.scheduler->buildNearView();
    QCOMPARE(list.finishedOrder, pathsOf(range(0, 4)));
    QCOMPARE(list.receiver.taken, 0);

    // Eight entries per event, top down, until the reach is whole; nothing beyond it.
    const int ahead = lastInReach - 4;
    QTRY_COMPARE_WITH_TIMEOUT(list.finishedOrder.size(), lastInReach + 1, 5000);
    QCoreApplication::sendPostedEvents(&list.receiver);
    QCOMPARE(list.finishedOrder, pathsOf(range(0, lastInReach)));
    QCOMPARE(list.receiver.taken, (ahead + 7) / 8);

    // A second call finds nothing left and posts nothing.
    list.scheduler->buildNearView();
    QCoreApplication::sendPostedEvents(&list.receiver);
    QCOMPARE(list.finishedOrder.size(), lastInReach + 1);
    QCOMPARE(list.receiver.taken, (ahead + 7) / 8 + 1);
}

void TestEntryBuildScheduler::reachWaitsForTheFirstPaint()
{
    List list(60);
    list.area->show();
    QVERIFY(QTest::qWaitForWindowExposed(list.area.get()));
    // Shown, not painted yet: what is on screen, and nothing ahead of the first paint.
    list.scheduler->buildNearView();
    QCOMPARE(list.finishedOrder, pathsOf(range(0, 4)));
    QCoreApplication::sendPostedEvents(&list.receiver);
    QCOMPARE(list.receiver.taken, 0);
    // The paint lets the reach follow.
    list.scheduler->notePainted();
    QTRY_VERIFY_WITH_TIMEOUT(list.finishedOrder.size() > 5, 5000);
    QVERIFY(list.receiver.taken > 0);
}

void TestEntryBuildScheduler::hiddenListBuildsWhatItShowsAsItStands()
{
    // Not shown yet: what its viewport would show at its size now, at once, and nothing posted;
    // the reach comes once it is shown.
    List list(60);
    const int lastShown = qMin(59, (list.area->viewport()->height() - 1) / entryHeight);

    list.scheduler->buildNearView();
    QCOMPARE(list.finishedOrder, pathsOf(range(0, lastShown)));
    QCoreApplication::sendPostedEvents(&list.receiver);
    QCOMPARE(list.receiver.taken, 0);

    QVERIFY(list.show());
    list.scheduler->buildNearView();
    const int reach = EntryBuildScheduler::reachPixels(ComputerInfo::getPrimaryScreenPixelRatioEx());
    QTRY_COMPARE_WITH_TIMEOUT(list.finishedOrder.size(), qMin(60, (viewportHeight + reach) / entryHeight + 1), 5000);
}

TARVIK_TEST_MAIN(TestEntryBuildScheduler)
#include "tst_entrybuildscheduler.moc"
