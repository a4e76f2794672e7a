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
#include <QtCore/QHash>
#include <QtGui/QPixmap>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

const int nameMaxLength = 11;
const int spacerHeight = 8;

QLabel* greyLabel(const QString& text, QWidget* parent, const QFont& font, const QSize& size)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setScaledContents(true);
    label->setFixedSize(size);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(QStringLiteral("#999999")));
    label->setPalette(palette);
    return label;
}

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
    // thousands of entries cheap, and the copies share one image.
    static QHash<QString, QPixmap> scaledIcons;
    const QString key = QStringLiteral("%1@%2x%3").arg(path).arg(size.width()).arg(size.height());
    auto it = scaledIcons.constFind(key);
    if (it != scaledIcons.constEnd())
        return it.value();
    const QPixmap scaledIcon = TarvikStyle::iconPixmap(path, size);
    scaledIcons.insert(key, scaledIcon);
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

    using namespace EntryLook;
    const qreal f = ComputerInfo::getPrimaryScreenPixelRatioEx();

    // The frame alone, at its full size, so the list is laid out as if every entry were whole;
    // what it holds is built by buildEntryContents() once the entry comes near the screen.
    auto* frame = new QFrame(m_frameView);
    frame->setFont(TarvikStyle::pixelFont(font(), TarvikStyle::TextPixels, f));
    frame->setFixedSize(scaledSize(frameWidth, frameHeight, f));
    // A new frame has no frame already; setting it anyway asks the style for the frame's
    // margins, which under the list's style sheet costs as much as the rest of the frame.
    if (frame->frameShape() != QFrame::NoFrame)
        frame->setFrameShape(QFrame::NoFrame);
    QPalette framePalette = frame->palette();
    framePalette.setColor(QPalette::Window, themeValue(FrameColourColumn).value<QColor>());
    frame->setPalette(framePalette);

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

    using TarvikStyle::scaled;
    using namespace EntryLook;
    const qreal f = ComputerInfo::getPrimaryScreenPixelRatioEx();
    const QString base = RecordStore::baseName(fileName);
    const QSize iconSize = scaledSize(iconSide, iconSide, f);
    const QSize fieldSize = scaledSize(nameWidth, nameHeight, f);
    // The entry's own font sizes, whatever the host's font. Set on every widget that shows text
    // (not only inherited from the frame): a widget with a style sheet of its own takes the
    // application's font again when a theme change re-polishes it.
    const QFont textFont = TarvikStyle::pixelFont(font(), TarvikStyle::TextPixels, f);
    const QFont detailFont = TarvikStyle::pixelFont(font(), TarvikStyle::DetailPixels, f);
    RecordEntryWidgets w;

    // Layouts are filled first and set on their widgets last: a layout in place asks for a
    // relayout by a posted event, and with thousands of widgets waiting to be polished every
    // posted event costs a walk through all of them.
    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(1, scaled(resolutionColumnWidth, f));
    const int margin = scaled(gridMargin, f);
    grid->setContentsMargins(margin, margin, margin, margin);
    grid->setHorizontalSpacing(scaled(gridColumnSpacing, f));
    grid->setVerticalSpacing(scaled(gridRowSpacing, f));

    auto* nameStack = new QStackedWidget(frame);
    w.nameStack = nameStack;
    nameStack->setMinimumSize(scaledSize(nameRowWidth, nameHeight, f));

    auto* editor = new QLineEdit(nameStack);
    w.nameEditor = editor;
    editor->setText(base);
    editor->setMaxLength(nameMaxLength);
    editor->setFocusPolicy(Qt::StrongFocus);
    editor->setAccessibleName(tr("Record name"));
    editor->setFixedSize(fieldSize);
    editor->setFont(textFont);
    TarvikStyle::setWhite(editor, m_themeId);
    editor->installEventFilter(this);

    auto* nameRow = new QWidget(nameStack);
    w.nameRow = nameRow;
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setFixedWidth(scaled(nameRowWidth, f));
    auto* rowLayout = new QHBoxLayout;
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);

    // The display name is only the first text: the list shows file names, which are what a
    // rename changes.
    auto* nameLabel = new QLabel(text.shownName, nameRow);
    w.nameLabel = nameLabel;
    nameLabel->setFont(textFont);
    nameLabel->setScaledContents(true);
    nameLabel->setFocusPolicy(Qt::NoFocus);
    nameLabel->setFixedSize(fieldSize);
    nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    nameLabel->setContentsMargins(0, 0, 0, 0);
    // A name too long for the label is cut in the middle and shows whole in the tool tip.
    TarvikStyle::setElidedName(nameLabel, base);
    TarvikStyle::setWhite(nameLabel, m_themeId);

    auto* renameIcon = new QLabel(nameRow);
    w.renameIcon = renameIcon;
    renameIcon->setFixedSize(iconSize);
    renameIcon->setPixmap(iconPixmap(QStringLiteral(":/edit@2x"), iconSize));
    renameIcon->setFocusPolicy(Qt::NoFocus);
    renameIcon->setToolTip(tr("修改录制名字"));
    renameIcon->installEventFilter(this);

    rowLayout->addWidget(nameLabel);
    rowLayout->addSpacing(scaled(renameSpacing, f));
    rowLayout->addWidget(renameIcon);
    rowLayout->addStretch();
    nameRow->setLayout(rowLayout);

    nameStack->addWidget(editor);
    nameStack->addWidget(nameRow);
    nameStack->setCurrentWidget(nameRow);

    w.date = greyLabel(text.dateTime, frame, detailFont, detailSize(dateWidth, detailFont, f));
    w.resolution = greyLabel(QStringLiteral("%1*%2").arg(text.width).arg(text.height), frame, detailFont,
                             detailSize(resolutionWidth, detailFont, f));

    auto actionIcon = [&](const QString& pixmap, const QString& toolTip) {
        auto* icon = new QLabel(frame);
        icon->setFixedSize(iconSize);
        icon->setPixmap(iconPixmap(pixmap, iconSize));
        icon->setToolTip(toolTip);
        icon->installEventFilter(this);
        return icon;
    };
    w.play = actionIcon(QStringLiteral(":/run@2x"), tr("播放该脚本"));
    w.directory = actionIcon(QStringLiteral(":/directory@2x"), tr("打开脚本所在目录"));
    w.remove = actionIcon(QStringLiteral(":/delete@2x"), tr("删除该脚本"));
    w.settings = actionIcon(themeValue(SettingsIconColumn).toString(), tr("修改播放设置"));

    // Name above date and resolution; the icons beside both, centred in their height. (Icons in
    // a row of their own between the two would need 64 px of the frame's 60.)
    grid->addWidget(nameStack, 0, 0);
    grid->addWidget(w.date, 1, 0);
    grid->addWidget(w.resolution, 1, 1);
    grid->addWidget(w.play, 0, 2, 2, 1);
    grid->addWidget(w.directory, 0, 3, 2, 1);
    grid->addWidget(w.remove, 0, 4, 2, 1);
    grid->addWidget(w.settings, 0, 5, 2, 1);
    frame->setLayout(grid);

    m_entries.addContents(fileName, w);
    if (m_themeChanged)
        applyEntryTextColour(w);
    if (frame->isVisible()) {
        // Built into a frame already on screen: shown and laid out now, before the next paint,
        // rather than by the events Qt would post for it.
        for (QWidget* child : {static_cast<QWidget*>(w.nameStack), static_cast<QWidget*>(w.date),
                               static_cast<QWidget*>(w.resolution), static_cast<QWidget*>(w.play),
                               static_cast<QWidget*>(w.directory), static_cast<QWidget*>(w.remove),
                               static_cast<QWidget*>(w.settings)})
            child->show();
        grid->activate();
    }
}

void RecordView::finishEntry(const QString& fileName)
{
    buildEntryContents(fileName);
    const RecordEntryInfo* entry = m_entries.find(fileName);
    if (entry && m_awaitingRepolish.remove(entry->widgets.frame))
        repolishEntry(entry->widgets);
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
