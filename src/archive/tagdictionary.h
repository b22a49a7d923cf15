#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include "kit/languages.h"

// The stored form of a record's tags (Item.Tags): the names in the order the
// user gave them, joined by "</tags>", no separator at either end, "" for none.
//
// The separator is found with its letters in any case ("</TAGS>" too), as
// SQLite's LIKE finds it in the tag rows' filters: a text reads as the same
// names wherever it is read. So no name holds it, and every way a name comes
// in (the tag field, the tag window, a tag row's new name) refuses one that
// does, in words; a record copied or synchronised from another archive is
// stored as the names its text reads as there (normalized).
namespace Tags {

inline const QString &separator()
{
    static const QString text = QStringLiteral("</tags>");
    return text;
}

// Where the separator stands in `text` from `from` on, its ASCII letters in
// any case (as SQLite's LIKE compares them, no other letter folded); -1 when
// nowhere:
//   ("a</tags>b") -> 1   ("a</TaGs>b") -> 1   ("a</tags") -> -1   ("</tagſ>") -> -1
inline qsizetype findSeparator(QStringView text, qsizetype from = 0)
{
    const QString &mark = separator();
    for (qsizetype at = text.indexOf(u'<', from); at >= 0 && at + mark.size() <= text.size();
         at = text.indexOf(u'<', at + 1)) {
        bool same = true;
        for (qsizetype i = 1; i < mark.size() && same; ++i) {
            char16_t c = text[at + i].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
            same = c == mark[i].unicode();
        }
        if (same)
            return at;
    }
    return -1;
}

// Whether a name holds the separator (any case): such a name is refused.
//   "p</tags>q" -> true   "p</TAGS>q" -> true   "<tags>" -> false   "a/b" -> false
inline bool holdsSeparator(QStringView name) { return findSeparator(name) >= 0; }

// A stored text cut at every separator, the pieces as they stand:
//   "a</tags> b </TAGS>" -> [a, " b ", ""]   "" -> [""]
inline QStringList pieces(const QString &stored)
{
    QStringList result;
    qsizetype from = 0;
    for (qsizetype at = findSeparator(stored); at >= 0; at = findSeparator(stored, from)) {
        result.append(stored.mid(from, at - from));
        from = at + separator().size();
    }
    result.append(stored.mid(from));
    return result;
}

// The names of a stored text: its pieces trimmed, empty ones dropped:
//   " a </tags>b" -> [a, b]   "a</tags></tags>b" -> [a, b]   "a</tags>" -> [a]   "" -> []
inline QStringList names(const QString &stored)
{
    QStringList result;
    for (const QString &piece : pieces(stored)) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            result.append(name);
    }
    return result;
}

// The stored text of the names a text reads as: each trimmed, none empty,
// joined by the separator as written here. A text of another archive is
// stored so, and then reads back as it read there, in the tag field, the
// tag window, the names and the tag rows' filters alike:
//   " a </TAGS>b</tags></tags>" -> "a</tags>b"   "a</tags>b" -> "a</tags>b"
inline QString normalized(const QString &stored) { return names(stored).join(separator()); }

// Two names are the same tag when, trimmed, they are equal ignoring case.
inline bool sameTag(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The words of a refused name, for the window the name was given in.
inline constexpr Languages::Text Cons_NameRefused{u"Tags.Cons_NameRefused", u"Nom de tag refusé"};
inline constexpr Languages::Text Cons_NameHoldsSeparator{u"Tags.Cons_NameHoldsSeparator",
    u"«\u00a0$$\u00a0» ne peut pas être le nom d'un tag\u00a0: un nom de tag ne peut pas contenir "
    u"«\u00a0</tags>\u00a0», en minuscules ou en majuscules. Ce texte sépare les tags d'un document\u00a0; "
    u"le nom serait lu comme plusieurs tags."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_NameRefused, Cons_NameHoldsSeparator};

// The refusal of `name`, the name shown as given.
inline QString refusalText(const QString &name)
{
    return Languages::fillFirst(Languages::text(Cons_NameHoldsSeparator), u"$$", name);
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
