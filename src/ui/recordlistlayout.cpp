/*
 * Lays out a list of entries without holding any layout items. The content size is handed in from
 * outside and reported through the size hints, and a placer callback positions the entries each
 * time the geometry is set.
 */
#include "ui/recordlistlayout.h"

void RecordListLayout::setPlacer(Placer placer)
{
    m_placer = std::move(placer);
}

void RecordListLayout::setContentSize(int entryWidth, int height)
{
    if (entryWidth == m_entryWidth && height == m_height)
        return;
    m_entryWidth = entryWidth;
    m_height = height;
    invalidate();
}

QSize RecordListLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    return QSize(m_entryWidth + m.left() + m.right(), m_height + m.top() + m.bottom());
}

QSize RecordListLayout::minimumSize() const
{
    return sizeHint();
}

QSize RecordListLayout::maximumSize() const
{
    // The space below the last entry is the list's to give, as a stretch would.
    return QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX);
}

Qt::Orientations RecordListLayout::expandingDirections() const
{
    return Qt::Vertical;
}

void RecordListLayout::setGeometry(const QRect& rect)
{
    // The base call stores the rectangle contentsRect() is worked out from, so it has to come
    // before the placer.
    QLayout::setGeometry(rect);
    if (m_placer)
        m_placer(contentsRect());
}

void RecordListLayout::addItem(QLayoutItem* item)
{
    // Ownership passes to the layout here, and with count() at 0 nothing would free the item
    // later.
    delete item;
}

QLayoutItem* RecordListLayout::itemAt(int) const
{
    return nullptr;
}

QLayoutItem* RecordListLayout::takeAt(int)
{
    return nullptr;
}

int RecordListLayout::count() const
{
    return 0;
}
