// RecordView: construction, look, theme, resize and the accessors the host uses.
#include "ui/recordview.h"

#include "entrylook.h"

#include "interface.h"
#include "record/logging.h"
#include "record/precondition.h"
#include "record/recordfiles.h"
#include "style/tarvikUIStyle.h"
#include "ui/accessibleparts.h"
#include "ui/entrybuildscheduler.h"
#include "ui/recorddirectorywatch.h"
#include "ui/recordlistlayout.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtGui/QColor>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

const char viewStyleSheet[] = "QWidget[white='true']{background:white;border:none;border-radius:4px;}"
                              "QWidget[white='false']{background:#1B1B1C;border:none;border-radius:4px;}";
// The looks of every entry, set once on the list rather than four style sheets per entry, which
// Qt would parse and polish entry by entry. Each rule selects what its own sheet on the widget
// used to: the item frame (and, as before through it, the name label) by class, the spacer by its
// name, the name label and the editor by class; all of them by the property white.
const char entryStyleSheet[] = "QWidget[white='true'][objectName$='%1']{background:white;}"
                               "QWidget[white='false'][objectName$='%1']{background:#1C1C1B;}"
                               "QFrame[white='true']{background: #F4F4F4;border-radius: 4px;}"
                               "QFrame[white='false']{background: #292B2E;border-radius: 4px;}"
                               "QLabel[white='true']{color:#1B1B1C;}QLabel[white='false']{color:#FFFFFF;}"
                               "QLineEdit[white='true']{background:#FFFFFF;color:#1B1B1C;}"
                               "QLineEdit[white='false']{background:#1B1B1C;color:#FFFFFF;}";
const char stackStyleSheet[] =
    "QStackedWidget[white='true']{background:white;}QStackedWidget[white='false']{background:#1C1C1B;}";

void restyle(QWidget* widget, int themeId)
{
    TarvikStyle::setWhite(widget, themeId);
    TarvikStyle::repolish(widget);
}

} // namespace

RecordView::RecordView(QWidget* parent)
    : QWidget(parent)
    , m_fileSysWatcher(this)
    , m_entryBuilder(this, &RecordView::iconPixmap)
{
    qRegisterMetaType<QFrame*>("QFrame*");
    TarvikAccessible::install();
    init();
    decorate();
    configuration();
    QCoreApplication::instance()->installEventFilter(this);
}

RecordView::~RecordView()
{
    // The children die after this body, some with the keyboard focus: nothing they report on
    // their way out may reach a half-destroyed list.
    QCoreApplication::instance()->removeEventFilter(this);
    m_fileSysWatcher.disconnect(this);
    m_directoryWatch->stop();
    // The scroll bar may still move while the children go, after the members they would reach.
    m_scrollArea->verticalScrollBar()->disconnect(this);
}

