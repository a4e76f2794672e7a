// RecordView: the entries (building, adding, removing), refresh() and reading descriptions.
#include "ui/recordview.h"

#include "entrylook.h"
#include "record/logging.h"
#include "record/recorddescription.h"
#include "record/recordstore.h"
#include "ui/entrybuildscheduler.h"
#include "ui/recordlistlayout.h"
#include "style/tarvikUIStyle.h"

#include <QtCore/QDebug>
#include <QtGui/QPixmap>
#include <QtGui/QPixmapCache>
#include <QtWidgets/QFrame>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

const int spacerHeight = 8;

QVBoxLayout* entryLayout(QFrame* frame, QWidget* spacer)
{
    auto* entry = new RecordEntryLayout;
    entry->addWidget(frame);
    entry->addWidget(spacer);
    return entry;
}

} // namespace

QPixmap RecordView::iconPixmap(const QString& path, const QSize& size)
{
    // Every entry shows the same few icons at the same size; scaling them once keeps building
    // thousands of entries cheap, and the copies share one image. Qt's cache goes with the
    // application, so no pixmap outlives it; the prefix keeps the host's own entries apart.
    const QString key = QStringLiteral("tarvik-record:%1@%2x%3").arg(path).arg(size.width()).arg(size.height());
    QPixmap scaledIcon;
    if (QPixmapCache::find(key, &scaledIcon))
        return scaledIcon;
    scaledIcon = TarvikStyle::iconPixmap(path, size);
    QPixmapCache::insert(key, scaledIcon);
    return scaledIcon;
}

QFrame* RecordView::makeRecordItem(const RecordStore::RecordSummary& record, const QString& name)
{
    const QString& fileName = record.descriptionPath;
    // A description listed under another key (its package or instance changed on disk, or a new
    // record took the path of one that went unnoticed) is replaced, never listed twice: the
    // second entry would answer for a record the registries no longer know.
    if (m_entries.contains(fileName)) {
        qCDebug(lcRecord).noquote() << "Replacing the entry of" << fileName;
        removeEntry(fileName);
    }

    // The frame alone, at its full size, so the list is laid out as if every entry were whole;
    // what it holds is built by buildEntryContents() once the entry comes near the screen.
    QFrame* frame = m_entryBuilder.makeFrame(m_frameView, font());

    RecordEntryInfo entry;
    entry.widgets.frame = frame;
    entry.text.shownName = name;
    entry.text.dateTime = record.dateTime;
    entry.text.width = record.width;
    entry.text.height = record.height;
    entry.packageName = record.packageName;
    entry.tarvikId = record.tarvikId;
    entry.stepFilePath = record.stepFilePath;
    m_entries.add(fileName, entry);
    return frame;
}

void RecordView::buildEntryContents(const QString& fileName)
{
    const RecordEntryInfo* listed = m_entries.find(fileName);
    if (!listed || listed->hasContents())
        return;
    QFrame* frame = listed->widgets.frame;
    const RecordEntryText text = listed->text;
    listed = nullptr;

    const RecordEntryWidgets w = m_entryBuilder.buildContents(frame, RecordStore::baseName(fileName), text, font());
    m_entries.addContents(fileName, w);
    if (m_themeChanged)
        m_entryBuilder.applyTextColour(w);
    if (frame->isVisible())
        RecordEntryBuilder::showBuilt(frame, w);
}

void RecordView::finishEntry(const QString& fileName)
{
    buildEntryContents(fileName);
    const RecordEntryInfo* entry = m_entries.find(fileName);
    if (entry && m_awaitingRepolish.remove(entry->widgets.frame))
        m_entryBuilder.repolish(entry->widgets);
}

void RecordView::buildEntriesNearView()
{
    m_buildScheduler->buildNearView();
}

QFrame* RecordView::prepareEntryFrame(const RecordStore::RecordSummary& record, const QString& shownName)
{
    QFrame* frame = makeRecordItem(record, shownName);
    // Its look comes from the list's shared style sheet, by class and the property white.
    TarvikStyle::setWhite(frame, m_themeId);
    return frame;
}

QWidget* RecordView::makeSpacer(QFrame* frame)
{
    auto* spacer = new QWidget(m_frameView);
    spacer->setFixedWidth(frame->width());
    spacer->setFixedHeight(spacerHeight);
    TarvikStyle::setWhite(spacer, m_themeId);
    m_entries.addSpacer(RecordEntry::parseName(frame->objectName()).path, spacer);
    return spacer;
}

void RecordView::populate()
{
    // Made oldest first and listed newest first. Qt looks, for every widget it repaints or moves
    // on screen, at the siblings made after its own ancestor: the entries at the top of the list
    // (and those added later, which go there too) come last, so that look stays short.
    const QVector<RecordStore::RecordSummary> records = RecordStore::scanRecordDirectory();
    QVector<QVBoxLayout*> entries(records.size());
    for (int i = records.size() - 1; i >= 0; --i) {
        QFrame* frame = prepareEntryFrame(records.at(i), records.at(i).shownName());
        QWidget* spacer = makeSpacer(frame);
        entries[i] = entryLayout(frame, spacer);
    }
    for (QVBoxLayout* entry : qAsConst(entries))
        m_listLayout->addLayout(entry);
}

