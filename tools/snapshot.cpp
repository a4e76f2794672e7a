// Renders the record bar (record and play mode) and the replay settings panel in both themes at
// scale factor 1.0, so that anyone can look at them without a host:
//   tarvik_snapshot <folder>
// writes recordbar_record_{black,white}.png, recordbar_play_{black,white}.png and
// recordconfigdialog_{black,white}.png.
#include "TarvikRecordPlugin_global.h"
#include "ui/recordbar.h"
#include "ui/recordconfigdialog.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <cstdio>

namespace {

// The host shows the widgets on its own window colour; these stand in for it.
QColor backdrop(int themeId)
{
    return themeId == THEME_WHITE ? QColor(QStringLiteral("#FFFFFF")) : QColor(QStringLiteral("#1E1F22"));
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

QString sampleDescription(const QTemporaryDir& dir)
{
    QJsonObject object;
    object.insert(keyName, QStringLiteral("sample"));
    object.insert(keyRepeatTimes, 5);
    object.insert(keyManualStops, false);
    object.insert(keyHours, 0);
    object.insert(keyMinute, 2);
    object.insert(keySecond, 30);
    const QString path = dir.filePath(QStringLiteral("sample.config"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(object).toJson());
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    // Factor 1.0 whatever screen the caller has: the offscreen screen is 100 dpi.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_SCALE_FACTOR");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tarvik_snapshot <folder>\n");
        return 2;
    }
    const QDir folder(args[0]);
    QDir().mkpath(folder.absolutePath());
    QTemporaryDir scratch;
    const QString description = sampleDescription(scratch);

    bool ok = true;
    for (int themeId : {int(THEME_BLACK), int(THEME_WHITE)}) {
        const QString theme = themeId == THEME_WHITE ? QStringLiteral("white") : QStringLiteral("black");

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
    }
    return ok ? 0 : 1;
}
