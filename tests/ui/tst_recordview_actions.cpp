// The record list's actions on whole records: import through the file dialog, delete requests and
// deletes, replay and settings requests, settings panels, opening the directory, a finished
// capture, and the refusal of every request before the host has set its main window.
#include "recordviewfixture.h"
#include "testenv.h"
#include "hostwindow.h"
#include "recordfixture.h"

#include "interface.h"
#include "TarvikRecordPlugin_global.h"
#include "ui/recordconfigdialog.h"
#include "ui/recordview.h"
#include "ui/viewmap.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>

#include <functional>
#include <memory>

namespace {

// Text that does not parse to a JSON object gives an empty object, because no parse error is
// collected. Two bad files would therefore compare as equal, so a caller has to check the file's
// text as well.
QJsonObject objectOf(const QString& path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// Drives the modal file dialog the view opens: it looks for it among the top-level widgets and
// answers it. It gives up after a few seconds and closes whatever dialog it finds then, so no run
// ever waits for a person.
class FileDialogDriver : public QObject
{
public:
    // The driver must exist before the slot that opens the dialog is called. That call blocks in
    // the dialog's own event loop, and it is from there that the timer reaches poll().
    explicit FileDialogDriver(const QString& answer)
        : m_answer(answer)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(10);
    }

    // The fields keep these defaults until a dialog has been met, so read seen first. The file
    // mode, view mode and parent flag start at values the cancel test does not accept, so a dialog
    // that never came cannot pass for a good one.
    bool seen = false;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QFileDialog::ViewMode viewMode = QFileDialog::List;
    QStringList nameFilters;
    QString directory;
    bool hadParent = true;

private:
    // Runs every 10 ms and handles the first visible file dialog only. It copies the dialog's
    // properties before answering, while the dialog is still open, and one driver answers one
    // dialog.
    void poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            // The timer stops before the dialog is answered, because accepting can open a nested
            // event loop, for instance for a message box, and a further tick would then enter
            // poll() again for the same dialog.
            m_timer.stop();
            seen = true;
            fileMode = dialog->fileMode();
            viewMode = dialog->viewMode();
            nameFilters = dialog->nameFilters();
            directory = dialog->directory().absolutePath();
            hadParent = dialog->parentWidget() != nullptr;
            if (m_answer.isEmpty()) {
                dialog->reject();
            } else {
                // Typed, as a user would: a selection made while the line edit has the focus
                // does not reach it.
                if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    edit->setText(m_answer);
                else
                    dialog->selectFile(m_answer);
                // QFileDialog makes accept() protected while QDialog has it public. The cast gets
                // past the access check, and the virtual call still runs the file dialog's own
                // version.
                static_cast<QDialog*>(dialog)->accept();
                // The dialog stays open when it does not take the name, for example because no
                // such file exists. Rejecting it lets the blocked slot return instead of hanging
                // the test.
                if (dialog->isVisible())
                    dialog->reject();
            }
            return;
        }
        // Only ticks that found no dialog are counted. The 501st stops the timer, which is about
        // five seconds at 10 ms a tick.
        if (++m_polls > 500)
            m_timer.stop();
    }

    QString m_answer;
    QTimer m_timer;
    int m_polls = 0;
};

} // namespace

// The tests call the view's slots directly and then look at three places: the files on disk, the
// entries in the list, and the events the host window has recorded. Requests to the host are
// posted, so m_host->events is complete only after sendPostedEvents has run.
class TestRecordViewActions : public QObject
{
    Q_OBJECT

public slots:
    // The desktop's handler for local directories, replaced for the test.
    void openLocalUrl(const QUrl& url)
    {
        // QDesktopServices finds this method by its name through the meta-object, which is why it
        // has to be a slot. It runs while the view is still inside its call, so the environment it
        // samples is the one a launched program would get.
        m_openedUrls << url;
        m_environmentSeen << qgetenv("LD_LIBRARY_PATH") << qgetenv("QT_PLUGIN_PATH");
    }

private slots:
    void init();
    void cleanup();

    void importIntoFreeNames_data();
    void importIntoFreeNames();
    void importCancelledChangesNothing();
    void importFailures_data();
    void importFailures();
    void importOfAnotherAppIsHidden();
    void recordOfAnotherAppShowsWithItsAppBeforeTheListShows();
    void deleteRequestChangesNothing();
    void deleteRemovesPairAndEntryOnce();
    void deleteWithStepFileGone();
    void deleteTakesTheTiedStepFileOnly();
    void deleteRefusesWhatIsNoListedDescription_data();
    void deleteRefusesWhatIsNoListedDescription();
    void deleteWithoutRecordDirectory();
    void replayRequestCarriesTheRecordedSize();
    void replayRequestForUnreadableDescription();
    void settingsRequestsShareOnePanel();
    void applySettingsWritesThePanelValues();
    void openDirectoryEmptiesTheEnvironmentAroundTheCall();
    void finishedCapture_data();
    void finishedCapture();
    void startRequestCarriesTheTime();
    void requestsRefusedWithoutMainWindow_data();
    void requestsRefusedWithoutMainWindow();

private:
    void makeView(bool withMainWindow = true);
    [[nodiscard]] QString writeRecord(const QString& base, const QJsonObject& extra = {});
    bool runImport(const QString& answer);

