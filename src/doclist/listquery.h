#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "app/forms.h"
#include "archive/sqlcondition.h"
#include "doclist/compactrows.h"
#include "doclist/docrow.h"
#include "platform/result.h"

class Database;
class RecordSet;

// The query behind the document list: which records, in which order, one
// page at a time, and the row of list cells made from each record. Plain
// values in, plain values out; the window only applies them.
namespace ListQuery {

// The first page comes at once; later batches are read one after the
// other, and each tick of the loader's timer lists those read meanwhile, up
// to TickBatches of them: a tick stays short, and the ticks never hold up the
// reads.
constexpr qint64 FirstPage = 1250;
constexpr qint64 BatchSize = 1500;
constexpr qint64 TickBatches = 4;

// The active rows of the navigation list. `record` is the condition of the
// row marked as the record filter (empty: none is marked), `trash` tells
// that this row is the trash, `date` the condition of the row marked as the
// date filter (a plain boolean expression such as "strftime('%Y',ItemDate)=?";
// empty: all dates). The trash ignores the date filter.
struct Filters
{
    SqlCondition record;
    bool trash = false;
    SqlCondition date;
};

struct Input
{
    Filters filters;
    QString searchText;   // as typed; folded here
    bool fullText = false;
    QString sort;         // " order by ..." with an optional " DESC", or empty
};

struct Statement
{
    QString sql;
    QVariantList values;
};

// The WHERE condition: the record filter (the all-data condition when no row
// carries one, so the statement stays valid), the date filter unless
// in the trash, and the folded search text as a bound LIKE pattern
// (SearchMatch). A text that folds to nothing adds no condition; "%" and "_"
// stay wildcards.
//   metadata:  (Search like ?)                                   '%'+t+'%'
//   full text: (Item.Search like ?) OR (DocIndex.OCR like ?)     twice
SqlCondition condition(const Input &input);

// Whether the list looks into the page text: only a full-text search for a
// text that folds to something. Every other list reads the records' table
// alone.
//   full text, "vidange" -> true   full text, "'" -> false   metadata, "vidange" -> false
bool searchesPageText(const Input &input);

// The ordered IDs of every record the list shows: the condition, grouped by
// record in a full-text search (a record with several matching pages counts
// once), ordered by the sort and then by ID, so the order is total and the
// same on every run. The page text is joined only when there is a text to
// look for in it.
Statement idList(const Input &input);

// idList(input) over `ids` only: which of them the list shows, in its order.
// A record saved in place keeps its row when this gives back its neighbours
// and itself as the list holds them:
//   ids [7, 3, 9], 3 now filtered out -> [7, 9]
Statement idListAmong(const Input &input, const QVector<qint64> &ids);

// The list's columns of the given records, looked up by ID (at most a few
// thousand at a time; the first page and every batch take a slice of the
// ID list), in the order of `ids`; the IDs are bound as one JSON array.
Statement rowsOf(const QVector<qint64> &ids);

// The sort text with the ID appended as the last key:
//   " order by ItemDate DESC" -> " order by ItemDate DESC, ID"; "" -> " order by ID"
QString uniqueOrder(const QString &sort);

// The default sort by the settings: key 0 SaveDate, 1 ItemDate, 2 upper(Name),
// 3 upper(Info), 4 upper(Category), 5 Amount, with " DESC" when inverse;
// any other key gives "" (not even the direction).
QString defaultSort(int key, bool inverse);

// The sort of a heading click on column 0..8 (folder, company, reference,
// category, date, second date, amount, warranty end, contract date), " DESC"
// appended when descending; "" for any other column.
QString headerSort(qint64 column, bool descending);

// The cells of one list row (DocRow::Cell). `amount` keeps the stored
// number for the sums.
struct DocumentRow
{
    DocRow::Cells cells;
    double amount = 0;
    qint64 recordId = 0;

    const QString &id() const { return cells[DocRow::CellID]; }
    const QString &typ() const { return cells[DocRow::CellFolder]; }
    const QString &currency() const { return cells[DocRow::CellCurrency]; }
};

// Texts that repeat from row to row (folder codes, companies, categories,
// currencies), decoded once and placed once in each run of rows that shows
// them. A text lands in one of `places` places (a power of two) by its hash;
// a newcomer takes the place.
class SharedTexts
{
public:
    explicit SharedTexts(size_t places) : m_slots(places) {}
    // The place in `rows` of the text of `column`; CompactRows::Empty for "".
    qint32 place(const RecordSet &row, int column, CompactRows &rows);

private:
    // A short text's bytes sit in the slot itself: telling a known text from
    // a newcomer reads no other memory.
    static constexpr qsizetype InPlace = 40;
    struct Slot
    {
        QString text;
        qsizetype size = -1; // -1: not used yet
        char bytes[InPlace];
        QByteArray longer; // the bytes of a text longer than InPlace
        quint64 run = 0;   // the serial of the run of rows the text was last placed in
        qint32 place = CompactRows::Empty;
    };
    std::vector<Slot> m_slots;
};

// Appends the rows of rowsOf(), whose columns it reads by position, to a
// run of rows. `now` is the moment the reload started: a warranty runs while
// its end day lies after it, so one that ends today no longer runs. Short
// dates of repeated stored texts are formatted once.
class RowReader
{
public:
    explicit RowReader(const QDateTime &now, const QLocale &locale = QLocale());

    void read(const RecordSet &row, CompactRows &rows);
    // The amounts' format, shared by the runs this reader fills.
    const std::shared_ptr<const Forms::AmountFormat> &amountFormat() const { return m_amountFormat; }

private:
    // A text met before, and its place in the run of rows it was last placed in.
    struct Known
    {
        QString text;
        quint64 run = 0;
        qint32 place = CompactRows::Empty;
    };
    static qint32 place(Known &known, CompactRows &rows);
    struct Day
    {
        Known text; // short date, "" when the stored text is no date
        QDate date;
    };
    Day &day(const RecordSet &row, int column);

