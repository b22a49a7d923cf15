#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <mutex>

#include "kit/languages.h"
#include "platform/result.h"

class Database;

// A savepoint held for a scope. The constructor begins it (begun() tells
// whether it could); release() keeps its statements in the transaction
// around it; destroyed unreleased, it is rolled back to its start and
// released. A transaction the savepoint began itself is then rolled back
// too (it holds nothing else), so no lock outlives a failed run; one that
// was open before stays open with what it held.
//
//   ScopedSavepoint run(db, "save");
//   if (!run.begun() || !write(db) || !run.release())
//       return runError(db); // read before the rollback clears it
class ScopedSavepoint
{
public:
    ScopedSavepoint(Database &db, const QString &name);
    ~ScopedSavepoint();
    ScopedSavepoint(const ScopedSavepoint &) = delete;
    ScopedSavepoint &operator=(const ScopedSavepoint &) = delete;

    bool begun() const { return m_state == State::Open; }
    // False when RELEASE fails; the savepoint then stays open, to be rolled back.
    bool release();
    // Rolls back now (as the destructor would); nothing when released.
    void rollback();

private:
    enum class State { Failed, Open, Done };
    Database &m_db;
    QString m_name;
    bool m_ownsTransaction = false;
    State m_state = State::Failed;
};

// The connection's error as a run's result: its text, SQLite's code and
// its extended code.
Error runError(const Database &db);

