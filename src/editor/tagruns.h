#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// The text side of tag changes across records: the stored tag text renamed
// or without a tag, and what the tag window shows and applies. The writes
// are in tagrunsstore.h.
namespace TagRuns {

// The stored tag text after renaming: each piece trimmed, pieces that are
// the same tag as `oldName` (trimmed, ignoring case) replaced by `newName`
// trimmed. A separator goes before a piece only when the text built so far
// is not empty:
//   ("x</tags>Car</tags>y", "car", " auto ") -> "x</tags>auto</tags>y"
//   (" a </tags>car", "car", "b")            -> "a</tags>b"
//   ("car</tags>y", "car", "") -> "y"   ("x</tags>car", "car", "") -> "x</tags>"
QString renamed(const QString &stored, const QString &oldName, const QString &newName);

// The stored tag text without the pieces that are the same tag as `name`,
// the others trimmed:
//   ("a</tags>B</tags>c", "b") -> "a</tags>c"   ("b", "B") -> ""
QString without(const QString &stored, const QString &name);

// Whether the stored text holds a piece that is the same tag as `name`.
bool carries(const QString &stored, const QString &name);

// The tag window's check marks: one per key, true when one of `carried` is
// the same tag (a tag carried by only some records counts as carried).
QVector<bool> checkStates(const QStringList &keys, const QStringList &carried);

// The text the tag window applies: the names of the checked rows trimmed,
// empty ones skipped, each tag once (the first spelling kept), in row order,
// in the stored form.
QString appliedText(const QStringList &names, const QVector<bool> &checked);

// The tag names of many stored texts, each spelling once in the order met;
// each distinct stored text is split once, so thousands of records that
// carry a few dozen texts cost a few dozen splits:
//   add("a</tags>b"); add("a</tags>b"); add("b</tags>A") -> names() {"a", "b", "A"}
class NamesOnce
{
public:
    void add(const QString &stored);
    QStringList names() const { return m_names; }

private:
    QSet<QString> m_storedSeen;
    QSet<QString> m_namesSeen;
    QStringList m_names;
};

} // namespace TagRuns
