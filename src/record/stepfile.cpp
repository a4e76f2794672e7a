#include "record/stepfile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QtEndian>

namespace StepFile {

bool decode(const QByteArray& bytes, std::vector<Step>* steps)
{
    steps->clear();
    if (bytes.size() % int(sizeof(Step)) != 0)
        return false;
    const int count = bytes.size() / int(sizeof(Step));
    steps->reserve(size_t(count));
    const char* in = bytes.constData();
    for (int i = 0; i < count; ++i, in += sizeof(Step)) {
        Step step;
        step.type = qFromLittleEndian<quint16>(in);
        step.code = qFromLittleEndian<quint16>(in + 2);
        step.value = qFromLittleEndian<quint32>(in + 4);
        step.stepId = qFromLittleEndian<quint32>(in + 8);
        step.eventType = qFromLittleEndian<quint32>(in + 12);
        steps->push_back(step);
    }
    return true;
}

bool read(const QString& path, std::vector<Step>* steps)
{
    steps->clear();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    return decode(bytes, steps);
}

} // namespace StepFile
