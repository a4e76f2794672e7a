/*
 * Tallies steps one add() at a time; types() builds its map afresh on each call.
 */
#include "recordtool/stepsummary.h"

StepSummary::StepSummary()
    : m_types(0x10000, 0)
{
}

void StepSummary::add(const Step& step)
{
    ++m_steps;
    m_lastStepUs = step.stepId;
    ++m_types[step.type];
    ++m_kinds[step.eventType];
    m_input.apply(step);
}

std::map<quint16, qint64> StepSummary::types() const
{
    std::map<quint16, qint64> counts;
    // A quint16 counter would wrap to 0 after 65,535 and never end the loop.
    for (size_t type = 0; type < m_types.size(); ++type) {
        if (m_types[type])
            counts[quint16(type)] = m_types[type];
    }
    return counts;
}
