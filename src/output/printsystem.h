#pragma once

#include <QString>
#include <QStringList>

// What the print system offers the page-setup dialog, read through
// `lpstat` and `lpoptions` (ProcessRunner).
namespace PrintSystem {

// The destinations of `lpstat -e`, one name a line:  "Office_Laser\nPDF\n" -> {"Office_Laser", "PDF"}
QStringList parsePrinters(const QString &output);
// The default of `lpstat -d`, the name after its last ": " when it is one of
// the printers: "system default destination: PDF" -> "PDF"; else "".
QString parseDefault(const QString &output, const QStringList &printers);
// The paper names of a printer's "PageSize" line of `lpoptions -l`, and its
// default (marked "*"):  "PageSize/Media Size: Letter *A4 Legal" -> {Letter, A4, Legal}, "A4"
struct Papers
{
    QStringList names;
    QString standard;
};
Papers parsePapers(const QString &output);
// The papers offered when the printer names none.
Papers commonPapers();

struct Printers
{
    QStringList names;
    QString standard;  // the system's default printer, else the first; "" for none
    QString problem;   // why there is none: the output of lpstat
};
Printers printers();
Papers papers(const QString &printer);

} // namespace PrintSystem
