// The record list: listing, refresh and the package filter, look and theme, description access,
// file watching and descriptions it cannot show.
#include "recordviewfixture.h"
#include "record/stepfilesweep.h"
#include "testenv.h"
#include "hostwindow.h"
#include "logcapture.h"
#include "recordfixture.h"

#include "interface.h"
#include "TarvikRecordPlugin_global.h"
#include "ui/recordconfigdialog.h"
#include "ui/recordview.h"
#include "ui/viewmap.h"

#include <QtCore/QFileSystemWatcher>
#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>

#include <memory>

namespace {

// The scan lists newest first by modification time; records written in one go would tie.
void setAge(const QString& path, int secondsAgo)
{
    // The time can only be set through an open file handle, so the file is opened for writing
    // though nothing is written. When the open fails, the file silently keeps the time it has.
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
}

// The description's path, or an empty string when the pair could not be written.
[[nodiscard]] QString writeRecord(const QString& base, int secondsAgo, const QJsonObject& extra = {})
{
    // Entries given in extra go into the description, which is how tests choose the package, size
    // or display name. An empty path means failure, and callers check it before they build a view.
    const QString path = writeRecordPair(recordDir(), base, {{1, 30, 1, 0, 0}}, 1000000, extra);
    if (path.isEmpty())
        return QString();
    // The age is set last, because a later write to the description would move its modification
    // time back to now.
    setAge(path, secondsAgo);
    return path;
}

// False when a record could not be written.
[[nodiscard]] bool writeOlderRecords(int count)
{
    // Ages start at 100 seconds, past the 10 and 20 seconds the callers give their own records.
    // With a count of 300, Old0 is 100 seconds old and Old299 is 399, so the older records sort
    // below the ones under test.
    for (int i = 0; i < count; ++i) {
        if (writeRecord(QStringLiteral("Old%1").arg(i), 100 + i).isEmpty())
            return false;
    }
    return true;
}

// The list's one watcher, which watches the record directory alone however many records it
// lists; null when the list has more watchers or it watches anything else.
QFileSystemWatcher* directoryWatcherOf(RecordView& view)
{
    const QList<QFileSystemWatcher*> watchers = view.findChildren<QFileSystemWatcher*>();
    // The size is tested first, so first() is not reached on an empty list. A single watched file
    // is enough to fail, even when the directory is watched too.
    if (watchers.size() != 1 || !watchers.first()->files().isEmpty()
        || watchers.first()->directories() != QStringList{recordDir()})
        return nullptr;
    return watchers.first();
}

// Tests count this line in the captured log to learn that the view has looked at the directory
// again. It has to match the logged text exactly, or those waits run into their timeout.
const QString scanLine = QStringLiteral("Record directory changed, listing new records");

// Handed to writeRecord as its extra entries, so that a record belongs to the given package.
QJsonObject package(const QString& name)
{
    return QJsonObject{{keyPackageName, name}};
}

// Posts a theme event to the receiver and delivers it before returning, so a caller can check the
// effect on its next line without running the event loop.
void postTheme(QObject* receiver, int themeId)
{
    // The event queue takes ownership of a posted event and deletes it after delivery, so it has
    // to be on the heap. themeSentToTheViewItself uses sendEvent, which leaves ownership with the
    // caller, and keeps its event on the stack.
    auto* event = new TarvikPluginEvent(QEvent::Type(THEME_CHANGED));
    event->setMessageType(themeId);
    QCoreApplication::postEvent(receiver, event);
    QCoreApplication::sendPostedEvents(receiver);
}

} // namespace

// Each test writes its files, builds a view over them and compares the list with the files. The
// view is held in a member, not in a local, because a failed QVERIFY returns from the test at once
// and cleanup() still has to take the view down in a fixed order.
class TestRecordView : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each of its data rows, so no row sees the records or the
    // theme left by the one before.
    void init();
    // Runs after each row, also when the row failed halfway.
    void cleanup();

    void listsStoredRecordsNewestFirst();
    void emptyDirectoryListsOnlyTheStretch();
    void buildsTheContainers();
    void entryShowsItsFileAndRecord();
    void labelShowsBaseName_data();
    void labelShowsBaseName();
    void refreshListsNewRecordsInReverseScanOrder();
    void refreshTwiceAddsNothing();
    void orphanDescriptionListedOnceItsStepFileExists();
    void packageFilter_data();
    void packageFilter();
    void entriesScrolledInAfterASwitchArePainted();
    void descriptionKeyedAnewReplacesItsEntry();
    void themeChangeTurnsEveryWhiteAndPalette();
    void themeSentToTheViewItself();
    void startsInTheThemeOfTheSettingFile_data();
    void startsInTheThemeOfTheSettingFile();
    void descriptionRemovedFromOutsideRemovesItsEntry_data();
    void descriptionRemovedFromOutsideRemovesItsEntry();
    void removedDescriptionTakesOnlyItsTiedStepFile();
    void changedDescriptionKeepsItsEntry();
    void descriptionRewrittenBySettingsStaysWatched_data();
    void descriptionRewrittenBySettingsStaysWatched();
    void unlistableDescriptionsAreSkipped_data();
    void unlistableDescriptionsAreSkipped();
    void recordDirectoryThatCannotBeCreated();
    void readJsonFromFileReportsWhatItCannotRead();
    void accessorsAndMainWindow();

