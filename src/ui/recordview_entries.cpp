// RecordView: the entries (rows, building near the screen, adding, removing), refresh() and
// reading descriptions.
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
#include <QtWidgets/QApplication>
#include <QtGui/QPixmapCache>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QScrollBar>

namespace {

const int spacerHeight = 8;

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

void RecordView::registerRecord(const RecordStore::RecordSummary& record, const QString& name)
{
    const QString& fileName = record.descriptionPath;
    // A description listed under another key (its package or instance changed on disk, or a new
    // record took the path of one that went unnoticed) is replaced, never listed twice: the
    // second entry would answer for a record the registries no longer know.
    if (m_entries.contains(fileName)) {
        qCDebug(lcRecord).noquote() << "Replacing the entry of" << fileName;
        removeEntry(fileName);
    }

    RecordEntryInfo entry;
    entry.text.shownName = name;
    entry.text.dateTime = record.dateTime;
    entry.text.width = record.width;
    entry.text.height = record.height;
    entry.packageName = record.packageName;
    entry.tarvikId = record.tarvikId;
    entry.stepFilePath = record.stepFilePath;
    m_entries.add(fileName, entry);
}

QFrame* RecordView::makeRecordItem(const RecordStore::RecordSummary& record, const QString& name)
{
    registerRecord(record, name);
    // The frame alone, at its full size; what it holds is built by buildEntryContents() once the
    // entry is in the list and near the screen.
    QFrame* frame = m_entryBuilder.makeFrame(m_frameView, font());
    m_entries.attach(record.descriptionPath, frame);
    return frame;
}

void RecordView::buildEntryContents(const QString& fileName)
{
    const RecordEntryInfo* listed = m_entries.find(fileName);
    if (!listed || !listed->hasWidgets() || listed->hasContents())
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

void RecordView::buildEntryFrame(const QString& fileName)
{
    const RecordRows::Shows shows = m_rows.showsOf(fileName);
    const RecordEntryInfo* entry = m_entries.find(fileName);
    if (!entry || shows == RecordRows::Shows::Nothing)
        return;
    if (!entry->hasWidgets()) {
        QFrame* frame = m_entryBuilder.makeFrame(m_frameView, font());
        TarvikStyle::setWhite(frame, m_themeId);
        m_entries.attach(fileName, frame);
    }
    entry = m_entries.find(fileName);
    QFrame* frame = entry->widgets.frame;
    QWidget* spacer = entry->widgets.spacer ? entry->widgets.spacer : makeSpacer(fileName, frame);
    placeEntry(fileName, m_listLayout->contentsRect());
    // A record of another app handed over hidden keeps only its spacer in sight until the next
    // filter. Widgets made inside a list on screen are shown here, not by Qt a moment later: each
    // of them shown then would lay the list out again.
    if (shows == RecordRows::Shows::SpacerOnly)
        frame->hide();
    if (!m_frameView->isVisible())
        return;
    if (shows == RecordRows::Shows::Whole && !RecordEntry::isHiddenForGood(frame))
        frame->show();
    if (!RecordEntry::isHiddenForGood(spacer))
        spacer->show();
}

void RecordView::finishEntry(const QString& fileName)
{
    buildEntryFrame(fileName);
    if (m_rows.showsOf(fileName) == RecordRows::Shows::Whole)
        buildEntryContents(fileName);
    const RecordEntryInfo* entry = m_entries.find(fileName);
    if (entry && entry->hasWidgets() && m_awaitingRepolish.remove(entry->widgets.frame))
        m_entryBuilder.repolish(entry->widgets);
    // The current entry built again after it was scrolled away gets its focus frame back.
    if (fileName == m_currentPath)
        showFocusRing();
}

bool RecordView::isUnfinished(const QString& fileName) const
{
    const RecordEntryInfo* entry = m_entries.find(fileName);
    if (!entry)
        return false;
    if (!entry->hasWidgets() || !entry->widgets.spacer || m_awaitingRepolish.contains(entry->widgets.frame))
        return true;
    return m_rows.showsOf(fileName) == RecordRows::Shows::Whole && !entry->hasContents();
}

RecordRows::Geometry RecordView::rowGeometry() const
{
    const qreal f = ComputerInfo::getPrimaryScreenPixelRatioEx();
    RecordRows::Geometry geometry;
    geometry.top = m_listLayout->contentsMargins().top();
    geometry.spacerHeight = spacerHeight;
    geometry.wholeHeight = TarvikStyle::scaled(EntryLook::frameHeight, f) + spacerHeight;
    return geometry;
}

QStringList RecordView::unfinishedBetween(int top, int bottom, int limit) const
{
    // Rows have fixed heights, so their places follow from the rows alone: no layout pass is
    // needed (nor waited for) to know which ones are near.
    QStringList unfinished;
    const RecordRows::Geometry geometry = rowGeometry();
    const int count = m_rows.shownCount();
    for (int i = qMax(0, m_rows.shownIndexAt(top, geometry)); i < count && unfinished.size() < limit; ++i) {
        if (m_rows.topOf(i, geometry) > bottom)
            break;
        if (!m_rows.meets(i, top, bottom, geometry))
            continue;
        const QString path = m_rows.shownAt(i);
        if (isUnfinished(path))
            unfinished.append(path);
    }
    return unfinished;
}

void RecordView::placeEntries(const QRect& inner)
{
    for (auto it = m_entries.frameMap().constBegin(); it != m_entries.frameMap().constEnd(); ++it)
        placeEntry(it.key(), inner);
}

void RecordView::placeEntry(const QString& fileName, const QRect& inner)
{
    const RecordEntryInfo* entry = m_entries.find(fileName);
    const int row = m_rows.shownIndexOf(fileName);
    if (!entry || !entry->hasWidgets() || row < 0)
        return;
    RecordRows::Geometry geometry = rowGeometry();
    geometry.top = inner.top();
    const int y = m_rows.topOf(row, geometry);
    QFrame* frame = entry->widgets.frame;
    if (frame->pos() != QPoint(inner.x(), y))
        frame->move(inner.x(), y);
    if (QWidget* spacer = entry->widgets.spacer) {
        const bool spacerOnly = m_rows.showsOf(fileName) == RecordRows::Shows::SpacerOnly;
        const QPoint below(inner.x(), spacerOnly ? y : y + frame->height());
        if (spacer->pos() != below)
            spacer->move(below);
    }
}

bool RecordView::keepsWidgets(const QString& fileName) const
{
    // Letting go of an editor being typed into would lose what is typed.
    const RecordEntryInfo* entry = m_entries.find(fileName);
    return entry && isEditingName() && entry->widgets.nameEditor == m_openEditor.data();
}

void RecordView::releaseEntry(const QString& fileName)
{
    if (keepsWidgets(fileName))
        return;
    const RecordEntryWidgets widgets = m_entries.release(fileName);
    if (!widgets.frame)
        return;
    m_awaitingRepolish.remove(widgets.frame);
    discardWidgets(widgets);
}

void RecordView::releaseOutOfReach()
{
    // Kept a screen further than they are built, so scrolling to and fro at the edge of the reach
    // does not build and let go of the same entries again and again.
    const int viewportHeight = m_scrollArea->viewport()->height();
    const int keep = EntryBuildScheduler::reachPixels(ComputerInfo::getPrimaryScreenPixelRatioEx()) + viewportHeight;
    const int top = m_scrollArea->verticalScrollBar()->value() - keep;
    const int bottom = m_scrollArea->verticalScrollBar()->value() + viewportHeight + keep;
    const RecordRows::Geometry geometry = rowGeometry();
    const QStringList built = m_entries.frameMap().keys();
    for (const QString& path : built) {
        const int row = m_rows.shownIndexOf(path);
        if (row < 0 || !m_rows.meets(row, top, bottom, geometry))
            releaseEntry(path);
    }
}

void RecordView::discardWidgets(const RecordEntryWidgets& w)
{
    // Nameless, nothing of it is found again by name, nor acted on by the event filter, before it
    // is deleted.
    for (QWidget* named :
         {static_cast<QWidget*>(w.frame), w.spacer, static_cast<QWidget*>(w.nameStack), w.nameRow,
          static_cast<QWidget*>(w.nameLabel), static_cast<QWidget*>(w.nameEditor), static_cast<QWidget*>(w.renameIcon),
          static_cast<QWidget*>(w.date), static_cast<QWidget*>(w.resolution), static_cast<QWidget*>(w.play),
          static_cast<QWidget*>(w.directory), static_cast<QWidget*>(w.remove), static_cast<QWidget*>(w.settings)}) {
        if (named)
            named->setObjectName(QString());
    }
    // The focus goes to the list itself: hidden with the focus inside, the entry would hand it to
    // the next entry in the chain, and the scroll area would scroll to that one.
    QWidget* focus = QApplication::focusWidget();
    if (w.frame && focus && w.frame->isAncestorOf(focus))
        setFocus(Qt::OtherFocusReason);
    for (QWidget* widget : {static_cast<QWidget*>(w.frame), w.spacer}) {
        if (!widget)
            continue;
        widget->hide();
        widget->deleteLater();
    }
}

void RecordView::buildEntriesNearView()
{
    releaseOutOfReach();
    m_buildScheduler->buildNearView();
}

QFrame* RecordView::prepareEntryFrame(const RecordStore::RecordSummary& record, const QString& shownName)
{
    QFrame* frame = makeRecordItem(record, shownName);
    // Its look comes from the list's shared style sheet, by class and the property white.
    TarvikStyle::setWhite(frame, m_themeId);
    return frame;
}

QWidget* RecordView::makeSpacer(const QString& fileName, QFrame* frame)
{
    auto* spacer = new QWidget(m_frameView);
    spacer->setFixedWidth(frame->width());
    spacer->setFixedHeight(spacerHeight);
    TarvikStyle::setWhite(spacer, m_themeId);
    m_entries.addSpacer(fileName, spacer);
    return spacer;
}

void RecordView::populate()
{
    // Oldest first, each above the ones before: the newest ends up at the top. No widgets yet:
    // the entries near the screen get theirs once the list is laid out.
    const QVector<RecordStore::RecordSummary> records = RecordStore::scanRecordDirectory();
    for (int i = records.size() - 1; i >= 0; --i) {
        const RecordStore::RecordSummary& record = records.at(i);
        registerRecord(record, record.shownName());
        m_entries.setListed(record.descriptionPath);
        m_rows.insertTop(record.descriptionPath, RecordRows::Shows::Whole);
    }
}

void RecordView::addItemWidget(QFrame* frame)
{
    if (!frame)
        return;
    const RecordEntry::Name name = RecordEntry::parseName(frame->objectName());
    const RecordEntryInfo* entry = m_entries.find(name.path);
    if (!entry || entry->widgets.frame != frame) {
        qCWarning(lcRecord).noquote() << "Not an entry prepared by this list:" << frame->objectName();
        return;
    }
    if (m_entries.isListed(name.path, name.packageName, name.tarvikId))
        return;
    qCDebug(lcRecord).noquote() << QStringLiteral("Add widget: ") + frame->objectName();
    m_stackedWidget->setCurrentWidget(m_scrollArea);
    const bool hidden = RecordEntry::isHiddenForGood(frame);
    m_rows.insertTop(name.path, hidden ? RecordRows::Shows::SpacerOnly : RecordRows::Shows::Whole);
    m_entries.setListed(name.path);
    if (m_changingMany) {
        // Where the run's records end up is known once all of them are in: the ones that land
        // near the screen are built then.
        releaseEntry(name.path);
        return;
    }
    buildEntryFrame(name.path);
    layOutOnce();
    buildEntriesNearView();
}

void RecordView::endChangingMany(bool changed)
{
    // One layout pass for all the records just added or removed: a pass each would move every
    // entry below each of them.
    m_changingMany = false;
    if (!changed)
        return;
    layOutOnce();
    buildEntriesNearView();
}

void RecordView::layOutOnce()
{
    const qreal f = ComputerInfo::getPrimaryScreenPixelRatioEx();
    const int entryWidth = m_rows.shownCount() > 0 ? TarvikStyle::scaled(EntryLook::frameWidth, f) : 0;
    m_listLayout->setContentSize(entryWidth, m_rows.totalHeight(rowGeometry()));
    // The entries' places do not depend on the list's height: laid out first, they stay where
    // they are when adjustSize() then fits the list to them.
    m_listLayout->activate();
    m_frameView->adjustSize();
}

void RecordView::removeEntry(const QString& fileName)
{
    if (!m_entries.contains(fileName))
        return;
    const RecordEntryWidgets widgets = m_entries.forget(fileName);
    m_rows.remove(fileName);
    if (widgets.frame) {
        m_awaitingRepolish.remove(widgets.frame);
        discardWidgets(widgets);
    }
    if (m_changingMany)
        return;
    // The entries below move up, some of them into reach.
    layOutOnce();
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
    m_changingMany = true;
    bool added = false;
    for (const RecordStore::RecordSummary& record : records) {
        if (m_entries.isListed(record.descriptionPath, record.packageName, record.tarvikId))
            continue;
        emit sigAddItemWidget(prepareEntryFrame(record, record.shownName()));
        added = true;
    }
    endChangingMany(added);
    applyFilter();
}

void RecordView::applyFilter()
{
    const bool changed = m_rows.setEachShows([this](const QString& path) {
        const RecordEntryInfo* entry = m_entries.find(path);
        return entry && isShownFor(entry->packageName) ? RecordRows::Shows::Whole : RecordRows::Shows::Nothing;
    });
    if (!changed)
        return;
    const QStringList built = m_entries.frameMap().keys();
    for (const QString& path : built) {
        const RecordEntryInfo* entry = m_entries.find(path);
        if (!entry || !entry->hasWidgets())
            continue;
        QFrame* frame = entry->widgets.frame;
        if (m_rows.showsOf(path) == RecordRows::Shows::Nothing) {
            // Out of sight first: a name being typed there is committed by the focus-out, as
            // when the entry was only hidden. The widgets go with the others out of reach.
            for (QWidget* widget : {static_cast<QWidget*>(frame), entry->widgets.spacer}) {
                if (widget)
                    widget->hide();
            }
            continue;
        }
        // Handed over hidden (another app's), it shows with its app; in a list not shown yet it
        // shows with the list.
        if (RecordEntry::isHiddenForGood(frame))
            frame->show();
    }
    layOutOnce();
    buildEntriesNearView();
}

QStringList RecordView::listedEntries() const
{
    return m_rows.paths();
}

QStringList RecordView::shownEntries() const
{
    return m_rows.wholePaths();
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
