// The replay settings panel: loading, clamping, applying, every failure, theme, registry.
#include "testenv.h"
#include "hostwindow.h"

#include "interface.h"
#include "TarvikRecordPlugin_global.h"
#include "ui/recordconfigdialog.h"
#include "ui/viewmap.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopedPointer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>

namespace {

// Start of the debug line the panel prints when a description cannot be loaded. The tests append a
// space and the path of the file the panel held before, which is empty on a first load.
const char invalidLine[] = "Invalid json entity or wrong format of json file!";

// The controls, by the names the panel registers them under for theming.
struct Controls {
    // Looks up the six controls by object name, searching the panel's whole child tree. A name
    // that is not found leaves a null pointer, so found() comes before the first use. Building a
    // second Controls for the same panel only repeats the lookup, which is why one-line uses such
    // as Controls(&panel).rounds work.
    explicit Controls(RecordConfigDialog* panel)
        : loopRun(panel->findChild<QRadioButton*>(QStringLiteral("rdbtnLoopRun")))
        , manualRun(panel->findChild<QRadioButton*>(QStringLiteral("rdbtnManualRun")))
        , hours(panel->findChild<QSpinBox*>(QStringLiteral("spinBoxHours")))
        , rounds(panel->findChild<QSpinBox*>(QStringLiteral("spinBoxLoopRun")))
        , minutes(panel->findChild<QSpinBox*>(QStringLiteral("spinBoxMinutes")))
        , seconds(panel->findChild<QSpinBox*>(QStringLiteral("spinBoxSeconds")))
    {
    }
    // Checked by the caller: a constructor cannot stop the test that found a control missing.
    bool found() const { return loopRun && manualRun && hours && rounds && minutes && seconds; }
    // The panel owns the controls; these pointers are valid only as long as it lives.
    QRadioButton* loopRun;
    QRadioButton* manualRun;
    QSpinBox* hours;
    QSpinBox* rounds;
    QSpinBox* minutes;
    QSpinBox* seconds;
};

// The baseline most tests start from: one round, a one second interval and no manual stop. Tests
// change single keys in their own copy, so a new default here moves the expected values of several
// of them.
QJsonObject capturedDescription()
{
    QJsonObject object;
    object.insert(keyDataTime, QStringLiteral("2024-05-01 10:00:00"));
    object.insert(keyWidth, 720);
    object.insert(keyHeight, 1280);
    object.insert(keyName, QStringLiteral("Game"));
    object.insert(keyPackageName, QStringLiteral("pkg.alpha"));
    object.insert(keyFileName, TestEnv::recordDirectory() + QStringLiteral("Game.record"));
    object.insert(keyHours, 0);
    object.insert(keyMinute, 0);
    object.insert(keySecond, 1);
    object.insert(keyRepeatTimes, 1);
    // With false here the panel checks the loop button on loading, with true the manual one.
    object.insert(keyManualStops, false);
    object.insert(keyTarvikId, 3);
    object.insert(keyDuration, 4200);
    return object;
}

// Creates or replaces a file in the record directory and returns its full path, or an empty string
// if opening failed or fewer bytes than asked were written. The file is closed when the function
// returns, so the panel can open it right after.
[[nodiscard]] QString writeFile(const QString& name, const QByteArray& contents)
{
    const QString path = TestEnv::recordDirectory() + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        return QString();
    return path;
}

// Written compact on purpose of comparison: applying settings stores indented JSON, so a rewritten
// file differs from this one even if no value changed.
[[nodiscard]] QString writeDescription(const QJsonObject& object, const QString& name = QStringLiteral("Game.config"))
{
    return writeFile(name, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Gives an empty array for a file that cannot be opened as well as for one without contents. Where
// the difference matters, the tests check with QFileInfo that the file exists.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Anything that is not a JSON object yields an empty object. A missing key then reads as 0, false
// or an empty string, so a lost file shows up as a failed comparison.
QJsonObject objectOf(const QString& path)
{
    return QJsonDocument::fromJson(contentsOf(path)).object();
}

// Posts the event instead of sending it, so nothing has changed when this returns: the receiver
// sees it once the event loop runs, and callers have to wait with QTRY_COMPARE.
void postTheme(QObject* receiver, int themeId)
{
    // Allocated on the heap because postEvent takes ownership and the event queue deletes it after
    // delivery.
    auto* event = new TarvikPluginEvent(QEvent::Type(THEME_CHANGED));
    event->setMessageType(themeId);
    QCoreApplication::postEvent(receiver, event);
}

// Collects every label, spin box, radio button and combo box below the panel at any depth. The
// panel itself is not in the list, so tests check its "white" property separately.
QList<QWidget*> themedWidgets(RecordConfigDialog* panel)
{
    QList<QWidget*> widgets;
    for (QLabel* label : panel->findChildren<QLabel*>())
        widgets << label;
    for (QSpinBox* box : panel->findChildren<QSpinBox*>())
        widgets << box;
    for (QRadioButton* radio : panel->findChildren<QRadioButton*>())
        widgets << radio;
    for (QComboBox* box : panel->findChildren<QComboBox*>())
        widgets << box;
    return widgets;
}

} // namespace

// Drives the real panel against description files on disk. Most tests write a description, load it
// with setFileName(), change controls, call applySettings() and read the file back. Failures are
// recognised by their debug lines: ignoreMessage() has to be called before the step that prints
// the line, and the test fails if the line never comes, so the wording of these messages is part
// of what is tested.
class TestRecordConfigDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and before each data row, so no row sees files or a theme left by the
    // row before it. A null array stands for having no theme file, which gives the white theme.
    void init()
    {
        QVERIFY(TestEnv::writeThemeFile(QByteArray()));
        QVERIFY(TestEnv::resetRecordDirectory());
    }

    // Checks the state before any file is named: neither run mode is chosen, and the spin boxes
    // already carry the ranges that later clamp loaded values.
    void builtEmpty()
    {
        RecordConfigDialog panel;
        Controls c(&panel);
        QVERIFY(c.found());
        QVERIFY(!c.loopRun->isChecked());
        QVERIFY(!c.manualRun->isChecked());
        QCOMPARE(c.rounds->value(), 1);
        QCOMPARE(c.rounds->minimum(), 1);
        QCOMPARE(c.rounds->maximum(), 999);
        QCOMPARE(c.hours->maximum(), 23);
        QCOMPARE(c.minutes->maximum(), 59);
        QCOMPARE(c.seconds->maximum(), 59);
        QCOMPARE(c.hours->value() + c.minutes->value() + c.seconds->value(), 0);
        QCOMPARE(c.rounds->size(), QSize(68, 32));
        QCOMPARE(c.loopRun->size(), QSize(16, 16));

        // findChildren gives the labels in child order, not in reading order, so both lists are
        // sorted before comparing. The two ":" entries are the separators of the interval row; a
        // label added to the panel has to be added here too.
        QStringList texts;
        for (QLabel* label : panel.findChildren<QLabel*>())
            texts << label->text();
        texts.sort();
        QStringList expected = {QString::fromUtf8("执行"),
                                QString::fromUtf8("循环间隔"),
                                QString::fromUtf8("手动停止循环"),
                                QString::fromUtf8("停止条件"),
                                QString::fromUtf8("次数"),
                                ":",
                                ":",
                                QString::fromUtf8("回放速度")};
        expected.sort();
        QCOMPARE(texts, expected);

        // The panel's sheet is the two style sheet resources, one after the other.
        QFile radio(QStringLiteral(":/radiobutton.qss"));
        QFile spin(QStringLiteral(":/spinbox.qss"));
        QVERIFY(radio.open(QIODevice::ReadOnly) && spin.open(QIODevice::ReadOnly));
        QCOMPARE(panel.styleSheet(), QString::fromUtf8(radio.readAll() + spin.readAll()));
    }

    // The two run modes are alternatives: checking the second has to uncheck the first without any
    // click being involved.
    void exclusiveRadioButtons()
    {
        RecordConfigDialog panel;
        Controls c(&panel);
        QVERIFY(c.found());
        c.loopRun->setChecked(true);
        c.manualRun->setChecked(true);
        QVERIFY(!c.loopRun->isChecked());
    }

    void loadsCapturedDescription()
    {
        const QString path = writeDescription(capturedDescription());
        QVERIFY(!path.isEmpty());
        RecordConfigDialog panel;
        panel.setFileName(path);
        Controls c(&panel);
        QVERIFY(c.found());
        QVERIFY(c.loopRun->isChecked());
        QVERIFY(!c.manualRun->isChecked());
        QCOMPARE(c.rounds->value(), 1);
        QCOMPARE(c.hours->value(), 0);
        QCOMPARE(c.minutes->value(), 0);
        QCOMPARE(c.seconds->value(), 1);
    }

    // The round count is independent of the manual stop: 7 is loaded into its box while the manual
    // button is checked, and applying without touching a control writes both values back
    // unchanged.
    void loadsManualStop()
    {
        QJsonObject object = capturedDescription();
        object.insert(keyManualStops, true);
        object.insert(keyRepeatTimes, 7);
        const QString path = writeDescription(object);
        QVERIFY(!path.isEmpty());
        RecordConfigDialog panel;
        panel.setFileName(path);
        Controls c(&panel);
        QVERIFY(c.found());
        QVERIFY(c.manualRun->isChecked());
        QCOMPARE(c.rounds->value(), 7);

        panel.applySettings();
        const QJsonObject stored = objectOf(path);
        QCOMPARE(stored.value(keyRepeatTimes).toInt(), 7);
        QCOMPARE(stored.value(keyManualStops).toBool(), true);
    }

    // Each row stores a value outside the range of its box and names the nearest end of that
    // range: 5000 rounds become 999, minute 60 becomes 59, second -1 becomes 0.
    void valuesOutOfRangeAreClamped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");

        QTest::newRow("repeatTimes -5") << keyRepeatTimes << -5 << 1;
        QTest::newRow("repeatTimes 0") << keyRepeatTimes << 0 << 1;
        QTest::newRow("repeatTimes 5000") << keyRepeatTimes << 5000 << 999;
        QTest::newRow("hours 30") << keyHours << 30 << 23;
        QTest::newRow("minute 60") << keyMinute << 60 << 59;
        QTest::newRow("second -1") << keySecond << -1 << 0;
    }

