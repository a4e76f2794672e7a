// The outlines and fills of the plugin's icons, drawn with QPainter so that no artwork has to be
// taken from anywhere. Every shape fits itself into the image it is drawn on, so one shape serves
// the full-size and the half-size image alike.
#ifndef TARVIK_ICONSHAPES_H
#define TARVIK_ICONSHAPES_H

#include <QtGui/QColor>
#include <QtGui/QImage>

enum class IconShape {
    HexagonRing,
    Pencil,
    PlayTriangle,
    Folder,
    WasteBin,
    CirclePause,
    CirclePlay,
    CircleStop,
    Dot,
    Ring,
    RingDot,
    TriangleUp,
    TriangleDown,
    VideoCamera
};

// A transparent ARGB image of the given size with the shape drawn antialiased in one colour.
QImage drawIcon(IconShape shape, int width, int height, const QColor& colour);

#endif // TARVIK_ICONSHAPES_H
