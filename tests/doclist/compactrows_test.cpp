#include <gtest/gtest.h>

#include <QLocale>

#include <functional>
#include <utility>

#include "archive/database.h"
#include "common/temparchive.h"
#include "doclist/bvlistbox_model.h"
#include "doclist/compactrows.h"
#include "doclist/docrow.h"
#include "doclist/listquery.h"

namespace {

using namespace DocRow;

// Appends the rows of `ids` to `rows` with `reader`, as a batch reads them.
void readInto(Database &db, const QVector<qint64> &ids, ListQuery::RowReader &reader, CompactRows &rows)
{
    const ListQuery::Statement st = ListQuery::rowsOf(ids);
    ASSERT_TRUE(db.SQLSelectEach(st.sql, st.values, [&](const RecordSet &r) {
        reader.read(r, rows);
        return true;
    }));
}

// The widths of the table are laid out over cell lengths taken without
// making the texts of every row: each length must be that of the text.
TEST(CompactRows, ALengthIsTheLengthOfTheCellsText)
{
    const QLocale fr(QLocale::French, QLocale::France);
    const char *const references[] = {"plain 123", "Café crème", "\xF0\x9F\x98\x80 rire", "bad \xFF\xFE bytes", ""};
    const double amounts[] = {0, -0.004, -1234.5, 1e12, 999.995};
    CompactRows rows(std::make_shared<const Forms::AmountFormat>(fr));
    const qint32 shared = rows.addText(QStringLiteral("Société Générale"));
    for (size_t i = 0; i < std::size(references); ++i) {
        CompactRows::Row &row = rows.append(qint64(i) * 1000 - 1, amounts[i]);
        row.texts[CompactRows::Company] = shared;
        row.referenceSize = qint32(qstrlen(references[i]));
        row.referenceAt = rows.addBytes(QByteArrayView(references[i], row.referenceSize));
    }
    for (size_t row = 0; row < rows.size(); ++row) {
        for (int cell = -1; cell <= CellsPerRow; ++cell)
            EXPECT_EQ(rows.cellLength(row, cell), rows.cell(row, cell).size()) << "row " << row << ", cell " << cell;
    }
    EXPECT_EQ(rows.cell(2, CellReference), QString::fromUtf8("\xF0\x9F\x98\x80 rire"));
    EXPECT_EQ(rows.cell(0, CellID), "-1");
}

// A reader finds the texts it met again by the run they were placed in: a
// run it fills after another, a copy of a run or the run a move left behind
// never gets a place of another run. Each run's rows read as a fresh
// reader's.
TEST(CompactRows, EachRunHoldsTheTextsOfItsOwnRows)
{
    const QLocale fr(QLocale::French, QLocale::France);
    const QDateTime now = QDateTime::currentDateTime();
    TempArchive a;
    QVector<ArchiveRecord> records;
    for (int i = 0; i < 12; ++i) {
        ArchiveRecord r;
        r.name = QStringLiteral("Société %1").arg(i % 5);
        r.category = i % 2 ? QStringLiteral("Énergie") : QStringLiteral("Banque");
        r.typ = i % 3 ? QStringLiteral("IN") : QStringLiteral("RE");
        r.itemDate = QStringLiteral("2024-03-%1").arg(1 + i % 4, 2, 10, QLatin1Char('0'));
        r.warranty = i % 2 == 0;
        r.toDel = i % 4 == 1;
        r.contractTyp = i % 4;
        records << r;
    }
    const QVector<qint64> ids = a.add(records);
    const QVector<qint64> first = ids.mid(0, 6), second = ids.mid(6);

    struct Case
    {
        const char *what;
        // Fills the runs it returns with `reader`, in turns.
        std::function<std::vector<CompactRows>(ListQuery::RowReader &)> fill;
        std::vector<QVector<qint64>> expected;
    };
    const auto make = [&](ListQuery::RowReader &reader) { return CompactRows(reader.amountFormat()); };
    const Case cases[] = {
        {"one run after the other",
         [&](ListQuery::RowReader &reader) {
             std::vector<CompactRows> runs;
             runs.push_back(make(reader));
             readInto(a.db, first, reader, runs.back());
             runs.push_back(make(reader));
             readInto(a.db, second, reader, runs.back());
             return runs;
         },
         {first, second}},
        {"a copy filled beside its original",
         [&](ListQuery::RowReader &reader) {
             std::vector<CompactRows> runs;
             runs.push_back(make(reader));
             readInto(a.db, first.mid(0, 3), reader, runs.back());
             CompactRows copy = runs.back();
             readInto(a.db, first.mid(3), reader, runs.back());
             readInto(a.db, second, reader, copy);
             runs.push_back(std::move(copy));
             return runs;
         },
         {first, first.mid(0, 3) + second}},
        {"the run a move left behind",
         [&](ListQuery::RowReader &reader) {
             std::vector<CompactRows> runs;
             CompactRows moved = make(reader);
             readInto(a.db, first, reader, moved);
             runs.push_back(std::move(moved));
             readInto(a.db, second, reader, moved);
             runs.push_back(std::move(moved));
             return runs;
         },
         {first, second}},
    };
    for (const Case &c : cases) {
        ListQuery::RowReader reader(now, fr);
        const std::vector<CompactRows> runs = c.fill(reader);
        ASSERT_EQ(runs.size(), c.expected.size()) << c.what;
        for (size_t run = 0; run < runs.size(); ++run) {
            ASSERT_EQ(runs[run].size(), size_t(c.expected[run].size())) << c.what;
            for (size_t row = 0; row < runs[run].size(); ++row) {
                ListQuery::RowReader fresh(now, fr);
                ListQuery::RowBlock alone;
                ASSERT_TRUE(ListQuery::readBlock(a.db, {c.expected[run][qsizetype(row)]}, fresh, {}, alone));
                ASSERT_EQ(alone.cells.size(), 1u);
                EXPECT_EQ(runs[run].cells(row), alone.cells[0]) << c.what << ", run " << run << ", row " << row;
            }
        }
    }
}

// A saved record's row is written cell by cell over a row the list holds
// as a compact one: the row becomes whole, the written cell changes and
// every other cell, the other rows and the sort read as before.
TEST(CompactRows, AWrittenRowKeepsItsOtherCells)
{
    CompactRows run;
    for (const auto &[name, id] : {std::pair{"b", 2}, {"d", 4}}) {
        CompactRows::Row &row = run.append(id, 12.5);
        row.texts[CompactRows::Company] = run.addText(QString::fromLatin1(name));
        row.texts[CompactRows::Folder] = run.addText(QStringLiteral("IN"));
    }
    BVListModel m;
    m.AddRow("x");
    m.setCell(0, CellCompany, "c");
    m.AddCompactRows(std::move(run));
    m.AddRow("y");
    m.setCell(3, CellCompany, "a");
    ASSERT_EQ(m.ListCount(), 4);
    const auto column = [&m](int cell) {
        QStringList texts;
        for (qint64 r = 0; r < m.ListCount(); ++r)
            texts << m.Cell(r, cell);
        return texts;
    };
    const CompactRows sameRun = [] {
        CompactRows again;
        again.append(4, 12.5);
        return again;
    }();
    EXPECT_EQ(column(CellCompany), (QStringList{"c", "b", "d", "a"}));
    m.setCell(1, CellCompany, "e");
    EXPECT_EQ(column(CellCompany), (QStringList{"c", "e", "d", "a"}));
    EXPECT_EQ(column(CellFolder), (QStringList{"x", "IN", "IN", "y"}));
    EXPECT_EQ(column(CellFolderCopy), (QStringList{"", "IN", "IN", ""}));
    EXPECT_EQ(column(CellID), (QStringList{"", "2", "4", ""}));
    EXPECT_EQ(m.Cell(1, CellAmount), sameRun.cell(0, CellAmount));
    EXPECT_EQ(m.TextLen[CellCompany], 1);
    EXPECT_EQ(m.TextLen[CellAmount], sameRun.cell(0, CellAmount).size());

    m.setSelected(2, true); // "d"
    m.Items.setColumnSortDirection(CellCompany, -1);
    m.Items.Sort(CellCompany);
    EXPECT_EQ(column(CellCompany), (QStringList{"e", "d", "c", "a"}));
    EXPECT_EQ(column(CellFolder), (QStringList{"IN", "IN", "x", "y"}));
    EXPECT_TRUE(m.Selected(1));
    EXPECT_EQ(m.SelCount(), 1);
}

} // namespace
