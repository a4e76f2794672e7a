// The names of a list entry's widgets and the registries that find an entry again by its path.
#include "testenv.h"

#include "ui/recordentry.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>

#include <memory>
#include <vector>

using RecordEntry::WidgetRole;

// Checks that widget names built from an entry's path can be parsed back into role, path, package
// name and id, and that the registries keyed by that path stay in step. The naming tests are plain
// string round trips without widgets. The registry tests build a real frame, register it through
// add, addSpacer and setListed, and then look at the maps directly or after rekey or forget. The
// halves meet in the names, which the registry writes onto the widgets and the tests parse back.
// The role travels through data rows as a column, so its type must be declared to the meta-type
// system.
Q_DECLARE_METATYPE(RecordEntry::WidgetRole)

namespace {

const QString path = QStringLiteral("/records/Game 1.config");

// Widgets owned by one parent, as the list builds them below an item frame.
struct BuiltEntry {
    // Owns the whole widget tree through Qt parentage. The pointers in info are plain copies into
    // that tree and are valid only while this frame lives.
    std::unique_ptr<QFrame> frame{new QFrame};
    RecordEntryInfo info;

    explicit BuiltEntry(const QString& packageName, int tarvikId)
    {
        RecordEntryWidgets& w = info.widgets;
        w.frame = frame.get();
        // The widgets nest three levels deep: the row and the editor sit in the stack, the label
        // and the rename icon in the row. A registry that named only direct children of the frame
        // would miss those four.
        w.nameStack = new QStackedWidget(w.frame);
        w.nameRow = new QWidget(w.nameStack);
        w.nameLabel = new QLabel(w.nameRow);
        w.nameEditor = new QLineEdit(w.nameStack);
        w.renameIcon = new QLabel(w.nameRow);
        w.date = new QLabel(w.frame);
        w.resolution = new QLabel(w.frame);
        w.play = new QLabel(w.frame);
        w.directory = new QLabel(w.frame);
        w.remove = new QLabel(w.frame);
        w.settings = new QLabel(w.frame);
        info.packageName = packageName;
        info.tarvikId = tarvikId;
        info.stepFilePath = QStringLiteral("/records/Game 1.record");
    }
};

// An entry built and registered with its spacer, as the list does it.
struct RegisteredEntry {
    // Declared first and so destroyed last, after the spacer and the frame it holds plain pointers
    // to. It must therefore not touch those widgets in its destructor.
    RecordEntries entries;
    BuiltEntry built{QStringLiteral("com.example.notes"), 3};
    QWidget spacer;

    RegisteredEntry()
    {
        // The entry has to be added before its spacer: the spacer's name contains the package name
        // and id, which addSpacer is not given and can only take from what add recorded.
        entries.add(path, built.info);
        entries.addSpacer(path, &spacer);
        entries.setListed(path);
    }
};

// The search for children is recursive, so nested widgets are included, and sorting makes the
// result independent of the order of creation.
QStringList namesBelow(QWidget* frame)
{
    QStringList names{frame->objectName()};
    for (QWidget* child : frame->findChildren<QWidget*>())
        names << child->objectName();
    names.sort();
    return names;
}

} // namespace

class TestRecordEntry : public QObject
{
    Q_OBJECT

private slots:
    // The names come in three shapes: package, path and id for frame and spacer, a leading word
    // before the path, or a trailing one after it. The frame reads
    // "com.example.notes#/records/Game 1.config#3", and the spacer adds "#widget" to that.
    void namesEveryWidgetAfterThePath_data()
    {
        QTest::addColumn<WidgetRole>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("item frame") << WidgetRole::Frame << "com.example.notes#" + path + "#3";
        QTest::newRow("spacer") << WidgetRole::Spacer << "com.example.notes#" + path + "#3#widget";
        QTest::newRow("name stack") << WidgetRole::NameStack << "StackWidget#" + path;
        QTest::newRow("name row") << WidgetRole::NameRow << "WidgetRecord#" + path;
        QTest::newRow("name label") << WidgetRole::NameLabel << path + "#labelRecordName";
        QTest::newRow("name editor") << WidgetRole::NameEditor << path + "#lineEdit";
        QTest::newRow("rename icon") << WidgetRole::RenameIcon << path + "#editor";
        QTest::newRow("date") << WidgetRole::Date << "DateTime#" + path;
        QTest::newRow("resolution") << WidgetRole::Resolution << "Resolution#" + path;
        QTest::newRow("play icon") << WidgetRole::Play << path + "#play";
        QTest::newRow("directory icon") << WidgetRole::Directory << path + "#dir";
        QTest::newRow("delete icon") << WidgetRole::Delete << path + "#del";
        QTest::newRow("settings icon") << WidgetRole::Settings << path + "#config";
    }

