// The compiled resource collection: every image at its path, size and colour, and the three
// style sheets rule for rule.
#include "logcapture.h"
#include "testenv.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>

namespace {

// Compares the compiled resources with expectations written out here. Images go through a table:
// image_data() gives path, size and colour, and image() decodes the picture and examines its
// pixels. Two style sheets are read as text, cut into rules by parseRules() and matched in order
// by compareRules(), while the scroll bar's sheet is compared line by line. Further tests count
// the files, follow the image paths named in the sheets, and draw real widgets to catch parser
// warnings. The tests share no state and can run in any order.
struct Rule {
    // Trimmed at both ends only. A group such as "A,B" stays one text, commas included.
    QString selector;
    // In the order of the sheet, without the ";". Spaces inside are kept, so "image: url(x)" and
    // "image:url(x)" are different declarations.
    QStringList declarations;
};

// "selector{decl;decl;}" blocks, whitespace outside the texts dropped, declarations split on ";".
QList<Rule> parseRules(const QString& sheet)
{
    QList<Rule> rules;
    // Start of the text not yet read, just behind the last "}". Whatever stands between there and
    // the next "{" becomes the selector, so a comment in the sheet would end up in it too.
    int from = 0;
    while (true) {
        const int open = sheet.indexOf(QLatin1Char('{'), from);
        if (open < 0)
            break;
        // The first "}" ends the block; nested blocks are not understood.
        const int close = sheet.indexOf(QLatin1Char('}'), open);
        Rule rule;
        rule.selector = sheet.mid(from, open - from).trimmed();
        // For "a{b:1; c:2;}" open is 1 and close is 11, so the nine characters "b:1; c:2;" are
        // split into "b:1", " c:2" and an empty rest.
        const QStringList parts = sheet.mid(open + 1, close - open - 1).split(QLatin1Char(';'));
        for (const QString& part : parts) {
            // Drops the empty rest behind the last ";", so a block reads the same with or without
            // a final semicolon.
            if (!part.trimmed().isEmpty())
                rule.declarations << part.trimmed();
        }
        rules << rule;
        from = close + 1;
    }
    return rules;
}

// A sheet that cannot be opened gives an empty text, thus no rules, and the comparison then fails
// on the number of rules.
QString readResource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The path serves as row name and as first value. The values are streamed in the order and with
// the types of the columns in image_data(), which must change together with this.
void addImageRow(const char* path, int width, int height, const char* colour)
{
    QTest::newRow(path) << QString::fromLatin1(path) << QSize(width, height) << QColor(QLatin1String(colour));
}

} // namespace

