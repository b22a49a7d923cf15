#pragma once

#include <QString>

#include "kit/languages.h"

// Backup and restore of archive files as plain whole-file copies. No
// connection may be open on an archive file while it is copied or replaced.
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

// How long an opening's check or a backup waits for another program's
// write to end, off the window's thread; the backup's copy itself, on the
// window's thread, waits only a moment.
inline constexpr int kWriterWaitMs = 2000;
inline constexpr int kCopyWaitMs = 250;

// A file is never copied, nor put in a place, beside a journal that is
// not its own: a hot "-journal" that a writer killed mid-transaction left
// would be played onto whatever file bears its name at the next opening.
// So a hot journal is first rolled back into its own file (as SQLite does
// at a first read), and a journal beside a file about to be replaced is
// settled so and then removed. A journal is removed only under the file's
// exclusive lock (SQLite's BEGIN EXCLUSIVE): one that another program's
// open write uses is live, and stays; that program is waited for `waitMs`,
// then the answer is OtherProgramWriting. Returns the file error code; a
// hot journal that cannot be rolled back is the error of that attempt.
int settleJournal(const QString &file, int waitMs = kWriterWaitMs);

// Copies the archive file to a backup destination; returns the file error
// code (FileOps). The copy is made under the archive's exclusive lock, so
// another program's write waits for its end; one under way when it starts
// is waited for `waitMs`, then the backup is refused (OtherProgramWriting).
// The destination is written through a temporary file
// beside it ("<destination>.kvtmp-XXXXXX") and renamed over, so a failed
// copy leaves a file that stood there as it was. A destination that is the
// archive itself is refused with 104 (in use) and nothing is touched.
// `ledger`, when given, lists the destination while the copy runs, so the
// temporary file of a killed copy is found again (removeLeftovers).
int backupFile(const QString &archive, const QString &destination, const QString &ledger = {},
               int waitMs = kCopyWaitMs);

// The chosen file of a restore, copied beside the archive under a hidden
// ".kvtmp-" name (a journal beside the chosen file is copied with it and
// rolled back into the copy there), writable by its owner. Every check and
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
// replaced), and where the earlier ".old" file was set aside meanwhile.
struct Restored
{
    int code = 0;
    QString setAside; // "" when there was no earlier ".old" file
};

// Replaces the archive file by the staged copy and keeps the replaced file
// as its ".old" file in the same folder. The earlier ".old" file is first
// set aside under a name of its own ("KartovexDB.old" -> "KartovexDB.old.1",
// the first number free), then the archive is renamed to ".old" and the
// copy to the archive's name. So a failure (the staged copy is then gone)
// puts every file back, and no earlier copy is gone before the restored
// archive has opened (then keepRestore or undoRestore).
Restored restoreFile(const Staged &staged, const QString &archive);
// The restored archive opened: the earlier ".old" set aside goes, unless
// `keepSetAside` (the archive it replaced did not read whole, so that
// earlier file may be the last sound copy).
void keepRestore(const Restored &restored, bool keepSetAside);
// The restored archive did not open: it goes, and the archive before it and
// the earlier ".old" come back under their names. Returns the file error code.
int undoRestore(const Restored &restored, const QString &archive);

// At start: removes what a killed backup or restore left behind, and only
// that: in the archive folder, the names the restore makes
// (".<archive>.kvtmp-restore", its copy's "...kvtmp-XXXXXX") and a copy's
// temporary beside an archive ("<name>.kartovexdb.kvtmp-XXXXXX"); beside
// each destination the ledger lists, that destination's temporaries
// ("<destination>.kvtmp-XXXXXX"); the journals of all of them; then the
// ledger itself. A user's file that merely holds ".kvtmp-" stays.
void removeLeftovers(const QString &ledger, const QString &archiveFolder);
// The ledger of the application folder ("" without one).
QString ledgerIn(const QString &appFolder);

// The cause of a file error code in words, for the user (the code itself
// goes to the log only):
//   28 (no space), 122 (quota) -> the disk is full   27 -> the file is too
//   large for that place   102 -> access denied   104 -> in use
//   101 -> not found   100 -> the destination folder is missing
//   OtherProgramWriting -> another program is writing to the archive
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
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_DiskFull, Cons_FileTooLargeThere, Cons_AccessDenied, Cons_FileInUse,
    Cons_FileNotFound, Cons_FolderMissing, Cons_OutOfMemory, Cons_InvalidFileName, Cons_OtherProgramWriting};

} // namespace Backup
