#pragma once

#include <QString>
#include <QStringList>

#include "kit/languages.h"

// Changes the program could not write before it ended: a quit signal that
// left no time to wait for the writes in line or for a command on a worker
// of its own, and stopped them. Each such run was rolled back whole, so the
// archive holds none of it; the user is told of it at the next start, since
// a quit signal leaves no time for a message. Kept in "NotApplied.txt" in
// the application's folder, one line per change: the change in words (a
// command's, UserCommand::text, at most 500 characters), a tab, the
// archive's file. The file is written by the program and read back as
// outside input: at most 64 KB and 20 lines of it are read, control
// characters dropped, the archive's name cut at 200 characters.
//
//   NotApplied::note(App::AppPath, "/home/u/DB/Maison.kartovexdb", {"Vider la corbeille : 4 fiches"});
//   NotApplied::take(App::AppPath) -> {"Vider la corbeille : 4 fiches (Maison)"}, the file gone
namespace NotApplied {

// Adds the changes of the archive `archive`; false when the file could not
// be written. Safe on any thread.
bool note(const QString &folder, const QString &archive, const QStringList &changes);

// The changes noted, each as "<change> (<archive's name>)", and the file
// removed.
QStringList take(const QString &folder);

// The lines of a noted file's text, as take() reads them:
//   "des étiquettes\t/a/Maison.kartovexdb\n" -> {"des étiquettes (Maison)"}
QStringList linesOf(const QByteArray &text);

// The message of the next start: the heading, then one line per change.
QString message(const QStringList &lines, const QString &lang = {});

// The close's own message, when it stopped the writes in line.
inline constexpr Languages::Text Cons_StoppedAtClose{u"Main.Cons_StoppedAtClose",
    u"Elles n'étaient pas terminées quand le programme s'est fermé : rien n'en a été écrit."};
// The next start's message.
inline constexpr Languages::Text Cons_NotAppliedLastTime{u"Main.Cons_NotAppliedLastTime",
    u"Le programme a été fermé avant d'avoir pu enregistrer ces modifications dans la base de données ; "
    u"rien n'en a été écrit, refaites-les si nécessaire :"};
inline constexpr Languages::Text Texts[] = {Cons_StoppedAtClose, Cons_NotAppliedLastTime};

} // namespace NotApplied