    void namesEveryWidgetAfterThePath()
    {
        QFETCH(WidgetRole, role);
        QFETCH(QString, name);
        QCOMPARE(RecordEntry::objectName(role, path, QStringLiteral("com.example.notes"), 3), name);
        const QString suffix = RecordEntry::nameSuffix(role);
        // The suffix includes its separator: "/records/Game 1.config#play" gives "#play". The
        // spacer starts with the package name but still ends in a real suffix, hence the extra
        // condition. The frame's closing "#3" is an id, so its suffix must be empty.
        if (name.startsWith(path + "#") || role == WidgetRole::Spacer)
            QCOMPARE(name.mid(name.lastIndexOf('#')), suffix);
        else
            QVERIFY(suffix.isEmpty());

        const RecordEntry::Name parsed = RecordEntry::parseName(name);
        QCOMPARE(parsed.role, role);
        QCOMPARE(parsed.path, path);
        // The other roles do not carry package name and id in their names, so there is nothing to
        // compare for them.
        if (role == WidgetRole::Frame || role == WidgetRole::Spacer) {
            QCOMPARE(parsed.packageName, QStringLiteral("com.example.notes"));
            QCOMPARE(parsed.tarvikId, 3);
        }
    }

    void pathWithSeparatorIsFoundWhole_data()
    {
        QTest::addColumn<WidgetRole>("role");
        QTest::newRow("item frame") << WidgetRole::Frame;
        QTest::newRow("spacer") << WidgetRole::Spacer;
        QTest::newRow("name stack") << WidgetRole::NameStack;
        QTest::newRow("name editor") << WidgetRole::NameEditor;
        QTest::newRow("play icon") << WidgetRole::Play;
        QTest::newRow("delete icon") << WidgetRole::Delete;
    }

    void pathWithSeparatorIsFoundWhole()
    {
        QFETCH(WidgetRole, role);
        // The path itself contains separators and even two known suffixes. The play icon is named
        // "/records/a#play#del.config#play", where cutting at the first separator would leave just
        // "/records/a". For the frame, "pkg#/records/a#play#del.config#-7", the path lies between
        // the first and the last separator, and the id may be negative.
        const QString odd = QStringLiteral("/records/a#play#del.config");
        const RecordEntry::Name parsed = RecordEntry::parseName(RecordEntry::objectName(role, odd, "pkg", -7));
        QCOMPARE(parsed.role, role);
        QCOMPARE(parsed.path, odd);
    }

