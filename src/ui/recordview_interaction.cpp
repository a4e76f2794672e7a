// RecordView: clicks on an entry's icons, the inline name editor and renaming.
//
// The view filters the whole application, so it knows an entry's widgets by their object names
// alone (RecordEntry::parseName): a record whose own name holds a "#" is still found, and no
// shorter prefix of its path (which could name another record) is ever acted on.
#include "ui/recordview.h"

#include "interface.h"
#include "record/logging.h"
#include "record/precondition.h"
#include "record/processstate.h"
#include "record/recordstore.h"
#include "style/tarvikUIStyle.h"
#include "TarvikRecordPlugin_global.h"
#include "ui/entrybuildscheduler.h"
#include "ui/recordconfigdialog.h"
#include "ui/viewmap.h"

#include <QtCore/QDebug>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>

#include <algorithm>
#include <utility>

using RecordEntry::WidgetRole;

namespace {

// A click on an icon is a left press and the left release that follows it; *pressed remembers the
// press in between. True for the release that completes a click, which also clears the flag
// (first: what the click runs may spin an event loop of its own).
bool completesLeftClick(const QMouseEvent* mouse, bool* pressed)
{
    if (mouse->type() == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::LeftButton)
            *pressed = true;
        return false;
    }
    if (mouse->button() != Qt::LeftButton || !*pressed)
        return false;
    *pressed = false;
    return true;
}

} // namespace

