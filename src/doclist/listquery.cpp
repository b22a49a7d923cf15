#include "doclist/listquery.h"

#include "app/forms.h"
#include "archive/database.h"
#include "archive/itemfilters.h"
#include "archive/searchmatch.h"
#include "archive/shownfield.h"

#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace ListQuery {

namespace {

// The columns a row needs, in the order RowReader reads them. Naming them
// (rather than "*") keeps the search text and the note out of memory.
enum Column { ID, Typ, Name, Info, Category, ItemDate, ItemDate2, Amount, Currency, Warranty, WarrantyTime, WRDate,
              ContractTyp, ContractDate, ToDel, SaveDate };
const QString &columnList()
{
    // A company or a reference of any size (an archive is a file from
    // outside) is cut by SQLite to what a row can show.
    static const QString list = QStringLiteral("Item.ID,Typ,") + ShownField::sql(u"Name", ShownField::Chars) + u','
                                + ShownField::sql(u"Info", ShownField::Chars)
                                + QStringLiteral(",Category,ItemDate,ItemDate2,Amount,Currency,Warranty,WarrantyTime,"
                                                 "WRDate,ContractTyp,ContractDate,ToDel,SaveDate");
    return list;
}

// The IDs of the records meeting `where` (and `columns` after each),
// grouped by record when the page text is joined (a record with several
// matching pages counts once), in the list's total order.
Statement selectIDs(const Input &input, const QString &where, const QVariantList &values,
                    const QString &columns = QStringLiteral("ID"))
{
    QString sql;
    if (searchesPageText(input)) {
        sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM Item LEFT OUTER JOIN DocIndex ON Item.ID=DocIndex.ItemID where ")
              + where + QStringLiteral(" group by ID");
    } else {
        // ID is the key: grouping by it would only cost time.
        sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM Item where ") + where;
    }
    return {sql + uniqueOrder(input.sort), values};
}

} // namespace

bool searchesPageText(const Input &input)
{
    // The join costs half the ID list's time again, so a full-text mode with
    // nothing to look for leaves it out.
    return input.fullText && !SearchMatch(input.searchText).isEmpty();
}

SqlCondition condition(const Input &input)
{
    SqlCondition where = input.filters.record.isEmpty() ? ItemFilters::allData() : input.filters.record;
    if (!input.filters.trash)
        where = where.And(input.filters.date);
    const SearchMatch match(input.searchText);
    if (!match.isEmpty()) {
        where = input.fullText
                    ? where.And(match.like(QStringLiteral("Item.Search")).Or(match.like(QStringLiteral("DocIndex.OCR"))))
                    : where.And(match.like(QStringLiteral("Search")));
    }
    return where;
}

Statement idList(const Input &input)
{
    const SqlCondition where = condition(input);
    return selectIDs(input, where.sql, where.values);
}

Statement idListAmong(const Input &input, const QVector<qint64> &ids)
{
    const SqlCondition where = condition(input);
    QVariantList values = where.values;
    values.append(SqlCondition::idArray(ids));
    return selectIDs(input, QStringLiteral("(") + where.sql + QStringLiteral(") AND Item.ID IN (SELECT value FROM json_each(?))"),
                     values);
}

Statement rowsOf(const QVector<qint64> &ids)
{
    // The IDs go in as one bound JSON array; walking it as the outer loop
    // gives the rows in the order of the slice, with no sort.
    return {QStringLiteral("SELECT ") + columnList()
                + QStringLiteral(" FROM json_each(?) AS j CROSS JOIN Item ON Item.ID=j.value"),
            {SqlCondition::idArray(ids)}};
}

QString uniqueOrder(const QString &sort)
{
    return sort.trimmed().isEmpty() ? QStringLiteral(" order by ID") : sort + QStringLiteral(", ID");
}

QString defaultSort(int key, bool inverse)
{
    static const char *const clauses[] = {" order by SaveDate", " order by ItemDate", " order by upper(Name)",
                                          " order by upper(Info)", " order by upper(Category)", " order by Amount"};
    if (key < 0 || key > 5)
        return {};
    QString clause = QString::fromLatin1(clauses[key]);
    if (inverse)
        clause += QStringLiteral(" DESC");
    return clause;
}

