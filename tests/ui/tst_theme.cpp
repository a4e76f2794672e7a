// The host's theme setting, the theme conventions and the scale factor table.
#include "testenv.h"

#include "TarvikRecordPlugin_global.h"
#include "style/tarvikUIStyle.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QFontMetrics>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <climits>
#include <cmath>
#include <limits>

// Checks how the theme code is read from the setting file under the home directory, how a code
// becomes a style row and the "white" property, and how screen density turns into a factor for
// sizes, icons and fonts. Each _data method fills a table whose rows QTest feeds, one at a time,
// to the test of the same name. The setting file on disk is the state these tests share, so a test
// that reads the theme first writes the contents it needs.
class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this after each data row as well as after each plain test, even a failed one, so
    // no setting leaks into the next. A null array stands for no file at all.
    void cleanup() { QVERIFY(TestEnv::writeThemeFile(QByteArray())); }

    void themeFromSettingFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("themeId");
        QTest::addColumn<QString>("logLine");

        QTest::newRow("black") << QByteArray("[config]\nwindow_qss_mode=0\n") << 0 << QString();
        QTest::newRow("white") << QByteArray("[config]\nwindow_qss_mode=1\n") << 1 << QString();
        QTest::newRow("quoted black") << QByteArray("[config]\nwindow_qss_mode=\"0\"\n") << 0 << QString();
        QTest::newRow("no number is black") << QByteArray("[config]\nwindow_qss_mode=abc\n") << 0
                                            << QString("^Theme setting is no number, black theme: abc$");
        // A null array means no file, while the next row's QByteArray("") is empty but not null
        // and means a file without contents. Both have to end in the white theme.
        QTest::newRow("missing file is white") << QByteArray() << 1 << QString("^Theme setting missing, white theme: ");
        QTest::newRow("empty file is white") << QByteArray("") << 1 << QString("^Theme setting missing, white theme: ");
        QTest::newRow("missing key is white")
            << QByteArray("[config]\nother_key=0\n") << 1 << QString("^Theme setting missing, white theme: ");
        // The key counts only inside its group: a 0 under [window] must not select black.
        QTest::newRow("key of another group is white")
            << QByteArray("[window]\nwindow_qss_mode=0\n") << 1 << QString("^Theme setting missing, white theme: ");
        // Twenty digits exceed the int range, so the conversion fails and the value is handled
        // like the text "abc": 0, with the raw text in the log.
        QTest::newRow("beyond int is black")
            << QByteArray("[config]\nwindow_qss_mode=99999999999999999999\n") << 0
            << QString("^Theme setting is no number, black theme: 99999999999999999999$");
        // A number that is no theme code is logged as black but returned unchanged, here -3.
        // Turning it into black is left to themeRow, whose own table below expects row 0 for the
        // same -3.
        QTest::newRow("negative code as it is") << QByteArray("[config]\nwindow_qss_mode=-3\n") << -3
                                                << QString("^Theme setting is no theme code, black theme: -3$");
        QTest::newRow("unknown code as it is") << QByteArray("[config]\nwindow_qss_mode=7\n") << 7
                                               << QString("^Theme setting is no theme code, black theme: 7$");
        // The length is given because the data holds a zero byte; without it the array would end
        // there, after three of the five bytes.
        QTest::newRow("binary garbage is white")
            << QByteArray("\x01\xff\xfe\x00\x02", 5) << 1 << QString("^Theme setting missing, white theme: ");
    }

    void themeFromSettingFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, themeId);
        QFETCH(QString, logLine);
        QVERIFY(TestEnv::writeThemeFile(contents));
        // The expectation has to be registered before getThemeId runs. It also fails the test if
        // the message never comes, so a row with a pattern checks the log as well as the result.
        // Rows without a pattern expect no particular message.
        if (!logLine.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(logLine));
        QCOMPARE(getThemeId(), themeId);
    }

    void unreadableSettingFileIsWhite()
    {
        // A directory in the file's place cannot be read, whoever runs the test (also root).
        QVERIFY(TestEnv::writeThemeFile(QByteArray()));
        const QString path = QDir::homePath() + QStringLiteral("/.halvorn/appcenter.cfg");
        QVERIFY(QDir().mkpath(path));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Theme setting file unreadable")));
        QCOMPARE(getThemeId(), 1);
        // A directory left at this path would stand in the way of the setting file that later
        // tests write.
        QVERIFY(QDir(path).removeRecursively());
    }

    void settingFileIsReadOnEveryCall()
    {
        // The value goes 0, 1, 0 and then to no file, so a result remembered from an earlier call
        // would fail one of the comparisons.
        QVERIFY(TestEnv::writeThemeFile("[config]\nwindow_qss_mode=0\n"));
        QCOMPARE(getThemeId(), 0);
        QVERIFY(TestEnv::writeThemeFile("[config]\nwindow_qss_mode=1\n"));
        QCOMPARE(getThemeId(), 1);
        QVERIFY(TestEnv::writeThemeFile("[config]\nwindow_qss_mode=0\n"));
        QCOMPARE(getThemeId(), 0);
        QVERIFY(TestEnv::writeThemeFile(QByteArray()));
        QCOMPARE(getThemeId(), 1);
    }

    void readingNeverWritesTheSettingFile()
    {
        const QByteArray contents("[config]\nwindow_qss_mode=0\n");
        QVERIFY(TestEnv::writeThemeFile(contents));
        // The result is dropped because only the side effects of reading matter here.
        getThemeId();
        QFile file(QDir::homePath() + QStringLiteral("/.halvorn/appcenter.cfg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), contents);
        // Hidden files are counted too, so a lock or temporary file left beside the setting file
        // would raise the count above 1.
        QCOMPARE(QDir(QDir::homePath() + QStringLiteral("/.halvorn")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void themeRowsAndWhiteProperty_data()
    {
        QTest::addColumn<int>("themeId");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("white");

        // The property is compared as text, since style sheet selectors such as [white='true']
        // match on the text form of a value.
        QTest::newRow("black") << 0 << 0 << "false";
        QTest::newRow("white") << 1 << 1 << "true";
        QTest::newRow("unknown 2") << 2 << 0 << "false";
        QTest::newRow("negative") << -3 << 0 << "false";
        // The extremes of int must also give row 0, so that no code can lead to an index outside
        // the two rows.
        QTest::newRow("int max") << INT_MAX << 0 << "false";
        QTest::newRow("int min") << INT_MIN << 0 << "false";
    }

    void themeRowsAndWhiteProperty()
    {
        QFETCH(int, themeId);
        QFETCH(int, row);
        QFETCH(QString, white);
        QCOMPARE(TarvikStyle::themeRow(themeId), row);
        QWidget widget;
        TarvikStyle::setWhite(&widget, themeId);
        QCOMPARE(widget.property("white").toString(), white);
    }

    void repolishEvaluatesSelectorsAgain()
    {
        QWidget widget;
        widget.setStyleSheet(
            QStringLiteral("QWidget[white='true']{color:#1B1B1C;}QWidget[white='false']{color:#FFFFFF;}"));
        TarvikStyle::setWhite(&widget, THEME_WHITE);
        // The widget is never shown, so it has to be polished by hand before the style sheet's
        // colour reaches its palette.
        widget.ensurePolished();
        QCOMPARE(widget.palette().color(QPalette::WindowText), QColor(QStringLiteral("#1B1B1C")));
        TarvikStyle::setWhite(&widget, THEME_BLACK);
        // Qt does not evaluate property selectors again when a dynamic property changes. Without
        // this call the palette would keep the colour of the white theme.
        TarvikStyle::repolish(&widget);
        QCOMPARE(widget.palette().color(QPalette::WindowText), QColor(QStringLiteral("#FFFFFF")));
    }

    void densityTable_data()
    {
        QTest::addColumn<qreal>("density");
        QTest::addColumn<qreal>("factor");

        QTest::newRow("96") << 96.0 << 1.0;
        QTest::newRow("100, offscreen") << 100.0 << 1.0;
        QTest::newRow("120") << 120.0 << 1.25;
        // The density is cut to a whole number and then looked up exactly: 120.9 becomes 120 and
        // gives 1.25, while 119.9 becomes 119, which has no row, and gives 1.0 although 120 is
        // nearer.
        QTest::newRow("120.9 truncates to 120") << 120.9 << 1.25;
        QTest::newRow("119.9 truncates to 119") << 119.9 << 1.0;
        QTest::newRow("144") << 144.0 << 1.5;
        QTest::newRow("168") << 168.0 << 1.75;
        QTest::newRow("192") << 192.0 << 2.0;
        QTest::newRow("216") << 216.0 << 2.25;
        QTest::newRow("240") << 240.0 << 2.5;
        // Dividing by 96 would give 2.75. The expected 1.0 shows that the factor comes from the
        // table and that a density without a row leaves sizes as designed.
        QTest::newRow("264 has no row") << 264.0 << 1.0;
        QTest::newRow("288") << 288.0 << 3.0;
        QTest::newRow("zero") << 0.0 << 1.0;
        QTest::newRow("negative") << -96.0 << 1.0;
        // Converting a double beyond the int range, an infinity or a NaN to int is undefined in
        // C++, so this row and the next two need an answer that does not depend on such a cast.
        QTest::newRow("beyond int") << 1e12 << 1.0;
        QTest::newRow("infinite") << qreal(std::numeric_limits<double>::infinity()) << 1.0;
        QTest::newRow("not a number") << qreal(std::nan("")) << 1.0;
    }

    void densityTable()
    {
        QFETCH(qreal, density);
        QFETCH(qreal, factor);
        QCOMPARE(ComputerInfo::pixelRatioForDensity(density), factor);
    }

    void offscreenScreenKeepsDesignedSizes()
    {
        QVERIFY(QGuiApplication::primaryScreen());
        QCOMPARE(ComputerInfo::getPrimaryScreenPixelRatioEx(), 1.0);
        // This is Qt's device pixel ratio, a different value from the table factor checked just
        // above.
        QCOMPARE(ComputerInfo::getPrimaryScreenPixelRatio(), QGuiApplication::primaryScreen()->devicePixelRatio());
        QCOMPARE(ComputerInfo::getPrimaryScreenGeometry(), QGuiApplication::primaryScreen()->geometry());
        // The total equals the primary screen's geometry only while that screen makes up the whole
        // desktop.
        QCOMPARE(ComputerInfo::getTotalScreenGeometry(), QGuiApplication::primaryScreen()->geometry());
    }

    void scaledSizesTruncate_data()
    {
        QTest::addColumn<int>("designed");
        QTest::addColumn<qreal>("factor");
        QTest::addColumn<int>("pixels");

        // 110 * 1.25 is 137.5 and gives 137; further down, 205 * 1.75 is 358.75 and gives 358.
        // Rounding would give 138 and 359.
        QTest::newRow("110 at 1.25") << 110 << 1.25 << 137;
        QTest::newRow("0 stays 0") << 0 << 3.0 << 0;
        QTest::newRow("205 at 1.75") << 205 << 1.75 << 358;
        QTest::newRow("34 at 1.0") << 34 << 1.0 << 34;
    }

    void scaledSizesTruncate()
    {
        QFETCH(int, designed);
        QFETCH(qreal, factor);
        QFETCH(int, pixels);
        QCOMPARE(TarvikStyle::scaled(designed, factor), pixels);
    }

    // A resource named "*@2x" loads with a device pixel ratio of 2; drawn through iconPixmap it
    // covers exactly the logical size asked for, whatever ratio the file had.
    void iconsCoverTheirLogicalSize_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<qreal>("fileRatio");
        QTest::addColumn<QSize>("logical");
        QTest::newRow("@2x image, square") << QStringLiteral(":/run@2x") << qreal(2) << QSize(25, 25);
        QTest::newRow("@2x image, bar control") << QStringLiteral(":/stop@2x") << qreal(2) << QSize(32, 32);
        QTest::newRow("@2x image, aspect ignored") << QStringLiteral(":/setting_black@2x") << qreal(2) << QSize(37, 20);
        QTest::newRow("plain image") << QStringLiteral(":/run") << qreal(1) << QSize(50, 50);
    }

    void iconsCoverTheirLogicalSize()
    {
        QFETCH(QString, resource);
        QFETCH(qreal, fileRatio);
        QFETCH(QSize, logical);
        // The ratio the file loads with, so that each row really starts from the one it names.
        QCOMPARE(QPixmap(resource).devicePixelRatio(), fileRatio);
        const QPixmap icon = TarvikStyle::iconPixmap(resource, logical);
        QVERIFY(!icon.isNull());
        QCOMPARE(TarvikStyle::logicalSize(icon), logical);
        // The ratio follows the screen and not the file, and never drops below 1. At a ratio of 2,
        // a logical 25 by 25 icon holds 50 by 50 pixels.
        QCOMPARE(icon.devicePixelRatio(), qMax<qreal>(1.0, ComputerInfo::getPrimaryScreenPixelRatio()));
        // An unknown resource must give a null pixmap, not an empty picture of the requested size.
        QVERIFY(TarvikStyle::iconPixmap(QStringLiteral(":/no-such-image"), logical).isNull());
    }

    void textsAreElidedWithTheWholeTextInTheToolTip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << QStringLiteral("Game") << false;
        QTest::newRow("too long") << QString::fromUtf8("Sketchpad操作录制操作录制") << true;
    }

    void textsAreElidedWithTheWholeTextInTheToolTip()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QLabel label;
        // Font and width are set before the text because the cut depends on both. The fixed size
        // gives the label its contents width without a layout or being shown.
        TarvikStyle::setFontPixels(&label, TarvikStyle::TextPixels, 1.0);
        label.setFixedSize(110, 25);
        // A label that showed a cut text before shows a fitting one without the old tool tip.
        TarvikStyle::setElidedText(&label, QString::fromUtf8("Sketchpad操作录制操作录制操作录制"));
        TarvikStyle::setElidedText(&label, text);
        const QFontMetrics metrics(label.font());
        QVERIFY(metrics.horizontalAdvance(label.text()) <= label.contentsRect().width());
        if (cut) {
            // U+2026 is the ellipsis; finding it last means the text was cut at its end.
            QVERIFY(label.text().endsWith(QChar(0x2026)));
            QCOMPARE(label.toolTip(), text);
        } else {
            QCOMPARE(label.text(), text);
            QVERIFY(label.toolTip().isEmpty());
        }
    }

    // Own font sizes on every widget below: a child with a style sheet of its own that is
    // re-polished takes the application's font again, not its parent's.
    void fontSizesSurviveARepolish()
    {
        QWidget panel;
        auto* label = new QLabel(QStringLiteral("text"), &panel);
        label->setStyleSheet(QStringLiteral("QLabel{color:#1C1C1C;}"));
        TarvikStyle::setFontPixelsBelow(&panel, TarvikStyle::TextPixels, 1.5);
        TarvikStyle::repolish(label);
        // 18 is the designed 12 pixels times 1.5. The panel must have it too, so the call covers
        // the given widget as well as its children.
        QCOMPARE(label->font().pixelSize(), 18);
        QCOMPARE(panel.font().pixelSize(), 18);
    }
};

// Supplies this program's main. The moc output is included after it because a Q_OBJECT class
// defined in a .cpp file is visible to the generated code only there.
TARVIK_TEST_MAIN(TestTheme)
#include "tst_theme.moc"
