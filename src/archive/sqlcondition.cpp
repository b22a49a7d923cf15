/*
 * Builds WHERE text from conditions. And and Or both go through join, which returns the non-empty
 * side when one side is empty.
 */
#include "archive/sqlcondition.h"

SqlCondition SqlCondition::And(const SqlCondition &other) const { return join(other, QStringLiteral("AND")); }

SqlCondition SqlCondition::Or(const SqlCondition &other) const { return join(other, QStringLiteral("OR")); }

QString SqlCondition::where() const { return isEmpty() ? QString() : QStringLiteral(" WHERE ") + sql; }

SqlCondition SqlCondition::join(const SqlCondition &other, const QString &op) const
{
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    // Each side is parenthesised, and the bound values are concatenated left then right, matching
    // the order of the `?` marks.
    return SqlCondition(QStringLiteral("(%1) %2 (%3)").arg(sql, op, other.sql), values + other.values);
}
