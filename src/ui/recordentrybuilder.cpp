#include "ui/recordentrybuilder.h"

#include "entrylook.h"
#include "style/tarvikUIStyle.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QPixmap>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>

namespace {

const int nameMaxLength = 11;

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

void setWindowTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void setWindowColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

// The list's own texts, looked up under the list's name as before.
QString translated(const char* text)
{
    return QCoreApplication::translate("RecordView", text);
}

} // namespace

RecordEntryBuilder::RecordEntryBuilder(QObject* filter, IconSource icons)
    : m_filter(filter)
    , m_icons(icons)
{
}

void RecordEntryBuilder::setTheme(const EntryTheme& theme)
{
    m_theme = theme;
}

QFrame* RecordEntryBuilder::makeFrame(QWidget* parent, const QFont& font) const
{
    using namespace EntryLook;
    const qreal f = ComputerInfo::getPrimaryScreenPixelRatioEx();

    auto* frame = new QFrame(parent);
    frame->setFont(TarvikStyle::pixelFont(font, TarvikStyle::TextPixels, f));
    frame->setFixedSize(scaledSize(frameWidth, frameHeight, f));
    // A new frame has no frame already; setting it anyway asks the style for the frame's
    // margins, which under the list's style sheet costs as much as the rest of the frame.
    if (frame->frameShape() != QFrame::NoFrame)
        frame->setFrameShape(QFrame::NoFrame);
    QPalette framePalette = frame->palette();
    framePalette.setColor(QPalette::Window, m_theme.frameColour);
    frame->setPalette(framePalette);
    return frame;
}

namespace {

// Layouts are filled first and set on their widgets last: a layout in place asks for a relayout
// by a posted event, and with thousands of widgets waiting to be polished every posted event
// costs a walk through all of them.
QGridLayout* entryGrid(qreal f)
{
    using TarvikStyle::scaled;
    using namespace EntryLook;
    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(1, scaled(resolutionColumnWidth, f));
    const int margin = scaled(gridMargin, f);
    grid->setContentsMargins(margin, margin, margin, margin);
    grid->setHorizontalSpacing(scaled(gridColumnSpacing, f));
    grid->setVerticalSpacing(scaled(gridRowSpacing, f));
    return grid;
}

} // namespace

RecordEntryWidgets RecordEntryBuilder::buildContents(QFrame* frame, const QString& name, const RecordEntryText& text,
                                                     const QFont& font) const
{
    using namespace EntryLook;
    const qreal f = ComputerInfo::getPrimaryScreenPixelRatioEx();
    const QSize iconSize = scaledSize(iconSide, iconSide, f);
    // The entry's own font sizes, whatever the host's font. Set on every widget that shows text
    // (not only inherited from the frame): a widget with a style sheet of its own takes the
    // application's font again when a theme change re-polishes it.
    const QFont textFont = TarvikStyle::pixelFont(font, TarvikStyle::TextPixels, f);
    const QFont detailFont = TarvikStyle::pixelFont(font, TarvikStyle::DetailPixels, f);
    RecordEntryWidgets w;

    QGridLayout* grid = entryGrid(f);
    buildNameStack(frame, name, text.shownName, textFont, f, w);

    w.date = greyLabel(text.dateTime, frame, detailFont, detailSize(dateWidth, detailFont, f));
    w.resolution = greyLabel(QStringLiteral("%1*%2").arg(text.width).arg(text.height), frame, detailFont,
                             detailSize(resolutionWidth, detailFont, f));

    w.play = actionIcon(frame, QStringLiteral(":/run@2x"), translated("播放该脚本"), iconSize);
    w.directory = actionIcon(frame, QStringLiteral(":/directory@2x"), translated("打开脚本所在目录"), iconSize);
    w.remove = actionIcon(frame, QStringLiteral(":/delete@2x"), translated("删除该脚本"), iconSize);
    w.settings = actionIcon(frame, m_theme.settingsIcon, translated("修改播放设置"), iconSize);

    // Name above date and resolution; the icons beside both, centred in their height. (Icons in
    // a row of their own between the two would need 64 px of the frame's 60.)
    grid->addWidget(w.nameStack, 0, 0);
    grid->addWidget(w.date, 1, 0);
    grid->addWidget(w.resolution, 1, 1);
    grid->addWidget(w.play, 0, 2, 2, 1);
    grid->addWidget(w.directory, 0, 3, 2, 1);
    grid->addWidget(w.remove, 0, 4, 2, 1);
    grid->addWidget(w.settings, 0, 5, 2, 1);
    frame->setLayout(grid);
    return w;
}

