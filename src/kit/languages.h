#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

class QTranslator;

#include <utility>
#include <vector>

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

// Every text of this module as (key, French default), in name order.
const std::vector<std::pair<QString, QString>> &defaults();

QString Cons_About(const QString &lang = {});
QString Cons_Action(const QString &lang = {});
QString Cons_ActualMonth(const QString &lang = {});
QString Cons_ActualYear(const QString &lang = {});
QString Cons_AddFolder(const QString &lang = {});
QString Cons_AddFolderText(const QString &lang = {});
QString Cons_AddIn(const QString &lang = {});
QString Cons_AddInvoice(const QString &lang = {});
QString Cons_AddScanFile(const QString &lang = {});
QString Cons_AddToDB(const QString &lang = {});
QString Cons_AllData(const QString &lang = {});
QString Cons_AllTime(const QString &lang = {});
QString Cons_Amount(const QString &lang = {});
QString Cons_Apply(const QString &lang = {});
QString Cons_ArchiveFileType(const QString &lang = {});
QString Cons_AutoResizing(const QString &lang = {});
QString Cons_Backup(const QString &lang = {});
QString Cons_BackupError(const QString &lang = {});
QString Cons_BackupOK(const QString &lang = {});
QString Cons_Bytes(const QString &lang = {});
QString Cons_Cancel(const QString &lang = {});
QString Cons_CancelAdd(const QString &lang = {});
QString Cons_CancelAddMsg(const QString &lang = {});
QString Cons_Categories(const QString &lang = {});
QString Cons_Category(const QString &lang = {});
QString Cons_Caution(const QString &lang = {});
QString Cons_Color(const QString &lang = {});
QString Cons_ColorChoice(const QString &lang = {});
QString Cons_Company(const QString &lang = {});
QString Cons_ConfirmDel(const QString &lang = {});
QString Cons_ConfirmDelAll(const QString &lang = {});
QString Cons_ConfirmDelAllFromTrash(const QString &lang = {});
QString Cons_ConfirmDelFolder(const QString &lang = {});
QString Cons_ConfirmDelFolderMsg(const QString &lang = {});
QString Cons_ConfirmDelFromTrash(const QString &lang = {});
QString Cons_ConfirmDelTAG(const QString &lang = {});
QString Cons_ConfirmDelTAGMsg(const QString &lang = {});
QString Cons_ConfirmDelText(const QString &lang = {});
QString Cons_ConfirmDelTextAll(const QString &lang = {});
QString Cons_ConfirmDelTrash(const QString &lang = {});
QString Cons_ConfirmGroup(const QString &lang = {});
QString Cons_ConfirmGroupText(const QString &lang = {});
QString Cons_ConfirmRestore(const QString &lang = {});
QString Cons_Contract(const QString &lang = {});
QString Cons_Contracts(const QString &lang = {});
QString Cons_Copy(const QString &lang = {});
QString Cons_CopyField(const QString &lang = {});
QString Cons_CopyTo(const QString &lang = {});
QString Cons_CopyToOK(const QString &lang = {});
QString Cons_CreateNewDB(const QString &lang = {});
QString Cons_CreateSubfolders(const QString &lang = {});
QString Cons_CurrenciesValue(const QString &lang = {});
QString Cons_Cut(const QString &lang = {});
QString Cons_DataAnalysis(const QString &lang = {});
QString Cons_DataAnalysisMsg(const QString &lang = {});
QString Cons_Database(const QString &lang = {});
QString Cons_Date(const QString &lang = {});
QString Cons_DBIndexOK(const QString &lang = {});
QString Cons_DBIndexTitle(const QString &lang = {});
QString Cons_DefaultPath(const QString &lang = {});
QString Cons_DelCategory(const QString &lang = {});
QString Cons_Delete(const QString &lang = {});
QString Cons_DeleteFile(const QString &lang = {});
QString Cons_DelFolder(const QString &lang = {});
QString Cons_DelFromTrash(const QString &lang = {});
QString Cons_DelTag(const QString &lang = {});
QString Cons_Detail(const QString &lang = {});
QString Cons_Display(const QString &lang = {});
QString Cons_DocDetail(const QString &lang = {});
QString Cons_DocIndex(const QString &lang = {});
QString Cons_Documents(const QString &lang = {});
QString Cons_DoubleClick(const QString &lang = {});
QString Cons_DragExport(const QString &lang = {});
QString Cons_DragExportMsg(const QString &lang = {});
QString Cons_Edit(const QString &lang = {});
QString Cons_EditM(const QString &lang = {});
QString Cons_EmailSubject(const QString &lang = {});
QString Cons_EmptyTrash(const QString &lang = {});
QString Cons_Error(const QString &lang = {});
QString Cons_Expired(const QString &lang = {});
QString Cons_ExpiredOn(const QString &lang = {});
QString Cons_Export(const QString &lang = {});
QString Cons_File(const QString &lang = {});
QString Cons_Folder(const QString &lang = {});
QString Cons_Found(const QString &lang = {});
QString Cons_Founds(const QString &lang = {});
QString Cons_GB(const QString &lang = {});
QString Cons_Grayscale(const QString &lang = {});
QString Cons_Group(const QString &lang = {});
QString Cons_Help(const QString &lang = {});
QString Cons_HelpItem(const QString &lang = {});
QString Cons_HideColumn(const QString &lang = {});
QString Cons_HidePreview(const QString &lang = {});
QString Cons_IconAndText(const QString &lang = {});
QString Cons_IconOnly(const QString &lang = {});
QString Cons_Invoices(const QString &lang = {});
QString Cons_IsInWarranty(const QString &lang = {});
QString Cons_IsNoWarranty(const QString &lang = {});
QString Cons_IsWarranties(const QString &lang = {});
QString Cons_IsWarranty(const QString &lang = {});
QString Cons_KB(const QString &lang = {});
QString Cons_Lang(const QString &lang = {});
QString Cons_LastChange(const QString &lang = {});
QString Cons_LastMonth(const QString &lang = {});
QString Cons_Location(const QString &lang = {});
QString Cons_MB(const QString &lang = {});
QString Cons_MailError(const QString &lang = {});
QString Cons_ManualResizing(const QString &lang = {});
QString Cons_Month(const QString &lang = {});
QString Cons_MoveToFolder(const QString &lang = {});
QString Cons_Name(const QString &lang = {});
QString Cons_NameError(const QString &lang = {});
QString Cons_NewFolder(const QString &lang = {});
QString Cons_NO(const QString &lang = {});
QString Cons_NoApplication(const QString &lang = {});
QString Cons_NoApplicationInfo(const QString &lang = {});
QString Cons_NoDelFolder(const QString &lang = {});
QString Cons_NoDelFolderMsg(const QString &lang = {});
QString Cons_NoMailApplication(const QString &lang = {});
QString Cons_None(const QString &lang = {});
QString Cons_Ongoing(const QString &lang = {});
QString Cons_OngoingUntil(const QString &lang = {});
QString Cons_OnlyYear(const QString &lang = {});
QString Cons_OpenInPreview(const QString &lang = {});
QString Cons_OpenScan(const QString &lang = {});
QString Cons_Option(const QString &lang = {});
QString Cons_Other(const QString &lang = {});
QString Cons_Page(const QString &lang = {});
QString Cons_Paste(const QString &lang = {});
QString Cons_PersoExport(const QString &lang = {});
QString Cons_Preferences(const QString &lang = {});
QString Cons_Presentation(const QString &lang = {});
QString Cons_Preview(const QString &lang = {});
QString Cons_PreviewError(const QString &lang = {});
QString Cons_PreviewError1(const QString &lang = {});
QString Cons_Print(const QString &lang = {});
QString Cons_Quit(const QString &lang = {});
QString Cons_Receipts(const QString &lang = {});
QString Cons_RecoverTrash(const QString &lang = {});
QString Cons_Reference(const QString &lang = {});
QString Cons_RemoveError(const QString &lang = {});
QString Cons_RemoveFromList(const QString &lang = {});
QString Cons_Rename(const QString &lang = {});
QString Cons_RenameDB(const QString &lang = {});
QString Cons_RenameField(const QString &lang = {});
QString Cons_RenameFolder(const QString &lang = {});
QString Cons_ResetMSG(const QString &lang = {});
QString Cons_Restore(const QString &lang = {});
QString Cons_RestoreError(const QString &lang = {});
QString Cons_RestoreError1(const QString &lang = {});
QString Cons_RestoreOK(const QString &lang = {});
QString Cons_Save(const QString &lang = {});
QString Cons_SaveInfo(const QString &lang = {});
QString Cons_Search(const QString &lang = {});
QString Cons_SearchAll(const QString &lang = {});
QString Cons_SearchAlsoFindIn(const QString &lang = {});
QString Cons_SearchMetaData(const QString &lang = {});
QString Cons_Select(const QString &lang = {});
QString Cons_SelectAll(const QString &lang = {});
QString Cons_Selected(const QString &lang = {});
QString Cons_Selecteds(const QString &lang = {});
QString Cons_SelectNone(const QString &lang = {});
QString Cons_SendByMail(const QString &lang = {});
QString Cons_Share(const QString &lang = {});
QString Cons_ShowData(const QString &lang = {});
QString Cons_ShowDoc(const QString &lang = {});
QString Cons_ShowInFinder(const QString &lang = {});
QString Cons_ShowOCRdata(const QString &lang = {});
QString Cons_ShowPreview(const QString &lang = {});
QString Cons_ShowZip(const QString &lang = {});
QString Cons_Size(const QString &lang = {});
QString Cons_Sync(const QString &lang = {});
QString Cons_Tags(const QString &lang = {});
QString Cons_TagsSelection(const QString &lang = {});
QString Cons_TagsSelInfo(const QString &lang = {});
QString Cons_TimeLimit(const QString &lang = {});
QString Cons_ToCancel(const QString &lang = {});
QString Cons_TotalItems(const QString &lang = {});
QString Cons_TotalUSD(const QString &lang = {});
QString Cons_Trash(const QString &lang = {});
QString Cons_TwelveMonth(const QString &lang = {});
QString Cons_Type(const QString &lang = {});
QString Cons_TypeDoc(const QString &lang = {});
QString Cons_Undetermined(const QString &lang = {});
QString Cons_UseForTotal(const QString &lang = {});
QString Cons_UseSystemShare(const QString &lang = {});
QString Cons_VersError(const QString &lang = {});
QString Cons_Version(const QString &lang = {});
QString Cons_Warranty(const QString &lang = {});
QString Cons_WarrantyEnd(const QString &lang = {});
QString Cons_WarrantyTime(const QString &lang = {});
QString Cons_WebSite(const QString &lang = {});
QString Cons_WindowDock(const QString &lang = {});
QString Cons_WindowFullScreenOn(const QString &lang = {});
QString Cons_WindowM(const QString &lang = {});
QString Cons_WindowZoom(const QString &lang = {});
QString Cons_Years(const QString &lang = {});
QString Cons_Yes(const QString &lang = {});

} // namespace Languages
