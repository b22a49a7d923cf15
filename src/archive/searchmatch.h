#pragma once

#include <QString>

#include "archive/sqlcondition.h"

// A typed search text as the statements compare it with the stored search
// texts (Item.Search, DocIndex.OCR): both sides folded by
// BVModule::SubStringReplace, the text a LIKE pattern ("%" and "_" stay
// wildcards). Texts stored by archives made before the folding dropped the
// typographic apostrophes and unified the quotes and dashes still hold those
// marks; where the typed text holds such a mark, the stored side is brought
// to the folded form inside the statement, so those archives match as new
// ones do without being rewritten. Texts without such a mark compare the
// column as it stands.
//   "Garage"          -> Item.Search like '%garage%'
//   "guide de l'util" -> replace(...(Item.Search, char(8217), '')...) like '%guide de lutil%'
//   "2024–118"        -> replace(...(Item.Search, char(8211), '-')...) like '%2024-118%'
class SearchMatch
{
public:
    explicit SearchMatch(const QString &typed);

    // The text folds to nothing: it adds no condition.
    bool isEmpty() const { return m_folded.isEmpty(); }
    const QString &folded() const { return m_folded; }
    // "%" + folded + "%".
    QString pattern() const;
    // The stored side of the comparison for `column` (an SQL column name).
    QString stored(const QString &column) const;
    // "<stored side> like ?" with the pattern bound.
    SqlCondition like(const QString &column) const;

private:
    QString m_folded;
    bool m_apostrophe = false;
    bool m_quote = false;
    bool m_dash = false;
};
