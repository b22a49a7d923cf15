/*
 * Builds file and folder names for an export. Path characters are replaced, names are cut to a
 * UTF-8 byte budget at character boundaries, and a leading dot is hidden. Patterns are expanded
 * with a record's values, or with placeholder letters when there is no date. baseName picks the
 * text for the chosen option, fileName adds the serial and extension, and example previews a
 * pattern.
 */
#include "output/exportnames.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace ExportNames {

namespace {

// The longest start of text that takes at most maxBytes of UTF-8, ending
// between two characters as the reader sees them.
QString fitted(const QString &text, qsizetype maxBytes)
{
    // The whole text is returned when it already fits.
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype bytes = 0;
    // Each step adds the bytes of one grapheme and stops before the one that would go over. With
    // "Müller" and 2 bytes: "M" takes 1, "ü" would bring it to 3, so the result is "M".
    for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
        bytes += QStringView(text).mid(end, next - end).toUtf8().size();
        if (bytes > maxBytes)
            break;
        end = next;
    }
    // When even the first grapheme is too long, the result is empty.
    return text.left(end);
}

// A name beginning with "." would be hidden: its first character becomes "_".
QString shown(QString name)
{
    // Only the first character changes: "..x" becomes "_.x".
    if (name.startsWith(u'.'))
        name[0] = u'_';
    return name;
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
QString fourDigits(int value) { return QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0')); }

} // namespace

QString subFileName(const QString &text)
{
    QString safe = text;
    // Only these four characters are replaced; every other character is kept.
    for (const QChar c : {QChar(u'"'), QChar(u'/'), QChar(u'\\'), QChar(u':')})
        safe.replace(c, QLatin1Char('_'));
    return safe;
}

QString folderName(const QString &name, int maxBytes)
{
    const QString safe = subFileName(name);
    // A name that is empty, "." or ".." cannot name a folder, so it becomes "_".
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QStringLiteral("_");
    return shown(fitted(safe, maxBytes));
}

QString fileName(const QString &base, const QString &serial, const QString &extension, int maxBytes)
{
    const QString end = serial + extension;
    // The serial and extension are never cut; the base gets whatever bytes remain, floored at 0.
    // With 20 bytes and "_00001.pdf" (10 bytes), the base gets 10.
    return shown(fitted(base, std::max<qsizetype>(0, maxBytes - end.toUtf8().size())) + end);
}

QString storedName(const QString &fileName)
{
    return fileName.trimmed().isEmpty() ? QStringLiteral("Export") : subFileName(fileName);
}

QString expandPattern(const QString &pattern, const PatternValues &values)
{
    QString text = pattern;
    text.replace(QLatin1String("#SU"), values.company);
    text.replace(QLatin1String("#RF"), values.reference);
    text.replace(QLatin1String("#FN"), values.file);
    text.replace(QLatin1String("#FO"), values.folder);
    if (values.date && values.date->isValid()) {
        const QDate &d = *values.date;
        const QString year = fourDigits(d.year());
        text.replace(QLatin1String("#DD"), twoDigits(d.day()));
        text.replace(QLatin1String("#MM"), twoDigits(d.month()));
        // "#YYYY" must go before "#YY". Otherwise "#YY" would match its start and leave "YY" after
        // the two-digit year.
        text.replace(QLatin1String("#YYYY"), year);
        text.replace(QLatin1String("#YY"), year.right(2));
    } else {
        // Without a valid date the markers become plain letters, so the place of the date still
        // shows.
        text.replace(QLatin1String("#DD"), QLatin1String("DD"));
        text.replace(QLatin1String("#MM"), QLatin1String("MM"));
        text.replace(QLatin1String("#YYYY"), QLatin1String("YYYY"));
        text.replace(QLatin1String("#YY"), QLatin1String("YY"));
    }
    return text;
}

QString baseName(NameOption option, const PageValues &page, const QString &folderText, const QString &pattern)
{
    switch (option) {
    case ByCompany:
        return subFileName(page.company);
    case ByReference:
        return subFileName(page.reference);
    case ByStoredName:
        return storedName(page.storedFileName);
    case ByFolderName:
        return folderName(folderText);
    case ByPattern:
        // The pattern gets the stored name with its "Export" fallback, and the folder code rather
        // than folder text. The result is cleaned again because values may hold path characters.
        return subFileName(expandPattern(pattern, {page.company, page.reference, storedName(page.storedFileName),
                                                   page.folderCode, page.date}));
    }
    // Reached only for a value outside the listed options.
    return {};
}

QString serialPart(qint64 number, bool pattern)
{
    const QString digits = QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
    // Five digits at least, with larger numbers kept whole: 7 gives "_00007", or "00007" in a
    // pattern, where no underscore is added.
    return pattern ? digits : QLatin1Char('_') + digits;
}

Example example(const QString &pattern, const QString &companyCaption, const QString &referenceCaption,
                const QString &fileWord, const QString &folderWord, const QDate &today)
{
    const QString expanded = expandPattern(pattern, {companyCaption, referenceCaption, fileWord, folderWord, today});
    if (expanded.trimmed().isEmpty())
        return {QStringLiteral("(_00001.pdf)"), false};
    return {QLatin1Char('(') + expanded + QStringLiteral("00001.pdf)"), true};
}

} // namespace ExportNames
