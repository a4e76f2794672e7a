#include "ui/recordlistlayout.h"

#include <QtWidgets/QWidget>

const RecordStackLayout::Sizes& RecordStackLayout::sizes() const
{
    if (m_sizes.valid)
        return m_sizes;
    // What QBoxLayout gives a vertical box of items that do not stretch: heights add up, the
    // widest item sets the width, the narrowest maximum bounds it.
    int hintWidth = 0;
    int minimumWidth = 0;
    int maximumWidth = QLAYOUTSIZE_MAX;
    int hintHeight = 0;
    int minimumHeight = 0;
    int maximumHeight = 0;
    int items = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        const QSize minimum = item->minimumSize();
        const QSize maximum = item->maximumSize();
        hintWidth = qMax(hintWidth, hint.width());
        minimumWidth = qMax(minimumWidth, minimum.width());
        maximumWidth = qMin(maximumWidth, maximum.width());
        hintHeight += hint.height();
        minimumHeight += minimum.height();
        maximumHeight = qMin(QLAYOUTSIZE_MAX, maximumHeight + maximum.height());
        ++items;
    }
    const int gaps = qMax(0, items - 1) * qMax(0, spacing());
    const QMargins m = contentsMargins();
    const int across = m.left() + m.right();
    const int down = m.top() + m.bottom() + gaps;
    m_sizes.hint = QSize(hintWidth + across, hintHeight + down);
    m_sizes.minimum = QSize(minimumWidth + across, minimumHeight + down);
    m_sizes.maximum = QSize(qMin(QLAYOUTSIZE_MAX, qMax(maximumWidth, minimumWidth) + across),
                            growsDown() ? QLAYOUTSIZE_MAX : qMin(QLAYOUTSIZE_MAX, maximumHeight + down));
    m_sizes.valid = true;
    return m_sizes;
}

QSize RecordStackLayout::sizeHint() const
{
    return sizes().hint;
}

QSize RecordStackLayout::minimumSize() const
{
    return sizes().minimum;
}

QSize RecordStackLayout::maximumSize() const
{
    return sizes().maximum;
}

Qt::Orientations RecordStackLayout::expandingDirections() const
{
    return growsDown() ? Qt::Vertical : Qt::Orientations();
}

bool RecordStackLayout::hasHeightForWidth() const
{
    return false;
}

void RecordStackLayout::invalidate()
{
    m_sizes.valid = false;
    m_placed = false;
    QVBoxLayout::invalidate();
}

void RecordStackLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = contentsRect();
    if (m_placed && inner.topLeft() == m_placedIn.topLeft() && inner.width() == m_placedIn.width())
        return;
    m_placed = true;
    m_placedIn = inner;
    const int gap = qMax(0, spacing());
    int y = inner.y();
    bool first = true;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (item->isEmpty())
            continue;
        if (!first)
            y += gap;
        first = false;
        const int height = item->sizeHint().height();
        const QRect place(inner.x(), y, inner.width(), height);
        // An entry already in its place has nothing to move.
        if (item->geometry() != place)
            item->setGeometry(place);
        y += height;
    }
}

RecordEntryLayout::RecordEntryLayout()
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}
