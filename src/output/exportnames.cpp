#include "output/exportnames.h"

namespace ExportNames {

namespace {

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
QString fourDigits(int value) { return QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0')); }

} // namespace

QString subFileName(const QString &text)
{
    QString safe = text;
    for (const QChar c : {QChar(u'"'), QChar(u'/'), QChar(u'\\'), QChar(u':')})
        safe.replace(c, QLatin1Char('_'));
    return safe;
}

QString folderName(const QString &name)
{
    const QString safe = subFileName(name);
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QStringLiteral("_");
    return safe;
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
        text.replace(QLatin1String("#YYYY"), year);
        text.replace(QLatin1String("#YY"), year.right(2));
    } else {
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
        return subFileName(expandPattern(pattern, {page.company, page.reference, storedName(page.storedFileName),
                                                   page.folderCode, page.date}));
    }
    return {};
}

QString serialPart(qint64 number, bool pattern)
{
    const QString digits = QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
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
