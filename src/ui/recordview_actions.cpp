// RecordView: the actions on whole records (import, delete, replay and settings requests, the
// settings panels, opening the directory, a finished capture) and the events they post.
#include "ui/recordview.h"

#include "interface.h"
#include "record/logging.h"
#include "record/precondition.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "TarvikRecordPlugin_global.h"
#include "ui/recordconfigdialog.h"
#include "ui/recorddirectorywatch.h"
#include "ui/viewmap.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFrame>

namespace {

// The host's library and plugin paths would make the file manager load the host's Qt instead of
// its own.
const char* const emptiedForDesktop[] = {"LD_LIBRARY_PATH", "QT_PLUGIN_PATH"};

} // namespace

bool RecordView::hasMainUI() const
{
    // Before the host has handed over its window there is nobody to ask or to tell.
    TARVIK_REFUSE_UNLESS(nullptr != m_mainWidget, "nullptr != m_mainWidget", false);
    return true;
}

TarvikPluginEvent* RecordView::listEvent(int type) const
{
    auto* event = new TarvikPluginEvent(QEvent::Type(type));
    event->setPackageName(m_packageName);
    event->setTarvikId(m_i32tarvikId);
    return event;
}

void RecordView::postToHost(TarvikPluginEvent* event)
{
    if (!hasMainUI()) {
        delete event;
        return;
    }
    QCoreApplication::postEvent(m_mainWidget.data(), event);
}

void RecordView::slotImportRecord()
{
    qCDebug(lcRecord).noquote() << "slotImportRecord";
    if (!hasMainUI())
        return;

    QFileDialog dialog(nullptr, QString(), QString(), QString());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(tr("Records (*.config)"));
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDirectory(RecordFiles::recordDirectory());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList selected = dialog.selectedFiles();
    if (selected.isEmpty())
        return;

    const RecordStore::ImportResult result = RecordStore::importRecord(selected.first());
    // The event's text says what was wrong, for a host that shows it to the user.
    auto refusal = [this, &result](int type) {
        TarvikPluginEvent* event = listEvent(type);
        event->setText(result.problem);
        postToHost(event);
    };
    switch (result.status) {
    case RecordStore::ImportResult::WrongRecordFormat:
        refusal(WRONG_RECORD_FORMAT);
        return;
    case RecordStore::ImportResult::JsonParseError:
    case RecordStore::ImportResult::StoreFailed:
        // A copy that failed reads, for the host, like a copy that cannot be parsed.
        refusal(JSON_PARSE_ERROR);
        return;
    case RecordStore::ImportResult::Imported:
        break;
    }

    const RecordStore::RecordSummary& record = result.record;
    QFrame* frame = prepareEntryFrame(record, record.name + tr("操作录制"));
    if (record.packageName != m_packageName)
        frame->hide();
    emit sigAddItemWidget(frame);
}

void RecordView::slotStartRecord()
{
    qCDebug(lcRecord).noquote() << "slotStartRecord";
    emit sigStartRecord(QString::number(QDateTime::currentMSecsSinceEpoch()));
}

void RecordView::slotDeleteRecordRequest(const QString& fileName)
{
    qCDebug(lcRecord).noquote() << fileName << "slotDeleteRecord";
    if (!hasMainUI())
        return;
    TarvikPluginEvent* event = listEvent(DELETE_RECORDFILE);
    event->setText(fileName);
    postToHost(event);
}

void RecordView::slotPlayRecord(const QString& fileName)
{
    qCDebug(lcRecord).noquote() << "slotPlayRecord";
    if (!hasMainUI())
        return;
    const QJsonDocument document = readJsonFromFile(fileName);
    if (document.isNull()) {
        qCDebug(lcRecord).noquote() << fileName;
        return;
    }
    const QJsonObject description = document.object();

    TarvikPluginEvent* event = listEvent(CHECK_RESOLUTION_REQUEST);
    event->setText(fileName);
    // The record's own app, which need not be the one in front.
    event->setPackageName(description.value(keyPackageName).toString());
    event->setWindowWidth(description.value(keyWidth).toInt());
    event->setWindowHeight(description.value(keyHeight).toInt());
    postToHost(event);
    qCDebug(lcRecord).noquote() << "Check resolution" << fileName;
}

