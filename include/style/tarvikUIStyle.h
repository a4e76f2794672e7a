// Screen queries and the theme conventions that the plugin's widgets share.
#ifndef TARVIK_UISTYLE_H
#define TARVIK_UISTYLE_H

#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QPixmap>

class QFontMetrics;
class QLabel;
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

// A resource image drawn at logicalSize on the primary screen, aspect ratio ignored. The result
// carries the screen's device pixel ratio, not the ratio Qt gives a file named "*@2x": a label
// shows it at exactly logicalSize. Smooth scaling keeps thin outlines whole when the image is
// reduced to a third of its pixels.
QPixmap iconPixmap(const QString& resource, const QSize& logicalSize);
// The logical size a pixmap covers on screen.
QSize logicalSize(const QPixmap& pixmap);

// Texts are designed in pixels at factor 1.0 with the CJK font the hosts ship; the widgets fix
// their own pixel sizes so that the host's application font cannot push a text out of its label.
enum DesignedFont : int {
    TextPixels = 12,  // status text, record names, panel captions and controls
    DetailPixels = 11 // date and resolution of a record
};
// font at designedPixels times the factor (at least 1 px).
QFont pixelFont(QFont font, int designedPixels, qreal factor);
// widget's font at designedPixels times the factor.
void setFontPixels(QWidget* widget, int designedPixels, qreal factor);
// The same for widget and every widget below it. Each gets the size as its own: a child styled
// by a style sheet takes the application's font again when it is re-polished, not its parent's.
void setFontPixelsBelow(QWidget* widget, int designedPixels, qreal factor);
// A designed height, raised to one line of the widget's font where the design is lower.
int lineHeight(const QWidget* widget, int designedHeight, qreal factor);

// Shows text whole when it fits label's width, otherwise cut with "…" and whole in the tool tip.
void setElidedText(QLabel* label, const QString& text);
// As setElidedText, for a record's name: the part that tells records apart is their end (new
// recordings are all "<app>操作录制(n)"), so the name is cut in the middle and keeps its end,
// a trailing "(n)" always whole.
void setElidedName(QLabel* label, const QString& name);
QString elidedName(const QFontMetrics& metrics, const QString& name, int width);

} // namespace TarvikStyle

#endif // TARVIK_UISTYLE_H
