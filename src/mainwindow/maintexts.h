/*
 * Declares the main window's messages as compile-time Languages::Text constants, each pairing a
 * key that starts with "Main." with its French text, and gathers them all in Texts so the
 * translation tables can be checked against every key.
 */
#pragma once

#include "kit/languages.h"

// The main window's own texts, for its shares in every folder.
namespace MainTexts {

// The record form
inline constexpr Languages::Text Cons_RecordGone{u"Main.Cons_RecordGone",
    u"Ce document n'existe plus dans la base de données : il a été supprimé entre-temps. Vos modifications n'ont "
    u"pas été enregistrées ; elles restent dans le formulaire."};
// Tells the user that nothing was saved and the edits remain in the form, for a database whose
// folder or disk cannot be reached.
inline constexpr Languages::Text Cons_ArchiveUnreachable{u"Main.Cons_ArchiveUnreachable",
    u"La base de données est introuvable : son dossier a été déplacé ou renommé, ou son disque n'est plus "
    u"branché. Rien n'a été enregistré ; vos modifications restent dans le formulaire. Remettez le dossier en "
    u"place, puis enregistrez de nouveau."};
// Uses a single ellipsis character rather than three dots.
inline constexpr Languages::Text Cons_Saving{u"Main.Cons_Saving", u"Enregistrement…"};
// Three markers, $$, ## and %%, stay in the text for the caller to fill; which value goes to each
// is decided where the text is used.
inline constexpr Languages::Text Cons_UnreadAmount{u"Main.Cons_UnreadAmount",
    u"$$ : le montant « ## » se lit de plus d'une façon, ou ne se lit pas comme un nombre. Écrivez-le par "
    u"exemple %%."};
inline constexpr Languages::Text Cons_UnreadDate{u"Main.Cons_UnreadDate",
    u"$$ : la date « ## » ne peut pas être lue. Écrivez-la par exemple %%."};
// A short title, used for a dialog whose details come from another text.
inline constexpr Languages::Text Cons_UnreadTitle{u"Main.Cons_UnreadTitle", u"Ce document n'a pas été enregistré."};
inline constexpr Languages::Text Cons_FieldTooLongTitle{u"Main.Cons_FieldTooLongTitle",
    u"Texte trop long pour être modifié"};
// The pages of a record opened for editing could not all be read from the
// archive or written to the caches folder.
inline constexpr Languages::Text Cons_PagesNotListed{u"Main.Cons_PagesNotListed",
    u"Les pages de ce document n'ont pas pu être préparées pour le formulaire : il n'est pas ouvert pour "
    u"modification, et rien n'a été changé."};
// A page for the document view could not be written to the caches folder
// ($$ the cause in words).
inline constexpr Languages::Text Cons_ViewNotPrepared{u"Main.Cons_ViewNotPrepared",
    u"Le document n'a pas pu être préparé pour l'affichage : $$"};
// Carries the markers $$ and ##, filled by the caller.
inline constexpr Languages::Text Cons_FieldTooLong{u"Main.Cons_FieldTooLong",
    u"$$ : ce texte a plus de ## caractères, plus que le formulaire ne peut en modifier. Seul son début est "
    u"affiché ; il ne peut pas être modifié ici, et il reste entier à l'enregistrement."};

// The scan folder
inline constexpr Languages::Text Cons_ScanSkippedHidden{u"Main.Cons_ScanSkippedHidden",
    u"$$ : son nom commence par un point (fichier caché)."};
// One line per skipped file, with $$ for its name, as with the hidden-file text above.
inline constexpr Languages::Text Cons_ScanSkippedNotUtf8{u"Main.Cons_ScanSkippedNotUtf8",
    u"$$ : son nom n'est pas un texte UTF-8 valide ; renommez le fichier pour l'ajouter."};
// Title and heading for the list of skipped scan-folder files.
inline constexpr Languages::Text Cons_ScanSkippedTitle{u"Main.Cons_ScanSkippedTitle", u"Fichiers non listés"};
inline constexpr Languages::Text Cons_ScanSkipped{u"Main.Cons_ScanSkipped",
    u"Ces documents du dossier de numérisation ne sont pas listés :"};

// Synchronisation
inline constexpr Languages::Text Cons_SyncWithItself{u"Main.Cons_SyncWithItself",
    u"Le fichier choisi est la base de données ouverte elle-même : une base de données ne peut pas être "
    u"synchronisée avec elle-même. Choisissez une autre base de données."};

// Backup and restore
inline constexpr Languages::Text Cons_BackupOntoArchive{u"Main.Cons_BackupOntoArchive",
    u"La destination choisie est la base de données ouverte elle-même : une "
    u"sauvegarde ne peut pas la remplacer. Choisissez un autre fichier."};

// Points back to the message shown just before it for the cause.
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

// $$ is filled with the name under which the earlier copy stays.
inline constexpr Languages::Text Cons_EarlierOldKept{u"Main.Cons_EarlierOldKept",
    u"La base de données remplacée n'était pas lisible en entier : la copie "
    u"précédente reste gardée sous le nom $$."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_RecordGone, Cons_ArchiveUnreachable, Cons_Saving,
    Cons_UnreadAmount, Cons_UnreadDate, Cons_UnreadTitle, Cons_FieldTooLongTitle, Cons_PagesNotListed,
    Cons_ViewNotPrepared, Cons_FieldTooLong, Cons_ScanSkippedHidden, Cons_ScanSkippedNotUtf8,
    Cons_ScanSkippedTitle, Cons_ScanSkipped, Cons_SyncWithItself, Cons_BackupOntoArchive, Cons_BackupNotReopened,
    Cons_RestoreFromArchive, Cons_RestoreNotOpened, Cons_EarlierOldKept};

} // namespace MainTexts
