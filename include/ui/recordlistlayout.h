// The layout of the record list. It holds no items: the list is as tall as its rows (RecordRows)
// however few of its entries have widgets, and the entries that have them are put at their rows
// by the list when the layout is placed. Margins come from the style, as for any layout.
#ifndef TARVIK_RECORDLISTLAYOUT_H
#define TARVIK_RECORDLISTLAYOUT_H

#include <QtWidgets/QLayout>

#include <functional>

class RecordListLayout : public QLayout
{
public:
    // Called with the rectangle inside the margins whenever the layout is placed.
    using Placer = std::function<void(const QRect& inner)>;

    void setPlacer(Placer placer);
    // The rows' height together, and how wide an entry is (0 while no entry shows).
    void setContentSize(int entryWidth, int height);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

    // Widgets are put in place by the placer, never held as items.
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

private:
    Placer m_placer;
    int m_entryWidth = 0;
    int m_height = 0;
};

#endif // TARVIK_RECORDLISTLAYOUT_H
