#pragma once

#include <QString>

#include <functional>
#include <memory>

class Database;
class QColor;
class QDate;
class ReadWorker;
class TagDictionary;
struct EditorState;

// What the other parts of the window ask of the editor controller.
class EditorPort
{
public:
    virtual QString &dateSep() = 0;  // separator of the short date
    virtual QString &DocType() = 0;  // folder code of a new record
    virtual void SubCheckDetailURL() = 0;
    // Record editor state (the add/edit form on page 2).
    virtual bool &RecordEdit() = 0;  // the form holds a stored record; saving updates it
    virtual QString &RecordID() = 0;  // that record's ID, as text
    virtual bool &RecordGroup() = 0;  // the record results from a merge not yet saved
    // The merge's statements, applied inside the edit's save transaction;
    // leaving the form drops them.
    virtual std::function<bool(Database &)> &RecordGroupPlan() = 0;
    virtual bool &ChangeRecordScan() = 0;  // the record's page set changed since loading
    virtual bool &DataNotSaved() = 0;  // the form holds changes not yet saved
    virtual const QColor &DocColor() const = 0;  // colour of the folder of the record on the form
    virtual bool &TypeChanged() = 0;  // a folder row was selected since the form's reset
    // Every tag name of the open archive, rebuilt by SubDBReadTags, or by
    // SubDBReadTagsAside on TagReads and replaced when they arrive.
    virtual TagDictionary &Var_Tags() = 0;
    virtual std::unique_ptr<EditorState> &editorState() = 0;  // the form's working state (editor/editorstate.h)
    virtual const std::shared_ptr<ReadWorker> &TagReads() const = 0;
    // Enables Save (and its picture) exactly while the form may be saved.
    virtual void SubSaveCheckEnable() = 0;
    // Empties every field of the form and its held dates; the document date
    // becomes `invoiceDate`. The one reset of the form, for a new record and
    // before a stored one is loaded.
    virtual void SubClearForm(const QDate &invoiceDate) = 0;
    // Loads the record `id` into the form, its pages as intake rows.
    virtual void SubRecordEdit(const QString &id) = 0;
    virtual void SubPopupType() = 0;
    virtual void SubUpdateTypeAll(const QString &code) = 0;
    virtual void SubUpdateCategory(const QString &category) = 0;
    virtual void SubAddCancel() = 0;
    virtual void SubDBReadTags() = 0;
    // The same read on TagReads, off the window's thread, for callers that
    // need the names only later (a save, the opening); `then` runs once
    // they are in.
    virtual void SubDBReadTagsAside(std::function<void()> then = {}) = 0;
    virtual void SubSearchForSupplier() = 0;
    virtual void SubDBTagRename(const QString &newTagName, const QString &oldTagName) = 0;
    // Asks first; removes the tag from every record carrying it.
    virtual void SubDeleteTAG(const QString &tagName) = 0;
    // Rebuilds the tags branch when it is open and marks the active tag row
    // again (with selectTagRow, the Tags row when no tag row stays active).
    virtual void SubRefreshTAG(bool selectTagRow = false) = 0;
    // Shows the tag window (FichierTags, the list's "TAG" item).
    virtual void SubOpenWinTags() = 0;

protected:
    ~EditorPort() = default;
};
