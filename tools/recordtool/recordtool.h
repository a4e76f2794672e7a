// tarvik-record: the subcommands and their dispatch. The program's main() only hands over its
// arguments and the standard streams, so tests run every subcommand in process.
#ifndef TARVIK_TOOL_RECORDTOOL_H
#define TARVIK_TOOL_RECORDTOOL_H

#include <QtCore/QIODevice>
#include <QtCore/QStringList>

namespace RecordTool {

enum ExitStatus {
    Ok = 0,
    // A check failed: verify found an error.
    CheckFailed = 1,
    // Bad usage, or input that cannot be read.
    BadInput = 2,
};

// arguments: the subcommand and its arguments, without the program name. What a subcommand
// prints goes to out, every message to err, each naming the file and the problem.
int run(const QStringList& arguments, QIODevice* out, QIODevice* err);

} // namespace RecordTool

#endif // TARVIK_TOOL_RECORDTOOL_H