    // The view is declared after the host and so is destroyed before it, which matters because the
    // view has been given a pointer to the host.
    std::unique_ptr<HostWindow> m_host;
    std::unique_ptr<RecordView> m_view;
    // One directory serves the whole run; init() empties it, so tests may reuse the same source
    // names.
    QTemporaryDir m_sources;
    QList<QUrl> m_openedUrls;
    // Two values are added for one opened URL, the library path first and the plugin path second.
    QList<QByteArray> m_environmentSeen;
};

// Qt Test runs this before each test function and again before each data row, so rows cannot see
// one another's files or recorded URLs.
void TestRecordViewActions::init()
{
    QVERIFY(TestEnv::resetRecordDirectory());
    m_openedUrls.clear();
    m_environmentSeen.clear();
    QVERIFY(m_sources.isValid());
    // This removes the directory itself along with its contents, so the same path has to be made
    // again before a test writes into it.
    QDir(m_sources.path()).removeRecursively();
    QDir().mkpath(m_sources.path());
}

void TestRecordViewActions::cleanup()
{
    // Deleting a panel frees its path in g_viewMap, so the pointers are copied out first and the
    // deletion does not walk a map that is changing.
    const QList<RecordConfigDialog*> panels = g_viewMap.values();
    qDeleteAll(panels);
    // The view goes first because it may still hold the host pointer that setMainUI gave it.
    m_view.reset();
    m_host.reset();
    // Objects released with deleteLater() would otherwise wait for an event loop that does not run
    // here, and could live on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A failure row of the import test puts a plain file where the record directory belongs. It is
    // removed only if it is a file, so a real directory is left alone.
    const QString blocker = QCoreApplication::applicationDirPath() + QStringLiteral("/config/record");
    if (QFileInfo(blocker).isFile())
        QFile::remove(blocker);
}

// Records already on disk are listed by the time this returns; files written later show up through
// refresh(), an import or a finished capture. The package name and the id 5 are the values the
// tests expect back in the events. With false the host is still made, but the view is not told of
// it.
void TestRecordViewActions::makeView(bool withMainWindow)
{
    m_host.reset(new HostWindow);
    m_view.reset(new RecordView);
    m_view->setPackageName(QStringLiteral("com.example.notes"));
    m_view->setTarvikId(5);
    if (withMainWindow)
        m_view->setMainUI(m_host.get());
}

// Writes a description and its step file, so "Game" gives Game.config and Game.record, and returns
// the description's path. Callers treat an empty result as a failed write. The keys in extra go
// into the description, for instance to name another app.
QString TestRecordViewActions::writeRecord(const QString& base, const QJsonObject& extra)
{
    return writeRecordPair(recordDir(), base, {{1, 30, 1, 0, 0}}, 1000000, extra);
}

// The result tells only that the dialog appeared, not that the import worked. Events posted to the
// host are delivered before returning, so a caller can check for an error event at once.
bool TestRecordViewActions::runImport(const QString& answer)
{
    FileDialogDriver driver(answer);
    m_view->slotImportRecord();
    QCoreApplication::sendPostedEvents(m_host.get());
    return driver.seen;
}

// The last two columns are the names expected in the record directory. The new base name is the
// source name up to its first dot, so Game.old.config becomes Game.config, and a number in
// brackets is added when that name is taken.
void TestRecordViewActions::importIntoFreeNames_data()
{
    QTest::addColumn<QString>("sourceFolder");
    QTest::addColumn<QString>("sourceBase");
    QTest::addColumn<int>("stepBytes");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("newDescription");
    QTest::addColumn<QString>("newStepFile");

    QTest::newRow("empty directory") << "src"
                                     << "Game" << 32 << QStringList{} << "Game.config"
                                     << "Game.record";
    QTest::newRow("pair taken") << "src"
                                << "Game" << 32 << QStringList{"Game.config", "Game.record"} << "Game(1).config"
                                << "Game(1).record";
    // The two names are chosen independently: Game.config is free and stays as it is, while the
    // step file moves on to Game(1).record. The stored file name is then the only thing that ties
    // the pair together.
    QTest::newRow("only the step file taken") << "src"
                                              << "Game" << 32 << QStringList{"Game.record"} << "Game.config"
                                              << "Game(1).record";
    QTest::newRow("several dots") << "src"
                                  << "Game.old" << 32 << QStringList{} << "Game.config"
                                  << "Game.record";
    QTest::newRow("spaces and chinese") << "src"
                                        << "我的 游戏" << 32 << QStringList{} << "我的 游戏.config"
                                        << "我的 游戏.record";
    // The folder carries the same suffix as the description. Swapping the first ".config" in the
    // whole path for ".record" would look for the step file in a folder that does not exist.
    QTest::newRow("source below a .config folder") << ".config/x"
                                                   << "Game" << 32 << QStringList{} << "Game.config"
                                                   << "Game.record";
    QTest::newRow("step file of 33 bytes") << "src"
                                           << "Game" << 33 << QStringList{} << "Game.config"
                                           << "Game.record";
}