// Has no fields: each test reads what it needs from the collection itself.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    // One row for each image: path, size in pixels, and the one colour it is drawn in. Paths must
    // match the collection letter for letter. An image added to or taken from the collection needs
    // its row changed here and the count changed in collectionHoldsNothingElse().
    void image_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");

        addImageRow(":/setting_white@2x", 76, 70, "#494949");
        addImageRow(":/setting_black@2x", 76, 70, "#999999");
        addImageRow(":/edit@2x", 60, 60, "#999999");
        addImageRow(":/run@2x", 56, 66, "#4F85FD");
        addImageRow(":/directory@2x", 70, 66, "#FFC73A");
        addImageRow(":/delete@2x", 70, 70, "#FF5E5B");
        addImageRow(":/pause_white@2x", 88, 92, "#FFFFFF");
        addImageRow(":/pause_black@2x", 88, 92, "#494949");
        addImageRow(":/start_white@2x", 90, 92, "#FFFFFF");
        addImageRow(":/start_black@2x", 90, 92, "#494949");
        addImageRow(":/stop@2x", 88, 92, "#FF5E5B");
        addImageRow(":/reddot@2x", 30, 30, "#FF5E5B");
        addImageRow(":/greendot@2x", 32, 30, "#82FF82");
        addImageRow(":/radiobutton_unchecked_white2x", 80, 80, "#4A4A4A");
        addImageRow(":/radiobutton_checked_white2x", 80, 80, "#4A4A4A");
        addImageRow(":/radiobutton_unchecked_black2x", 80, 80, "#FFFFFF");
        addImageRow(":/radiobutton_checked_black2x", 80, 80, "#FFFFFF");
        addImageRow(":/add_top_white2x", 46, 32, "#4A4A4A");
        addImageRow(":/add_bottom_white2x", 46, 32, "#4A4A4A");
        addImageRow(":/add_top_black2x", 46, 32, "#FFFFFF");
        addImageRow(":/add_bottom_black2x", 46, 32, "#FFFFFF");
        addImageRow(":/add_bottom", 20, 20, "#242424");
        // Used by nothing, kept in the collection.
        addImageRow(":/run", 28, 33, "#4F85FD");
        addImageRow(":/edit", 30, 30, "#999999");
        addImageRow(":/delete", 35, 35, "#FF5E5B");
        addImageRow(":/directory", 35, 33, "#FFC73A");
        addImageRow(":/setting_white", 38, 35, "#494949");
        addImageRow(":/setting_black", 38, 35, "#999999");
        addImageRow(":/stop", 44, 46, "#FF5E5B");
        addImageRow(":/pause_white", 44, 46, "#FFFFFF");
        addImageRow(":/pause_black", 44, 46, "#494949");
        addImageRow(":/start_white", 45, 46, "#FFFFFF");
        addImageRow(":/start_black", 45, 46, "#494949");
        addImageRow(":/reddot", 15, 15, "#FF5E5B");
        addImageRow(":/greendot", 16, 15, "#82FF82");
        addImageRow(":/record_white", 75, 52, "#FFFFFF");
        addImageRow(":/record_white@2x", 150, 104, "#FFFFFF");
        addImageRow(":/record_balck", 76, 53, "#494949");
        addImageRow(":/record_balck@2x", 152, 106, "#494949");
        addImageRow(":/add_top", 20, 20, "#242424");
        addImageRow(":/add_top_white", 23, 16, "#4A4A4A");
        addImageRow(":/add_top_black", 23, 16, "#FFFFFF");
        addImageRow(":/add_bottom_white", 23, 16, "#4A4A4A");
        addImageRow(":/add_bottom_black", 23, 16, "#FFFFFF");
        addImageRow(":/radiobutton_checked", 84, 84, "#4A4A4A");
        addImageRow(":/radiobutton_unchecked", 84, 84, "#4A4A4A");
        addImageRow(":/radiobutton_checekd_disable", 20, 20, "#C4C4C4");
        addImageRow(":/radiobutton_unchecked_disable", 20, 20, "#C4C4C4");
        addImageRow(":/radiobutton_checekd_black", 40, 40, "#FFFFFF");
        addImageRow(":/radiobutton_unchcked_black", 40, 40, "#FFFFFF");
        addImageRow(":/radiobutton_checked_white", 40, 40, "#4A4A4A");
        addImageRow(":/radiobutton_unchchekd_white", 40, 40, "#4A4A4A");
        addImageRow(":/resource/qss/img/radiobutton_checked2.png", 20, 20, "#4F85FD");
        addImageRow(":/resource/qss/img/radiobutton_checked3.png", 84, 84, "#4F85FD");
        addImageRow(":/resource/qss/img/radiobutton_checked4.png", 84, 84, "#4A4A4A");
        addImageRow(":/resource/qss/img/radiobutton_unchecked2.png", 20, 20, "#999999");
    }

    void image()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);

        QImageReader reader(path);
        // The paths at the root have no file suffix, so the type has to come from the data. A path
        // that does not exist fails here already, with an empty format.
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        // Counted in real pixels whatever the "@2x" in a name says: ":/setting_white@2x" is 76 x
        // 70, its plain counterpart 38 x 35.
        QCOMPARE(image.size(), size);
        QVERIFY(image.hasAlphaChannel());

        // One colour, antialiased: every opaque pixel has it, and the edges fade into transparency.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        int transparent = 0;
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb pixel = argb.pixel(x, y);
                if (qAlpha(pixel) == 255) {
                    ++opaque;
                    // Names are compared because they leave out alpha and have one spelling:
                    // "#4F85FD" in the table and the pixel both read "#4f85fd".
                    QCOMPARE(QColor(pixel).name(), colour.name());
                } else if (qAlpha(pixel) == 0) {
                    ++transparent;
                }
            }
        }
        // Without opaque pixels the loop would compare no colour at all and an empty picture would
        // get through.
        QVERIFY2(opaque > 8, qPrintable(QString::number(opaque)));
        QVERIFY(transparent > 0);
        // Strictly less, so at least one pixel is partly transparent. For the 15 x 15 ":/reddot"
        // the two counts may reach 224 of 225 at the most.
        QVERIFY(opaque + transparent < argb.width() * argb.height());
    }

    void collectionHoldsNothingElse()
    {
        // Qt keeps resources of its own in folders below ":/"; ours lie at the root.
        const QStringList root = QDir(QStringLiteral(":/")).entryList(QDir::Files);
        QCOMPARE(root.filter(QRegularExpression(QStringLiteral("\\.qss$"))).size(), 3);
        // 52 images, one for each root path in image_data(), and the three style sheets. Folders
        // are not counted.
        QCOMPARE(root.size(), 52 + 3);
        QCOMPARE(QDir(QStringLiteral(":/resource/qss/img")).entryList(QDir::Files).size(), 4);
    }

    // The 'white' property of the widget picks the picture, and the order of the rules is compared
    // as well as their content.
    void radioButtonStyleSheet()
    {
        const QList<Rule> rules = parseRules(readResource(QStringLiteral(":/radiobutton.qss")));
        const QList<QPair<QString, QStringList>> expected = {
            {"QRadioButton", {"color:#1C1C1C", "background:transparent"}},
            {"QRadioButton::indicator", {"min-width:14px", "min-height:14px", "max-width:14px", "max-height:14px"}},
            {"QRadioButton[white='true']::indicator::unchecked", {"image: url(:/radiobutton_unchecked_white2x)"}},
            {"QRadioButton[white='true']::indicator::checked", {"image: url(:/radiobutton_checked_white2x)"}},
            {"QRadioButton[white='false']::indicator::unchecked", {"image: url(:/radiobutton_unchecked_black2x)"}},
            {"QRadioButton[white='false']::indicator::checked", {"image: url(:/radiobutton_checked_black2x)"}},
        };
        compareRules(rules, expected);
    }

    void spinBoxStyleSheet()
    {
        // Start of a selector group. Each %1 takes the same part name, so arg("up-button") gives
        // "QTimeEdit::up-button,QDateEdit::up-button," and so on; the comma at the end lets the
        // QSpinBox selector follow directly.
        const QString edits = QStringLiteral("QTimeEdit::%1,QDateEdit::%1,QDateTimeEdit::%1,QDoubleSpinBox::%1,");
        const QList<Rule> rules = parseRules(readResource(QStringLiteral(":/spinbox.qss")));
        const QList<QPair<QString, QStringList>> expected = {
            {"QSpinBox[white='true']",
             {"background: #F4F4F4", "border-radius: 3px", "border:none", "padding-left: 4px", "color: #1B1B1C"}},
            {"QSpinBox[white='false']",
             {"background: #292B2E", "border-radius: 3px", "border:none", "padding-left: 4px", "color: #FFFFFF"}},
            {edits.arg("up-button") + "QSpinBox[white='true']::up-button",
             {"image:url(:/add_top_white2x)", "width:12px", "height:12px", "padding:3px 5px 0px 0px"}},
            {edits.arg("down-button") + "QSpinBox[white='true']::down-button",
             {"image:url(:/add_bottom_white2x)", "width:12px", "height:12px", "padding:0px 5px 3px 0px"}},
            {edits.arg("up-button") + "QSpinBox[white='false']::up-button",
             {"image:url(:/add_top_black2x)", "width:12px", "height:12px", "padding:3px 5px 0px 0px"}},
            {edits.arg("down-button") + "QSpinBox[white='false']::down-button",
             {"image:url(:/add_bottom_black2x)", "width:12px", "height:12px", "padding:0px 5px 3px 0px"}},
            {edits.arg("up-button:pressed") + "QSpinBox::up-button:pressed", {"top:-2px"}},
            {edits.arg("down-button:pressed") + "QSpinBox::down-button:pressed,QSpinBox::down-button:pressed",
             {"bottom:-2px"}},
            {"QComboBox::down-arrow,QDateEdit[calendarPopup=\"true\"]::down-arrow,"
             "QTimeEdit[calendarPopup=\"true\"]::down-arrow,QDateTimeEdit[calendarPopup=\"true\"]::down-arrow",
             {"image:url(:/add_bottom)", "width:10px", "height:10px", "right:2px"}},
        };
        compareRules(rules, expected);
    }

    // Compares the raw lines without parseRules(), so spaces and a final ";" count here, and
    // joining two rules on one line fails.
    void scrollBarStyleSheetOneRulePerLine()
    {
        // Blank lines and the line break at the end of the file make no difference.
        const QStringList lines = readResource(QStringLiteral(":/scrollbar.qss"))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList expected = {
            "QScrollBar{background:transparent;padding-right: 1px; width:10px}",
            "QScrollBar::handle{background:rgba(180,180,180,150);border-radius:2px; width:4px;}",
            "QScrollBar::handle:hover{background: rgba(150,150,150,150); width:6px;}",
            "QScrollBar::add-line:vertical{border:1px rgba(230,230,230,150);height: 1px;}",
            "QScrollBar::sub-line:vertical{border:1px rgba(230,230,230,150);height: 1px;}",
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{background:transparent;}",
        };
        QCOMPARE(lines, expected);
    }

    // Each sheet applied to the widgets it styles, shown, hovered and pressed, draws without a
    // single complaint of Qt's style sheet parser.
    void styleSheetsParseWithoutWarnings_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("scroll bar") << ":/scrollbar.qss";
        QTest::newRow("radio button") << ":/radiobutton.qss";
        QTest::newRow("spin box") << ":/spinbox.qss";
    }

    void styleSheetsParseWithoutWarnings()
    {
        QFETCH(QString, sheet);
        // Set up before the sheet is applied, since Qt may complain as soon as it parses it.
        LogCapture log;
        QScrollArea area;
        area.setStyleSheet(readResource(sheet));
        auto* inner = new QWidget;
        // Far higher than the 100 px area, so the vertical scroll bar appears and its rules are
        // used.
        inner->setMinimumSize(200, 2000);
        auto* radio = new QRadioButton(QStringLiteral("r"), inner);
        // Set before the widgets are shown: Qt evaluates property selectors when it polishes a
        // widget and does not do so again by itself when the property changes.
        radio->setProperty("white", true);
        auto* spin = new QSpinBox(inner);
        spin->move(0, 40);
        spin->setProperty("white", false);
        // The area takes ownership of inner, and the radio button and spin box go with it as its
        // children.
        area.setWidget(inner);
        area.resize(120, 100);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QScrollBar* bar = area.verticalScrollBar();
        // Ten pixels down the bar, to bring its hover rule into play.
        QTest::mouseMove(bar, QPoint(bar->width() / 2, 10));
        // The picture is thrown away; taking it makes the widgets paint now, before the log is
        // read.
        area.grab();
        // Only messages of the style sheet parser count; others in the log do not fail the test.
        const QStringList complaints = log.lines().filter(QStringLiteral("QCssParser"));
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints.join(QLatin1Char('\n'))));
    }

    void imagesNamedByStyleSheetsExist()
    {
        // The scroll bar's sheet names no image and is left out.
        const QString sheets = readResource(QStringLiteral(":/radiobutton.qss"))
            + readResource(QStringLiteral(":/spinbox.qss"));
        // Captures the path between the brackets: "image:url(:/add_bottom)" gives ":/add_bottom".
        const QRegularExpression url(QStringLiteral("url\\((:/[^)]+)\\)"));
        int found = 0;
        // Counts each mention, so an image named twice would count twice.
        for (auto it = url.globalMatch(sheets); it.hasNext(); ++found) {
            const QString path = it.next().captured(1);
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        }
        // Four in the radio button sheet and five in the spin box sheet. The number also fails the
        // test if the expression stops matching, when the loop would check nothing.
        QCOMPARE(found, 9);
    }

private:
    // A failed comparison marks the test as failed but returns only from this helper, so call it
    // as the last step of a test.
    void compareRules(const QList<Rule>& rules, const QList<QPair<QString, QStringList>>& expected)
    {
        // Comes first because the loop uses the same index for both lists.
        QCOMPARE(rules.size(), expected.size());
        for (int i = 0; i < rules.size(); ++i) {
            QCOMPARE(rules[i].selector, expected[i].first);
            QCOMPARE(rules[i].declarations, expected[i].second);
        }
    }
};

TARVIK_TEST_MAIN(TestResources)
#include "tst_resources.moc"
