/*
 * Builds edited copies of a step list: retime rescales the times, trim cuts out a stretch and
 * moves it to 0. Both feed the steps through an InputState, so that what is still held at the new
 * end can be released there. The new duration has to be final before that release is added.
 */
#include "recordtool/recordedit.h"

#include "recordtool/inputstate.h"
#include "recordtool/linewriter.h"

#include <cmath>
#include <limits>

namespace RecordEdit {

namespace {

const quint64 longestTime = std::numeric_limits<quint32>::max();

void releaseAtEnd(const InputState& state, Edited* edited)
{
    const std::vector<Step> release = state.releaseFrames(edited->durationUs);
    edited->steps.insert(edited->steps.end(), release.begin(), release.end());
}

} // namespace

quint64 endOf(const std::vector<Step>& steps, quint32 durationUs)
{
    // Looks at all steps, not just the last, so a list out of order still gives its latest time:
    // duration 500 with steps at 900 and 700 gives 900.
    quint64 end = durationUs;
    for (const Step& step : steps)
        end = std::max<quint64>(end, step.stepId);
    return end;
}

bool retime(const std::vector<Step>& steps, quint32 durationUs, double speed, Edited* edited, QString* problem)
{
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(speed > 0) || !std::isfinite(speed)) {
        *problem = QStringLiteral("the speed must be a number above 0");
        return false;
    }
    // Checking the latest time covers the others: 3000000000 at speed 0.5 becomes 6000000000,
    // above the quint32 limit, and is refused before anything is narrowed.
    const double newEnd = std::llround(double(endOf(steps, durationUs)) / speed);
    if (newEnd > double(longestTime)) {
        *problem = QStringLiteral(
                       "at speed %1 the record would last %2 s, longer than a record can hold (4294.967295 s)")
                       .arg(speed)
                       .arg(newEnd / 1e6, 0, 'f', 6);
        return false;
    }
    *edited = Edited();
    edited->steps.reserve(steps.size());
    InputState state;
    for (Step step : steps) {
        state.apply(step);
        step.stepId = quint32(std::llround(double(step.stepId) / speed));
        edited->steps.push_back(step);
    }
    edited->durationUs = quint32(std::llround(double(durationUs) / speed));
    // A last step later than the duration pulls it along, so the releases do not come before that
    // step: duration 1000 and last step 3000 at speed 2 give 500, raised to 1500.
    if (!edited->steps.empty())
        edited->durationUs = std::max(edited->durationUs, edited->steps.back().stepId);
    releaseAtEnd(state, edited);
    return true;
}

bool trim(const std::vector<Step>& steps, quint32 durationUs, quint64 fromUs, quint64 toUs, Edited* edited,
          QString* problem)
{
    // A toUs past the record is cut to its end: 2000 to 9000 in a record ending at 5000 leaves a
    // duration of 3000.
    const quint64 end = std::min(toUs, endOf(steps, durationUs));
    if (fromUs >= end) {
        *problem = QStringLiteral("--from %1 s must lie before --to and before the end of the record at %2 s")
                       .arg(secondsText(fromUs), secondsText(endOf(steps, durationUs)));
        return false;
    }
    *edited = Edited();
    edited->durationUs = quint32(end - fromUs);
    InputState state;
    size_t i = 0;
    for (; i < steps.size() && steps[i].stepId < fromUs; ++i)
        state.apply(steps[i]);
    // The steps before the cut were only applied to the state; what they left held comes back as
    // frames at time 0.
    edited->steps = state.restoreFrames(0);
    bool kept = false;
    for (; i < steps.size(); ++i) {
        // Steps out of order after the cut are still cut by their own time.
        if (steps[i].stepId < fromUs || steps[i].stepId > toUs)
            continue;
        Step step = steps[i];
        state.apply(step);
        step.stepId = quint32(step.stepId - fromUs);
        edited->steps.push_back(step);
        kept = true;
    }
    // A stretch without steps of its own is still a record when something was held as it began.
    // Here *edited has already been overwritten, so only the return value tells whether it may be
    // used.
    if (!kept && edited->steps.empty()) {
        *problem = QStringLiteral("no step lies between %1 s and %2 s").arg(secondsText(fromUs), secondsText(end));
        return false;
    }
    releaseAtEnd(state, edited);
    return true;
}

} // namespace RecordEdit
