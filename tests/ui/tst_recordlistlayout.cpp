// The record list's own layouts put entries exactly where QVBoxLayout puts them: the same lists
// are laid out by both, side by side, and every widget's geometry and the layouts' sizes compared.
#include "ui/recordlistlayout.h"

#include <QtTest/QtTest>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <memory>

namespace {

struct EntryShape {
    QSize frame;
    bool frameHidden;
    bool spacerHidden;
};

// A list of entries (frame, 8 px spacer) and a stretch, in a container of the given size.
struct List {
    std::unique_ptr<QWidget> container;
    QVBoxLayout* layout = nullptr;
    QList<QWidget*> widgets;
};

List makeList(bool own, const QList<EntryShape>& entries, const QMargins& margins, int spacing, const QSize& size)
{
    List list;
    list.container.reset(new QWidget);
    list.layout = own ? new RecordListLayout : new QVBoxLayout;
    list.layout->setContentsMargins(margins);
    list.layout->setSpacing(spacing);
    for (const EntryShape& shape : entries) {
        auto* frame = new QWidget(list.container.get());
        frame->setFixedSize(shape.frame);
        auto* spacer = new QWidget(list.container.get());
        spacer->setFixedSize(shape.frame.width(), 8);
        QVBoxLayout* entry = own ? new RecordEntryLayout : new QVBoxLayout;
        entry->setContentsMargins(0, 0, 0, 0);
        entry->setSpacing(0);
        entry->addWidget(frame);
        entry->addWidget(spacer);
        list.layout->addLayout(entry);
        if (shape.frameHidden)
            frame->hide();
        if (shape.spacerHidden)
            spacer->hide();
        list.widgets << frame << spacer;
    }
    list.layout->addStretch(0);
    list.container->setLayout(list.layout);
    list.container->resize(size);
    list.container->show();
    list.layout->activate();
    return list;
}

} // namespace

Q_DECLARE_METATYPE(EntryShape)
Q_DECLARE_METATYPE(QMargins)

class TestRecordListLayout : public QObject
{
    Q_OBJECT

private slots:
    void placesLikeABoxLayout_data();
    void placesLikeABoxLayout();
    void entryAddedAtTheTopMovesTheOthersDown();
};

void TestRecordListLayout::placesLikeABoxLayout_data()
{
    QTest::addColumn<QList<EntryShape>>("entries");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QSize>("size");

    const QSize frame(410, 60);
    const QList<EntryShape> three = {{frame, false, false}, {frame, false, false}, {frame, false, false}};
    QTest::newRow("entries fill the list") << three << QMargins(9, 9, 9, 9) << 0 << QSize(428, 3 * 68 + 18);
    QTest::newRow("list taller than its entries") << three << QMargins(9, 9, 9, 9) << 0 << QSize(428, 900);
    QTest::newRow("list shorter than its entries") << three << QMargins(9, 9, 9, 9) << 0 << QSize(428, 50);
    QTest::newRow("hidden entries") << QList<EntryShape>{{frame, true, true},
                                                         {frame, false, false},
                                                         {frame, true, true},
                                                         {frame, false, false}}
                                    << QMargins(9, 9, 9, 9) << 0 << QSize(428, 400);
    QTest::newRow("spacer shown below a hidden frame") << QList<EntryShape>{{frame, true, false}, {frame, false, false}}
                                                       << QMargins(9, 9, 9, 9) << 0 << QSize(428, 400);
    QTest::newRow("side margins and spacing") << three << QMargins(3, 11, 5, 7) << 4 << QSize(428, 600);
    QTest::newRow("scaled frames") << QList<EntryShape>{{QSize(615, 90), false, false}, {QSize(615, 90), false, false}}
                                   << QMargins(13, 13, 13, 13) << 0 << QSize(642, 800);
    QTest::newRow("no entries") << QList<EntryShape>{} << QMargins(9, 9, 9, 9) << 0 << QSize(428, 300);
}

void TestRecordListLayout::placesLikeABoxLayout()
{
    QFETCH(QList<EntryShape>, entries);
    QFETCH(QMargins, margins);
    QFETCH(int, spacing);
    QFETCH(QSize, size);

    const List box = makeList(false, entries, margins, spacing, size);
    const List own = makeList(true, entries, margins, spacing, size);
    QCOMPARE(own.layout->sizeHint(), box.layout->sizeHint());
    QCOMPARE(own.layout->minimumSize(), box.layout->minimumSize());
    QCOMPARE(own.layout->expandingDirections(), box.layout->expandingDirections());
    QCOMPARE(own.container->size(), box.container->size());
    for (int i = 0; i < box.widgets.size(); ++i) {
        if (box.widgets.at(i)->isHidden())
            continue;
        QCOMPARE(own.widgets.at(i)->geometry(), box.widgets.at(i)->geometry());
    }
    for (int i = 0; i < box.layout->count(); ++i) {
        if (QLayout* entry = box.layout->itemAt(i)->layout()) {
            QCOMPARE(own.layout->itemAt(i)->layout()->sizeHint(), entry->sizeHint());
            QCOMPARE(own.layout->itemAt(i)->layout()->maximumSize(), entry->maximumSize());
        }
    }
}

void TestRecordListLayout::entryAddedAtTheTopMovesTheOthersDown()
{
    const QSize frame(410, 60);
    List list = makeList(true, {{frame, false, false}, {frame, false, false}}, QMargins(9, 9, 9, 9), 0,
                         QSize(428, 300));
    QWidget* formerTop = list.widgets.first();
    QCOMPARE(formerTop->y(), 9);

    auto* added = new QWidget(list.container.get());
    added->setFixedSize(frame);
    auto* entry = new RecordEntryLayout;
    entry->addWidget(added);
    list.layout->insertLayout(0, entry);
    added->show();
    list.layout->activate();
    QCOMPARE(added->geometry(), QRect(9, 9, 410, 60));
    QCOMPARE(formerTop->y(), 9 + 60);
    // A list that only grows in height leaves every entry where it is.
    list.container->resize(428, 900);
    QCOMPARE(formerTop->y(), 9 + 60);
    QCOMPARE(added->y(), 9);
}

QTEST_MAIN(TestRecordListLayout)
#include "tst_recordlistlayout.moc"
