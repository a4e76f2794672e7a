// The host's own colours for the two themes it switches between: its window and the dialogs it
// opens follow the theme it posts to the plugin, so the plugin's widgets, drawn for that theme,
// sit on a background they can be read on.
#ifndef TARVIK_HOST_HOSTTHEME_H
#define TARVIK_HOST_HOSTTHEME_H

#include <QtGui/QPalette>

class QWidget;

namespace HostTheme {

// The palette of a theme code: THEME_WHITE is white, every other code black, as the plugin reads it.
QPalette palette(int themeCode);

// window and every dialog it owns get the theme's palette.
void apply(QWidget* window, int themeCode);

} // namespace HostTheme

#endif // TARVIK_HOST_HOSTTHEME_H
