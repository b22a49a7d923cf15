/*
 * Declares the lookup and caption helpers that languages.cpp implements, and holds the shared
 * interface texts as constexpr Text constants. Each constant pairs a table key with its French
 * default. A caller passes a constant, or a key and a default, to text(), fills any placeholders
 * of the result with fillFirst or fillEvery, and turns its "\r" into line breaks with lineBreaks.
 * Texts lists every constant so that the tables can be checked against it.
 */
#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

// Only a forward declaration is needed: installToolkitTranslation takes the translator by
// reference.
class QTranslator;

// Interface texts. Every text is looked up by its key ("Languages.Cons_Amount",
// "WinAddDB.Cons_AddDBinfo", "WinExport.RadioFolder.Cons_FolderType") in the
// translation table of the interface language, with the French text as the
// default. The empty language code means the current interface language:
// English when the locale's language is English, French otherwise.
//
// Texts keep their placeholders ("$$", "##") and their carriage-return line
// breaks exactly; callers fill the placeholders, and widgets turn "\r" into
// a line break when they show a text (lineBreaks).
namespace Languages {

// The text stored under key for the language (empty: the current one), else
// frenchDefault. Never empty unless the default is.
//   text("WinAddDB.Cons_DBedit", "Renommer la base de données") with no table
//     => "Renommer la base de données"
QString text(const QString &key, const QString &frenchDefault, const QString &lang = {});

// One interface text: its key in the translation tables and its French
// default. Each window or module keeps its texts as named constants and lists
// them in one table, `Texts`:
//   static constexpr Languages::Text Cons_Sync{u"WinSync.Cons_Sync", u"Synchroniser"};
struct Text
{
    // A view, not a copy: the constexpr constants point it at string literals that last for the
    // whole run. Keys are case-sensitive hash keys, so a table line must spell its key exactly.
    QStringView key;
    // Returned when the table has no entry for the key or an empty one. Several adjacent literals
    // may be joined into this one text.
    QStringView french;
};

// The text stored under the entry's key for the language (empty: the
// current one), else the entry's French default.
//   text(WinSync::Cons_Sync, "en") => "Synchronize"   text(WinSync::Cons_Sync, "de") => "Synchroniser"
QString text(const Text &entry, const QString &lang = {});

// Language code of the current interface ("en" or "fr").
QString currentLanguage();

// Gives the toolkit's own texts (file dialogs, the text fields' context
// menus, standard buttons) the interface language: Qt's translation for it
// is loaded into translator and installed. English needs none. False when
// the translation file is missing.
bool installToolkitTranslation(QTranslator &translator, const QString &lang = {});

// Placeholder fills. Numbers go in as plain decimal digits.
//   fillFirst("a $$ b $$", "$$", "1") => "a 1 b $$"
//   fillEvery("a $$ b $$", "$$", "1") => "a 1 b 1"
QString fillFirst(const QString &text, QStringView placeholder, const QString &value);
// Replaces left to right without overlap: fillEvery("$$$", "$$", "x") gives "x$".
QString fillEvery(const QString &text, QStringView placeholder, const QString &value);

// Status-bar totals caption, before the amount and the currency:
//   selected > 1: Cons_Selecteds, selected == 1: Cons_Selected (count = selected);
//   no selection: Cons_Found when rows < 2, else Cons_Founds (count = rows).
//   totalsCaption(0, 2) => "Trouvé 2 entrées pour un total de"
QString totalsCaption(qint64 selectedRows, qint64 listRows, const QString &lang = {});

// The size of a file in decimal units of the interface language, one
// decimal in the locale's form, no grouping, the unit chosen before
// rounding:
//   999 -> "999 octets"   1000 -> "1.0 Ko"   999999 -> "1000.0 Ko"
//   1536000 -> "1.5 Mo"   2500000000 -> "2.5 Go"   (C locale, French)
//   1000 -> "1,0 Ko" (fr_FR)   1500 -> "1.5 KB" (English)
QString fileSize(qint64 bytes, const QLocale &locale, const QString &lang = {});

// One line of the currency pop-over: Cons_TotalUSD with its "USD" replaced
// by the code, then " :".   totalLine("EUR") => "Total en EUR :"
QString totalLine(const QString &currencyCode, const QString &lang = {});

// The company-detection help: every "$$" becomes the company caption, then
// every "##" (also one brought in by that caption) the category caption.
QString dataAnalysisMsg(const QString &companyCaption, const QString &categoryCaption,
                        const QString &lang = {});

// A stored text as shown: each carriage return becomes a line break.
QString lineBreaks(const QString &text);

// The texts shared by the whole interface, each exactly as the interface shows it
// (typographic apostrophes, ellipses, and the wording kept as it always was).
inline constexpr Languages::Text Cons_About{u"Languages.Cons_About", u"A propos de Brovik Kartovex"};
// Each key here is "Languages." followed by the constant's own name, so its table line is
// "Languages.Cons_Action", a tab, then the text.
inline constexpr Languages::Text Cons_Action{u"Languages.Cons_Action", u"Action"};
// Cons_ActualMonth, Cons_ActualYear, Cons_LastMonth, Cons_TwelveMonth, Cons_AllTime and
// Cons_OnlyYear have no placeholder and are shown as text() returns them.
inline constexpr Languages::Text Cons_ActualMonth{u"Languages.Cons_ActualMonth", u"Mois en cours"};
inline constexpr Languages::Text Cons_ActualYear{u"Languages.Cons_ActualYear", u"Année en cours"};
inline constexpr Languages::Text Cons_AddFolder{u"Languages.Cons_AddFolder", u"Ajouter un nouveau dossier"};
// The default is one literal continued on the next source line. Its table text must still be a
// single line, because readTable splits the file at each '\n' and only "\\r" can put a break into
// a text.
inline constexpr Languages::Text Cons_AddFolderText{u"Languages.Cons_AddFolderText",
    u"Entrez le nom de votre nouveau dossier et attribuez un thème de couleur à celui-ci."};
inline constexpr Languages::Text Cons_AddIn{u"Languages.Cons_AddIn", u"Ajouter dans"};
inline constexpr Languages::Text Cons_AddInvoice{u"Languages.Cons_AddInvoice", u"Ajouter une facture"};
// Like every constant, it is found by its key alone, so rewording the default never changes which
// table line is used.
inline constexpr Languages::Text Cons_AddScanFile{u"Languages.Cons_AddScanFile", u"Ajouter un fichier numérisé"};
inline constexpr Languages::Text Cons_AddToDB{u"Languages.Cons_AddToDB", u"Ajouter"};
inline constexpr Languages::Text Cons_AllData{u"Languages.Cons_AllData", u"Toutes les données"};
inline constexpr Languages::Text Cons_AllTime{u"Languages.Cons_AllTime", u"Toutes les dates"};
inline constexpr Languages::Text Cons_Amount{u"Languages.Cons_Amount", u"Montant"};
inline constexpr Languages::Text Cons_Apply{u"Languages.Cons_Apply", u"Appliquer"};
// Two adjacent literals joined at compile time into one default with no placeholder.
inline constexpr Languages::Text Cons_ArchiveFileType{u"Languages.Cons_ArchiveFileType",
    u"Base de données Brovik Kartovex"};
inline constexpr Languages::Text Cons_AutoResizing{u"Languages.Cons_AutoResizing", u"Redimensionnement automatique"};
// Ends in three full stops, while Cons_Export uses the single ellipsis character. text() returns
// whichever the table or the default holds, without changing it.
inline constexpr Languages::Text Cons_Backup{u"Languages.Cons_Backup", u"Sauvegarder la base de données..."};
// No space before the "!" here, unlike Cons_Caution and Cons_NameError. Punctuation is never
// adjusted, so a table text is shown exactly as written.
inline constexpr Languages::Text Cons_BackupError{u"Languages.Cons_BackupError",
    u"Une erreur s'est produite lors de la sauvegarde!"};
inline constexpr Languages::Text Cons_BackupOK{u"Languages.Cons_BackupOK",
    u"La sauvegarde de la base de données a été effectuée avec succès."};
// fileSize's unit below 1000 bytes, placed after a space and the plain number: 999 gives "999
// octets". A negative count takes this branch too.
inline constexpr Languages::Text Cons_Bytes{u"Languages.Cons_Bytes", u"octets"};
inline constexpr Languages::Text Cons_Cancel{u"Languages.Cons_Cancel", u"Annuler"};
// Cons_CancelAdd and Cons_CancelAddMsg are separate keys, each looked up on its own. Neither
// includes the other.
inline constexpr Languages::Text Cons_CancelAdd{u"Languages.Cons_CancelAdd",
    u"Les modifications n'ont pas été enregistrées."};
inline constexpr Languages::Text Cons_CancelAddMsg{u"Languages.Cons_CancelAddMsg",
    u"Souhaitez-vous enregistrer ces données?"};
inline constexpr Languages::Text Cons_Categories{u"Languages.Cons_Categories", u"Catégories"};
inline constexpr Languages::Text Cons_Category{u"Languages.Cons_Category", u"Catégorie"};
// A space comes before the "!" and none before the colon. Like every default, it is returned
// unchanged.
inline constexpr Languages::Text Cons_Caution{u"Languages.Cons_Caution", u"ATTENTION: Cette action est irréversible !"};
inline constexpr Languages::Text Cons_Color{u"Languages.Cons_Color", u"Couleur"};
inline constexpr Languages::Text Cons_ColorChoice{u"Languages.Cons_ColorChoice", u"Choix de la couleur"};
inline constexpr Languages::Text Cons_Company{u"Languages.Cons_Company", u"Fournisseur"};
// Singular form without a count. The plural, Cons_ConfirmDelAll, carries a "$$" for the number of
// records.
inline constexpr Languages::Text Cons_ConfirmDel{u"Languages.Cons_ConfirmDel",
    u"Voulez-vous réellement supprimer cet enregistrement?"};
// Its "$$" stays in the returned text for the caller. With fillFirst and "5" it reads "Voulez-vous
// réellement supprimer les 5 enregistrements sélectionnés ?".
inline constexpr Languages::Text Cons_ConfirmDelAll{u"Languages.Cons_ConfirmDelAll",
    u"Voulez-vous réellement supprimer les $$ enregistrements sélectionnés ?"};
inline constexpr Languages::Text Cons_ConfirmDelAllFromTrash{u"Languages.Cons_ConfirmDelAllFromTrash",
    u"Voulez-vous réellement supprimer ces fichiers de la corbeille?"};
inline constexpr Languages::Text Cons_ConfirmDelFolder{u"Languages.Cons_ConfirmDelFolder",
    u"Voulez-vous réellement supprimer ce dossier?"};
inline constexpr Languages::Text Cons_ConfirmDelFolderMsg{u"Languages.Cons_ConfirmDelFolderMsg",
    u"Ce dossier est vide et sera immédiatement supprimé. Vous pouvez recréer un nouveau dossier à tout moment."};
inline constexpr Languages::Text Cons_ConfirmDelFromTrash{u"Languages.Cons_ConfirmDelFromTrash",
    u"Voulez-vous réellement supprimer ce fichier de la corbeille?"};
// The "$$" sits inside guillemets that already have their inner spaces, so the value goes in bare:
// "Voulez-vous réellement supprimer le tag « Banque » ?".
inline constexpr Languages::Text Cons_ConfirmDelTAG{u"Languages.Cons_ConfirmDelTAG",
    u"Voulez-vous réellement supprimer le tag « $$ » ?"};
inline constexpr Languages::Text Cons_ConfirmDelTAGMsg{u"Languages.Cons_ConfirmDelTAGMsg",
    u"Ce TAG sera supprimé de tous les documents!"};
// Singular counterpart of Cons_ConfirmDelTextAll. Neither has a placeholder, so the caller chooses
// between them.
inline constexpr Languages::Text Cons_ConfirmDelText{u"Languages.Cons_ConfirmDelText",
    u"Le fichier sera déplacé dans la corbeille."};
inline constexpr Languages::Text Cons_ConfirmDelTextAll{u"Languages.Cons_ConfirmDelTextAll",
    u"Les fichiers seront déplacés dans la corbeille."};
inline constexpr Languages::Text Cons_ConfirmDelTrash{u"Languages.Cons_ConfirmDelTrash",
    u"Voulez-vous réellement vider la corbeille?"};
// Same "$$" as Cons_ConfirmDelAll, filled with a plain decimal count: 12 gives "…regrouper les 12
// enregistrements sélectionnés ?".
inline constexpr Languages::Text Cons_ConfirmGroup{u"Languages.Cons_ConfirmGroup",
    u"Voulez-vous réellement regrouper les $$ enregistrements sélectionnés ?"};
inline constexpr Languages::Text Cons_ConfirmGroupText{u"Languages.Cons_ConfirmGroupText",
    u"Les documents seront joints au premier enregistrement de la sélection."};
inline constexpr Languages::Text Cons_ConfirmRestore{u"Languages.Cons_ConfirmRestore",
    u"Voulez-vous réellement remplacer la base de données actuelle par une autre?"};
// Singular and plural are separate keys here (Cons_Contract, Cons_Contracts). Nothing in this
// namespace derives one from the other.
inline constexpr Languages::Text Cons_Contract{u"Languages.Cons_Contract", u"Contrat"};
inline constexpr Languages::Text Cons_Contracts{u"Languages.Cons_Contracts", u"Contrats"};
inline constexpr Languages::Text Cons_Copy{u"Languages.Cons_Copy", u"Copier"};
inline constexpr Languages::Text Cons_CopyField{u"Languages.Cons_CopyField", u"Copier le contenu des champs"};
inline constexpr Languages::Text Cons_CopyTo{u"Languages.Cons_CopyTo", u"Ajouter les éléments sélectionnés dans"};
inline constexpr Languages::Text Cons_CopyToOK{u"Languages.Cons_CopyToOK", u"Les données ont été copiées avec succès."};
inline constexpr Languages::Text Cons_CreateNewDB{u"Languages.Cons_CreateNewDB", u"Créer une nouvelle base de données"};
inline constexpr Languages::Text Cons_CreateSubfolders{u"Languages.Cons_CreateSubfolders",
    u"Créer des sous-dossiers par"};
inline constexpr Languages::Text Cons_CurrenciesValue{u"Languages.Cons_CurrenciesValue",
    u"Valeur dans les différentes devises"};
inline constexpr Languages::Text Cons_Cut{u"Languages.Cons_Cut", u"Couper"};
inline constexpr Languages::Text Cons_DataAnalysis{u"Languages.Cons_DataAnalysis", u"Analyse des données"};
// Four "$$" and one "##" across three joined literals. dataAnalysisMsg with the captions
// "Fournisseur" and "Catégorie" gives "…y recherche les Fournisseur déjà enregistrés. Si un
// Fournisseur est trouvé, les champs Type, Catégorie et Fournisseur seront remplis avec les
// dernières données trouvées pour ce Fournisseur.".
inline constexpr Languages::Text Cons_DataAnalysisMsg{u"Languages.Cons_DataAnalysisMsg",
    u"Cette fonction analyse les données OCR (si disponible) à partir du fichier PDF sélectionné et y recherche les "
    u"$$ déjà enregistrés. Si un $$ est trouvé, les champs Type, ## et $$ seront remplis avec les dernières données "
    u"trouvées pour ce $$."};
inline constexpr Languages::Text Cons_Database{u"Languages.Cons_Database", u"Base de données"};
inline constexpr Languages::Text Cons_Date{u"Languages.Cons_Date", u"Date"};
// Cons_DBIndexOK and Cons_DBIndexTitle both end with a full stop, which stays when text() returns
// them.
inline constexpr Languages::Text Cons_DBIndexOK{u"Languages.Cons_DBIndexOK",
    u"L'indexation a été effectuée avec succès."};
inline constexpr Languages::Text Cons_DBIndexTitle{u"Languages.Cons_DBIndexTitle",
    u"Indexation de la base de données."};
inline constexpr Languages::Text Cons_DefaultPath{u"Languages.Cons_DefaultPath", u"Emplacement par défaut"};
inline constexpr Languages::Text Cons_DelCategory{u"Languages.Cons_DelCategory", u"Supprimer la catégorie"};
inline constexpr Languages::Text Cons_Delete{u"Languages.Cons_Delete", u"Supprimer"};
inline constexpr Languages::Text Cons_DeleteFile{u"Languages.Cons_DeleteFile", u"Déplacez le fichier à la corbeille"};
inline constexpr Languages::Text Cons_DelFolder{u"Languages.Cons_DelFolder", u"Supprimer ce dossier"};
inline constexpr Languages::Text Cons_DelFromTrash{u"Languages.Cons_DelFromTrash", u"Supprimer définitivement"};
inline constexpr Languages::Text Cons_DelTag{u"Languages.Cons_DelTag", u"Supprimer ce TAG..."};
inline constexpr Languages::Text Cons_Detail{u"Languages.Cons_Detail", u"Détail"};
inline constexpr Languages::Text Cons_Display{u"Languages.Cons_Display", u"Afficher"};
inline constexpr Languages::Text Cons_DocDetail{u"Languages.Cons_DocDetail", u"Détails sur le document"};
inline constexpr Languages::Text Cons_DocIndex{u"Languages.Cons_DocIndex", u"Reindexer tous les documents pdf"};
inline constexpr Languages::Text Cons_Documents{u"Languages.Cons_Documents", u"Documents"};
inline constexpr Languages::Text Cons_DoubleClick{u"Languages.Cons_DoubleClick", u"Double-cliquez sur un document"};
inline constexpr Languages::Text Cons_DragExport{u"Languages.Cons_DragExport", u"Exportation par Drag & Drop:"};
// "[Exporter]" is plain text in brackets, not a placeholder. No fill function here touches it.
inline constexpr Languages::Text Cons_DragExportMsg{u"Languages.Cons_DragExportMsg",
    u"Veuillez utiliser la fonction [Exporter] pour exporter un grand nombre de documents."};
inline constexpr Languages::Text Cons_Edit{u"Languages.Cons_Edit", u"Modifier"};
// Separate from Cons_Edit: different keys, so each has its own table line and default.
inline constexpr Languages::Text Cons_EditM{u"Languages.Cons_EditM", u"Édition"};
inline constexpr Languages::Text Cons_EmailSubject{u"Languages.Cons_EmailSubject",
    u"Nouveaux documents envoyés depuis Brovik Kartovex"};
inline constexpr Languages::Text Cons_EmptyTrash{u"Languages.Cons_EmptyTrash", u"Vider la corbeille"};
// Ends with a colon and no placeholder. text() returns it with nothing after the colon.
inline constexpr Languages::Text Cons_Error{u"Languages.Cons_Error",
    u"L'erreur suivante s'est produite lors de la dernière opération:"};
inline constexpr Languages::Text Cons_Expired{u"Languages.Cons_Expired", u"Expiré"};
inline constexpr Languages::Text Cons_ExpiredOn{u"Languages.Cons_ExpiredOn", u"Expiré le"};
// Uses the single ellipsis character, one QChar long, not three full stops.
inline constexpr Languages::Text Cons_Export{u"Languages.Cons_Export", u"Exporter…"};
inline constexpr Languages::Text Cons_File{u"Languages.Cons_File", u"Fichier"};
inline constexpr Languages::Text Cons_Folder{u"Languages.Cons_Folder", u"Dossier"};
// The singular form, which totalsCaption also takes for 0 rows: "Trouvé 0 entrée pour un total
// de".
inline constexpr Languages::Text Cons_Found{u"Languages.Cons_Found", u"Trouvé $$ entrée pour un total de"};
// Used from 2 rows up when nothing is selected. The count goes in as plain digits with no
// grouping, so 12000 rows read "Trouvé 12000 entrées pour un total de".
inline constexpr Languages::Text Cons_Founds{u"Languages.Cons_Founds", u"Trouvé $$ entrées pour un total de"};
// fileSize's last unit, from 1000000000 bytes up, with nothing larger after it: 2500000000 gives
// "2.5 Go" and 10000000000000 gives "10000.0 Go".
inline constexpr Languages::Text Cons_GB{u"Languages.Cons_GB", u"Go"};
inline constexpr Languages::Text Cons_Grayscale{u"Languages.Cons_Grayscale", u"Niveaux de gris"};
// The "1" is part of the wording, not a placeholder, so fillFirst and fillEvery leave it alone.
inline constexpr Languages::Text Cons_Group{u"Languages.Cons_Group",
    u"Regrouper les documents sélectionnés dans 1 enregistrement"};
inline constexpr Languages::Text Cons_Help{u"Languages.Cons_Help", u"Aide"};
// Written with a typographic apostrophe, unlike the straight one in most other texts here. A table
// line is matched by key, never by this character.
inline constexpr Languages::Text Cons_HelpItem{u"Languages.Cons_HelpItem", u"Guide de l’utilisateur"};
// The "$$" takes whatever name the caller passes: fillFirst with "Date" gives "Masquer la colonne
// Date".
inline constexpr Languages::Text Cons_HideColumn{u"Languages.Cons_HideColumn", u"Masquer la colonne $$"};
inline constexpr Languages::Text Cons_HidePreview{u"Languages.Cons_HidePreview", u"Masquer l'aperçu"};
inline constexpr Languages::Text Cons_IconAndText{u"Languages.Cons_IconAndText", u"Icône et texte"};
inline constexpr Languages::Text Cons_IconOnly{u"Languages.Cons_IconOnly", u"Icône seulement"};
inline constexpr Languages::Text Cons_Invoices{u"Languages.Cons_Invoices", u"Factures"};
inline constexpr Languages::Text Cons_IsInWarranty{u"Languages.Cons_IsInWarranty", u"Encore sous garantie"};
inline constexpr Languages::Text Cons_IsNoWarranty{u"Languages.Cons_IsNoWarranty", u"Fin de la garantie"};
inline constexpr Languages::Text Cons_IsWarranties{u"Languages.Cons_IsWarranties", u"Garanties"};
inline constexpr Languages::Text Cons_IsWarranty{u"Languages.Cons_IsWarranty", u"Garantie"};
inline constexpr Languages::Text Cons_KB{u"Languages.Cons_KB", u"Ko"};
// Its French default is the two letters "FR". currentLanguage does not read it and decides by the
// locale alone.
inline constexpr Languages::Text Cons_Lang{u"Languages.Cons_Lang", u"FR"};
inline constexpr Languages::Text Cons_LastChange{u"Languages.Cons_LastChange", u"Dernière modification"};
inline constexpr Languages::Text Cons_LastMonth{u"Languages.Cons_LastMonth", u"Dernier mois"};
inline constexpr Languages::Text Cons_Location{u"Languages.Cons_Location", u"Emplacement"};
// fileSize's unit from 1000000 to 999999999 bytes: 7340032 gives "7.3 Mo" in the C locale.
inline constexpr Languages::Text Cons_MB{u"Languages.Cons_MB", u"Mo"};
inline constexpr Languages::Text Cons_MailError{u"Languages.Cons_MailError",
    u"Assurez-vous que le client de messagerie sélectionné dans les préférences est installé sur votre système."};
// Paired with Cons_AutoResizing as two separate keys. Neither has a placeholder.
inline constexpr Languages::Text Cons_ManualResizing{u"Languages.Cons_ManualResizing", u"Redimensionnement manuel"};
inline constexpr Languages::Text Cons_Month{u"Languages.Cons_Month", u"mois"};
inline constexpr Languages::Text Cons_MoveToFolder{u"Languages.Cons_MoveToFolder",
    u"Déplacer les éléments sélectionnés dans"};
inline constexpr Languages::Text Cons_Name{u"Languages.Cons_Name", u"Nom"};
inline constexpr Languages::Text Cons_NameError{u"Languages.Cons_NameError", u"ATTENTION: ce nom est déjà attribué !"};
inline constexpr Languages::Text Cons_NewFolder{u"Languages.Cons_NewFolder", u"Nouveau dossier"};
// The key spells "NO" in capitals. Keys match case-sensitively, so a table line for
// "Languages.Cons_No" would not be found.
inline constexpr Languages::Text Cons_NO{u"Languages.Cons_NO", u"Non"};
// The single "$$" sits inside guillemets whose spaces belong to the text, so the file name or
// address goes in bare.
inline constexpr Languages::Text Cons_NoApplication{u"Languages.Cons_NoApplication",
    u"Aucune application n'a pu ouvrir « $$ »."};
// The space between "Installez-en" and "une" is the last character of the first literal. Editing
// it away would run the two words together in the joined text.
inline constexpr Languages::Text Cons_NoApplicationInfo{u"Languages.Cons_NoApplicationInfo",
    u"Aucune application de ce système ne prend cette demande en charge, ou elle n'a pas pu démarrer. Installez-en "
    u"une ou choisissez-en une dans les réglages de votre bureau."};
inline constexpr Languages::Text Cons_NoDelFolder{u"Languages.Cons_NoDelFolder", u"Supprimer un dossier non vide?"};
// Two literals joined at compile time. The table text for it must still be a single line.
inline constexpr Languages::Text Cons_NoDelFolderMsg{u"Languages.Cons_NoDelFolderMsg",
    u"Le dossier doit être vide avant de pouvoir le supprimer. Vous devez déplacer tous les documents dans un autre "
    u"dossier (ou les effacer) pour supprimer ce dossier."};
// No placeholder, unlike Cons_NoApplication, because the mail failure names no file.
inline constexpr Languages::Text Cons_NoMailApplication{u"Languages.Cons_NoMailApplication",
    u"Aucune application de messagerie n'a pu préparer le message."};
inline constexpr Languages::Text Cons_None{u"Languages.Cons_None", u"Aucun"};
inline constexpr Languages::Text Cons_Ongoing{u"Languages.Cons_Ongoing", u"En cours"};
inline constexpr Languages::Text Cons_OngoingUntil{u"Languages.Cons_OngoingUntil", u"En cours jusqu'au"};
inline constexpr Languages::Text Cons_OnlyYear{u"Languages.Cons_OnlyYear", u"Toute l'année"};
inline constexpr Languages::Text Cons_OpenInPreview{u"Languages.Cons_OpenInPreview", u"Ouvrir le document"};
inline constexpr Languages::Text Cons_OpenScan{u"Languages.Cons_OpenScan", u"Numériser"};
inline constexpr Languages::Text Cons_Option{u"Languages.Cons_Option", u"Options"};
inline constexpr Languages::Text Cons_Other{u"Languages.Cons_Other", u"Autres"};
// Lookups go by key alone, so the key stays "Languages.Cons_Page" while its default reads
// "Document".
inline constexpr Languages::Text Cons_Page{u"Languages.Cons_Page", u"Document"};
inline constexpr Languages::Text Cons_Paste{u"Languages.Cons_Paste", u"Coller"};
// The "#SU", "#RF", "#FN", "#FO", "#DD", "#MM", "#YY" and "#YYYY" codes are shown to the user as
// written. They are not "$$" placeholders, and no function in this namespace replaces them.
inline constexpr Languages::Text Cons_PersoExport{u"Languages.Cons_PersoExport",
    u"Créez votre propre nom de fichier suivi d'un numéro de série. Vous pouvez également utiliser les commandes de "
    u"substitutions: #SU, #RF, #FN et #FO, ou la date du document avec #DD, #MM, #YY et #YYYY."};
inline constexpr Languages::Text Cons_Preferences{u"Languages.Cons_Preferences", u"Préférences..."};
inline constexpr Languages::Text Cons_Presentation{u"Languages.Cons_Presentation", u"Présentation"};
inline constexpr Languages::Text Cons_Preview{u"Languages.Cons_Preview", u"Aperçu"};
// Cons_PreviewError and Cons_PreviewError1 are two separate texts under two keys. Neither has a
// placeholder.
inline constexpr Languages::Text Cons_PreviewError{u"Languages.Cons_PreviewError",
    u"Le fichier est soit protégé par un mot de passe, soit d'un type non compatible !"};
inline constexpr Languages::Text Cons_PreviewError1{u"Languages.Cons_PreviewError1",
    u"Aucun aperçu sera créé pour cet enregistrement."};
inline constexpr Languages::Text Cons_Print{u"Languages.Cons_Print", u"Imprimer"};
inline constexpr Languages::Text Cons_Quit{u"Languages.Cons_Quit", u"Quitter"};
inline constexpr Languages::Text Cons_Receipts{u"Languages.Cons_Receipts", u"Quittances"};
inline constexpr Languages::Text Cons_RecoverTrash{u"Languages.Cons_RecoverTrash", u"Rétablir"};
// The key's name and its default "Libellé" differ. Only the key decides which table line is used.
inline constexpr Languages::Text Cons_Reference{u"Languages.Cons_Reference", u"Libellé"};
inline constexpr Languages::Text Cons_RemoveError{u"Languages.Cons_RemoveError",
    u"Le fichier n'a pas pu être supprimé, veuillez vérifier qu'il n'est pas ouvert dans une autre application."};
inline constexpr Languages::Text Cons_RemoveFromList{u"Languages.Cons_RemoveFromList", u"Supprimer de la liste"};
inline constexpr Languages::Text Cons_Rename{u"Languages.Cons_Rename", u"Renommer"};
inline constexpr Languages::Text Cons_RenameDB{u"Languages.Cons_RenameDB", u"Renommer la base de données actuelle"};
inline constexpr Languages::Text Cons_RenameField{u"Languages.Cons_RenameField", u"Renommer ce champ"};
inline constexpr Languages::Text Cons_RenameFolder{u"Languages.Cons_RenameFolder", u"Renommer le dossier"};
inline constexpr Languages::Text Cons_ResetMSG{u"Languages.Cons_ResetMSG", u"Afficher tous les messages"};
inline constexpr Languages::Text Cons_Restore{u"Languages.Cons_Restore", u"Restaurer la base de données..."};
inline constexpr Languages::Text Cons_RestoreError{u"Languages.Cons_RestoreError",
    u"Une erreur s'est produite lors de la restauration!"};
// Two joined literals. The quote marks inside are part of the text and are returned unchanged.
inline constexpr Languages::Text Cons_RestoreError1{u"Languages.Cons_RestoreError1",
    u"le fichier sélectionné ne correspond pas à une base de données 'Brovik Kartovex 4.0’. Veuillez sélectionner un "
    u"fichier créé à partir de la commande 'Sauvegarder la base de données'."};
inline constexpr Languages::Text Cons_RestoreOK{u"Languages.Cons_RestoreOK",
    u"La restauration de la base de données a été effectuée avec succès."};
inline constexpr Languages::Text Cons_Save{u"Languages.Cons_Save", u"Sauvegarder"};
inline constexpr Languages::Text Cons_SaveInfo{u"Languages.Cons_SaveInfo", u"Veuillez compléter tous les champs"};
inline constexpr Languages::Text Cons_Search{u"Languages.Cons_Search", u"Recherche"};
inline constexpr Languages::Text Cons_SearchAll{u"Languages.Cons_SearchAll",
    u"Recherche sur tout le contenu du document"};
inline constexpr Languages::Text Cons_SearchAlsoFindIn{u"Languages.Cons_SearchAlsoFindIn", u"Egalement trouvé dans"};
inline constexpr Languages::Text Cons_SearchMetaData{u"Languages.Cons_SearchMetaData",
    u"Recherche dans les métadonnées du document"};
inline constexpr Languages::Text Cons_Select{u"Languages.Cons_Select", u"Sélectionner"};
inline constexpr Languages::Text Cons_SelectAll{u"Languages.Cons_SelectAll", u"Tout sélectionner"};
// totalsCaption takes it for exactly one selected row, whatever the list size: totalsCaption(1,
// 40) gives "Sélectionné 1 entrée pour un total de".
inline constexpr Languages::Text Cons_Selected{u"Languages.Cons_Selected", u"Sélectionné $$ entrée pour un total de"};
// Used from two selected rows up, and the count is the selection, not the list: totalsCaption(3,
// 40) gives "Sélectionné 3 entrées pour un total de".
inline constexpr Languages::Text Cons_Selecteds{u"Languages.Cons_Selecteds",
    u"Sélectionné $$ entrées pour un total de"};
inline constexpr Languages::Text Cons_SelectNone{u"Languages.Cons_SelectNone", u"Tout désélectionner"};
inline constexpr Languages::Text Cons_SendByMail{u"Languages.Cons_SendByMail", u"Envoyer par email"};
inline constexpr Languages::Text Cons_Share{u"Languages.Cons_Share", u"Partager"};
inline constexpr Languages::Text Cons_ShowData{u"Languages.Cons_ShowData", u"Afficher les données"};
// Cons_ShowDoc and Cons_ShowInFinder are separate keys with different defaults, so each needs its
// own table line.
inline constexpr Languages::Text Cons_ShowDoc{u"Languages.Cons_ShowDoc",
    u"Afficher les documents dans le gestionnaire de fichiers"};
inline constexpr Languages::Text Cons_ShowInFinder{u"Languages.Cons_ShowInFinder",
    u"Afficher dans le gestionnaire de fichiers"};
inline constexpr Languages::Text Cons_ShowOCRdata{u"Languages.Cons_ShowOCRdata", u"Afficher les données OCR"};
inline constexpr Languages::Text Cons_ShowPreview{u"Languages.Cons_ShowPreview", u"Afficher l'aperçu"};
inline constexpr Languages::Text Cons_ShowZip{u"Languages.Cons_ShowZip",
    u"Créer un fichier zip et l'afficher dans le gestionnaire de fichiers"};
inline constexpr Languages::Text Cons_Size{u"Languages.Cons_Size", u"Taille"};
// Not the same entry as a window's own "WinSync.Cons_Sync". The keys differ, so each has its own
// table line and default.
inline constexpr Languages::Text Cons_Sync{u"Languages.Cons_Sync", u"Synchroniser..."};
inline constexpr Languages::Text Cons_Tags{u"Languages.Cons_Tags", u"Tags"};
inline constexpr Languages::Text Cons_TagsSelection{u"Languages.Cons_TagsSelection", u"Sélection des tags"};
inline constexpr Languages::Text Cons_TagsSelInfo{u"Languages.Cons_TagsSelInfo",
    u"Activer / désactiver les tags pour les documents sélectionnés"};
inline constexpr Languages::Text Cons_TimeLimit{u"Languages.Cons_TimeLimit", u"Filtrer par date"};
inline constexpr Languages::Text Cons_ToCancel{u"Languages.Cons_ToCancel", u"À résilier avant le"};
inline constexpr Languages::Text Cons_TotalItems{u"Languages.Cons_TotalItems", u"Entrées"};
// totalLine replaces only the first "USD", so a table text must keep those three letters or the
// currency code never appears. A table text "Total in USD" with "CHF" gives "Total in CHF :".
inline constexpr Languages::Text Cons_TotalUSD{u"Languages.Cons_TotalUSD", u"Total en USD"};
inline constexpr Languages::Text Cons_Trash{u"Languages.Cons_Trash", u"Corbeille"};
inline constexpr Languages::Text Cons_TwelveMonth{u"Languages.Cons_TwelveMonth", u"12 derniers mois"};
inline constexpr Languages::Text Cons_Type{u"Languages.Cons_Type", u"Type"};
inline constexpr Languages::Text Cons_TypeDoc{u"Languages.Cons_TypeDoc", u"Type de documents"};
inline constexpr Languages::Text Cons_Undetermined{u"Languages.Cons_Undetermined", u"Indéterminée"};
inline constexpr Languages::Text Cons_UseForTotal{u"Languages.Cons_UseForTotal",
    u"Additionner les montants de ce dossier"};
// Like any text here, an empty table line for it falls back to this French default instead of
// showing nothing.
inline constexpr Languages::Text Cons_UseSystemShare{u"Languages.Cons_UseSystemShare", u"Utiliser le partage système"};
inline constexpr Languages::Text Cons_VersError{u"Languages.Cons_VersError",
    u"Version error: Veuillez ouvrir la base de données de déstination afin de la mettre à jour."};
inline constexpr Languages::Text Cons_Version{u"Languages.Cons_Version", u"Version"};
inline constexpr Languages::Text Cons_Warranty{u"Languages.Cons_Warranty", u"Bons de garantie"};
inline constexpr Languages::Text Cons_WarrantyEnd{u"Languages.Cons_WarrantyEnd", u"Fin de garantie"};
inline constexpr Languages::Text Cons_WarrantyTime{u"Languages.Cons_WarrantyTime", u"Durée"};
inline constexpr Languages::Text Cons_WebSite{u"Languages.Cons_WebSite", u"Brovik Software sur le Web"};
inline constexpr Languages::Text Cons_WindowDock{u"Languages.Cons_WindowDock", u"Placer dans la barre des tâches"};
// Cons_WindowDock, Cons_WindowFullScreenOn and Cons_WindowZoom have no placeholder and are shown
// as returned.
inline constexpr Languages::Text Cons_WindowFullScreenOn{u"Languages.Cons_WindowFullScreenOn",
    u"Activer le mode plein écran"};
inline constexpr Languages::Text Cons_WindowM{u"Languages.Cons_WindowM", u"Fenêtre"};
inline constexpr Languages::Text Cons_WindowZoom{u"Languages.Cons_WindowZoom", u"Réduire/agrandir"};
// Cons_Years and Cons_Month are lowercase unit words with no count of their own.
inline constexpr Languages::Text Cons_Years{u"Languages.Cons_Years", u"ans"};
// Texts below lists every constant above. A constant added without an entry there is left out of
// what the table checks see.
inline constexpr Languages::Text Cons_Yes{u"Languages.Cons_Yes", u"Oui"};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_About, Cons_Action, Cons_ActualMonth, Cons_ActualYear, Cons_AddFolder,
    Cons_AddFolderText, Cons_AddIn, Cons_AddInvoice, Cons_AddScanFile, Cons_AddToDB, Cons_AllData, Cons_AllTime,
    Cons_Amount, Cons_Apply, Cons_ArchiveFileType, Cons_AutoResizing, Cons_Backup, Cons_BackupError, Cons_BackupOK,
    Cons_Bytes, Cons_Cancel, Cons_CancelAdd, Cons_CancelAddMsg, Cons_Categories, Cons_Category, Cons_Caution,
    Cons_Color, Cons_ColorChoice, Cons_Company, Cons_ConfirmDel, Cons_ConfirmDelAll, Cons_ConfirmDelAllFromTrash,
    Cons_ConfirmDelFolder, Cons_ConfirmDelFolderMsg, Cons_ConfirmDelFromTrash, Cons_ConfirmDelTAG,
    Cons_ConfirmDelTAGMsg, Cons_ConfirmDelText, Cons_ConfirmDelTextAll, Cons_ConfirmDelTrash, Cons_ConfirmGroup,
    Cons_ConfirmGroupText, Cons_ConfirmRestore, Cons_Contract, Cons_Contracts, Cons_Copy, Cons_CopyField, Cons_CopyTo,
    Cons_CopyToOK, Cons_CreateNewDB, Cons_CreateSubfolders, Cons_CurrenciesValue, Cons_Cut, Cons_DataAnalysis,
    Cons_DataAnalysisMsg, Cons_Database, Cons_Date, Cons_DBIndexOK, Cons_DBIndexTitle, Cons_DefaultPath,
    Cons_DelCategory, Cons_Delete, Cons_DeleteFile, Cons_DelFolder, Cons_DelFromTrash, Cons_DelTag, Cons_Detail,
    Cons_Display, Cons_DocDetail, Cons_DocIndex, Cons_Documents, Cons_DoubleClick, Cons_DragExport, Cons_DragExportMsg,
    Cons_Edit, Cons_EditM, Cons_EmailSubject, Cons_EmptyTrash, Cons_Error, Cons_Expired, Cons_ExpiredOn, Cons_Export,
    Cons_File, Cons_Folder, Cons_Found, Cons_Founds, Cons_GB, Cons_Grayscale, Cons_Group, Cons_Help, Cons_HelpItem,
    Cons_HideColumn, Cons_HidePreview, Cons_IconAndText, Cons_IconOnly, Cons_Invoices, Cons_IsInWarranty,
    Cons_IsNoWarranty, Cons_IsWarranties, Cons_IsWarranty, Cons_KB, Cons_Lang, Cons_LastChange, Cons_LastMonth,
    Cons_Location, Cons_MB, Cons_MailError, Cons_ManualResizing, Cons_Month, Cons_MoveToFolder, Cons_Name,
    Cons_NameError, Cons_NewFolder, Cons_NO, Cons_NoApplication, Cons_NoApplicationInfo, Cons_NoDelFolder,
    Cons_NoDelFolderMsg, Cons_NoMailApplication, Cons_None, Cons_Ongoing, Cons_OngoingUntil, Cons_OnlyYear,
    Cons_OpenInPreview, Cons_OpenScan, Cons_Option, Cons_Other, Cons_Page, Cons_Paste, Cons_PersoExport,
    Cons_Preferences, Cons_Presentation, Cons_Preview, Cons_PreviewError, Cons_PreviewError1, Cons_Print, Cons_Quit,
    Cons_Receipts, Cons_RecoverTrash, Cons_Reference, Cons_RemoveError, Cons_RemoveFromList, Cons_Rename, Cons_RenameDB,
    Cons_RenameField, Cons_RenameFolder, Cons_ResetMSG, Cons_Restore, Cons_RestoreError, Cons_RestoreError1,
    Cons_RestoreOK, Cons_Save, Cons_SaveInfo, Cons_Search, Cons_SearchAll, Cons_SearchAlsoFindIn, Cons_SearchMetaData,
    Cons_Select, Cons_SelectAll, Cons_Selected, Cons_Selecteds, Cons_SelectNone, Cons_SendByMail, Cons_Share,
    Cons_ShowData, Cons_ShowDoc, Cons_ShowInFinder, Cons_ShowOCRdata, Cons_ShowPreview, Cons_ShowZip, Cons_Size,
    Cons_Sync, Cons_Tags, Cons_TagsSelection, Cons_TagsSelInfo, Cons_TimeLimit, Cons_ToCancel, Cons_TotalItems,
    Cons_TotalUSD, Cons_Trash, Cons_TwelveMonth, Cons_Type, Cons_TypeDoc, Cons_Undetermined, Cons_UseForTotal,
    Cons_UseSystemShare, Cons_VersError, Cons_Version, Cons_Warranty, Cons_WarrantyEnd, Cons_WarrantyTime, Cons_WebSite,
    Cons_WindowDock, Cons_WindowFullScreenOn, Cons_WindowM, Cons_WindowZoom, Cons_Years, Cons_Yes};

} // namespace Languages