RecordConfigDialog* RecordView::getConfigView(const QString& fileName)
{
    if (RecordConfigDialog* panel = g_viewMap.value(fileName))
        return panel;

    // No parent: the host decides where the panel is shown and when it goes. The connection ends
    // with the panel.
    auto* panel = new RecordConfigDialog;
    connect(this, &RecordView::sigThemeChanged, panel, [panel](int themeId) { panel->setThemeId(themeId); });
    panel->setFileName(fileName);
    g_viewMap.insert(fileName, panel);
    return panel;
}

void RecordView::slotConfigRecord(const QString& fileName)
{
    qCDebug(lcRecord).noquote() << "slotConfigRecord";
    if (!hasMainUI())
        return;
    RecordConfigDialog* panel = getConfigView(fileName);
    // A panel made earlier shows what the description holds now.
    panel->setFileName(fileName);
    TarvikPluginEvent* event = listEvent(OPEN_CONFIG_WINDOW);
    event->setText(fileName);
    event->setWidget(panel);
    postToHost(event);
}

void RecordView::applySettings(const QString& fileName)
{
    const QFileInfo fileInfo(fileName);
    TARVIK_REFUSE_UNLESS(fileInfo.exists(), "fileInfo.exists ()");
    RecordConfigDialog* configView = getConfigView(fileInfo.absoluteFilePath());
    TARVIK_REFUSE_UNLESS(nullptr != configView, "nullptr != configView");
    // The panel replaces the description as a whole, under the same path: the entry stays as it is.
    configView->applySettings();
}

void RecordView::slotOpenLocalDirecotry(const QString& fileName)
{
    qCDebug(lcRecord).noquote() << "slotOpenLocalDirectory";
    const QFileInfo file(fileName);
    TARVIK_REFUSE_UNLESS(file.exists(), "file.exists ()");
    const QUrl url = QUrl::fromLocalFile(file.absolutePath());

    QByteArray kept[2];
    for (int i = 0; i < 2; ++i) {
        kept[i] = qgetenv(emptiedForDesktop[i]);
        qputenv(emptiedForDesktop[i], QByteArray());
    }
    QDesktopServices::openUrl(url);
    // A variable that was not set comes back set and empty, which every reader treats as unset.
    for (int i = 0; i < 2; ++i)
        qputenv(emptiedForDesktop[i], kept[i]);
}

void RecordView::slotDeleteRecord(const QString& fileName)
{
    qCDebug(lcRecord).noquote() << "slotDeleteRecord";
    // The step file as listed lets a description that has already gone from disk take its own
    // step file along, and never another record's.
    const RecordEntryInfo* listed = m_entries.find(fileName);
    const RecordStore::RemoveResult result = RecordStore::removeRecord(fileName,
                                                                       listed ? listed->stepFilePath : QString());
    if (!result.doubtedStepFile.isEmpty())
        m_directoryWatch->lookAgainWhenSettled();
    if (result.status != RecordStore::RemoveResult::Removed)
        return;
    removeEntry(fileName);
}

void RecordView::slotFinishedRecord(const QString& fileName)
{
    qCDebug(lcRecord).noquote() << "slotFinishedRecord";
    // Only what the list can later delete and rename is listed.
    if (!RecordStore::isDescriptionPath(fileName)) {
        qCDebug(lcRecord).noquote() << "Not a record description of the record directory:" << fileName;
        return;
    }
    const QJsonObject description = readJsonFromFile(fileName).object();
    if (description.isEmpty()) {
        qCDebug(lcRecord).noquote() << "Json is invalid";
        return;
    }
    const RecordStore::RecordSummary record = RecordStore::summaryOf(fileName, description);
    if (m_entries.isListed(record.descriptionPath, record.packageName, record.tarvikId))
        return;

    QFrame* frame = prepareEntryFrame(record, record.name + tr("操作录制"));
    if (record.packageName != m_packageName) {
        qCDebug(lcRecord).noquote()
            << QStringLiteral("Different packageName: %1 %2").arg(record.packageName, m_packageName);
        frame->hide();
    }
    emit sigAddItemWidget(frame);
}
