// Where a subcommand writes: its output, and messages that name the file and the problem.
#ifndef TARVIK_TOOL_CONSOLE_H
#define TARVIK_TOOL_CONSOLE_H

#include <QtCore/QIODevice>
#include <QtCore/QString>

struct Console {
    QIODevice* out;
    QIODevice* err;
    QString command;

    void print(const QString& text) const { out->write(text.toUtf8()); }
    // "tarvik-record <command>: <file>: <problem>"
    void fileProblem(const QString& file, const QString& problem) const
    {
        message(QStringLiteral("%1: %2").arg(file, problem));
    }
    void message(const QString& text) const
    {
        err->write(QStringLiteral("tarvik-record %1: %2\n").arg(command, text).toUtf8());
    }
};

#endif // TARVIK_TOOL_CONSOLE_H