private:
    // Builds the view over what is on disk at that moment. Records and the theme file that it
    // should start with must be written before the call; records written later need refresh().
    std::unique_ptr<RecordView> makeView();
    std::unique_ptr<RecordView> m_view;
};

std::unique_ptr<RecordView> TestRecordView::makeView()
{
    return std::unique_ptr<RecordView>(new RecordView);
}

void TestRecordView::init()
{
    // A step file whose description went outside goes at the second settled look: soon here.
    StepFileSweep::instance().setSettleTime(100 * 1000 * 1000);
    // A check that fails here keeps the test function from running, so no test works on a
    // directory with leftovers.
    QVERIFY(TestEnv::resetRecordDirectory());
    // Empty contents stand for having no theme file, the case in which the view starts white.
    QVERIFY(TestEnv::writeThemeFile(QByteArray()));
}

void TestRecordView::cleanup()
{
    // The panels are taken into a list of their own before any is deleted, so the deletion does
    // not walk the map while panels go away. They go before the view does.
    const QList<RecordConfigDialog*> panels = g_viewMap.values();
    qDeleteAll(panels);
    m_view.reset();
    // Objects handed to deleteLater() would otherwise wait for an event loop that may not turn
    // again before the next test. Naming the event type delivers these deletions here and leaves
    // other posted events alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // recordDirectoryThatCannotBeCreated puts a plain file at this path. It is removed here rather
    // than in the test, so that it also goes when the test fails early. The isFile() check leaves
    // a real directory in place.
    const QString blocker = QCoreApplication::applicationDirPath() + QStringLiteral("/config/record");
    if (QFileInfo(blocker).isFile())
        QFile::remove(blocker);
}

void TestRecordView::listsStoredRecordsNewestFirst()
{
    // The writing order (Oldest, Newest, Middle) and the order by name (Middle, Newest, Oldest)
    // both differ from the order expected, so only sorting by age passes.
    QVERIFY(!writeRecord(QStringLiteral("Oldest"), 30).isEmpty());
    QVERIFY(!writeRecord(QStringLiteral("Newest"), 10).isEmpty());
    QVERIFY(!writeRecord(QStringLiteral("Middle"), 20).isEmpty());
    m_view = makeView();
    QCOMPARE(listedNames(*m_view), (QStringList{"Newest", "Middle", "Oldest"}));

    // Every entry is visible from the start, whatever the package.
    m_view->show();
    // isVisible() is true only when all parents are shown as well, hence the show() before the
    // loop.
    for (const QString& name : QStringList{"Newest", "Middle", "Oldest"})
        QVERIFY(frameOf(*m_view, recordDir() + name + ".config")->isVisible());
}

void TestRecordView::emptyDirectoryListsOnlyTheStretch()
{
    m_view = makeView();
    QVERIFY(m_view->listedEntries().isEmpty());
    // The contents widget is searched rather than the whole view, because the view's own
    // containers may be frames too: QScrollArea and QStackedWidget both derive from QFrame.
    QVERIFY(!m_view->findChild<QScrollArea*>()->widget()->findChild<QFrame*>());
}

void TestRecordView::buildsTheContainers()
{
    QVERIFY(!writeRecord(QStringLiteral("Game"), 10).isEmpty());
    m_view = makeView();
    // Only direct children are searched, since each entry holds a QStackedWidget of its own for
    // its name and a deeper search could return that one.
    auto* stack = m_view->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(stack);
    auto* area = m_view->findChild<QScrollArea*>();
    QCOMPARE(stack->currentWidget(), area);
    QCOMPARE(stack->width(), 428);
    QCOMPARE(area->widget()->width(), 428);
    QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(area->styleSheet().contains(QLatin1String("QScrollBar::handle")));
    QVERIFY(area->widgetResizable());
    // The entry: its item frame with the spacer right below it.
    QCOMPARE(m_view->listedEntries().size(), 1);
    QFrame* frame = frameOf(*m_view, m_view->listedEntries().first());
    QVERIFY(frame);
    QWidget* spacer = spacerOf(*m_view, frame);
    QVERIFY(spacer);
    // QRect::bottom() is the last row of pixels inside the rectangle, not the first below it. A
    // frame 60 px high at y = 10 has its bottom at 69, so a spacer that touches it starts at 70.
    QCOMPARE(spacer->geometry().top(), frame->geometry().bottom() + 1);
    QCOMPARE(spacer->height(), 8);
}