void TestRecordViewActions::importIntoFreeNames()
{
    QFETCH(QString, sourceFolder);
    QFETCH(QString, sourceBase);
    QFETCH(int, stepBytes);
    QFETCH(QStringList, present);
    QFETCH(QString, newDescription);
    QFETCH(QString, newStepFile);

    for (const QString& name : present)
        QVERIFY(writeBytes(recordDir() + name, "already here"));
    const QString folder = m_sources.path() + "/" + sourceFolder + "/";
    QVERIFY(QDir().mkpath(folder));
    const QString sourceStep = folder + sourceBase + ".record";
    const QString source = folder + sourceBase + ".config";
    QVERIFY(writeBytes(sourceStep, QByteArray(stepBytes, '\7')));
    // The extra key is one the view has no use for. It has to survive the copy, which shows that
    // the description is carried over whole and not rebuilt from known keys.
    const QJsonObject original = captureDescription(sourceStep, 1000, QJsonObject{{"unknownKey", "kept"}});
    QVERIFY(writeBytes(source, QJsonDocument(original).toJson(QJsonDocument::Compact)));
    const QByteArray sourceBytes = readFile(source);
    // Root reads and copies anyway; the copy must not need to write there.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    makeView();
    QVERIFY(runImport(source));
    // Write permission comes back because init() could not otherwise delete the files in this
    // folder before the next row, unless it ran as root.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString description = recordDir() + newDescription;
    const QString stepFile = recordDir() + newStepFile;
    QVERIFY(QFileInfo::exists(description));
    QCOMPARE(readFile(stepFile), QByteArray(stepBytes, '\7'));
    const QByteArray written = readFile(description);
    // A line break, four spaces and a quote mark indented JSON. The source was written in compact
    // form, so the indentation can only come from the view writing the copy.
    QVERIFY2(written.contains("\n    \""), written.constData());
    QJsonObject copy = QJsonDocument::fromJson(written).object();
    // The stored step file path is the one value that has to change. It is checked by itself and
    // then taken out of both objects, so that everything else can be compared in one step.
    QCOMPARE(copy.value(keyFileName).toString(), stepFile);
    copy.remove(keyFileName);
    QJsonObject expected = original;
    expected.remove(keyFileName);
    QCOMPARE(copy, expected);
    QCOMPARE(readFile(source), sourceBytes);
    QCOMPARE(readFile(sourceStep), QByteArray(stepBytes, '\7'));
    for (const QString& name : present)
        QCOMPARE(readFile(recordDir() + name), QByteArray("already here"));

    // The new record is on top, visible for the app in front, and named by its file.
    QCOMPARE(listedNames(*m_view).value(0), QString(newDescription).section('.', 0, 0));
    QFrame* frame = frameOf(*m_view, description);
    QVERIFY(frame);
    // The object name joins the package name, the description's path and a number with hashes.
    // Other tests build on this form: the spacer of a hidden entry has the same name with
    // "#widget" added.
    QCOMPARE(frame->objectName(), "com.example.notes#" + description + "#3");
    m_view->show();
    QTRY_VERIFY_WITH_TIMEOUT(frame->isVisible(), 5000);
    QVERIFY(m_host->events.isEmpty());
}

