// Clicks on an entry's icons, the inline name editor, renaming, and the list's interface by name.
#include "recordviewfixture.h"
#include "record/stepfilesweep.h"
#include "testenv.h"
#include "hostwindow.h"
#include "recordfixture.h"

#include "interface.h"
#include "TarvikRecordPlugin_global.h"
#include "ui/recordconfigdialog.h"
#include "ui/recordview.h"
#include "ui/viewmap.h"

#include <QtCore/QFileSystemWatcher>
#include <QtCore/QMetaMethod>
#include <QtCore/QRegularExpression>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>

#include <memory>

namespace {

// The returned string is the path of the new description file, and callers treat an empty one as
// failure. extra carries further description fields, such as the package name of a record that
// belongs to another app.
[[nodiscard]] QString writeRecord(const QString& base, const QJsonObject& extra = {})
{
    return writeRecordPair(recordDir(), base, {{1, 30, 1, 0, 0}}, 1000000, extra);
}

// The object names of every widget of the entry of path.
QStringList entryNames(const QString& path)
{
    // The path stands behind the type in some names and before the suffix in others, so a rename
    // has to rewrite both forms. renameThroughReturn looks all eleven up under the new path and
    // expects none under the old one.
    return {"StackWidget#" + path, "WidgetRecord#" + path, path + "#labelRecordName", path + "#lineEdit",
            path + "#editor",      "DateTime#" + path,     "Resolution#" + path,      path + "#play",
            path + "#dir",         path + "#del",          path + "#config"};
}

} // namespace

// Qt Test runs init before and cleanup after each test function, and once per data row. The view
// is built inside the tests rather than in init, so that a test can first put more files in the
// directory or leave out the host.
class TestRecordViewInteraction : public QObject
{
    Q_OBJECT

public slots:
    // QDesktopServices calls its handler by slot name, so this has to stay a slot with exactly
    // this name and a QUrl argument. Collecting the URLs keeps the tests from opening a real file
    // manager.
    void openLocalUrl(const QUrl& url) { m_openedUrls << url; }

private slots:
    void init();
    void cleanup();

    void leftClickRunsTheIconsOperation_data();
    void leftClickRunsTheIconsOperation();
    void rightClickRunsNothing();
    void doubleClickRunsOnce();
    void pressDraggedAwayStillRuns();
    void releaseWithoutPressRunsNothing();
    void renameIconOpensTheEditorWithFocus();
    void typingReachesTheEditor();
    void renameThroughReturn_data();
    void renameThroughReturn();
    void renameRefused_data();
    void renameRefused();
    void renameThroughFocusOut();
    void escapeRestoresTheName();
    void pressElsewhereEndsEditing_data();
    void pressElsewhereEndsEditing();
    void restylingKeepsTheEditorOpen_data();
    void restylingKeepsTheEditorOpen();
    void panelFollowsItsRecordAcrossARename();
    void untouchedEditorRenamesNothing();
    void renameWhileTheStepFileIsMissing();
    void renameRolledBackWhenTheStepFileCannotMove();
    void renamedRecordStaysWatched();
    void renamedRecordFollowsThemeAndDeletesCleanly();
    void duplicateRefusedWithoutMainWindow();
    void recordWithHashInItsNameWorks();
    void interfaceByName();

private:
    // Widgets are found by object name, which contains the record's path. After a successful
    // rename the old path finds nothing and these helpers return null, so tests then switch to the
    // new path.
    QLabel* icon(const QString& path, const QString& suffix) { return m_view->findChild<QLabel*>(path + suffix); }
    QLineEdit* editor(const QString& path) { return m_view->findChild<QLineEdit*>(path + "#lineEdit"); }
    QStackedWidget* nameStack(const QString& path) { return m_view->findChild<QStackedWidget*>("StackWidget#" + path); }
    // False when the list never became the active window; the caller stops there.
    [[nodiscard]] bool makeView();
    // Delivers what is waiting for the host without running the whole event loop. The view posts
    // its requests, so a test has to call this before it looks at m_host->events.
    void deliver() { QCoreApplication::sendPostedEvents(m_host.get()); }
    // True once the editor is the visible page and has the keyboard focus; a path without an entry
    // gives false.
    bool openEditor(const QString& path);
    void typeName(const QString& path, const QString& name);

    // Declared before the view, so that it is destroyed after it: the view is given a plain
    // pointer to the host.
    std::unique_ptr<HostWindow> m_host;
    std::unique_ptr<RecordView> m_view;
    QList<QUrl> m_openedUrls;
    // Path of the description file Game.config. It is also the key under which the view names and
    // finds the entry.
    QString m_game;
};

void TestRecordViewInteraction::init()
{
    // A step file whose description went outside goes at the second settled look: soon here.
    StepFileSweep::instance().setSettleTime(100 * 1000 * 1000);
    // Starting from an empty directory lets the tests compare recordFiles() with a complete list,
    // so a leftover or stray file shows up as a failure.
    QVERIFY(TestEnv::resetRecordDirectory());
    m_openedUrls.clear();
    // Written before any view exists, so the tests find this entry without calling refresh().
    m_game = writeRecord("Game");
    QVERIFY(!m_game.isEmpty());
}