void TestRecordView::entryShowsItsFileAndRecord()
{
    const QString path = writeRecord(QStringLiteral("Game"), 10, QJsonObject{{keyWidth, 800}, {keyHeight, 600}});
    QVERIFY(!path.isEmpty());
    m_view = makeView();

    QFrame* frame = frameOf(*m_view, path);
    QVERIFY(frame);
    // The name joins the package, the description's path and a final 3 with hash signs. As the
    // package is part of it, a description that moves to another package needs a new name, which
    // descriptionKeyedAnewReplacesItsEntry checks.
    QCOMPARE(frame->objectName(), QStringLiteral("com.example.notes#") + path + QStringLiteral("#3"));
    QCOMPARE(frame->size(), QSize(410, 60));
    QWidget* spacer = spacerOf(*m_view, frame);
    QVERIFY(spacer);
    QCOMPARE(spacer->size(), QSize(410, 8));

    // The parts of an entry are found by object names that contain the full path, so two entries
    // never share a name. In some names the path comes first, in others last.
    auto* nameStack = frame->findChild<QStackedWidget*>(QStringLiteral("StackWidget#") + path);
    QVERIFY(nameStack);
    // An entry opens on the page that displays the record, not on the one for editing its name.
    QCOMPARE(nameStack->currentWidget(), frame->findChild<QWidget*>(QStringLiteral("WidgetRecord#") + path));
    auto* editor = frame->findChild<QLineEdit*>(path + QStringLiteral("#lineEdit"));
    QVERIFY(editor);
    QCOMPARE(editor->maxLength(), 11);
    QCOMPARE(frame->findChild<QLabel*>(QStringLiteral("DateTime#") + path)->text(),
             QStringLiteral("2026-12-22 10:00:00"));
    QCOMPARE(frame->findChild<QLabel*>(QStringLiteral("Resolution#") + path)->text(), QStringLiteral("800*600"));

    const QPair<QString, QString> icons[] = {
        {"#play", ":/run@2x"}, {"#dir", ":/directory@2x"}, {"#del", ":/delete@2x"}, {"#config", ":/setting_black@2x"}};
    // The labels are compared as images because QPixmap has no comparison of its own, while QImage
    // compares pixel by pixel. A missing label is reported with its suffix, so the failure tells
    // which icon it was.
    for (const auto& icon : icons) {
        auto* label = frame->findChild<QLabel*>(path + icon.first);
        QVERIFY2(label, qPrintable(icon.first));
        QCOMPARE(label->size(), QSize(25, 25));
        QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage(), iconImage(icon.second, 25));
        QVERIFY(!label->toolTip().isEmpty());
    }
    QVERIFY(frame->findChild<QLabel*>(path + QStringLiteral("#editor")));
}

void TestRecordView::labelShowsBaseName_data()
{
    // The name shown is the file name up to its first dot, so "Race.v.2" becomes "Race". The hash
    // row matters because object names use the same character as a separator, and a path that
    // contains it must still lead to its widgets.
    QTest::addColumn<QString>("fileBase");
    QTest::addColumn<QString>("shown");
    QTest::newRow("displayName set") << "Game 1"
                                     << "Game 1";
    QTest::newRow("chinese") << "微信操作录制"
                             << "微信操作录制";
    QTest::newRow("several dots") << "Race.v.2"
                                  << "Race";
    QTest::newRow("hash") << "Run#2"
                          << "Run#2";
}

void TestRecordView::labelShowsBaseName()
{
    QFETCH(QString, fileBase);
    QFETCH(QString, shown);
    // The description carries another display name, "Other", in every row. It must not appear, as
    // the label and the editor take their text from the file name.
    const QString path = writeRecord(fileBase, 10, QJsonObject{{keyDisplayName, QStringLiteral("Other")}});
    QVERIFY(!path.isEmpty());
    m_view = makeView();
    QCOMPARE(listedNames(*m_view), QStringList{shown});
    QCOMPARE(m_view->findChild<QLineEdit*>(path + QStringLiteral("#lineEdit"))->text(), shown);
}

void TestRecordView::refreshListsNewRecordsInReverseScanOrder()
{
    // On refresh the scan meets Newer before Older, and each new record is put on top of the list.
    // Newer goes in above Listed, then Older above Newer, which gives Older, Newer, Listed. A view
    // built afresh over the same files would give Newer, Older, Listed.
    QVERIFY(!writeRecord(QStringLiteral("Listed"), 30).isEmpty());
    m_view = makeView();
    QVERIFY(!writeRecord(QStringLiteral("Older"), 20).isEmpty());
    QVERIFY(!writeRecord(QStringLiteral("Newer"), 10).isEmpty());
    m_view->refresh();
    QCOMPARE(listedNames(*m_view), (QStringList{"Older", "Newer", "Listed"}));
}

