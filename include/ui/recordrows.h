// The record list as data: one row per listed record, newest at the top, and how much of each the
// list shows. Only the entries near the screen have widgets; every other entry is a row here, so
// scrolling, filtering, adding, renaming and removing a record move rows, not widgets.
//
// A row shows its whole entry (the item frame and the spacer below it), only the spacer (a record
// of another app handed to the list hidden, until the next filter), or nothing (filtered out).
// Places follow from the rows alone: every whole entry is as tall as every other.
#ifndef TARVIK_RECORDROWS_H
#define TARVIK_RECORDROWS_H

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <functional>

class RecordRows
{
public:
    enum class Shows : quint8 {
        Nothing,
        SpacerOnly,
        Whole,
    };

    // The heights of what a row shows, and where the first row starts.
    struct Geometry {
        int top = 0;
        int wholeHeight = 0;
        int spacerHeight = 0;
    };

    // A new row above every other. A path listed already is moved to the top.
    void insertTop(const QString& path, Shows shows);
    void remove(const QString& path);
    // The row keeps its place and what it shows.
    void rename(const QString& from, const QString& to);
    // False when the row showed that already (or is not listed).
    bool setShows(const QString& path, Shows shows);
    // Every row at once (the filter); true when any row changed.
    bool setEachShows(const std::function<Shows(const QString& path)>& shows);

    bool contains(const QString& path) const { return m_indexOf.contains(path); }
    int count() const { return m_rows.size(); }
    Shows showsOf(const QString& path) const;
    // Every listed path, top down.
    QStringList paths() const;

    // The rows that show something, top down: their number, the path at a place and the place of
    // a path (-1 for a row that shows nothing or is not listed).
    int shownCount() const;
    QString shownAt(int index) const;
    Shows shownShowsAt(int index) const;
    int shownIndexOf(const QString& path) const;
    // The paths of the rows that show their whole entry, top down.
    QStringList wholePaths() const;

    // Where the shown row at index starts, how tall it is, and all shown rows together.
    int topOf(int index, const Geometry& geometry) const;
    int heightAt(int index, const Geometry& geometry) const;
    int totalHeight(const Geometry& geometry) const;
    // Whether the shown row at index covers any of top..bottom.
    bool meets(int index, int top, int bottom, const Geometry& geometry) const;
    // The shown row at y (the first one above y = top, the last one below the end); -1 when no row
    // shows.
    int shownIndexAt(int y, const Geometry& geometry) const;

private:
    struct Row {
        QString path;
        Shows shows = Shows::Whole;
    };
    void reindexFrom(int storageIndex);
    void invalidateShown() { m_shownValid = false; }
    void ensureShown() const;
    int storageIndexOfShown(int index) const;
    // Spacer-only rows among the shown rows whose bottom-up place is at or above position.
    int spacerOnlyFrom(int position) const;

    // Stored bottom up (the newest last), so a record added at the top moves nothing.
    QVector<Row> m_rows;
    QHash<QString, int> m_indexOf;
    // The storage indexes of the rows that show something, bottom up, and the bottom-up places
    // among them of the spacer-only rows, in order. Made again after a change that is not a
    // row added at the top.
    mutable QVector<int> m_shown;
    mutable QVector<int> m_spacerOnly;
    mutable bool m_shownValid = true;
};

#endif // TARVIK_RECORDROWS_H