void TestRecordViewInteraction::cleanup()
{
    // The handler registration is global to the application and points at this object, so it is
    // taken back even when a test stopped halfway.
    QDesktopServices::unsetUrlHandler("file");
    // The map is global, so a panel left in it would be seen by the next test. values() returns a
    // copy, which stays valid while the panels are being destroyed.
    const QList<RecordConfigDialog*> panels = g_viewMap.values();
    qDeleteAll(panels);
    // The view goes before the host it points to.
    m_view.reset();
    m_host.reset();
    // Carries out pending deleteLater() calls now, with no event loop running, so that no widget
    // of this test lives on into the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The package name and id set here are what renameRefused later expects in the host's event.
// Waiting for activation matters because a widget in an inactive window does not report
// hasFocus(), and the editor tests rest on focus.
bool TestRecordViewInteraction::makeView()
{
    m_host.reset(new HostWindow);
    m_view.reset(new RecordView);
    m_view->setMainUI(m_host.get());
    m_view->setPackageName("com.example.notes");
    m_view->setTarvikId(5);
    m_view->show();
    m_view->activateWindow();
    return QTest::qWaitForWindowActive(m_view.get());
}

// The result is checked straight after the click, without processing events, so both the page
// change and the focus change have to happen within the click itself.
bool TestRecordViewInteraction::openEditor(const QString& path)
{
    QLabel* renameIcon = icon(path, "#editor");
    if (!renameIcon)
        return false;
    QTest::mouseClick(renameIcon, Qt::LeftButton);
    return nameStack(path)->currentWidget() == editor(path) && editor(path)->hasFocus();
}

// Replaces the editor's text the way a user does: select all, then type (or erase).
void TestRecordViewInteraction::typeName(const QString& path, const QString& name)
{
    QLineEdit* edit = editor(path);
    // With everything selected, the first typed character replaces the old text.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // An empty name gives the loop below nothing to type, so the selection has to be erased
    // explicitly.
    if (name.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    // Character by character with its text, so that Chinese reaches the editor as typed.
    for (const QChar c : name) {
        // The editor inserts the event's text, so the key code does not matter. Each event carries
        // one UTF-16 unit, which covers the Chinese names used here; a character outside the basic
        // plane would arrive as two halves.
        QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void TestRecordViewInteraction::leftClickRunsTheIconsOperation_data()
{
    // An event of 0 marks the row that opens a directory through the desktop instead of asking the
    // host.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("event");
    QTest::newRow("delete") << "#del" << int(DELETE_RECORDFILE);
    QTest::newRow("play") << "#play" << int(CHECK_RESOLUTION_REQUEST);
    QTest::newRow("settings") << "#config" << int(OPEN_CONFIG_WINDOW);
    QTest::newRow("directory") << "#dir" << 0;
}

void TestRecordViewInteraction::leftClickRunsTheIconsOperation()
{
    QFETCH(QString, suffix);
    QFETCH(int, event);
    QVERIFY(makeView());
    // From here on, opening a file URL ends in openLocalUrl. cleanup removes the handler.
    QDesktopServices::setUrlHandler("file", this, "openLocalUrl");
    QTest::mouseClick(icon(m_game, suffix), Qt::LeftButton);
    deliver();
    if (event) {
        // Comparing the whole list also catches a second event from the same click.
        QCOMPARE(m_host->types(), QList<int>{event});
        QCOMPARE(m_host->events.at(0).text, m_game);
        QVERIFY(m_openedUrls.isEmpty());
    } else {
        QVERIFY(m_host->events.isEmpty());
        // The URL names the folder, not the record: for Game.config, absolutePath() drops the file
        // name and leaves the record directory.
        QCOMPARE(m_openedUrls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(m_game).absolutePath())});
    }
    // Asking changes nothing on disk.
    QCOMPARE(recordFiles(), (QStringList{"Game.config", "Game.record"}));
}

void TestRecordViewInteraction::rightClickRunsNothing()
{
    QVERIFY(makeView());
    // Qt Test fails a test whose expected message never comes, so this also checks that the
    // refused click is logged. It has to be set up before the click.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("buttons"));
    QTest::mouseClick(icon(m_game, "#play"), Qt::RightButton);
    deliver();
    QVERIFY(m_host->events.isEmpty());
    // A right press does not arm a later left release either.
    QTest::mousePress(icon(m_game, "#del"), Qt::RightButton);
    // The release uses the left button on the same icon, so the button of the earlier press is the
    // one thing that can stop the delete request.
    QTest::mouseRelease(icon(m_game, "#del"), Qt::LeftButton);
    deliver();
    QVERIFY(m_host->events.isEmpty());
}

void TestRecordViewInteraction::doubleClickRunsOnce()
{
    QVERIFY(makeView());
    QLabel* play = icon(m_game, "#play");
    // What Qt delivers for a double click: press, release, double click, release.
    QTest::mousePress(play, Qt::LeftButton);
    QTest::mouseRelease(play, Qt::LeftButton);
    QTest::mouseDClick(play, Qt::LeftButton);
    QTest::mouseRelease(play, Qt::LeftButton);
    deliver();
    // Two left releases reached the icon but one request came out: the first release ran the
    // operation, and the double click did not arm the second.
    QCOMPARE(m_host->types(), QList<int>{CHECK_RESOLUTION_REQUEST});
}

void TestRecordViewInteraction::pressDraggedAwayStillRuns()
{
    QVERIFY(makeView());
    QLabel* remove = icon(m_game, "#del");
    QTest::mousePress(remove, Qt::LeftButton);
    // Qt hands the release to the pressed widget, wherever the pointer is.
    QTest::mouseRelease(remove, Qt::LeftButton, Qt::NoModifier, QPoint(-300, 200));
    deliver();
    QCOMPARE(m_host->types(), QList<int>{DELETE_RECORDFILE});
}

void TestRecordViewInteraction::releaseWithoutPressRunsNothing()
{
    QVERIFY(makeView());
    // The counterpart of the dragged press: a release with no press before it on this icon must
    // not count as a click.
    QTest::mouseRelease(icon(m_game, "#play"), Qt::LeftButton);
    deliver();
    QVERIFY(m_host->events.isEmpty());
}

void TestRecordViewInteraction::renameIconOpensTheEditorWithFocus()
{
    QVERIFY(makeView());
    // An entry starts on its name row. The right click that follows must leave it there, and the
    // left click in openEditor turns it to the editor.
    QCOMPARE(nameStack(m_game)->currentWidget(), m_view->findChild<QWidget*>("WidgetRecord#" + m_game));
    QTest::mouseClick(icon(m_game, "#editor"), Qt::RightButton);
    QVERIFY(nameStack(m_game)->currentWidget() != editor(m_game));
    QVERIFY(openEditor(m_game));
    QCOMPARE(editor(m_game)->text(), QStringLiteral("Game"));
}

void TestRecordViewInteraction::typingReachesTheEditor()
{
    QVERIFY(makeView());
    QVERIFY(openEditor(m_game));
    // No select-all here: the keys go in where opening the editor left the cursor. "Gamexy" shows
    // that it stands at the end with nothing selected, since a selected "Game" would have been
    // replaced by "xy".
    QTest::keyClicks(editor(m_game), "xy");
    QCOMPARE(editor(m_game)->text(), QStringLiteral("Gamexy"));
    // Still editing: only Return, Enter or leaving the editor commits.
    QCOMPARE(nameStack(m_game)->currentWidget(), editor(m_game));
    QCOMPARE(recordFiles(), (QStringList{"Game.config", "Game.record"}));
}

void TestRecordViewInteraction::renameThroughReturn_data()
{
    // One typed name can lead to two different results: fileBase names the two files on disk,
    // while shown is the display name in the description, the label and the editor.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fileBase");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("key");
    QTest::newRow("plain") << "Race"
                           << "Race"
                           << "Race" << int(Qt::Key_Return);
    QTest::newRow("enter key") << "Race"
                               << "Race"
                               << "Race" << int(Qt::Key_Enter);
    // The surrounding spaces are dropped from both the file name and the shown name.
    QTest::newRow("spaces around") << " Race "
                                   << "Race"
                                   << "Race" << int(Qt::Key_Return);
    // The dot splits the two results: the files are Race.v.config and Race.v.record, but the shown
    // name ends before the dot.
    QTest::newRow("dot in the name") << "Race.v"
                                     << "Race.v"
                                     << "Race" << int(Qt::Key_Return);
    // A name ending in a record suffix is kept whole for the files, giving a.record.config and
    // a.record.record, so the suffix must be appended and not swapped.
    QTest::newRow("a.record") << "a.record"
                              << "a.record"
                              << "a" << int(Qt::Key_Return);
    QTest::newRow("space and chinese") << "新 名字"
                                       << "新 名字"
                                       << "新 名字" << int(Qt::Key_Return);
    // Of the 14 letters typed the editor keeps the first 11, A to K, so the cut happens before the
    // rename starts.
    QTest::newRow("cut at 11 characters") << "ABCDEFGHIJKLMN"
                                          << "ABCDEFGHIJK"
                                          << "ABCDEFGHIJK" << int(Qt::Key_Return);
    // The object names use # between path and suffix, so a name containing one must not confuse
    // the lookup.
    QTest::newRow("hash") << "x#y"
                          << "x#y"
                          << "x#y" << int(Qt::Key_Return);
}

void TestRecordViewInteraction::renameThroughReturn()
{
    QFETCH(QString, typed);
    QFETCH(QString, fileBase);
    QFETCH(QString, shown);
    QFETCH(int, key);
    // Read before the rename, because this path no longer exists afterwards.
    const QJsonObject before = QJsonDocument::fromJson(readFile(m_game)).object();
    QVERIFY(makeView());
    // Created after the view has listed Game, so its count covers just what the rename and the
    // later refresh add.
    QSignalSpy added(m_view.get(), &RecordView::sigAddItemWidget);

    QVERIFY(openEditor(m_game));
    typeName(m_game, typed);
    QTest::keyClick(editor(m_game), Qt::Key(key));

    const QString renamed = recordDir() + fileBase + ".config";
    const QString stepFile = recordDir() + fileBase + ".record";
    QCOMPARE(recordFiles(), (QStringList{fileBase + ".config", fileBase + ".record"}));
    const QByteArray written = readFile(renamed);
    // The description has to be written back as JSON on a single line.
    QVERIFY2(!written.contains('\n'), written.constData());
    QJsonObject description = QJsonDocument::fromJson(written).object();
    QCOMPARE(description.value(keyDisplayName).toString(), shown);
    QCOMPARE(description.value(keyFileName).toString(), stepFile);
    // The two fields a rename may change were checked above and are taken out, so that the rest
    // can be compared as a whole: any other field lost or altered fails here. expected loses
    // keyFileName alone, so the comparison also relies on the fixture writing no keyDisplayName.
    description.remove(keyDisplayName);
    description.remove(keyFileName);
    QJsonObject expected = before;
    expected.remove(keyFileName);
    QCOMPARE(description, expected);

    // The entry is the same, under the new path, back on its name row.
    QLabel* label = m_view->findChild<QLabel*>(renamed + "#labelRecordName");
    QVERIFY(label);
    QCOMPARE(label->text(), shown);
    QCOMPARE(editor(renamed)->text(), shown);
    QCOMPARE(nameStack(renamed)->currentWidget(), m_view->findChild<QWidget*>("WidgetRecord#" + renamed));
    for (const QString& name : entryNames(renamed))
        QVERIFY2(m_view->findChild<QWidget*>(name), qPrintable(name));
    // The old names must be gone, which rules out a second entry left beside the renamed one.
    for (const QString& name : entryNames(m_game))
        QVERIFY2(!m_view->findChild<QWidget*>(name), qPrintable(name));
    // The widget holding the icons carries the package name and the path in its own name, so it
    // has to be renamed along with the widgets in entryNames.
    QCOMPARE(icon(renamed, "#play")->parentWidget()->objectName(), "com.example.notes#" + renamed + "#3");
    // The watch is the record directory's alone, whatever its records are called.
    auto* watcher = m_view->findChild<QFileSystemWatcher*>();
    QCOMPARE(watcher->directories(), QStringList{recordDir()});
    QVERIFY(watcher->files().isEmpty());
    // Listed under its new key: a refresh adds nothing.
    m_view->refresh();
    QCOMPARE(added.count(), 0);
    // A rename tells the host nothing.
    deliver();
    QVERIFY(m_host->events.isEmpty());
}

void TestRecordViewInteraction::renameRefused_data()
{
    // An event of 0 means that the rename is refused without telling the host. editorAfter is the
    // text left in the editor, which differs from the label for the blank and empty rows.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("editorAfter");
    QTest::newRow("another record's name") << "Other" << int(DUPLICATED_RECORDNAME) << "Game";
    // Without its spaces this is the record's present name, and it is reported as a duplicate
    // although the record only collides with itself.
    QTest::newRow("own name with spaces") << " Game " << int(DUPLICATED_RECORDNAME) << "Game";
    QTest::newRow("a name only a step file has") << "Stray" << int(DUPLICATED_RECORDNAME) << "Game";
    // Blank and empty input stays in the editor as typed, while the label keeps "Game" and the
    // entry returns to its name row. The other refusals put "Game" back into the editor.
    QTest::newRow("blank") << "   " << 0 << "   ";
    QTest::newRow("empty") << "" << 0 << "";
    QTest::newRow("dot dot") << ".." << 0 << "Game";
    // A separator would make the name a path: "a/b" would point into a subdirectory, and "../x"
    // out of the record directory.
    QTest::newRow("slash") << "a/b" << 0 << "Game";
    QTest::newRow("climbing out") << "../x" << 0 << "Game";
    QTest::newRow("backslash") << "a\\b" << 0 << "Game";
}

void TestRecordViewInteraction::renameRefused()
{
    QFETCH(QString, typed);
    QFETCH(int, event);
    QFETCH(QString, editorAfter);
    QVERIFY(!writeRecord("Other").isEmpty());
    // Stray has a step file but no description. The name still counts as taken, because a rename
    // to it would need Stray.record for the moved step file.
    QVERIFY(writeBytes(recordDir() + "Stray.record", QByteArray(16, '\0')));
    const QStringList files = recordFiles();
    const QByteArray description = readFile(m_game);
    QVERIFY(makeView());

    QVERIFY(openEditor(m_game));
    typeName(m_game, typed);
    QTest::keyClick(editor(m_game), Qt::Key_Return);
    deliver();

    QCOMPARE(recordFiles(), files);
    QCOMPARE(readFile(m_game), description);
    QCOMPARE(m_host->types(), event ? QList<int>{event} : QList<int>{});
    if (event) {
        // The host gets the package name and id that makeView gave the view.
        QCOMPARE(m_host->events.at(0).packageName, QStringLiteral("com.example.notes"));
        QCOMPARE(m_host->events.at(0).tarvikId, 5);
    }
    QCOMPARE(editor(m_game)->text(), editorAfter);
    QCOMPARE(m_view->findChild<QLabel*>(m_game + "#labelRecordName")->text(), QStringLiteral("Game"));
    QCOMPARE(nameStack(m_game)->currentWidget(), m_view->findChild<QWidget*>("WidgetRecord#" + m_game));
}

void TestRecordViewInteraction::renameThroughFocusOut()
{
    const QString other = writeRecord("Other");
    QVERIFY(!other.isEmpty());
    QVERIFY(makeView());
    QVERIFY(openEditor(m_game));
    typeName(m_game, "Race");
    // Starting to edit another entry takes the focus away, which commits the first.
    QVERIFY(openEditor(other));
    const QString renamed = recordDir() + "Race.config";
    QVERIFY(QFileInfo::exists(renamed));
    QVERIFY(!QFileInfo::exists(m_game));
    QCOMPARE(m_view->findChild<QLabel*>(renamed + "#labelRecordName")->text(), QStringLiteral("Race"));
    QCOMPARE(nameStack(renamed)->currentWidget(), m_view->findChild<QWidget*>("WidgetRecord#" + renamed));
    QCOMPARE(nameStack(other)->currentWidget(), editor(other));
}

void TestRecordViewInteraction::escapeRestoresTheName()
{
    QVERIFY(makeView());
    // Holds names and contents, so a description rewritten under the same name would be noticed
    // too.
    const QMap<QString, QByteArray> before = snapshot(recordDir());
    QVERIFY(openEditor(m_game));
    typeName(m_game, "Race");
    // Escape also takes the focus from the editor, and losing the focus normally commits, as
    // renameThroughFocusOut shows. The typed "Race" therefore must not get through on that way
    // out.
    QTest::keyClick(editor(m_game), Qt::Key_Escape);

    QCOMPARE(nameStack(m_game)->currentWidget(), m_view->findChild<QWidget*>("WidgetRecord#" + m_game));
    QVERIFY(!editor(m_game)->hasFocus());
    QCOMPARE(editor(m_game)->text(), QStringLiteral("Game"));
    QCOMPARE(m_view->findChild<QLabel*>(m_game + "#labelRecordName")->text(), QStringLiteral("Game"));
    QCOMPARE(snapshot(recordDir()), before);
    // Editing again starts from the record's name.
    QVERIFY(openEditor(m_game));
    QCOMPARE(editor(m_game)->text(), QStringLiteral("Game"));
}

void TestRecordViewInteraction::pressElsewhereEndsEditing_data()
{
    // The values are tokens that the test turns into widgets, because the real object names
    // contain paths known only at run time.
    QTest::addColumn<QString>("pressed");
    QTest::newRow("own item frame") << "frame";
    QTest::newRow("own date label") << "DateTime#";
    QTest::newRow("another entry's name label") << "other#labelRecordName";
    QTest::newRow("gap between entries") << "spacer";
}

void TestRecordViewInteraction::pressElsewhereEndsEditing()
{
    QFETCH(QString, pressed);
    const QString other = writeRecord("Other");
    QVERIFY(!other.isEmpty());
    QVERIFY(makeView());
    QVERIFY(openEditor(m_game));
    typeName(m_game, "Race");

    QWidget* target = nullptr;
    if (pressed == "frame")
        target = frameOf(*m_view, m_game);
    else if (pressed == "DateTime#")
        target = m_view->findChild<QWidget*>("DateTime#" + m_game);
    else if (pressed == "other#labelRecordName")
        target = m_view->findChild<QWidget*>(other + "#labelRecordName");
    else
        target = spacerOf(*m_view, frameOf(*m_view, m_game));
    QVERIFY(target);
    // These widgets do not take the focus when clicked, so Qt alone would leave the editor
    // focused. The view itself has to end the editing on such a press.
    QVERIFY(target->focusPolicy() == Qt::NoFocus);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));

    const QString renamed = recordDir() + "Race.config";
    // The commit may need further turns of the event loop after the click, so this waits for the
    // new file.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(renamed), 5000);
    QVERIFY(!QFileInfo::exists(m_game));
    QCOMPARE(nameStack(renamed)->currentWidget(), m_view->findChild<QWidget*>("WidgetRecord#" + renamed));
    QCOMPARE(m_view->findChild<QLabel*>(renamed + "#labelRecordName")->text(), QStringLiteral("Race"));
}