// What the user is told of a write the archive refused. text() says what
// befell it, in the interface's language, by SQLite's code (runError's) and,
// for a refused row, by the kind of rule that refused it; each says that
// nothing was saved:
//   5 busy, 6 locked                      -> Cons_ArchiveInUse
//   13 full                               -> Cons_ArchiveDiskFull
//   8 read-only, 14 cannot open, 3 denied -> Cons_ArchiveReadOnly
//   10 disk I/O                           -> Cons_ArchiveDiskError
//   11 damaged, 26 not a database         -> Cons_ArchiveDamaged
//   7 out of memory                       -> Cons_ArchiveNoMemory
//   18 too big                            -> Cons_ValueTooLarge
//   19 constraint, by its extended code: 275 CHECK -> Cons_RefusedCheck,
//      2067 UNIQUE, 1555 PRIMARY KEY -> Cons_RefusedUnique, 1299 NOT NULL ->
//      Cons_RefusedNotNull, 787 FOREIGN KEY -> Cons_RefusedForeignKey,
//      any other (a trigger's, none known) -> Cons_RefusedRule
//   any other code of SQLite's            -> Cons_ArchiveNotWritten
// A text of our own is shown as it is, alone: one without a code (the
// words of a step that failed before SQLite), a write held back for the
// page check or refused on a read-only archive:
//   {"Nom trop long", 0}                  -> "Nom trop long"
//   {Cons_CheckUnderWay, QuickCheck::CheckUnderWayCode} -> Cons_CheckUnderWay
//   {"", 0}                               -> Cons_ArchiveNotWritten
namespace WriteFailure {

QString text(const Error &failure, const QString &lang = {});
// SQLite's own words, the technical detail shown after text()'s, after
// Cons_Detail; "" when text() is a text of our own or SQLite said nothing:
//   {"database or disk is full", 13} -> "Détail technique : database or disk is full"
//   {"Nom trop long", 0}             -> ""
QString detail(const Error &failure, const QString &lang = {});
// The whole message: text(), then what the user still has (`kept`, on a
// line of its own), then detail() after a blank line.
//   {"database or disk is full", 13} -> Cons_ArchiveDiskFull + "\r\rDétail technique : database or disk is full"
//   {"CHECK constraint failed: short_name", 19, ext 275}, kept Cons_FormKept
//     -> Cons_RefusedCheck + "\r" + Cons_FormKept + "\r\rDétail technique : CHECK constraint failed: short_name"
QString message(const Error &failure, const QString &lang = {});
QString message(const Error &failure, const Languages::Text &kept, const QString &lang = {});

// Another connection holds the write lock: a program that keeps it may not
// have written yet (no journal), and from here it cannot be told whether it
// is another program or a copy of this one on another computer.
inline constexpr Languages::Text Cons_ArchiveInUse{u"Main.Cons_ArchiveInUse",
    u"Un autre programme, ou une autre copie de Kartovex, écrit en ce moment dans la base de données : rien n'a été enregistré. Réessayez quand il aura terminé."};
inline constexpr Languages::Text Cons_ArchiveDiskFull{u"Main.Cons_ArchiveDiskFull",
    u"Le disque de la base de données est plein : rien n'a été enregistré. Libérez de la place, puis réessayez."};
inline constexpr Languages::Text Cons_ArchiveReadOnly{u"Main.Cons_ArchiveReadOnly",
    u"La base de données ne peut pas être modifiée : son fichier ou son dossier est en lecture seule, ou n'est plus accessible. Rien n'a été enregistré."};
inline constexpr Languages::Text Cons_ArchiveDiskError{u"Main.Cons_ArchiveDiskError",
    u"Le disque de la base de données a refusé une lecture ou une écriture : rien n'a été enregistré."};
inline constexpr Languages::Text Cons_ArchiveNotWritten{u"Main.Cons_ArchiveNotWritten",
    u"La base de données n'a pas pu être modifiée : rien n'a été enregistré."};
inline constexpr Languages::Text Cons_ArchiveDamaged{u"Main.Cons_ArchiveDamagedWrite",
    u"La base de données est endommagée : rien n'a été enregistré. Restaurez-la à partir d'une sauvegarde "
    u"(« Restaurer la base de données... »)."};
inline constexpr Languages::Text Cons_ArchiveNoMemory{u"Main.Cons_ArchiveNoMemory",
    u"La mémoire a manqué pour écrire dans la base de données : rien n'a été enregistré. Fermez d'autres programmes, puis réessayez."};
inline constexpr Languages::Text Cons_ValueTooLarge{u"Main.Cons_ValueTooLarge",
    u"Une valeur est trop grande pour la base de données : rien n'a été enregistré."};
// A row refused by a rule of the archive file's own schema (a file made or
// changed by another program may carry rules ours never asks for).
inline constexpr Languages::Text Cons_RefusedCheck{u"Main.Cons_RefusedCheck",
    u"Une règle propre à cette base de données (une contrainte CHECK) refuse ces données : rien n'a été enregistré."};
inline constexpr Languages::Text Cons_RefusedUnique{u"Main.Cons_RefusedUnique",
    u"La base de données n'admet ces données qu'une seule fois et les contient déjà (une contrainte UNIQUE) : rien n'a été enregistré."};
inline constexpr Languages::Text Cons_RefusedNotNull{u"Main.Cons_RefusedNotNull",
    u"La base de données exige ici une valeur qui manque (une contrainte NOT NULL) : rien n'a été enregistré."};
inline constexpr Languages::Text Cons_RefusedForeignKey{u"Main.Cons_RefusedForeignKey",
    u"Ces données renvoient à une entrée que la base de données ne contient pas (une contrainte FOREIGN KEY) : rien n'a été enregistré."};
inline constexpr Languages::Text Cons_RefusedRule{u"Main.Cons_RefusedRule",
    u"Une règle de la base de données refuse ces données : rien n'a été enregistré."};
// SQLite's own words, after the sentence; "$$" stands for them.
inline constexpr Languages::Text Cons_Detail{u"Main.Cons_WriteDetail", u"Détail technique : $$"};
// What the user still has after a refused save of the record editor.
inline constexpr Languages::Text Cons_FormKept{u"Main.Cons_FormKept",
    u"La fiche reste dans le formulaire, telle que vous l'avez saisie."};
// The one message of a close whose writes in line failed: the heading, one
// line per change not saved, then the cause of the first failure.
inline constexpr Languages::Text Cons_NotSavedAtClose{u"Main.Cons_NotSavedAtClose",
    u"Le programme se ferme, mais ces modifications n'ont pas pu être enregistrées dans la base de données :"};
inline constexpr Languages::Text Cons_ChangeRecords{u"Main.Cons_ChangeRecords", u"des modifications de fiches"};
inline constexpr Languages::Text Cons_ChangeTags{u"Main.Cons_ChangeTags", u"des étiquettes"};
inline constexpr Languages::Text Cons_ChangeFolders{u"Main.Cons_ChangeFolders", u"des dossiers"};
inline constexpr Languages::Text Cons_ChangeCategories{u"Main.Cons_ChangeCategories", u"des catégories"};
inline constexpr Languages::Text Cons_ChangeSettings{u"Main.Cons_ChangeSettings",
    u"des réglages gardés dans la base de données"};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_ArchiveInUse, Cons_ArchiveDiskFull, Cons_ArchiveReadOnly,
    Cons_ArchiveDiskError, Cons_ArchiveNotWritten, Cons_ArchiveDamaged, Cons_ArchiveNoMemory, Cons_ValueTooLarge,
    Cons_RefusedCheck, Cons_RefusedUnique, Cons_RefusedNotNull, Cons_RefusedForeignKey, Cons_RefusedRule, Cons_Detail,
    Cons_FormKept, Cons_NotSavedAtClose, Cons_ChangeRecords, Cons_ChangeTags, Cons_ChangeFolders,
    Cons_ChangeCategories, Cons_ChangeSettings};

} // namespace WriteFailure