QString headerSort(qint64 column, bool descending)
{
    static const char *const clauses[] = {" order by Typ",      " order by upper(Name)", " order by upper(Info)",
                                          " order by upper(Category)", " order by ItemDate",    " order by ItemDate2",
                                          " order by Amount",   " order by WRDate",      " order by ContractDate"};
    if (column < 0 || column > 8)
        return {};
    QString clause = QString::fromLatin1(clauses[column]);
    if (descending)
        clause += QStringLiteral(" DESC");
    return clause;
}

RowReader::RowReader(const QDateTime &now, const QLocale &locale)
    : m_today(now.date()), m_dates(locale), m_amountFormat(std::make_shared<const Forms::AmountFormat>(locale))
{
    m_mark.text = QStringLiteral("X");
    m_noContractDate.text = QStringLiteral(" ");
    for (size_t state = 0; state < m_states.size(); ++state)
        m_states[state].text = QString::number(state);
}

qint32 RowReader::place(Known &known, CompactRows &rows)
{
    if (known.text.isEmpty())
        return CompactRows::Empty;
    if (known.run != rows.serial()) {
        known.run = rows.serial();
        known.place = rows.addText(known.text);
    }
    return known.place;
}

namespace {

char16_t charAt(QByteArrayView text, qsizetype at) { return char16_t(uchar(text[at])); }
char16_t charAt(QStringView text, qsizetype at) { return text[at].unicode(); }

// The day of a stored "yyyy-mm-dd" as the number yyyymmdd, -1 for any other text.
template <typename Text>
int dayKey(Text text)
{
    if (text.size() != 10 || charAt(text, 4) != u'-' || charAt(text, 7) != u'-')
        return -1;
    int key = 0;
    for (const int at : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char16_t c = charAt(text, at);
        if (c < u'0' || c > u'9')
            return -1;
        key = key * 10 + (c - u'0');
    }
    return key;
}

} // namespace

// Most rows share their days with others: each day is read and formatted
// once, found again by its digits.
RowReader::Day &RowReader::day(const RecordSet &row, int column)
{
    const QByteArrayView bytes = row.textBytes(column);
    QString stored;
    if (bytes.isNull())
        stored = row.text(column);
    const int key = bytes.isNull() ? dayKey(QStringView(stored)) : dayKey(bytes);
    quint16 *place = nullptr;
    if (key >= 0) {
        const int year = key / 10000, month = key / 100 % 100, dayOfMonth = key % 100;
        if (year >= 1900 && year <= 2099 && month >= 1 && month <= 12 && dayOfMonth >= 1 && dayOfMonth <= 31) {
            if (m_grid.empty())
                m_grid.resize(size_t(200 * 12 * 31), 0);
            place = &m_grid[size_t(((year - 1900) * 12 + month - 1) * 31 + dayOfMonth - 1)];
            if (*place != 0)
                return m_dayList[*place - 1];
        } else {
            const auto known = m_days.constFind(key);
            if (known != m_days.constEnd())
                return m_dayList[size_t(known.value())];
        }
    }
    if (!bytes.isNull())
        stored = QString::fromUtf8(bytes);
    Day day;
    if (stored.size() == 10) {
        day.date = Forms::fromSqlDate(stored);
        day.text.text = m_dates.text(day.date);
    }
    if (key < 0 || m_dayList.size() >= 0xFFFF) {
        m_scratch = day;
        return m_scratch;
    }
    m_dayList.push_back(day);
    if (place)
        *place = quint16(m_dayList.size());
    else
        m_days.insert(key, qsizetype(m_dayList.size() - 1));
    return m_dayList.back();
}