void TestRecordViewInteraction::restylingKeepsTheEditorOpen_data()
{
    QTest::addColumn<QString>("restyle");
    QTest::newRow("theme posted to the application") << "posted";
    QTest::newRow("theme sent to the list") << "sent";
    QTest::newRow("theme sent to the editor") << "editor";
    QTest::newRow("same theme again") << "same";
    QTest::newRow("sizes applied again on a resize") << "resize";
    QTest::newRow("refresh listing a new record") << "refresh";
    // This row differs from the one above in the new record's package name, which is not the one
    // the view was given.
    QTest::newRow("refresh listing another app's record") << "refresh other";
}

// The list re-styles its entries (a theme change, the scale factor taken again on a resize, a
// refresh) while the user types a new name: the editor stays open, focused, with the text and
// the cursor where they were, and only Return commits the whole name.
void TestRecordViewInteraction::restylingKeepsTheEditorOpen()
{
    QFETCH(QString, restyle);
    QVERIFY(!writeRecord("Other").isEmpty());
    QVERIFY(makeView());
    QVERIFY(openEditor(m_game));
    // "Rae", then back one: the cursor sits before the "e".
    typeName(m_game, "Rae");
    // "Rae" leaves the cursor at 3, and one step left makes it 2. The "c" inserted there at the
    // end gives "Race" only if text and cursor both survived; a cursor moved to the end would give
    // "Raec".
    QTest::keyClick(editor(m_game), Qt::Key_Left);
    QCOMPARE(editor(m_game)->cursorPosition(), 2);
    // Counts changes from here on, so a focus that was lost and then given back is caught as well,
    // which hasFocus() alone would miss.
    QSignalSpy focusChanges(qApp, &QApplication::focusChanged);

    // Returns a new event, and ownership depends on its use: postEvent takes it over, whereas
    // sendEvent does not, so the sent ones are held in a unique_ptr.
    auto themeEvent = [](int code) {
        auto* event = new TarvikPluginEvent(QEvent::Type(THEME_CHANGED));
        event->setMessageType(code);
        return event;
    };
    if (restyle == "posted") {
        QCoreApplication::postEvent(qApp, themeEvent(THEME_BLACK));
    } else if (restyle == "sent") {
        std::unique_ptr<TarvikPluginEvent> event(themeEvent(THEME_BLACK));
        QCoreApplication::sendEvent(m_view.get(), event.get());
    } else if (restyle == "editor") {
        std::unique_ptr<TarvikPluginEvent> event(themeEvent(THEME_BLACK));
        QCoreApplication::sendEvent(editor(m_game), event.get());
    } else if (restyle == "same") {
        // Asks for the theme already in force, so nothing visible changes and the editor still has
        // to survive the event.
        QCoreApplication::postEvent(qApp, themeEvent(getThemeId()));
    } else if (restyle == "resize") {
        m_view->resize(m_view->width(), m_view->height() + 40);
    } else {
        QVERIFY(!writeRecord("Third",
                             restyle == "refresh" ? QJsonObject{}
                                                  : QJsonObject{{keyPackageName, QStringLiteral("com.example.other")}})
                     .isEmpty());
        m_view->refresh();
    }
    // Runs the posted theme events and the resize before the editor is examined.
    QCoreApplication::processEvents();
    // The view's "white" property turning "false" proves that the theme was applied; without this
    // wait the checks below could pass before any restyling took place.
    if (restyle == "posted" || restyle == "sent" || restyle == "editor")
        QTRY_COMPARE_WITH_TIMEOUT(m_view->property("white").toString(), QStringLiteral("false"), 5000);
    const bool refreshed = restyle.startsWith("refresh");
    // Both refresh rows expect Third among the listed entries, including the one that belongs to
    // another app.
    if (refreshed)
        QTRY_VERIFY_WITH_TIMEOUT(m_view->listedEntries().contains(recordDir() + "Third.config"), 5000);

    // Nothing was committed, and the editor is as the user left it.
    QCOMPARE(recordFiles(),
             (QStringList{"Game.config", "Game.record", "Other.config", "Other.record"}
              + (refreshed ? QStringList{"Third.config", "Third.record"} : QStringList{})));
    QCOMPARE(nameStack(m_game)->currentWidget(), editor(m_game));
    QVERIFY(editor(m_game)->hasFocus());
    QCOMPARE(focusChanges.count(), 0);
    QCOMPARE(editor(m_game)->text(), QStringLiteral("Rae"));
    QCOMPARE(editor(m_game)->cursorPosition(), 2);

    QTest::sendKeyEvent(QTest::Press, editor(m_game), Qt::Key_unknown, QStringLiteral("c"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, editor(m_game), Qt::Key_unknown, QStringLiteral("c"), Qt::NoModifier);
    // Return is the first thing that may commit, so the files change from Game to Race here and
    // not earlier.
    QTest::keyClick(editor(m_game), Qt::Key_Return);

    const QString renamed = recordDir() + "Race.config";
    QCOMPARE(recordFiles(),
             (QStringList{"Other.config", "Other.record", "Race.config", "Race.record"}
              + (refreshed ? QStringList{"Third.config", "Third.record"} : QStringList{})));
    QCOMPARE(m_view->findChild<QLabel*>(renamed + "#labelRecordName")->text(), QStringLiteral("Race"));
    QCOMPARE(nameStack(renamed)->currentWidget(), m_view->findChild<QWidget*>("WidgetRecord#" + renamed));
    // Renamed once: the host heard of no duplicate, and a second commit has nothing left to do.
    deliver();
    QVERIFY(m_host->events.isEmpty());
}

void TestRecordViewInteraction::panelFollowsItsRecordAcrossARename()
{
    QVERIFY(makeView());
    QTest::mouseClick(icon(m_game, "#config"), Qt::LeftButton);
    deliver();
    QCOMPARE(m_host->count(OPEN_CONFIG_WINDOW), 1);
    // The request hands the panel to the host as the event's widget.
    auto* panel = qobject_cast<RecordConfigDialog*>(m_host->events.last().widget);
    QVERIFY(panel);
    // The user sets 9 rounds, then renames the record before confirming.
    QSpinBox* loopRun = nullptr;
    // The box is recognised by its maximum of 999. If several had that maximum the last would be
    // taken, so a change to the panel's ranges can break this search.
    for (QSpinBox* box : panel->findChildren<QSpinBox*>()) {
        if (box->maximum() == 999)
            loopRun = box;
    }
    QVERIFY(loopRun);
    // Set in the panel but not yet saved; the value is written when applySettings is called after
    // the rename.
    loopRun->setValue(9);

    QVERIFY(openEditor(m_game));
    typeName(m_game, "Race");
    QTest::keyClick(editor(m_game), Qt::Key_Return);
    const QString renamed = recordDir() + "Race.config";
    QVERIFY(QFileInfo::exists(renamed));

    // The map is keyed by path, so the rename has to move the panel to its new key and drop the
    // old one.
    QCOMPARE(g_viewMap.value(renamed), panel);
    QVERIFY(!g_viewMap.contains(m_game));
    // Saves the open panel under the new path. The 9 must reach Race.config without undoing the
    // new display name, which a panel still holding the old description would do.
    m_view->applySettings(renamed);
    QCOMPARE(QJsonDocument::fromJson(readFile(renamed)).object().value(keyRepeatTimes).toInt(), 9);
    QCOMPARE(QJsonDocument::fromJson(readFile(renamed)).object().value(keyDisplayName).toString(),
             QStringLiteral("Race"));
    // The next settings request for the renamed record hands over the same panel.
    QTest::mouseClick(icon(renamed, "#config"), Qt::LeftButton);
    deliver();
    QCOMPARE(m_host->count(OPEN_CONFIG_WINDOW), 2);
    // The same pointer is expected, so the renamed record does not get a second panel beside the
    // open one.
    QCOMPARE(m_host->events.last().widget, static_cast<QWidget*>(panel));
}

void TestRecordViewInteraction::untouchedEditorRenamesNothing()
{
    // 14 characters: the editor shows the first 11.
    const QString longName = writeRecord("Notes操作录制(12)");
    QVERIFY(!longName.isEmpty());
    QVERIFY(makeView());
    QVERIFY(openEditor(longName));
    // The 11 shown are five letters, four Chinese characters and "(1". Return on this untouched
    // text must not count as a new name, or merely opening the editor would cut the record's name
    // short.
    QCOMPARE(editor(longName)->text(), QStringLiteral("Notes操作录制(1"));
    QTest::keyClick(editor(longName), Qt::Key_Return);
    QCOMPARE(recordFiles(),
             (QStringList{"Game.config", "Game.record", "Notes操作录制(12).config", "Notes操作录制(12).record"}));
    QCOMPARE(m_view->findChild<QLabel*>(longName + "#labelRecordName")->text(), QStringLiteral("Notes操作录制(12)"));
}

void TestRecordViewInteraction::renameWhileTheStepFileIsMissing()
{
    QVERIFY(makeView());
    // Removed after the view has listed the record, so the rename meets a step file that has just
    // disappeared.
    QVERIFY(QFile::remove(recordDir() + "Game.record"));
    QVERIFY(openEditor(m_game));
    typeName(m_game, "Race");
    QTest::keyClick(editor(m_game), Qt::Key_Return);
    // The description moves; no step file appears from nowhere.
    QCOMPARE(recordFiles(), QStringList{"Race.config"});
    QVERIFY(m_view->findChild<QLabel*>(recordDir() + "Race.config#labelRecordName"));
}

void TestRecordViewInteraction::renameRolledBackWhenTheStepFileCannotMove()
{
    QVERIFY(makeView());
    // Something that is no step file is in the way of the new step file.
    QVERIFY(QDir().mkpath(recordDir() + "Race.record"));
    QVERIFY(QDir().mkpath(recordDir() + "Race.record/inside"));
    const QByteArray description = readFile(m_game);
    QVERIFY(openEditor(m_game));
    typeName(m_game, "Race");
    QTest::keyClick(editor(m_game), Qt::Key_Return);
    deliver();

    // A rename covers both files or neither. With the step file stuck, the description has to be
    // back under its old name with its old bytes, or the pair would be split between two names.
    QCOMPARE(recordFiles(), (QStringList{"Game.config", "Game.record"}));
    QCOMPARE(readFile(m_game), description);
    QVERIFY(!QFileInfo::exists(recordDir() + "Race.config"));
    QCOMPARE(editor(m_game)->text(), QStringLiteral("Game"));
    QCOMPARE(m_view->findChild<QLabel*>(m_game + "#labelRecordName")->text(), QStringLiteral("Game"));
}

void TestRecordViewInteraction::renamedRecordStaysWatched()
{
    // A second record that nobody touches, to show that removing the renamed one leaves its
    // neighbours alone.
    const QString kept = writeRecord("Kept");
    QVERIFY(!kept.isEmpty());
    QVERIFY(makeView());
    QVERIFY(openEditor(m_game));
    typeName(m_game, "Race");
    QTest::keyClick(editor(m_game), Qt::Key_Return);
    const QString renamed = recordDir() + "Race.config";
    QVERIFY(QFileInfo::exists(renamed));

    // Deletes the description behind the view's back. The view has to notice under the new name
    // and drop the entry.
    QVERIFY(QFile::remove(renamed));
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->findChild<QLabel*>(renamed + "#play"), 5000);
    // The orphaned step file goes later than the entry, once it has settled. The settle time set
    // in init lets this fit into the 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(recordDir() + "Race.record"), 5000);
    QCOMPARE(recordFiles(), (QStringList{"Kept.config", "Kept.record"}));
    QVERIFY(m_view->findChild<QLabel*>(kept + "#play"));
}

