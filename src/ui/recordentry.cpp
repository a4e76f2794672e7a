/*
 * Gives the widgets of a list entry object names built from the entry's path, reads role and path
 * back out of such names, and keeps the entries themselves keyed by path. Building and parsing
 * share the same affix tables, so a change there affects both directions. The frame, name,
 * settings and spacer maps are indexes into the widgets of m_entries and have to change together
 * with it. An entry must be added before a frame, contents or a spacer can be put on it; release
 * and forget hand the widgets back to the caller and delete none.
 */
#include "ui/recordentry.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>

namespace RecordEntry {

namespace {

const QChar separator = QLatin1Char('#');
const QLatin1String spacerSuffix("widget");

// Ties a role to its fixed text. A text must be unique within its table, and no suffix may equal
// spacerSuffix, because parseName takes the first match.
struct Affix {
    WidgetRole role;
    QLatin1String text;
};

// "<path>#<suffix>"
const Affix suffixes[] = {
    {WidgetRole::NameLabel, QLatin1String("labelRecordName")},
    {WidgetRole::NameEditor, QLatin1String("lineEdit")},
    {WidgetRole::RenameIcon, QLatin1String("editor")},
    {WidgetRole::Play, QLatin1String("play")},
    {WidgetRole::Directory, QLatin1String("dir")},
    {WidgetRole::Delete, QLatin1String("del")},
    {WidgetRole::Settings, QLatin1String("config")},
};

// "<prefix>#<path>"
const Affix prefixes[] = {
    {WidgetRole::NameStack, QLatin1String("StackWidget")},
    {WidgetRole::NameRow, QLatin1String("WidgetRecord")},
    {WidgetRole::Date, QLatin1String("DateTime")},
    {WidgetRole::Resolution, QLatin1String("Resolution")},
};

QString frameName(const QString& path, const QString& packageName, int tarvikId)
{
    return packageName + separator + path + separator + QString::number(tarvikId);
}

// "<package>#<path>#<id>": the package holds no "#", the id is a number.
Name parseFrameName(const QStringRef& name, WidgetRole role)
{
    Name parsed;
    // The outermost separators enclose the path, so a "#" inside it survives: "pkg#/r/a#b.json#7"
    // has them at 3 and 15 and yields "/r/a#b.json" with id 7.
    const int first = name.indexOf(separator);
    const int last = name.lastIndexOf(separator);
    // Rejects a lone separator as well as an empty path: in "pkg##7" they stand at 3 and 4.
    if (first < 0 || last <= first + 1)
        return parsed;
    bool isNumber = false;
    const int tarvikId = name.mid(last + 1).toInt(&isNumber);
    if (!isNumber)
        return parsed;
    // Filled in only after every check has passed, so a name that fails one gives back an
    // untouched Name.
    parsed.role = role;
    parsed.packageName = name.left(first).toString();
    parsed.path = name.mid(first + 1, last - first - 1).toString();
    parsed.tarvikId = tarvikId;
    return parsed;
}

} // namespace

QString objectName(WidgetRole role, const QString& path, const QString& packageName, int tarvikId)
{
    switch (role) {
    case WidgetRole::None:
        return QString();
    case WidgetRole::Frame:
        return frameName(path, packageName, tarvikId);
    case WidgetRole::Spacer:
        return frameName(path, packageName, tarvikId) + separator + spacerSuffix;
    default:
        break;
    }
    for (const Affix& prefix : prefixes) {
        if (prefix.role == role)
            return prefix.text + separator + path;
    }
    for (const Affix& suffix : suffixes) {
        if (suffix.role == role)
            return path + separator + suffix.text;
    }
    return QString();
}

// Gives the ending alone, separator included. Roles that put their text in front of the path, and
// the frame, have none and give an empty string.
QString nameSuffix(WidgetRole role)
{
    if (role == WidgetRole::Spacer)
        return separator + spacerSuffix;
    for (const Affix& suffix : suffixes) {
        if (suffix.role == role)
            return separator + suffix.text;
    }
    return QString();
}

Name parseName(const QString& objectName)
{
    Name parsed;
    const int last = objectName.lastIndexOf(separator);
    if (last < 0)
        return parsed;

    const QStringRef tail = objectName.midRef(last + 1);
    // Tested first because "widget" stands where a frame name has its id; with that ending cut
    // off, the rest is an ordinary frame name.
    if (tail == spacerSuffix)
        return parseFrameName(objectName.leftRef(last), WidgetRole::Spacer);
    // Splitting at the last separator keeps a "#" in the path: "/r/a#b.json#play" is Play for
    // "/r/a#b.json".
    for (const Affix& suffix : suffixes) {
        if (tail == suffix.text) {
            // "#play" has no path in front and stays unparsed.
            if (last > 0) {
                parsed.role = suffix.role;
                parsed.path = objectName.left(last);
            }
            return parsed;
        }
    }

    // Prefixed names split at the first separator instead: "DateTime#/r/a#b.json" has the tail
    // "b.json", which is no suffix, and then gives Date for "/r/a#b.json".
    const int first = objectName.indexOf(separator);
    const QStringRef head = objectName.leftRef(first);
    for (const Affix& prefix : prefixes) {
        if (head == prefix.text) {
            if (first + 1 < objectName.size()) {
                parsed.role = prefix.role;
                parsed.path = objectName.mid(first + 1);
            }
            return parsed;
        }
    }
    return parseFrameName(QStringRef(&objectName), WidgetRole::Frame);
}

bool isHiddenForGood(const QWidget* widget)
{
    // A widget that was never shown also reports isHidden(); the attribute tells an explicit
    // hide() from that initial state.
    return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

} // namespace RecordEntry

using RecordEntry::WidgetRole;

// Null widgets are skipped, so a partly built entry can be named. The spacer is left to addSpacer,
// which respects a name it already has.
void RecordEntries::nameWidgets(const RecordEntryWidgets& w, const QString& path, const QString& packageName,
                                int tarvikId)
{
    const QPair<QWidget*, WidgetRole> named[] = {
        {w.frame, WidgetRole::Frame},
        {w.nameStack, WidgetRole::NameStack},
        {w.nameRow, WidgetRole::NameRow},
        {w.nameLabel, WidgetRole::NameLabel},
        {w.nameEditor, WidgetRole::NameEditor},
        {w.renameIcon, WidgetRole::RenameIcon},
        {w.date, WidgetRole::Date},
        {w.resolution, WidgetRole::Resolution},
        {w.play, WidgetRole::Play},
        {w.directory, WidgetRole::Directory},
        {w.remove, WidgetRole::Delete},
        {w.settings, WidgetRole::Settings},
    };
    for (const auto& widgetAndPart : named) {
        if (widgetAndPart.first)
            widgetAndPart.first->setObjectName(
                RecordEntry::objectName(widgetAndPart.second, path, packageName, tarvikId));
    }
}

void RecordEntries::add(const QString& path, const RecordEntryInfo& entry)
{
    nameWidgets(entry.widgets, path, entry.packageName, entry.tarvikId);
    m_entries.insert(path, entry);
    // Cleared so that addSpacer alone sets it, together with its key in m_widgetFrameMap. The
    // entry has to be inserted by then, as addSpacer takes package and id from it.
    m_entries[path].widgets.spacer = nullptr;
    if (entry.widgets.frame)
        m_frameMap.insert(path, entry.widgets.frame);
    registerContents(path, entry.widgets);
    if (entry.widgets.spacer)
        addSpacer(path, entry.widgets.spacer);
}

void RecordEntries::registerContents(const QString& path, const RecordEntryWidgets& widgets)
{
    // The name and settings registries point only at widgets that exist.
    if (widgets.nameLabel || widgets.nameEditor)
        m_infoMap.insert(path, qMakePair(widgets.nameLabel, widgets.nameEditor));
    if (widgets.settings)
        m_listSetting.insert(path, widgets.settings);
}

void RecordEntries::addContents(const QString& path, const RecordEntryWidgets& contents)
{
    auto it = m_entries.find(path);
    if (it == m_entries.end())
        return;
    RecordEntryWidgets& w = it->widgets;
    RecordEntryWidgets named = contents;
    // The entry's own frame and spacer are kept: whatever contents holds for them is dropped here
    // and the stored pointers are put back after the naming.
    named.frame = nullptr;
    named.spacer = nullptr;
    nameWidgets(named, path, it->packageName, it->tarvikId);
    named.frame = w.frame;
    named.spacer = w.spacer;
    w = named;
    registerContents(path, w);
}

void RecordEntries::addSpacer(const QString& path, QWidget* spacer)
{
    auto it = m_entries.find(path);
    if (it == m_entries.end() || !spacer)
        return;
    // Always made from the entry's current path, package and id. After a rekey it can differ from
    // the spacer's object name, so look spacers up by key.
    const QString key = RecordEntry::objectName(WidgetRole::Spacer, path, it->packageName, it->tarvikId);
    if (spacer->objectName().isEmpty())
        spacer->setObjectName(key);
    it->widgets.spacer = spacer;
    m_widgetFrameMap.insert(key, spacer);
}

void RecordEntries::attach(const QString& path, QFrame* frame)
{
    // A frame already in place is not replaced; release has to take it off first.
    auto it = m_entries.find(path);
    if (it == m_entries.end() || !frame || it->widgets.frame)
        return;
    it->widgets.frame = frame;
    frame->setObjectName(RecordEntry::objectName(WidgetRole::Frame, path, it->packageName, it->tarvikId));
    m_frameMap.insert(path, frame);
}

// Strips the widgets but keeps the entry with its text, id and listed mark, so attach, addContents
// and addSpacer can fill it again later.
RecordEntryWidgets RecordEntries::release(const QString& path)
{
    auto it = m_entries.find(path);
    if (it == m_entries.end())
        return RecordEntryWidgets();
    const RecordEntryWidgets widgets = it->widgets;
    it->widgets = RecordEntryWidgets();
    m_widgetFrameMap.remove(RecordEntry::objectName(WidgetRole::Spacer, path, it->packageName, it->tarvikId));
    m_frameMap.remove(path);
    m_infoMap.remove(path);
    m_listSetting.remove(path);
    return widgets;
}

void RecordEntries::setListed(const QString& path)
{
    auto it = m_entries.find(path);
    if (it != m_entries.end())
        it->listed = true;
}

// Changes the stored text only; a label already built is not touched.
void RecordEntries::setShownName(const QString& path, const QString& shownName)
{
    auto it = m_entries.find(path);
    if (it != m_entries.end())
        it->text.shownName = shownName;
}

void RecordEntries::rekey(const QString& oldPath, const QString& newPath, const QString& packageName, int tarvikId,
                          const QString& stepFilePath)
{
    auto it = m_entries.find(oldPath);
    if (it == m_entries.end())
        return;
    // Copied because erase() ends the life of what the iterator points to.
    RecordEntryInfo entry = *it;
    m_entries.erase(it);
    // Must run while entry still holds the old package and id, since the spacer's key is made from
    // them.
    m_widgetFrameMap.remove(RecordEntry::objectName(WidgetRole::Spacer, oldPath, entry.packageName, entry.tarvikId));
    m_frameMap.remove(oldPath);
    m_infoMap.remove(oldPath);
    m_listSetting.remove(oldPath);

    entry.packageName = packageName;
    entry.tarvikId = tarvikId;
    entry.stepFilePath = stepFilePath;
    // The spacer keeps the name it was born with and is found by its key.
    add(newPath, entry);
}

// Unlike release, this removes the entry too. An unknown path gives an empty set of widgets.
RecordEntryWidgets RecordEntries::forget(const QString& path)
{
    auto it = m_entries.find(path);
    if (it == m_entries.end())
        return RecordEntryWidgets();
    const RecordEntryInfo entry = *it;
    m_entries.erase(it);
    m_widgetFrameMap.remove(RecordEntry::objectName(WidgetRole::Spacer, path, entry.packageName, entry.tarvikId));
    m_frameMap.remove(path);
    m_infoMap.remove(path);
    m_listSetting.remove(path);
    return entry.widgets;
}

// The pointer leads into the hash, so use it before entries are added or removed; it is null for
// an unknown path.
const RecordEntryInfo* RecordEntries::find(const QString& path) const
{
    auto it = m_entries.constFind(path);
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

bool RecordEntries::isListed(const QString& path, const QString& packageName, int tarvikId) const
{
    // Whether the spacer's key would be in m_widgetFrameMap if every listed entry had its widgets,
    // without making the key.
    const auto it = m_entries.constFind(path);
    // The path alone is not enough: an entry listed with id 7 gives false when asked for id 8.
    // Released widgets make no difference, as release leaves the listed mark set.
    return it != m_entries.constEnd() && it->listed && it->packageName == packageName && it->tarvikId == tarvikId;
}
