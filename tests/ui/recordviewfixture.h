// Looking into a record list the way its tests need to: by the object names of its entries and by
// the order of its list layout.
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
#include <QtWidgets/QLayout>
#include <QtWidgets/QScrollArea>

inline QString recordDir()
{
    return TestEnv::recordDirectory();
}

inline QStringList recordFiles()
{
    return QDir(recordDir()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

inline QLayout* listLayout(RecordView& view)
{
    return view.findChild<QScrollArea*>()->widget()->layout();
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

// The names of the entries, top to bottom: what the name label shows, or for an entry whose
// widgets are not built yet (hidden, or far from the screen) the base name of its record, which
// is what its label will show.
inline QStringList listedNames(RecordView& view)
{
    QStringList names;
    QLayout* list = listLayout(view);
    for (int i = 0; i < list->count(); ++i) {
        QLayout* entry = list->itemAt(i)->layout();
        if (!entry)
            continue;
        QWidget* frame = entry->itemAt(0)->widget();
        if (auto* label = nameLabelOf(frame))
            names << label->text();
        else if (frame->findChildren<QWidget*>().isEmpty())
            names << RecordStore::baseName(RecordEntry::parseName(frame->objectName()).path);
        else
            names << QStringLiteral("?");
    }
    return names;
}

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

// A resource image as an entry's label shows it, side x side logical pixels.
inline QImage iconImage(const QString& resource, int side)
{
    return TarvikStyle::iconPixmap(resource, QSize(side, side)).toImage();
}

#endif // TARVIK_RECORDVIEWFIXTURE_H
