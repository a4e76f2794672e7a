// The record list: one entry per stored record file pair, newest first, with an editable name and
// icons to play the record, open its directory, delete it and edit its replay settings. The file
// side (scan, import, delete, rename) lives in RecordStore; the list builds entries from what it
// hands back and asks the host, by posted events, before anything is deleted, replayed or shown.
#ifndef TARVIK_RECORDVIEW_H
#define TARVIK_RECORDVIEW_H

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtCore/QVector>
#include <QtWidgets/QWidget>

#include "ui/recordentry.h"
#include "ui/recordentrybuilder.h"
#include "ui/recordrows.h"

#include <functional>
#include <memory>

class EntryBuildScheduler;
class QFrame;
class RecordDirectoryWatch;
class QLabel;
class QLineEdit;
class QPixmap;
class QScrollArea;
class QSize;
class QStackedWidget;
class RecordConfigDialog;
class RecordListLayout;
class TarvikPluginEvent;

namespace RecordStore {
struct RecordSummary;
struct RenameResult;
}

class RecordView : public QWidget
{
    Q_OBJECT
public:
    explicit RecordView(QWidget* parent = nullptr);
    ~RecordView() override;

    // The app the host has in front. The host sets all three, then calls refresh().
    void setPackageName(const QString& packageName);
    QString getPackageName() const;
    void setTarvikId(int tarvikId);
    int getTarvikId() const;
    void setCloneId(int cloneId);
    int getCloneId() const;

    // The host main window that receives the list's events; the run managers hand it to their
    // threads. A null window is refused: the previous one stays.
    void setMainUI(QWidget* mainUI);
    QWidget* mainUI() const;

    void setThemeId(int themeId);

    // Lists the records that are new since the last scan at the top and shows only the entries of
    // the app in front (all of them while no package is set).
    void refresh();

    // A record description as parsed; a null document when it is missing, unreadable or no JSON.
    QJsonDocument readJsonFromFile(const QString& path) const;

    // Writes the replay settings shown in the record's panel into its description.
    void applySettings(const QString& fileName);

    // Commits the name typed into the entry's editor: renames both files of the pair, or puts the
    // old name back when the name is refused.
    void slotChangeRecordName(const QString& fileName);

    // Asked before a record is renamed: true while a replay of the description path runs. The
    // replay runs install it; a rename is then refused with RECORD_IN_USE.
    void setRecordInUse(std::function<bool(const QString&)> inUse);
    // The entry the keyboard acts on (description path); empty when none is.
    QString currentEntry() const;
    void setCurrentEntry(const QString& fileName);
    // The description paths of the entries in the list, top down: every listed one, or only those
    // the list shows (the app in front's). An entry far from the screen is listed without widgets.
    QStringList listedEntries() const;
    QStringList shownEntries() const;
    // Scrolls the list until the entry is on screen, as a user would; false when it is not shown.
    bool scrollToEntry(const QString& fileName);

Q_SIGNALS:
    void sigStartRecord(const QString& recordName);
    void sigCtrlFrameItemName(const QString& recordName, bool enabled = true);
    void sigRecordNameChanged(const QString& recordName, const QString& name);
    // A record handed to the list, with the item frame prepared for it. The frame is the entry's
    // only while the entry is near what the list shows: the list deletes it later when the
    // record lands out of reach or is filtered out, so a receiver keeps it guarded.
    void sigAddItemWidget(QFrame* frameItem);
    void sigThemeChanged(int themeId);

public Q_SLOTS:
    void slotImportRecord();
    void slotStartRecord();
    void slotDeleteRecordRequest(const QString& fileName);
    void slotPlayRecord(const QString& fileName);
    void slotConfigRecord(const QString& fileName);
    void slotOpenLocalDirecotry(const QString& fileName);
    void slotDeleteRecord(const QString& fileName);
    void slotFinishedRecord(const QString& fileName);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void init();
    void decorate();
    void configuration();

