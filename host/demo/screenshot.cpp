/*
 * Composes one image from separate top-level widgets, since grabbing a window renders only that
 * window and its children.
 */
#include "screenshot.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

QImage Screenshot::of(QWidget* window, const QVector<QWidget*>& overlays)
{
    QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    for (QWidget* overlay : overlays) {
        if (!overlay || !overlay->isVisible())
            continue;
        // Both corners are taken in global coordinates, so their difference is the overlay's place
        // inside the image. Overlays later in the list cover earlier ones.
        const QPoint at = overlay->mapToGlobal(QPoint(0, 0)) - origin;
        painter.drawPixmap(at, overlay->grab());
    }
    painter.end();
    return image;
}

bool Screenshot::save(const QImage& image, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG");
}
