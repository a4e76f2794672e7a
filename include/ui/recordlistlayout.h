// The layouts of the record list: the list of entries and each entry's frame-and-spacer box.
//
// Every entry has a fixed height and nothing in the list stretches but the space after the last
// entry, so the entries sit one below the other from the top. QBoxLayout works that out with its
// general solver on every pass, asking each item for five sizes and copying its tables; with
// thousands of entries that costs more than moving the widgets, and a record added at the top
// moves them all. These compute the same places directly.
#ifndef TARVIK_RECORDLISTLAYOUT_H
#define TARVIK_RECORDLISTLAYOUT_H

#include <QtWidgets/QVBoxLayout>

// Items stacked from the top at their own heights (fixed ones here), spacing between them; the
// space that is left stays below the last.
class RecordStackLayout : public QVBoxLayout
{
public:
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    void invalidate() override;
    void setGeometry(const QRect& rect) override;

protected:
    // Whether the space left below the items is the layout's to give (the list's stretch).
    virtual bool growsDown() const = 0;

private:
    struct Sizes {
        QSize hint;
        QSize minimum;
        QSize maximum;
        bool valid = false;
    };
    const Sizes& sizes() const;

    mutable Sizes m_sizes;
    // Where the items were last put: places depend only on the left, top and width of the rect
    // and on the items' heights, so a rect that only grows or shrinks in height moves nothing.
    QRect m_placedIn;
    bool m_placed = false;
};

// An entry: the item frame and the spacer below it.
class RecordEntryLayout : public RecordStackLayout
{
public:
    RecordEntryLayout();

protected:
    bool growsDown() const override { return false; }
};

// The list: the entries, top to bottom, then its stretch.
class RecordListLayout : public RecordStackLayout
{
protected:
    bool growsDown() const override { return true; }
};

#endif // TARVIK_RECORDLISTLAYOUT_H