void RecordView::init()
{
    m_themeVariables = {
        // The grey ring in both themes: the dark one (#494949) all but vanishes on the black
        // theme's #292B2E frames.
        {QStringLiteral(":/setting_black@2x"), QColor(QStringLiteral("#FFFFFF")), QColor(QStringLiteral("#1B1B1C"))},
        {QStringLiteral(":/setting_black@2x"), QColor(QStringLiteral("#1C1C1C")), QColor(QStringLiteral("#F4F4F4"))},
    };
    m_themeId = getThemeId();
    m_entryBuilder.setTheme(entryTheme());
    // A directory that cannot be made is no error here: the scan then simply finds nothing.
    RecordFiles::ensureRecordDirectory();

    // Style sheets go on from the top down, and the entries come last: a style sheet set above
    // existing widgets polishes every one of them again, which for thousands of entries costs
    // far more than building them. decorate() sets the same look again, which is then free.
    decorate();

    using TarvikStyle::scaled;
    const qreal f = ComputerInfo::getPrimaryScreenPixelRatioEx();

    m_frameView = new QWidget(this);
    TarvikStyle::setWhite(m_frameView, m_themeId);
    m_frameView->setFixedWidth(scaled(428, f));
    m_frameView->setStyleSheet(
        QString::fromLatin1(entryStyleSheet).arg(RecordEntry::nameSuffix(RecordEntry::WidgetRole::Spacer)));
    m_listLayout = new RecordListLayout;
    m_listLayout->setSpacing(0);
    m_listLayout->setPlacer([this](const QRect& inner) { placeEntries(inner); });

    m_scrollArea = new QScrollArea(this);
    TarvikStyle::setWhite(m_scrollArea, m_themeId);
    m_scrollArea->setWidget(m_frameView);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    startBuildScheduler();
    // The list itself takes the focus and moves between its entries (recordview_keyboard.cpp);
    // the scroll area would only scroll.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Records"));
    QFile scrollBarSheet(QStringLiteral(":/scrollbar.qss"));
    if (scrollBarSheet.open(QIODevice::ReadOnly)) {
        m_scrollArea->setStyleSheet(QString::fromUtf8(scrollBarSheet.readAll()));
        scrollBarSheet.close();
    }

    auto* stack = new QStackedWidget(this);
    stack->setFixedWidth(scaled(428, f));
    stack->setMaximumHeight(scaled(2000, f));
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_scrollArea);
    TarvikStyle::setWhite(stack, m_themeId);
    m_stackedWidget = stack;
    m_stackedWidget->setStyleSheet(QString::fromLatin1(stackStyleSheet));

    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stackedWidget);
    setLayout(layout);
    m_stackedWidget->raise();

    connect(this, &RecordView::sigAddItemWidget, this, [this](QFrame* frame) { addItemWidget(frame); });
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitListWidth(); });
    // Before the list is painted at its new place: the entries scrolled to are whole by then.
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildEntriesNearView(); });

    // Every stored record, newest first.
    populate();
    m_frameView->setLayout(m_listLayout);
    layOutOnce();
    buildEntriesNearView();
}

void RecordView::startBuildScheduler()
{
    m_buildScheduler.reset(new EntryBuildScheduler(this, m_scrollArea));
    m_buildScheduler->setFinisher([this](const QString& fileName) { finishEntry(fileName); });
    m_buildScheduler->setUnfinishedBetween(
        [this](int top, int bottom, int limit) { return unfinishedBetween(top, bottom, limit); });
}

void RecordView::decorate()
{
    TarvikStyle::setWhite(this, m_themeId);
    setStyleSheet(QString::fromLatin1(viewStyleSheet));
}

void RecordView::configuration()
{
    qCDebug(lcRecord).noquote() << "RecordView: Configuration";
    m_directoryWatch.reset(new RecordDirectoryWatch(&m_fileSysWatcher, &m_entries));
    connect(m_directoryWatch.get(), &RecordDirectoryWatch::descriptionGone, this, &RecordView::slotDeleteRecord);
    connect(m_directoryWatch.get(), &RecordDirectoryWatch::listingDue, this, &RecordView::listNewRecords);
    m_directoryWatch->start();
}

void RecordView::setPackageName(const QString& packageName)
{
    m_packageName = packageName;
}

QString RecordView::getPackageName() const
{
    return m_packageName;
}

void RecordView::setTarvikId(int tarvikId)
{
    m_i32tarvikId = tarvikId;
}

int RecordView::getTarvikId() const
{
    return m_i32tarvikId;
}

void RecordView::setCloneId(int cloneId)
{
    m_i32CloneId = cloneId;
}

int RecordView::getCloneId() const
{
    return m_i32CloneId;
}

void RecordView::setMainUI(QWidget* mainUI)
{
    TARVIK_REFUSE_UNLESS(nullptr != mainUI, "nullptr != mainUI");
    m_mainWidget = mainUI;
}

QWidget* RecordView::mainUI() const
{
    return m_mainWidget.data();
}

