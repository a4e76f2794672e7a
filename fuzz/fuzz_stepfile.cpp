// The replay's step-file decoding on arbitrary bytes: it accepts exactly the inputs that are whole
// 16-byte steps, and encoding what it gave back yields every byte again, in order.
#include "record/stepfile.h"

#include <cstdint>
#include <cstdlib>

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

    const QByteArray again = StepFile::encode(steps);
    if (again != bytes)
        std::abort();
    return 0;
}
