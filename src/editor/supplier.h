#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class Database;

// Company detection: finding a company already stored in the archive
// (Item.Name) in the cleaned text of a page (lower case, accents folded,
// digits and quotes removed, see DocFiles::clearOCR). Pass 1 looks for every
// stored name in the text; when that does not give exactly one name, pass 2
// looks for the page's longest words in the stored text of earlier pages and
// scores the companies of the first search that finds something.
namespace Supplier {

// Pass 1: a cleaned name is found when it stands in the text with one blank
// before and one after; a name at the very start or end of the text, inside
// a longer word, or cleaned to nothing is not found:
//   ("facture garage lac du", "garage") -> true   ("garage lac", "garage") -> false
bool nameInText(const QString &pageText, const QString &cleanedName);
// The stored names found in the text, in the order given; `clean` cleans a
// name as the text was cleaned.
QStringList knownNamesIn(const QString &pageText, const QStringList &storedNames,
                         const std::function<QString(const QString &)> &clean);

// Pass 2: the distinct words of the text (cut at single blanks only) longer
// than two characters, longest first; among words of one length the later
// in alphabetical order first:
//   "le bon de commande du garage bon" -> ["commande", "garage", "bon"]
QStringList orderedWords(const QString &pageText);
// The word searches in order: none for fewer than three words; the first
// word alone for three; else every run of three neighbouring words.
//   [a, b, c] -> [[a]]   [a, b, c, d] -> [[a, b, c], [b, c, d]]
QVector<QStringList> searches(const QStringList &words);
// The pieces `text` falls into when cut at every occurrence of `word`
// (ignoring case): occurrences + 1. An empty word adds nothing (0).
//   ("garage du garage", "garage") -> 3   ("abc", "x") -> 1
qint64 pieceCount(const QString &text, const QString &word);

// A page's score for the words of a search: the sum of their piece counts.
qint64 pageScore(const QString &text, const QStringList &words);

struct Candidate
{
    QString name;
    qint64 score = 0;
};
// The candidates of the search that hit, from its pages (company, page
// score): each company's page scores added up. Names equal ignoring case
// make one candidate (the first spelling seen); pages without a company
// give none.
QVector<Candidate> totals(const QVector<Candidate> &pages);
// Best first; equal scores by name in reverse alphabetical order, ignoring case.
QVector<Candidate> offerOrder(QVector<Candidate> candidates);

// At most this many word searches run for one page. The searches are full
// scans of every stored page text while the user waits for a company; the first
// ones hold the page's longest words, the most distinctive, and later ones
// mostly find unrelated records through short common words.
inline constexpr int MaxWordSearches = 5;

// The company names to offer for a page's cleaned text, best first: one
// select of the stored names, then at most `maxWordSearches` selects of the
// stored page texts. Line breaks of the text count as blanks. Nothing for an
// empty text; a failed select counts as one without rows. The user guide's
// record (FirstRecord::isGuideName) is never offered, nor does its page make
// a search hit.
struct Detection
{
    QStringList names;
    int wordSearches = 0;   // the selects of pass 2 that ran
};
Detection detect(Database &db, const QString &pageText, const std::function<QString(const QString &)> &clean,
                 int maxWordSearches = MaxWordSearches);

} // namespace Supplier