    void valuesOutOfRangeAreClamped()
    {
        QFETCH(QString, key);
        QFETCH(int, stored);
        QFETCH(int, shown);
        QJsonObject object = capturedDescription();
        object.insert(key, stored);
        const QString path = writeDescription(object);
        QVERIFY(!path.isEmpty());
        // Kept to show that loading only reads: the clamped value appears in the box while the
        // file still holds the old one.
        const QByteArray before = contentsOf(path);

        RecordConfigDialog panel;
        // The pattern is filled from the row, for instance "Replay setting hours 30 out of range",
        // and is anchored only at the start, so text after it may change.
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression(QStringLiteral("^Replay setting %1 %2 out of range").arg(key).arg(stored)));
        panel.setFileName(path);
        QCOMPARE(contentsOf(path), before);

        // Maps each description key to the box that shows it, so that one test body serves every
        // row.
        const QMap<QString, QSpinBox*> boxes = {{keyRepeatTimes, Controls(&panel).rounds},
                                                {keyHours, Controls(&panel).hours},
                                                {keyMinute, Controls(&panel).minutes},
                                                {keySecond, Controls(&panel).seconds}};
        QCOMPARE(boxes.value(key)->value(), shown);

        // Applying is what replaces the stored value. For the row with 30 hours the file now says
        // 23.
        panel.applySettings();
        QCOMPARE(objectOf(path).value(key).toInt(), shown);
    }

    void applyWritesIndentedAndKeepsOtherKeys()
    {
        QJsonObject original = capturedDescription();
        // A nested value under a key the panel has no control for. It has to survive applying, so
        // that applying changes settings without dropping data it does not know.
        original.insert(QStringLiteral("futureKey"), QJsonObject{{QStringLiteral("nested"), QJsonArray{1, 2}}});
        const QString path = writeDescription(original);
        QVERIFY(!path.isEmpty());
        RecordConfigDialog panel;
        panel.setFileName(path);
        Controls c(&panel);
        QVERIFY(c.found());
        c.rounds->setValue(5);
        c.hours->setValue(0);
        c.minutes->setValue(2);
        c.seconds->setValue(30);

        panel.applySettings();
        const QByteArray written = contentsOf(path);
        // Parsing the bytes and writing them out indented again must give the same bytes, which
        // proves the format without spelling out the text here.
        QCOMPARE(written, QJsonDocument::fromJson(written).toJson(QJsonDocument::Indented));
        const QJsonObject stored = objectOf(path);
        // Built from the original object, so the comparison covers the untouched keys as well as
        // the five settings.
        QJsonObject expected = original;
        expected.insert(keyRepeatTimes, 5);
        expected.insert(keyManualStops, false);
        expected.insert(keyHours, 0);
        expected.insert(keyMinute, 2);
        expected.insert(keySecond, 30);
        QCOMPARE(stored, expected);
        QVERIFY(stored.value(keyRepeatTimes).isDouble());
        QVERIFY(stored.value(keyManualStops).isBool());

        // The panel shows what was stored, and leaves nothing else in the directory.
        QCOMPARE(c.rounds->value(), 5);
        // Hidden files are listed too, so a temporary file left behind by the write would make
        // this fail.
        QCOMPARE(QDir(TestEnv::recordDirectory()).entryList(QDir::Files | QDir::Hidden), QStringList{"Game.config"});
    }

    // A pair copied from another machine plays the step file beside it; once the user changes its
    // settings, the description names that step file where it is. Otherwise "fileName" is kept.
    void applyNamesTheStepFileItPlays_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("besideExists");
        QTest::addColumn<QString>("stored");
        // Only path strings are made here. The data function runs once, ahead of init(), so a file
        // created at this point would not last until the rows run; the test body creates it.
        const QString beside = TestEnv::recordDirectory() + QStringLiteral("Game.record");
        const QString foreign = QStringLiteral("/home/someone/config/record/Game.record");
        QTest::newRow("copied from another machine") << foreign << true << beside;
        QTest::newRow("copied, no step file beside it") << foreign << false << foreign;
        QTest::newRow("its own step file") << beside << true << beside;
    }

    void applyNamesTheStepFileItPlays()
    {
        QFETCH(QString, named);
        QFETCH(bool, besideExists);
        QFETCH(QString, stored);
        QJsonObject description = capturedDescription();
        description.insert(keyFileName, named);
        const QString path = writeDescription(description);
        // The inner scope closes the step file before the panel looks for it. In the row without
        // one, the foreign path has to stay as it is, since there is nothing beside the
        // description to name instead.
        if (besideExists) {
            QFile stepFile(TestEnv::recordDirectory() + QStringLiteral("Game.record"));
            QVERIFY(stepFile.open(QIODevice::WriteOnly));
            QCOMPARE(stepFile.write(QByteArray(16, '\0')), qint64(16));
        }
        RecordConfigDialog panel;
        panel.setFileName(path);
        // A real change of a setting, from 1 to 4, so that applying has something to store besides
        // the file name.
        Controls(&panel).rounds->setValue(4);
        panel.applySettings();
        QCOMPARE(objectOf(path).value(keyRepeatTimes).toInt(), 4);
        QCOMPARE(objectOf(path).value(keyFileName).toString(), stored);
    }

    // Choosing the manual stop changes only that flag; the stored round count stays at 1 instead
    // of being cleared.
    void applyManualStopChoice()
    {
        const QString path = writeDescription(capturedDescription());
        QVERIFY(!path.isEmpty());
        RecordConfigDialog panel;
        panel.setFileName(path);
        Controls(&panel).manualRun->setChecked(true);
        panel.applySettings();
        QCOMPARE(objectOf(path).value(keyManualStops).toBool(), true);
        QCOMPARE(objectOf(path).value(keyRepeatTimes).toInt(), 1);
    }

    // An undefined value stands for a missing key, both in the stored file and in the expected
    // one. Key presses move through the list from the entry shown: from 1x, two presses up pass
    // 0.5x and end at 0.25x, and two down end at 4x.
    void speedChoice_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<int>("keyDowns"); // negative: up
        QTest::addColumn<QJsonValue>("written");

        const QStringList five{"0.25x", "0.5x", "1x", "2x", "4x"};
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("missing shows 1x and stays missing") << none << "1x" << five << 0 << none;
        QTest::newRow("2x shown and kept") << QJsonValue(2) << "2x" << five << 0 << QJsonValue(2);
        QTest::newRow("0.25x chosen on a record without speed") << none << "1x" << five << -2 << QJsonValue(0.25);
        QTest::newRow("4x chosen") << none << "1x" << five << 2 << QJsonValue(4);
        // Once a file has the key, choosing 1x writes 1 and does not remove it; only a file that
        // never had a speed goes without.
        QTest::newRow("back to 1x keeps the key") << QJsonValue(2) << "2x" << five << -1 << QJsonValue(1);
        // A usable speed outside the five usual ones gets its own entry, sorted in between 1x and
        // 2x, so that opening and applying does not alter it.
        QTest::newRow("1.5 kept as a choice of its own")
            << QJsonValue(1.5) << "1.5x" << QStringList{"0.25x", "0.5x", "1x", "1.5x", "2x", "4x"} << 0
            << QJsonValue(1.5);
        // 10 is above the highest choice and is limited to 4, and a value that is not a number
        // falls back to 1. Both are corrected in the file on applying, even though nobody touched
        // the box.
        QTest::newRow("10 shown and written as 4x") << QJsonValue(10) << "4x" << five << 0 << QJsonValue(4);
        QTest::newRow("no number shown and written as 1x") << QJsonValue("fast") << "1x" << five << 0 << QJsonValue(1);
    }

    void speedChoice()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, shown);
        QFETCH(QStringList, choices);
        QFETCH(int, keyDowns);
        QFETCH(QJsonValue, written);

        QJsonObject original = capturedDescription();
        if (!stored.isUndefined())
            original.insert(keySpeed, stored);
        const QString path = writeDescription(original);
        QVERIFY(!path.isEmpty());
        RecordConfigDialog panel;
        panel.setFileName(path);
        auto* speed = panel.findChild<QComboBox*>(QStringLiteral("comboBoxSpeed"));
        QVERIFY(speed);
        QCOMPARE(speed->currentText(), shown);
        QStringList texts;
        for (int i = 0; i < speed->count(); ++i)
            texts << speed->itemText(i);
        QCOMPARE(texts, choices);

        // The box is chosen from by keyboard, as a user would, so the panel is shown and the box
        // focused first.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        speed->setFocus();
        // The sign gives the direction and the size the number of presses: -2 sends Key_Up twice,
        // and 0 sends nothing.
        for (int i = 0; i < qAbs(keyDowns); ++i)
            QTest::keyClick(speed, keyDowns > 0 ? Qt::Key_Down : Qt::Key_Up);
        // Changed in every row, including those with no key presses, so that each apply stores a
        // real change.
        Controls(&panel).rounds->setValue(4);
        panel.applySettings();

        // Only the speed and the rounds changed, and a speed nobody chose is not added.
        QJsonObject expected = original;
        expected.insert(keyRepeatTimes, 4);
        if (written.isUndefined())
            expected.remove(keySpeed);
        else
            expected.insert(keySpeed, written);
        QCOMPARE(objectOf(path), expected);
    }

    // Compares real positions, so the panel has to be on screen first: before that the layout may
    // not have placed its widgets.
    void speedRowBelowTheLoopInterval()
    {
        RecordConfigDialog panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* label = panel.findChild<QLabel*>(QStringLiteral("labelSpeed"));
        auto* speed = panel.findChild<QComboBox*>(QStringLiteral("comboBoxSpeed"));
        auto* seconds = panel.findChild<QSpinBox*>(QStringLiteral("spinBoxSeconds"));
        QVERIFY(label && speed && seconds);
        QCOMPARE(label->text(), QString::fromUtf8("回放速度"));
        QCOMPARE(speed->size(), QSize(80, 32));
        // Positions are relative to a widget's own parent. They are mapped to the panel so that
        // the three rectangles can be compared whatever containers hold the widgets.
        const QRect secondsRect(seconds->mapTo(&panel, QPoint()), seconds->size());
        const QRect speedRect(speed->mapTo(&panel, QPoint()), speed->size());
        const QRect labelRect(label->mapTo(&panel, QPoint()), label->size());
        // bottom() of a rectangle is its last pixel row: for a box at 100 with a height of 32 it
        // is 131, and a widget directly below starts at 132.
        QVERIFY2(speedRect.top() >= secondsRect.bottom() && labelRect.top() >= secondsRect.bottom(),
                 "the speed row is below the loop interval");
        QVERIFY(!speedRect.intersects(labelRect));
        QVERIFY(panel.rect().contains(speedRect));
        // The caption must fit its label in full; a longer text or a larger font would be cut off.
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        QCOMPARE(label->font().pixelSize(),
                 panel.findChild<QLabel*>(QStringLiteral("labelLoopDelay"))->font().pixelSize());
    }

    // A null array means that no file is made at all, while QByteArray("") is empty but not null
    // and makes a file of zero bytes. The test tells the two apart with isNull(), so isEmpty()
    // would not do.
    void unusableDescriptionsAreNotLoaded_data()
    {
        QTest::addColumn<QByteArray>("contents");

        QTest::newRow("missing") << QByteArray();
        QTest::newRow("array") << QByteArray("[1, 2, 3]");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("not json") << QByteArray("repeatTimes=5");
        QTest::newRow("empty file") << QByteArray("");
    }

    void unusableDescriptionsAreNotLoaded()
    {
        QFETCH(QByteArray, contents);
        QJsonObject held = capturedDescription();
        held.insert(keyRepeatTimes, 4);
        const QString heldPath = writeDescription(held, QStringLiteral("Held.config"));
        QVERIFY(!heldPath.isEmpty());
        RecordConfigDialog panel;
        panel.setFileName(heldPath);
        // An edit that is not applied yet. It differs from the stored 4, so it shows whether a
        // failed load resets the controls.
        Controls(&panel).rounds->setValue(6);

        QString path = TestEnv::recordDirectory() + QStringLiteral("Bad.config");
        if (!contents.isNull()) {
            path = writeFile(QStringLiteral("Bad.config"), contents);
            QVERIFY(!path.isEmpty());
        }
        // The message names the file the panel still holds, not the one that failed to load.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("%1 %2").arg(invalidLine, heldPath)));
        panel.setFileName(path);
        QCOMPARE(Controls(&panel).rounds->value(), 6);
        // Trying to load a missing file must not create it.
        QCOMPARE(QFileInfo::exists(path), !contents.isNull());
        if (!contents.isNull())
            QCOMPARE(contentsOf(path), contents);

        // The panel still holds its earlier file: applying writes there, not into the bad one.
        panel.applySettings();
        QCOMPARE(objectOf(heldPath).value(keyRepeatTimes).toInt(), 6);
        if (!contents.isNull())
            QCOMPARE(contentsOf(path), contents);
    }

    // With no earlier file to fall back on, the path part of the message is empty, and applying
    // afterwards fails to read and creates nothing in the directory.
    void firstLoadFailingNamesNoFile()
    {
        RecordConfigDialog panel;
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("%1 ").arg(invalidLine)));
        panel.setFileName(TestEnv::recordDirectory() + QStringLiteral("Nothing.config"));
        QTest::ignoreMessage(QtDebugMsg, "Read file error!");
        panel.applySettings();
        QCOMPARE(QDir(TestEnv::recordDirectory()).entryList(QDir::Files), QStringList());
    }

    // Applying reads the description again before writing. If the file has gone since it was
    // loaded, the panel reports that and does not bring it back from the values it holds.
    void descriptionVanishedBeforeApply()
    {
        const QString path = writeDescription(capturedDescription());
        QVERIFY(!path.isEmpty());
        RecordConfigDialog panel;
        panel.setFileName(path);
        QVERIFY(QFile::remove(path));
        QTest::ignoreMessage(QtDebugMsg, "Read file error!");
        panel.applySettings();
        QVERIFY(!QFileInfo::exists(path));
    }

    void descriptionUnreadableAtApply()
    {
        const QString path = writeDescription(capturedDescription());
        QVERIFY(!path.isEmpty());
        RecordConfigDialog panel;
        panel.setFileName(path);
        // A directory in its place cannot be opened for reading, whoever runs the test.
        QVERIFY(QFile::remove(path));
        // Something does exist at the path now, so the panel gets past the case of a missing file
        // and fails at opening, which has a message of its own.
        QVERIFY(QDir().mkpath(path));
        QTest::ignoreMessage(QtDebugMsg, "Open file error!");
        panel.applySettings();
        QVERIFY(QFileInfo(path).isDir());
    }

    void descriptionNoLongerAnObjectAtApply_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not json") << QByteArray("{\"repeatTimes\": ");
        QTest::newRow("array") << QByteArray("[{\"repeatTimes\": 2}]");
        QTest::newRow("empty file") << QByteArray("");
    }

    // The file is damaged between loading and applying. The panel must not replace what it cannot
    // parse: the bytes stay as they are, and the 8 rounds the user entered stay in the box.
    void descriptionNoLongerAnObjectAtApply()
    {
        QFETCH(QByteArray, contents);
        const QString path = writeDescription(capturedDescription());
        QVERIFY(!path.isEmpty());
        RecordConfigDialog panel;
        panel.setFileName(path);
        Controls(&panel).rounds->setValue(8);
        // writeFile() returns the path it wrote, so this one comparison checks that the write
        // worked and that it hit the file the panel has loaded.
        QCOMPARE(writeFile(QStringLiteral("Game.config"), contents), path);
        QTest::ignoreMessage(QtDebugMsg, "Parse json file error");
        panel.applySettings();
        QCOMPARE(contentsOf(path), contents);
        QCOMPARE(Controls(&panel).rounds->value(), 8);
    }

    void readOnlyDescription()
    {
        const QString path = writeDescription(capturedDescription());
        QVERIFY(!path.isEmpty());
        const QByteArray before = contentsOf(path);
        RecordConfigDialog panel;
        panel.setFileName(path);
        Controls(&panel).rounds->setValue(9);
        // Made read-only after loading, so that reading and parsing still work and only the write
        // fails.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QTest::ignoreMessage(QtDebugMsg, "File write error!");
        panel.applySettings();
        // Made writable again before the comparisons, because a failed QCOMPARE leaves the
        // function at once and would skip it.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(contentsOf(path), before);
        QCOMPARE(Controls(&panel).rounds->value(), 9);
    }

    // The theme is held as the text "true" or "false", which the style sheets match with selectors
    // such as [white='true']. Without a theme file the panel is white; modes 0 and -1 both give
    // the dark look.
    void themeAtConstruction_data()
    {
        QTest::addColumn<QByteArray>("themeFile");
        QTest::addColumn<QString>("white");
        QTest::newRow("no file") << QByteArray() << "true";
        QTest::newRow("0") << QByteArray("[config]\nwindow_qss_mode=0\n") << "false";
        QTest::newRow("negative") << QByteArray("[config]\nwindow_qss_mode=-1\n") << "false";
    }

    void themeAtConstruction()
    {
        QFETCH(QByteArray, themeFile);
        QFETCH(QString, white);
        // Replaces what init() wrote, and has to come before the panel is built, because the theme
        // is checked straight after construction.
        QVERIFY(TestEnv::writeThemeFile(themeFile));
        RecordConfigDialog panel;
        QCOMPARE(panel.property("white").toString(), white);
        for (QWidget* widget : themedWidgets(&panel))
            QCOMPARE(widget->property("white").toString(), white);
        for (QLabel* label : panel.findChildren<QLabel*>())
            QCOMPARE(label->styleSheet(),
                     QStringLiteral("QLabel[white='true']{color:#1C1C1C;}QLabel[white='false']{color:#FFFFFF;}"));
    }

    // The event goes to the host window, not to the panel, so this covers the way a theme change
    // reaches a panel as well as its effect on the widgets.
    void postedThemeChange()
    {
        HostWindow host;
        RecordConfigDialog panel;
        panel.show();
        const QString sheet = panel.styleSheet();
        QLabel* caption = panel.findChild<QLabel*>(QStringLiteral("labelStopCondition"));
        QVERIFY(caption);
        QCOMPARE(caption->palette().color(QPalette::WindowText), QColor("#1C1C1C"));

        QTest::ignoreMessage(QtDebugMsg, "Theme Changed property");
        postTheme(&host, THEME_BLACK);
        QTRY_COMPARE_WITH_TIMEOUT(panel.property("white").toString(), QStringLiteral("false"), 5000);
        for (QWidget* widget : themedWidgets(&panel))
            QCOMPARE(widget->property("white").toString(), QStringLiteral("false"));
        // The colour is checked besides the property because Qt does not evaluate property
        // selectors again by itself when a property changes; the style has to be applied anew for
        // the text to change.
        QCOMPARE(caption->palette().color(QPalette::WindowText), QColor("#FFFFFF"));
        QCOMPARE(panel.styleSheet(), sheet);
        // Passed on, so that widgets built before this panel see the change as well.
        QTRY_COMPARE_WITH_TIMEOUT(host.count(THEME_CHANGED), 1, 5000);

        // Id 7 leaves the theme as it was, here black. setThemeId() takes effect before it
        // returns, so no waiting is needed as with the posted event.
        panel.setThemeId(7);
        for (QWidget* widget : themedWidgets(&panel))
            QCOMPARE(widget->property("white").toString(), QStringLiteral("false"));
        panel.setThemeId(THEME_WHITE);
        QCOMPARE(caption->palette().color(QPalette::WindowText), QColor("#1C1C1C"));
    }

    void resizeAppliesScaledSizesOnlyOnChange()
    {
        RecordConfigDialog panel;
        panel.resize(400, 200);
        panel.show();
        QSpinBox* hours = Controls(&panel).hours;
        // A size the panel would not choose, used as a marker: as long as it stays, the panel has
        // not applied its own sizes again.
        hours->setFixedSize(10, 10);
        panel.resize(panel.size());
        QCOMPARE(hours->size(), QSize(10, 10));
        // Ten pixels more in width is a real change of size, and the box goes back to 68 by 32.
        panel.resize(panel.width() + 10, panel.height());
        QTRY_COMPARE_WITH_TIMEOUT(hours->size(), QSize(68, 32), 5000);
    }

    // The registry is global and holds plain pointers, so an entry that outlives its panel would
    // point to freed memory. Each panel has to remove its own entry when destroyed and leave the
    // others alone.
    void destroyedPanelLeavesRegistry()
    {
        const QString path = writeDescription(capturedDescription());
        QVERIFY(!path.isEmpty());
        auto* loaded = new RecordConfigDialog;
        loaded->setFileName(path);
        auto* unloaded = new RecordConfigDialog;
        auto* other = new RecordConfigDialog;
        const QString missing = TestEnv::recordDirectory() + QStringLiteral("Missing.config");
        g_viewMap.insert(path, loaded);
        // Registered under a file this panel never loaded, so its removal cannot depend on the
        // file name the panel holds.
        g_viewMap.insert(missing, unloaded);
        g_viewMap.insert(QStringLiteral("other"), other);

        delete loaded;
        QVERIFY(!g_viewMap.contains(path));
        delete unloaded;
        QVERIFY(!g_viewMap.contains(missing));
        QCOMPARE(g_viewMap.value(QStringLiteral("other")), other);
        delete other;
        // Holds only if the map was empty at the start, so a test that registers panels has to
        // remove them again.
        QVERIFY(g_viewMap.isEmpty());
    }

    // Whatever is not a JSON object, a missing file included, comes back as an empty object, so
    // callers need only the one check with isEmpty().
    void readJsonFromFileGivesObjectsOnly_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("empty");
        QTest::newRow("object") << QByteArray("{\"name\": \"Game\"}") << false;
        QTest::newRow("missing") << QByteArray() << true;
        QTest::newRow("array") << QByteArray("[1]") << true;
        QTest::newRow("not json") << QByteArray("{name") << true;
    }

    void readJsonFromFileGivesObjectsOnly()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, empty);
        QString path = TestEnv::recordDirectory() + QStringLiteral("Read.config");
        if (!contents.isNull()) {
            path = writeFile(QStringLiteral("Read.config"), contents);
            QVERIFY(!path.isEmpty());
        }
        QCOMPARE(readJsonFromFile(path).isEmpty(), empty);
        if (!empty)
            QCOMPARE(readJsonFromFile(path).value(keyName).toString(), QStringLiteral("Game"));
    }
};

TARVIK_TEST_MAIN(TestRecordConfigDialog)
#include "tst_recordconfigdialog.moc"
