// Step files byte for byte (hex with a space between fields): what encoding writes, what decoding accepts, and the file calls.
#include "filesizelimit.h"
#include "record/stepfile.h"
#include "testenv.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QtTest>

#include <vector>

using Steps = std::vector<StepFile::Step>;
Q_DECLARE_METATYPE(Steps)

namespace {

// One line per step, so a failed comparison names the field that differs.
QStringList describe(const Steps& steps)
{
    QStringList lines;
    for (const StepFile::Step& s : steps)
        lines << QStringLiteral("type %1 code %2 value %3 stepId %4 eventType %5")
                     .arg(s.type)
                     .arg(s.code)
                     .arg(s.value)
                     .arg(s.stepId)
                     .arg(s.eventType);
    return lines;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestStepFile : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void encodeAndDecode_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("no steps") << Steps{} << QByteArray();
        // EV_KEY, KEY_SPACE, pressed, at 1.5 s, event kind 1.
        QTest::newRow("one key press") << Steps{{1, 57, 1, 1500000, 1}}
                                       << QByteArray::fromHex("0100 3900 01000000 60e31600 01000000");
        // A value of -1 as the host passes it, the latest step time a record can hold.
        QTest::newRow("every field at its top") << Steps{{0xffff, 0xffff, 0xffffffffu, 4294967000u, 0xffffffffu}}
                                                << QByteArray::fromHex("ffff ffff ffffffff d8feffff ffffffff");
        // Each byte of a field in its own place: low byte first.
        QTest::newRow("bytes of each field in order") << Steps{{0x0102, 0x0304, 0x05060708, 0x090a0b0c, 0x0d0e0f10}}
                                                      << QByteArray::fromHex("0201 0403 08070605 0c0b0a09 100f0e0d");
        QTest::newRow("two steps in file order")
            << Steps{{3, 53, 360, 0, 1}, {0, 0, 0, 8000, 1}}
            << QByteArray::fromHex("0300 3500 68010000 00000000 01000000 0000 0000 00000000 401f0000 01000000");
    }

    void encodeAndDecode()
    {
        QFETCH(Steps, steps);
        QFETCH(QByteArray, bytes);

        QCOMPARE(StepFile::encode(steps).toHex(), bytes.toHex());
        Steps decoded{{9, 9, 9, 9, 9}}; // whatever was there before goes
        QVERIFY(StepFile::decode(bytes, &decoded));
        QCOMPARE(describe(decoded), describe(steps));
    }

    void partialStepIsRefused_data()
    {
        QTest::addColumn<int>("size");

        QTest::newRow("one byte") << 1;
        QTest::newRow("one byte short of a step") << 15;
        QTest::newRow("one byte past a step") << 17;
        QTest::newRow("two steps and a half") << 40;
    }

    void partialStepIsRefused()
    {
        QFETCH(int, size);

        Steps decoded{{9, 9, 9, 9, 9}};
        QVERIFY(!StepFile::decode(QByteArray(size, '\x01'), &decoded));
        QVERIFY(decoded.empty());
    }

    void writtenFileReadsBack()
    {
        const Steps steps{{1, 57, 1, 0, 1}, {1, 57, 0, 250000, 1}};
        const QString path = TestEnv::recordDirectory() + QStringLiteral("Notes.record");

        QVERIFY(StepFile::write(path, steps));
        QCOMPARE(
            fileBytes(path).toHex(),
            QByteArray::fromHex("0100 3900 01000000 00000000 01000000 0100 3900 00000000 90d00300 01000000").toHex());
        Steps read;
        QVERIFY(StepFile::read(path, &read));
        QCOMPARE(describe(read), describe(steps));
    }

    void failedWriteLeavesTheOldFile()
    {
        const QString path = TestEnv::recordDirectory() + QStringLiteral("Notes.record");
        const QByteArray old = QByteArray::fromHex("0100 3900 01000000 00000000 01000000");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), qint64(old.size()));
        }
        bool written = true;
        {
            // Room for one step and a bit: the second step of the new file does not fit.
            FileSizeLimit limit(20);
            QVERIFY(limit.isActive());
            written = StepFile::write(path, Steps{{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
        }
        QVERIFY(!written);
        QCOMPARE(fileBytes(path).toHex(), old.toHex());
        QCOMPARE(QDir(TestEnv::recordDirectory()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Notes.record")});
    }

    void writeIntoMissingDirectoryFails()
    {
        const QString path = TestEnv::recordDirectory() + QStringLiteral("gone/Notes.record");
        QVERIFY(!StepFile::write(path, Steps{{1, 57, 1, 0, 1}}));
        QVERIFY(!QFileInfo::exists(path));
    }
};

TARVIK_TEST_MAIN(TestStepFile)
#include "tst_stepfile.moc"
