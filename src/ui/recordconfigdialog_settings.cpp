// RecordConfigDialog: loading the replay settings of a description and writing them back.
#include "ui/recordconfigdialog.h"

#include "record/logging.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"
#include "record/stepfilechoice.h"
#include "record/replayspeed.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>

namespace {

// A value outside the box's range is shown at the nearest end; the description keeps its value
// until the user applies.
void setClamped(QSpinBox* box, const QString& key, int value)
{
    if (value < box->minimum() || value > box->maximum())
        qCDebug(lcRecord).noquote() << "Replay setting" << key << value << "out of range, shown as"
                                    << qBound(box->minimum(), value, box->maximum());
    box->setValue(value);
}

// Write bits are honoured even where the file system would let this process write anyway (as
// root): a description marked read-only is meant to stay as it is.
bool isReadOnly(const QString& path)
{
    const QFileInfo info(path);
    const QFileDevice::Permissions writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup
        | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & writeBits);
}

} // namespace

QJsonObject readJsonFromFile(const QString& path)
{
    const RecordDescription::ReadOutcome outcome = RecordDescription::readRecord(path, QIODevice::Text);
    if (outcome.failure != RecordDescription::ReadOutcome::None)
        return QJsonObject();
    return outcome.document.object();
}

void RecordConfigDialog::setFileName(const QString& fileName)
{
    const QJsonObject object = readJsonFromFile(fileName);
    if (object.isEmpty()) {
        qCDebug(lcRecord).noquote() << tr("Invalid json entity or wrong format of json file!") << m_fileName;
        return;
    }

    const bool manualStop = object.value(keyManualStops).toBool();
    if (manualStop)
        m_rdBtnManualRun->setChecked(true);
    else
        m_rdbtnLoopRun->setChecked(true);

    setClamped(m_spinBoxLoopRun, keyRepeatTimes, object.value(keyRepeatTimes).toInt());
    setClamped(m_spinBoxHours, keyHours, object.value(keyHours).toInt());
    setClamped(m_spinboxMinutes, keyMinute, object.value(keyMinute).toInt());
    setClamped(m_spinboxSeconds, keySecond, object.value(keySecond).toInt());
    showSpeed(ReplaySpeed::fromDescription(object));
    m_fileName = fileName;
}

void RecordConfigDialog::followRename(const QString& fileName)
{
    m_fileName = fileName;
}

void RecordConfigDialog::applySettings()
{
    // A description that is gone stays gone: writing would make a new file of five keys.
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName)) {
        qCDebug(lcRecord) << "Read file error!";
        return;
    }

    const RecordDescription::ReadOutcome outcome = RecordDescription::readRecord(m_fileName, QIODevice::Text);
    switch (outcome.failure) {
    case RecordDescription::ReadOutcome::None:
        break;
    // Gone since the check above, or nothing a file can be read from (a FIFO would block here).
    case RecordDescription::ReadOutcome::Missing:
    case RecordDescription::ReadOutcome::NotReadable:
        qCDebug(lcRecord) << "Open file error!";
        return;
    case RecordDescription::ReadOutcome::Empty:
    case RecordDescription::ReadOutcome::NotJson:
        qCDebug(lcRecord) << "Parse json file error";
        return;
    }
    // Only an object can take the replay keys; anything else would be replaced, not updated.
    const QJsonDocument& document = outcome.document;
    if (!document.isObject()) {
        qCDebug(lcRecord) << "Parse json file error";
        return;
    }

    QJsonObject object = document.object();
    object.insert(keyHours, m_spinBoxHours->value());
    object.insert(keyMinute, m_spinboxMinutes->value());
    object.insert(keySecond, m_spinboxSeconds->value());
    object.insert(keyRepeatTimes, m_spinBoxLoopRun->value());
    object.insert(keyManualStops, m_rdBtnManualRun->isChecked());
    // A description without a speed replays at 1: it stays without one unless another is chosen.
    if (object.contains(keySpeed) || chosenSpeed() != ReplaySpeed::normal)
        object.insert(keySpeed, chosenSpeed());
    // A pair copied from elsewhere plays the step file beside it; now that the user changes the
    // description, it names that step file where it really is.
    const StepFileChoice::Choice stepFile = StepFileChoice::choose(m_fileName, object);
    if (stepFile.kind == StepFileChoice::Choice::Beside)
        object.insert(keyFileName, stepFile.path);

    // Written whole or not at all: the old description stays intact until the new one is on disk.
    if (isReadOnly(m_fileName) || !RecordFiles::writeDescription(m_fileName, object, QJsonDocument::Indented)) {
        qCDebug(lcRecord) << "File write error!";
        return;
    }

    setFileName(m_fileName);
}
