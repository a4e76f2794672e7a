#include "record/stepfile.h"

#include "record/confinedfile.h"

#include <QtCore/QDebug>

#include "record/logging.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QtEndian>

#include <algorithm>
#include <memory>
#include <new>

namespace StepFile {

namespace {

// Where each field lies in a step's bytes; encoding and decoding both read this table.
constexpr int typeAt = 0;
constexpr int codeAt = 2;
constexpr int valueAt = 4;
constexpr int stepIdAt = 8;
constexpr int eventTypeAt = 12;

static_assert(eventTypeAt + 4 == stepSize, "the fields fill a step exactly");
static_assert(sizeof(Step) == stepSize, "a step in memory has the fields of a step on disk, no more");

void encodeStep(const Step& step, char* out)
{
    qToLittleEndian<quint16>(step.type, out + typeAt);
    qToLittleEndian<quint16>(step.code, out + codeAt);
    qToLittleEndian<quint32>(step.value, out + valueAt);
    qToLittleEndian<quint32>(step.stepId, out + stepIdAt);
    qToLittleEndian<quint32>(step.eventType, out + eventTypeAt);
}

Step decodeStep(const char* in)
{
    Step step;
    step.type = qFromLittleEndian<quint16>(in + typeAt);
    step.code = qFromLittleEndian<quint16>(in + codeAt);
    step.value = qFromLittleEndian<quint32>(in + valueAt);
    step.stepId = qFromLittleEndian<quint32>(in + stepIdAt);
    step.eventType = qFromLittleEndian<quint32>(in + eventTypeAt);
    return step;
}

void encodeSteps(const std::vector<Step>& steps, char* out)
{
    for (const Step& step : steps) {
        encodeStep(step, out);
        out += stepSize;
    }
}

} // namespace

QByteArray encode(const std::vector<Step>& steps)
{
    QByteArray bytes(int(steps.size()) * stepSize, Qt::Uninitialized);
    encodeSteps(steps, bytes.data());
    return bytes;
}

bool decode(const QByteArray& bytes, std::vector<Step>* steps)
{
    steps->clear();
    if (bytes.size() % stepSize != 0)
        return false;
    const int count = bytes.size() / stepSize;
    steps->reserve(size_t(count));
    for (const char* in = bytes.constData(); in != bytes.constData() + bytes.size(); in += stepSize)
        steps->push_back(decodeStep(in));
    return true;
}

bool write(const QString& path, const std::vector<Step>& steps)
{
    // Not through a QByteArray: a long capture may hold more than its 2 GiB.
    const qint64 size = qint64(steps.size()) * stepSize;
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[size_t(size)]);
    if (!bytes)
        return false;
    encodeSteps(steps, bytes.get());
    return RecordFiles::writeFileAtomically(path, bytes.get(), size);
}

namespace {

// Steps are decoded as they are read, a block at a time: a step file near the cap is held once, as
// steps, and never as a QByteArray, which could not hold it.
bool readSteps(const QString& path, ConfinedFile::Links links, std::vector<Step>* steps)
{
    ConfinedFile::OpenFile file;
    switch (file.open(path, ConfinedFile::largestStepFile, links)) {
    case ConfinedFile::Outcome::Read:
        break;
    case ConfinedFile::Outcome::TooLarge:
        qCDebug(lcRecord).noquote() << "Step file refused, it is larger than a record can be:" << path;
        return false;
    case ConfinedFile::Outcome::Missing:
    case ConfinedFile::Outcome::NotRegular:
        return false;
    }
    if (file.size() % stepSize != 0)
        return false;
    try {
        steps->reserve(size_t(file.size() / stepSize));
    } catch (const std::bad_alloc&) {
        qCDebug(lcRecord).noquote() << "Not enough memory for the" << file.size() / stepSize << "steps of" << path;
        return false;
    }
    constexpr qint64 blockSize = qint64(stepSize) * 4096;
    std::unique_ptr<char[]> block(new char[blockSize]);
    qint64 left = file.size();
    while (left > 0) {
        const qint64 got = file.read(block.get(), std::min(left, blockSize));
        if (got < 0 || got % stepSize != 0) {
            steps->clear();
            return false;
        }
        for (qint64 at = 0; at < got; at += stepSize)
            steps->push_back(decodeStep(block.get() + at));
        // A file that shrank meanwhile is judged by what was there.
        if (got < std::min(left, blockSize))
            break;
        left -= got;
    }
    return true;
}

} // namespace

bool readRecordStepFile(const QString& path, std::vector<Step>* steps)
{
    steps->clear();
    // Only a step file of the record directory is read: a description may name any file.
    if (!RecordStore::isStepFilePath(path)) {
        if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
            qCDebug(lcRecord).noquote() << "Step file refused, it is no step file of the record directory:" << path;
        return false;
    }
    return readConfined(path, steps);
}

bool readConfined(const QString& path, std::vector<Step>* steps)
{
    steps->clear();
    return readSteps(path, ConfinedFile::Links::Refused, steps);
}

bool read(const QString& path, std::vector<Step>* steps)
{
    steps->clear();
    return readSteps(path, ConfinedFile::Links::Followed, steps);
}

} // namespace StepFile
