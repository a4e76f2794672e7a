// The record list from the keyboard and for assistive tools: Tab reaches it, Up and Down move
// between the entries shown with a focus frame on the current one, Return plays, F2 renames,
// Delete asks to delete, Menu or Shift+F10 opens the settings; every icon is a named button
// whose press action is a click.
#include "recordviewfixture.h"
#include "testenv.h"
#include "hostwindow.h"
#include "recordfixture.h"

#include "interface.h"
#include "TarvikRecordPlugin_global.h"
#include "ui/recordconfigdialog.h"
#include "ui/recordview.h"
#include "ui/viewmap.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

// Writes one record and returns the path that later serves as the entry's key in the view. The
// default package is the one makeList() sets on the view, so a record written without a second
// argument is shown; another package gives a record that the list filters out.
QString writeRecord(const QString& base, const QString& packageName = QStringLiteral("com.example.notes"))
{
    return writeRecordPair(recordDir(), base, {{1, 30, 1, 0, 0}}, 1000000,
                           QJsonObject{{QStringLiteral("packageName"), packageName}});
}

// Finds the focus frame by object name among the descendants of an entry's frame, so the result
// tells which entry holds it. A null frame gives null, which lets a caller pass on a failed
// lookup.
QWidget* focusRingOf(QFrame* frame)
{
    return frame ? frame->findChild<QWidget*>(QStringLiteral("RecordListFocusFrame")) : nullptr;
}

} // namespace