void TestRecordViewActions::importCancelledChangesNothing()
{
    const QString source = m_sources.path() + "/Game.config";
    QVERIFY(writeBytes(m_sources.path() + "/Game.record", QByteArray(16, '\0')));
    QVERIFY(writeBytes(source, QJsonDocument(captureDescription("x", 1)).toJson()));
    makeView();
    // An empty answer makes the driver reject the dialog. The driver is made here and not through
    // runImport(), because the checks below need the properties it copied.
    FileDialogDriver driver{QString()};
    m_view->slotImportRecord();
    QVERIFY(driver.seen);
    QCOMPARE(driver.fileMode, QFileDialog::ExistingFile);
    QCOMPARE(driver.viewMode, QFileDialog::Detail);
    QVERIFY(driver.nameFilters.join(';').contains("*.config"));
    // absolutePath() gives no trailing slash, whereas recordDir() ends in one.
    QCOMPARE(driver.directory + "/", recordDir());
    QVERIFY(!driver.hadParent);
    QCoreApplication::sendPostedEvents(m_host.get());
    QVERIFY(recordFiles().isEmpty());
    QVERIFY(listedNames(*m_view).isEmpty());
    QVERIFY(m_host->events.isEmpty());
}

// The event column holds the expected event type, and the left column the files that should remain
// in the record directory. Descriptions that are not JSON, hold nothing or lack a key share one
// event type, so only the text tells them apart.
void TestRecordViewActions::importFailures_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<bool>("withStepFile");
    QTest::addColumn<bool>("recordDirectoryUsable");
    QTest::addColumn<int>("event");
    QTest::addColumn<QStringList>("left");
    // The event's text says what was wrong.
    QTest::addColumn<QString>("text");

    const QByteArray good = QJsonDocument(captureDescription("x", 1)).toJson();
    // A refused import copies nothing: the record directory is left as it was.
    QTest::newRow("no step file") << good << false << true << int(WRONG_RECORD_FORMAT) << QStringList{}
                                  << "No step file beside the record description";
    QTest::newRow("not json") << QByteArray("garbage") << true << true << int(JSON_PARSE_ERROR) << QStringList{}
                              << "The record description is not JSON";
    // Both faults are present and the JSON error is the one reported, so the description has to be
    // parsed before the step file is looked for.
    QTest::newRow("not json, no step file") << QByteArray("garbage") << false << true << int(JSON_PARSE_ERROR)
                                            << QStringList{} << "The record description is not JSON";
    QTest::newRow("empty object") << QByteArray("{}") << true << true << int(JSON_PARSE_ERROR) << QStringList{}
                                  << "holds no record data";
    QTest::newRow("a key missing") << QByteArray("{\"name\":\"Game\"}") << true << true << int(JSON_PARSE_ERROR)
                                   << QStringList{} << "lacks the key \"packageName\"";
    QTest::newRow("record directory unusable")
        << good << true << false << int(JSON_PARSE_ERROR) << QStringList{} << "The record directory cannot be used";
}

void TestRecordViewActions::importFailures()
{
    QFETCH(QByteArray, description);
    QFETCH(bool, withStepFile);
    QFETCH(bool, recordDirectoryUsable);
    QFETCH(int, event);
    QFETCH(QStringList, left);
    QFETCH(QString, text);

    const QString source = m_sources.path() + "/Game.config";
    QVERIFY(writeBytes(source, description));
    if (withStepFile)
        QVERIFY(writeBytes(m_sources.path() + "/Game.record", QByteArray(16, '\0')));
    makeView();
    // The directory is replaced by a plain file only after the view exists, so the view starts
    // normally and the import itself meets the trouble. A file at that path also keeps the
    // directory from being created again.
    if (!recordDirectoryUsable) {
        QDir(recordDir()).removeRecursively();
        QVERIFY(writeBytes(QCoreApplication::applicationDirPath() + "/config/record", "in the way"));
    }

    QVERIFY(runImport(source));
    QCOMPARE(m_host->types(), QList<int>{event});
    QCOMPARE(m_host->events.at(0).packageName, QStringLiteral("com.example.notes"));
    QCOMPARE(m_host->events.at(0).tarvikId, 5);
    QVERIFY2(m_host->events.at(0).text.contains(text), qPrintable(m_host->events.at(0).text));
    // There is no directory to list when a file stands in its place, so this check applies to the
    // other rows only.
    if (recordDirectoryUsable)
        QCOMPARE(recordFiles(), left);
    QVERIFY(listedNames(*m_view).isEmpty());
}

void TestRecordViewActions::importOfAnotherAppIsHidden()
{
    QVERIFY(!writeRecord("Listed").isEmpty());
    const QString source = m_sources.path() + "/Other.config";
    QVERIFY(writeBytes(m_sources.path() + "/Other.record", QByteArray(16, '\0')));
    // The description names "x" as its step file, yet the import succeeds, since the step file is
    // found beside the description under the same base name. The stored name plays no part in an
    // import.
    QVERIFY(writeBytes(source, QJsonDocument(captureDescription("x", 1, {{keyPackageName, "com.other"}})).toJson()));
    makeView();
    m_view->show();
    QVERIFY(runImport(source));

    // A hidden entry still counts as listed, and the newest one comes first.
    QCOMPARE(listedNames(*m_view), (QStringList{"Other", "Listed"}));
    QFrame* frame = frameOf(*m_view, recordDir() + "Other.config");
    // isHidden() tells whether the frame itself was hidden, whatever the state of its parents. The
    // spacer is visible in its place until the next refresh.
    QVERIFY(frame->isHidden());
    QWidget* spacer = m_view->findChild<QWidget*>(frame->objectName() + "#widget");
    QTRY_VERIFY_WITH_TIMEOUT(spacer->isVisible(), 5000);
    m_view->refresh();
    QVERIFY(!spacer->isVisible());
    QVERIFY(frameOf(*m_view, recordDir() + "Listed.config")->isVisible());
}

