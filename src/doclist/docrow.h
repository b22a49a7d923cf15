#pragma once

#include <QString>

#include <array>

// The cells of a document list row: 21 texts per record, of which cells 0 to
// 8 are also the list's columns 0 to 8 (what the headings name). Cells
// without a name stay empty.
namespace DocRow {

enum Cell : int {
    CellFolder = 0,         // folder code (Item.Typ)
    CellCompany = 1,
    CellReference = 2,
    CellCategory = 3,
    CellDate = 4,           // short date of the document
    CellDate2 = 5,          // short second date
    CellAmount = 6,         // "-###,###.00"
    CellWarrantyEnd = 7,    // short date, "" when the warranty has no end
    CellContractDate = 8,   // short date, " " for a contract without a date
    CellWarrantyRuns = 10,  // "X" while the warranty still runs
    CellHasWarranty = 11,   // "X"
    CellCurrency = 12,
    CellInTrash = 13,       // "X"
    CellContractState = 14, // "0" to "3"
    CellFolderCopy = 16,    // the folder code once more
    CellSaveDate = 19,      // Item.SaveDate as stored, what a batch change checks before it writes
    CellID = 20,            // record ID, decimal
};

constexpr int CellsPerRow = 21;
// The list's columns, cells 0 to 8.
constexpr int ListColumns = 9;

using Cells = std::array<QString, CellsPerRow>;

} // namespace DocRow
