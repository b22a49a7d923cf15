/*
 * Stores rows compactly and builds their DocRow texts when asked. Each Row holds an ID, an amount,
 * offsets into one shared byte buffer for reference and save date, and indices into a shared text
 * table for the other cells; kMade maps each DocRow cell to its source. Every new, copied or
 * moved-from set takes a fresh serial from a global atomic counter, and a move hands the old
 * serial to its target. append returns the new row for filling; addText and addBytes return where
 * the value went.
 */
#include "doclist/compactrows.h"

#include <atomic>
#include <utility>

namespace {

using namespace DocRow;

// What each cell is made of: a shared text, or one of these.
enum Made : int { NoText = -1, Reference = -2, Amount = -3, SaveDate = -4, ID = -5 };

// A non-negative entry is the slot in Row::texts that cell reads, a negative one a Made kind; the
// Folder slot serves two cells.
constexpr std::array<int, CellsPerRow> kMade{
    CompactRows::Folder,       CompactRows::Company,      Reference,
    CompactRows::Category,     CompactRows::Date,         CompactRows::Date2,
    Amount,                    CompactRows::WarrantyEnd,  CompactRows::ContractDate,
    NoText,                    CompactRows::WarrantyRuns, CompactRows::HasWarranty,
    CompactRows::Currency,     CompactRows::InTrash,      CompactRows::ContractState,
    NoText,                    CompactRows::Folder,       NoText,
    NoText,                    SaveDate,                  ID,
};
static_assert(kMade[CellFolderCopy] == CompactRows::Folder && kMade[CellSaveDate] == SaveDate && kMade[CellID] == ID);

// The decimal text of a record ID, as QString::number gives it, without
// going through the locale machinery.
QString idText(qint64 id)
{
    // The digit loop below only handles values of zero or more.
    if (id < 0)
        return QString::number(id);
    // Digits fill from the end: 407 writes 7, 0, 4 backwards, leaving at 17 and a length of 3.
    char16_t digits[20];
    int at = 20;
    do {
        digits[--at] = char16_t(u'0' + id % 10);
        id /= 10;
    } while (id > 0);
    return QString(reinterpret_cast<const QChar *>(digits + at), 20 - at);
}

const Forms::AmountFormat &defaultAmounts()
{
    // One default format shared by every set made without one.
    static const Forms::AmountFormat format;
    return format;
}

} // namespace

CompactRows::CompactRows(std::shared_ptr<const Forms::AmountFormat> amounts)
    : m_serial(nextSerial()), m_amounts(std::move(amounts))
{
}

CompactRows::CompactRows(const CompactRows &other)
    : m_serial(nextSerial()), m_rows(other.m_rows), m_texts(other.m_texts), m_bytes(other.m_bytes),
      m_amounts(other.m_amounts)
{
}

CompactRows::CompactRows(CompactRows &&other) noexcept
    : m_serial(std::exchange(other.m_serial, nextSerial())), m_rows(std::move(other.m_rows)),
      m_texts(std::move(other.m_texts)), m_bytes(std::move(other.m_bytes)), m_amounts(other.m_amounts)
{
    other.m_rows.clear();
    other.m_texts.clear();
    other.m_bytes.clear();
}

CompactRows &CompactRows::operator=(const CompactRows &other)
{
    // Copies, then moves in, so the copy's fresh serial replaces this one's; self-assignment does
    // nothing.
    if (this != &other)
        *this = CompactRows(other);
    return *this;
}

CompactRows &CompactRows::operator=(CompactRows &&other) noexcept
{
    if (this != &other) {
        m_serial = std::exchange(other.m_serial, nextSerial());
        m_rows = std::move(other.m_rows);
        m_texts = std::move(other.m_texts);
        m_bytes = std::move(other.m_bytes);
        m_amounts = other.m_amounts;
        other.m_rows.clear();
        other.m_texts.clear();
        other.m_bytes.clear();
    }
    return *this;
}

quint64 CompactRows::nextSerial()
{
    static std::atomic<quint64> serials{0};
    return ++serials;
}

QString CompactRows::cell(size_t row, int cell) const
{
    // An out-of-range row or cell gives an empty string.
    if (row >= m_rows.size() || cell < 0 || cell >= CellsPerRow)
        return {};
    const Row &r = m_rows[row];
    switch (const int made = kMade[size_t(cell)]) {
    case NoText:
        return {};
    case Reference:
        return QString::fromUtf8(m_bytes.constData() + r.referenceAt, r.referenceSize);
    case Amount:
        // The set's own amount format, or the shared default when it has none.
        return (m_amounts ? *m_amounts : defaultAmounts()).display(r.amount);
    case SaveDate:
        return QString::fromUtf8(m_bytes.constData() + r.saveDateAt, r.saveDateSize);
    case ID:
        return idText(r.id);
    default:
        // Empty marks a missing text; any other value indexes m_texts.
        return r.texts[size_t(made)] == Empty ? QString() : m_texts[size_t(r.texts[size_t(made)])];
    }
}

qsizetype CompactRows::cellLength(size_t row, int cell) const
{
    if (row >= m_rows.size() || cell < 0 || cell >= CellsPerRow)
        return 0;
    const Row &r = m_rows[row];
    const int made = kMade[size_t(cell)];
    if (made >= 0)
        return r.texts[size_t(made)] == Empty ? 0 : m_texts[size_t(r.texts[size_t(made)])].size();
    // An all-ASCII reference is measured by its byte count, so "AB-12" gives 5 without decoding;
    // any byte of 0x80 or more falls back to decoding.
    if (made == Reference) {
        // Plain ASCII is one character a byte; anything else is decoded.
        const char *bytes = m_bytes.constData() + r.referenceAt;
        for (qint32 i = 0; i < r.referenceSize; ++i) {
            if (uchar(bytes[i]) >= 0x80)
                return this->cell(row, cell).size();
        }
        return r.referenceSize;
    }
    // Amount, save date and ID are built in order to measure them.
    return this->cell(row, cell).size();
}

DocRow::Cells CompactRows::cells(size_t row) const
{
    DocRow::Cells cells;
    for (int c = 0; c < CellsPerRow; ++c)
        cells[size_t(c)] = cell(row, c);
    return cells;
}

CompactRows::Row &CompactRows::append(qint64 id, double amount)
{
    Row &row = m_rows.emplace_back();
    row.id = id;
    row.amount = amount;
    // Every text slot starts Empty, so cells never filled read as empty strings.
    row.texts.fill(Empty);
    return row;
}

qint32 CompactRows::addText(const QString &text)
{
    m_texts.push_back(text);
    // Every call appends, even for a repeated text; the returned index is the new entry.
    return qint32(m_texts.size() - 1);
}

qsizetype CompactRows::addBytes(QByteArrayView bytes)
{
    const qsizetype at = m_bytes.size();
    m_bytes.append(bytes);
    return at;
}

// Order {2,0,1} puts old row 2 first; each index must be below the row count, and a repeated index
// copies that row twice. Texts and bytes stay in place.
void CompactRows::reorder(const std::vector<size_t> &order)
{
    std::vector<Row> rows;
    rows.reserve(order.size());
    for (const size_t i : order)
        rows.push_back(m_rows[i]);
    m_rows = std::move(rows);
}
