/*
 * Reads record descriptions from disk into JSON and reports why when that fails. fetch() is the
 * single way to the bytes; read() adds the empty check and the parse, and readRecord() first
 * confines the path to record descriptions. readBytes(), readDocument() and readObject() drop the
 * reason and hand back an empty value, so a caller that must tell failures apart needs read() or
 * readRecord().
 */
#include "record/recorddescription.h"

#include "record/confinedfile.h"
#include "record/logging.h"
#include "record/recordstore.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonParseError>

namespace RecordDescription {

namespace {

ReadOutcome::Failure fetch(const QString& path, QIODevice::OpenMode mode, QByteArray* bytes)
{
    // Only regular files, never through a link, never more than their size: a FIFO would block
    // the reader and a /proc file never ends.
    switch (ConfinedFile::read(path, ConfinedFile::largestDescription, bytes, ConfinedFile::Links::Refused)) {
    case ConfinedFile::Outcome::Read:
        break;
    case ConfinedFile::Outcome::Missing:
        return ReadOutcome::Missing;
    case ConfinedFile::Outcome::TooLarge:
        qCDebug(lcRecord).noquote() << "Record description refused, it is too large:" << path;
        return ReadOutcome::NotReadable;
    case ConfinedFile::Outcome::NotRegular:
        return ReadOutcome::NotReadable;
    }
    // The file is read raw, so the line ending conversion of Text mode is done here; a lone
    // carriage return stays.
    if (mode & QIODevice::Text)
        bytes->replace("\r\n", "\n");
    return ReadOutcome::None;
}

} // namespace

ReadOutcome readRecord(const QString& path, QIODevice::OpenMode mode)
{
    ReadOutcome outcome;
    // The replay and the settings panel act on records only: a path elsewhere, or one that leads
    // through a symbolic link, is refused like a file that cannot be read.
    if (!ConfinedFile::isRecordDescription(path)) {
        const QFileInfo info(path);
        // exists() follows links and is false for a dangling one, so isSymLink() is needed to
        // refuse it instead of taking it for an absent file.
        if (!info.exists() && !info.isSymLink())
            return outcome;
        if (info.isSymLink() || !RecordStore::isDescriptionPath(path))
            qCDebug(lcRecord).noquote() << "Record description refused, it is no description of the record directory:"
                                        << path;
        outcome.failure = ReadOutcome::NotReadable;
        return outcome;
    }
    return read(path, mode);
}

ReadOutcome read(const QString& path, QIODevice::OpenMode mode)
{
    ReadOutcome outcome;
    QByteArray bytes;
    outcome.failure = fetch(path, mode, &bytes);
    if (outcome.failure != ReadOutcome::None)
        return outcome;
    // Empty input would also fail to parse; testing it first keeps it apart from broken JSON.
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

// An empty result can mean a missing, refused or empty file; only the missing one is logged here.
QByteArray readBytes(const QString& path)
{
    QByteArray bytes;
    if (fetch(path, QIODevice::Text, &bytes) == ReadOutcome::Missing)
        qCDebug(lcRecord).noquote() << "Can not access this file!";
    return bytes;
}

QJsonDocument readDocument(const QString& path)
{
    const ReadOutcome outcome = read(path, QIODevice::Text);
    switch (outcome.failure) {
    case ReadOutcome::None:
        return outcome.document;
    case ReadOutcome::Missing:
        qCDebug(lcRecord).noquote() << "Can not access this file!";
        qCDebug(lcRecord).noquote() << "Read file exception";
        break;
    case ReadOutcome::NotReadable:
    case ReadOutcome::Empty:
        qCDebug(lcRecord).noquote() << "Read file exception";
        break;
    case ReadOutcome::NotJson:
        qCDebug(lcRecord).noquote() << QStringLiteral("Parse json exception: %1").arg(outcome.parseError);
        break;
    }
    return QJsonDocument();
}

// A failed read and a document whose top level is an array both give an empty object.
QJsonObject readObject(const QString& path)
{
    return readDocument(path).object();
}

} // namespace RecordDescription