void TestRecordView::refreshTwiceAddsNothing()
{
    QVERIFY(!writeRecord(QStringLiteral("Listed"), 30).isEmpty());
    m_view = makeView();
    QVERIFY(!writeRecord(QStringLiteral("New"), 10).isEmpty());
    // The spy is attached after the view is built, so the entry for Listed is not counted. The
    // first refresh adds New and brings the count to 1; the second finds both paths listed and
    // leaves it there.
    QSignalSpy added(m_view.get(), &RecordView::sigAddItemWidget);
    m_view->refresh();
    QCOMPARE(added.count(), 1);
    m_view->refresh();
    QCOMPARE(added.count(), 1);
    QCOMPARE(listedNames(*m_view), (QStringList{"New", "Listed"}));
}

void TestRecordView::orphanDescriptionListedOnceItsStepFileExists()
{
    QVERIFY(!writeRecord(QStringLiteral("Orphan"), 10).isEmpty());
    const QString stepFile = recordDir() + QStringLiteral("Orphan.record");
    // The step file is read before it is removed, so that the very same bytes can be put back
    // later and its absence is the only thing that changes.
    const QByteArray steps = [&] {
        QFile file(stepFile);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    QVERIFY(QFile::remove(stepFile));
    m_view = makeView();
    QVERIFY(listedNames(*m_view).isEmpty());

    QVERIFY(writeBytes(stepFile, steps));
    // The description itself has not changed since the view skipped it. The refresh must therefore
    // try skipped descriptions again instead of remembering them as unusable.
    m_view->refresh();
    QCOMPARE(listedNames(*m_view), QStringList{"Orphan"});
}

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the watched widget still paints as usual.
        return false;
    }
};

} // namespace

void TestRecordView::entriesScrolledInAfterASwitchArePainted()
{
    QStringList paths;
    // Even numbers belong to com.b and ages fall from 100 to 61 seconds, so Rec0 is the oldest
    // record and belongs to com.b. The 20 entries of com.b take 20 * 68 = 1360 px, far more than
    // the 300 px of the window, which puts Rec0 well out of sight.
    for (int i = 0; i < 40; ++i) {
        paths << writeRecord(QStringLiteral("Rec%1").arg(i), 100 - i, package(i % 2 ? "com.a" : "com.b"));
        QVERIFY(!paths.last().isEmpty());
    }
    m_view = makeView();
    m_view->resize(460, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Both switches happen without a turn of the event loop between them, so entries are hidden
    // and brought back before any pending layout or paint work is done.
    m_view->setPackageName("com.a");
    m_view->refresh();
    m_view->setPackageName("com.b");
    m_view->refresh();

    // The oldest record of com.b is at the bottom, out of sight until scrolled to, and within the
    // reach the list builds once the event loop turns.
    QTRY_VERIFY_WITH_TIMEOUT(frameOf(*m_view, paths.first()), 5000);
    QFrame* bottom = frameOf(*m_view, paths.first());
    // isVisible() tells that the widget is shown, not that it is on screen. An entry clipped away
    // by the scroll area is visible and yet has an empty visible region, and this pair of checks
    // confirms that starting point.
    QVERIFY(bottom->isVisible());
    QVERIFY(bottom->visibleRegion().isEmpty());
    PaintCounter counter;
    // The counter is installed before scrolling, so the first paint after the entry comes into
    // sight is counted.
    bottom->installEventFilter(&counter);
    auto* area = m_view->findChild<QScrollArea*>();
    area->ensureWidgetVisible(bottom);
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 5000);
    QVERIFY(!bottom->visibleRegion().isEmpty());
}

void TestRecordView::packageFilter_data()
{
    QTest::addColumn<QString>("front");
    QTest::addColumn<QStringList>("shown");
    // The rows tell a comparison of whole package names from looser ones. "com.a" is the start of
    // "com.ab", "com" is the start of all of them, and "zz.tool" occurs only in a file name. A
    // match by prefix or by searching the path would show too much.
    QTest::newRow("no package: all") << "" << QStringList{"a", "ab", "b", "pathhit"};
    QTest::newRow("prefix of another package: its own only") << "com.a" << QStringList{"a"};
    QTest::newRow("longer package alone") << "com.ab" << QStringList{"ab"};
    QTest::newRow("text of a path: none") << "zz.tool" << QStringList{};
    QTest::newRow("part of a package: none") << "com" << QStringList{};
    QTest::newRow("package of a record whose path holds another text") << "com.c" << QStringList{"pathhit"};
    QTest::newRow("unknown package: none") << "org.none" << QStringList{};
}

