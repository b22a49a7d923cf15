#include "archive/searchmatch.h"

#include "app/bvmodule.h"

#include <algorithm>
#include <iterator>

namespace {

// The marks that older archives stored unfolded, by the form they fold to.
constexpr int kApostrophes[] = {0x2019, 0x2018, 0x02BC, 0x201A, 0x201B};
constexpr int kQuotes[] = {0x201C, 0x201D, 0x00AB, 0x00BB, 0x201E, 0x201F, 0x2039, 0x203A};
constexpr int kDashes[] = {0x2013, 0x2014, 0x2010, 0x2011, 0x2012, 0x2015, 0x2212};

template <size_t N>
QString replaced(QString expression, const int (&marks)[N], const QString &form)
{
    for (const int mark : marks)
        expression = QStringLiteral("replace(%1,char(%2),%3)").arg(expression).arg(mark).arg(form);
    return expression;
}

} // namespace

SearchMatch::SearchMatch(const QString &typed) : m_folded(BVModule::SubStringReplace(typed))
{
    for (const QChar c : typed) {
        const int code = c.unicode();
        if (code == u'\'' || std::find(std::begin(kApostrophes), std::end(kApostrophes), code) != std::end(kApostrophes))
            m_apostrophe = true;
    }
    m_quote = m_folded.contains(u'"');
    m_dash = m_folded.contains(u'-');
}

QString SearchMatch::pattern() const { return QLatin1Char('%') + m_folded + QLatin1Char('%'); }

QString SearchMatch::stored(const QString &column) const
{
    QString expression = column;
    if (m_apostrophe)
        expression = replaced(expression, kApostrophes, QStringLiteral("''"));
    if (m_quote)
        expression = replaced(expression, kQuotes, QStringLiteral("'\"'"));
    if (m_dash)
        expression = replaced(expression, kDashes, QStringLiteral("'-'"));
    return expression;
}

SqlCondition SearchMatch::like(const QString &column) const
{
    return SqlCondition(stored(column) + QStringLiteral(" like ?"), {pattern()});
}