    // Entries (recordview_entries.cpp). An entry is data and a row (m_rows) from the moment it is
    // listed; it has widgets only while it is within reach of the screen.
    // Registers the record under its description path, without widgets.
    void registerRecord(const RecordStore::RecordSummary& record, const QString& name);
    // Registers the record and builds its item frame, for the add-item handler.
    QFrame* makeRecordItem(const RecordStore::RecordSummary& record, const QString& name);
    // The widgets inside a listed entry's frame; nothing when they exist already.
    void buildEntryContents(const QString& fileName);
    // The item frame and the spacer of a listed entry, at its row.
    void buildEntryFrame(const QString& fileName);
    // Builds the entries that are on screen or within reach of a scroll (EntryBuildScheduler) and
    // lets go of the widgets of every other one.
    void buildEntriesNearView();
    void startBuildScheduler();
    // Builds the entry if need be and brings it up to the theme.
    void finishEntry(const QString& fileName);
    QFrame* prepareEntryFrame(const RecordStore::RecordSummary& record, const QString& shownName);
    QWidget* makeSpacer(const QString& fileName, QFrame* frame);
    void populate();
    // The filter: the entries of the app in front, all of them while no app is set.
    bool isShownFor(const QString& packageName) const;
    void applyFilter();
    void addItemWidget(QFrame* frame);
    // Ends a run of records added or removed one after the other (a scan's new and gone records),
    // which the add-item handler and removeEntry() leave unlaid-out while m_changingMany is set.
    void endChangingMany(bool changed);
    // Fits the list to its rows with a single layout pass.
    void layOutOnce();
    void removeEntry(const QString& fileName);
    // Where the rows are in the list and how tall they are, at the current factor.
    RecordRows::Geometry rowGeometry() const;
    // The paths of the entries whose rows meet top..bottom and that wait for widgets or a look.
    QStringList unfinishedBetween(int top, int bottom, int limit) const;
    bool isUnfinished(const QString& fileName) const;
    // Puts every entry that has widgets at its row; inner is the list inside its margins.
    void placeEntries(const QRect& inner);
    void placeEntry(const QString& fileName, const QRect& inner);
    // The entries out of reach of the screen, or not shown, give their widgets up; an entry whose
    // name is being typed keeps them.
    void releaseOutOfReach();
    void releaseEntry(const QString& fileName);
    bool keepsWidgets(const QString& fileName) const;
    // Out of the list at once, deleted later: the caller may sit in one of the entry's handlers.
    void discardWidgets(const RecordEntryWidgets& widgets);
    void moveEntry(const QString& fileName, const RecordStore::RenameResult& renamed);

    // Look. Columns of m_themeVariables; its rows are the theme codes.
    enum ThemeColumn {
        SettingsIconColumn = 0,
        TextColourColumn = 1,
        FrameColourColumn = 2,
    };
    QVariant themeValue(ThemeColumn column) const;
    // The resource image at path drawn at size (TarvikStyle::iconPixmap), made once per size.
    static QPixmap iconPixmap(const QString& path, const QSize& size);
    EntryTheme entryTheme() const;
    // The list's width and side margins for whether the scroll bar shows.
    void fitListWidth();

    // Lists the records the directory holds that are not listed yet (RecordDirectoryWatch).
    void listNewRecords();

    // Description access.
    QByteArray readJson(const QString& path) const;

    // Events to the host.
    bool hasMainUI() const;
    TarvikPluginEvent* listEvent(int type) const;
    void postToHost(TarvikPluginEvent* event);

    RecordConfigDialog* getConfigView(const QString& fileName);

    // Event filter sections, by the watched object's name; each returns true when it consumed
    // the event and false to hand it on.
    bool filterActionIcon(const RecordEntry::Name& name, QEvent* event);
    bool filterNameEditor(const RecordEntry::Name& name, QEvent* event);
    bool filterRenameIcon(const RecordEntry::Name& name, QEvent* event);
    bool filterThemeChange(QEvent* event);
    void showNamePage(const QString& fileName, RecordEntry::WidgetRole page);
    void endEditingOnPressElsewhere(QObject* watched);
    // The user is typing a new name: the list is never hidden meanwhile (that takes the focus).
    bool isEditingName() const;
    // True, after telling the host, when the record is in use and must keep its name.
    bool refusesRenameInUse(const QString& fileName);
    bool dropsUnseenUpdate(QObject* watched) const;

    // Keyboard (recordview_keyboard.cpp).
    void setCurrentPath(const QString& fileName);
    void moveCurrent(int step);
    void showFocusRing();
    void followPress(QObject* watched);

    // Which entries get their widgets and look, and when: on screen at once, the rest of the
    // reach by events posted to the list. First of the members: event() asks it, and events
    // arrive while the members after it are made (the watcher below is a child).
    std::unique_ptr<EntryBuildScheduler> m_buildScheduler;
    QWidget* m_frameView = nullptr;
    RecordListLayout* m_listLayout = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QString m_packageName;
    // 0 until the host names the app in front.
    int m_i32tarvikId = 0;
    int m_i32CloneId = 0;
    QFileSystemWatcher m_fileSysWatcher;
    // m_frameMap, m_infoMap, m_listSetting and m_widgetFrameMap, kept consistent by one unit.
    RecordEntries m_entries;
    // The order of the listed entries and which of them show.
    RecordRows m_rows;
    // Builds the entries' widgets and brings them up to the theme and the factor.
    RecordEntryBuilder m_entryBuilder;
    bool m_changingMany = false;
    // Item frames whose entry has the theme's property but not yet its look (a re-polish).
    QSet<QFrame*> m_awaitingRepolish;
    // The record directory and the listed descriptions on disk.
    std::unique_ptr<RecordDirectoryWatch> m_directoryWatch;
    // The name editor that is open, if any.
    QPointer<QLineEdit> m_openEditor;
    std::function<bool(const QString&)> m_recordInUse;
    QStackedWidget* m_stackedWidget = nullptr;
    int m_themeId = 1;
    // Set by the first theme change: entries built later take its text colour as well.
    bool m_themeChanged = false;
    QVector<QList<QVariant>> m_themeVariables;
    // Guarded: a host that closes its main window must not leave the list posting to freed memory.
    QPointer<QWidget> m_mainWidget;
    // The entry the keyboard acts on, by description path: its widgets may come and go.
    QString m_currentPath;
    QPointer<QWidget> m_focusRing;
};

#endif // TARVIK_RECORDVIEW_H
