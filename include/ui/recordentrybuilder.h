// Builds the widgets of one record list entry and brings them up to the theme and the scale
// factor again later. The entry's frame comes first and alone (the list is laid out with bare
// frames); what the frame holds is built when the entry first comes near the screen.
#ifndef TARVIK_RECORDENTRYBUILDER_H
#define TARVIK_RECORDENTRYBUILDER_H

#include <QtCore/QString>
#include <QtGui/QColor>

#include "ui/recordentry.h"

class QFont;
class QObject;
class QPixmap;
class QSize;
class QStackedWidget;

// The look entries are built and re-styled in.
struct EntryTheme {
    // The theme code: 0 black, 1 white.
    int themeId = 1;
    QString settingsIcon;
    QColor textColour;
    QColor frameColour;
};

class RecordEntryBuilder
{
public:
    // Draws the resource image at path at size.
    using IconSource = QPixmap (*)(const QString& path, const QSize& size);

    // filter sees the events of the name editor and of the icons.
    RecordEntryBuilder(QObject* filter, IconSource icons);

    void setTheme(const EntryTheme& theme);

    // The item frame alone, at its full size, in parent.
    QFrame* makeFrame(QWidget* parent, const QFont& font) const;
    // The widgets inside frame, for the record named name, laid out in the frame's grid; not yet
    // named nor shown.
    RecordEntryWidgets buildContents(QFrame* frame, const QString& name, const RecordEntryText& text,
                                     const QFont& font) const;
    // Built into a frame already on screen: shown and laid out now, before the next paint, rather
    // than by the events Qt would post for it.
    static void showBuilt(QFrame* frame, const RecordEntryWidgets& entry);

    // The theme's property and colours on every widget that takes them.
    void restyle(const RecordEntryWidgets& entry) const;
    void applyTextColour(const RecordEntryWidgets& entry) const;
    // What the style sheet makes of the theme, worked out again (the costly part of a theme change).
    void repolish(const RecordEntryWidgets& entry) const;
    void applySizes(const RecordEntryWidgets& entry, qreal factor) const;
    // The theme's settings icon, at the size the icon was built with.
    void redrawSettingsIcon(QLabel* icon) const;

private:
    // The name's two pages: the label with the rename icon, and the editor.
    void buildNameStack(QFrame* frame, const QString& name, const QString& shownName, const QFont& textFont,
                        qreal factor, RecordEntryWidgets& entry) const;
    // The name's label with the rename icon beside it.
    void buildNameRow(QStackedWidget* nameStack, const QString& name, const QString& shownName, const QFont& textFont,
                      qreal factor, RecordEntryWidgets& entry) const;
    QLabel* actionIcon(QFrame* frame, const QString& pixmap, const QString& toolTip, const QSize& size) const;

    QObject* m_filter;
    IconSource m_icons;
    EntryTheme m_theme;
};

#endif // TARVIK_RECORDENTRYBUILDER_H
