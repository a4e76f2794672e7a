/*
 * Builds a complete palette for a theme code and sets it on a window and the dialogs below it.
 * palette() has no side effects, while apply() has to be called again after a theme change or for
 * dialogs created later.
 */
#include "hosttheme.h"

#include "TarvikRecordPlugin_global.h"

#include <QtGui/QColor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

namespace HostTheme {

QPalette palette(int themeCode)
{
    // Starts from the style's standard palette, so roles not set below keep usable colours.
    QPalette palette = QApplication::style()->standardPalette();
    // Any code other than THEME_WHITE gives the dark colours.
    const bool white = themeCode == THEME_WHITE;
    // The plugin draws black-theme texts in #FFFFFF and white-theme texts in #1C1C1C.
    const QColor window(white ? QStringLiteral("#FFFFFF") : QStringLiteral("#1E1F22"));
    const QColor text(white ? QStringLiteral("#1C1C1C") : QStringLiteral("#FFFFFF"));
    const QColor base(white ? QStringLiteral("#FFFFFF") : QStringLiteral("#292B2E"));
    const QColor button(white ? QStringLiteral("#F4F4F4") : QStringLiteral("#2F3136"));
    const QColor disabled(white ? QStringLiteral("#999999") : QStringLiteral("#7A7A7A"));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // The disabled group differs only in its three text roles, which turn grey; backgrounds,
        // tooltips and highlight stay the same in all groups.
        const bool off = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, off ? disabled : text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, button);
        palette.setColor(group, QPalette::Text, off ? disabled : text);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, off ? disabled : text);
        palette.setColor(group, QPalette::ToolTipBase, base);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Highlight, QColor(QStringLiteral("#4F85FD")));
        palette.setColor(group, QPalette::HighlightedText, QColor(QStringLiteral("#FFFFFF")));
    }
    return palette;
}

void apply(QWidget* window, int themeCode)
{
    if (!window)
        return;
    const QPalette themed = palette(themeCode);
    window->setPalette(themed);
    // A dialog is a window of its own and does not take its parent's palette.
    const QList<QDialog*> dialogs = window->findChildren<QDialog*>();
    // findChildren() searches the whole tree below the window, so dialogs owned by nested widgets
    // are reached too.
    for (QDialog* dialog : dialogs)
        dialog->setPalette(themed);
}

} // namespace HostTheme
