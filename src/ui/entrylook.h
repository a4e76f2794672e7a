// The designed sizes of a record list entry, at factor 1.0, shared by the code that builds an
// entry and the code that sizes it again on a resize.
#ifndef TARVIK_ENTRYLOOK_H
#define TARVIK_ENTRYLOOK_H

#include "style/tarvikUIStyle.h"

#include <QtCore/QSize>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>

namespace EntryLook {

const int frameWidth = 410;
const int frameHeight = 60;
const int nameWidth = 110;
const int nameHeight = 25;
const int iconSide = 25;
const int renameSpacing = 8;
// The name, the spacing and the rename icon side by side: 110 + 8 + 25. (134, the width once
// designed, laid the name under the icon.)
const int nameRowWidth = nameWidth + renameSpacing + iconSide;
const int dateWidth = 120;
const int resolutionWidth = 68;
const int detailHeight = 12;
const int resolutionColumnWidth = 140;
// The grid's own margins and spacing: the style's defaults (9 and 6 here) need 422 px across and
// 74 px down, more than the frame has.
const int gridMargin = 6;
const int gridColumnSpacing = 3;
const int gridRowSpacing = 4;

inline QSize scaledSize(int width, int height, qreal f)
{
    return QSize(TarvikStyle::scaled(width, f), TarvikStyle::scaled(height, f));
}

// Date and resolution: their designed height, or one line of their font where that is higher.
inline QSize detailSize(int width, const QFont& font, qreal f)
{
    return QSize(TarvikStyle::scaled(width, f),
                 qMax(TarvikStyle::scaled(detailHeight, f), QFontMetrics(font).height()));
}

} // namespace EntryLook

#endif // TARVIK_ENTRYLOOK_H
