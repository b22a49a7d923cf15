#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "app/forms.h"
#include "doclist/docrow.h"

// A run of document list rows as they are read and kept: each row's ID and
// stored amount as numbers, its repeated cells (folder, company, category,
// currency, days, marks) as places in texts the run's rows share, and its
// reference and save date as their stored bytes. Rows arrive by the
// thousand and only a screenful is drawn: the text of a cell is made when it
// is asked for (DocRow::Cell), the same text the row's cells held when they
// were made on arrival.
//   row {ID 17, amount -1234.5, folder -> text "IN", reference bytes " ref "}
//     cell(CellID) "17", cell(CellAmount) "-1 234,50" (fr_FR),
//     cell(CellFolder) and cell(CellFolderCopy) "IN", cell(CellReference) " ref ",
//     cell(CellInTrash) "" (no place), cell(9) "", cell(21) ""
// A run is filled by one reader, then only read; texts placed in a run are
// found again by the run's serial (a copy gets a new one, and so does a run
// moved from, left empty with its format: a reader never takes a place of
// another run).
class CompactRows
{
public:
    // The cells kept as a place in the shared texts.
    enum Shared : int {
        Folder, Company, Category, Date, Date2, WarrantyEnd, ContractDate, WarrantyRuns, HasWarranty, Currency,
        InTrash, ContractState, SharedCount
    };
    // The place of an empty cell.
    static constexpr qint32 Empty = -1;

    struct Row
    {
        qint64 id = 0;
        double amount = 0;
        std::array<qint32, SharedCount> texts;
        // Where the stored bytes lie in the run's bytes.
        qsizetype referenceAt = 0;
        qsizetype saveDateAt = 0;
        qint32 referenceSize = 0;
        qint32 saveDateSize = 0;
    };

    explicit CompactRows(std::shared_ptr<const Forms::AmountFormat> amounts = nullptr);
    CompactRows(const CompactRows &other);
    CompactRows(CompactRows &&other) noexcept;
    CompactRows &operator=(const CompactRows &other);
    CompactRows &operator=(CompactRows &&other) noexcept;

    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    quint64 serial() const { return m_serial; }
    const Row &row(size_t row) const { return m_rows[row]; }

    // The text of one cell; "" for a cell without a name or outside 0..20.
    QString cell(size_t row, int cell) const;
    // Its length, without making a shared text again.
    qsizetype cellLength(size_t row, int cell) const;
    // Every cell of a row.
    DocRow::Cells cells(size_t row) const;
    DocRow::Cells operator[](size_t row) const { return cells(row); }

    // Walks the rows as their cells.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = DocRow::Cells;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = DocRow::Cells;
        const_iterator(const CompactRows *rows, size_t at) : m_rows(rows), m_at(at) {}
        DocRow::Cells operator*() const { return m_rows->cells(m_at); }
        const_iterator &operator++() { ++m_at; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++m_at; return was; }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator &other) const { return m_at != other.m_at; }

    private:
        const CompactRows *m_rows;
        size_t m_at;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_rows.size()}; }

    // --- making rows (the reader)
    // A new row with every shared cell empty and no bytes.
    Row &append(qint64 id, double amount);
    // A text the rows may share; its place.
    qint32 addText(const QString &text);
    const QString &text(qint32 place) const { return m_texts[size_t(place)]; }
    qsizetype textCount() const { return qsizetype(m_texts.size()); }
    // Stored bytes kept for a row; where they lie.
    qsizetype addBytes(QByteArrayView bytes);
    // The rows in a new order: row i becomes the row at order[i].
    void reorder(const std::vector<size_t> &order);

private:
    static quint64 nextSerial();

    quint64 m_serial;
    std::vector<Row> m_rows;
    std::vector<QString> m_texts;
    QByteArray m_bytes;
    std::shared_ptr<const Forms::AmountFormat> m_amounts;
};
