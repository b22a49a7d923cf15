/*
 * Guesses the company of a page from its text. detect first turns line breaks into blanks and
 * looks for stored company names standing between blanks; exactly one found is the answer.
 * Otherwise it builds word searches from the page's own longer words and runs them in turn. It
 * scores each page a search returns by how often the words occur, totals the scores per company
 * and offers the companies best first; the first search with a hit ends it. The user guide's
 * record is left out at both steps.
 */
#include "editor/supplier.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "archive/database.h"
#include "archive/firstrecord.h"
#include "editor/supplierquery.h"

namespace Supplier {

namespace {

// The user guide's record is no company: its name stands in no document,
// and its page, a long text of common words, would match any page.
QStringList storedNames(Database &db)
{
    QStringList names;
    eachStoredName(db, [&](const QString &name) {
        if (!FirstRecord::isGuideName(name))
            names.append(name);
    });
    return names;
}

// The pages of one word search with their scores; false when it is no hit
// (no row, or the first row without a company). Texts are scored as they
// stream by, so no page text is kept.
bool searchHits(Database &db, const QStringList &words, QVector<Candidate> &pages)
{
    eachPageWith(db, words, [&](const QString &name, const QString &text) {
        if (!FirstRecord::isGuideName(name))
            pages.append({name, pageScore(text, words)});
    });
    return !pages.isEmpty() && !pages.first().name.isEmpty();
}

} // namespace

bool nameInText(const QString &pageText, const QString &cleanedName)
{
    if (cleanedName.isEmpty())
        return false;
    // A name at the very start or end of the text lacks a blank on one side and is not found; an
    // empty cleaned name never matches.
    return pageText.contains(QLatin1Char(' ') + cleanedName + QLatin1Char(' '), Qt::CaseInsensitive);
}

QStringList knownNamesIn(const QString &pageText, const QStringList &storedNames,
                         const std::function<QString(const QString &)> &clean)
{
    QStringList found;
    for (const QString &name : storedNames) {
        if (nameInText(pageText, clean(name)))
            found.append(name);
    }
    return found;
}

QStringList orderedWords(const QString &pageText)
{
    QStringList words;
    QSet<QString> seen;
    for (const QString &word : pageText.split(QLatin1Char(' '))) {
        // Words of one or two characters are dropped, and a repeat ignoring case keeps the first
        // spelling.
        if (word.size() <= 2)
            continue;
        const QString key = word.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        words.append(word);
    }
    // Longest first, with ties in reverse order ignoring case: "Le Garage du Lac garage" gives
    // ["Garage", "Lac"].
    std::stable_sort(words.begin(), words.end(), [](const QString &a, const QString &b) {
        if (a.size() != b.size())
            return a.size() > b.size();
        return a.compare(b, Qt::CaseInsensitive) > 0;
    });
    return words;
}

QVector<QStringList> searches(const QStringList &words)
{
    QVector<QStringList> result;
    // Exactly three words give one search of the longest alone; more give overlapping runs of
    // three, so five words give [0,1,2], [1,2,3] and [2,3,4]; fewer than three give none.
    if (words.size() == 3)
        result.append({words.first()});
    for (qsizetype i = 0; words.size() > 3 && i + 2 < words.size(); ++i)
        result.append({words.at(i), words.at(i + 1), words.at(i + 2)});
    return result;
}

qint64 pieceCount(const QString &text, const QString &word)
{
    if (word.isEmpty())
        return 0;
    // Starting at 1 counts the pieces the word cuts the text into, which is one more than its
    // non-overlapping hits: "a b a" with "a" gives 3, and a missing word gives 1.
    qint64 pieces = 1;
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + word.size(), Qt::CaseInsensitive))
        ++pieces;
    return pieces;
}

qint64 pageScore(const QString &text, const QStringList &words)
{
    qint64 score = 0;
    for (const QString &word : words)
        score += pieceCount(text, word);
    return score;
}

QVector<Candidate> totals(const QVector<Candidate> &pages)
{
    QVector<Candidate> candidates;
    QHash<QString, int> index;
    for (const Candidate &page : pages) {
        if (page.name.isEmpty())
            continue;
        const QString key = page.name.toCaseFolded();
        const auto it = index.constFind(key);
        if (it == index.constEnd()) {
            index.insert(key, int(candidates.size()));
            candidates.append(page);
        } else {
            // Names equal ignoring case merge into the first one met, keeping its spelling and its
            // place.
            candidates[*it].score += page.score;
        }
    }
    return candidates;
}

QVector<Candidate> offerOrder(QVector<Candidate> candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.score != b.score)
            return a.score > b.score;
        // Equal scores fall back to reverse order ignoring case, as in orderedWords.
        return a.name.compare(b.name, Qt::CaseInsensitive) > 0;
    });
    return candidates;
}

Detection detect(Database &db, const QString &pageText, const std::function<QString(const QString &)> &clean,
                 int maxWordSearches)
{
    Detection detection;
    if (pageText.isEmpty() || !db.Connect())
        return detection;
    // The PDF text reader ends every line with a line break: a name standing
    // alone on its line stands between blanks.
    QString text = pageText;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QStringList found = knownNamesIn(text, storedNames(db), clean);
    // No name, or several, go on to the word searches.
    if (found.size() == 1) {
        detection.names = found;
        return detection;
    }
    for (const QStringList &words : searches(orderedWords(text))) {
        // Searches without a hit still count toward the cap.
        if (detection.wordSearches >= maxWordSearches)
            break;
        ++detection.wordSearches;
        QVector<Candidate> pages;
        if (!searchHits(db, words, pages))
            continue;
        for (const Candidate &candidate : offerOrder(totals(pages)))
            detection.names.append(candidate.name);
        break;
    }
    return detection;
}

} // namespace Supplier
