#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The stored form of a record's tags (Item.Tags): the names in the order the
// user gave them, joined by "</tags>", no separator at either end, "" for none.
namespace Tags {

inline const QString &separator()
{
    static const QString text = QStringLiteral("</tags>");
    return text;
}

// The names of a stored text: split at every separator, each piece trimmed,
// empty pieces dropped:
//   " a </tags>b" -> [a, b]   "a</tags></tags>b" -> [a, b]   "a</tags>" -> [a]   "" -> []
inline QStringList names(const QString &stored)
{
    QStringList result;
    for (const QString &piece : stored.split(separator())) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            result.append(name);
    }
    return result;
}

// Two names are the same tag when, trimmed, they are equal ignoring case.
inline bool sameTag(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace Tags

// The tag names of the open archive: each tag once, in the order the names
// were added, looked up ignoring case. Built sorted (ignoring case) by the
// archive reader, and replaced as a whole on every rebuild.
class TagDictionary
{
public:
    int count() const { return int(m_keys.size()); }
    QString key(int index) const { return m_keys.value(index); }
    const QStringList &keys() const { return m_keys; }
    bool contains(const QString &name) const { return m_folded.contains(fold(name)); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    void clear()
    {
        m_keys.clear();
        m_folded.clear();
    }
    // Adds a name unless it is empty or the same tag as a key already held.
    void add(const QString &name)
    {
        const QString folded = fold(name);
        if (folded.isEmpty() || m_folded.contains(folded))
            return;
        m_folded.insert(folded);
        m_keys.append(name.trimmed());
    }

private:
    static QString fold(const QString &name) { return name.trimmed().toCaseFolded(); }

    QStringList m_keys;
    QSet<QString> m_folded;
};