void TestRecordViewInteraction::renamedRecordFollowsThemeAndDeletesCleanly()
{
    QVERIFY(makeView());
    QVERIFY(openEditor(m_game));
    typeName(m_game, "Race");
    QTest::keyClick(editor(m_game), Qt::Key_Return);
    const QString renamed = recordDir() + "Race.config";

    // The theme is changed after the rename, so the icon matches the black image only if the view
    // still reaches the entry under its new path.
    m_view->setThemeId(THEME_BLACK);
    const QImage black = iconImage(QStringLiteral(":/setting_black@2x"), 25);
    QCOMPARE(icon(renamed, "#config")->pixmap(Qt::ReturnByValue).toImage(), black);

    // Deletes at once, without asking the host, unlike the delete icon, which just sends a
    // request.
    m_view->slotDeleteRecord(renamed);
    QVERIFY(recordFiles().isEmpty());
    QVERIFY(!m_view->findChild<QLabel*>(renamed + "#play"));
    QVERIFY(m_view->listedEntries().isEmpty());
    // Nothing of it is left registered: the same name can be listed again.
    QVERIFY(!writeRecord("Race").isEmpty());
    QSignalSpy added(m_view.get(), &RecordView::sigAddItemWidget);
    m_view->refresh();
    // Exactly one entry is added. Had the deleted path stayed registered, the refresh would have
    // skipped the new record.
    QCOMPARE(added.count(), 1);
    QVERIFY(icon(renamed, "#play"));
}

