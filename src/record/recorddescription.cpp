#include "record/recorddescription.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonParseError>

namespace RecordDescription {

QByteArray readBytes(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        qDebug().noquote() << "Can not access this file!";
        return QByteArray();
    }
    // Opening a FIFO would block until something writes to it: only regular files are read.
    if (!info.isFile())
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    file.close();
    return bytes;
}

QJsonDocument readDocument(const QString& path)
{
    const QByteArray bytes = readBytes(path);
    if (bytes.isEmpty()) {
        qDebug().noquote() << "Read file exception";
        return QJsonDocument();
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote() << QStringLiteral("Parse json exception: %1").arg(error.errorString());
        return QJsonDocument();
    }
    return document;
}

QJsonObject readObject(const QString& path)
{
    return readDocument(path).object();
}

} // namespace RecordDescription