// Each test writes its records first, then calls makeList(), which builds a host and a window with
// a line edit above the list. Keys go to the list, its requests arrive at the host as posted
// events, and the test delivers those by hand before it reads them.
class TestRecordViewKeyboard : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. A failed check here makes Qt Test skip the test
    // function, so no test runs on records left by another.
    void init()
    {
        QVERIFY(TestEnv::writeThemeFile(QByteArray()));
        QVERIFY(TestEnv::resetRecordDirectory());
    }

    void cleanup()
    {
        // The dialogs are copied out of the global map before any is deleted, so the deletion does
        // not depend on the map staying unchanged meanwhile.
        const QList<RecordConfigDialog*> panels = g_viewMap.values();
        qDeleteAll(panels);
        // The window owns the view, and the view was given a plain pointer to the host, so the
        // window has to go first.
        m_window.reset();
        m_host.reset();
        // Objects handed to deleteLater() would otherwise wait for an event loop and could live on
        // into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void tabReachesTheListAndArrowsMove()
    {
        for (const char* base : {"Alpha", "Beta", "Gamma"})
            writeRecord(QLatin1String(base));
        writeRecord(QStringLiteral("Other"), QStringLiteral("com.example.other"));
        QVERIFY(makeList());
        // The order is read from the list and not assumed, so the test does not rest on how
        // records written moments apart are sorted.
        const QStringList shown = shownNames();
        // Also guards the at(0) to at(2) calls below, which need three names.
        QCOMPARE(shown.size(), 3);
        QVERIFY(!shown.contains(QStringLiteral("Other")));

        QTest::keyClick(m_field, Qt::Key_Tab);
        QVERIFY(m_view->hasFocus());
        QCOMPARE(currentName(), shown.at(0));
        QTest::keyClick(m_view, Qt::Key_Down);
        QCOMPARE(currentName(), shown.at(1));
        // From row 1 the first press reaches row 2 and the second has nowhere to go.
        QTest::keyClick(m_view, Qt::Key_Down);
        QTest::keyClick(m_view, Qt::Key_Down);
        // The hidden entry of another app is no stop on the way; the last one stays current.
        QCOMPARE(currentName(), shown.at(2));
        QTest::keyClick(m_view, Qt::Key_Up);
        QCOMPARE(currentName(), shown.at(1));
        QTest::keyClick(m_view, Qt::Key_Home);
        QCOMPARE(currentName(), shown.at(0));
        QTest::keyClick(m_view, Qt::Key_End);
        QCOMPARE(currentName(), shown.at(2));
        // One press more than there are rows above: 2 to 1, 1 to 0, then it stays at 0.
        QTest::keyClick(m_view, Qt::Key_Up);
        QTest::keyClick(m_view, Qt::Key_Up);
        QTest::keyClick(m_view, Qt::Key_Up);
        QCOMPARE(currentName(), shown.at(0));
    }

    void focusFrameOnTheCurrentEntry_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("white") << int(THEME_WHITE);
        QTest::newRow("black") << int(THEME_BLACK);
    }

    void focusFrameOnTheCurrentEntry()
    {
        QFETCH(int, theme);
        writeRecord(QStringLiteral("Alpha"));
        writeRecord(QStringLiteral("Beta"));
        QVERIFY(makeList());
        // The theme is set after the entries exist, so the test covers restyling them as well as
        // drawing the focus frame.
        m_view->setThemeId(theme);
        QTest::keyClick(m_field, Qt::Key_Tab);
        QFrame* first = frameOf(*m_view, m_view->currentEntry());
        QWidget* ring = focusRingOf(first);
        QVERIFY(ring);
        QVERIFY(ring->isVisible());
        // Over the whole entry, above its widgets, in the entry's theme.
        QCOMPARE(ring->geometry(), first->rect());
        // Qt keeps sibling widgets in stacking order in the children list, so the last child is
        // the topmost one.
        QCOMPARE(first->children().last(), ring);
        QCOMPARE(first->property("white").toString(), QString::fromLatin1(theme == THEME_WHITE ? "true" : "false"));
        // The focus frame covers the entire entry; if it took mouse events, the icons below could
        // not be clicked.
        QVERIFY(ring->testAttribute(Qt::WA_TransparentForMouseEvents));

        QTest::keyClick(m_view, Qt::Key_Down);
        QFrame* second = frameOf(*m_view, m_view->currentEntry());
        QVERIFY(second != first);
        // The same widget is expected under the new entry: one focus frame moves from entry to
        // entry, and the first keeps none.
        QCOMPARE(focusRingOf(second), ring);
        QVERIFY(!focusRingOf(first));
        QVERIFY(ring->isVisible());

        // Without the focus the list shows no focus frame; back with it, on the same entry.
        m_field->setFocus();
        QVERIFY(!ring->isVisible());
        m_view->setFocus();
        QVERIFY(ring->isVisible());
        QCOMPARE(frameOf(*m_view, m_view->currentEntry()), second);
    }

    // The posted column holds the event type the host should receive, with 0 for a key that must
    // post nothing. Keypad Enter carries KeypadModifier, so the list must not treat that as a
    // foreign modifier the way it does Ctrl.
    void keysRunTheEntrysOperation_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("posted");
        QTest::newRow("return plays") << int(Qt::Key_Return) << int(Qt::NoModifier) << int(CHECK_RESOLUTION_REQUEST);
        QTest::newRow("enter plays") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << int(CHECK_RESOLUTION_REQUEST);
        QTest::newRow("delete asks to delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << int(DELETE_RECORDFILE);
        QTest::newRow("menu opens the settings") << int(Qt::Key_Menu) << int(Qt::NoModifier) << int(OPEN_CONFIG_WINDOW);
        QTest::newRow("shift f10 opens the settings")
            << int(Qt::Key_F10) << int(Qt::ShiftModifier) << int(OPEN_CONFIG_WINDOW);
        QTest::newRow("f10 alone is not the list's") << int(Qt::Key_F10) << int(Qt::NoModifier) << 0;
        QTest::newRow("ctrl return is not the list's") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    }

    void keysRunTheEntrysOperation()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, posted);
        writeRecord(QStringLiteral("Alpha"));
        const QString beta = writeRecord(QStringLiteral("Beta"));
        QVERIFY(makeList());
        // With two records present, the path in the event shows that the key acted on the current
        // entry and not just on some entry.
        m_view->setCurrentEntry(beta);
        m_view->setFocus();
        // Taking the focus must not move the current entry, or the key would act on another
        // record.
        QCOMPARE(m_view->currentEntry(), beta);

        QTest::keyClick(m_view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Posted events stay queued until delivered. Without this call the rows that expect
        // nothing would pass even if the key had posted something.
        QCoreApplication::sendPostedEvents(m_host.get());
        if (!posted) {
            QVERIFY(m_host->events.isEmpty());
            return;
        }
        // Comparing the whole list also catches a request posted twice.
        QCOMPARE(m_host->types(), QList<int>{posted});
        QCOMPARE(m_host->events.at(0).text, beta);
        // Asking is all the list does: the host confirms a delete.
        QVERIFY(QFile::exists(beta));
        QCOMPARE(m_view->currentEntry(), beta);
    }

    void f2OpensTheNameEditor()
    {
        const QString game = writeRecord(QStringLiteral("Game"));
        QVERIFY(makeList());
        m_view->setCurrentEntry(game);
        m_view->setFocus();
        QTest::keyClick(m_view, Qt::Key_F2);
        auto* editor = m_view->findChild<QLineEdit*>(game + QStringLiteral("#lineEdit"));
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        // The focus may arrive after the key has been handled, so this polls for up to two
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(editor->hasFocus(), 2000);
        // Keys typed there are the editor's: Return commits the name, and plays nothing.
        editor->selectAll();
        // The old name is selected, so typing replaces it: Game becomes Race, not GameRace.
        QTest::keyClicks(editor, QStringLiteral("Race"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::sendPostedEvents(m_host.get());
        // Had Return also reached the list, a play request would be here.
        QVERIFY(m_host->events.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordDir() + QStringLiteral("Race.config")), 2000);
        // The renamed entry stays the current one.
        QCOMPARE(m_view->currentEntry(), recordDir() + QStringLiteral("Race.config"));
    }

    void clickMakesAnEntryCurrent()
    {
        writeRecord(QStringLiteral("Alpha"));
        const QString beta = writeRecord(QStringLiteral("Beta"));
        QVERIFY(makeList());
        auto* date = m_view->findChild<QLabel*>(QStringLiteral("DateTime#") + beta);
        QVERIFY(date);
        // makeList() leaves the focus in the line edit, so the focus check below proves that the
        // click moved it.
        QTest::mouseClick(date, Qt::LeftButton);
        QCOMPARE(m_view->currentEntry(), beta);
        QVERIFY(m_view->hasFocus());
    }

    // Qt Test turns the plain string literals into QString values for these columns. A 0 in posted
    // means that the host gets no event; for rename the test then looks for the open editor.
    void iconsAreNamedButtons_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("posted");
        QTest::newRow("play") << "#play"
                              << "Play Game" << int(CHECK_RESOLUTION_REQUEST);
        QTest::newRow("delete") << "#del"
                                << "Delete Game" << int(DELETE_RECORDFILE);
        QTest::newRow("settings") << "#config"
                                  << "Replay Settings of Game" << int(OPEN_CONFIG_WINDOW);
        QTest::newRow("directory") << "#dir"
                                   << "Open Directory of Game" << 0;
        QTest::newRow("rename") << "#editor"
                                << "Rename Game" << 0;
    }

    void iconsAreNamedButtons()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, name);
        QFETCH(int, posted);
        const QString game = writeRecord(QStringLiteral("Game"));
        QVERIFY(makeList());
        auto* icon = m_view->findChild<QLabel*>(game + suffix);
        QVERIFY(icon);
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(icon);
        QVERIFY(access);
        QCOMPARE(access->role(), QAccessible::Button);
        QCOMPARE(access->text(QAccessible::Name), name);
        QCOMPARE(access->text(QAccessible::Description), icon->toolTip());
        QAccessibleActionInterface* actions = access->actionInterface();
        QVERIFY(actions);
        // value(0) gives an empty string when there are no actions, so the check fails where at(0)
        // would abort.
        QCOMPARE(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
        if (suffix == QLatin1String("#dir"))
            return; // the desktop cannot open a folder here
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::sendPostedEvents(m_host.get());
        if (posted) {
            QCOMPARE(m_host->types(), QList<int>{posted});
            QCOMPARE(m_host->events.at(0).text, game);
        } else {
            // The directory row has returned by now, so rename is the one row that comes here.
            auto* editor = m_view->findChild<QLineEdit*>(game + QStringLiteral("#lineEdit"));
            QVERIFY(editor->isVisible());
        }
    }

    void entriesAndEditorAreNamed()
    {
        const QString longName = QString::fromUtf8("Sketchpad操作录制(12)");
        const QString path = writeRecord(longName);
        QVERIFY(makeList());
        QFrame* frame = frameOf(*m_view, path);
        QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(frame);
        QCOMPARE(entry->role(), QAccessible::ListItem);
        QCOMPARE(entry->text(QAccessible::Name), longName);
        // The label may show the name cut; it tells the whole one.
        auto* label = m_view->findChild<QLabel*>(path + QStringLiteral("#labelRecordName"));
        // Makes sure the name really is cut in the label; otherwise the next check could pass on
        // the label's plain text.
        QVERIFY(label->text() != longName);
        QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), longName);
        auto* editor = m_view->findChild<QLineEdit*>(path + QStringLiteral("#lineEdit"));
        QCOMPARE(QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Name), QStringLiteral("Record name"));
        QCOMPARE(QAccessible::queryAccessibleInterface(m_view)->text(QAccessible::Name), QStringLiteral("Records"));
    }

