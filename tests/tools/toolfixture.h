// Runs tarvik-record's subcommands in process and writes the small records they are tried on.
#ifndef TARVIK_TOOLFIXTURE_H
#define TARVIK_TOOLFIXTURE_H

#include "record/recordfiles.h"
#include "recordfixture.h"
#include "recordtool/recordtool.h"

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

Q_DECLARE_METATYPE(FixtureStep)

struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

inline ToolRun runTool(const QStringList& arguments)
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ToolRun run;
    run.status = RecordTool::run(arguments, &out, &err);
    run.out = QString::fromUtf8(out.data());
    run.err = QString::fromUtf8(err.data());
    return run;
}

namespace Fixture {

const uint32_t released = uint32_t(-1);

// A finger down at (100, 200), moved to 150, lifted: 0.5 s to 0.7 s of a 1 s record.
inline QVector<FixtureStep> swipe()
{
    return {
        {3, 0x39, 0, 500000, 0},  {3, 0x35, 100, 500000, 0}, {3, 0x36, 200, 500000, 0}, {1, 0x14a, 1, 500000, 0},
        {0, 0, 0, 500000, 0},     {3, 0x35, 150, 600000, 0}, {0, 0, 0, 600000, 0},      {3, 0x39, released, 700000, 0},
        {1, 0x14a, 0, 700000, 0}, {0, 0, 0, 700000, 0},
    };
}

// KEY_A pressed at 0.2 s and released at 0.3 s, from the keyboard (kind 1).
inline QVector<FixtureStep> keyPress()
{
    return {{1, 30, 1, 200000, 1}, {0, 0, 0, 200000, 1}, {1, 30, 0, 300000, 1}, {0, 0, 0, 300000, 1}};
}

// The swipe without its lift: the record ends with the finger down.
inline QVector<FixtureStep> fingerDown()
{
    return swipe().mid(0, 7);
}

} // namespace Fixture

// A temporary folder with the fixture records: swipe, key, fingerdown (each a pair), torn (a step
// file of 33 bytes beside its description), wrongtypes (a description whose values have the wrong
// JSON types), and a few more faults that verify finds.
class ToolWorld
{
public:
    ToolWorld()
    {
        keep(!writeRecordPair(dir(), QStringLiteral("swipe"), Fixture::swipe(), 1000000).isEmpty());
        keep(!writeRecordPair(dir(), QStringLiteral("key"), Fixture::keyPress(), 500000).isEmpty());
        keep(!writeRecordPair(dir(), QStringLiteral("fingerdown"), Fixture::fingerDown(), 1000000).isEmpty());
        keep(!writeRecordPair(dir(), QStringLiteral("torn"), Fixture::swipe(), 1000000).isEmpty());
        keep(writeBytes(path(QStringLiteral("torn.record")), encodeSteps(Fixture::swipe()).left(33)));
        QJsonObject wrong;
        wrong.insert(keyWidth, QStringLiteral("720"));
        wrong.insert(keyManualStops, 1);
        wrong.insert(keyDuration, 1.5);
        wrong.insert(keyName, QJsonArray());
        wrong.insert(keyRepeatTimes, 0);
        keep(!writeRecordPair(dir(), QStringLiteral("wrongtypes"), Fixture::swipe(), 1000000, wrong).isEmpty());

        // A step file without a description.
        keep(writeBytes(path(QStringLiteral("lone.record")), encodeSteps(Fixture::keyPress())));
        keep(writeBytes(path(QStringLiteral("notjson.record")), encodeSteps(Fixture::keyPress())));
        keep(writeBytes(path(QStringLiteral("notjson.config")), "{\"fileName\": "));
        // A pair copied elsewhere: "fileName" still names the old place.
        keep(!writeRecordPair(dir(), QStringLiteral("moved"), Fixture::keyPress(), 500000,
                              QJsonObject{{keyFileName, QStringLiteral("/nonexistent/moved.record")}})
                  .isEmpty());
        // Types and codes without a name, negative values and kinds.
        keep(!writeRecordPair(
                  dir(), QStringLiteral("odd"),
                  {{0x20, 5, uint32_t(-7), 0, uint32_t(-2)}, {3, 0x3e, 1, 1, 0}, {4, 4, 458756, 2, 1}, {0, 9, 0, 3, 0}},
                  10)
                  .isEmpty());
        QVector<FixtureStep> backwards = Fixture::swipe();
        backwards[5].stepId = 400000;
        backwards[6].stepId = 400000;
        keep(!writeRecordPair(dir(), QStringLiteral("backwards"), backwards, 1000000).isEmpty());
        keep(!writeRecordPair(dir(), QStringLiteral("late"), Fixture::swipe(), 600000).isEmpty());
        keep(!writeRecordPair(dir(), QStringLiteral("unclosed"), Fixture::swipe().mid(0, 9), 1000000).isEmpty());
        // Two fingers, the second selected last and lifted at 0.35 s; then a finger and a key from two
        // devices.
        // clang-format off
        keep(!writeRecordPair(dir(), QStringLiteral("twofingers"), {
            {3, 0x2f, 0, 100000, 0}, {3, 0x39, 10, 100000, 0}, {3, 0x35, 10, 100000, 0}, {3, 0x36, 20, 100000, 0},
            {1, 0x14a, 1, 100000, 0}, {0, 0, 0, 100000, 0},
            {3, 0x2f, 1, 200000, 0}, {3, 0x39, 11, 200000, 0}, {3, 0x35, 30, 200000, 0}, {3, 0x36, 40, 200000, 0},
            {0, 0, 0, 200000, 0},
            {3, 0x35, 35, 300000, 0}, {0, 0, 0, 300000, 0},
            {3, 0x39, Fixture::released, 350000, 0}, {0, 0, 0, 350000, 0},
        }, 400000).isEmpty());
        keep(!writeRecordPair(dir(), QStringLiteral("fingerandkey"), {
            {3, 0x39, 5, 100000, 0}, {1, 0x14a, 1, 100000, 0}, {0, 0, 0, 100000, 0},
            {1, 30, 1, 200000, 1}, {0, 0, 0, 200000, 1},
        }, 500000).isEmpty());
        // clang-format on
        keep(!writeRecordPair(dir(), QStringLiteral("speedy"), Fixture::keyPress(), 500000, QJsonObject{{"speed", 8}})
                  .isEmpty());
        keep(!writeRecordPair(dir(), QStringLiteral("relative"), Fixture::keyPress(), 500000,
                              QJsonObject{{keyFileName, QStringLiteral("relative.record")}})
                  .isEmpty());
    }

    // With the trailing "/".
    QString dir() const { return m_dir.path() + QLatin1Char('/'); }
    QString path(const QString& name) const { return dir() + name; }
    // Every "@" in the texts becomes the folder.
    QStringList expand(const QStringList& texts) const
    {
        QStringList expanded;
        for (const QString& text : texts)
            expanded << expand(text);
        return expanded;
    }
    QString expand(QString text) const { return text.replace(QLatin1Char('@'), dir()); }

    // False when a fixture record could not be written; the test checks it before it uses any.
    [[nodiscard]] bool written() const { return m_written; }

private:
    void keep(bool written) { m_written = m_written && written; }

    QTemporaryDir m_dir;
    bool m_written = true;
};

#endif // TARVIK_TOOLFIXTURE_H
