// Draws every image of the resource collection record_img into a folder:
//   tarvik_drawicons <folder>            writes <folder>/img/*.png and <folder>/qss/img/*.png
//   tarvik_drawicons --verify <folder>   draws in memory and compares with the files there
// The drawing depends on nothing but this table, so a second run writes the same files.
#include "iconshapes.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>

#include <cstdio>

namespace {

// One output image. The texts point at string literals, so the table owns no memory, and the size
// is in real pixels of the file, not in logical units.
struct Icon {
    const char* file; // relative to the output folder
    int width;
    int height;
    IconShape shape;
    const char* colour;
};

using S = IconShape;

const char white[] = "#FFFFFF";
const char darkGrey[] = "#494949";
const char radioGrey[] = "#4A4A4A";
const char grey[] = "#999999";
const char red[] = "#FF5E5B";
const char green[] = "#82FF82";
const char blue[] = "#4F85FD";
const char yellow[] = "#FFC73A";
const char nearBlack[] = "#242424";
const char disabledGrey[] = "#C4C4C4";

const Icon icons[] = {
    // record list entries
    {"img/setting_white@2x.png", 76, 70, S::HexagonRing, darkGrey},
    {"img/setting_black@2x.png", 76, 70, S::HexagonRing, grey},
    {"img/edit@2x.png", 60, 60, S::Pencil, grey},
    {"img/run@2x.png", 56, 66, S::PlayTriangle, blue},
    {"img/directory@2x.png", 70, 66, S::Folder, yellow},
    {"img/delete@2x.png", 70, 70, S::WasteBin, red},
    // record bar
    {"img/pause_white@2x.png", 88, 92, S::CirclePause, white},
    {"img/pause_black@2x.png", 88, 92, S::CirclePause, darkGrey},
    {"img/start_white@2x.png", 90, 92, S::CirclePlay, white},
    {"img/start_black@2x.png", 90, 92, S::CirclePlay, darkGrey},
    {"img/stop@2x.png", 88, 92, S::CircleStop, red},
    {"img/reddot@2x.png", 30, 30, S::Dot, red},
    {"img/greendot@2x.png", 32, 30, S::Dot, green},
    // replay settings panel
    {"img/radiobutton_unchecked_white2x.png", 80, 80, S::Ring, radioGrey},
    {"img/radiobutton_checked_white2x.png", 80, 80, S::RingDot, radioGrey},
    {"img/radiobutton_unchecked_black2x.png", 80, 80, S::Ring, white},
    {"img/radiobutton_checked_black2x.png", 80, 80, S::RingDot, white},
    {"img/add_top_white2x.png", 46, 32, S::TriangleUp, radioGrey},
    {"img/add_bottom_white2x.png", 46, 32, S::TriangleDown, radioGrey},
    {"img/add_top_black2x.png", 46, 32, S::TriangleUp, white},
    {"img/add_bottom_black2x.png", 46, 32, S::TriangleDown, white},
    {"img/add_bottom.png", 20, 20, S::TriangleDown, nearBlack},
    // kept in the collection, used by nothing
    {"img/run.png", 28, 33, S::PlayTriangle, blue},
    {"img/edit.png", 30, 30, S::Pencil, grey},
    {"img/delete.png", 35, 35, S::WasteBin, red},
    {"img/directory.png", 35, 33, S::Folder, yellow},
    {"img/setting_white.png", 38, 35, S::HexagonRing, darkGrey},
    {"img/setting_black.png", 38, 35, S::HexagonRing, grey},
    {"img/stop.png", 44, 46, S::CircleStop, red},
    {"img/pause_white.png", 44, 46, S::CirclePause, white},
    {"img/pause_black.png", 44, 46, S::CirclePause, darkGrey},
    {"img/start_white.png", 45, 46, S::CirclePlay, white},
    {"img/start_black.png", 45, 46, S::CirclePlay, darkGrey},
    {"img/reddot.png", 15, 15, S::Dot, red},
    {"img/greendot.png", 16, 15, S::Dot, green},
    {"img/record_white.png", 75, 52, S::VideoCamera, white},
    {"img/record_white@2x.png", 150, 104, S::VideoCamera, white},
    {"img/record_balck.png", 76, 53, S::VideoCamera, darkGrey},
    {"img/record_balck@2x.png", 152, 106, S::VideoCamera, darkGrey},
    {"img/add_top.png", 20, 20, S::TriangleUp, nearBlack},
    {"img/add_top_white.png", 23, 16, S::TriangleUp, radioGrey},
    {"img/add_top_black.png", 23, 16, S::TriangleUp, white},
    {"img/add_bottom_white.png", 23, 16, S::TriangleDown, radioGrey},
    {"img/add_bottom_black.png", 23, 16, S::TriangleDown, white},
    {"img/radiobutton_checked.png", 84, 84, S::RingDot, radioGrey},
    {"img/radiobutton_unchecked.png", 84, 84, S::Ring, radioGrey},
    {"img/radiobutton_checekd_disable.png", 20, 20, S::RingDot, disabledGrey},
    {"img/radiobutton_unchecked_disable.png", 20, 20, S::Ring, disabledGrey},
    {"img/radiobutton_checekd_black.png", 40, 40, S::RingDot, white},
    {"img/radiobutton_unchcked_black.png", 40, 40, S::Ring, white},
    {"img/radiobutton_checked_white.png", 40, 40, S::RingDot, radioGrey},
    {"img/radiobutton_unchchekd_white.png", 40, 40, S::Ring, radioGrey},
    {"qss/img/radiobutton_checked2.png", 20, 20, S::RingDot, blue},
    {"qss/img/radiobutton_checked3.png", 84, 84, S::RingDot, blue},
    {"qss/img/radiobutton_checked4.png", 84, 84, S::RingDot, radioGrey},
    {"qss/img/radiobutton_unchecked2.png", 20, 20, S::Ring, grey},
};

// Writing and verifying both get their bytes here, so a verification compares with exactly what a
// write by the same program would store.
QByteArray encodedIcon(const Icon& icon)
{
    const QImage image = drawIcon(icon.shape, icon.width, icon.height, QColor(QLatin1String(icon.colour)));
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer has to be open for writing before the image is saved to it; the encoded bytes
    // then collect in png.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Stops at the first file that fails and leaves those already written in place. The result becomes
// the exit status of the program.
int writeAll(const QDir& folder)
{
    for (const Icon& icon : icons) {
        const QString path = folder.filePath(QLatin1String(icon.file));
        // Opening a file creates no folders, so the parents, such as qss/img, are made first.
        // Folders that already exist are no error.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // The icon is drawn only once the file is open. Truncating matters when an older, longer
        // file is there: its tail would otherwise remain behind the new image.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(encodedIcon(icon)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("%d images written to %s\n", int(sizeof(icons) / sizeof(icons[0])), qPrintable(folder.absolutePath()));
    return 0;
}

// Pixels decide: the PNG bytes may differ with another zlib while the pictures are the same.
int verifyAll(const QDir& folder)
{
    // An image with other bytes but equal pixels is counted in neither number, so the two need not
    // add up to the size of the table.
    int differences = 0;
    int sameBytes = 0;
    for (const Icon& icon : icons) {
        const QString path = folder.filePath(QLatin1String(icon.file));
        QFile file(path);
        // A file that can't be opened yields an empty array, which decodes to a null image below
        // and is therefore reported as different.
        const QByteArray stored = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QByteArray drawn = encodedIcon(icon);
        if (stored == drawn) {
            ++sameBytes;
            continue;
        }
        // Both sides are decoded and brought to one pixel format, because images in different
        // formats compare as unequal even when they look the same. A stored PNG may well decode to
        // another format, for example a palette.
        const QImage storedImage = QImage::fromData(stored, "PNG").convertToFormat(QImage::Format_ARGB32);
        const QImage drawnImage = QImage::fromData(drawn, "PNG").convertToFormat(QImage::Format_ARGB32);
        if (storedImage.isNull() || storedImage != drawnImage) {
            std::fprintf(stderr, "differs: %s\n", qPrintable(path));
            ++differences;
        }
    }
    std::printf("%d images identical byte for byte, %d differ in their pictures\n", sameBytes, differences);
    // Only differing pictures make the run fail; differing bytes alone still give 0.
    return differences == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Must happen before the application object is built, since its constructor loads the platform
    // plugin. With "offscreen" the tool runs without a display; a platform already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The application has already removed the options Qt itself understands; mid(1) drops the
    // program name.
    const QStringList args = app.arguments().mid(1);
    // A single argument with a leading dash is no folder, so "--verify" without its folder ends at
    // the usage text instead of writing into a folder of that name.
    if (args.size() == 1 && !args[0].startsWith(QLatin1Char('-')))
        return writeAll(QDir(args[0]));
    if (args.size() == 2 && args[0] == QLatin1String("--verify"))
        return verifyAll(QDir(args[1]));
    std::fprintf(stderr, "usage: tarvik_drawicons <folder> | --verify <folder>\n");
    // Wrong usage gives 2, apart from the 1 of a failed write or a differing image.
    return 2;
}
