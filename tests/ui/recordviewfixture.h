// Looking into a record list the way its tests need to: by the object names of its entries and by
// the order of its list layout.
#ifndef TARVIK_RECORDVIEWFIXTURE_H
#define TARVIK_RECORDVIEWFIXTURE_H

#include "testenv.h"
#include "style/tarvikUIStyle.h"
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

// The name labels of the entries, top to bottom.
inline QStringList listedNames(RecordView& view)
{
    QStringList names;
    QLayout* list = listLayout(view);
    for (int i = 0; i < list->count(); ++i) {
        QLayout* entry = list->itemAt(i)->layout();
        if (!entry)
            continue;
        auto* label = nameLabelOf(entry->itemAt(0)->widget());
        names << (label ? label->text() : QStringLiteral("?"));
    }
    return names;
}

// The item frame of the record whose description is at path.
inline QFrame* frameOf(RecordView& view, const QString& path)
{
    QLabel* play = view.findChild<QLabel*>(path + QStringLiteral("#play"));
    return play ? qobject_cast<QFrame*>(play->parentWidget()) : nullptr;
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
