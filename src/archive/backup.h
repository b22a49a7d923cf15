#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "kit/languages.h"

// Backup and restore of archive files as whole-file copies. No connection
// of this program may be open on an archive file while it is copied or
// replaced. Archives keep SQLite's rollback journal: a file another
// program turned to WAL is turned back whenever it can be.
// The caller holds the one-copy lock of the data folder, so no other copy
// of the program opens a file meanwhile.
namespace Backup {

// The name under which a restore keeps the replaced archive: the part
// before the first ".kartovexdb" (any letter case), then ".old":
//   "KartovexDB.kartovexdb" -> "KartovexDB.old"   "Name" -> "Name.old"
//   "a.KartovexDB.x" -> "a.old"
QString oldFileName(const QString &archiveFileName);

// Whether two paths name one file (through links too). Missing files are
// never the same.
bool sameFile(const QString &a, const QString &b);

// The code of a file another program is writing to (it holds SQLite's
// write lock): no errno and none of FileOps's codes.
inline constexpr int OtherProgramWriting = 1001;
// The code of a file another program keeps open in WAL, so that it cannot
// be turned back to the rollback journal.
inline constexpr int OtherProgramOpen = 1003;

// How long an opening's check or a backup waits for another program's
// write to end, off the window's thread; the backup's copy itself, on the
// window's thread, waits only a moment.
inline constexpr int kWriterWaitMs = 2000;
inline constexpr int kCopyWaitMs = 250;

// A file is never copied, nor put in a place, beside a companion that is
// not its own ("-journal", "-wal", "-shm"): a hot journal that a writer
// killed mid-transaction left, or a log, would be played onto whatever file
// bears its name at the next opening. So a file in WAL is turned back to
// the rollback journal (its log played in), a hot journal is rolled back
// into its own file (as SQLite does at a first read), and then the spent
// companions are removed, only under the file's exclusive lock (SQLite's
// BEGIN EXCLUSIVE): a journal that another program's open write uses is
// live, and stays; that program is waited for `waitMs`, then the answer is
// OtherProgramWriting; a log another program keeps open gives
// OtherProgramOpen. Companions beside a file that is no archive go.
// Returns the file error code; a hot journal that cannot be rolled back is
// the error of that attempt.
int settleJournal(const QString &file, int waitMs = kWriterWaitMs);

// SQLite reads `file` through a write-ahead log: its header names WAL, or a
// "-wal" lies beside it (SQLite plays any log it finds there).
bool usesWal(const QString &file);
// Turns a file in WAL back to the rollback journal: its log is played into
// it and removed. Nothing for a file not in WAL. Another program holding it
// open in WAL is waited for `waitMs`, then the answer is OtherProgramOpen.
int leaveWal(const QString &file, int waitMs = kWriterWaitMs);

// Gives an archive file another name in its folder with every row committed
// to it: its log is played in or its journal rolled back first, so one
// rename moves the whole file. Another program that keeps it open in WAL,
// or writes to it, stops the move with OtherProgramOpen or
// OtherProgramWriting after `waitMs`; nothing is then moved. A journal or
// log lying under the free target name is removed first. An existing
// target fails with EEXIST.
int moveArchive(const QString &from, const QString &to, int waitMs = kWriterWaitMs);

// Copies the archive file to a backup destination; returns the file error
// code (FileOps). The copy holds everything committed: an archive in WAL is
// first turned back to the rollback journal; one another program keeps open
// in WAL is copied through SQLite's backup interface (one consistent state,
// its log included), the copy in the rollback journal. Otherwise the copy
// is made under the archive's exclusive lock, so another program's write
// waits for its end; one under way when it starts is waited for `waitMs`,
// then the backup is refused (OtherProgramWriting).
// The destination is written through a temporary file
// beside it ("<destination>.kvtmp-XXXXXX") and renamed over, so a failed
// copy leaves a file that stood there as it was. A destination that is the
// archive itself is refused with 104 (in use) and nothing is touched.
// `ledger`, when given, lists the destination while the copy runs, so the
// temporary file of a killed copy is found again (removeLeftovers).
int backupFile(const QString &archive, const QString &destination, const QString &ledger = {},
               int waitMs = kCopyWaitMs);

// The chosen file of a restore, copied beside the archive under a hidden
// ".kvtmp-" name (a journal or log beside the chosen file is copied with it
// and played into the copy there, which keeps the rollback journal),
// writable by its owner. Every check and
// upgrade works on this copy: the chosen file is only read, so a backup on
// read-only media restores and an older backup stays as it was. `code` is
// the file error that stopped it; nothing is then left beside the archive.
struct Staged
{
    int code = 0;
    QString file;
};
// Choosing the archive itself is refused with 104 and copies nothing.
Staged stageRestore(const QString &chosen, const QString &archive);
// A staged copy that is not restored after all goes, with its journal.
void dropStaged(const Staged &staged);

// What a restore did: the file error that stopped it (nothing was then
// replaced), where the earlier ".old" file was set aside meanwhile, the
// name it had, the name the replaced archive is kept under, and the file
// under the ".old" name that was left where it stood, as no restore kept it.
struct Restored
{
    int code = 0;
    QString setAside; // "" when no restore had kept an earlier ".old" file
    QString earlier;  // the earlier ".old" file set aside; ""
    QString kept;     // the ".old" file the replaced archive became
    QString left;     // a file under the ".old" name that was not this program's; ""
};

// The ledger, in the application folder, of the ".old" files restores
// kept: for each archive its ".old" file, and who that file was then (its
// device, inode, size and time of change, which a rename keeps). A file
// under an ".old" name is this program's only while the ledger names it and
// it is as it was: a file the user made or changed, or one an earlier
// version of the program kept, is never set aside, replaced or deleted.
QString keptLedgerIn(const QString &appFolder);

// Replaces the archive file by the staged copy and keeps the replaced file
// in the same folder (each file moves with its companions; the replaced
// one is settled first, its log played in). Only an earlier ".old" that
// `keptLedger` names, unchanged, gives way: it is first set aside under a
// name of its own ("KartovexDB.old" -> "KartovexDB.old.1", the first
// number free), then the archive takes the ".old" name; any other file
// under that name is left where it is (`left`) and the archive is kept
// under the first free "<base> (n).old" from 2 on:
//   nothing there                  -> "KartovexDB.old"
//   the ".old" a restore kept      -> "KartovexDB.old" (it is set aside)
//   the user's "KartovexDB.old"    -> "KartovexDB (2).old", the user's file stays
// Then the copy takes the archive's name. So a failure (the staged copy is
// then gone) puts every file back, and no earlier copy is gone before the
// restored archive has opened (then keepRestore or undoRestore). No file is
// overwritten: every move goes to a free name with no companion of its own.
Restored restoreFile(const Staged &staged, const QString &archive, const QString &keptLedger);
// Until it is kept or undone, a restore is marked beside the archive, so a
// cut at any of its steps is finished or undone at the next start.
// The restored archive opened: the earlier ".old" set aside goes, unless
// `keepSetAside` (the archive it replaced did not read whole, so that
// earlier file may be the last sound copy); `keptLedger` names the ".old"
// file kept now.
void keepRestore(const Restored &restored, const QString &archive, bool keepSetAside, const QString &keptLedger);
// The restored archive did not open: it is moved aside, the archive before
// it and the earlier ".old" come back under their names, then it goes.
// Returns the file error code.
int undoRestore(const Restored &restored, const QString &archive);

// At start: removes what a killed backup or restore left behind, and only
// that: in the archive folder, the names the restore makes
// (".<archive>.kvtmp-restore", its copy's "...kvtmp-XXXXXX") and a copy's
// temporary beside an archive ("<name>.kartovexdb.kvtmp-XXXXXX"); beside
// each destination the ledger lists, that destination's temporaries
// ("<destination>.kvtmp-XXXXXX"); the companions of all of them; then the
// ledger itself. A user's file that merely holds ".kvtmp-" stays.
void removeLeftovers(const QString &ledger, const QString &archiveFolder);
// At start, before removeLeftovers: a restore cut off at any step is
// settled. Between its renames (the archive already its ".old" file, the
// staged copy not yet in its place) it is finished when the staged copy is
// a sound, usable archive (SQLite header, every page, its tables), else
// undone (".old" back under the archive's name). After its renames, the
// restored archive stays when it is sound, else the restore is undone. A
// cut undo is finished. The earlier ".old" set aside comes back whenever
// the archive before the restore does. The names are those the restore's
// mark holds (the ".old" it kept the archive under may be "<base> (n).old");
// a file it set aside is deleted only when a restore had kept it
// (`keptLedger`), never one a mark of an earlier version names. A staged
// copy beside an archive that no restore marked is left to removeLeftovers.
// Returns what was done, in the folder's order.
struct Unfinished
{
    QString archive;  // the archive's file name
    bool finished = false; // the restored archive is in place; else the one before it
    int code = 0;     // the file error that stopped the move; nothing was then moved
    bool copyIncomplete = false; // undone because the staged copy was not whole
    QString kept;     // the name of the ".old" file of the archive before the restore
};
QList<Unfinished> settleUnfinishedRestores(const QString &archiveFolder, const QString &keptLedger);
// What was done, for the user.
QString unfinishedText(const Unfinished &done, const QString &lang = {});

// For tests: `watcher` is called before each rename, deletion, copy or
// write of a restore, its undo and the start's settling, and before a
// backup's copy of the file, with what is about
// to be done ("move KartovexDB.old"); a test stops the operation there, as
// a kill would, by throwing. An empty function removes it.
void setFileStepWatcher(std::function<void(const QString &)> watcher);

// A result code of SQLite (with the errno behind it, 0 when none) as a
// file error code, so its cause reads as that of a file operation:
//   SQLITE_FULL -> ENOSPC   SQLITE_READONLY -> 102   SQLITE_BUSY -> 104
//   SQLITE_TOOBIG -> EFBIG  SQLITE_IOERR -> EIO      errno set -> its code
int codeFromSqlite(int rc, int systemErrno = 0);

// The ledger of the application folder ("" without one).
QString ledgerIn(const QString &appFolder);

// The cause of a file error code in words, for the user (the code itself
// goes to the log only):
//   28 (no space), 122 (quota) -> the disk is full   27 -> the file is too
//   large for that place   102 -> access denied   104 -> in use
//   101 -> not found   100 -> the destination folder is missing
//   OtherProgramWriting -> another program is writing to the archive
//   OtherProgramOpen -> another program keeps the archive open in WAL
//   other errno values -> the system's own wording
QString causeText(int code, const QString &lang = {});

inline constexpr Languages::Text Cons_DiskFull{
    u"Main.Cons_DiskFull", u"Le disque est plein : il n'y a plus assez de place à cet emplacement."};
inline constexpr Languages::Text Cons_FileTooLargeThere{u"Main.Cons_FileTooLargeThere",
                                                        u"Le fichier est trop grand pour cet emplacement."};
inline constexpr Languages::Text Cons_AccessDenied{
    u"Main.Cons_AccessDenied",
    u"Accès refusé : vous n'avez pas les droits nécessaires sur ce fichier ou à cet emplacement."};
inline constexpr Languages::Text Cons_FileInUse{u"Main.Cons_FileInUse", u"Le fichier est en cours d'utilisation."};
inline constexpr Languages::Text Cons_FileNotFound{u"Main.Cons_FileNotFound", u"Le fichier est introuvable."};
inline constexpr Languages::Text Cons_FolderMissing{u"Main.Cons_FolderMissing",
                                                    u"Le dossier de destination n'existe pas."};
inline constexpr Languages::Text Cons_OutOfMemory{u"Main.Cons_OutOfMemory", u"La mémoire ne suffit pas."};
inline constexpr Languages::Text Cons_InvalidFileName{u"Main.Cons_InvalidFileName",
                                                      u"Ce nom de fichier n'est pas valide ici."};
inline constexpr Languages::Text Cons_OtherProgramWriting{
    u"Main.Cons_OtherProgramWriting",
    u"Un autre programme écrit en ce moment dans la base de données. Réessayez quand il aura terminé."};
inline constexpr Languages::Text Cons_OtherProgramOpen{
    u"Main.Cons_OtherProgramOpen",
    u"Un autre programme a ouvert la base de données en mode WAL et la garde ouverte : elle ne peut pas être "
    u"remplacée maintenant. Fermez cet autre programme, puis réessayez."};
inline constexpr Languages::Text Cons_RestoreFinished{
    u"Main.Cons_RestoreFinished",
    u"La restauration de la base de données « $$ » avait été interrompue. La copie restaurée était complète : "
    u"elle a été mise en place. La base de données qu'elle remplace est conservée sous le nom « ## »."};
inline constexpr Languages::Text Cons_RestoreUndone{
    u"Main.Cons_RestoreUndone",
    u"La restauration de la base de données « $$ » avait été interrompue et la copie restaurée n'était pas "
    u"complète : la base de données d'avant la restauration a été remise en place, telle qu'elle était."};
inline constexpr Languages::Text Cons_RestoreCutUndone{
    u"Main.Cons_RestoreCutUndone",
    u"La restauration de la base de données « $$ » avait été interrompue : la base de données d'avant la "
    u"restauration a été remise en place, telle qu'elle était."};
inline constexpr Languages::Text Cons_RestoreNotSettled{
    u"Main.Cons_RestoreNotSettled",
    u"La restauration de la base de données « $$ » avait été interrompue et n'a pas pu être achevée ni annulée. "
    u"Vos données sont dans le fichier « ## », dans le dossier des bases de données."};
// The backup's and the restore's messages of the archive controller.
inline constexpr Languages::Text Cons_BackupOntoArchive{u"Main.Cons_BackupOntoArchive",
    u"La destination choisie est la base de données ouverte elle-même : une "
    u"sauvegarde ne peut pas la remplacer. Choisissez un autre fichier."};
inline constexpr Languages::Text Cons_BackupNotReopened{u"Main.Cons_BackupNotReopened",
    u"La sauvegarde a été écrite dans $$, mais la base de données n'a pas pu être rouverte ensuite : le "
    u"message précédent en donne la raison."};
inline constexpr Languages::Text Cons_RestoreFromArchive{u"Main.Cons_RestoreFromArchive",
    u"Le fichier choisi est la base de données ouverte elle-même : elle ne peut "
    u"pas être restaurée à partir d'elle-même. Choisissez une copie de "
    u"sauvegarde."};
inline constexpr Languages::Text Cons_RestoreNotOpened{u"Main.Cons_RestoreNotOpened",
    u"La base de données restaurée n'a pas pu être ouverte. La base de données "
    u"d'avant a été remise en place."};
inline constexpr Languages::Text Cons_EarlierOldKept{u"Main.Cons_EarlierOldKept",
    u"La base de données remplacée n'était pas lisible en entier : la copie "
    u"précédente reste gardée sous le nom $$."};
inline constexpr Languages::Text Cons_OldLeft{u"Main.Cons_OldLeft",
    u"Le fichier « $$ » du dossier des bases de données n'a pas été gardé par une restauration : il a été "
    u"laissé tel quel. La base de données remplacée est gardée sous le nom « ## »."};
inline constexpr Languages::Text Cons_ReplacedKeptAs{u"Main.Cons_ReplacedKeptAs",
    u"La base de données remplacée est gardée sous le nom « $$ »."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_DiskFull, Cons_FileTooLargeThere, Cons_AccessDenied, Cons_FileInUse,
    Cons_FileNotFound, Cons_FolderMissing, Cons_OutOfMemory, Cons_InvalidFileName, Cons_OtherProgramWriting,
    Cons_OtherProgramOpen, Cons_RestoreFinished, Cons_RestoreUndone, Cons_RestoreCutUndone, Cons_RestoreNotSettled,
    Cons_BackupOntoArchive, Cons_BackupNotReopened, Cons_RestoreFromArchive, Cons_RestoreNotOpened,
    Cons_EarlierOldKept, Cons_OldLeft, Cons_ReplacedKeptAs};

} // namespace Backup