void TestRecordViewActions::recordOfAnotherAppShowsWithItsAppBeforeTheListShows()
{
    QVERIFY(!writeRecord("Listed").isEmpty());
    makeView();
    const QString other = writeRecord("Other", {{keyPackageName, "com.other"}});
    QVERIFY(!other.isEmpty());
    m_view->slotFinishedRecord(other);
    QVERIFY(frameOf(*m_view, other)->isHidden());
    // Its app comes to the front while the list is not on screen yet: it shows with the list.
    m_view->setPackageName(QStringLiteral("com.other"));
    m_view->refresh();
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QVERIFY(frameOf(*m_view, other));
    QVERIFY(frameOf(*m_view, other)->isVisible());
    // After a refresh for the other app, this entry is not merely hidden: it has no frame at all.
    // That differs from a record of another app that arrives by import or capture, which gets a
    // frame and is hidden.
    QVERIFY(!frameOf(*m_view, recordDir() + "Listed.config"));
    QCOMPARE(m_view->shownEntries(), QStringList{other});
}

void TestRecordViewActions::deleteRequestChangesNothing()
{
    const QString path = writeRecord("Game");
    QVERIFY(!path.isEmpty());
    makeView();
    // The slot only asks the host. The path travels in the event's text, and the files stay until
    // slotDeleteRecord() is called.
    m_view->slotDeleteRecordRequest(path);
    QCoreApplication::sendPostedEvents(m_host.get());
    QCOMPARE(m_host->types(), QList<int>{DELETE_RECORDFILE});
    const HostEvent& sent = m_host->events.at(0);
    QCOMPARE(sent.text, path);
    QCOMPARE(sent.packageName, QStringLiteral("com.example.notes"));
    QCOMPARE(sent.tarvikId, 5);
    QCOMPARE(recordFiles(), (QStringList{"Game.config", "Game.record"}));
    QVERIFY(frameOf(*m_view, path));
}

void TestRecordViewActions::deleteRemovesPairAndEntryOnce()
{
    const QString path = writeRecord("Game");
    QVERIFY(!path.isEmpty());
    QVERIFY(!writeRecord("Other").isEmpty());
    makeView();
    // Qt Test fails a test when a message announced this way does not arrive, so these lines also
    // check that the delete went through.
    QTest::ignoreMessage(QtDebugMsg, "Delete data file");
    QTest::ignoreMessage(QtDebugMsg, "Delete data ok!");
    m_view->slotDeleteRecord(path);
    QCOMPARE(recordFiles(), (QStringList{"Other.config", "Other.record"}));
    QVERIFY(!frameOf(*m_view, path));
    QCOMPARE(listedNames(*m_view), QStringList{"Other"});

    // Again, as the file handler would: nothing else goes.
    m_view->slotDeleteRecord(path);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(recordFiles(), (QStringList{"Other.config", "Other.record"}));
    QCOMPARE(listedNames(*m_view), QStringList{"Other"});
    // A record made under the freed name later is listed normally.
    const QString again = writeRecord("Game");
    QVERIFY(!again.isEmpty());
    // The path is the same string as the deleted one, so anything the view still remembered about
    // that path would keep the new record out of the list.
    m_view->refresh();
    QVERIFY(frameOf(*m_view, again));
}

void TestRecordViewActions::deleteWithStepFileGone()
{
    const QString path = writeRecord("Game");
    QVERIFY(!path.isEmpty());
    makeView();
    // The step file goes after the view has listed the record. Its absence must not keep the
    // description from being deleted.
    QVERIFY(QFile::remove(recordDir() + "Game.record"));
    QTest::ignoreMessage(QtDebugMsg, "Delete data file");
    QTest::ignoreMessage(QtDebugMsg, "Delete data ok!");
    m_view->slotDeleteRecord(path);
    QVERIFY(recordFiles().isEmpty());
    QVERIFY(!frameOf(*m_view, path));
}

