/*
 * Asks the print system, through `lpstat` and `lpoptions`, which printers and papers it offers,
 * and parses their output with separate pure functions. printers() first lists the destinations
 * and only then asks for the default. papers() reads one printer's PageSize line and falls back to
 * a fixed list. Every program run is bounded by QueryLimitMs and stops on `cancel`, and a run
 * stopped at its limit is reported with the serverSilent text.
 */
#include "output/printsystem.h"

#include "platform/processrunner.h"

namespace PrintSystem {

QStringList parsePrinters(const QString &output)
{
    QStringList names;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        // A line holding a blank, such as a status sentence, is not taken as a name; a duplicate
        // is kept once, at its first place.
        if (!name.isEmpty() && !name.contains(QLatin1Char(' ')) && !names.contains(name))
            names.append(name);
    }
    return names;
}

QString parseDefault(const QString &output, const QStringList &printers)
{
    const QString line = output.trimmed();
    // The last ": " is used, so "system default destination: PDF" gives "PDF"; output without one
    // is taken whole and only kept if it names a listed printer.
    const qsizetype colon = line.lastIndexOf(QStringLiteral(": "));
    const QString name = colon < 0 ? line : line.mid(colon + 2).trimmed();
    return printers.contains(name) ? name : QString();
}

Papers parsePapers(const QString &output)
{
    Papers papers;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        // The key is the text before the ":" and before any "/", so "PageSize/Media Size" gives
        // "PageSize".
        const QString key = line.left(colon).section(QLatin1Char('/'), 0, 0).trimmed();
        if (key.compare(QLatin1String("PageSize"), Qt::CaseInsensitive) != 0)
            continue;
        for (QString value : line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const bool standard = value.startsWith(QLatin1Char('*'));
            if (standard)
                value.remove(0, 1);
            // Custom sizes ("Custom.…") are not offered; a lone "*" leaves an empty value and is
            // skipped.
            if (value.isEmpty() || value.startsWith(QLatin1String("Custom."), Qt::CaseInsensitive))
                continue;
            papers.names.append(value);
            if (standard)
                papers.standard = value;
        }
        // Only the first PageSize line is read.
        break;
    }
    // When no value carries "*", the first name becomes the default.
    if (papers.standard.isEmpty() && !papers.names.isEmpty())
        papers.standard = papers.names.first();
    return papers;
}

Papers commonPapers()
{
    return Papers{{QStringLiteral("A4"), QStringLiteral("Letter"), QStringLiteral("Legal"), QStringLiteral("A3"),
                   QStringLiteral("A5")},
                  QStringLiteral("A4")};
}

QString serverSilent(const QString &program, const QString &lang)
{
    return Languages::fillEvery(Languages::text(Cons_ServerSilent, lang), u"$$", program);
}

Printers printers(const std::atomic<bool> *cancel)
{
    Printers found;
    const QString lpstat = QStringLiteral("lpstat");
    const ProcessRunner::Result list =
        ProcessRunner::run(lpstat, {QStringLiteral("-e")}, QueryLimitMs, ProcessRunner::AtLimit::Stop, cancel);
    if (list.ok())
        found.names = parsePrinters(list.output);
    if (found.names.isEmpty()) {
        // Three cases: the program answered but listed nothing (no problem text), it was stopped
        // at its limit (serverSilent), or it failed otherwise (its own message).
        found.problem = list.ok() ? QString() : list.timedOut ? serverSilent(lpstat) : list.message(lpstat);
        return found;
    }
    const ProcessRunner::Result standard =
        ProcessRunner::run(lpstat, {QStringLiteral("-d")}, QueryLimitMs, ProcessRunner::AtLimit::Stop, cancel);
    // If the default query fails, the names are still kept and the first one stands in as the
    // default below; a timeout here is noted in `problem` too.
    found.standard = standard.ok() ? parseDefault(standard.output, found.names) : QString();
    if (standard.timedOut)
        found.problem = serverSilent(lpstat);
    if (found.standard.isEmpty())
        found.standard = found.names.first();
    return found;
}

Papers papers(const QString &printer, const std::atomic<bool> *cancel, QString *problem)
{
    const QString lpoptions = QStringLiteral("lpoptions");
    const ProcessRunner::Result options =
        ProcessRunner::run(lpoptions, {QStringLiteral("-p"), printer, QStringLiteral("-l")}, QueryLimitMs,
                           ProcessRunner::AtLimit::Stop, cancel);
    // `problem` is overwritten on every call and only a timeout fills it; other failures fall back
    // to the common papers without a word.
    if (problem)
        *problem = options.timedOut ? serverSilent(lpoptions) : QString();
    const Papers offered = options.ok() ? parsePapers(options.output) : Papers{};
    // Any failure or an empty PageSize list gives commonPapers(), so the dialog always has papers
    // to show.
    return offered.names.isEmpty() ? commonPapers() : offered;
}

} // namespace PrintSystem
