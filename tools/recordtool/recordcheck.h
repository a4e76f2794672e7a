// The checks of verify on one record file pair: the description's keys and JSON types, the step
// file it names, the step file's size, the order and range of the step times, closed frames, and
// nothing left pressed at the end.
#ifndef TARVIK_TOOL_RECORDCHECK_H
#define TARVIK_TOOL_RECORDCHECK_H

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QVector>

struct Finding {
    enum Severity {
        Error,
        Warning
    };
    Severity severity;
    QString text;
};

struct CheckResult {
    // False when the file given cannot be read at all (missing, no regular file, no permission):
    // then problem says why and there are no findings.
    bool readable = true;
    QString problem;
    QVector<Finding> findings;
    qint64 steps = 0;

    int count(Finding::Severity severity) const;
};

// Checks the pair that path (a description or a step file) belongs to. Any other file is not
// readable, unless force is set: then it is checked as a step file.
CheckResult checkRecord(const QString& path, bool force = false);

// The description checks alone: keys, JSON types, and the ranges the settings panel keeps.
QVector<Finding> checkDescription(const QJsonObject& description);

#endif // TARVIK_TOOL_RECORDCHECK_H