void TestRecordViewInteraction::duplicateRefusedWithoutMainWindow()
{
    QVERIFY(!writeRecord("Other").isEmpty());
    // Built without setMainUI, so there is nobody to tell about the duplicate. m_host is null
    // here, and deliver() would then send the posted events of every object, so it is not used.
    m_view.reset(new RecordView);
    m_view->show();
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    QVERIFY(openEditor(m_game));
    typeName(m_game, "Other");
    // The missing host has to be logged as a warning, or the test fails. The refusal itself still
    // works: the name is restored and no file moves.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("nullptr != m_mainWidget"));
    QTest::keyClick(editor(m_game), Qt::Key_Return);
    QCOMPARE(editor(m_game)->text(), QStringLiteral("Game"));
    QCOMPARE(recordFiles(), (QStringList{"Game.config", "Game.record", "Other.config", "Other.record"}));
}

void TestRecordViewInteraction::recordWithHashInItsNameWorks()
{
    // The icon's object name then holds two # signs, as in "Run#2.config#play". Cutting at the
    // first would leave a path ending in "Run", so the path must be taken up to the last one.
    const QString hashed = writeRecord("Run#2");
    QVERIFY(!hashed.isEmpty());
    QVERIFY(makeView());
    QTest::mouseClick(icon(hashed, "#play"), Qt::LeftButton);
    deliver();
    QCOMPARE(m_host->types(), QList<int>{CHECK_RESOLUTION_REQUEST});
    QCOMPARE(m_host->events.at(0).text, hashed);

    QVERIFY(openEditor(hashed));
    typeName(hashed, "Run3");
    QTest::keyClick(editor(hashed), Qt::Key_Return);
    QVERIFY(QFileInfo::exists(recordDir() + "Run3.config"));
    QVERIFY(!QFileInfo::exists(hashed));
}

