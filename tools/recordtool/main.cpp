// tarvik-record: inspects, checks, converts and edits record file pairs.
#include "recordtool/recordtool.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly);
    // Unbuffered, so messages reach stderr at once; out is buffered by QFile and is flushed after
    // run() has returned its status.
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    const int status = RecordTool::run(application.arguments().mid(1), &out, &err);
    out.flush();
    return status;
}
