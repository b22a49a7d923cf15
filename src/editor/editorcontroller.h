#pragma once

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/settings.h"
#include "archive/tagdictionary.h"
#include "editor/editorport.h"
#include "kit/windowcontroller.h"

class Database;
class QMimeData;
class QPainter;
class ReadWorker;
class WinTags;
class Worker;
struct EditorState;
namespace TagRuns {
struct Change;
}

// The add/edit form: its fields and their keys, the record loaded, saved or
// left, the form's one reset, the suggestions and company detection, and the
// tags of the form, of the selected records and of the tag window.
class EditorController : public FolderController<EditorControls>, public EditorPort
{
    Q_OBJECT

public:
    EditorController(WindowShell &shell, EditorControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~EditorController() override;

    // From the start of the controller's end: the controls may still send
    // their last focus and hide events, which its handlers must not see.
    bool ending() const { return m_ending; }

    // The separator of the system's short date, taken when the window opens.
    const QString &dateSep() const { return m_dateSep; }
    void SubReadDateSep() override;
    const QString &DocType() const { return m_DocType; }  // folder code of a new record
    void SubCheckDetailURL() override;
    // The form's fields (editorcontroller.cpp): wired once, from SubConnectEditor.
    void SubConnectEditFields();
    // Date fields. Key handlers take the key as a one-character text and,
    // like the mouse handlers (field pixels), return true when they consume it.
    void FieldDate_GotFocus();
    void FieldDate2_GotFocus();
    void FieldDateContract_GotFocus();
    void FieldDate_LostFocus(Qt::FocusReason reason);
    void FieldDateContract_LostFocus(Qt::FocusReason reason);
    bool FieldDate_KeyDown(const QString &key);
    bool FieldDate2_KeyDown(const QString &key);
    bool FieldDateContract_KeyDown(const QString &key);
    void FieldDate_TextChanged();
    void FieldDate2_TextChanged();
    void FieldDateContract_TextChanged();
    bool FieldDate_MouseDown(int x, int y);
    bool FieldDate2_MouseDown(int x, int y);
    bool FieldDateContract_MouseDown(int x, int y);
    // Amount, contract state, folder pop-up, warranty row.
    void FieldAmount_GotFocus();
    bool FieldAmount_KeyDown(const QString &key);
    void FieldAmount_TextChange();
    void PopupContract_Open();
    void PopupContract_Change();
    void PopupType_Change();
    void CheckWarranty_Action();
    void FieldWarranty_GotFocus();
    bool FieldWarranty_MouseDown(int x, int y);
    void FieldWarranty_TextChanged();
    // Detail note and the form's scrolling (8 pixels per step of ScrollAdd).
    void TextAreaDetail_TextChange();
    void TextAreaDetail_GotFocus();
    void TextAreaDetail_LostFocus();
    bool TextAreaDetail_MouseWheel(int x, int y, int deltaX, int deltaY);
    void ScrollAdd_ValueChanged();
    bool CanvasScroll_MouseWheel(int x, int y, int deltaX, int deltaY);
    // Drawing of the add page.
    void CanvasAddTitle_Paint(QPainter &g);
    void CanvasLineDetail_Paint(QPainter &g);
    void CanvasFloppy_Paint(QPainter &g);
    void CanvasFloppy_MouseEnter();
    void CanvasFloppy_MouseExit();
    void CanvasSaveInfo_Open();
    void CanvasSaveInfo_Paint(QPainter &g);
    void CanvasSaveInfo1_Paint(QPainter &g);
    void CanvasSaveInfo2_Paint(QPainter &g);
    void CanvasSaveInfo3_Paint(QPainter &g);
    void CanvasSaveInfo4_Paint(QPainter &g);
    void CanvasFondAdd_Paint(QPainter &g);
    void ButtonAddClose_Paint(QPainter *g);
    // Text dragged over the window at (x, y) moves the focus on the form.
    void Event_DragOver(int x, int y, const QMimeData *item);
    // The five renamable captions store their new names; any caption that
    // starts renaming closes the suggestions and the rename pop-over.
    void LabelCompany_Action();
    void LabelReference_Action();
    void LabelCategory_Action();
    void LabelDate_Action();
    void LabelDate2_Action();
    void BVEditLabel_Edit();
    // Record editor state (the add/edit form on page 2), set by the
    // controller's own steps (and tests); the other parts of the window tell
    // what happened instead (removalAsked, formEdited, ...).
    bool RecordEdit() const { return m_RecordEdit; }  // the form holds a stored record; saving updates it
    void setRecordEdit(bool stored) { m_RecordEdit = stored; }
    const QString &RecordID() const override { return m_RecordID; }  // that record's ID, as text
    void setRecordID(const QString &id) { m_RecordID = id; }
    bool RecordGroup() const override { return m_RecordGroup; }  // the record results from a merge not yet saved
    void SubEditMerge(qint64 survivor, const QVector<qint64> &others,
                      const std::function<bool(Database &)> &plan) override;
    void SubDropMerge() override;
    // The merge's statements, applied inside the edit's save transaction;
    // leaving the form drops them.
    const std::function<bool(Database &)> &RecordGroupPlan() const { return m_RecordGroupPlan; }
    // The record the form edits is being read, or its stored pages written
    // into the caches folder (both off the window's thread): they are not
    // all shown yet.
    bool pagesListing() const;
    bool ChangeRecordScan() const { return m_ChangeRecordScan; }  // the record's page set changed since loading
    void setChangeRecordScan(bool changed) { m_ChangeRecordScan = changed; }
    bool DataNotSaved() const { return m_DataNotSaved; }  // the form holds changes not yet saved
    void setDataNotSaved(bool changed) { m_DataNotSaved = changed; }
    const QColor &DocColor() const override { return m_DocColor; }  // colour of the folder of the record on the form
    bool TypeChanged() const { return m_TypeChanged; }  // a folder row was selected since the form's reset
    // The dates the date fields hold; invalid: none.
    const QDate &InvoiceDate() const { return m_InvoiceDate; }  // document date
    const QDate &InvoiceDate2() const { return m_InvoiceDate2; }  // second date
    const QDate &ContractDate() const { return m_ContractDate; }  // contract date
    void setTypeChanged(bool changed) { m_TypeChanged = changed; }
    void removalAsked(const QString &id) override;
    void formEdited() override;
    void documentPageShown() override;
    void scanFileTaken() override;
    void scanRowsChanged() override;
    void newRecordStarted() override;
    void newRecordListed() override;
    // The form is left for another page: it holds no stored record, no
    // unsaved change and no analysed intake file any more.
    void SubLeaveForm();
    // Every tag name of the open archive, as SubDBReadTags last brought them.
    const TagDictionary &Var_Tags() const override { return m_Var_Tags; }
    bool Var_TagsReady() const override { return m_TagsHeld == m_TagsAsked; }
    // The form's working state (editor/editorstate.h), to read.
    const EditorState &editorState() const { return *m_editorState; }
    bool SubCloseAfterSave() override;
    bool closingAfterSave() const override;
    // Stops the editor's reads and waits for the save under way: nothing of
    // them arrives after this.
    void stopWorkers();
    // The tag names' reader is let go once idle: the next read connects anew.
    void dropReaders() { m_TagReads.reset(); }
    bool tagsPending() const override;
    // Connects the toolbar's Add and Edit and the form's Save, Cancel and
    // close buttons to their handlers; called once after the controls are made.
    void SubConnectEditor();
    void ButtonAdd_Action();
    void ButtonEdit_Action();
    void ButtonSave_Action();
    bool ButtonCancel_MouseDown();
    void ButtonCancel_Action();
    void ButtonAddClose_Action();
    // Enables Save (and its picture) exactly while the form may be saved.
    void SubSaveCheckEnable() override;
    // Saves the form as a new record, off the window's thread; the window
    // takes no input until the end (a row that could not be stored keeps
    // the form and its data).
    void SubAddToDB();
    // Empties every field of the form and its held dates; the document date
    // becomes `invoiceDate`. The one reset of the form, for a new record and
    // before a stored one is loaded.
    void SubClearForm(const QDate &invoiceDate);
    // Loads the record `id` into the form, its pages as intake rows.
    void SubRecordEdit(const QString &id) override;
    // Saves the edited record, off the window's thread as above, and the
    // list page follows; when nothing was written the form stays.
    void SubSaveToDB();
    void SubPopupType() override;
    void SubUpdateTypeAll(const QString &code) override;
    void SubUpdateCategory(const QString &category) override;
    static QString SubCleanField(const QString &text);
    void SubAddCancel() override;
    void SubLabelMonth();
    void SubDBReadTags() override;
    // The session's news of the tags: the dictionary read again, and the
    // Tags branch rebuilt once the names are in (after a tag run of the
    // editor's own, as that run asks).
    void SubTagsChanged();
    // What waits for the names that SubDBReadTags brought.
    void tagNamesRead(quint64 read);
    // Suggestions (editorcontroller_suggest.cpp): the pop-up's candidates and choice, the
    // keys of the company, reference and category fields, the filling from a
    // company's records and company detection on the selected intake file.
    const QString &LastSelectedScan() const { return m_LastSelectedScan; } // path of the intake file analysed last
    // The suggestions' rows or the category menu's, or a company's records
    // or detection, are being read.
    bool suggestionsReading() const;
    bool companyReading() const;
    void SubConnectSuggestions();
    // keepShown: a pop-up already shown keeps its rows.
    void SubSearchField(bool keepShown);
    void BVSearchResult1_ItemSelected(const QString &text, bool confirmed);
    void BVSearchResult1_LostFocus();
    void SubAutoCompleteCategory();
    void SubSearchForSupplier() override;
    void FieldReference_GotFocus();
    void FieldReference_LostFocus();
    bool FieldReference_KeyDown(const QString &key);
    void FieldReference_TextChange();
    void FieldCompany_GotFocus();
    bool FieldCompany_KeyDown(const QString &key);
    void FieldCompany_LostFocus();
    void FieldCompany_TextChange();
    void FieldCategory_GotFocus();
    bool FieldCategory_KeyDown(const QString &key);
    void FieldCategory_LostFocus();
    void FieldCategory_TextChanged();
    bool FieldCategory_MouseDown(int x, int y);
    // Tags (editorcontroller_tags.cpp): the form's tag field, tag changes across records
    // and the tag window.
    void SubConnectTags();
    void BVTags1_Resizing();
    void BVTags1_GotFocus();
    void BVTags1_TextChange(const QString &text);
    bool BVTags1_KeyDown(const QString &key);
    void BVTags1_ContextualMenu();
    void BVTags1_LostFocus();
    void SubDBTagRename(const QString &newTagName, const QString &oldTagName) override;
    // Asks first; removes the tag from every record carrying it.
    void SubDeleteTAG(const QString &tagName) override;
    // Adds `change.added` to every record selected in the document list and
    // removes `change.removed` from them, their other tags kept, in one
    // write run off the window's thread; `ended` follows once it ended.
    void SubUpdateTag(const TagRuns::Change &change, std::function<void()> ended = {});
    // Rebuilds the tags branch when it is open and marks the active tag row
    // again (with selectTagRow, the Tags row when no tag row stays active).
    void SubRefreshTAG(bool selectTagRow = false) override;
    // Shows the tag window (FichierTags, the list's "TAG" item).
    void SubOpenWinTags() override;
    void SubRefreshWinTags() override;
    void SubCloseWinTags() override;
    // The open tag window; null when it is closed.
    WinTags *winTags() const;
    void enableAdd(bool enabled) override;
    void enableEdit(bool enabled) override;
    void SubShowCaptions() override;
    void SubRedrawAddBar() override;
    QRect addBarRect() const override;
    EditorSettings settings() const override { return m_settings; }
    void settingsRead(const SettingsValues &values) override { m_settings = values; }
    void applyHeldSettings() override;
    void takeHeldSettings() override;
    void SubFirstDayOfWeek() override;
    // The form's contract state back to its first.
    void SubResetContract();
    void SubFocusCompanyIfEmpty() override;
    void SubHideSuggestions() override;
    void SubFillFromNavigation(const QString &code, const QString &caption, bool folderRow, qint64 option) override;
    void SubAddTagToForm(const QString &name) override;
    void selectFolderNamed(const QString &name) override;
    void SubRestoreFolderChoice(const std::optional<QString> &marked) override;

private:
    EditorSettings m_settings = Settings::beforeReading();
    // The tag window while it is open: one at a time, made anew after a close.
    QPointer<WinTags> m_winTags;
    // The controller's own helpers (editor/editorsteps.h) and its window.
    friend struct EditorSteps;
    friend class WinTags;

    // The stored pages of the record the form was filled with, listed once
    // written into the caches folder.
    void listStoredPages(const QString &id);

    QString m_dateSep;
    QString m_DocType = QStringLiteral("IN");
    bool m_RecordEdit = false;
    QString m_RecordID;
    bool m_RecordGroup = false;
    std::function<bool(Database &)> m_RecordGroupPlan;
    bool m_ChangeRecordScan = false;
    bool m_DataNotSaved = false;
    QColor m_DocColor;
    bool m_TypeChanged = false;
    QDate m_InvoiceDate;
    QDate m_InvoiceDate2;
    QDate m_ContractDate;
    TagDictionary m_Var_Tags;
    // The number of the newest read of the names asked for, and of the one
    // whose names Var_Tags holds.
    quint64 m_TagsAsked = 0;
    quint64 m_TagsHeld = 0;
    std::unique_ptr<EditorState> m_editorState;
    std::shared_ptr<ReadWorker> m_TagReads;
    // Reads the edited record for the form, then writes its pages into the
    // caches folder; a newer read, or the end of the opening, drops the
    // older one.
    std::shared_ptr<ReadWorker> m_RecordReads;
    std::shared_ptr<ReadWorker> m_PageReads;
    // The Tags branch, once rebuilt, marks the Tags row (a tag run asked so).
    bool m_TagsReadSelects = false;
    // "" on the list page.
    QString m_LastSelectedScan;
    // The suggestions' rows, a company's records or detection, and the
    // category menu are read off the window's thread; each newer read
    // cancels the one before.
    Worker *SuggestReads = nullptr;
    Worker *CompanyReads = nullptr;
    Worker *CategoryMenuRead = nullptr;
    bool m_ending = false;
};
