// Renders the plugin's widgets, so that anyone can look at them without a host:
//   tarvik_snapshot <folder>
//     at the scale factor of this process's screen (QT_FONT_DPI sets it on the offscreen
//     platform): recordbar_record_{black,white}.png, recordbar_play_{black,white}.png,
//     recordconfigdialog_{black,white}.png and recordview_{black,white}.png;
//   tarvik_snapshot --sheets <folder>
//     runs the first form at factors 1, 1.5 and 2 and puts every widget at every factor on one
//     contact sheet per theme: contact_sheet_black.png, contact_sheet_white.png, and each at
//     half its size for documents (contact_sheet_black_half.png, contact_sheet_white_half.png).
// The record list and the panel show sample records written into the record directory below this
// program's folder and removed afterwards; a directory that holds files already is left alone and
// nothing is drawn.
#include "TarvikRecordPlugin_global.h"
#include "ui/recordbar.h"
#include "ui/recordconfigdialog.h"
#include "ui/recordview.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <cstdio>

namespace {

struct Factor {
    const char* dpi;
    const char* caption;
};
const Factor factors[] = {{"96", "factor 1"}, {"144", "factor 1.5"}, {"192", "factor 2"}};
const char* const widgetNames[] = {"recordbar_record", "recordbar_play", "recordconfigdialog", "recordview"};

QString themeName(int themeId)
{
    return themeId == THEME_WHITE ? QStringLiteral("white") : QStringLiteral("black");
}

// The host shows the widgets on its own window colour; these stand in for it.
QColor backdrop(int themeId)
{
    return themeId == THEME_WHITE ? QColor(QStringLiteral("#FFFFFF")) : QColor(QStringLiteral("#1E1F22"));
}

QColor captionColour(int themeId)
{
    return themeId == THEME_WHITE ? QColor(QStringLiteral("#1C1C1C")) : QColor(QStringLiteral("#FFFFFF"));
}

bool save(QWidget* widget, int themeId, int margin, const QString& path)
{
    widget->adjustSize();
    QImage image(widget->size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(backdrop(themeId));
    widget->render(&image, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool writeJson(const QString& path, const QJsonObject& object)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
}

// The panel reads descriptions from the record directory only. Without a step file beside it,
// the list does not show this one.
QString sampleDescription(const QString& directory)
{
    QJsonObject object;
    object.insert(keyName, QStringLiteral("sample"));
    object.insert(keyRepeatTimes, 5);
    object.insert(keyManualStops, false);
    object.insert(keyHours, 0);
    object.insert(keyMinute, 2);
    object.insert(keySecond, 30);
    const QString path = directory + QStringLiteral("panel sample.config");
    writeJson(path, object);
    return path;
}

// Sample records for the list: names that fit and one that does not, both resolutions.
QStringList writeSampleRecords(const QString& directory)
{
    struct Sample {
        const char* base;
        const char* dateTime;
        int width;
        int height;
    };
    const Sample samples[] = {
        {"Notes操作录制(12)", "2026-12-23 18:40:12", 720, 1280},
        {"Sketchpad操作录制", "2026-12-23 09:05:47", 1920, 1080},
        {"Game", "2026-12-22 21:13:02", 720, 1280},
    };
    QStringList written;
    for (const Sample& sample : samples) {
        const QString base = directory + QString::fromUtf8(sample.base);
        QFile steps(base + QStringLiteral(".record"));
        if (!steps.open(QIODevice::WriteOnly) || steps.write(QByteArray(16, '\0')) != 16)
            continue;
        steps.close();
        written << steps.fileName();
        QJsonObject object;
        object.insert(keyFileName, steps.fileName());
        object.insert(keyDataTime, QString::fromLatin1(sample.dateTime));
        object.insert(keyWidth, sample.width);
        object.insert(keyHeight, sample.height);
        object.insert(keyName, QStringLiteral("Notes"));
        object.insert(keyPackageName, QStringLiteral("com.example.notes"));
        object.insert(keyTarvikId, 1);
        object.insert(keyDuration, 1000);
        object.insert(keyRepeatTimes, 1);
        object.insert(keyManualStops, false);
        object.insert(keyHours, 0);
        object.insert(keyMinute, 0);
        object.insert(keySecond, 1);
        if (writeJson(base + QStringLiteral(".config"), object))
            written << base + QStringLiteral(".config");
    }
    return written;
}

int renderWidgets(const QDir& folder)
{
    const QString recordDirectory = QCoreApplication::applicationDirPath() + QStringLiteral("/config/record/");
    QDir().mkpath(recordDirectory);
    if (!QDir(recordDirectory).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty()) {
        std::fprintf(stderr, "%s holds records of its own: nothing is drawn\n", qPrintable(recordDirectory));
        return 1;
    }
    QStringList samples = writeSampleRecords(recordDirectory);
    const QString description = sampleDescription(recordDirectory);
    samples << description;

    bool ok = true;
    for (int themeId : {int(THEME_BLACK), int(THEME_WHITE)}) {
        const QString theme = themeName(themeId);

        RecordBar recordBar;
        recordBar.setRecordMode(RecordBar::MODE_RECORD);
        recordBar.setThemeId(themeId);
        recordBar.startRecord();
        recordBar.slotTimerEvent(0, 1, 5);
        ok &= save(&recordBar, themeId, 8, folder.filePath(QStringLiteral("recordbar_record_%1.png").arg(theme)));

        RecordBar playBar;
        playBar.setRecordMode(RecordBar::MODE_PLAY);
        playBar.setRepeatTime(5);
        playBar.setThemeId(themeId);
        playBar.startRecord();
        playBar.slotRoundEvent(2);
        ok &= save(&playBar, themeId, 8, folder.filePath(QStringLiteral("recordbar_play_%1.png").arg(theme)));

        RecordConfigDialog panel;
        panel.setFileName(description);
        panel.setThemeId(themeId);
        ok &= save(&panel, themeId, 16, folder.filePath(QStringLiteral("recordconfigdialog_%1.png").arg(theme)));

        RecordView list;
        list.setThemeId(themeId);
        ok &= save(&list, themeId, 8, folder.filePath(QStringLiteral("recordview_%1.png").arg(theme)));
    }
    for (const QString& path : samples)
        QFile::remove(path);
    return ok ? 0 : 1;
}

// Every widget of one theme, one column per factor, each column headed by its factor.
QImage contactSheet(const QString& tiles, int themeId)
{
    const int gap = 24;
    const int captionHeight = 32;
    QVector<QVector<QImage>> columns;
    int width = gap;
    int height = 0;
    for (const Factor& factor : factors) {
        QVector<QImage> column;
        int columnWidth = 0;
        int columnHeight = captionHeight;
        for (const char* widget : widgetNames) {
            const QImage tile(QStringLiteral("%1/%2/%3_%4.png")
                                  .arg(tiles, QLatin1String(factor.dpi), QLatin1String(widget), themeName(themeId)));
            if (tile.isNull())
                continue;
            column << tile;
            columnWidth = qMax(columnWidth, tile.width());
            columnHeight += tile.height() + gap;
        }
        columns << column;
        width += columnWidth + gap;
        height = qMax(height, columnHeight);
    }

    QImage sheet(width, height + gap, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(backdrop(themeId));
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(captionColour(themeId));
    int x = gap;
    for (int i = 0; i < columns.size(); ++i) {
        painter.drawText(QRect(x, gap / 2, 400, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QLatin1String(factors[i].caption));
        int y = captionHeight + gap / 2;
        int columnWidth = 0;
        for (const QImage& tile : qAsConst(columns.at(i))) {
            painter.drawImage(x, y, tile);
            y += tile.height() + gap;
            columnWidth = qMax(columnWidth, tile.width());
        }
        x += columnWidth + gap;
    }
    painter.end();
    return sheet;
}

int renderSheets(const QDir& folder)
{
    QTemporaryDir tiles;
    if (!tiles.isValid()) {
        std::fprintf(stderr, "cannot create a folder for the tiles\n");
        return 1;
    }
    for (const Factor& factor : factors) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_FONT_DPI"), QLatin1String(factor.dpi));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {tiles.filePath(QLatin1String(factor.dpi))});
        if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::fprintf(stderr, "drawing the widgets at %s dpi failed\n", factor.dpi);
            return 1;
        }
    }
    bool ok = true;
    for (int themeId : {int(THEME_BLACK), int(THEME_WHITE)}) {
        // Opaque: the backdrop fills the sheet, and without an alpha channel the files are smaller.
        const QImage sheet = contactSheet(tiles.path(), themeId).convertToFormat(QImage::Format_RGB888);
        const QImage half = sheet.scaledToWidth(sheet.width() / 2, Qt::SmoothTransformation);
        const QString name = QStringLiteral("contact_sheet_%1").arg(themeName(themeId));
        for (const auto& image : {qMakePair(sheet, name), qMakePair(half, name + QStringLiteral("_half"))}) {
            const QString path = folder.filePath(image.second + QStringLiteral(".png"));
            if (image.first.save(path, "PNG", 9)) {
                std::printf("%s\n", qPrintable(path));
            } else {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                ok = false;
            }
        }
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen screen has the density QT_FONT_DPI gives it (100 dpi, factor 1, without).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_SCALE_FACTOR");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool sheets = !args.isEmpty() && args.first() == QLatin1String("--sheets");
    if (sheets)
        args.removeFirst();
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tarvik_snapshot [--sheets] <folder>\n");
        return 2;
    }
    const QDir folder(args[0]);
    QDir().mkpath(folder.absolutePath());
    return sheets ? renderSheets(folder) : renderWidgets(folder);
}
