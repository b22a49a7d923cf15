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
class FormSave;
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

    // Connects the toolbar's Add and Edit, the form's fields, its Save,
    // Cancel and close buttons, the suggestions and the tag field to their
    // handlers, and the session's news of the tags; called once after the
    // controls are made (a second call changes nothing).
    void SubConnectEditor();
    // The form's working state (editor/editorstate.h), to read: the record
    // it holds, its unsaved mark, the dates its fields hold, ...
    const EditorState &editorState() const { return *m_editorState; }
    // The form is left for another page: it holds no stored record, no
    // unsaved change and no analysed intake file any more.
    void SubLeaveForm();
    // Stops the editor's reads and waits for the save under way: nothing of
    // them arrives after this.
    void stopWorkers();
    // What the tag window applies: adds `change.added` to every record
    // selected in the document list and removes `change.removed` from them,
    // their other tags kept, in one write run off the window's thread;
    // `ended` follows once it ended.
    void SubUpdateTag(const TagRuns::Change &change, std::function<void()> ended = {});

    // EditorPort.
    void SubReadDateSep() override;
    void SubCheckDetailURL() override;
    const QString &RecordID() const override;
    bool RecordGroup() const override;
    void SubEditMerge(qint64 survivor, const QVector<qint64> &others,
                      const std::function<bool(Database &)> &plan) override;
    void SubDropMerge() override;
    const QColor &DocColor() const override;
    void removalAsked(const QString &id) override;
    void formEdited() override;
    void documentPageShown() override;
    void scanFileTaken() override;
    void scanRowsChanged() override;
    void newRecordStarted() override;
    void newRecordListed() override;
    const TagDictionary &Var_Tags() const override { return m_Var_Tags; }
    bool Var_TagsReady() const override { return m_TagsHeld == m_TagsAsked; }
    bool SubCloseAfterSave() override;
    bool closingAfterSave() const override;
    void SubSaveCheckEnable() override;
    void SubRecordEdit(const QString &id) override;
    void SubPopupType() override;
    void SubUpdateTypeAll(const QString &code) override;
    void SubUpdateCategory(const QString &category) override;
    void SubAddCancel() override;
    void SubDBReadTags() override;
    void SubSearchForSupplier() override;
    void SubDBTagRename(const QString &newTagName, const QString &oldTagName) override;
    void SubDeleteTAG(const QString &tagName) override;
    void SubRefreshTAG(bool selectTagRow = false) override;
    void SubOpenWinTags() override;
    void SubRefreshWinTags() override;
    void SubCloseWinTags() override;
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
    void SubFocusCompanyIfEmpty() override;
    void SubHideSuggestions() override;
    void SubFillFromNavigation(const QString &code, const QString &caption, bool folderRow, qint64 option) override;
    void SubAddTagToForm(const QString &name) override;
    void selectFolderNamed(const QString &name) override;
    void SubRestoreFolderChoice(const std::optional<QString> &marked) override;

private:
    // The controller's own helpers (editor/editorsteps.h) and its window.
    friend struct EditorSteps;
    friend class WinTags;
    // The event filters that hand the keys, presses, focus changes and wheel
    // turns of the form's fields (editorcontroller.cpp) and of the company,
    // reference and category fields (editorcontroller_suggest.cpp) to the
    // handlers below, and a press on Cancel to its own
    // (editorcontroller_record.cpp).
    class FieldsHub;
    class SuggestHub;
    class CancelPressWatch;

    // From the start of the controller's end: the controls may still send
    // their last focus and hide events, which its handlers must not see.
    bool ending() const { return m_ending; }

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

    // The toolbar's Add and Edit and the form's Save, Cancel and close buttons.
    void ButtonAdd_Action();
    void ButtonEdit_Action();
    void ButtonSave_Action();
    bool ButtonCancel_MouseDown();
    void ButtonCancel_Action();
    void ButtonAddClose_Action();
    // Empties every field of the form and its held dates; the document date
    // becomes `invoiceDate`. The one reset of the form, for a new record and
    // before a stored one is loaded.
    void SubClearForm(const QDate &invoiceDate);
    // Saves the edited record (FormSave), and the list page follows; when
    // nothing was written the form stays.
    void SubSaveToDB();
    void SubLabelMonth();
    // The form's contract state back to its first.
    void SubResetContract();
    // The stored pages of the record the form was filled with, listed once
    // written into the caches folder.
    void listStoredPages(const QString &id);
    // The record the form edits is being read, or its stored pages written
    // into the caches folder (both off the window's thread): they are not
    // all shown yet.
    bool pagesListing() const;

    // The session's news of the tags: the dictionary read again, and the
    // Tags branch rebuilt once the names are in (after a tag run of the
    // editor's own, as that run asks).
    void SubTagsChanged();
    // What waits for the names that SubDBReadTags brought.
    void tagNamesRead(quint64 read);

    // Suggestions (editorcontroller_suggest.cpp): the pop-up's candidates and choice, the
    // keys of the company, reference and category fields, the filling from a
    // company's records and company detection on the selected intake file.
    void SubConnectSuggestions();
    // keepShown: a pop-up already shown keeps its rows.
    void SubSearchField(bool keepShown);
    void BVSearchResult1_ItemSelected(const QString &text, bool confirmed);
    void BVSearchResult1_LostFocus();
    void SubAutoCompleteCategory();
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
    void BVTags1_NameRefused(const QString &name);

    EditorSettings m_settings = Settings::beforeReading();
    // The tag window while it is open: one at a time, made anew after a close.
    QPointer<WinTags> m_winTags;
    TagDictionary m_Var_Tags;
    // The number of the newest read of the names asked for, and of the one
    // whose names Var_Tags holds.
    quint64 m_TagsAsked = 0;
    quint64 m_TagsHeld = 0;
    std::unique_ptr<EditorState> m_editorState;
    // The save of the form, its writer and its close after the save.
    std::unique_ptr<FormSave> m_save;
    std::shared_ptr<ReadWorker> m_TagReads;
    // Reads the edited record for the form, then writes its pages into the
    // caches folder; a newer read, or the end of the opening, drops the
    // older one.
    std::shared_ptr<ReadWorker> m_RecordReads;
    std::shared_ptr<ReadWorker> m_PageReads;
    // The Tags branch, once rebuilt, marks the Tags row (a tag run asked so).
    bool m_TagsReadSelects = false;
    // The suggestions' rows, a company's records or detection, and the
    // category menu are read off the window's thread; each newer read
    // cancels the one before.
    Worker *SuggestReads = nullptr;
    Worker *CompanyReads = nullptr;
    Worker *CategoryMenuRead = nullptr;
    bool m_ending = false;
};
