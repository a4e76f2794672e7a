// Reading record descriptions: null documents and the list's log lines for files it cannot use.
#include "logcapture.h"
#include "record/recorddescription.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

#include <sys/stat.h>

namespace {


// Takes the expected wording from Qt's own parser, so the tests hold whatever text the installed
// Qt uses for an error.
QString qtParseError(const QByteArray& bytes)
{
    QJsonParseError error;
    QJsonDocument::fromJson(bytes, &error);
    return error.errorString();
}

// Deterministic noise that opens like a description, so the parser has to walk into it.
QByteArray garbage(int size)
{
    QByteArray bytes(size, '\0');
    // The fixed seed gives the same bytes on each run, which makes a failure repeatable. The
    // multiplication wraps at 32 bits, which is well defined for an unsigned type.
    quint32 state = 12345;
    for (int i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char(state >> 23);
    }
    // The opening is 13 bytes long and replaces 13, so the array keeps the requested size.
    bytes.replace(0, 13, "{\"fileName\":\"");
    return bytes;
}

} // namespace

class TestRecordDescription : public QObject
{
    Q_OBJECT

private:
    // Adds no separator, so it counts on recordDirectory() ending in a slash.
    QString path(const QString& name) const { return TestEnv::recordDirectory() + name; }

private slots:
    // QtTest runs this before each data row too. Rows reuse one file name: mkfifo() would fail if
    // the directory made by the row before it were still there.
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void missingFileLogsBothLines()
    {
        // The capture has to exist before the call whose lines it collects.
        LogCapture log;
        const QJsonDocument document = RecordDescription::readDocument(path(QStringLiteral("none.config")));
        QVERIFY(document.isNull());
        QCOMPARE(log.lines(), QStringList({"Can not access this file!", "Read file exception"}));
    }

    void unusableFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("expectedLog");

        // An empty file stops at the read step: one line, and no parse message although there is
        // no JSON in it.
        QTest::newRow("empty file") << QByteArray() << QStringList{"Read file exception"};
        const QByteArray notJson("this is no description");
        QTest::newRow("not JSON") << notJson << QStringList{"Parse json exception: " + qtParseError(notJson)};
        const QByteArray cut("{\"fileName\": \"/a/b.record\", \"width\": 7");
        QTest::newRow("cut off object") << cut << QStringList{"Parse json exception: " + qtParseError(cut)};
        // 50 * 1024 * 1024 is 52,428,800 bytes. They are parsed once here for the expected text
        // and again by readDocument(), which makes this the slow row.
        const QByteArray noise = garbage(50 * 1024 * 1024);
        QTest::newRow("50 MB of garbage") << noise << QStringList{"Parse json exception: " + qtParseError(noise)};
    }

    void unusableFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, expectedLog);
        const QString file = path(QStringLiteral("bad.config"));
        QVERIFY(writeBytes(file, contents));

        LogCapture log;
        QVERIFY(RecordDescription::readDocument(file).isNull());
        // Compares the whole list, so an additional line fails the test as surely as a missing
        // one.
        QCOMPARE(log.lines(), expectedLog);
    }

    void onlyRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("directory") << "directory";
        // Opening a FIFO for reading waits until a writer turns up, and none does here. A reader
        // that opened it would hang the test rather than fail it.
        QTest::newRow("FIFO, which would block a reader") << "fifo";
    }

    void onlyRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        const QString special = path(QStringLiteral("special.config"));
        if (kind == "directory")
            QVERIFY(QDir().mkpath(special));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(special).constData(), 0600), 0);
        LogCapture log;
        QVERIFY(RecordDescription::readDocument(special).isNull());
        // Something is there, so only the read line is expected, without the access line that a
        // missing file gets as well.
        QCOMPARE(log.lines(), QStringList{"Read file exception"});
    }

    void parsedDocumentsComeBackAsTheyAre_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("isArray");
        QTest::addColumn<int>("keyCount");

        QTest::newRow("array") << QByteArray("[1, 2, 3]") << true << 0;
        // An object without keys is still a document, so it must not come back null. The key count
        // is 0 for the array as well, because object() of an array is empty; isArray tells the two
        // apart.
        QTest::newRow("empty object") << QByteArray("{}") << false << 0;
        QTest::newRow("object") << QByteArray("{\"name\":\"Notes\",\"width\":720}") << false << 2;
    }

    void parsedDocumentsComeBackAsTheyAre()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, isArray);
        QFETCH(int, keyCount);
        const QString file = path(QStringLiteral("doc.config"));
        QVERIFY(writeBytes(file, contents));

        LogCapture log;
        const QJsonDocument document = RecordDescription::readDocument(file);
        QVERIFY(!document.isNull());
        QCOMPARE(document.isArray(), isArray);
        QCOMPARE(document.object().size(), keyCount);
        QVERIFY(log.lines().isEmpty());
    }

    void compactIndentedAndWindowsLineEndsReadAlike()
    {
        const QJsonObject description = captureDescription(path(QStringLiteral("Game.record")), 5000);
        const QByteArray indented = QJsonDocument(description).toJson(QJsonDocument::Indented);
        // replace() changes the array it is called on, so it works on a copy and the second
        // variant keeps its plain line ends.
        const QList<QByteArray> variants{QJsonDocument(description).toJson(QJsonDocument::Compact), indented,
                                         QByteArray(indented).replace("\n", "\r\n")};
        for (const QByteArray& contents : variants) {
            const QString file = path(QStringLiteral("Game.config"));
            QVERIFY(writeBytes(file, contents));
            // Compares parsed objects, not text, so spacing and line ends cannot matter.
            QCOMPARE(RecordDescription::readObject(file), description);
        }
    }

    // An object inside a list is not unwrapped, and a missing file gives the same empty object.
    // Callers cannot tell these cases apart, or from a real "{}", by the result alone.
    void objectOfAnythingButAnObjectIsEmpty()
    {
        const QString file = path(QStringLiteral("list.config"));
        QVERIFY(writeBytes(file, "[{\"name\":\"Notes\"}]"));
        QVERIFY(RecordDescription::readObject(file).isEmpty());
        QVERIFY(RecordDescription::readObject(path(QStringLiteral("none.config"))).isEmpty());
    }
};

TARVIK_TEST_MAIN(TestRecordDescription)
#include "tst_recorddescription.moc"