    QDate m_today;
    Forms::ShortDates m_dates;
    std::shared_ptr<const Forms::AmountFormat> m_amountFormat;
    // The days met so far, and where to find them: days of the years
    // 1900..2099 by their place in a 31-day month grid (a small table that
    // stays in the cache), other keys in the hash.
    std::vector<Day> m_dayList;
    std::vector<quint16> m_grid; // 1 + index in m_dayList, 0: not met yet
    QHash<int, qsizetype> m_days; // by yyyymmdd
    Day m_scratch;
    SharedTexts m_typs{64}, m_names{4096}, m_categories{512}, m_currencies{64};
    // "X", " " and the contract states "0" to "3".
    Known m_mark, m_noContractDate;
    std::array<Known, 4> m_states;
};

// Reads the ID list; false when the statement fails (nothing is reported).
bool readIDs(Database &db, const Statement &statement, QVector<qint64> &ids);

// Rows of the list as read off the window's thread, in list order: each
// record's cells (their texts made when asked for), stored amount (the
// selection sums add these, not the rounded text) and ID side by side, and
// the sums per currency of the records whose folder counts in totals.
struct RowBlock
{
    CompactRows cells;
    std::vector<double> amounts;
    std::vector<qint64> ids;
    QMap<QString, double> totals;
};

// Reads the rows of `ids` into `block` (what it held goes) in the order of
// `ids`; a record that is gone is left out. A folder code that is no key of `foldersWithTotals`
// counts in no total. False when the statement fails.
//   rows IN 10 EUR, WA 100 EUR, IN 7 USD; {IN: true, WA: false} -> totals {EUR: 10, USD: 7}
bool readBlock(Database &db, const QVector<qint64> &ids, RowReader &reader,
               const QMap<QString, bool> &foldersWithTotals, RowBlock &block);

// What a reload reads before the list shows anything: the ordered IDs of
// idList(input) and the rows of the first FirstPage of them; the
// connection's error when a statement fails.
struct FirstPageRead
{
    QVector<qint64> ids;
    RowBlock rows;
};
Result<FirstPageRead> readFirstPage(Database &db, const Input &input, RowReader &reader,
                                    const QMap<QString, bool> &foldersWithTotals);

// Touches every page of the records' table, as the list's batches may: a
// mapping warmed with it reads their rows in place. Only a table walk, not
// the records' texts.
void touchRecordPages(Database &db);

// The ID list read in two halves side by side, each on a connection and a
// processor of its own: the records up to a middle ID and those past it,
// each half in the list's order with its rows' sort keys, merged as SQLite
// orders them. Only where the merge orders as SQLite would: an
// AUTOINCREMENT key (every ID an integer), a UTF-8 file and a sort key of
// the BINARY collation; else a half is no use and the list is read whole.

// Sort keys as SQLite holds them (NULL, integer, real, text or blob), in
// the order they were added.
class SortKeys
{
public:
    void add(const RecordSet &row, int column);
    qsizetype size() const { return qsizetype(m_kinds.size()); }
    // <0, 0 or >0 as SQLite's BINARY collation orders key `i` of `a` and
    // key `j` of `b`: NULL first, then numbers by value, texts and blobs by
    // their bytes.
    static int compare(const SortKeys &a, qsizetype i, const SortKeys &b, qsizetype j);

private:
    std::vector<quint8> m_kinds;
    std::vector<qint64> m_values; // the integer, the real's bits, or the place of the bytes
    std::vector<qint32> m_sizes;
    QByteArray m_bytes;
};

struct IDHalf
{
    bool usable = false;  // read, of a list that can be merged
    bool descending = false;
    qint64 middle = 0;    // the lower half holds the IDs up to it
    QVector<qint64> ids;  // in the list's order
    SortKeys keys;        // the sort key of each
};
// The lower (or upper) half of idList(input); not usable when the list
// cannot be merged or a statement failed (reading it whole tells why).
IDHalf readIDHalf(Database &db, const Input &input, bool upper);
// Both halves' IDs in the list's order; false when the halves are of
// different middles or one is not usable.
bool mergeHalves(const IDHalf &lower, const IDHalf &upper, QVector<qint64> &ids);
// The two halves of one reload's ID list, read side by side on two
// connections (half 0 and half 1): the read that ends second merges them,
// or has the list read whole when they cannot be merged, and reads the
// first page. A read run again (after a writer, or to warm its connection)
// finds its place as it left it.
class SplitRead
{
public:
    struct Turn
    {
        bool firstPage = false; // this read goes on to the first page
        bool merged = false;    // with `ids`; else it reads the list whole
        QVector<qint64> ids;
    };
    // Reads the half and keeps it; no first page while the other half is
    // still out or once the other read took the merge, nor when a statement
    // was stopped (the read runs again).
    Turn readHalf(Database &db, int half, const Input &input);

private:
    std::mutex m_mutex;
    std::array<std::shared_ptr<const IDHalf>, 2> m_halves;
    int m_merger = -1;
};
// readFirstPage for an ID list already read.
Result<FirstPageRead> readFirstPageOf(Database &db, QVector<qint64> ids, RowReader &reader,
                                      const QMap<QString, bool> &foldersWithTotals);

// A batch read ahead for the list: the rows of `ids`, a slice of the ID
// list (records gone meanwhile left out); the connection's error when the
// statement fails.
Result<RowBlock> readBatch(Database &db, const QVector<qint64> &ids, RowReader &reader,
                           const QMap<QString, bool> &foldersWithTotals);

} // namespace ListQuery
