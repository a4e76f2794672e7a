/*
 * While the log is open, Qt's messages are written to one unbuffered file, shared between threads
 * under a mutex, and warnings and worse also reach the handler that was installed before.
 */
#include "demolog.h"

#include <QtCore/QFile>
#include <QtCore/QtGlobal>

#include <cstdio>
#include <mutex>

namespace {
std::mutex logMutex;
QFile* logFile = nullptr;
QtMessageHandler previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // Messages come from the replay and capture threads too.
        std::lock_guard<std::mutex> lock(logMutex);
        if (logFile) {
            logFile->write(message.toUtf8());
            logFile->write("\n");
        }
    }
    if (type != QtDebugMsg && type != QtInfoMsg && previous)
        previous(type, context, message);
}
} // namespace

bool DemoLog::open(const QString& path)
{
    std::lock_guard<std::mutex> lock(logMutex);
    auto* file = new QFile(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        delete file;
        return false;
    }
    logFile = file;
    previous = qInstallMessageHandler(handler);
    return true;
}

void DemoLog::close()
{
    // Unhooked before the file goes; a message already in handler() finds either the open file or
    // null, as both sides take the mutex.
    qInstallMessageHandler(previous);
    std::lock_guard<std::mutex> lock(logMutex);
    delete logFile;
    logFile = nullptr;
}
