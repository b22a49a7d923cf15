/*
 * Turns a typed search text into a LIKE condition that also matches texts stored before
 * typographic marks were folded. The constructor folds the text once and, when it holds an
 * apostrophe, double quote or dash, builds a looser pattern; like() then emits either one test, or
 * the loose test ANDed with a test on the column with those marks replaced.
 */
#include "archive/searchmatch.h"

#include "app/bvmodule.h"

#include <algorithm>
#include <iterator>

namespace {

// The marks that older archives stored unfolded, by the form they fold to.
constexpr int kApostrophes[] = {0x2019, 0x2018, 0x02BC, 0x201A, 0x201B};
constexpr int kQuotes[] = {0x201C, 0x201D, 0x00AB, 0x00BB, 0x201E, 0x201F, 0x2039, 0x203A};
constexpr int kDashes[] = {0x2013, 0x2014, 0x2010, 0x2011, 0x2012, 0x2015, 0x2212};

bool isApostrophe(QChar c)
{
    // The ASCII apostrophe counts too; c.unicode() is compared with each listed code point.
    return c == u'\'' || std::find(std::begin(kApostrophes), std::end(kApostrophes), c.unicode()) != std::end(kApostrophes);
}

template <size_t N>
QString replaced(QString expression, const int (&marks)[N], const QString &form)
{
    // Each mark wraps one more replace() around the expression, the first mark innermost.
    for (const int mark : marks)
        expression = QStringLiteral("replace(%1,char(%2),%3)").arg(expression).arg(mark).arg(form);
    return expression;
}

QString contains(const QString &text) { return QLatin1Char('%') + text + QLatin1Char('%'); }

} // namespace

SearchMatch::SearchMatch(const QString &typed) : m_folded(BVModule::SubStringReplace(typed))
{
    // Apostrophes are checked on the raw text because folding drops them; quotes and dashes are
    // checked on the folded one.
    m_apostrophe = std::any_of(typed.begin(), typed.end(), isApostrophe);
    m_quote = m_folded.contains(u'"');
    m_dash = m_folded.contains(u'-');
    if (!m_apostrophe && !m_quote && !m_dash)
        return;
    // An apostrophe stops the folding's pairs and is dropped, so the parts
    // between apostrophes fold on their own to the pieces of the whole.
    QStringList parts;
    QString part;
    for (const QChar c : typed) {
        if (isApostrophe(c)) {
            parts.append(BVModule::SubStringReplace(part));
            part.clear();
        } else {
            part.append(c);
        }
    }
    parts.append(BVModule::SubStringReplace(part));
    m_loose = parts.join(u'%');
    // '_' matches any one character, so a folded quote or dash lets any single stored mark
    // through.
    m_loose.replace(u'"', u'_').replace(u'-', u'_');
}

SqlCondition SearchMatch::like(const QString &column) const
{
    if (m_loose.isEmpty())
        return SqlCondition(column + QStringLiteral(" like ?"), {contains(m_folded)});
    QString stored = column;
    if (m_apostrophe)
        stored = replaced(stored, kApostrophes, QStringLiteral("''"));
    if (m_quote)
        stored = replaced(stored, kQuotes, QStringLiteral("'\"'"));
    if (m_dash)
        stored = replaced(stored, kDashes, QStringLiteral("'-'"));
    // The loose pattern is bound first, matching the order of the two placeholders.
    return SqlCondition(column + QStringLiteral(" like ? AND ") + stored + QStringLiteral(" like ?"),
                        {contains(m_loose), contains(m_folded)});
}
