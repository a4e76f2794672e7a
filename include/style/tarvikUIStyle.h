// Screen queries and the theme conventions that the plugin's widgets share.
#ifndef TARVIK_UISTYLE_H
#define TARVIK_UISTYLE_H

#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QString>

class QWidget;

class ComputerInfo : public QObject
{
    Q_OBJECT
public:
    // The factor by which every designed pixel size is multiplied, from the primary screen's
    // logical density; 1.0 without a screen.
    static qreal getPrimaryScreenPixelRatioEx();
    // The density table behind getPrimaryScreenPixelRatioEx(): only the listed densities scale,
    // every other value (also 264, and anything that is not a finite density) gives 1.0.
    static qreal pixelRatioForDensity(qreal logicalDotsPerInch);

    static qreal getPrimaryScreenPixelRatio();
    // Both are empty rectangles when there is no primary screen.
    static QRect getPrimaryScreenGeometry();
    static QRect getTotalScreenGeometry();

private:
    ComputerInfo() = delete;
};

namespace TarvikStyle {

// A designed size at the given factor, truncated toward zero.
int scaled(int designedPixels, qreal factor);

// The row of a two-row theme-variable table for a theme code: only THEME_WHITE selects the white
// row, every other code (also an unknown one) the black row, so no lookup leaves the table.
int themeRow(int themeId);

// The value of the dynamic property "white" for a theme code: "true" for THEME_WHITE only.
QString whiteValue(int themeId);
void setWhite(QWidget* widget, int themeId);

// Makes the style sheets' [white=...] selectors be evaluated again for this widget.
void repolish(QWidget* widget);

} // namespace TarvikStyle

#endif // TARVIK_UISTYLE_H
