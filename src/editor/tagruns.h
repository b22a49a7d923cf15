#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// The text side of tag changes across records: the stored tag text renamed,
// without a tag or changed by the tag window, and what the tag window shows
// and applies. The writes are in tagrunsstore.h.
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

// A row of the tag window: checked, unchecked, or mixed (carried by some of
// the selected records, not all). Cell 2 of the row holds "1", "0" or "2".
enum class Check { Off, On, Mixed };
QString cellText(Check check);
//   "1" -> On   "2" -> Mixed   anything else -> Off
Check fromCell(const QString &cell);

// How many of the selected records carry each tag, by the identity rule;
// `records` is how many of them exist.
class CarriedCount
{
public:
    // One record's stored tags; a tag it holds twice counts once.
    void add(const QString &stored);
    int records() const { return m_records; }
    // The records that carry `name` (trimmed, any letter case).
    int carrying(const QString &name) const;

private:
    // Thousands of records share a few dozen stored texts: each is split
    // once, when the counts are asked.
    void settle() const;
    mutable QHash<QString, int> m_stored;
    mutable QHash<QString, int> m_names;
    int m_records = 0;
};

// The tag window's rows for the keys: On when every selected record
// carries the tag, Off when none does, Mixed when some do. With no record,
// every row is Off.
//   keys {a, b, car}, records {"A</tags>b", "b"} -> {Mixed, On, Off}
QVector<Check> checkStates(const QStringList &keys, const CarriedCount &carried);

// A click on a row that shows `now` and was shown `first` by the refresh:
// a row shown mixed goes mixed -> checked -> unchecked -> mixed, any other
// turns between checked and unchecked.
Check nextCheck(Check now, Check first);

// What Apply asks of every selected record: the tags to add, the tags to
// remove; every other tag of a record stays as it is.
struct Change
{
    QStringList added;
    QStringList removed;
    bool isEmpty() const { return added.isEmpty() && removed.isEmpty(); }
};

// The change of the tag window's rows, in row order: a row the user set
// to checked is added, one set to unchecked removed; a row left as the
// refresh showed it asks nothing. A new row (`first` Off: no record carries
// its name) is added while checked. Names are trimmed, empty ones skipped,
// each tag once (the first spelling kept).
//   names {a, b, c, " n "}, first {On, Mixed, Mixed, Off}, now {Off, On, Mixed, On}
//     -> added {b, n}, removed {a}
Change appliedChange(const QStringList &names, const QVector<Check> &first, const QVector<Check> &now);

// A record's stored tags after `change`: its names (trimmed, in their
// order) without those removed, then each added one it does not carry yet;
// the stored text as it is when the change asks nothing of this record.
//   ("b</tags> x ", added {c, B}, removed {X}) -> "b</tags>c"
//   ("b</tags>c", added {B}, removed {y})      -> "b</tags>c" (unchanged)
QString changed(const QString &stored, const Change &change);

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