    // Near misses: a known prefix or suffix with an empty path, a frame name lacking its id or its
    // path, and names of widgets outside any entry.
    void otherNamesAreNoEntry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("no separator") << QStringLiteral("qt_scrollarea_viewport");
        QTest::newRow("suffix without path") << QStringLiteral("#play");
        QTest::newRow("unknown suffix") << QStringLiteral("/records/Game.config#unknown");
        QTest::newRow("prefix without path") << QStringLiteral("DateTime#");
        QTest::newRow("frame without id") << QStringLiteral("pkg#/records/Game.config#");
        QTest::newRow("frame without path") << QStringLiteral("pkg#3");
        QTest::newRow("bar") << QStringLiteral("RecordBar:com.example.notes");
    }

    void otherNamesAreNoEntry()
    {
        QFETCH(QString, name);
        QCOMPARE(RecordEntry::parseName(name).role, WidgetRole::None);
    }

    void addNamesAndRegistersTheEntry()
    {
        RegisteredEntry registered;
        const RecordEntries& entries = registered.entries;
        const BuiltEntry& built = registered.built;
        const QWidget& spacer = registered.spacer;

        QCOMPARE(built.frame->objectName(), "com.example.notes#" + path + "#3");
        QCOMPARE(spacer.objectName(), "com.example.notes#" + path + "#3#widget");
        // The frame's own name is part of this list. The spacer is not a child of the frame and is
        // checked separately above.
        for (const QString& name : namesBelow(built.frame.get()))
            QCOMPARE(RecordEntry::parseName(name).path, path);
        QCOMPARE(entries.frameMap().value(path), built.frame.get());
        QCOMPARE(entries.infoMap().value(path).first, built.info.widgets.nameLabel);
        QCOMPARE(entries.infoMap().value(path).second, built.info.widgets.nameEditor);
        QCOMPARE(entries.listSetting().value(path), built.info.widgets.settings);
        // This map is keyed by the spacer's object name, unlike the others, which are keyed by
        // path.
        QCOMPARE(entries.widgetFrameMap().value(spacer.objectName()), &spacer);
        QVERIFY(entries.isListed(path, QStringLiteral("com.example.notes"), 3));
        // A path alone does not make an entry listed: with the same path and package, id 4 must
        // not match the registered 3.
        QVERIFY(!entries.isListed(path, QStringLiteral("com.example.notes"), 4));
        QCOMPARE(entries.find(path)->widgets.spacer, &spacer);
    }

    void rekeyMovesEveryRegistrationAndName()
    {
        RegisteredEntry registered;
        RecordEntries& entries = registered.entries;
        const BuiltEntry& built = registered.built;
        const QWidget& spacer = registered.spacer;
        const QString oldSpacerName = spacer.objectName();

        const QString renamed = QStringLiteral("/records/Race.config");
        // Path, package name, id and step file change in one call, so no registry is left holding
        // a mix of old and new.
        entries.rekey(path, renamed, QStringLiteral("com.example.other"), 5, QStringLiteral("/records/Race.record"));

        QVERIFY(!entries.contains(path));
        QVERIFY(!entries.frameMap().contains(path));
        QVERIFY(!entries.infoMap().contains(path));
        QVERIFY(!entries.listSetting().contains(path));
        QVERIFY(!entries.widgetFrameMap().contains(oldSpacerName));
        QCOMPARE(built.frame->objectName(), "com.example.other#" + renamed + "#5");
        for (QWidget* child : built.frame->findChildren<QWidget*>())
            QCOMPARE(RecordEntry::parseName(child->objectName()).path, renamed);
        // The spacer keeps the name it was born with and is found under the new key.
        QCOMPARE(spacer.objectName(), oldSpacerName);
        QVERIFY(entries.isListed(renamed, QStringLiteral("com.example.other"), 5));
        QCOMPARE(entries.find(renamed)->stepFilePath, QStringLiteral("/records/Race.record"));
        QCOMPARE(entries.frameMap().size(), 1);
        // One entry left means the spacer was moved and not added a second time. From here on its
        // object name is no longer the key that finds it.
        QCOMPARE(entries.widgetFrameMap().size(), 1);
    }

    void forgetLeavesNothingBehind()
    {
        RegisteredEntry registered;
        RecordEntries& entries = registered.entries;
        const BuiltEntry& built = registered.built;
        QWidget& spacer = registered.spacer;

        // Forgetting hands the widgets back undeleted. The fixture still owns both, so a registry
        // that deleted them would cause a double delete.
        const RecordEntryWidgets widgets = entries.forget(path);
        QCOMPARE(widgets.frame, built.frame.get());
        QCOMPARE(widgets.spacer, &spacer);
        QVERIFY(entries.entries().isEmpty());
        QVERIFY(entries.frameMap().isEmpty());
        QVERIFY(entries.infoMap().isEmpty());
        QVERIFY(entries.listSetting().isEmpty());
        QVERIFY(entries.widgetFrameMap().isEmpty());
        // Forgetting an unknown path is allowed and yields a null frame.
        QCOMPARE(entries.forget(path).frame, nullptr);
    }
};

TARVIK_TEST_MAIN(TestRecordEntry)
#include "tst_recordentry.moc"
