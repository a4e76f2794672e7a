// RecordView: listing the records that came into the directory from outside.
#include "ui/recordview.h"

#include "record/logging.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "ui/recorddirectorywatch.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFrame>

void RecordView::listNewRecords()
{
    qCDebug(lcRecord).noquote() << "Record directory changed, listing new records";
    // Own writes (captures, imports, renames, settings) are listed already under their key.
    QSet<QString> descriptionsOnDisk;
    const QVector<RecordStore::RecordSummary> records = RecordStore::scanRecordDirectory(&descriptionsOnDisk);
    // Descriptions removed or renamed away outside go as a delete from the list would take them,
    // their step files through the scans that follow; a renamed one is listed anew below. The
    // list is laid out once for all of them and the records added.
    m_changingMany = true;
    const int listedBefore = m_rows.count();
    m_directoryWatch->reportGoneDescriptions(descriptionsOnDisk);
    // Oldest first, each at the top: the newest ends up above, as finished captures do.
    bool changed = m_rows.count() != listedBefore;
    for (int i = records.size() - 1; i >= 0; --i) {
        const RecordStore::RecordSummary& record = records.at(i);
        if (m_entries.isListed(record.descriptionPath, record.packageName, record.tarvikId))
            continue;
        QFrame* frame = prepareEntryFrame(record, record.shownName());
        if (!isShownFor(record.packageName))
            frame->hide();
        emit sigAddItemWidget(frame);
        changed = true;
    }
    endChangingMany(changed);
    m_directoryWatch->lookAgainWhenSettled();
}