// Runs `steps` inside a savepoint named `name`. `steps` returns false at the
// first statement that failed; the run is then rolled back to its start, so
// nothing half-done is left for a later commit. The caller commits.
Result<void> runInSavepoint(Database &db, const QString &name, const std::function<bool()> &steps);

// Commits what the connection holds after a run that went through; a commit
// that fails is rolled back, so nothing stays pending. A failed run is
// handed back as it is. Every rollback of a transaction here ends with the
// file as it was before it: a write the disk refused (full, I/O) leaves it
// grown, with its journal beside it, until the connection reads again, so
// it reads at once.
Result<void> commitRun(Database &db, const Result<void> &run = {});

// The writes of one user action as one transaction, held for a scope: the
// connection's lock and the archive's write lock first (BEGIN IMMEDIATE, so
// nothing read inside the run can change before its end), then the writes,
// then commit() with the last-change stamp: one COMMIT. Destroyed without a
// commit, or when any statement of the commit fails, the whole run is
// rolled back. Inside a transaction already open it is a savepoint of it,
// and the commit also makes durable what was pending before.
//
//   WriteRun run(db);
//   if (!run.begun() || !write(db))
//       return runError(db);
//   return run.commit(now);
class WriteRun
{
public:
    explicit WriteRun(Database &db);
    WriteRun(const WriteRun &) = delete;
    WriteRun &operator=(const WriteRun &) = delete;

    bool begun() const { return m_run.begun(); }
    // Stamps `stamp` into every "DBLastChange" row, then commits.
    Result<void> commit(const QDateTime &stamp);
    // Commits without a stamp: writes that change no record (a new
    // archive's first tables, a conversion that keeps the file's stamp).
    Result<void> commit();

private:
    Database &m_db;
    std::unique_lock<std::recursive_mutex> m_lock;
    ScopedSavepoint m_run;
};

// runUserAction: a WriteRun around `steps`, which return false at the first
// failure; committed with the stamp when they went through. The connection's
// error text is returned (empty when `steps` stopped without a failed
// statement); not connected: the connection's error.
//
//   const Result<void> saved = runUserAction(db, now, [&] { return writeRow(db) && writePages(db); });
Result<void> runUserAction(Database &db, const QDateTime &stamp, const std::function<bool()> &steps);

// Whole-archive work that commits in steps and keeps its progress across
// them: the text-index rebuild's lists and its replaced index, a file's
// upgrades one transaction each. A step begins with its first write
// (BEGIN IMMEDIATE), so no lock is held between steps; commitStep() ends it.
// A step still open when the run ends is rolled back.
class StepRun
{
public:
    explicit StepRun(Database &db) : m_db(db) {}
    ~StepRun();
    StepRun(const StepRun &) = delete;
    StepRun &operator=(const StepRun &) = delete;

    // Commits the step under way; a commit that fails is rolled back and
    // its error returned.
    Result<void> commitStep();
    // Undoes the step under way.
    void rollbackStep();

private:
    Database &m_db;
};
