/*
 * Ties RecordSource and StepStream together for the commands and turns their failures into console
 * messages. The order is to open, to call next() until it gives an empty block, and then to ask
 * finishedWhole, which can judge the end only once the stream has reached it.
 */
#include "recordtool/stepreading.h"

const OptionSpec forceOption{QStringLiteral("force"), QChar(), false};

bool openForReading(const QString& file, const Console& console, RecordSource* source, StepStream* stream, bool force)
{
    QString problem;
    if (!openRecordSource(file, source, &problem, force)) {
        console.fileProblem(file, problem);
        return false;
    }
    if (!source->note.isEmpty())
        console.fileProblem(file, source->note);
    if (!stream->open(source->stepFilePath, &problem,
                      force ? StepStream::Content::Anything : StepStream::Content::Steps)) {
        // Names the step file rather than the file given: for a ".config" path the trouble lies in
        // the other file of the pair.
        console.fileProblem(source->stepFilePath, problem);
        return false;
    }
    return true;
}

bool openOneRecord(const Arguments& arguments, const Console& console, RecordSource* source, StepStream* stream)
{
    if (arguments.files().size() != 1) {
        console.message(QStringLiteral("needs one FILE (see tarvik-record %1 --help)").arg(console.command));
        return false;
    }
    return openForReading(arguments.files().first(), console, source, stream, arguments.has(forceOption.name));
}

bool finishedWhole(const StepStream& stream, const RecordSource& source, const Console& console)
{
    // Asked before the trailing bytes, since a read error can leave part of a step behind too and
    // would then be reported as a torn file.
    if (stream.failed()) {
        console.fileProblem(source.stepFilePath, QStringLiteral("read error"));
        return false;
    }
    if (stream.trailingBytes() != 0) {
        console.fileProblem(
            source.stepFilePath,
            QStringLiteral(
                "size %1 is not a multiple of 16: a torn step file that no replay plays (see tarvik-record verify)")
                .arg(stream.fileSize()));
        return false;
    }
    return true;
}

bool readAllSteps(const QString& file, const Console& console, RecordSource* source,
                  std::vector<StepStream::Step>* steps, bool force)
{
    StepStream stream;
    if (!openForReading(file, console, source, &stream, force))
        return false;
    steps->clear();
    // The division drops a torn end: 40 bytes reserve room for 2 steps.
    steps->reserve(size_t(stream.fileSize() / qint64(sizeof(StepStream::Step))));
    // next() refills the same vector on each call, so the steps are copied out before the next
    // block is fetched.
    for (auto* block = &stream.next(); !block->empty(); block = &stream.next())
        steps->insert(steps->end(), block->begin(), block->end());
    return finishedWhole(stream, *source, console);
}