void RecordEntryBuilder::buildNameStack(QFrame* frame, const QString& name, const QString& shownName,
                                        const QFont& textFont, qreal f, RecordEntryWidgets& w) const
{
    using namespace EntryLook;
    auto* nameStack = new QStackedWidget(frame);
    w.nameStack = nameStack;
    nameStack->setMinimumSize(scaledSize(nameRowWidth, nameHeight, f));

    auto* editor = new QLineEdit(nameStack);
    w.nameEditor = editor;
    editor->setText(name);
    editor->setMaxLength(nameMaxLength);
    editor->setFocusPolicy(Qt::StrongFocus);
    editor->setAccessibleName(translated("Record name"));
    editor->setFixedSize(scaledSize(nameWidth, nameHeight, f));
    editor->setFont(textFont);
    TarvikStyle::setWhite(editor, m_theme.themeId);
    editor->installEventFilter(m_filter);

    buildNameRow(nameStack, name, shownName, textFont, f, w);

    nameStack->addWidget(editor);
    nameStack->addWidget(w.nameRow);
    nameStack->setCurrentWidget(w.nameRow);
}

void RecordEntryBuilder::buildNameRow(QStackedWidget* nameStack, const QString& name, const QString& shownName,
                                      const QFont& textFont, qreal f, RecordEntryWidgets& w) const
{
    using TarvikStyle::scaled;
    using namespace EntryLook;
    const QSize iconSize = scaledSize(iconSide, iconSide, f);
    const QSize fieldSize = scaledSize(nameWidth, nameHeight, f);

    auto* nameRow = new QWidget(nameStack);
    w.nameRow = nameRow;
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setFixedWidth(scaled(nameRowWidth, f));
    auto* rowLayout = new QHBoxLayout;
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);

    // The display name is only the first text: the list shows file names, which are what a
    // rename changes.
    auto* nameLabel = new QLabel(shownName, nameRow);
    w.nameLabel = nameLabel;
    nameLabel->setFont(textFont);
    nameLabel->setScaledContents(true);
    nameLabel->setFocusPolicy(Qt::NoFocus);
    nameLabel->setFixedSize(fieldSize);
    nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    nameLabel->setContentsMargins(0, 0, 0, 0);
    // A name too long for the label is cut in the middle and shows whole in the tool tip.
    TarvikStyle::setElidedName(nameLabel, name);
    TarvikStyle::setWhite(nameLabel, m_theme.themeId);

    auto* renameIcon = new QLabel(nameRow);
    w.renameIcon = renameIcon;
    renameIcon->setFixedSize(iconSize);
    renameIcon->setPixmap(m_icons(QStringLiteral(":/edit@2x"), iconSize));
    renameIcon->setFocusPolicy(Qt::NoFocus);
    renameIcon->setToolTip(translated("修改录制名字"));
    renameIcon->installEventFilter(m_filter);

    rowLayout->addWidget(nameLabel);
    rowLayout->addSpacing(scaled(renameSpacing, f));
    rowLayout->addWidget(renameIcon);
    rowLayout->addStretch();
    nameRow->setLayout(rowLayout);
}

QLabel* RecordEntryBuilder::actionIcon(QFrame* frame, const QString& pixmap, const QString& toolTip,
                                       const QSize& size) const
{
    auto* icon = new QLabel(frame);
    icon->setFixedSize(size);
    icon->setPixmap(m_icons(pixmap, size));
    icon->setToolTip(toolTip);
    icon->installEventFilter(m_filter);
    return icon;
}