bool RecordView::eventFilter(QObject* watched, QEvent* event)
{
    TARVIK_REFUSE_UNLESS(nullptr != event, "nullptr != event", false);
    TARVIK_REFUSE_UNLESS(nullptr != watched, "nullptr != watched", false);

    // Every event of the application passes here: only the few kinds an entry reacts to are worth
    // a look at the watched object's name.
    switch (event->type()) {
    case QEvent::Resize:
        // A taller list shows more entries.
        if (watched == m_scrollArea->viewport())
            buildEntriesNearView();
        break;
    case QEvent::MouseButtonPress:
        endEditingOnPressElsewhere(watched);
        followPress(watched);
        Q_FALLTHROUGH();
    case QEvent::MouseButtonRelease:
    case QEvent::FocusOut:
    case QEvent::KeyRelease: {
        const RecordEntry::Name name = RecordEntry::parseName(watched->objectName());
        if (filterActionIcon(name, event) || filterNameEditor(name, event) || filterRenameIcon(name, event)) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::UpdateLater:
        if (dropsUnseenUpdate(watched))
            return true;
        break;
    case QEvent::Paint:
        if (watched == m_frameView)
            m_buildScheduler->notePainted();
        break;
    default:
        break;
    }
    if (filterThemeChange(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool RecordView::filterActionIcon(const RecordEntry::Name& name, QEvent* event)
{
    static const QList<QEvent::Type> eventList = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    static const QMap<WidgetRole, LIST_OPT> eventMap = {
        {WidgetRole::Delete, LIST_OPT::DELETE_RECORD},
        {WidgetRole::Play, LIST_OPT::PLAY_RECORD},
        {WidgetRole::Directory, LIST_OPT::OPEN_DIRECTORY},
        {WidgetRole::Settings, LIST_OPT::CONFIG_RECORD},
    };
    // One press at a time in the whole program: the release that follows a left press runs it.
    bool& bPressed = ProcessState::entryIconPressed();

    if (!eventMap.contains(name.role) || !eventList.contains(event->type()))
        return false;
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return false;

    if (event->type() == QEvent::MouseButtonRelease && mouse->button() != Qt::LeftButton) {
        qCInfo(lcRecord) << "Mouse release ignored, buttons:" << mouse->buttons();
        return true;
    }
    if (!completesLeftClick(mouse, &bPressed))
        return true;

    // Where the button comes up does not matter: Qt hands the release to the pressed icon.
    const QString& fileName = name.path;
    switch (eventMap.value(name.role)) {
    case LIST_OPT::DELETE_RECORD:
        slotDeleteRecordRequest(fileName);
        break;
    case LIST_OPT::PLAY_RECORD:
        slotPlayRecord(fileName);
        break;
    case LIST_OPT::OPEN_DIRECTORY:
        slotOpenLocalDirecotry(fileName);
        break;
    case LIST_OPT::CONFIG_RECORD:
        slotConfigRecord(fileName);
        break;
    }
    return true;
}

bool RecordView::dropsUnseenUpdate(QObject* watched) const
{
    // Every widget that shows asks to be painted later. Qt keeps each asking widget of the list,
    // on screen or not, and at the next paint looks at all the siblings of its entry for each:
    // with thousands of entries shown at once (an app switch) that is quadratic. A widget
    // scrolled out of sight has nothing to paint now, and is painted when it is scrolled in.
    if (!watched->isWidgetType() || watched == m_frameView)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    return m_frameView->isAncestorOf(widget) && widget->visibleRegion().isEmpty();
}

void RecordView::endEditingOnPressElsewhere(QObject* watched)
{
    // A press on a part of the list that takes no focus (a frame, a label, a gap) would leave the
    // editor open: it ends editing as a focus change does, and the press goes on as usual.
    QLineEdit* editor = m_openEditor.data();
    if (!editor || !editor->isVisible() || watched == editor || !watched->isWidgetType())
        return;
    if (!isAncestorOf(static_cast<QWidget*>(watched)))
        return;
    showNamePage(RecordEntry::parseName(editor->objectName()).path, WidgetRole::NameRow);
}

bool RecordView::isEditingName() const
{
    // A focus-out closes the editor before anything else sees it, so an editor still shown is
    // one the user is typing into.
    return m_openEditor && m_openEditor->isVisible();
}

void RecordView::setRecordInUse(std::function<bool(const QString&)> inUse)
{
    m_recordInUse = std::move(inUse);
}

bool RecordView::refusesRenameInUse(const QString& fileName)
{
    if (!m_recordInUse || !m_recordInUse(fileName))
        return false;
    qCDebug(lcRecord).noquote() << "Record in use, not renamed:" << fileName;
    TarvikPluginEvent* event = listEvent(RECORD_IN_USE);
    event->setText(fileName);
    postToHost(event);
    return true;
}

void RecordView::showNamePage(const QString& fileName, WidgetRole page)
{
    // A record that is replayed keeps its name: no editor to type a name that cannot be used.
    if (page == WidgetRole::NameEditor && refusesRenameInUse(fileName))
        return;
    const RecordEntryInfo* entry = m_entries.find(fileName);
    if (!entry)
        return;
    QStackedWidget* stack = entry->widgets.nameStack;
    QLineEdit* editor = entry->widgets.nameEditor;
    QWidget* shown = page == WidgetRole::NameEditor ? static_cast<QWidget*>(editor) : entry->widgets.nameRow;
    if (!stack || !shown)
        return;
    // Hiding the editor takes its focus, and the focus-out commits the name: a rename re-keys the
    // entry, so nothing read from it may be used past this call.
    entry = nullptr;
    stack->setCurrentWidget(shown);
    if (page == WidgetRole::NameEditor) {
        m_openEditor = editor;
        shown->setFocus();
    } else if (m_openEditor == editor) {
        m_openEditor.clear();
    }
}

bool RecordView::filterNameEditor(const RecordEntry::Name& name, QEvent* event)
{
    if (name.role != WidgetRole::NameEditor)
        return false;
    const QString& fileName = name.path;

    if (event->type() == QEvent::FocusOut) {
        // Whatever took the focus away (a click elsewhere, Return, another window) commits.
        showNamePage(fileName, WidgetRole::NameRow);
        slotChangeRecordName(fileName);
        return true;
    }
    if (event->type() != QEvent::KeyRelease)
        return false;

    // Only releases are taken, so typing still reaches the editor. Hiding the editor takes its
    // focus away, and the focus-out that follows commits the name.
    auto* key = dynamic_cast<QKeyEvent*>(event);
    if (key && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
        showNamePage(fileName, WidgetRole::NameRow);
    if (key && key->key() == Qt::Key_Escape) {
        // Back to the name the record has; the focus-out that follows finds nothing to rename.
        if (const RecordEntryInfo* entry = m_entries.find(fileName))
            entry->widgets.nameEditor->setText(RecordStore::baseName(fileName));
        showNamePage(fileName, WidgetRole::NameRow);
    }
    return true;
}

bool RecordView::filterRenameIcon(const RecordEntry::Name& name, QEvent* event)
{
    static const QList<QEvent::Type> eventList = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    bool& bPressed = ProcessState::renameIconPressed();

    if (name.role != WidgetRole::RenameIcon || !eventList.contains(event->type()))
        return false;
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return false;

    if (completesLeftClick(mouse, &bPressed))
        showNamePage(name.path, WidgetRole::NameEditor);
    return true;
}

bool RecordView::filterThemeChange(QEvent* event)
{
    if (event->type() != QEvent::Type(THEME_CHANGED))
        return false;
    auto* themeEvent = dynamic_cast<TarvikPluginEvent*>(event);
    if (!themeEvent)
        return false;
    setThemeId(themeEvent->messageType());
    emit sigThemeChanged(themeEvent->messageType());
    event->accept();
    return true;
}

void RecordView::slotChangeRecordName(const QString& fileName)
{
    // An entry not built yet has had no editor to type into: nothing to commit.
    if (const RecordEntryInfo* entry = m_entries.find(fileName)) {
        if (!entry->hasContents())
            return;
    }
    TARVIK_REFUSE_UNLESS(m_entries.infoMap().contains(fileName), "m_infoMap.contains(fileName)");
    QLineEdit* lineEdit = m_entries.infoMap().value(fileName).second;
    TARVIK_REFUSE_UNLESS(nullptr != lineEdit, "nullptr != lineEdit");
    // Leaving the editor untouched renames nothing. The editor holds at most 11 characters, so it
    // shows a longer base name cut short, and committing that would rename the record by itself.
    if (!lineEdit->isModified())
        return;

    const QString oldBase = RecordStore::baseName(fileName);
    // A replay that began while the name was typed holds the record by its path, as the host does.
    if (refusesRenameInUse(fileName)) {
        lineEdit->setText(oldBase);
        return;
    }
    const RecordStore::RenameResult result = RecordStore::renameRecord(fileName, lineEdit->text());
    switch (result.status) {
    case RecordStore::RenameResult::Unchanged:
        return;
    case RecordStore::RenameResult::Duplicate:
        postToHost(listEvent(DUPLICATED_RECORDNAME));
        lineEdit->setText(oldBase);
        return;
    case RecordStore::RenameResult::InvalidName:
    case RecordStore::RenameResult::Failed:
        // The files are where they were; so is the name.
        lineEdit->setText(oldBase);
        return;
    case RecordStore::RenameResult::Renamed:
        moveEntry(fileName, result);
        return;
    }
}

void RecordView::moveEntry(const QString& fileName, const RecordStore::RenameResult& renamed)
{
    const QString newFileName = renamed.descriptionPath;
    // An entry still listed under the new path describes a file that is gone.
    if (m_entries.contains(newFileName))
        removeEntry(newFileName);

    const RecordEntryInfo* entry = m_entries.find(fileName);
    if (!entry)
        return;
    const RecordEntryWidgets widgets = entry->widgets;
    // The entry moves to the new path with the record's key as the rename left it.
    m_entries.rekey(fileName, newFileName, renamed.packageName, renamed.tarvikId, renamed.stepFilePath);
    // Built again later (far from the screen, or after a filter), it shows the new name.
    m_entries.setShownName(newFileName, renamed.baseName);
    m_rows.rename(fileName, newFileName);
    if (m_currentPath == fileName)
        m_currentPath = newFileName;
    widgets.nameEditor->setText(renamed.baseName);
    TarvikStyle::setElidedName(widgets.nameLabel, renamed.baseName);

    // A settings panel the host holds follows its record: an Apply after the rename writes the
    // renamed description, with what the user has set in it so far.
    if (RecordConfigDialog* panel = g_viewMap.take(fileName)) {
        panel->followRename(newFileName);
        g_viewMap.insert(newFileName, panel);
    }
}