void TestRecordViewActions::deleteTakesTheTiedStepFileOnly()
{
    const QString unrelated = recordDir() + "Game.record";
    QVERIFY(writeBytes(unrelated, QByteArray(16, '\1')));
    // The description Game.config points to Game(1).record, as an import leaves it when only
    // Game.record was taken. The delete has to follow the stored name; going by the base name
    // would remove the unrelated file.
    const QString tied = recordDir() + "Game(1).record";
    QVERIFY(writeBytes(tied, QByteArray(16, '\2')));
    const QString path = recordDir() + "Game.config";
    QVERIFY(writeBytes(path, QJsonDocument(captureDescription(tied, 1000)).toJson()));
    makeView();
    m_view->slotDeleteRecord(path);
    QCOMPARE(recordFiles(), QStringList{"Game.record"});
}

void TestRecordViewActions::deleteRefusesWhatIsNoListedDescription_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("outside the record directory") << "outside";
    QTest::newRow("path cut at a hash") << "cut";
    QTest::newRow("climbing out") << "dotdot";
}

void TestRecordViewActions::deleteRefusesWhatIsNoListedDescription()
{
    QFETCH(QString, where);
    // A pair beside the record directory's parent, reachable by climbing out of it.
    const QString outsideDir = QCoreApplication::applicationDirPath() + "/";
    const QString outside = outsideDir + "Elsewhere.config";
    const QString outsideStep = outsideDir + "Elsewhere.record";
    QVERIFY(writeBytes(outside, QJsonDocument(captureDescription(outsideStep, 1)).toJson()));
    QVERIFY(writeBytes(outsideStep, QByteArray(16, '\0')));
    // The name contains the hash that also separates the parts of a frame's object name. Splitting
    // such a name at the wrong hash gives "Run", which is not a listed record.
    QVERIFY(!writeRecord("Run#2").isEmpty());
    makeView();

    // The record directory is config/record below the application directory, so two steps up lead
    // back to the outside pair. That path still begins with the record directory, so comparing the
    // beginning is not enough to refuse it.
    QString path = outside;
    if (where == "cut")
        path = recordDir() + "Run";
    else if (where == "dotdot")
        path = recordDir() + "../../Elsewhere.config";
    m_view->slotDeleteRecord(path);
    // The result is saved and the files are removed before it is checked, because a failing
    // QVERIFY returns at once and would leave the pair in the application directory.
    const bool outsideKept = QFileInfo::exists(outside) && QFileInfo::exists(outsideStep);
    QFile::remove(outside);
    QFile::remove(outsideStep);
    QVERIFY(outsideKept);
    QCOMPARE(recordFiles(), (QStringList{"Run#2.config", "Run#2.record"}));
    QCOMPARE(listedNames(*m_view), QStringList{"Run#2"});
}

void TestRecordViewActions::deleteWithoutRecordDirectory()
{
    const QString path = writeRecord("Game");
    QVERIFY(!path.isEmpty());
    makeView();
    // With the directory gone the delete does nothing: the entry stays in the list and the
    // directory is not created again.
    QDir(recordDir()).removeRecursively();
    m_view->slotDeleteRecord(path);
    QVERIFY(frameOf(*m_view, path));
    QVERIFY(!QFileInfo::exists(recordDir()));
}

void TestRecordViewActions::replayRequestCarriesTheRecordedSize()
{
    // The package name in the event is the one from the description, pkg.alpha, not the view's own
    // as in delete and settings requests. The id still comes from the view.
    const QString path = writeRecord("Game", {{keyWidth, 720}, {keyHeight, 1280}, {keyPackageName, "pkg.alpha"}});
    QVERIFY(!path.isEmpty());
    makeView();
    QTest::ignoreMessage(QtDebugMsg, qPrintable("Check resolution " + path));
    m_view->slotPlayRecord(path);
    QCoreApplication::sendPostedEvents(m_host.get());
    QCOMPARE(m_host->types(), QList<int>{CHECK_RESOLUTION_REQUEST});
    const HostEvent& sent = m_host->events.at(0);
    QCOMPARE(sent.windowWidth, 720);
    QCOMPARE(sent.windowHeight, 1280);
    QCOMPARE(sent.packageName, QStringLiteral("pkg.alpha"));
    QCOMPARE(sent.tarvikId, 5);
    QCOMPARE(sent.text, path);
}

void TestRecordViewActions::replayRequestForUnreadableDescription()
{
    const QString path = writeRecord("Game");
    QVERIFY(!path.isEmpty());
    makeView();
    // The file is spoiled after it was listed, so the request has to read it afresh to notice. It
    // then logs the path and sends nothing.
    QVERIFY(writeBytes(path, "not json"));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(path));
    m_view->slotPlayRecord(path);
    QCoreApplication::sendPostedEvents(m_host.get());
    QVERIFY(m_host->events.isEmpty());
}

