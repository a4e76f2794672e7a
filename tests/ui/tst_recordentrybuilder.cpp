// A record list entry built and re-styled alone: the widgets inside its frame, their sizes at the
// factor, the theme's property and colours, and the icons drawn through the given source.
#include "testenv.h"

#include "style/tarvikUIStyle.h"
#include "ui/recordentrybuilder.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>

#include <memory>

namespace {

const QString blackSettings = QStringLiteral(":/setting_black@2x");

// The icons asked for, by path.
QStringList g_iconsAsked;

// The pixmap has exactly the requested size, which lets a test read the size the builder asked for
// from the label.
QPixmap recordingIcon(const QString& path, const QSize& size)
{
    g_iconsAsked << path;
    QPixmap pixmap(size);
    pixmap.fill(Qt::red);
    return pixmap;
}

// Any id other than 1 gives the theme with id 0. The two differ in both colours but share the
// settings icon.
EntryTheme themeOf(int themeId)
{
    return themeId == 1 ? EntryTheme{1, blackSettings, QColor("#1C1C1C"), QColor("#F4F4F4")}
                        : EntryTheme{0, blackSettings, QColor("#FFFFFF"), QColor("#1B1B1C")};
}

// Counts the events the entry's widgets hand to the list.
class Filter : public QObject
{
public:
    QSet<QObject*> watched;
    // Returning false lets the event go on to the widget, so watching does not change its
    // behaviour.
    bool eventFilter(QObject* object, QEvent*) override
    {
        watched.insert(object);
        return false;
    }
};

} // namespace

class TestRecordEntryBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every data row as well, so no requests carry over from one row to the next.
    void init() { g_iconsAsked.clear(); }

    void buildsIntoAFrameOnScreen();
    void restyleTakesTheTheme_data();
    void restyleTakesTheTheme();
    void sizesFollowTheFactor_data();
    void sizesFollowTheFactor();
};

void TestRecordEntryBuilder::buildsIntoAFrameOnScreen()
{
    Filter filter;
    RecordEntryBuilder builder(&filter, &recordingIcon);
    builder.setTheme(themeOf(1));
    QWidget list;
    // Declared after the list and so destroyed first. The frame then leaves its parent before the
    // list deletes its remaining children.
    std::unique_ptr<QFrame> frame(builder.makeFrame(&list, list.font()));
    // The list is shown before the contents exist, because Qt keeps children added to a visible
    // parent hidden until they are shown. That makes the later showBuilt call necessary.
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(frame->isVisible());
    QVERIFY(!frame->layout());

    const RecordEntryText text{QStringLiteral("Game 1"), QStringLiteral("2026-12-24 10:00"), 1080, 1920};
    const RecordEntryWidgets w = builder.buildContents(frame.get(), QStringLiteral("Game 1"), text, list.font());
    RecordEntryBuilder::showBuilt(frame.get(), w);

    QVERIFY(frame->layout());
    for (QWidget* widget :
         {static_cast<QWidget*>(w.nameStack), static_cast<QWidget*>(w.nameRow), static_cast<QWidget*>(w.nameLabel),
          static_cast<QWidget*>(w.renameIcon), static_cast<QWidget*>(w.date), static_cast<QWidget*>(w.resolution),
          static_cast<QWidget*>(w.play), static_cast<QWidget*>(w.directory), static_cast<QWidget*>(w.remove),
          static_cast<QWidget*>(w.settings)}) {
        QVERIFY(widget);
        QVERIFY2(widget->isVisible(), qPrintable(widget->metaObject()->className()));
        // A widget's geometry is relative to its parent, so only direct children of the frame can
        // be compared with the frame's rectangle.
        if (widget->parentWidget() == frame.get())
            QVERIFY(frame->rect().contains(widget->geometry()));
    }
    // The stack shows one page at a time. With the name row in front the editor is hidden, which
    // is why it is absent from the visibility loop.
    QCOMPARE(w.nameStack->currentWidget(), w.nameRow);
    QCOMPARE(w.nameEditor->text(), QStringLiteral("Game 1"));
    QCOMPARE(w.nameEditor->maxLength(), 11);
    QCOMPARE(w.resolution->text(), QStringLiteral("1080*1920"));
    QCOMPARE(w.date->text(), text.dateTime);
    // The editor and the five icons report to the list.
    filter.watched.clear();
    // Comparing whole sets catches a widget that fails to report as well as one that reports
    // without being expected. Showing the entry already sent events through the filter, so the set
    // is emptied first.
    const QSet<QObject*> reporting{w.nameEditor, w.renameIcon, w.play, w.directory, w.remove, w.settings};
    for (QObject* object : reporting) {
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(object, &event);
    }
    QCOMPARE(filter.watched, reporting);
    QCOMPARE(g_iconsAsked, (QStringList{":/edit@2x", ":/run@2x", ":/directory@2x", ":/delete@2x", blackSettings}));
}

