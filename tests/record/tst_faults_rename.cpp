// Renaming a record whose description changed after the list read it: made read-only, deleted,
// replaced by something else, or in a directory that became read-only. The rename never hangs,
// and every other record stays whole and listed; the renamed record is listed once, whole, under
// its old name or its new one.
#include "faultfixture.h"
#include "logcapture.h"
#include "record/recordstore.h"
#include "testenv.h"

#include <QtCore/QDir>
#include <QtTest/QtTest>

#include <sys/stat.h>

namespace {

QStringList listedDescriptions()
{
    QStringList paths;
    for (const RecordStore::RecordSummary& record : RecordStore::scanRecordDirectory())
        paths << record.descriptionPath;
    return paths;
}

QString recordDirectoryPath()
{
    QString path = TestEnv::recordDirectory();
    path.chop(1);
    return path;
}

} // namespace

class TestFaultsRename : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }
    void cleanup() { chmod(QFile::encodeName(recordDirectoryPath()).constData(), 0755); }

    void descriptionChangedBeforeTheRename_data()
    {
        QTest::addColumn<QString>("fault");
        // Whether the record is still a record afterwards (its description was not taken away).
        QTest::addColumn<bool>("stillARecord");

        QTest::newRow("description made read-only") << "read-only" << true;
        QTest::newRow("record directory made read-only") << "directory read-only" << true;
        QTest::newRow("description deleted") << "deleted" << false;
        QTest::newRow("description replaced by a directory") << "directory" << false;
        QTest::newRow("description replaced by a FIFO") << "fifo" << false;
        QTest::newRow("description replaced by garbage") << "garbage" << false;
        QTest::newRow("description replaced by another record's") << "another" << false;
    }

    void descriptionChangedBeforeTheRename()
    {
        QFETCH(QString, fault);
        QFETCH(bool, stillARecord);

        KeptRecords kept(TestEnv::recordDirectory(), 3);

        QVERIFY(kept.written());
        const QString description = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Game"),
                                                    {{3, 57, 1, 1000, 1}}, 2000);
        QVERIFY(!description.isEmpty());
        const QString stepFile = TestEnv::recordDirectory() + QStringLiteral("Game.record");
        const QByteArray steps = readFile(stepFile);
        QVERIFY(listedDescriptions().contains(description));

        const QByteArray native = QFile::encodeName(description);
        if (fault == QLatin1String("read-only")) {
            QCOMPARE(chmod(native.constData(), 0444), 0);
        } else if (fault == QLatin1String("deleted")) {
            QVERIFY(QFile::remove(description));
        } else if (fault == QLatin1String("directory")) {
            QVERIFY(QFile::remove(description));
            QVERIFY(QDir().mkpath(description));
        } else if (fault == QLatin1String("fifo")) {
            QVERIFY(QFile::remove(description));
            QCOMPARE(mkfifo(native.constData(), 0644), 0);
        } else if (fault == QLatin1String("garbage")) {
            QVERIFY(writeBytes(description, "{\"fileName\": \x01\x02"));
        } else if (fault == QLatin1String("another")) {
            QVERIFY(QFile::remove(description));
            QVERIFY(QFile::copy(kept.descriptions().first(), description));
        }

        RecordStore::RenameResult result;
        if (fault == QLatin1String("directory read-only")) {
            QCOMPARE(chmod(QFile::encodeName(recordDirectoryPath()).constData(), 0555), 0);
            UnprivilegedFiles unprivileged;
            QVERIFY(unprivileged.isActive());
            result = RecordStore::renameRecord(description, QStringLiteral("Renamed"));
        } else {
            result = RecordStore::renameRecord(description, QStringLiteral("Renamed"));
        }
        chmod(QFile::encodeName(recordDirectoryPath()).constData(), 0755);

        const QStringList listed = listedDescriptions();
        QCOMPARE(kept.damage(), QString());
        for (const QString& keptDescription : kept.descriptions())
            QVERIFY2(listed.contains(keptDescription),
                     qPrintable(keptDescription + QStringLiteral(" is no longer listed")));

        // The step file is never lost: it is where it was or where the rename put it.
        const QString renamedStepFile = TestEnv::recordDirectory() + QStringLiteral("Renamed.record");
        const bool moved = result.status == RecordStore::RenameResult::Renamed;
        QVERIFY(readFile(stepFile) == steps || readFile(renamedStepFile) == steps);
        if (stillARecord) {
            const QString renamedDescription = TestEnv::recordDirectory() + QStringLiteral("Renamed.config");
            QCOMPARE(listed.contains(renamedDescription), moved);
            QCOMPARE(listed.contains(description), !moved);
        }
        // A copy of another record's description ties that record's step file: renaming the copy
        // leaves the step file with the record it belongs to.
        if (fault == QLatin1String("another")) {
            QVERIFY(moved);
            QVERIFY(listed.contains(result.descriptionPath));
            QCOMPARE(result.stepFilePath, TestEnv::recordDirectory() + QStringLiteral("Kept 0.record"));
        }
        if (fault == QLatin1String("directory") || fault == QLatin1String("fifo"))
            QVERIFY(QFileInfo::exists(description) || moved);
    }
};

TARVIK_TEST_MAIN(TestFaultsRename)
#include "tst_faults_rename.moc"
