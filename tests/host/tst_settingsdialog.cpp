// The host's replay settings dialog from the keyboard: Return applies what was typed, wherever
// the focus is but on Cancel; Escape cancels.
#include "settingsdialog.h"
#include "testenv.h"

#include <QtCore/QTimer>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <memory>

// Shows a SettingsDialog around a panel with one spin box, sends it a key and compares what exec()
// returns. Each data row names the widget that gets the focus, the key and the expected result.
// Since exec() blocks, the key press is queued on a timer beforehand and runs inside the dialog's
// own event loop. A second timer closes the dialog if the key did not.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void keysAnswerTheDialog_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("return in a value") << "value" << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("enter in a value") << "value" << int(Qt::Key_Enter) << int(QDialog::Accepted);
        QTest::newRow("return on apply") << "apply" << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("escape in a value") << "value" << int(Qt::Key_Escape) << int(QDialog::Rejected);
        QTest::newRow("escape on apply") << "apply" << int(Qt::Key_Escape) << int(QDialog::Rejected);
        // Space clicks the focused button, so this row reaches Rejected through Cancel itself and
        // not through Escape.
        QTest::newRow("space on cancel") << "cancel" << int(Qt::Key_Space) << int(QDialog::Rejected);
    }

    void keysAnswerTheDialog()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, result);
        // The plugin's panel: the dialog gives it back when it goes, so it is deleted after it.
        std::unique_ptr<QWidget> panelOwner(new QWidget);
        QWidget* panel = panelOwner.get();
        auto* rounds = new QSpinBox(panel);
        // The range lifts the spin box from its default 0 to 1, so the 5 checked at the end can
        // only come from the typing.
        rounds->setRange(1, 999);
        (new QVBoxLayout(panel))->addWidget(rounds);
        SettingsDialog dialog(panel, QStringLiteral("/r/Game.config"));
        QPushButton* apply = dialog.buttons()->button(QDialogButtonBox::Apply);
        QPushButton* cancel = dialog.buttons()->button(QDialogButtonBox::Cancel);

        int finished = -1;
        // A zero timer fires once the event loop runs, which here is inside exec(). Sent directly,
        // the key would arrive before the dialog is open.
        QTimer::singleShot(0, &dialog, [&] {
            QWidget* target = focus == QLatin1String("value") ? static_cast<QWidget*>(rounds)
                : focus == QLatin1String("apply")             ? static_cast<QWidget*>(apply)
                                                              : static_cast<QWidget*>(cancel);
            target->setFocus();
            if (target == rounds) {
                // Selected text is replaced by the typed 5; otherwise the digit would be added to
                // the 1 already there.
                rounds->selectAll();
                QTest::keyClicks(rounds, QStringLiteral("5"));
            }
            // Key_Enter is the key of the number pad, which Qt reports with the keypad modifier;
            // Key_Return comes without it.
            QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        });
        // Bounded: a key the dialog ignored would leave it open.
        QTimer::singleShot(5000, &dialog, [&] { dialog.done(-2); });
        // The timeout's -2 is neither Accepted (1) nor Rejected (0), so a dialog that ignored the
        // key fails the comparison.
        finished = dialog.exec();
        QCOMPARE(finished, result);
        // Holds for the Escape row too: cancelling leaves the typed value in the panel.
        if (focus == QLatin1String("value"))
            QCOMPARE(rounds->value(), 5);
        QVERIFY(apply->isDefault());
    }
};

TARVIK_TEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
