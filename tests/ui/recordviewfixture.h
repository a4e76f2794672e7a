// Looking into a record list the way its tests need to: by the object names of its entries and by
// the order of its rows.
#ifndef TARVIK_RECORDVIEWFIXTURE_H
#define TARVIK_RECORDVIEWFIXTURE_H

#include "testenv.h"
#include "style/tarvikUIStyle.h"
#include "record/recordstore.h"
#include "ui/recordentry.h"
#include "ui/recordview.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

inline QString recordDir()
{
    return TestEnv::recordDirectory();
}

inline QStringList recordFiles()
{
    return QDir(recordDir()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// The name label of an entry's frame.
inline QLabel* nameLabelOf(QWidget* frame)
{
    const QList<QLabel*> labels = frame->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (label->objectName().endsWith(QLatin1String("#labelRecordName")))
            return label;
    }
    return nullptr;
}

// The names of the entries, top to bottom: what the name label shows, or for an entry that has no
// widgets (hidden, or far from the screen) the base name of its record, which is what its label
// will show.
inline QStringList listedNames(RecordView& view);

// Whether the entry's frame holds its widgets yet.
inline bool isBuilt(QWidget* frame)
{
    return nameLabelOf(frame) != nullptr;
}

// The item frame of the record whose description is at path, built or not.
inline QFrame* frameOf(RecordView& view, const QString& path)
{
    const QList<QFrame*> frames = view.findChildren<QFrame*>();
    for (QFrame* frame : frames) {
        const RecordEntry::Name name = RecordEntry::parseName(frame->objectName());
        if (name.role == RecordEntry::WidgetRole::Frame && name.path == path)
            return frame;
    }
    return nullptr;
}

// The spacer below an entry's item frame.
inline QWidget* spacerOf(RecordView& view, QFrame* frame)
{
    return view.findChild<QWidget*>(frame->objectName() + QStringLiteral("#widget"));
}

inline QStringList listedNames(RecordView& view)
{
    QStringList names;
    for (const QString& path : view.listedEntries()) {
        QFrame* frame = frameOf(view, path);
        QLabel* label = frame ? nameLabelOf(frame) : nullptr;
        names << (label ? label->text() : RecordStore::baseName(path));
    }
    return names;
}

// A resource image as an entry's label shows it, side x side logical pixels.
inline QImage iconImage(const QString& resource, int side)
{
    return TarvikStyle::iconPixmap(resource, QSize(side, side)).toImage();
}

#endif // TARVIK_RECORDVIEWFIXTURE_H
