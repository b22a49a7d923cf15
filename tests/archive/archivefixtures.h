#pragma once

#include <QString>

// Small archive files of every schema generation the application has known,
// written from their table layouts so the upgrade paths run on real files.
// Each archive holds the same two records, their pages and (from V 3.0)
// their text rows, plus the five built-in folders and one user folder:
//   record 1: IN, "Garage Müller", "F-1001", category "Auto", 2019-11-15,
//             1234.5 CHF, warranty 3 months, tags "pneus</tags>hiver" where
//             the layout has Tags, one PDF page whose Typ is empty;
//   record 2: DO, "Assurance l'Étoile", 2020-02-01, -12 EUR, no warranty,
//             ToDel NULL, one JPEG page, contract state 2 to 2021-03-31 where
//             the layout has contracts.
namespace ArchiveFixtures {

enum class Kind {
    V13,           // Version tag "KartovexDB V 1.3": no contracts, no Total/Color, no DocIndex
    V14,           // "KartovexDB V 1.4": contracts, Book.Total as the words True/False
    V30,           // "KartovexDB V 3.0" with a "DBLastChange=3700000000" row
    V30NoStamp,    // the same without the DBLastChange row
    V30EmptyStamp, // the same with "DBLastChange=" and nothing after it
    V401,          // Config "4.0.1": Tags at the end of Item, no ItemDate2, no indexes
    V402,          // Config "4.0.2": ItemDate2 and the indexes added
    V41,           // the current layout, "4.1"
    V50,           // a future "5.0" file with a table this version does not know
    Empty,         // a file of zero bytes
    Text,          // a plain text file
};

// Writes the file of `kind` at `path` (which must not exist).
void write(Kind kind, const QString &path);

// The stamp held by the V30 fixture's Version row.
constexpr qint64 kLegacyStamp = 3700000000;

} // namespace ArchiveFixtures
