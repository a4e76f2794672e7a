// The record list's rows: the order of the listed records, which of them show and how much, and
// where each shown row starts, for lists of any length.
#include "ui/recordrows.h"

#include <QtTest/QtTest>

namespace {

using Shows = RecordRows::Shows;

const RecordRows::Geometry geometry{10, 68, 8};

QString pathOf(int index)
{
    return QStringLiteral("/records/R%1.config").arg(index);
}

// Rows R0 (top) to R<count - 1>, all whole.
RecordRows rowsOf(int count)
{
    RecordRows rows;
    for (int i = count - 1; i >= 0; --i)
        rows.insertTop(pathOf(i), Shows::Whole);
    return rows;
}

QStringList shownOf(const RecordRows& rows)
{
    QStringList shown;
    for (int i = 0; i < rows.shownCount(); ++i)
        shown << rows.shownAt(i);
    return shown;
}

} // namespace

class TestRecordRows : public QObject
{
    Q_OBJECT

private slots:
    void orderFollowsAddsRemovesAndRenames();
    void placesOfShownRows_data();
    void placesOfShownRows();
    void filterChangesOnlyWhatItChanges();
    void longListStaysConsistent();
};

void TestRecordRows::orderFollowsAddsRemovesAndRenames()
{
    RecordRows rows = rowsOf(3);
    QCOMPARE(rows.paths(), (QStringList{pathOf(0), pathOf(1), pathOf(2)}));
    rows.insertTop(pathOf(9), Shows::Whole);
    QCOMPARE(rows.paths().first(), pathOf(9));
    // A path listed already goes to the top once, never twice.
    rows.insertTop(pathOf(2), Shows::Whole);
    QCOMPARE(rows.paths(), (QStringList{pathOf(2), pathOf(9), pathOf(0), pathOf(1)}));
    rows.remove(pathOf(9));
    QCOMPARE(rows.paths(), (QStringList{pathOf(2), pathOf(0), pathOf(1)}));
    rows.rename(pathOf(0), pathOf(7));
    QCOMPARE(rows.paths(), (QStringList{pathOf(2), pathOf(7), pathOf(1)}));
    QVERIFY(!rows.contains(pathOf(0)));
    QCOMPARE(rows.shownIndexOf(pathOf(7)), 1);
    // Renamed onto a listed path: the row taken over goes.
    rows.rename(pathOf(7), pathOf(1));
    QCOMPARE(rows.paths(), (QStringList{pathOf(2), pathOf(1)}));
    rows.remove(QStringLiteral("/not/listed.config"));
    QCOMPARE(rows.count(), 2);
}

void TestRecordRows::placesOfShownRows_data()
{
    QTest::addColumn<QList<int>>("spacerOnly");
    QTest::addColumn<QList<int>>("nothing");
    QTest::addColumn<QList<int>>("tops");
    QTest::addColumn<int>("total");

    // Five rows, R0 at the top; rows start 10 px down, whole ones are 68 px, spacers 8.
    QTest::newRow("all whole") << QList<int>{} << QList<int>{} << QList<int>{10, 78, 146, 214, 282} << 340;
    QTest::newRow("one shows its spacer only")
        << QList<int>{1} << QList<int>{} << QList<int>{10, 78, 86, 154, 222} << 280;
    QTest::newRow("hidden rows take no room") << QList<int>{} << QList<int>{0, 3} << QList<int>{10, 78, 146} << 204;
    QTest::newRow("spacer only at the top and bottom")
        << QList<int>{0, 4} << QList<int>{2} << QList<int>{10, 18, 86, 154} << 152;
    QTest::newRow("nothing shows") << QList<int>{} << QList<int>{0, 1, 2, 3, 4} << QList<int>{} << 0;
}

