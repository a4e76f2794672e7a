// tarvik-record's readers of event text from arbitrary bytes: the evemu text of export and import
// (times, hex codes, values, axis lines, the comments our export writes) and libinput's YAML
// recordings. Neither may crash or overflow; what the evemu reader accepts has times that never
// go back, and written out again as export writes it, reads back into the very same steps.
#include "recordtool/evdevtext.h"
#include "recordtool/libinputrecord.h"
#include "recordtool/linewriter.h"

#include <QtCore/QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

bool sameSteps(const std::vector<EvdevText::Step>& a, const std::vector<EvdevText::Step>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || a[i].code != b[i].code || a[i].value != b[i].value || a[i].stepId != b[i].stepId
            || a[i].eventType != b[i].eventType)
            return false;
    }
    return true;
}

void checkTimes(const std::vector<EvdevText::Step>& steps)
{
    for (size_t i = 1; i < steps.size(); ++i) {
        if (steps[i].stepId < steps[i - 1].stepId)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));

    QBuffer text(&bytes);
    text.open(QIODevice::ReadOnly);
    EvdevText::Parsed parsed;
    qint64 line = 0;
    QString problem;
    if (EvdevText::parse(&text, &parsed, &line, &problem)) {
        checkTimes(parsed.steps);
        QByteArray again;
        QBuffer out(&again);
        out.open(QIODevice::WriteOnly);
        {
            LineWriter writer(&out);
            writer.text("# start: 0.000000\n");
            for (const EvdevText::Step& step : parsed.steps)
                EvdevText::writeEvent(writer, step);
            writer.flush();
        }
        out.close();
        QBuffer in(&again);
        in.open(QIODevice::ReadOnly);
        EvdevText::Parsed reread;
        if (!EvdevText::parse(&in, &reread, &line, &problem) || !sameSteps(parsed.steps, reread.steps))
            std::abort();
    }

    for (int device : {-1, 1}) {
        QBuffer yaml(&bytes);
        yaml.open(QIODevice::ReadOnly);
        EvdevText::Parsed recorded;
        if (LibinputRecord::parse(&yaml, device, &recorded, &line, &problem))
            checkTimes(recorded.steps);
    }
    return 0;
}