void TestRecordView::packageFilter()
{
    QFETCH(QString, front);
    QFETCH(QStringList, shown);
    QVERIFY(!writeRecord(QStringLiteral("a"), 40, package(QStringLiteral("com.a"))).isEmpty());
    QVERIFY(!writeRecord(QStringLiteral("ab"), 30, package(QStringLiteral("com.ab"))).isEmpty());
    QVERIFY(!writeRecord(QStringLiteral("b"), 20, package(QStringLiteral("com.b"))).isEmpty());
    QVERIFY(!writeRecord(QStringLiteral("pathhit zz.tool"), 10, package(QStringLiteral("com.c"))).isEmpty());
    m_view = makeView();
    m_view->show();

    m_view->setPackageName(front);
    m_view->refresh();
    QStringList visible;
    // The names are collected in the order of this loop, not in the order of the list, so the
    // result can be compared with the expected rows directly.
    for (const QString& base : QStringList{"a", "ab", "b", "pathhit zz.tool"}) {
        // A hidden entry has no widgets to show: it is a row of the list until its app comes back.
        QFrame* frame = frameOf(*m_view, recordDir() + base + ".config");
        // Filtering hides an entry but does not unlist it: the path must be there even when the
        // entry has no frame.
        QVERIFY(m_view->listedEntries().contains(recordDir() + base + ".config"));
        if (!frame)
            continue;
        QCOMPARE(spacerOf(*m_view, frame)->isVisible(), frame->isVisible());
        // The part before the space is kept, so "pathhit zz.tool" is compared as "pathhit".
        if (frame->isVisible())
            visible << QString(base).section(' ', 0, 0);
    }
    QCOMPARE(visible, shown);

    // Hidden entries stay and come back with their package.
    m_view->setPackageName(QString());
    m_view->refresh();
    for (const QString& base : QStringList{"a", "ab", "b", "pathhit zz.tool"})
        QVERIFY(frameOf(*m_view, recordDir() + base + ".config")->isVisible());
}

void TestRecordView::descriptionKeyedAnewReplacesItsEntry()
{
    const QString path = writeRecord(QStringLiteral("Game"), 10);
    QVERIFY(!path.isEmpty());
    m_view = makeView();
    // The same file name is written again with another package, so the path stays and only the
    // package changes. The refresh must exchange the entry rather than skip a known path or list
    // it twice.
    QVERIFY(!writeRecord(QStringLiteral("Game"), 10, package(QStringLiteral("com.moved"))).isEmpty());
    m_view->refresh();
    QCOMPARE(listedNames(*m_view), QStringList{"Game"});
    QCOMPARE(frameOf(*m_view, path)->objectName(), QStringLiteral("com.moved#") + path + QStringLiteral("#3"));
}

void TestRecordView::themeChangeTurnsEveryWhiteAndPalette()
{
    const QString first = writeRecord(QStringLiteral("First"), 20);
    QVERIFY(!first.isEmpty());
    const QString second = writeRecord(QStringLiteral("Second"), 10);
    QVERIFY(!second.isEmpty());
    m_view = makeView();
    QCOMPARE(m_view->property("white").toString(), QStringLiteral("true"));
    const QString viewSheet = m_view->styleSheet();
    QSignalSpy themed(m_view.get(), &RecordView::sigThemeChanged);

    // Sent to any object: the host's window here, which must not see it.
    HostWindow host;
    // The event goes to a window unrelated to the view. The view reacts all the same, so it has to
    // pick up the event on its way to other objects, and the host's count of 0 shows that it also
    // stops it there.
    postTheme(&host, THEME_BLACK);
    QCOMPARE(themed.count(), 1);
    QCOMPARE(themed.at(0).at(0).toInt(), int(THEME_BLACK));
    QCOMPARE(host.count(THEME_CHANGED), 0);

    auto* area = m_view->findChild<QScrollArea*>();
    // The casts give the braced list one element type, without which the loop would not compile.
    for (QWidget* widget :
         {static_cast<QWidget*>(m_view.get()), static_cast<QWidget*>(area), area->widget(),
          static_cast<QWidget*>(m_view->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly))})
        QCOMPARE(widget->property("white").toString(), QStringLiteral("false"));
    // The theme turns through the "white" property and the palettes; the text of the style sheet
    // stays as it was.
    QCOMPARE(m_view->styleSheet(), viewSheet);

    for (const QString& path : {first, second}) {
        // Entries below what the list shows as it stands are built when scrolled to.
        QVERIFY(m_view->scrollToEntry(path));
        QFrame* frame = frameOf(*m_view, path);
        QCOMPARE(frame->property("white").toString(), QStringLiteral("false"));
        QCOMPARE(frame->palette().color(QPalette::Window), QColor("#1B1B1C"));
        QCOMPARE(spacerOf(*m_view, frame)->property("white").toString(), QStringLiteral("false"));
        for (const QString& name : {path + "#labelRecordName", path + "#lineEdit"})
            QCOMPARE(frame->findChild<QWidget*>(name)->property("white").toString(), QStringLiteral("false"));
        QCOMPARE(frame->findChild<QWidget*>(path + "#play")->palette().color(QPalette::WindowText), QColor("#FFFFFF"));
        QCOMPARE(frame->findChild<QWidget*>("StackWidget#" + path)->palette().color(QPalette::WindowText),
                 QColor("#FFFFFF"));
        // Date and resolution keep their grey.
        for (const QString& name : QStringList{"DateTime#" + path, "Resolution#" + path})
            QCOMPARE(frame->findChild<QWidget*>(name)->palette().color(QPalette::WindowText), QColor("#999999"));
        // The settings icon is the same picture in both themes, so the expected image does not
        // change with the theme here or after the return to white.
        QCOMPARE(frame->findChild<QLabel*>(path + "#config")->pixmap(Qt::ReturnByValue).toImage(),
                 iconImage(QStringLiteral(":/setting_black@2x"), 25));
    }

    // Turning back checks that the colours are set anew for each theme and do not stay with the
    // last dark ones.
    postTheme(&host, THEME_WHITE);
    QCOMPARE(m_view->property("white").toString(), QStringLiteral("true"));
    QFrame* frame = frameOf(*m_view, first);
    QCOMPARE(frame->palette().color(QPalette::Window), QColor("#F4F4F4"));
    QCOMPARE(frame->findChild<QWidget*>(first + "#play")->palette().color(QPalette::WindowText), QColor("#1C1C1C"));
    QCOMPARE(frame->findChild<QLabel*>(first + "#config")->pixmap(Qt::ReturnByValue).toImage(),
             iconImage(QStringLiteral(":/setting_black@2x"), 25));
}

