// RecordView: clicks on an entry's icons, the inline name editor and renaming.
//
// The view filters the whole application, so it knows an entry's widgets by their object names
// alone: "<P>#play", "<P>#lineEdit" and so on, with P the record's description path. P is what
// comes before the name's last "#": a record whose own name holds a "#" is still found, and no
// shorter prefix of its path (which could name another record) is ever acted on.
#include "ui/recordview.h"

#include "interface.h"
#include "record/precondition.h"
#include "record/recordstore.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QDebug>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>

#include <algorithm>

namespace {

const QString editorSuffix = QStringLiteral("#lineEdit");
const QString renameIconSuffix = QStringLiteral("#editor");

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

    // Every event of the application passes here; only named entry widgets carry a "#".
    const QString name = watched->objectName();
    if (name.contains(QLatin1Char('#'))) {
        if (filterActionIcon(name, event) || filterNameEditor(name, event) || filterRenameIcon(name, event)) {
            event->accept();
            return true;
        }
    }
    if (filterThemeChange(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool RecordView::filterActionIcon(const QString& objectName, QEvent* event)
{
    static const QStringList suffixList = {QStringLiteral("#del"), QStringLiteral("#play"), QStringLiteral("#dir"),
                                           QStringLiteral("#config")};
    static const QList<QEvent::Type> eventList = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    static const QMap<QString, LIST_OPT> eventMap = {
        {QStringLiteral("del"), LIST_OPT::DELETE_RECORD},
        {QStringLiteral("play"), LIST_OPT::PLAY_RECORD},
        {QStringLiteral("dir"), LIST_OPT::OPEN_DIRECTORY},
        {QStringLiteral("config"), LIST_OPT::CONFIG_RECORD},
    };
    // One press at a time in the whole program: the release that follows a left press runs it.
    static bool bPressed = false;

    const bool applies = std::any_of(suffixList.cbegin(), suffixList.cend(),
                                     [&](const QString& suffix) { return objectName.contains(suffix); });
    if (!applies)
        return false;
    const int separator = objectName.lastIndexOf(QLatin1Char('#'));
    const QString fileName = objectName.left(separator);
    const QString op = objectName.mid(separator + 1);
    if (fileName.isEmpty() || op.isEmpty())
        return false;
    if (!eventList.contains(event->type()) || !eventMap.contains(op))
        return false;
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return false;

    if (event->type() == QEvent::MouseButtonRelease && mouse->button() != Qt::LeftButton) {
        qInfo() << "Mouse release ignored, buttons:" << mouse->buttons();
        return true;
    }
    if (!completesLeftClick(mouse, &bPressed))
        return true;

    // Where the button comes up does not matter: Qt hands the release to the pressed icon.
    switch (eventMap.value(op)) {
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

void RecordView::showNamePage(const QString& fileName, const QString& pageName)
{
    QFrame* frame = m_frameMap.value(fileName);
    if (!frame)
        return;
    auto* stack = frame->findChild<QStackedWidget*>(QStringLiteral("StackWidget#") + fileName);
    auto* page = frame->findChild<QWidget*>(pageName);
    if (!stack || !page)
        return;
    stack->setCurrentWidget(page);
    if (pageName.endsWith(editorSuffix))
        page->setFocus();
}

bool RecordView::filterNameEditor(const QString& objectName, QEvent* event)
{
    static const QList<QEvent::Type> eventList = {QEvent::FocusOut, QEvent::KeyRelease};

    if (!objectName.endsWith(editorSuffix) || !eventList.contains(event->type()))
        return false;
    const QString fileName = objectName.left(objectName.size() - editorSuffix.size());
    const QString nameRow = QStringLiteral("WidgetRecord#") + fileName;

    if (event->type() == QEvent::FocusOut) {
        // Whatever took the focus away (a click elsewhere, Return, another window) commits.
        showNamePage(fileName, nameRow);
        slotChangeRecordName(fileName);
        return true;
    }

    // Only releases are taken, so typing still reaches the editor. Hiding the editor takes its
    // focus away, and the focus-out that follows commits the name.
    auto* key = dynamic_cast<QKeyEvent*>(event);
    if (key && !fileName.isEmpty() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
        showNamePage(fileName, nameRow);
    return true;
}

bool RecordView::filterRenameIcon(const QString& objectName, QEvent* event)
{
    static const QList<QEvent::Type> eventList = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    static bool bPressed = false;

    if (!objectName.endsWith(renameIconSuffix) || !eventList.contains(event->type()))
        return false;
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return false;

    if (completesLeftClick(mouse, &bPressed)) {
        const QString fileName = objectName.left(objectName.size() - renameIconSuffix.size());
        showNamePage(fileName, fileName + editorSuffix);
    }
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
    TARVIK_REFUSE_UNLESS(m_infoMap.contains(fileName), "m_infoMap.contains(fileName)");
    QLineEdit* lineEdit = m_infoMap.value(fileName).second;
    TARVIK_REFUSE_UNLESS(nullptr != lineEdit, "nullptr != lineEdit");
    // Leaving the editor untouched renames nothing. The editor holds at most 11 characters, so it
    // shows a longer base name cut short, and committing that would rename the record by itself.
    if (!lineEdit->isModified())
        return;

    const QString oldBase = RecordStore::baseName(fileName);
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
    if (m_frameMap.contains(newFileName))
        removeEntry(newFileName);

    QFrame* frame = m_frameMap.take(fileName);
    const QPair<QLabel*, QLineEdit*> info = m_infoMap.take(fileName);
    QLabel* settings = m_listSetting.take(fileName);
    m_stepFileMap.remove(fileName);
    m_frameMap.insert(newFileName, frame);
    m_infoMap.insert(newFileName, info);
    m_listSetting.insert(newFileName, settings);
    m_stepFileMap.insert(newFileName, renamed.stepFilePath);

    QWidget* spacer = m_widgetFrameMap.take(frame->objectName() + QStringLiteral("#widget"));

    const QString prefixed[] = {QStringLiteral("StackWidget#"), QStringLiteral("WidgetRecord#"),
                                QStringLiteral("DateTime#"), QStringLiteral("Resolution#")};
    const QString suffixed[] = {editorSuffix, renameIconSuffix, QStringLiteral("#play"), QStringLiteral("#dir"),
                                QStringLiteral("#del"), QStringLiteral("#config"), QStringLiteral("#labelRecordName")};
    for (const QString& prefix : prefixed) {
        if (QWidget* child = frame->findChild<QWidget*>(prefix + fileName))
            child->setObjectName(prefix + newFileName);
    }
    for (const QString& suffix : suffixed) {
        if (QWidget* child = frame->findChild<QWidget*>(fileName + suffix))
            child->setObjectName(newFileName + suffix);
    }

    info.second->setText(renamed.baseName);
    info.first->setText(renamed.baseName);

    RecordStore::RecordSummary keyed;
    keyed.descriptionPath = newFileName;
    keyed.packageName = renamed.packageName;
    keyed.tarvikId = renamed.tarvikId;
    frame->setObjectName(keyed.frameName());
    // The spacer keeps its old object name; it is found by its key.
    if (spacer)
        m_widgetFrameMap.insert(keyed.listKey(), spacer);

    // The old path is gone, and the rename rewrote the new one: watch the file that is there now.
    m_fileSysWatcher.removePath(fileName);
    m_fileSysWatcher.addPath(newFileName);
}
