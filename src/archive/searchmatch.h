#pragma once

#include <QString>

#include "archive/sqlcondition.h"

// A typed search text as the statements compare it with the stored search
// texts (Item.Search, DocIndex.OCR): both sides folded by
// BVModule::SubStringReplace, the text a LIKE pattern ("%" and "_" stay
// wildcards). Texts stored by archives made before the folding dropped the
// typographic apostrophes and unified the quotes and dashes still hold those
// marks where the documents had them. So where the typed text holds an
// apostrophe, the stored text may hold typographic ones in its place (or
// none), and a typed dash or double quote matches any dash or double quote;
// those archives match as new ones do, without being rewritten. A text
// without such a mark compares the column as it stands.
//   "Garage"          -> Item.Search like '%garage%'
//   "guide de l'util" -> Item.Search like '%guide de l%util%'
//                        AND replace(...(Item.Search, char(8217), '')...) like '%guide de lutil%'
//   "2024–118"        -> Item.Search like '%2024_118%'
//                        AND replace(...(Item.Search, char(8211), '-')...) like '%2024-118%'
// The first test lets a row through only where the marks can stand, so the
// replacements run on the few rows that may match, not on every page text.
class SearchMatch
{
public:
    explicit SearchMatch(const QString &typed);

    // The text folds to nothing: it adds no condition.
    bool isEmpty() const { return m_folded.isEmpty(); }
    const QString &folded() const { return m_folded; }
    // The condition "`column` (an SQL column name) holds the text", its
    // patterns bound.
    SqlCondition like(const QString &column) const;

private:
    QString m_folded;
    QString m_loose; // the pattern of the first test; empty: no mark typed
    bool m_apostrophe = false;
    bool m_quote = false;
    bool m_dash = false;
};