void RecordView::addItemWidget(QFrame* frame)
{
    if (!frame)
        return;
    const RecordEntry::Name name = RecordEntry::parseName(frame->objectName());
    if (m_entries.isListed(name.path, name.packageName, name.tarvikId))
        return;
    qCDebug(lcRecord).noquote() << QStringLiteral("Add widget: ") + frame->objectName();
    m_stackedWidget->setCurrentWidget(m_scrollArea);
    QWidget* spacer = makeSpacer(frame);
    // Every entry below moves: that happens once. Qt would show the new entry a moment later by
    // itself, and each of its two widgets shown in a list on screen lays the whole list out again;
    // with the layout off while it goes in, the one pass of layOutOnce() places it.
    m_listLayout->setEnabled(false);
    m_listLayout->insertLayout(0, entryLayout(frame, spacer));
    if (m_frameView->isVisible()) {
        for (QWidget* widget : {static_cast<QWidget*>(frame), spacer}) {
            if (!widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
                widget->show();
        }
    }
    m_listLayout->setEnabled(true);
    if (m_addingMany)
        return;
    layOutOnce();
    buildEntriesNearView();
}

void RecordView::endAddingMany(bool added)
{
    // One layout pass for all the records just added: a pass each would move every entry below
    // each of them.
    m_addingMany = false;
    if (!added)
        return;
    layOutOnce();
    buildEntriesNearView();
}

void RecordView::layOutOnce()
{
    // The entries' places do not depend on the list's height: laid out first, they stay where
    // they are when adjustSize() then fits the list to them.
    m_listLayout->activate();
    m_frameView->adjustSize();
}

void RecordView::removeEntry(const QString& fileName)
{
    const RecordEntryWidgets widgets = m_entries.forget(fileName);
    QFrame* frame = widgets.frame;
    if (!frame)
        return;
    QWidget* spacer = widgets.spacer;
    m_awaitingRepolish.remove(frame);

    for (int i = 0; i < m_listLayout->count(); ++i) {
        QLayout* entry = m_listLayout->itemAt(i)->layout();
        if (entry && entry->indexOf(frame) >= 0) {
            delete m_listLayout->takeAt(i);
            break;
        }
    }
    // Out of the list at once, deleted later: a refresh() before the deferred deletion must not
    // show a removed entry again, and the caller may sit in one of the entry's own handlers.
    for (QWidget* widget : {static_cast<QWidget*>(frame), spacer}) {
        if (!widget)
            continue;
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    // The entries below move up, some of them into reach.
    buildEntriesNearView();
}

bool RecordView::isShownFor(const QString& packageName) const
{
    // The record's own app, exactly: "com.a" in front shows neither "com.ab" nor a record whose
    // path happens to hold the text.
    return m_packageName.isEmpty() || packageName == m_packageName;
}

void RecordView::refresh()
{
    const QVector<RecordStore::RecordSummary> records = RecordStore::scanRecordDirectory();
    m_addingMany = true;
    bool added = false;
    for (const RecordStore::RecordSummary& record : records) {
        if (m_entries.isListed(record.descriptionPath, record.packageName, record.tarvikId))
            continue;
        emit sigAddItemWidget(prepareEntryFrame(record, record.shownName()));
        added = true;
    }
    endAddingMany(added);
    applyFilter();
}

void RecordView::applyFilter()
{
    QVector<QWidget*> toShow;
    QVector<QWidget*> toHide;
    for (const RecordEntryInfo& entry : m_entries.entries()) {
        const bool shown = isShownFor(entry.packageName);
        for (QWidget* widget : {static_cast<QWidget*>(entry.widgets.frame), entry.widgets.spacer}) {
            if (!widget)
                continue;
            if (shown) {
                // Only what was hidden needs showing; every other entry shows with the list.
                if (RecordEntry::isHiddenForGood(widget))
                    toShow.append(widget);
            } else {
                qCDebug(lcRecord).noquote() << widget->objectName();
                if (!RecordEntry::isHiddenForGood(widget))
                    toHide.append(widget);
            }
        }
    }
    if (toShow.isEmpty() && toHide.isEmpty())
        return;

    // Hidden, the list would take the focus from a name being typed and commit it half typed:
    // then the entries come and go in sight.
    const bool listVisible = m_frameView->isVisible();
    if (!listVisible || isEditingName()) {
        setEntriesVisible(toHide, toShow);
        buildEntriesNearView();
        return;
    }
    // Each entry shown in a list on screen lays the whole list out again, which makes an app
    // switch quadratic in the number of records: the list is out of sight while entries come and
    // go, and is laid out once, still out of sight, before it shows again.
    m_frameView->hide();
    setEntriesVisible(toHide, toShow);
    buildEntriesNearView();
    layOutOnce();
    m_frameView->show();
}

void RecordView::setEntriesVisible(const QVector<QWidget*>& toHide, const QVector<QWidget*>& toShow)
{
    for (QWidget* widget : toHide)
        widget->hide();
    for (QWidget* widget : toShow)
        widget->show();
}

QByteArray RecordView::readJson(const QString& path) const
{
    return RecordDescription::readBytes(path);
}

QJsonDocument RecordView::readJsonFromFile(const QString& path) const
{
    // The same reader the scan uses, so the list and the replay runs judge a file alike.
    return RecordDescription::readDocument(path);
}
