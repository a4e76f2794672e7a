// The replay's step-file decoding on arbitrary bytes: it accepts exactly the inputs that are whole
// 16-byte steps and gives back every byte of them, in order.
#include "record/stepfile.h"

#include <QtCore/QtEndian>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    std::vector<StepFile::Step> steps;
    const bool accepted = StepFile::decode(bytes, &steps);

    if (accepted != (size % 16 == 0))
        std::abort();
    if (!accepted) {
        if (!steps.empty())
            std::abort();
        return 0;
    }
    if (steps.size() != size / 16)
        std::abort();

    QByteArray again(int(size), '\0');
    char* out = again.data();
    for (const StepFile::Step& step : steps) {
        qToLittleEndian<quint16>(step.type, out);
        qToLittleEndian<quint16>(step.code, out + 2);
        qToLittleEndian<quint32>(step.value, out + 4);
        qToLittleEndian<quint32>(step.stepId, out + 8);
        qToLittleEndian<quint32>(step.eventType, out + 12);
        out += 16;
    }
    if (again != bytes)
        std::abort();
    return 0;
}
