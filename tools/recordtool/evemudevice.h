// The device header of the evemu text format: what evemu-device needs to make a device that
// evemu-play can play a record into. Lines, each hex or decimal as evemu writes them:
//   N: <name>                        I: <bus> <vendor> <product> <version>   (hex)
//   P: <8 property bytes>            B: <type> <8 bytes of its code bits>     (hex)
//   A: <axis> <min> <max> <fuzz> <flat> <resolution>                          (axis hex)
// A record comes from a multi-touch screen (slots, tracking ids, positions, BTN_TOUCH) and a
// keyboard; the header declares one virtual direct-touch device of the record's size with every
// key, button and other code the record uses, so that the device accepts each event of it.
#ifndef TARVIK_TOOL_EVEMUDEVICE_H
#define TARVIK_TOOL_EVEMUDEVICE_H

#include "recordtool/linewriter.h"
#include "record/stepfile.h"

#include <QtCore/QString>

#include <map>
#include <set>
#include <vector>

class EvemuDevice
{
public:
    using Step = StepFile::Step;

    EvemuDevice();

    // Collects the types and codes a step uses, and the range of its axis.
    void add(const Step& step);

    // The header lines. width and height: the screen size; 0 takes it from the positions seen.
    void write(LineWriter& line, const QString& name, int width, int height) const;

    // The axis ranges the header gives, by code: what import reads back.
    struct Range {
        qint32 minimum = 0;
        qint32 maximum = 0;
    };
    std::map<quint16, Range> axes(int width, int height) const;

private:
    struct Seen {
        qint32 minimum = 0;
        qint32 maximum = 0;
    };
    // Code bits per event type, for the types a device can declare.
    std::map<quint16, std::vector<bool>> m_codes;
    std::map<quint16, Seen> m_axisValues;
    int m_highestSlot = 0;
};

#endif // TARVIK_TOOL_EVEMUDEVICE_H
