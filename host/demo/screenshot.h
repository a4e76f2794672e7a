// A picture of a window as a person sees it: the window itself with the floating top-level
// widgets over it (the plugin's bars) painted where they stand on screen.
#ifndef TARVIK_HOST_SCREENSHOT_H
#define TARVIK_HOST_SCREENSHOT_H

#include <QtCore/QVector>
#include <QtGui/QImage>

class QWidget;

namespace Screenshot {
QImage of(QWidget* window, const QVector<QWidget*>& overlays);
bool save(const QImage& image, const QString& path);
}

#endif // TARVIK_HOST_SCREENSHOT_H