private:
    // Call it after the records are written, since refresh() runs in here. It returns false when
    // the window does not become active or the line edit gets no focus, so wrap it in QVERIFY:
    // later focus checks would be meaningless.
    bool makeList()
    {
        m_host.reset(new HostWindow);
        m_window.reset(new QWidget);
        auto* layout = new QVBoxLayout(m_window.get());
        // Created before the view, which puts it earlier in the window's tab order, so one Tab
        // leads from it to the list.
        m_field = new QLineEdit(m_window.get());
        layout->addWidget(m_field);
        m_view = new RecordView(m_window.get());
        layout->addWidget(m_view);
        m_view->setMainUI(m_host.get());
        // Set before refresh(), so that the entries are filtered by this package.
        m_view->setPackageName(QStringLiteral("com.example.notes"));
        m_view->setTarvikId(5);
        m_view->refresh();
        m_window->show();
        m_window->activateWindow();
        // A widget has the keyboard focus only in an active window, so hasFocus() cannot be relied
        // on before this.
        if (!QTest::qWaitForWindowActive(m_window.get()))
            return false;
        m_field->setFocus();
        return m_field->hasFocus();
    }

    // The listed names include records of other apps, so each path is rebuilt from its name and
    // its frame looked up. A name with no frame or with a hidden one is dropped: Alpha, Beta,
    // Gamma and Other give three names.
    QStringList shownNames() const
    {
        QStringList names;
        const QStringList all = listedNames(*m_view);
        for (const QString& n : all) {
            QFrame* frame = frameOf(*m_view, recordDir() + n + QStringLiteral(".config"));
            if (frame && !RecordEntry::isHiddenForGood(frame))
                names << n;
        }
        return names;
    }

    QString currentName() const { return RecordStore::baseName(m_view->currentEntry()); }

    // Declared before the window, so it is destroyed after it, in the same order as cleanup()
    // uses.
    std::unique_ptr<HostWindow> m_host;
    std::unique_ptr<QWidget> m_window;
    // This and the view belong to m_window; both pointers dangle after cleanup() until makeList()
    // sets them again.
    QLineEdit* m_field = nullptr;
    RecordView* m_view = nullptr;
};

TARVIK_TEST_MAIN(TestRecordViewKeyboard)
#include "tst_recordview_keyboard.moc"