void TestRecordViewActions::settingsRequestsShareOnePanel()
{
    const QString path = writeRecord("Game", {{keyRepeatTimes, 4}});
    QVERIFY(!path.isEmpty());
    makeView();
    m_view->slotConfigRecord(path);
    // The repeat count changes from 4 to 9 between the two requests. The panel is the same one, so
    // finding 9 in it shows that the second request loads the file again.
    QVERIFY(writeBytes(
        path, QJsonDocument(captureDescription(recordDir() + "Game.record", 1, {{keyRepeatTimes, 9}})).toJson()));
    m_view->slotConfigRecord(path);
    QCoreApplication::sendPostedEvents(m_host.get());

    QCOMPARE(m_host->types(), (QList<int>{OPEN_CONFIG_WINDOW, OPEN_CONFIG_WINDOW}));
    QWidget* panel = m_host->events.at(0).widget;
    QVERIFY(panel);
    QCOMPARE(m_host->events.at(1).widget, panel);
    QCOMPARE(m_host->events.at(1).text, path);
    QCOMPARE(m_host->events.at(1).packageName, QStringLiteral("com.example.notes"));
    QCOMPARE(m_host->events.at(1).tarvikId, 5);
    QVERIFY(!panel->parentWidget());
    QCOMPARE(g_viewMap.value(path), panel);
    QCOMPARE(panel->findChild<QSpinBox*>("spinBoxLoopRun")->value(), 9);

    // The list passes the theme changes it handles on to its panels.
    emit m_view->sigThemeChanged(THEME_BLACK);
    QCOMPARE(panel->property("white").toString(), QStringLiteral("false"));

    // A deleted panel frees its path; the next request makes a new one.
    delete panel;
    // This is the third request in the test, so its event is at index 2.
    m_view->slotConfigRecord(path);
    QCoreApplication::sendPostedEvents(m_host.get());
    QVERIFY(g_viewMap.value(path));
    QCOMPARE(m_host->events.at(2).widget, static_cast<QWidget*>(g_viewMap.value(path)));
}

void TestRecordViewActions::applySettingsWritesThePanelValues()
{
    const QString path = writeRecord("Game", {{keyRepeatTimes, 6}, {keyManualStops, true}});
    QVERIFY(!path.isEmpty());
    makeView();
    const QJsonObject before = objectOf(path);
    // No panel is open yet, so this call creates one and fills it from the file. The stored 6 and
    // true have to come back unchanged; writing a fresh panel's defaults would lose them.
    m_view->applySettings(path);
    QVERIFY(g_viewMap.value(path));
    const QByteArray written = readFile(path);
    QVERIFY(written.contains("\n    \""));
    QCOMPARE(QJsonDocument::fromJson(written).object(), before);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("fileInfo.exists \\(\\)"));
    m_view->applySettings(recordDir() + "Missing.config");
    QVERIFY(!g_viewMap.contains(recordDir() + "Missing.config"));
}

void TestRecordViewActions::openDirectoryEmptiesTheEnvironmentAroundTheCall()
{
    const QString path = writeRecord("Game");
    QVERIFY(!path.isEmpty());
    makeView();
    // An unset variable and an empty one read the same through qgetenv, so whether the plugin path
    // was set is remembered separately for putting it back.
    const QByteArray libraryPath = qgetenv("LD_LIBRARY_PATH");
    const bool hadPluginPath = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
    const QByteArray pluginPath = qgetenv("QT_PLUGIN_PATH");
    // One variable has a value and the other is unset, so both starting states are covered.
    qputenv("LD_LIBRARY_PATH", "/opt/host/lib");
    qunsetenv("QT_PLUGIN_PATH");
    QDesktopServices::setUrlHandler("file", this, "openLocalUrl");

    m_view->slotOpenLocalDirecotry(path);

    // The handler and the environment are put back before the first check, because a failing check
    // returns at once and would leave them changed for later tests.
    QDesktopServices::unsetUrlHandler("file");
    const QByteArray libraryAfter = qgetenv("LD_LIBRARY_PATH");
    const bool pluginPathSetAfter = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
    const QByteArray pluginAfter = qgetenv("QT_PLUGIN_PATH");
    qputenv("LD_LIBRARY_PATH", libraryPath);
    if (hadPluginPath)
        qputenv("QT_PLUGIN_PATH", pluginPath);
    else
        qunsetenv("QT_PLUGIN_PATH");

    QCOMPARE(m_openedUrls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(path).absolutePath())});
    QCOMPARE(m_environmentSeen, (QList<QByteArray>{QByteArray(), QByteArray()}));
    QCOMPARE(libraryAfter, QByteArray("/opt/host/lib"));
    // A variable that was unset before the call is set but empty after it. The view restores the
    // value, not the unset state.
    QVERIFY(pluginPathSetAfter);
    QVERIFY(pluginAfter.isEmpty());
    QVERIFY(m_host->events.isEmpty());
}