qint32 SharedTexts::place(const RecordSet &row, int column, CompactRows &rows)
{
    const QByteArrayView bytes = row.textBytes(column);
    if (bytes.isNull()) {
        const QString text = row.text(column);
        return text.isEmpty() ? CompactRows::Empty : rows.addText(text);
    }
    if (bytes.isEmpty())
        return CompactRows::Empty;
    // The place comes from the length and the first and last eight bytes:
    // enough to spread names, and the same cost for long texts.
    quint64 head = 0;
    quint64 tail = 0;
    const size_t size = size_t(bytes.size());
    std::memcpy(&head, bytes.data(), std::min<size_t>(size, 8));
    if (size > 8)
        std::memcpy(&tail, bytes.data() + size - std::min<size_t>(size - 8, 8), std::min<size_t>(size - 8, 8));
    const quint64 mixed = (head * 0x9E3779B97F4A7C15ull) ^ ((tail + size) * 0xC2B2AE3D27D4EB4Full);
    Slot &slot = m_slots[(mixed >> 32) & (m_slots.size() - 1)];
    const qsizetype length = bytes.size();
    const char *known = length <= InPlace ? slot.bytes : slot.longer.constData();
    if (slot.size != length || std::memcmp(known, bytes.data(), size_t(length)) != 0) {
        if (length <= InPlace) {
            std::memcpy(slot.bytes, bytes.data(), size_t(length));
            slot.longer.clear();
        } else {
            slot.longer = bytes.toByteArray();
        }
        slot.size = length;
        slot.text = QString::fromUtf8(bytes);
        slot.run = 0;
    }
    if (slot.run != rows.serial()) {
        slot.run = rows.serial();
        slot.place = rows.addText(slot.text);
    }
    return slot.place;
}

namespace {

// A text column's stored bytes kept with the row; another type as its text.
qsizetype keepBytes(const RecordSet &r, int column, CompactRows &rows, qint32 &size)
{
    QByteArrayView bytes = r.textBytes(column);
    QByteArray converted;
    if (bytes.isNull()) {
        converted = r.text(column).toUtf8();
        bytes = converted;
    }
    size = qint32(bytes.size());
    return rows.addBytes(bytes);
}

} // namespace

void RowReader::read(const RecordSet &r, CompactRows &rows)
{
    // A stored number read as such; a text (old archives) as storedAmount reads it.
    double stored = 0;
    const double amount =
        r.number(Amount, stored) ? (std::isfinite(stored) ? stored : 0) : Forms::storedAmount(r.value(Amount));
    CompactRows::Row &row = rows.append(r.integer(ID), amount);
    auto &t = row.texts;
    t[CompactRows::Folder] = m_typs.place(r, Typ, rows);
    t[CompactRows::Company] = m_names.place(r, Name, rows);
    row.referenceAt = keepBytes(r, Info, rows, row.referenceSize);
    t[CompactRows::Category] = m_categories.place(r, Category, rows);
    t[CompactRows::Date] = place(day(r, ItemDate).text, rows);
    t[CompactRows::Date2] = place(day(r, ItemDate2).text, rows);
    const qint64 contract = r.integer(ContractTyp);
    if (contract > 0) {
        t[CompactRows::ContractDate] = place(day(r, ContractDate).text, rows);
        if (t[CompactRows::ContractDate] == CompactRows::Empty)
            t[CompactRows::ContractDate] = place(m_noContractDate, rows);
    }
    if (r.integer(Warranty) != 0) {
        if (r.integer(WarrantyTime) == 0) {
            t[CompactRows::WarrantyRuns] = place(m_mark, rows);
        } else {
            Day &end = day(r, WRDate);
            t[CompactRows::WarrantyEnd] = place(end.text, rows);
            if (end.date.isValid() && end.date > m_today)
                t[CompactRows::WarrantyRuns] = place(m_mark, rows);
        }
        t[CompactRows::HasWarranty] = place(m_mark, rows);
    }
    t[CompactRows::Currency] = m_currencies.place(r, Currency, rows);
    if (r.integer(ToDel) != 0)
        t[CompactRows::InTrash] = place(m_mark, rows);
    t[CompactRows::ContractState] = contract >= 0 && contract < qint64(m_states.size())
                                        ? place(m_states[size_t(contract)], rows)
                                        : rows.addText(QString::number(contract));
    row.saveDateAt = keepBytes(r, SaveDate, rows, row.saveDateSize);
}

bool readIDs(Database &db, const Statement &statement, QVector<qint64> &ids)
{
    ids.clear();
    return db.SQLSelectIntegers(statement.sql, statement.values, ids);
}