QVariant RecordView::themeValue(ThemeColumn column) const
{
    return m_themeVariables.at(TarvikStyle::themeRow(m_themeId)).value(column);
}

EntryTheme RecordView::entryTheme() const
{
    return {m_themeId, themeValue(SettingsIconColumn).toString(), themeValue(TextColourColumn).value<QColor>(),
            themeValue(FrameColourColumn).value<QColor>()};
}

void RecordView::setThemeId(int themeId)
{
    m_themeId = themeId;

    m_entryBuilder.setTheme(entryTheme());

    // At the size the entries were built with, so a theme change never shrinks an icon.
    for (QLabel* icon : m_entries.listSetting())
        m_entryBuilder.redrawSettingsIcon(icon);

    // Every entry with widgets takes the theme's property and colours now; what the style sheet
    // makes of them is worked out again (a re-polish, the costly part) for the entries on screen,
    // and for the rest of the reach right after (m_awaitingRepolish). Entries built later are
    // built in the new look.
    m_themeChanged = true;
    // Out of sight meanwhile: each entry given a palette on screen, in sight or scrolled away, is
    // kept for the next paint, which for every one of them looks through all the entries made
    // after it. Not while a name is being typed: hiding the list takes the editor's focus, and
    // the focus-out would commit what is typed so far.
    const bool hideList = m_frameView->isVisible() && !isEditingName();
    if (hideList)
        m_frameView->hide();
    for (const QString& path : m_entries.frameMap().keys()) {
        const RecordEntryInfo* entry = m_entries.find(path);
        m_entryBuilder.restyle(entry->widgets);
        m_awaitingRepolish.insert(entry->widgets.frame);
    }
    buildEntriesNearView();
    if (hideList)
        m_frameView->show();

    for (QWidget* container :
         {static_cast<QWidget*>(m_scrollArea), m_frameView, static_cast<QWidget*>(m_stackedWidget)})
        TarvikStyle::setWhite(container, m_themeId);
    for (QWidget* container :
         {static_cast<QWidget*>(m_scrollArea), m_frameView, static_cast<QWidget*>(m_stackedWidget)})
        TarvikStyle::repolish(container);

    restyle(this, m_themeId);
}

bool RecordView::event(QEvent* event)
{
    if (m_buildScheduler && m_buildScheduler->takeEvent(event))
        return true;
    if (filterThemeChange(event))
        return true;
    return QWidget::event(event);
}

void RecordView::resizeEvent(QResizeEvent* event)
{
    if (event->oldSize() == event->size()) {
        QWidget::resizeEvent(event);
        return;
    }

    const qreal f = ComputerInfo::getPrimaryScreenPixelRatioEx();
    for (auto it = m_entries.frameMap().constBegin(); it != m_entries.frameMap().constEnd(); ++it)
        m_entryBuilder.applySizes(m_entries.find(it.key())->widgets, f);

    m_stackedWidget->setFixedWidth(TarvikStyle::scaled(428, f));
    fitListWidth();
    layOutOnce();
    // The frames may have grown or shrunk with the factor: other entries are near now.
    buildEntriesNearView();
    QWidget::resizeEvent(event);
}

void RecordView::fitListWidth()
{
    // The scroll bar, once it shows, takes its width from the 428 of the list: the entries then
    // move closer to the edges instead of going under the bar.
    using TarvikStyle::scaled;
    const qreal f = ComputerInfo::getPrimaryScreenPixelRatioEx();
    const QScrollBar* bar = m_scrollArea->verticalScrollBar();
    const bool scrolls = bar->maximum() > bar->minimum();
    const int width = scaled(428, f) - (scrolls ? bar->sizeHint().width() : 0);
    m_frameView->setFixedWidth(width);
    const int side = qMax(0, (width - scaled(EntryLook::frameWidth, f)) / 2);
    const QMargins margins = m_listLayout->contentsMargins();
    m_listLayout->setContentsMargins(side, margins.top(), side, margins.bottom());
}
