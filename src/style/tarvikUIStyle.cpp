/*
 * Measures the screens and turns designed pixel sizes into fonts, heights and icons, switches a
 * widget's light or dark property and shortens texts to the width of their label. Two scales are
 * kept apart: the density factor, looked up from the logical DPI and handed to the sizing
 * functions by their caller, and the device pixel ratio, which iconPixmap reads itself. The text
 * functions measure with the label's current font and width, so both have to be set before they
 * are called.
 */
#include "style/tarvikUIStyle.h"

#include "TarvikRecordPlugin_global.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <cmath>

namespace {

// Each factor is the density divided by 96, for example 144 / 96 = 1.5.
struct DensityFactor {
    int density;
    float factor;
};

// Densities that are not listed here keep the designed sizes.
const DensityFactor densityTable[] = {
    {96, 1.0f}, {120, 1.25f}, {144, 1.5f}, {168, 1.75f}, {192, 2.0f}, {216, 2.25f}, {240, 2.5f}, {288, 3.0f},
};

} // namespace

qreal ComputerInfo::pixelRatioForDensity(qreal logicalDotsPerInch)
{
    // Truncating a value outside int's range is undefined, so such values never reach the cast.
    if (!std::isfinite(logicalDotsPerInch) || logicalDotsPerInch < 0 || logicalDotsPerInch > 1e6)
        return 1.0;
    // The fraction is dropped and the match is exact, not nearest: 120.9 becomes 120 and gives
    // 1.25, while 110 has no row and gives 1.0.
    const int density = int(logicalDotsPerInch);
    float factor = 1.0f;
    for (const DensityFactor& row : densityTable) {
        if (row.density == density)
            factor = row.factor;
    }
    return qreal(factor);
}

qreal ComputerInfo::getPrimaryScreenPixelRatioEx()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1.0;
    return pixelRatioForDensity(screen->logicalDotsPerInch());
}

qreal ComputerInfo::getPrimaryScreenPixelRatio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

QRect ComputerInfo::getPrimaryScreenGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QRect ComputerInfo::getTotalScreenGeometry()
{
    QRect total = getPrimaryScreenGeometry();
    if (total.isNull())
        return total;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QRect g = screen->geometry();
        // Grows the rectangle to the box around all screens, gaps included. setTopLeft leaves the
        // bottom right corner in place, so the next line still reads the old right and bottom. A
        // 1920x1080 screen at 0,0 with a 1280x1024 one at -1280,0 gives left -1280 and right 1919,
        // so 3200x1080.
        total.setTopLeft(QPoint(qMin(total.left(), g.left()), qMin(total.top(), g.top())));
        total.setBottomRight(QPoint(qMax(total.right(), g.right()), qMax(total.bottom(), g.bottom())));
    }
    return total;
}

namespace TarvikStyle {

int scaled(int designedPixels, qreal factor)
{
    // Rounds towards zero: 15 at factor 1.25 is 18.75 and gives 18.
    return int(designedPixels * factor);
}

int themeRow(int themeId)
{
    return themeId == THEME_WHITE ? 1 : 0;
}

QString whiteValue(int themeId)
{
    return themeId == THEME_WHITE ? QStringLiteral("true") : QStringLiteral("false");
}

void setWhite(QWidget* widget, int themeId)
{
    widget->setProperty("white", whiteValue(themeId));
}

// Qt does not evaluate a style sheet's property selectors again when a dynamic property changes,
// so a new value from setWhite() needs this to show.
void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QPixmap iconPixmap(const QString& resource, const QSize& logicalSize)
{
    const QPixmap source(resource);
    if (source.isNull() || logicalSize.isEmpty())
        return QPixmap();
    const qreal ratio = qMax<qreal>(1.0, ComputerInfo::getPrimaryScreenPixelRatio());
    // Scaled to device pixels and then marked with the ratio, so that it is drawn sharp at the
    // logical size: 24x24 at ratio 1.5 holds 36x36 pixels. The picture is stretched to the given
    // size whatever its own proportions.
    QPixmap icon = source.scaled(logicalSize * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    icon.setDevicePixelRatio(ratio);
    return icon;
}

QSize logicalSize(const QPixmap& pixmap)
{
    const qreal ratio = pixmap.devicePixelRatio();
    return QSize(qRound(pixmap.width() / ratio), qRound(pixmap.height() / ratio));
}

QFont pixelFont(QFont font, int designedPixels, qreal factor)
{
    // QFont does not accept a pixel size below 1, which a small size and factor could be truncated
    // to.
    font.setPixelSize(qMax(1, scaled(designedPixels, factor)));
    return font;
}

void setFontPixels(QWidget* widget, int designedPixels, qreal factor)
{
    widget->setFont(pixelFont(widget->font(), designedPixels, factor));
}

void setFontPixelsBelow(QWidget* widget, int designedPixels, qreal factor)
{
    setFontPixels(widget, designedPixels, factor);
    // The search goes through all levels of children. Windows owned by the widget, such as
    // dialogs, keep their own font.
    const QList<QWidget*> below = widget->findChildren<QWidget*>();
    for (QWidget* child : below) {
        if (!child->isWindow())
            setFontPixels(child, designedPixels, factor);
    }
}

int lineHeight(const QWidget* widget, int designedHeight, qreal factor)
{
    // The font's height wins where it is larger, so that a line of text is not cut; set the font
    // first.
    return qMax(scaled(designedHeight, factor), widget->fontMetrics().height());
}

void setElidedText(QLabel* label, const QString& text)
{
    const QFontMetrics metrics(label->font());
    // Measured once, at the present width: a label that is resized later needs another call.
    const int room = label->contentsRect().width();
    if (metrics.horizontalAdvance(text) <= room) {
        label->setText(text);
        label->setToolTip(QString());
        return;
    }
    label->setText(metrics.elidedText(text, Qt::ElideRight, room));
    label->setToolTip(text);
}

QString elidedName(const QFontMetrics& metrics, const QString& name, int width)
{
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    const QString middle = metrics.elidedText(name, Qt::ElideMiddle, width);
    // Matches a number in brackets at the very end, such as the "(12)" of "Name(12)", which tells
    // apart names that otherwise begin alike.
    static const QRegularExpression counter(QStringLiteral("\\(\\d+\\)$"));
    const QRegularExpressionMatch match = counter.match(name);
    if (!match.hasMatch() || middle.endsWith(match.captured()))
        return middle;
    // The counter does not fit beside an equal share of the beginning: it goes whole, the
    // beginning gets what room is left.
    const QString tail = match.captured();
    // With a width of 100 and a counter 24 wide, the beginning gets 76.
    const int headRoom = width - metrics.horizontalAdvance(tail);
    const QString head = metrics.elidedText(name.left(name.size() - tail.size()), Qt::ElideRight, headRoom);
    // No room is left for any of the beginning, so the cut goes to the left and the end of the
    // name stays.
    if (headRoom <= 0 || head.isEmpty())
        return metrics.elidedText(name, Qt::ElideLeft, width);
    return head + tail;
}

void setElidedName(QLabel* label, const QString& name)
{
    const QFontMetrics metrics(label->font());
    const QString shown = elidedName(metrics, name, label->contentsRect().width());
    label->setText(shown);
    label->setToolTip(shown == name ? QString() : name);
    // Assistive tools read the whole name, not the cut one.
    label->setAccessibleName(name);
}

} // namespace TarvikStyle