Result<FirstPageRead> readFirstPage(Database &db, const Input &input, RowReader &reader,
                                    const QMap<QString, bool> &foldersWithTotals)
{
    FirstPageRead read;
    if (!readIDs(db, idList(input), read.ids)
        || !readBlock(db, read.ids.mid(0, FirstPage), reader, foldersWithTotals, read.rows))
        return Error{db.ErrorMessage(), db.ErrorCode()};
    return read;
}

namespace {

// The list's sort as one key: an expression, a column of Item when `column`
// is not empty. Nothing for a sort the halves cannot be merged by.
struct SortKey
{
    QString expression;
    QString column;
    bool descending = false;
};

std::optional<SortKey> sortKey(const QString &sort)
{
    if (sort.trimmed().isEmpty())
        return SortKey{QStringLiteral("ID"), QStringLiteral("ID"), false};
    static const QRegularExpression clause(QStringLiteral("^\\s*order by (?:upper\\((\\w+)\\)|(\\w+))( desc)?\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = clause.match(sort);
    if (!match.hasMatch())
        return std::nullopt;
    SortKey key;
    key.descending = match.hasCaptured(3);
    if (match.hasCaptured(1)) {
        // A function's value has the BINARY collation, whatever its column's.
        key.expression = QStringLiteral("upper(") + match.captured(1) + u')';
    } else {
        key.column = match.captured(2);
        key.expression = key.column;
    }
    return key;
}

// Whether halves of the list sorted by `key` merge as SQLite orders the
// whole: every ID an integer (the lower half's all below the upper's, so
// equal keys keep ID order), texts compared as the UTF-8 bytes they are, and
// a key of the BINARY collation.
bool mergeable(Database &db, const SortKey &key)
{
    const std::optional<Database::ColumnDeclaration> id = db.columnDeclaration(QStringLiteral("Item"), QStringLiteral("ID"));
    if (!id || !id->autoIncrement || !db.textIsUtf8())
        return false;
    if (key.column.isEmpty())
        return true;
    const std::optional<Database::ColumnDeclaration> column = db.columnDeclaration(QStringLiteral("Item"), key.column);
    return column && column->collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0;
}

enum KeyKind : quint8 { KeyNull, KeyInteger, KeyReal, KeyText, KeyBlob };

// SQLite's order of an integer and a real, exact over the whole range.
int compareIntegerReal(qint64 i, double r)
{
    if (r < -9223372036854775808.0)
        return 1;
    if (r >= 9223372036854775808.0)
        return -1;
    const auto whole = qint64(r);
    if (i != whole)
        return i < whole ? -1 : 1;
    const auto asReal = double(i);
    return asReal < r ? -1 : asReal > r ? 1 : 0;
}

} // namespace

void SortKeys::add(const RecordSet &row, int column)
{
    switch (row.kind(column)) {
    case RecordSet::Kind::Integer:
        m_kinds.push_back(KeyInteger);
        m_values.push_back(row.integer(column));
        m_sizes.push_back(0);
        return;
    case RecordSet::Kind::Real: {
        double value = 0;
        row.number(column, value);
        m_kinds.push_back(KeyReal);
        m_values.push_back(std::bit_cast<qint64>(value));
        m_sizes.push_back(0);
        return;
    }
    case RecordSet::Kind::Text:
    case RecordSet::Kind::Blob: {
        const QByteArrayView bytes = row.storedBytes(column);
        m_kinds.push_back(row.kind(column) == RecordSet::Kind::Text ? KeyText : KeyBlob);
        m_values.push_back(m_bytes.size());
        m_sizes.push_back(qint32(bytes.size()));
        m_bytes.append(bytes);
        return;
    }
    case RecordSet::Kind::Null:
        break;
    }
    m_kinds.push_back(KeyNull);
    m_values.push_back(0);
    m_sizes.push_back(0);
}

int SortKeys::compare(const SortKeys &a, qsizetype i, const SortKeys &b, qsizetype j)
{
    const quint8 kindA = a.m_kinds[size_t(i)];
    const quint8 kindB = b.m_kinds[size_t(j)];
    // Numbers are one class: NULL < numbers < texts < blobs.
    const auto rank = [](quint8 kind) -> quint8 { return kind == KeyReal ? quint8(KeyInteger) : kind; };
    if (rank(kindA) != rank(kindB))
        return rank(kindA) < rank(kindB) ? -1 : 1;
    const qint64 valueA = a.m_values[size_t(i)];
    const qint64 valueB = b.m_values[size_t(j)];
    switch (kindA) {
    case KeyNull:
        return 0;
    case KeyInteger:
        if (kindB == KeyInteger)
            return valueA < valueB ? -1 : valueA > valueB ? 1 : 0;
        return compareIntegerReal(valueA, std::bit_cast<double>(valueB));
    case KeyReal: {
        const auto realA = std::bit_cast<double>(valueA);
        if (kindB == KeyInteger)
            return -compareIntegerReal(valueB, realA);
        const auto realB = std::bit_cast<double>(valueB);
        return realA < realB ? -1 : realA > realB ? 1 : 0;
    }
    default: {
        const qint32 sizeA = a.m_sizes[size_t(i)];
        const qint32 sizeB = b.m_sizes[size_t(j)];
        const int order = std::memcmp(a.m_bytes.constData() + valueA, b.m_bytes.constData() + valueB,
                                      size_t(std::min(sizeA, sizeB)));
        if (order != 0)
            return order < 0 ? -1 : 1;
        return sizeA < sizeB ? -1 : sizeA > sizeB ? 1 : 0;
    }
    }
}

IDHalf readIDHalf(Database &db, const Input &input, bool upper)
{
    IDHalf half;
    const std::optional<SortKey> key = sortKey(input.sort);
    if (!key || !mergeable(db, *key))
        return half;
    half.descending = key->descending;
    // The middle of the IDs in use, from the key's two ends (each its own
    // query: SQLite reads one end of the key for a lone min() or max(), and
    // every row for both in one).
    qint64 lowest = 0;
    qint64 highest = 0;
    if (!db.SQLSelectEach(QStringLiteral("SELECT (SELECT min(ID) FROM Item),(SELECT max(ID) FROM Item)"), {}, [&](const RecordSet &r) {
            lowest = r.integer(0);
            highest = r.integer(1);
            return true;
        }))
        return half;
    half.middle = qint64(quint64(lowest) + (quint64(highest) - quint64(lowest)) / 2);
    const SqlCondition where = condition(input);
    QVariantList values = where.values;
    values.append(half.middle);
    const Statement statement
        = selectIDs(input, QStringLiteral("(") + where.sql + (upper ? QStringLiteral(") AND Item.ID > ?") : QStringLiteral(") AND Item.ID <= ?")),
                    values, QStringLiteral("ID,") + key->expression);
    half.usable = db.SQLSelectEach(statement.sql, statement.values, [&](const RecordSet &r) {
        half.ids.append(r.integer(0));
        half.keys.add(r, 1);
        return true;
    });
    return half;
}

bool mergeHalves(const IDHalf &lower, const IDHalf &upper, QVector<qint64> &ids)
{
    ids.clear();
    if (!lower.usable || !upper.usable || lower.middle != upper.middle || lower.descending != upper.descending)
        return false;
    ids.reserve(lower.ids.size() + upper.ids.size());
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < lower.ids.size() && j < upper.ids.size()) {
        int order = SortKeys::compare(lower.keys, i, upper.keys, j);
        if (lower.descending)
            order = -order;
        // Equal keys go in ID order: the lower half's IDs come first.
        if (order <= 0)
            ids.append(lower.ids.at(i++));
        else
            ids.append(upper.ids.at(j++));
    }
    ids.append(QVector<qint64>(lower.ids.begin() + i, lower.ids.end()));
    ids.append(QVector<qint64>(upper.ids.begin() + j, upper.ids.end()));
    return true;
}

SplitRead::Turn SplitRead::readHalf(Database &db, int half, const Input &input)
{
    Turn turn;
    const auto mine = std::make_shared<const IDHalf>(readIDHalf(db, input, half == 1));
    if (db.wasInterrupted())
        return turn;
    std::shared_ptr<const IDHalf> other;
    {
        std::lock_guard lock(m_mutex);
        m_halves[size_t(half)] = mine;
        other = m_halves[size_t(1 - half)];
        if (!other || (m_merger != -1 && m_merger != half))
            return turn;
        m_merger = half;
    }
    turn.firstPage = true;
    turn.merged = half == 0 ? mergeHalves(*mine, *other, turn.ids) : mergeHalves(*other, *mine, turn.ids);
    return turn;
}

Result<FirstPageRead> readFirstPageOf(Database &db, QVector<qint64> ids, RowReader &reader,
                                      const QMap<QString, bool> &foldersWithTotals)
{
    FirstPageRead read;
    read.ids = std::move(ids);
    if (!readBlock(db, read.ids.mid(0, FirstPage), reader, foldersWithTotals, read.rows))
        return Error{db.ErrorMessage(), db.ErrorCode()};
    return read;
}

void touchRecordPages(Database &db)
{
    // The table itself, never a smaller index an archive may hold: the
    // batches look their rows up in the table.
    QVector<qint64> count;
    db.SQLSelectIntegers(QStringLiteral("SELECT count(*) FROM Item NOT INDEXED"), {}, count);
}

Result<RowBlock> readBatch(Database &db, const QVector<qint64> &ids, RowReader &reader,
                           const QMap<QString, bool> &foldersWithTotals)
{
    RowBlock rows;
    if (!readBlock(db, ids, reader, foldersWithTotals, rows))
        return Error{db.ErrorMessage(), db.ErrorCode()};
    return rows;
}

namespace {

// The sums per currency of the rows whose folder counts in totals, added in
// row order as the rows' texts would be. The folder and currency of a row
// are places among the run's texts: each place is looked up once.
QMap<QString, double> totalsOf(const CompactRows &rows, const QMap<QString, bool> &foldersWithTotals)
{
    QMap<QString, double> totals;
    const QString none;
    const auto textAt = [&](qint32 place) -> const QString & {
        return place == CompactRows::Empty ? none : rows.text(place);
    };
    // By place + 1 (0 is the empty text): -1 not looked up yet, else whether
    // the folder counts, and for a currency the entry of totals.
    std::vector<qint8> counts(size_t(rows.textCount()) + 1, -1);
    std::vector<double *> sums(size_t(rows.textCount()) + 1, nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        const CompactRows::Row &row = rows.row(i);
        const size_t folder = size_t(row.texts[CompactRows::Folder] + 1);
        if (counts[folder] < 0)
            counts[folder] = foldersWithTotals.value(textAt(row.texts[CompactRows::Folder]), false) ? 1 : 0;
        if (counts[folder] == 0)
            continue;
        const size_t currency = size_t(row.texts[CompactRows::Currency] + 1);
        if (!sums[currency])
            sums[currency] = &totals[textAt(row.texts[CompactRows::Currency])];
        *sums[currency] += row.amount;
    }
    return totals;
}

} // namespace

bool readBlock(Database &db, const QVector<qint64> &ids, RowReader &reader,
               const QMap<QString, bool> &foldersWithTotals, RowBlock &block)
{
    if (ids.isEmpty())
        return true;
    CompactRows rows(reader.amountFormat());
    // Rows come in the order of `ids`, without those that are gone; the
    // check keeps the order right whatever plan SQLite picks.
    bool inOrder = true;
    qsizetype next = 0;
    const Statement statement = rowsOf(ids);
    const bool ok = db.SQLSelectEach(statement.sql, statement.values, [&](const RecordSet &r) {
        const qint64 id = r.integer(ID);
        while (next < ids.size() && ids.at(next) != id)
            ++next;
        if (next == ids.size())
            inOrder = false;
        else
            ++next;
        reader.read(r, rows);
        return true;
    });
    if (!ok)
        return false;
    if (!inOrder) {
        QHash<qint64, qsizetype> place;
        for (qsizetype i = 0; i < ids.size(); ++i)
            place.insert(ids.at(i), i);
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return place.value(rows.row(a).id) < place.value(rows.row(b).id); });
        rows.reorder(order);
    }
    RowBlock read;
    read.amounts.reserve(rows.size());
    read.ids.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        read.amounts.push_back(rows.row(i).amount);
        read.ids.push_back(rows.row(i).id);
    }
    read.totals = totalsOf(rows, foldersWithTotals);
    read.cells = std::move(rows);
    block = std::move(read);
    return true;
}

} // namespace ListQuery
