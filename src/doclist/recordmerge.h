#pragma once

#include <QStringList>

#include <optional>

#include "doclist/recordmergestore.h"

// Merging records into one: the first survives; the pages (Scan rows) and
// extracted text (DocIndex rows) of the others move onto it, the others are
// deleted, and the survivor's pages are numbered again from 1 in the order
// their rows were stored. The survivor's own Item row is left as it is; the
// other records' fields go with their rows.
namespace RecordMerge {

// The plan for the record IDs of the selected rows in list order. A text
// that is not a positive number is skipped and a repeated ID taken once;
// nullopt when fewer than two records remain.
//   {"9", "5", "9", "2"} -> survivor 9, others {5, 2}
//   {"9", "x"}           -> nullopt
std::optional<Plan> plan(const QStringList &ids);

} // namespace RecordMerge