void TestRecordEntryBuilder::restyleTakesTheTheme_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("white to black") << 1 << 0;
    QTest::newRow("black to white") << 0 << 1;
}

void TestRecordEntryBuilder::restyleTakesTheTheme()
{
    QFETCH(int, from);
    QFETCH(int, to);
    RecordEntryBuilder builder(nullptr, &recordingIcon);
    builder.setTheme(themeOf(from));
    QWidget list;
    QFrame* frame = builder.makeFrame(&list, list.font());
    QCOMPARE(frame->palette().color(QPalette::Window), themeOf(from).frameColour);
    RecordEntryWidgets w = builder.buildContents(frame, QStringLiteral("Game"), {}, list.font());
    // The test fills in frame and spacer itself, because restyle works on the widgets named in
    // this structure and both are checked below.
    w.frame = frame;
    w.spacer = new QWidget(&list);
    // Taken before the theme changes, as the reference for the colour that must survive it.
    const QColor grey = w.date->palette().color(QPalette::WindowText);

    builder.setTheme(themeOf(to));
    builder.restyle(w);
    const QString white = TarvikStyle::whiteValue(to);
    for (QWidget* widget : {static_cast<QWidget*>(frame), w.spacer, static_cast<QWidget*>(w.nameLabel),
                            static_cast<QWidget*>(w.nameEditor)})
        QCOMPARE(widget->property("white").toString(), white);
    QCOMPARE(frame->palette().color(QPalette::Window), themeOf(to).frameColour);
    for (QWidget* widget :
         {static_cast<QWidget*>(w.nameStack), static_cast<QWidget*>(w.play), static_cast<QWidget*>(w.settings)})
        QCOMPARE(widget->palette().color(QPalette::WindowText), themeOf(to).textColour);
    // Date and resolution keep their own grey in both themes.
    QCOMPARE(w.date->palette().color(QPalette::WindowText), grey);

    // A frame not built yet takes the theme too.
    RecordEntryWidgets bare;
    // Only the frame is set here, so restyle has to cope with an entry whose contents are still
    // absent.
    bare.frame = builder.makeFrame(&list, list.font());
    builder.restyle(bare);
    QCOMPARE(bare.frame->property("white").toString(), white);
}

void TestRecordEntryBuilder::sizesFollowTheFactor_data()
{
    QTest::addColumn<qreal>("factor");
    QTest::newRow("factor 1") << 1.0;
    QTest::newRow("factor 1.5") << 1.5;
    QTest::newRow("factor 2") << 2.0;
}

void TestRecordEntryBuilder::sizesFollowTheFactor()
{
    QFETCH(qreal, factor);
    RecordEntryBuilder builder(nullptr, &recordingIcon);
    builder.setTheme(themeOf(1));
    QWidget list;
    QFrame* frame = builder.makeFrame(&list, list.font());
    RecordEntryWidgets w = builder.buildContents(frame, QStringLiteral("Game"), {}, list.font());
    w.frame = frame;
    // Building has already requested icons. Clearing the list leaves only the requests made by
    // applySizes.
    g_iconsAsked.clear();

    builder.applySizes(w, factor);
    using TarvikStyle::scaled;
    // At factor 1.5 the frame is expected to be 615 by 90. The icon side of 25 gives 37.5, so its
    // expected value comes from the same scaling helper, whose rounding the builder must match.
    QCOMPARE(frame->size(), QSize(scaled(410, factor), scaled(60, factor)));
    const QSize icon(scaled(25, factor), scaled(25, factor));
    for (QLabel* label : {w.renameIcon, w.play, w.directory, w.remove, w.settings})
        QCOMPARE(label->size(), icon);
    QCOMPARE(w.nameLabel->size(), QSize(scaled(110, factor), scaled(25, factor)));
    QCOMPARE(w.nameEditor->size(), w.nameLabel->size());
    QCOMPARE(w.nameRow->width(), scaled(143, factor));
    // The pictures that only come at one size are drawn again at the new one.
    QCOMPARE(g_iconsAsked, (QStringList{":/directory@2x", ":/delete@2x", blackSettings}));
    // The label's size alone would not show a stale picture, so the pixmap itself is measured too.
    QCOMPARE(w.settings->pixmap(Qt::ReturnByValue).size(), icon);
}

TARVIK_TEST_MAIN(TestRecordEntryBuilder)
#include "tst_recordentrybuilder.moc"
