#pragma once

#include <QRect>

#include <optional>

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class Database;
struct EditorSettings;
class QColor;
class ReadWorker;
class TagDictionary;
struct SettingsValues;

// What the other parts of the window ask of the editor controller.
class EditorPort
{
public:
    virtual void SubCheckDetailURL() = 0;
    // Takes the separator of the system's short date for the date fields
    // (the window opens).
    virtual void SubReadDateSep() = 0;
    // Record editor state (the add/edit form on page 2).
    virtual const QString &RecordID() const = 0;  // the ID of the form's record, as text
    virtual bool RecordGroup() const = 0;  // the record results from a merge not yet saved
    // What happened elsewhere that the form's state follows:
    // the user asked to remove the record `id` (the list's current row): it
    // becomes the form's record ID, the one a removal of a single row takes;
    virtual void removalAsked(const QString &id) = 0;
    // a control of the form that another part holds changed (the currency
    // pop-up), or files were dropped on the window: the form holds changes
    // not yet saved;
    virtual void formEdited() = 0;
    // the document page came to the front: nothing on the form is unsaved;
    virtual void documentPageShown() = 0;
    // a file joined the intake list: the record's pages changed, and the
    // form holds a change not yet saved;
    virtual void scanFileTaken() = 0;
    // rows of the intake list were removed, ticked or moved: the record's
    // page set changed;
    virtual void scanRowsChanged() = 0;
    // the intake list is read again for a new record: the form holds no
    // stored record, its fields are empty (no document date), its contract
    // state is the first and the folder it shows counts as not chosen;
    virtual void newRecordStarted() = 0;
    // the new record's files are listed: nothing on the form is unsaved yet.
    virtual void newRecordListed() = 0;
    // Loads the record `survivor` into the form as the result of a merge not
    // yet saved, folding `others` into it: `plan` holds the merge's
    // statements, applied inside the edit's save transaction; leaving the
    // form drops them. SubDropMerge drops a pending merge.
    virtual void SubEditMerge(qint64 survivor, const QVector<qint64> &others,
                              const std::function<bool(Database &)> &plan) = 0;
    virtual void SubDropMerge() = 0;
    virtual const QColor &DocColor() const = 0;  // colour of the folder of the record on the form
    // Every tag name of the open archive, as SubDBReadTags last brought them.
    virtual const TagDictionary &Var_Tags() const = 0;
    // False from a change of the tag names until their read has brought
    // them: Var_Tags may then lack a name or hold one that went.
    virtual bool Var_TagsReady() const = 0;
    // While a save writes: the window is to close once it has ended, and
    // true; false when no save writes.
    virtual bool SubCloseAfterSave() = 0;
    // A close waits for the end of a save.
    virtual bool closingAfterSave() const = 0;
    // Enables Save (and its picture) exactly while the form may be saved.
    virtual void SubSaveCheckEnable() = 0;
    // Loads the record `id` into the form, its pages as intake rows.
    virtual void SubRecordEdit(const QString &id) = 0;
    virtual void SubPopupType() = 0;
    virtual void SubUpdateTypeAll(const QString &code) = 0;
    virtual void SubUpdateCategory(const QString &category) = 0;
    virtual void SubAddCancel() = 0;
    // Reads the tag names again on TagReads, off the window's thread; once
    // they are in, the Tags branch, the open tag window and the tag field's
    // suggestions are rebuilt from them. A newer read drops an older one.
    virtual void SubDBReadTags() = 0;
    virtual void SubSearchForSupplier() = 0;
    virtual void SubDBTagRename(const QString &newTagName, const QString &oldTagName) = 0;
    // Asks first; removes the tag from every record carrying it.
    virtual void SubDeleteTAG(const QString &tagName) = 0;
    // Rebuilds the tags branch when it is open and marks the active tag row
    // again (with selectTagRow, the Tags row when no tag row stays active).
    virtual void SubRefreshTAG(bool selectTagRow = false) = 0;
    // Shows the tag window (FichierTags, the list's "TAG" item).
    virtual void SubOpenWinTags() = 0;
    // The tag window, when it is open, marks the tags of the list's
    // selection anew (the selection changed or the list was read again).
    virtual void SubRefreshWinTags() = 0;
    // The tag window, when it is open, closes (the main window closes).
    virtual void SubCloseWinTags() = 0;
    // The toolbar's Add and Edit buttons on or off.
    virtual void enableAdd(bool enabled) = 0;
    virtual void enableEdit(bool enabled) = 0;
    // The five field captions of the document list on the form's labels
    // and on the save check's pop-up.
    virtual void SubShowCaptions() = 0;
    // The add page's document bar: drawn again, and its window rectangle.
    virtual void SubRedrawAddBar() = 0;
    virtual QRect addBarRect() const = 0;
    // The form's settings (EditorSettings: the data analysis switch), and
    // its part of the settings file's values once they are read.
    virtual EditorSettings settings() const = 0;
    virtual void settingsRead(const SettingsValues &values) = 0;
    // The settings held by the form's controls (the data analysis switch,
    // the date picker's first weekday): into them after the settings file is
    // read, back before it is written.
    virtual void applyHeldSettings() = 0;
    virtual void takeHeldSettings() = 0;
    // The date picker takes the first weekday of the settings.
    virtual void SubFirstDayOfWeek() = 0;
    // The company field takes the focus when it is empty; the suggestions
    // pop-up hides.
    virtual void SubFocusCompanyIfEmpty() = 0;
    virtual void SubHideSuggestions() = 0;
    // A navigation row double-clicked on the form: its folder `code` chosen,
    // and unless it is a folder row (`folderRow`) its caption goes into the
    // field its `option` names (1 company, 2 reference, 3 category) or
    // the tags, the warranty or the contract state its code names.
    virtual void SubFillFromNavigation(const QString &code, const QString &caption, bool folderRow, qint64 option) = 0;
    // The tag `name` joins the form's tags.
    virtual void SubAddTagToForm(const QString &name) = 0;
    // The folder pop-up shows the folder `name` (a folder just made); after
    // the folder window's cancel, the folder `marked` when given, and never
    // the pop-up's last row (the new folder's).
    virtual void selectFolderNamed(const QString &name) = 0;
    virtual void SubRestoreFolderChoice(const std::optional<QString> &marked) = 0;

protected:
    ~EditorPort() = default;
};
