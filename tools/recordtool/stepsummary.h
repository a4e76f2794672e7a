// What a record's steps hold, gathered in one pass: counts by event type and kind, the time of the
// last step, and what is used and still pressed.
#ifndef TARVIK_TOOL_STEPSUMMARY_H
#define TARVIK_TOOL_STEPSUMMARY_H

#include "recordtool/inputstate.h"

#include <map>
#include <vector>

class StepSummary
{
public:
    using Step = StepFile::Step;

    StepSummary();

    void add(const Step& step);

    qint64 steps() const { return m_steps; }
    quint32 lastStepUs() const { return m_lastStepUs; }
    // Counts by event type, ascending.
    std::map<quint16, qint64> types() const;
    // Counts by event kind, ascending.
    const std::map<quint32, qint64>& kinds() const { return m_kinds; }
    const InputState& input() const { return m_input; }

private:
    qint64 m_steps = 0;
    quint32 m_lastStepUs = 0;
    std::vector<qint64> m_types; // by type, all 65,536
    std::map<quint32, qint64> m_kinds;
    InputState m_input;
};

#endif // TARVIK_TOOL_STEPSUMMARY_H