void TestRecordViewInteraction::interfaceByName()
{
    QVERIFY(makeView());
    const QMetaObject* meta = m_view->metaObject();
    QStringList methods;
    // Starting at methodOffset() leaves out the methods inherited from QWidget and QObject.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        methods << QString::fromLatin1(method.methodSignature());
        QCOMPARE(method.access(), QMetaMethod::Public);
        // moc lists signals before slots, so the first six indexes have to be signals and the rest
        // slots.
        QCOMPARE(method.methodType(), i - meta->methodOffset() < 6 ? QMetaMethod::Signal : QMetaMethod::Slot);
    }
    // Order and spelling both count, "slotOpenLocalDirecotry" included, since callers reach these
    // methods by string and a corrected name would no longer be found. The one-argument
    // sigCtrlFrameItemName is the extra entry moc makes for a signal whose last parameter has a
    // default value.
    const QStringList expected = {"sigStartRecord(QString)",
                                  "sigCtrlFrameItemName(QString,bool)",
                                  "sigCtrlFrameItemName(QString)",
                                  "sigRecordNameChanged(QString,QString)",
                                  "sigAddItemWidget(QFrame*)",
                                  "sigThemeChanged(int)",
                                  "slotImportRecord()",
                                  "slotStartRecord()",
                                  "slotDeleteRecordRequest(QString)",
                                  "slotPlayRecord(QString)",
                                  "slotConfigRecord(QString)",
                                  "slotOpenLocalDirecotry(QString)",
                                  "slotDeleteRecord(QString)",
                                  "slotFinishedRecord(QString)"};
    QCOMPARE(methods, expected);
    // A queued call copies its arguments by registered type, so the queued sigAddItemWidget below
    // depends on this.
    QVERIFY(QMetaType::type("QFrame*") != QMetaType::UnknownType);

    // The host reaches the slots by name, queued ones too.
    QSignalSpy started(m_view.get(), SIGNAL(sigStartRecord(QString)));
    QVERIFY(QMetaObject::invokeMethod(m_view.get(), "slotStartRecord"));
    QCOMPARE(started.count(), 1);
    // Two deliveries are needed, in this order: the first runs the queued slot on the view, which
    // posts its request, and the second brings that request to the host.
    QVERIFY(QMetaObject::invokeMethod(m_view.get(), "slotDeleteRecordRequest", Qt::QueuedConnection,
                                      Q_ARG(QString, m_game)));
    QCoreApplication::sendPostedEvents(m_view.get());
    deliver();
    QCOMPARE(m_host->types(), QList<int>{DELETE_RECORDFILE});
    QSignalSpy added(m_view.get(), SIGNAL(sigAddItemWidget(QFrame*)));
    // The null frame is just a payload: the check is that the pointer type passes through the
    // queue and the signal comes out once.
    QVERIFY(QMetaObject::invokeMethod(m_view.get(), "sigAddItemWidget", Qt::QueuedConnection, Q_ARG(QFrame*, nullptr)));
    QCoreApplication::sendPostedEvents(m_view.get());
    QCOMPARE(added.count(), 1);
}

// The class is defined in a .cpp file, so the code moc generates for it has to be included below,
// after the full definition.
TARVIK_TEST_MAIN(TestRecordViewInteraction)
#include "tst_recordview_interaction.moc"
