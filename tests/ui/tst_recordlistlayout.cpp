// The record list's layout holds no items, yet sizes the list as QVBoxLayout sizes a list of
// whole entries: the same margins from the style, the rows' height, the space below to give. The
// entries are put in place by the list, inside the rectangle the layout hands over.
#include "ui/recordlistlayout.h"

#include <QtTest/QtTest>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <memory>

Q_DECLARE_METATYPE(QMargins)

class TestRecordListLayout : public QObject
{
    Q_OBJECT

private slots:
    void sizesLikeABoxOfWholeEntries_data();
    void sizesLikeABoxOfWholeEntries();
    void placerGetsTheRectInsideTheMargins();
};

void TestRecordListLayout::sizesLikeABoxOfWholeEntries_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("styleMargins");
    QTest::addColumn<QMargins>("margins");
    QTest::newRow("style's margins") << 10 << true << QMargins();
    QTest::newRow("side margins set") << 10 << false << QMargins(9, 11, 9, 11);
    QTest::newRow("one entry") << 1 << true << QMargins();
    QTest::newRow("empty") << 0 << true << QMargins();
}

void TestRecordListLayout::sizesLikeABoxOfWholeEntries()
{
    QFETCH(int, entries);
    QFETCH(bool, styleMargins);
    QFETCH(QMargins, margins);
    const QSize entry(410, 60 + 8);

    QWidget boxList;
    auto* box = new QVBoxLayout;
    box->setSpacing(0);
    for (int i = 0; i < entries; ++i) {
        auto* widget = new QWidget(&boxList);
        widget->setFixedSize(entry);
        box->addWidget(widget);
    }
    box->addStretch(0);
    QWidget ownList;
    auto* own = new RecordListLayout;
    own->setSpacing(0);
    if (!styleMargins) {
        box->setContentsMargins(margins);
        own->setContentsMargins(margins);
    }
    boxList.setLayout(box);
    ownList.setLayout(own);
    own->setContentSize(entries > 0 ? entry.width() : 0, entries * entry.height());

    QCOMPARE(own->contentsMargins(), box->contentsMargins());
    QCOMPARE(own->sizeHint(), box->sizeHint());
    QCOMPARE(own->minimumSize(), box->minimumSize());
    QCOMPARE(own->expandingDirections() & Qt::Vertical, box->expandingDirections() & Qt::Vertical);
    QCOMPARE(ownList.sizeHint(), boxList.sizeHint());
    QCOMPARE(own->count(), 0);
}

void TestRecordListLayout::placerGetsTheRectInsideTheMargins()
{
    QWidget list;
    auto* layout = new RecordListLayout;
    layout->setContentsMargins(5, 7, 5, 9);
    QList<QRect> placed;
    layout->setPlacer([&placed](const QRect& inner) { placed << inner; });
    list.setLayout(layout);
    layout->setContentSize(410, 680);
    list.resize(420, 1000);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTRY_VERIFY_WITH_TIMEOUT(!placed.isEmpty(), 5000);
    QCOMPARE(placed.last(), QRect(5, 7, 410, 1000 - 7 - 9));

    // A new side margin places the entries again.
    placed.clear();
    layout->setContentsMargins(3, 7, 3, 9);
    layout->activate();
    QVERIFY(!placed.isEmpty());
    QCOMPARE(placed.last().left(), 3);
    QCOMPARE(placed.last().width(), 414);
}

QTEST_MAIN(TestRecordListLayout)
#include "tst_recordlistlayout.moc"
