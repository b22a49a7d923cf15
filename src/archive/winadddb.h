#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "kit/dialogowner.h"
#include "kit/languages.h"

class ArchiveController;
class QLabel;
class QLineEdit;
class QPushButton;
class RetinaCanvas;

// The rules of an archive name typed by the user.
namespace ArchiveName {

// Every ":", ";", "/", "\" and "|" becomes "-"; nothing else changes:
//   "a:b;c/d\e|f" -> "a-b-c-d-e-f"   "Année 2024" -> "Année 2024"
QString filtered(const QString &text);

// The entries of a folder (files, folders, hidden ones too) by name; empty
// for a folder that is not set or cannot be listed.
QStringList folderEntries(const QString &folder);

// The base name of a typed text, trimmed: "  Alpha.kartovexdb " -> "Alpha".
QString typedBase(const QString &text);
// The archive file a typed text stands for: "  Alpha " -> "Alpha.kartovexdb".
QString targetFileName(const QString &text);

// What the window makes of a typed name:
//   Refused: no archive folder, an empty base ("", "  ", ".kartovexdb"), or
//     a name that is no file name; no warning.
//   Taken: an archive file of the folder (a regular file whose name ends
//     in ".kartovexdb" in any letter case, blanks around it ignored) has the
//     same base, compared exactly as Linux compares names, or anything at
//     all (a folder) stands at the file's place (which a folder that ignores
//     case finds in other letters too); in rename mode the open archive
//     itself (the same file, however spelt) does not count, and any other
//     file does ("MINE" beside the open "Mine").
//   Hidden: a base that would make a hidden file ("..", ".", ".x");
//   AfterExtension: a text going on after its extension ("x.kartovexdb.old");
//   TooLong: a name the folder cannot hold with its journal
//     (ArchiveNames::fitsFolder);
//     each with a warning that says so, so nothing is cut, hidden or
//     refused without the user seeing why.
//   Usable: otherwise ("a..b").
// Judged on the base, so the file the window makes (base + ".kartovexdb")
// is never an archive file that exists: "Alpha" and "Alpha.KARTOVEXDB" are
// both taken by "Alpha.kartovexdb"; "alpha" is not.
enum class Verdict { Refused, Taken, Hidden, AfterExtension, TooLong, Usable };
Verdict check(const QString &text, const QString &folder, bool editMode, const QString &openArchive);

// The warning the window shows for a verdict; "" for those it shows none.
QString warning(Verdict verdict, const QString &lang = {});

} // namespace ArchiveName

// The window in which the user names an archive file: mode 0 creates a new
// archive in the archive folder and opens it, mode 1 gives the open archive
// a new name. Modal to the main window of the archive controller that opens
// it; made anew at each opening, discarded on closing.
class WinAddDB : public Owned<QDialog>
{
    Q_OBJECT

public:
    // The window over `main`'s window, not shown yet.
    explicit WinAddDB(ArchiveController &main);
    // Shows the window in a mode and returns when it has closed.
    static void Open(ArchiveController &main, qint64 mode);

    // The opening steps without showing the window (Open runs them).
    void Event_Open(qint64 mode);
    void SubCheckOK();
    // Shows the message of a file error code (FileErrors) over `owner`.
    static void SubFileError(const DialogOwner &owner, qint64 code);

    void FieldName_TextChange();
    void ButtonOK_Action();
    void ButtonCancel_Action();

    static constexpr Languages::Text Cons_AddDBinfo{u"WinAddDB.Cons_AddDBinfo",
        u"Entrez le nom de votre nouvelle base de données.\rN'oubliez pas de "
        u"sauvegarder régulièrement vos données avec la commande 'Sauvegarder la "
        u"base de données'."};
    static constexpr Languages::Text Cons_DBedit{u"WinAddDB.Cons_DBedit", u"Renommer la base de données"};
    static constexpr Languages::Text Cons_NameHidden{u"WinAddDB.Cons_NameHidden",
        u"ATTENTION: pas de point au début du nom !"};
    static constexpr Languages::Text Cons_NameAfterExtension{u"WinAddDB.Cons_NameAfterExtension",
        u"ATTENTION: rien ne peut suivre .kartovexdb !"};
    static constexpr Languages::Text Cons_NameTooLong{u"WinAddDB.Cons_NameTooLong",
        u"ATTENTION: ce nom est trop long !"};
    static constexpr Languages::Text Cons_RenameHeldOpen{u"WinAddDB.Cons_RenameHeldOpen",
        u"Un autre programme a ouvert la base de données en mode WAL et la garde ouverte : elle ne peut pas être "
        u"renommée maintenant, ce qu'il y a enregistré resterait sous l'ancien nom. Fermez cet autre programme, "
        u"puis réessayez."};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_AddDBinfo, Cons_DBedit, Cons_NameHidden, Cons_NameAfterExtension,
                                                Cons_NameTooLong, Cons_RenameHeldOpen};

    bool EditMode = false;

    RetinaCanvas *CanvasDB = nullptr;
    QLabel *LabelTitle = nullptr;
    QLabel *LabelInfo = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *FieldName = nullptr;
    QWidget *RecError = nullptr;
    QLabel *LabelError = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonOK = nullptr;

    // The warning band (RecError with LabelError) is shown.
    bool warningShown() const;

    ~WinAddDB() override;

protected:
    void reject() override;

private:
    void showWarning(bool shown);

    ArchiveController &m_main;
};