void TestRecordView::themeSentToTheViewItself()
{
    m_view = makeView();
    QSignalSpy themed(m_view.get(), &RecordView::sigThemeChanged);
    TarvikPluginEvent event{QEvent::Type(THEME_CHANGED)};
    event.setMessageType(THEME_BLACK);
    QVERIFY(QCoreApplication::sendEvent(m_view.get(), &event));
    QVERIFY(event.isAccepted());
    QCOMPARE(themed.count(), 1);
    QCOMPARE(m_view->property("white").toString(), QStringLiteral("false"));

    // A plain event of that type is no theme change.
    QEvent plain{QEvent::Type(THEME_CHANGED)};
    // It carries the type number of a theme change but is not a TarvikPluginEvent and so has no
    // message type to read. The type number alone is therefore not enough for the view to treat an
    // event as its own.
    QCoreApplication::sendEvent(m_view.get(), &plain);
    QCOMPARE(themed.count(), 1);
}

void TestRecordView::startsInTheThemeOfTheSettingFile_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("white");
    // Without a file the view starts white, but a code it does not know gives black: 7 ends up the
    // same as 0.
    QTest::newRow("no file: white") << QByteArray() << "true";
    QTest::newRow("black") << QByteArray("[config]\nwindow_qss_mode=0\n") << "false";
    QTest::newRow("unknown code: black") << QByteArray("[config]\nwindow_qss_mode=7\n") << "false";
}

void TestRecordView::startsInTheThemeOfTheSettingFile()
{
    QFETCH(QByteArray, setting);
    QFETCH(QString, white);
    // The setting has to be on disk before the view is built, since the test sends no theme event
    // and the starting theme can come only from the file.
    QVERIFY(TestEnv::writeThemeFile(setting));
    const QString path = writeRecord(QStringLiteral("Game"), 10);
    QVERIFY(!path.isEmpty());
    m_view = makeView();
    QCOMPARE(m_view->property("white").toString(), white);
    QFrame* frame = frameOf(*m_view, path);
    QCOMPARE(frame->property("white").toString(), white);
    // The grey ring in both themes.
    const QString icon = QStringLiteral(":/setting_black@2x");
    QCOMPARE(frame->findChild<QLabel*>(path + "#config")->pixmap(Qt::ReturnByValue).toImage(), iconImage(icon, 25));
}

// One watch of the directory sees a removal among a few hundred records as among two.
void TestRecordView::descriptionRemovedFromOutsideRemovesItsEntry_data()
{
    QTest::addColumn<int>("olderRecords");
    QTest::newRow("two records") << 0;
    QTest::newRow("among 300 older records") << 300;
}

void TestRecordView::descriptionRemovedFromOutsideRemovesItsEntry()
{
    QFETCH(int, olderRecords);
    QVERIFY(writeOlderRecords(olderRecords));
    const QString kept = writeRecord(QStringLiteral("Kept"), 20);
    QVERIFY(!kept.isEmpty());
    const QString gone = writeRecord(QStringLiteral("Gone"), 10);
    QVERIFY(!gone.isEmpty());
    m_view = makeView();
    QVERIFY(directoryWatcherOf(*m_view));
    // Removed behind the view's back, so only the directory watch can tell it. The entry and the
    // step file are waited for separately because the step file may go later than the entry.
    QVERIFY(QFile::remove(gone));
    QTRY_VERIFY_WITH_TIMEOUT(!frameOf(*m_view, gone), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(recordDir() + QStringLiteral("Gone.record")), 5000);
    // Only the head of the list is compared by name, as up to 300 older records follow. Kept is 20
    // seconds old and Old0 is 100, so Kept must be first; the size then checks that nothing else
    // was dropped, 301 entries in the larger row.
    QCOMPARE(listedNames(*m_view).mid(0, 1), QStringList{"Kept"});
    QCOMPARE(listedNames(*m_view).size(), olderRecords + 1);
    QVERIFY(QFileInfo::exists(kept));
    QVERIFY(QFileInfo::exists(recordDir() + QStringLiteral("Kept.record")));
}

