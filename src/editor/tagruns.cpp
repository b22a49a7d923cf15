/*
 * Rewrites stored tag texts piece by piece and works out the tag window's row states and the
 * change that Apply makes. Tags are matched by a trimmed, case-folded key. CarriedCount and
 * NamesOnce first group records by their stored text, so each distinct text is split only once.
 */
#include "editor/tagruns.h"

#include "archive/tagdictionary.h"

namespace TagRuns {

QString renamed(const QString &stored, const QString &oldName, const QString &newName)
{
    // An empty newName gives an empty piece; because of the separator rule below, a leading empty
    // piece disappears, while a trailing one leaves a trailing separator.
    const QString replacement = newName.trimmed();
    QString result;
    for (const QString &piece : Tags::pieces(stored)) {
        if (!result.isEmpty())
            result += Tags::separator();
        result += Tags::sameTag(piece, oldName) ? replacement : piece.trimmed();
    }
    return result;
}

QString without(const QString &stored, const QString &name)
{
    QString result;
    for (const QString &piece : Tags::pieces(stored)) {
        // A dropped piece adds no separator, so no empty places are left between the kept pieces.
        if (Tags::sameTag(piece, name))
            continue;
        if (!result.isEmpty())
            result += Tags::separator();
        result += piece.trimmed();
    }
    return result;
}

bool carries(const QString &stored, const QString &name)
{
    for (const QString &piece : Tags::pieces(stored)) {
        if (Tags::sameTag(piece, name))
            return true;
    }
    return false;
}


namespace {

// The key of a name by the identity rule.
QString folded(const QString &name) { return name.trimmed().toCaseFolded(); }

} // namespace

QString cellText(Check check)
{
    switch (check) {
    case Check::On:
        return QStringLiteral("1");
    case Check::Mixed:
        return QStringLiteral("2");
    case Check::Off:
        break;
    }
    // Off, and any value the switch does not list, is stored as "0".
    return QStringLiteral("0");
}

Check fromCell(const QString &cell)
{
    if (cell == QLatin1String("1"))
        return Check::On;
    if (cell == QLatin1String("2"))
        return Check::Mixed;
    return Check::Off;
}

void CarriedCount::add(const QString &stored)
{
    // Only the number of records for each distinct text is kept here; splitting waits for settle.
    ++m_stored[stored];
    ++m_records;
}

void CarriedCount::settle() const
{
    for (auto it = m_stored.cbegin(); it != m_stored.cend(); ++it) {
        // The keys already counted for this text; with add("a</tags>A") called twice, m_names["a"]
        // becomes 2, not 4.
        QSet<QString> once;
        for (const QString &name : Tags::names(it.key())) {
            const QString key = folded(name);
            if (!once.contains(key)) {
                once.insert(key);
                m_names[key] += it.value();
            }
        }
    }
    // Emptying it keeps a second call from counting the same texts again; texts added later are
    // settled on the next ask.
    m_stored.clear();
}

int CarriedCount::carrying(const QString &name) const
{
    if (!m_stored.isEmpty())
        settle();
    return m_names.value(folded(name));
}

QVector<Check> checkStates(const QStringList &keys, const CarriedCount &carried)
{
    QVector<Check> states;
    states.reserve(keys.size());
    for (const QString &key : keys) {
        const int carrying = carried.carrying(key);
        // With 0 records, carrying is always 0, so the row is Off; with records 3 and carrying 2,
        // the row is Mixed.
        states.append(carrying == 0 ? Check::Off : carrying >= carried.records() ? Check::On : Check::Mixed);
    }
    return states;
}

Check nextCheck(Check now, Check first)
{
    // A row not shown mixed never becomes Mixed: On goes to Off, and any other state goes to On.
    if (first != Check::Mixed)
        return now == Check::On ? Check::Off : Check::On;
    switch (now) {
    case Check::Mixed:
        return Check::On;
    case Check::On:
        return Check::Off;
    case Check::Off:
        break;
    }
    return Check::Mixed;
}

Change appliedChange(const QStringList &names, const QVector<Check> &first, const QVector<Check> &now)
{
    Change change;
    QSet<QString> asked;
    // Runs only as far as the shortest of the three lists.
    for (qsizetype i = 0; i < names.size() && i < first.size() && i < now.size(); ++i) {
        // Rows left as the refresh showed them, and rows set back to mixed, ask nothing.
        if (now.at(i) == first.at(i) || now.at(i) == Check::Mixed)
            continue;
        const QString name = names.at(i).trimmed();
        const QString key = folded(name);
        // Blank names and later spellings of a tag already asked for are skipped.
        if (name.isEmpty() || asked.contains(key))
            continue;
        asked.insert(key);
        (now.at(i) == Check::On ? change.added : change.removed).append(name);
    }
    return change;
}

QString changed(const QString &stored, const Change &change)
{
    const QStringList names = Tags::names(stored);
    QSet<QString> held;
    for (const QString &name : names)
        held.insert(folded(name));
    QSet<QString> removed;
    for (const QString &name : change.removed)
        removed.insert(folded(name));
    QStringList added;
    for (const QString &name : change.added) {
        const QString key = folded(name);
        // A tag that is both added and removed is only removed.
        if (!key.isEmpty() && !held.contains(key) && !removed.contains(key)) {
            held.insert(key);
            added.append(name.trimmed());
        }
    }
    QStringList kept;
    for (const QString &name : names) {
        if (!removed.contains(folded(name)))
            kept.append(name);
    }
    // When nothing is added or removed, the stored text comes back exactly as it was, so comparing
    // it with the stored text shows no change.
    if (added.isEmpty() && kept.size() == names.size())
        return stored;
    return (kept + added).join(Tags::separator());
}

void NamesOnce::add(const QString &stored)
{
    if (m_storedSeen.contains(stored))
        return;
    m_storedSeen.insert(stored);
    for (const QString &name : Tags::names(stored)) {
        // Names are matched by exact spelling here, so "a" and "A" are both kept.
        if (!m_namesSeen.contains(name)) {
            m_namesSeen.insert(name);
            m_names.append(name);
        }
    }
}

} // namespace TagRuns
