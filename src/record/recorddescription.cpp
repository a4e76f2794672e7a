#include "record/recorddescription.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonParseError>

namespace RecordDescription {

namespace {

ReadOutcome::Failure fetch(const QString& path, QIODevice::OpenMode mode, QByteArray* bytes)
{
    bytes->clear();
    const QFileInfo info(path);
    if (!info.exists())
        return ReadOutcome::Missing;
    // Opening a FIFO would block until something writes to it: only regular files are read.
    if (!info.isFile())
        return ReadOutcome::NotReadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | mode))
        return ReadOutcome::NotReadable;
    *bytes = file.readAll();
    file.close();
    return ReadOutcome::None;
}

} // namespace

ReadOutcome read(const QString& path, QIODevice::OpenMode mode)
{
    ReadOutcome outcome;
    QByteArray bytes;
    outcome.failure = fetch(path, mode, &bytes);
    if (outcome.failure != ReadOutcome::None)
        return outcome;
    if (bytes.isEmpty()) {
        outcome.failure = ReadOutcome::Empty;
        return outcome;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        outcome.failure = ReadOutcome::NotJson;
        outcome.parseError = error.errorString();
        return outcome;
    }
    outcome.document = document;
    return outcome;
}

QByteArray readBytes(const QString& path)
{
    QByteArray bytes;
    if (fetch(path, QIODevice::Text, &bytes) == ReadOutcome::Missing)
        qDebug().noquote() << "Can not access this file!";
    return bytes;
}

QJsonDocument readDocument(const QString& path)
{
    const ReadOutcome outcome = read(path, QIODevice::Text);
    switch (outcome.failure) {
    case ReadOutcome::None:
        return outcome.document;
    case ReadOutcome::Missing:
        qDebug().noquote() << "Can not access this file!";
        qDebug().noquote() << "Read file exception";
        break;
    case ReadOutcome::NotReadable:
    case ReadOutcome::Empty:
        qDebug().noquote() << "Read file exception";
        break;
    case ReadOutcome::NotJson:
        qDebug().noquote() << QStringLiteral("Parse json exception: %1").arg(outcome.parseError);
        break;
    }
    return QJsonDocument();
}

QJsonObject readObject(const QString& path)
{
    return readDocument(path).object();
}

} // namespace RecordDescription
