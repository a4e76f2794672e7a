// One record list entry: the object names of its widgets, all made from the record's description
// path, and the registries that find an entry again by that path.
//
// The list knows an entry's widgets by their object names: the application-wide event filter sees
// a click on "<path>#play", the theme change and the resize walk the registries. Every name is made
// by objectName() and taken apart by parseName(), and every registration goes through the add /
// rekey / forget trio of RecordEntries, so a rename or a removal never leaves a map behind.
#ifndef TARVIK_RECORDENTRY_H
#define TARVIK_RECORDENTRY_H

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QString>

class QFrame;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QWidget;

namespace RecordEntry {

// Which widget of an entry an object is: the frame, its spacer, one of the name's widgets, a label
// or an action icon.
enum class WidgetRole {
    None,
    Frame,
    Spacer,
    NameStack,
    NameRow,
    NameLabel,
    NameEditor,
    RenameIcon,
    Date,
    Resolution,
    Play,
    Directory,
    Delete,
    Settings,
};

// The object name of one widget of the entry for the description at path. The item frame and its
// spacer also carry the record's package and instance id: "<package>#<path>#<id>[#widget]".
QString objectName(WidgetRole role, const QString& path, const QString& packageName = QString(), int tarvikId = 0);

// What the names of a part end with ("#widget" for the spacer, "#play" for the play icon); empty for
// the prefixed parts and the item frame. For style sheet selectors that pick a part by its name.
QString nameSuffix(WidgetRole role);

// What an object name says: which widget of which entry. WidgetRole::None for any other name.
struct Name {
    WidgetRole role = WidgetRole::None;
    QString path;
    // Item frame and spacer only.
    QString packageName;
    int tarvikId = 0;
};
// The path is what comes before the last "#" of a suffixed name ("<path>#play") and after the first
// "#" of a prefixed one ("DateTime#<path>"), so a path that holds a "#" itself is still found whole.
Name parseName(const QString& objectName);

// Hidden by the package filter (or by whoever hid it), as opposed to not shown yet: a widget just
// put into a list on screen is shown by Qt a moment later and takes its place already.
bool isHiddenForGood(const QWidget* widget);

} // namespace RecordEntry

// The widgets of one entry, as built; null where the entry has none (yet).
struct RecordEntryWidgets {
    QFrame* frame = nullptr;
    QWidget* spacer = nullptr;
    QStackedWidget* nameStack = nullptr;
    QWidget* nameRow = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* nameEditor = nullptr;
    QLabel* renameIcon = nullptr;
    QLabel* date = nullptr;
    QLabel* resolution = nullptr;
    QLabel* play = nullptr;
    QLabel* directory = nullptr;
    QLabel* remove = nullptr;
    QLabel* settings = nullptr;
};

// What an entry shows, kept until its inner widgets are built.
struct RecordEntryText {
    QString shownName;
    QString dateTime;
    int width = 0;
    int height = 0;
};

// One listed record: its widgets and what its key is made of. The widgets exist only while the
// entry is near the part of the list on screen (RecordView): every other entry is this data and
// its row, so thousands of records cost no widgets at all.
struct RecordEntryInfo {
    RecordEntryWidgets widgets;
    RecordEntryText text;
    bool hasContents() const { return widgets.nameStack != nullptr; }
    bool hasWidgets() const { return widgets.frame != nullptr; }
    // In the list's rows (the add-item handler took it), as opposed to prepared for it.
    bool listed = false;
    QString packageName;
    int tarvikId = 0;
    // The step file the description named when it was listed: once the description has gone from
    // disk this is the only way to know which step file went with it.
    QString stepFilePath;
};

// The registries of the listed records: every one's data, keyed by its description path, and the
// widgets of the entries that have them: m_frameMap, m_infoMap and m_listSetting keyed by the
// description path, m_widgetFrameMap by the spacer's object name.
class RecordEntries
{
public:
    // Names every widget after path (the spacer only when it has no name yet: after a rename it
    // keeps the one it was born with) and registers the entry. An entry may come without widgets,
    // or with its frame alone: attach() and addSpacer() give it more later.
    void add(const QString& path, const RecordEntryInfo& entry);
    void addSpacer(const QString& path, QWidget* spacer);
    // The item frame of an entry that had no widgets, named and registered.
    void attach(const QString& path, QFrame* frame);
    // Takes the entry's widgets out of every registry and out of the entry, which stays listed as
    // data; returns them (all null when it had none).
    RecordEntryWidgets release(const QString& path);
    void setListed(const QString& path);
    void setShownName(const QString& path, const QString& shownName);
    // The widgets inside the item frame, built later than the frame: named and registered like
    // those given to add().
    void addContents(const QString& path, const RecordEntryWidgets& contents);
    // Moves the entry from oldPath to newPath with the record's package and id as they are now:
    // every registry and every widget name but the spacer's.
    void rekey(const QString& oldPath, const QString& newPath, const QString& packageName, int tarvikId,
               const QString& stepFilePath);
    // Takes the entry out of every registry; returns its widgets (all null when not listed).
    RecordEntryWidgets forget(const QString& path);

    bool contains(const QString& path) const { return m_entries.contains(path); }
    const RecordEntryInfo* find(const QString& path) const;
    // Listed (in the list's rows) under the key "<package>#<path>#<id>#widget".
    bool isListed(const QString& path, const QString& packageName, int tarvikId) const;
    const QHash<QString, RecordEntryInfo>& entries() const { return m_entries; }

    // The entries that have widgets, by path.
    const QMap<QString, QFrame*>& frameMap() const { return m_frameMap; }
    const QMap<QString, QPair<QLabel*, QLineEdit*>>& infoMap() const { return m_infoMap; }
    const QMap<QString, QLabel*>& listSetting() const { return m_listSetting; }
    const QMap<QString, QWidget*>& widgetFrameMap() const { return m_widgetFrameMap; }

private:
    static void nameWidgets(const RecordEntryWidgets& widgets, const QString& path, const QString& packageName,
                            int tarvikId);
    void registerContents(const QString& path, const RecordEntryWidgets& widgets);

    QMap<QString, QFrame*> m_frameMap;
    QMap<QString, QPair<QLabel*, QLineEdit*>> m_infoMap;
    QMap<QString, QLabel*> m_listSetting;
    QMap<QString, QWidget*> m_widgetFrameMap;
    QHash<QString, RecordEntryInfo> m_entries;
};

#endif // TARVIK_RECORDENTRY_H
