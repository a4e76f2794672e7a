// The replay settings of one record: a number of rounds or until stopped by hand, and the loop
// interval between rounds, and the replay speed. It edits the replay keys of the record's
// description and nothing else; applying comes from the host.
#ifndef TARVIK_RECORDCONFIGDIALOG_H
#define TARVIK_RECORDCONFIGDIALOG_H

#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// The object of the JSON document in the file at path; an empty object when the file is missing,
// cannot be opened or holds no JSON object. Writes no log line.
QJsonObject readJsonFromFile(const QString& path);

class RecordConfigDialog : public QWidget
{
    Q_OBJECT
public:
    explicit RecordConfigDialog(QWidget* parent = nullptr);
    ~RecordConfigDialog() override;

    void setFileName(const QString& fileName);
    // The record was renamed: the panel edits the description at its new path from now on and
    // keeps what the user has set in the controls.
    void followRename(const QString& fileName);
    void applySettings();
    void setThemeId(int themeId);

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void init();
    void decorate();
    void layoutUI();
    void configuration();
    // The speed row (recordconfigdialog_speed.cpp).
    void buildSpeedRow();
    void decorateSpeedRow(qreal f);
    void styleSpeedRow(qreal f);
    void showSpeed(double speed);
    double chosenSpeed() const;

    QWidget* m_groupStopCondition = nullptr;
    QWidget* m_groupLoopDelay = nullptr;
    QLabel* m_labelStopCondition = nullptr;
    QLabel* m_labelLoopDelay = nullptr;
    QLabel* m_labelRunTimes = nullptr;
    QLabel* m_labelManualStop = nullptr;
    QRadioButton* m_rdBtnManualRun = nullptr;
    QRadioButton* m_rdbtnLoopRun = nullptr;
    QSpinBox* m_spinBoxLoopRun = nullptr;
    QSpinBox* m_spinBoxHours = nullptr;
    QSpinBox* m_spinboxMinutes = nullptr;
    QSpinBox* m_spinboxSeconds = nullptr;
    QString m_fileName;
    int m_themeId = 1;
    QMap<QString, QWidget*> m_themeWidgetMap;

    QLabel* m_labelTimes = nullptr;
    QLabel* m_labelHourColon = nullptr;
    QLabel* m_labelSecondColon = nullptr;

    // Below the loop interval: the replay speed ("speed").
    QWidget* m_groupSpeed = nullptr;
    QLabel* m_labelSpeed = nullptr;
    QComboBox* m_comboBoxSpeed = nullptr;
};

#endif // TARVIK_RECORDCONFIGDIALOG_H
