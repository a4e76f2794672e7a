/*
 * Keeps the records as rows stored oldest insertion first, while callers count shown rows from the
 * top, newest first. A map leads from path to storage index. Two derived lists, rebuilt on demand,
 * hold the storage indices of the shown rows and the positions among those that are only spacers.
 * Row tops come from counting spacers by binary search, so no per-row offsets are stored.
 */
#include "ui/recordrows.h"

#include <algorithm>

void RecordRows::insertTop(const QString& path, Shows shows)
{
    // A path listed already moves to the top; two rows under one path would break the one index
    // the map holds.
    if (contains(path))
        remove(path);
    m_rows.append({path, shows});
    const int storageIndex = m_rows.size() - 1;
    m_indexOf.insert(path, storageIndex);
    // Stale lists can stay stale: the next ensureShown() picks this row up with the others.
    if (!m_shownValid || shows == Shows::Nothing)
        return;
    // The top is the end of the bottom-up order: what is there stays valid.
    m_shown.append(storageIndex);
    if (shows == Shows::SpacerOnly)
        m_spacerOnly.append(m_shown.size() - 1);
}

void RecordRows::remove(const QString& path)
{
    const auto it = m_indexOf.find(path);
    if (it == m_indexOf.end())
        return;
    const int storageIndex = it.value();
    m_indexOf.erase(it);
    m_rows.remove(storageIndex);
    reindexFrom(storageIndex);
    // The shown list holds storage indices, which have just shifted.
    invalidateShown();
}

void RecordRows::reindexFrom(int storageIndex)
{
    // The rows above the removed one: the newest records, which are the ones removed most often.
    for (int i = storageIndex; i < m_rows.size(); ++i)
        m_indexOf[m_rows.at(i).path] = i;
}

void RecordRows::rename(const QString& from, const QString& to)
{
    if (from == to || !contains(from))
        return;
    if (contains(to))
        remove(to);
    // Taken only after remove(to), which may have moved this row down by one. The shown lists hold
    // indices, not paths, so a rename alone leaves them valid.
    const int storageIndex = m_indexOf.take(from);
    m_rows[storageIndex].path = to;
    m_indexOf.insert(to, storageIndex);
}

bool RecordRows::setShows(const QString& path, Shows shows)
{
    const auto it = m_indexOf.constFind(path);
    if (it == m_indexOf.constEnd() || m_rows.at(it.value()).shows == shows)
        return false;
    m_rows[it.value()].shows = shows;
    invalidateShown();
    return true;
}

bool RecordRows::setEachShows(const std::function<Shows(const QString& path)>& shows)
{
    bool changed = false;
    for (Row& row : m_rows) {
        // The callback runs while m_rows is being iterated, so it must not add or remove rows.
        const Shows now = shows(row.path);
        if (now != row.shows) {
            row.shows = now;
            changed = true;
        }
    }
    if (changed)
        invalidateShown();
    return changed;
}

RecordRows::Shows RecordRows::showsOf(const QString& path) const
{
    const auto it = m_indexOf.constFind(path);
    return it == m_indexOf.constEnd() ? Shows::Nothing : m_rows.at(it.value()).shows;
}

QStringList RecordRows::paths() const
{
    QStringList paths;
    paths.reserve(m_rows.size());
    for (int i = m_rows.size() - 1; i >= 0; --i)
        paths.append(m_rows.at(i).path);
    return paths;
}

void RecordRows::ensureShown() const
{
    if (m_shownValid)
        return;
    m_shown.clear();
    m_spacerOnly.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        const Shows shows = m_rows.at(i).shows;
        if (shows == Shows::Nothing)
            continue;
        // Going up through storage leaves both lists sorted ascending, which the binary searches
        // rely on.
        m_shown.append(i);
        if (shows == Shows::SpacerOnly)
            m_spacerOnly.append(m_shown.size() - 1);
    }
    m_shownValid = true;
}

int RecordRows::shownCount() const
{
    ensureShown();
    return m_shown.size();
}

int RecordRows::storageIndexOfShown(int index) const
{
    ensureShown();
    if (index < 0 || index >= m_shown.size())
        return -1;
    // Mirrors the order: with 5 rows shown, index 0 reads position 4, the newest.
    return m_shown.at(m_shown.size() - 1 - index);
}

QString RecordRows::shownAt(int index) const
{
    const int storageIndex = storageIndexOfShown(index);
    return storageIndex < 0 ? QString() : m_rows.at(storageIndex).path;
}

RecordRows::Shows RecordRows::shownShowsAt(int index) const
{
    const int storageIndex = storageIndexOfShown(index);
    return storageIndex < 0 ? Shows::Nothing : m_rows.at(storageIndex).shows;
}

int RecordRows::shownIndexOf(const QString& path) const
{
    const auto it = m_indexOf.constFind(path);
    if (it == m_indexOf.constEnd() || m_rows.at(it.value()).shows == Shows::Nothing)
        return -1;
    ensureShown();
    // The row is known to be shown, so the search lands exactly on its storage index.
    const auto at = std::lower_bound(m_shown.constBegin(), m_shown.constEnd(), it.value());
    return m_shown.size() - 1 - int(at - m_shown.constBegin());
}

QStringList RecordRows::wholePaths() const
{
    QStringList paths;
    for (int i = m_rows.size() - 1; i >= 0; --i) {
        if (m_rows.at(i).shows == Shows::Whole)
            paths.append(m_rows.at(i).path);
    }
    return paths;
}

int RecordRows::spacerOnlyFrom(int position) const
{
    ensureShown();
    const auto at = std::lower_bound(m_spacerOnly.constBegin(), m_spacerOnly.constEnd(), position);
    return int(m_spacerOnly.constEnd() - at);
}

int RecordRows::topOf(int index, const Geometry& geometry) const
{
    const int count = shownCount();
    // An index equal to the count is allowed and gives the bottom edge of the last row, which
    // totalHeight() uses.
    index = qBound(0, index, count);
    // The rows above are the ones later in the bottom-up order.
    const int spacersAbove = spacerOnlyFrom(count - index);
    // With 5 shown and spacers at positions 1 and 4, index 2 looks from position 3 and finds one
    // spacer: its top is one whole height plus one spacer height below geometry.top.
    return geometry.top + (index - spacersAbove) * geometry.wholeHeight + spacersAbove * geometry.spacerHeight;
}

int RecordRows::heightAt(int index, const Geometry& geometry) const
{
    return shownShowsAt(index) == Shows::SpacerOnly ? geometry.spacerHeight : geometry.wholeHeight;
}

int RecordRows::totalHeight(const Geometry& geometry) const
{
    return topOf(shownCount(), geometry) - geometry.top;
}

bool RecordRows::meets(int index, int top, int bottom, const Geometry& geometry) const
{
    const int y = topOf(index, geometry);
    // A row ending exactly at top is left out, while one starting exactly at bottom counts.
    return y <= bottom && y + heightAt(index, geometry) > top;
}

int RecordRows::shownIndexAt(int y, const Geometry& geometry) const
{
    // A y above the first row gives 0 and one below the last row gives the last; only an empty
    // list gives -1.
    const int count = shownCount();
    if (count == 0)
        return -1;
    // The last row that starts at or above y.
    int low = 0;
    int high = count - 1;
    while (low < high) {
        // Rounds up: with low 0 and high 1, rounding down would pick 0 again and the loop could
        // never end.
        const int middle = low + (high - low + 1) / 2;
        if (topOf(middle, geometry) <= y)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}