void TestRecordView::removedDescriptionTakesOnlyItsTiedStepFile()
{
    // Game.config tied to Game(1).record, as an import into a directory holding Game.record ties it.
    const QString unrelated = recordDir() + QStringLiteral("Game.record");
    // The two step files have different contents and names. Going by the description's base name
    // would pick Game.record, while the path stored in the description leads to Game(1).record,
    // the one that must go.
    QVERIFY(writeBytes(unrelated, QByteArray(16, '\1')));
    const QString tied = recordDir() + QStringLiteral("Game(1).record");
    QVERIFY(writeBytes(tied, QByteArray(16, '\2')));
    const QString description = recordDir() + QStringLiteral("Game.config");
    QVERIFY(writeBytes(description, QJsonDocument(captureDescription(tied, 1000)).toJson()));
    m_view = makeView();
    QVERIFY(frameOf(*m_view, description));

    QVERIFY(QFile::remove(description));
    QTRY_VERIFY_WITH_TIMEOUT(!frameOf(*m_view, description), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(tied), 5000);
    QVERIFY(QFileInfo::exists(unrelated));
}

void TestRecordView::changedDescriptionKeepsItsEntry()
{
    const QString path = writeRecord(QStringLiteral("Game"), 10);
    QVERIFY(!path.isEmpty());
    m_view = makeView();
    QFileSystemWatcher* watcher = directoryWatcherOf(*m_view);
    QVERIFY(watcher);
    QSignalSpy changed(watcher, &QFileSystemWatcher::directoryChanged);
    // The capture starts after the view is built, so a line found in it comes from a later look at
    // the directory.
    LogCapture log;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("\n");
    }
    // A write in place leaves the directory as it was: something else changes it for a look.
    QVERIFY(writeBytes(recordDir() + QStringLiteral("notes.txt"), QByteArray("note")));
    QVERIFY(changed.wait(5000));
    // The watcher's signal says only that the directory changed. The log line shows that the view
    // has done its look, and without waiting for it the checks below could pass before anything
    // had happened.
    QTRY_VERIFY_WITH_TIMEOUT(log.lines().count(scanLine) >= 1, 5000);
    QVERIFY(frameOf(*m_view, path));
    QVERIFY(QFileInfo::exists(recordDir() + QStringLiteral("Game.record")));
}

void TestRecordView::descriptionRewrittenBySettingsStaysWatched_data()
{
    // The same rows are wanted here, and columns added by the call belong to the test function now
    // being prepared, so the two tests share one table.
    descriptionRemovedFromOutsideRemovesItsEntry_data();
}

void TestRecordView::descriptionRewrittenBySettingsStaysWatched()
{
    QFETCH(int, olderRecords);
    QVERIFY(writeOlderRecords(olderRecords));
    const QString path = writeRecord(QStringLiteral("Game"), 10);
    QVERIFY(!path.isEmpty());
    m_view = makeView();
    QFileSystemWatcher* watcher = directoryWatcherOf(*m_view);
    QVERIFY(watcher);
    // The spy is set up before the settings are applied, so that the change they cause cannot be
    // missed.
    QSignalSpy changed(watcher, &QFileSystemWatcher::directoryChanged);
    LogCapture log;

    // The panel replaces the file as a whole, which changes the directory: the look that follows
    // finds the description still there.
    m_view->applySettings(path);
    QVERIFY(changed.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(log.lines().count(scanLine) >= 1, 5000);
    QVERIFY(frameOf(*m_view, path));
    QVERIFY(directoryWatcherOf(*m_view));

    // A real removal after the rewrite shows that the watch still works. A watch on the file
    // itself would have ended when the file was replaced.
    QVERIFY(QFile::remove(path));
    QTRY_VERIFY_WITH_TIMEOUT(!frameOf(*m_view, path), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(recordDir() + QStringLiteral("Game.record")), 5000);
}

void TestRecordView::unlistableDescriptionsAreSkipped_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("logLine");
    // Where nothing is at "fileName", the step file beside the description (Bad.record) is taken.
    QTest::addColumn<bool>("besideTaken");
    auto withFileName = [](const QString& fileName) {
        return QJsonDocument(captureDescription(fileName, 1000)).toJson();
    };
    // A log line that starts with ^ is used as a regular expression, any other text must match
    // exactly, and an empty one means that no message is asked for. An array and an empty object
    // are valid JSON, so they are skipped without a parse message being expected.
    QTest::newRow("empty") << QByteArray() << "Read file exception" << false;
    QTest::newRow("not json") << QByteArray("not json at all") << "^Parse json exception: " << false;
    QTest::newRow("array") << QByteArray("[1,2,3]") << "" << false;
    QTest::newRow("empty object") << QByteArray("{}") << "" << false;
    QByteArray garbage(50 * 1024 * 1024, '\0');
    // Each byte is the top byte of an unsigned product that wraps at 32 bits: index 0 gives 0x00,
    // 1 gives 0x9E and 2 gives 0x3C. The contents are thus the same in every run, and a failure
    // can be repeated.
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 2654435761u) >> 24);
    QTest::newRow("50 MB of garbage") << garbage << "^Parse json exception: " << false;
    // Something does exist at this path, though not a file, so the step file beside the
    // description is not taken and the record stays unlisted. The next two rows name files that
    // are not there, and those descriptions fall back to Bad.record.
    QTest::newRow("fileName a directory") << withFileName(recordDir()) << "" << false;
    QTest::newRow("fileName relative") << withFileName(QStringLiteral("Bad.record")) << "" << true;
    QTest::newRow("fileName missing") << withFileName(recordDir() + QStringLiteral("Missing.record")) << "" << true;
}

