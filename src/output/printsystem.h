#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

#include "kit/languages.h"

// What the print system offers the page-setup dialog, read through
// `lpstat` and `lpoptions` (ProcessRunner) in a worker's job: a print
// server that does not answer within QueryLimitMs is stopped and told.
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

// How long `lpstat` or `lpoptions` may take; `lp`, for one page.
constexpr int QueryLimitMs = 10000;
constexpr int PrintLimitMs = 30000;

struct Printers
{
    QStringList names;
    QString standard;  // the system's default printer, else the first; "" for none
    QString problem;   // why there is none: the output of lpstat, or that it did not answer
};
// Both wait for the programs (a worker's job); `cancel` stops them.
Printers printers(const std::atomic<bool> *cancel = nullptr);
// The common papers when the printer names none; `problem` says why when
// lpoptions did not answer.
Papers papers(const QString &printer, const std::atomic<bool> *cancel = nullptr, QString *problem = nullptr);

// A print program stopped at its limit, with its name:
//   "Le serveur d'impression ne répond pas : « lpstat » a été arrêté."
QString serverSilent(const QString &program, const QString &lang = {});

inline constexpr Languages::Text Cons_ServerSilent{u"PrintSystem.Cons_ServerSilent",
    u"Le serveur d'impression ne répond pas : «\u00a0$$\u00a0» a été arrêté."};
inline constexpr Languages::Text Cons_NotSent{u"PrintSystem.Cons_NotSent", u"pas envoyé à l'imprimante"};
inline constexpr Languages::Text Cons_Looking{u"PrintSystem.Cons_Looking", u"Recherche des imprimantes…"};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_ServerSilent, Cons_NotSent, Cons_Looking};

} // namespace PrintSystem