void TestRecordViewActions::finishedCapture_data()
{
    QTest::addColumn<QString>("packageName");
    QTest::addColumn<bool>("listedBefore");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("app in front") << "com.example.notes" << false << true << QStringList{"New", "Old"} << false << "";
    QTest::newRow("another app") << "com.other" << false << true << QStringList{"New", "Old"} << true
                                 << "Different packageName: com.other com.example.notes";
    QTest::newRow("listed already") << "com.example.notes" << true << true << QStringList{"New", "Old"} << false << "";
    QTest::newRow("not json") << "com.example.notes" << false << false << QStringList{"Old"} << false
                              << "Json is invalid";
}

void TestRecordViewActions::finishedCapture()
{
    QFETCH(QString, packageName);
    QFETCH(bool, listedBefore);
    QFETCH(bool, valid);
    QFETCH(QStringList, listed);
    QFETCH(bool, hidden);
    QFETCH(QString, logLine);

    const QString old = writeRecord("Old");
    QVERIFY(!old.isEmpty());
    QFile(old).setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    if (listedBefore)
        QVERIFY(!writeRecord("New").isEmpty());
    makeView();
    const QString path = writeRecord("New", {{keyPackageName, packageName}});
    QVERIFY(!path.isEmpty());
    if (!valid)
        QVERIFY(writeBytes(path, "garbage"));
    if (!logLine.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(logLine));
    // The spy is made after the view, so entries listed from disk at the start are not counted. A
    // capture adds one entry if its file is valid and not yet listed, otherwise none.
    QSignalSpy added(m_view.get(), &RecordView::sigAddItemWidget);

    m_view->show();
    m_view->slotFinishedRecord(path);
    QCOMPARE(listedNames(*m_view), listed);
    QCOMPARE(added.count(), (valid && !listedBefore) ? 1 : 0);
    // There is no frame for the description that is not JSON, so the visibility check is skipped
    // there.
    if (QFrame* frame = frameOf(*m_view, path))
        QTRY_COMPARE_WITH_TIMEOUT(frame->isVisible(), !hidden, 5000);
}

void TestRecordViewActions::startRequestCarriesTheTime()
{
    makeView();
    QSignalSpy started(m_view.get(), &RecordView::sigStartRecord);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    m_view->slotStartRecord();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(started.count(), 1);
    bool isNumber = false;
    // The signal carries the time as a string of milliseconds since the epoch. The times taken
    // before and after the call bound it, so no tolerance is needed.
    const qint64 stamp = started.at(0).at(0).toString().toLongLong(&isNumber);
    QVERIFY(isNumber);
    QVERIFY(stamp >= before && stamp <= after);
}

void TestRecordViewActions::requestsRefusedWithoutMainWindow_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("delete request") << "delete";
    QTest::newRow("replay request") << "play";
    QTest::newRow("settings request") << "config";
    QTest::newRow("import") << "import";
}

void TestRecordViewActions::requestsRefusedWithoutMainWindow()
{
    QFETCH(QString, request);
    const QString path = writeRecord("Game");
    QVERIFY(!path.isEmpty());
    const QString source = m_sources.path() + "/Other.config";
    QVERIFY(writeBytes(m_sources.path() + "/Other.record", QByteArray(16, '\0')));
    QVERIFY(writeBytes(source, QJsonDocument(captureDescription("x", 1)).toJson()));
    makeView(false);

    // The same warning is expected for all four requests, so each one has to check the main window
    // itself.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("nullptr != m_mainWidget"));
    if (request == "delete") {
        m_view->slotDeleteRecordRequest(path);
    } else if (request == "play") {
        m_view->slotPlayRecord(path);
    } else if (request == "config") {
        m_view->slotConfigRecord(path);
    } else {
        // The driver would answer a dialog if one came. Not having seen any shows that the refusal
        // comes before the dialog opens.
        FileDialogDriver driver(source);
        m_view->slotImportRecord();
        QVERIFY(!driver.seen);
    }
    // A window set afterwards receives nothing of it.
    m_view->setMainUI(m_host.get());
    // Without a receiver this delivers everything that was posted, so a request merely held back
    // until a window was set would show up now.
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_host->events.isEmpty());
    QVERIFY(g_viewMap.isEmpty());
    QCOMPARE(recordFiles(), (QStringList{"Game.config", "Game.record"}));
}

// The test class declares Q_OBJECT in a source file, not a header, so the generated moc file has
// to be included below it.
TARVIK_TEST_MAIN(TestRecordViewActions)
#include "tst_recordview_actions.moc"