void TestRecordView::unlistableDescriptionsAreSkipped()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, logLine);
    QFETCH(bool, besideTaken);
    QVERIFY(!writeRecord(QStringLiteral("Good"), 20).isEmpty());
    // Present in every row, so a description that stays unlisted was refused for its own contents
    // and not for want of a step file beside it.
    QVERIFY(writeBytes(recordDir() + QStringLiteral("Bad.record"), QByteArray(16, '\0')));
    QVERIFY(writeBytes(recordDir() + QStringLiteral("Bad.config"), contents));
    if (logLine.startsWith('^'))
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(logLine));
    else if (!logLine.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(logLine));

    m_view = makeView();
    QStringList expected{"Good"};
    if (besideTaken)
        expected.append(QStringLiteral("Bad"));
    // Sorting leaves out the order by age, which is not the matter here: Bad was just written and
    // would come before Good.
    auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    QCOMPARE(sorted(listedNames(*m_view)), sorted(expected));
    // A second scan must come to the same result, neither listing a refused description nor adding
    // an accepted one twice.
    m_view->refresh();
    QCOMPARE(sorted(listedNames(*m_view)), sorted(expected));
}

void TestRecordView::recordDirectoryThatCannotBeCreated()
{
    // The directory has to go first, since a plain file can take its path only when nothing else
    // is there. With the file in place the directory cannot be made, and both the constructor and
    // refresh() must cope with an empty list.
    QDir(recordDir()).removeRecursively();
    const QString blocker = QCoreApplication::applicationDirPath() + QStringLiteral("/config/record");
    QVERIFY(writeBytes(blocker, "in the way"));
    m_view = makeView();
    QVERIFY(m_view->listedEntries().isEmpty());
    m_view->refresh();
    QVERIFY(m_view->listedEntries().isEmpty());
}

void TestRecordView::readJsonFromFileReportsWhatItCannotRead()
{
    m_view = makeView();
    // One call on a missing file is expected to log both lines, and the null document is what
    // tells the caller that reading failed.
    QTest::ignoreMessage(QtDebugMsg, "Can not access this file!");
    QTest::ignoreMessage(QtDebugMsg, "Read file exception");
    QVERIFY(m_view->readJsonFromFile(recordDir() + QStringLiteral("none.config")).isNull());

    const QString array = recordDir() + QStringLiteral("array.config");
    QVERIFY(writeBytes(array, "[]"));
    // The reader returns any valid JSON. Turning away what is not an object is left to the
    // listing, which skips the "array" row of unlistableDescriptionsAreSkipped.
    QVERIFY(m_view->readJsonFromFile(array).isArray());

    const QString indented = writeRecord(QStringLiteral("Indented"), 10);
    QVERIFY(!indented.isEmpty());
    // Indented JSON runs over several lines, so this fails if only the first line of the file is
    // read.
    QVERIFY(writeBytes(indented, QJsonDocument(captureDescription("x", 1)).toJson(QJsonDocument::Indented)));
    QCOMPARE(m_view->readJsonFromFile(indented).object().value(keyTarvikId).toInt(), 3);
}

void TestRecordView::accessorsAndMainWindow()
{
    m_view = makeView();
    QCOMPARE(m_view->getPackageName(), QString());
    QVERIFY(!m_view->mainUI());
    m_view->setPackageName(QStringLiteral("com.a"));
    m_view->setTarvikId(7);
    m_view->setCloneId(2);
    QCOMPARE(m_view->getPackageName(), QStringLiteral("com.a"));
    QCOMPARE(m_view->getTarvikId(), 7);
    QCOMPARE(m_view->getCloneId(), 2);

    HostWindow host;
    m_view->setMainUI(&host);
    QCOMPARE(m_view->mainUI(), &host);
    // The pattern needs to match only a part of the warning, so the text around the condition may
    // differ.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nullptr != mainUI")));
    m_view->setMainUI(nullptr);
    // A null window is refused with a warning and the one set before stays.
    QCOMPARE(m_view->mainUI(), &host);
}

TARVIK_TEST_MAIN(TestRecordView)
#include "tst_recordview.moc"