void TestRecordRows::placesOfShownRows()
{
    QFETCH(QList<int>, spacerOnly);
    QFETCH(QList<int>, nothing);
    QFETCH(QList<int>, tops);
    QFETCH(int, total);

    RecordRows rows = rowsOf(5);
    for (int i : spacerOnly)
        QVERIFY(rows.setShows(pathOf(i), Shows::SpacerOnly));
    for (int i : nothing)
        QVERIFY(rows.setShows(pathOf(i), Shows::Nothing));

    QCOMPARE(rows.shownCount(), tops.size());
    QCOMPARE(rows.totalHeight(geometry), total);
    for (int i = 0; i < tops.size(); ++i) {
        QCOMPARE(rows.topOf(i, geometry), tops.at(i));
        const int height = rows.heightAt(i, geometry);
        QCOMPARE(height, rows.shownShowsAt(i) == Shows::SpacerOnly ? 8 : 68);
        // Every pixel of a row finds it; the row's own path finds its place.
        QCOMPARE(rows.shownIndexAt(tops.at(i), geometry), i);
        QCOMPARE(rows.shownIndexAt(tops.at(i) + height - 1, geometry), i);
        QCOMPARE(rows.shownIndexOf(rows.shownAt(i)), i);
        // A row meets a range that touches any of its pixels, and none that ends above or starts below.
        QVERIFY(rows.meets(i, tops.at(i) + height - 1, tops.at(i) + height + 500, geometry));
        QVERIFY(rows.meets(i, tops.at(i) - 500, tops.at(i), geometry));
        QVERIFY(!rows.meets(i, tops.at(i) + height, tops.at(i) + height + 500, geometry));
        QVERIFY(!rows.meets(i, tops.at(i) - 500, tops.at(i) - 1, geometry));
    }
    for (int i : nothing)
        QCOMPARE(rows.shownIndexOf(pathOf(i)), -1);
    QCOMPARE(rows.shownIndexAt(-100, geometry), tops.isEmpty() ? -1 : 0);
    QCOMPARE(rows.shownIndexAt(100000, geometry), tops.size() - 1);
    QCOMPARE(rows.wholePaths().size(), tops.size() - (tops.isEmpty() ? 0 : spacerOnly.size()));
}

void TestRecordRows::filterChangesOnlyWhatItChanges()
{
    RecordRows rows = rowsOf(6);
    auto evenOnly = [](const QString& path) {
        return path.mid(path.lastIndexOf('R') + 1).section('.', 0, 0).toInt() % 2 == 0 ? Shows::Whole : Shows::Nothing;
    };
    QVERIFY(rows.setEachShows(evenOnly));
    QCOMPARE(shownOf(rows), (QStringList{pathOf(0), pathOf(2), pathOf(4)}));
    QVERIFY(!rows.setEachShows(evenOnly));
    QVERIFY(!rows.setShows(pathOf(0), Shows::Whole));
    // A row added while others are filtered out goes to the top of what shows.
    rows.insertTop(pathOf(8), Shows::SpacerOnly);
    QCOMPARE(shownOf(rows).first(), pathOf(8));
    QCOMPARE(rows.topOf(1, geometry), geometry.top + 8);
    QCOMPARE(rows.count(), 7);
}

void TestRecordRows::longListStaysConsistent()
{
    // Adds at the top, removals anywhere and filters mixed, against a plain list of the same rows.
    RecordRows rows;
    QStringList expected;
    for (int i = 0; i < 5000; ++i) {
        rows.insertTop(pathOf(i), Shows::Whole);
        expected.prepend(pathOf(i));
        if (i % 7 == 3) {
            const QString gone = expected.takeAt((i * 31) % expected.size());
            rows.remove(gone);
        }
    }
    QCOMPARE(rows.paths(), expected);
    for (int i = 0; i < expected.size(); i += 3)
        rows.setShows(expected.at(i), Shows::Nothing);
    QStringList shown;
    for (int i = 0; i < expected.size(); ++i) {
        if (i % 3)
            shown << expected.at(i);
    }
    QCOMPARE(shownOf(rows), shown);
    for (int i = 0; i < shown.size(); i += 97) {
        QCOMPARE(rows.shownIndexOf(shown.at(i)), i);
        QCOMPARE(rows.shownIndexAt(rows.topOf(i, geometry) + 30, geometry), i);
    }
}

QTEST_APPLESS_MAIN(TestRecordRows)
#include "tst_recordrows.moc"