void RecordEntryBuilder::showBuilt(QFrame* frame, const RecordEntryWidgets& w)
{
    for (QWidget* child :
         {static_cast<QWidget*>(w.nameStack), static_cast<QWidget*>(w.date), static_cast<QWidget*>(w.resolution),
          static_cast<QWidget*>(w.play), static_cast<QWidget*>(w.directory), static_cast<QWidget*>(w.remove),
          static_cast<QWidget*>(w.settings)})
        child->show();
    frame->layout()->activate();
}

void RecordEntryBuilder::restyle(const RecordEntryWidgets& w) const
{
    applyTextColour(w);
    for (QWidget* widget : {static_cast<QWidget*>(w.frame), w.spacer, static_cast<QWidget*>(w.nameLabel),
                            static_cast<QWidget*>(w.nameEditor)}) {
        if (widget)
            TarvikStyle::setWhite(widget, m_theme.themeId);
    }
    setWindowColour(w.frame, m_theme.frameColour);
}

void RecordEntryBuilder::repolish(const RecordEntryWidgets& w) const
{
    // After the re-polish: polishing puts the style sheet's background into the palette.
    TarvikStyle::repolish(w.frame);
    setWindowColour(w.frame, m_theme.frameColour);
    for (QWidget* widget : {static_cast<QWidget*>(w.nameLabel), static_cast<QWidget*>(w.nameEditor), w.spacer}) {
        if (widget)
            TarvikStyle::repolish(widget);
    }
}

void RecordEntryBuilder::applyTextColour(const RecordEntryWidgets& w) const
{
    const QColor textColour = m_theme.textColour;
    // Date and resolution keep their own grey in both themes.
    for (QWidget* child :
         {static_cast<QWidget*>(w.nameStack), static_cast<QWidget*>(w.play), static_cast<QWidget*>(w.directory),
          static_cast<QWidget*>(w.remove), static_cast<QWidget*>(w.settings)}) {
        if (child)
            setWindowTextColour(child, textColour);
    }
}

void RecordEntryBuilder::applySizes(const RecordEntryWidgets& w, qreal f) const
{
    using TarvikStyle::scaled;
    using namespace EntryLook;
    const QSize field = scaledSize(nameWidth, nameHeight, f);
    const QSize icon = scaledSize(iconSide, iconSide, f);

    for (QWidget* nameField : {static_cast<QWidget*>(w.nameLabel), static_cast<QWidget*>(w.nameEditor)}) {
        if (nameField)
            nameField->setFixedSize(field);
    }
    if (w.nameStack)
        w.nameStack->setMinimumSize(scaledSize(nameRowWidth, nameHeight, f));
    if (w.nameRow)
        w.nameRow->setFixedWidth(scaled(nameRowWidth, f));
    for (QLabel* label : {w.renameIcon, w.play}) {
        if (label)
            label->setFixedSize(icon);
    }
    if (w.date)
        w.date->setFixedSize(detailSize(dateWidth, w.date->font(), f));
    if (w.resolution)
        w.resolution->setFixedSize(detailSize(resolutionWidth, w.resolution->font(), f));

    const QPair<QLabel*, QString> redrawn[] = {
        {w.directory, QStringLiteral(":/directory@2x")},
        {w.remove, QStringLiteral(":/delete@2x")},
        {w.settings, m_theme.settingsIcon},
    };
    for (const auto& iconAndPixmap : redrawn) {
        if (QLabel* label = iconAndPixmap.first) {
            label->setFixedSize(icon);
            label->setPixmap(m_icons(iconAndPixmap.second, icon));
        }
    }

    if (w.frame)
        w.frame->setFixedSize(scaledSize(frameWidth, frameHeight, f));
}

void RecordEntryBuilder::redrawSettingsIcon(QLabel* icon) const
{
    icon->setPixmap(m_icons(m_theme.settingsIcon, icon->size()));
}
