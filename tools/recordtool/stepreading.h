// The common start of the subcommands that read one record's steps: open what FILE names, say
// what stands in for what, and report a read that did not end well.
#ifndef TARVIK_TOOL_STEPREADING_H
#define TARVIK_TOOL_STEPREADING_H

#include "recordtool/arguments.h"
#include "recordtool/console.h"
#include "recordtool/recordsource.h"
#include "recordtool/stepstream.h"

#include <vector>

// --force: read a file that is no record file anyway (another extension, a torn size, text), and
// the lines that tell it in a command's help.
extern const OptionSpec forceOption;
#define TARVIK_FORCE_HELP                                                                                              \
    "  --force   read FILE even when it is no record file: another extension, a size that is\n"                        \
    "            not a multiple of 16, or text where the first step belongs\n"

// Opens the record at file and its step file; false after telling the console why not. Without
// force only record files are read: a ".config" or ".record" file, and a step file of whole steps.
bool openForReading(const QString& file, const Console& console, RecordSource* source, StepStream* stream,
                    bool force = false);

// The same for a command that takes exactly one FILE (and --force): says so when it was given none
// or more.
bool openOneRecord(const Arguments& arguments, const Console& console, RecordSource* source, StepStream* stream);

// After the last block: false after telling the console, when the read failed or the file ended
// inside a step (a torn step file, which no replay plays).
bool finishedWhole(const StepStream& stream, const RecordSource& source, const Console& console);

// Every step of the record at file, for the commands that write a new record from them.
bool readAllSteps(const QString& file, const Console& console, RecordSource* source,
                  std::vector<StepStream::Step>* steps, bool force = false);

#endif // TARVIK_TOOL_STEPREADING_H
