// The form's save: a new or an edited record written off the window's
// thread, and what follows its end on the window's thread.

#include "editor/formsave.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <algorithm>

#include "app/settings.h"
#include "archive/archivesession.h"
#include "archive/backup.h"
#include "archive/tagdictionary.h"
#include "editor/editorcontroller.h"
#include "editor/editorstate.h"
#include "editor/editorsteps.h"
#include "editor/formtexts.h"
#include "editor/recordform.h"
#include "editor/savequestions.h"
#include "intake/intakeport.h"
#include "intake/pickedfiles.h"
#include "intake/scanfiles.h"
#include "doclist/doclistport.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"
#include "preferences/preferencesport.h"
#include "viewer/viewerport.h"

namespace {

// The page sources of a save. A file that gets the placeholder preview is
// noted, so the save warns once, naming each such file. Each preview is
// made by the text program within its bounds, on the save's thread: a file
// over them (made to unpack to gigabytes) gets the placeholder.
RecordStore::PageSources pageSources(QStringList &placeholderFiles)
{
    RecordStore::PageSources sources;
    sources.preview = [&placeholderFiles](const QString &path) {
        bool placeholder = false;
        const QByteArray preview = ScanFiles::SubMakePreview(path, &placeholder);
        if (placeholder)
            placeholderFiles.append(path);
        return preview;
    };
    sources.extractText = ScanFiles::SubExtractText;
    return sources;
}

void warnPlaceholderPreviews(const DialogOwner &owner, const QStringList &files)
{
    const PickedFiles::Warning warning = PickedFiles::placeholderWarning(files);
    if (!warning.title.isEmpty())
        BVMsg::Warning(warning.title, warning.text, owner);
}

// The add page's view shows its selected row's file, or nothing without
// one; a file it shows already is not read again.
void showSelectedRowFile(EditorController &m)
{
    if (m.shell.currentPage() != 2)
        return;
    const auto row = m.ports.intake->selectedScanRow();
    if (m.ports.viewer->shownFile() != (row ? row->path : QString()))
        m.ports.viewer->SubReadScanView();
}

// A saved row always leaves the list, whether its file was deleted or kept;
// its scan-folder file was deleted on the save's thread once its
// non-empty bytes were committed, and a file that could not be is told with
// its code. The row is found by its file: the scan folder's new files may
// have joined the list while the save was writing.
void removeSavedIntakeRow(EditorController &m, const QString &path, int deleteFailure)
{
    const QVector<IntakeRow> rows = m.ports.intake->scanRows();
    const auto found = std::find_if(rows.cbegin(), rows.cend(), [&path](const IntakeRow &row) { return row.path == path; });
    if (found == rows.cend())
        return;
    const int index = int(found - rows.cbegin());
    const IntakeRow &row = *found;
    if (deleteFailure != 0)
        BVMsg::Warning(Languages::text(Languages::Cons_RemoveError),
                       row.path + u'\r' + Backup::causeText(deleteFailure), m.shell.dialogOwner());
    m.ports.intake->SubForgetScanPath(row.path);
    m.ports.intake->SubRemoveScanRow(index);
}

} // namespace

FormSave::FormSave(EditorController &editor) : m(editor) {}

// While a save writes, the window takes no input but the quit command, so
// the form stays as it is and cannot be saved twice (the window's close
// then waits for the save's end: Event_CancelClose); the Save button says
// that it saves, the pointer is busy, and the window goes on drawing.
void FormSave::showSaving(bool on)
{
    if (on) {
        m.ui.ButtonSave->setText(Languages::text(FormTexts::Cons_Saving));
        m.shell.showBusy(true);
        m.shell.holdInput(true);
        return;
    }
    m.shell.holdInput(false);
    m.shell.showBusy(false);
    m.ui.ButtonSave->setText(Languages::text(Languages::Cons_Save));
}

bool FormSave::closeAfter()
{
    if (!m_saver.running())
        return false;
    m_closeAfter = true;
    return true;
}

// A close asked for while a save was writing comes once it has ended. A
// save that wrote nothing keeps the form and drops the user's close (the
// message says why); a quit signal's close still comes.
void FormSave::closeIfWaiting(bool saved)
{
    if (!m_closeAfter || m_saver.running())
        return;
    m_closeAfter = false;
    if (!saved && !m.shell.sessionClosing())
        return;
    EditorController &editor = m;
    QMetaObject::invokeMethod(
        &editor,
        [&editor] {
            // A quit signal's close that the window still refuses (an index
            // run) ends the program as it would have without the save.
            if (!editor.shell.askToClose() && editor.shell.sessionClosing())
                QApplication::quit();
        },
        Qt::QueuedConnection);
}

// Why a save could not reach its archive: a file gone from its place (its
// folder moved away, its disk unplugged) is said in words with its path;
// otherwise the write's own refusal.
QString FormSave::unreachableText(const QString &refusal) const
{
    const QString file = m.session->file();
    if (file.isEmpty() || QFileInfo(file).isFile())
        return refusal;
    return Languages::text(FormTexts::Cons_ArchiveUnreachable) + QStringLiteral("\r")
           + QDir::toNativeSeparators(file);
}

// The saved rows leave the intake list, from the last to the first.
// `rows` are the intake rows the save was given; `deleteFailures` the codes
// of the scan files the save could not delete, by path.
void FormSave::removeSavedRows(const QVector<IntakeRow> &rows, const RecordStore::StoredPages &run,
                               const QHash<QString, int> &deleteFailures)
{
    m.ports.intake->SubClearScanSelection();
    for (int k = int(run.storedRows.size()) - 1; k >= 0; --k) {
        const QString path = rows.value(run.storedRows.at(k)).path;
        removeSavedIntakeRow(m, path, deleteFailures.value(path));
    }
}

// The news of a committed save of `written`, whose tag names were `tagsBefore`
// and are now the stored `tags`: the tag names are read again only when a
// name may have come or gone.
void FormSave::announce(const QList<qint64> &written, const QStringList &tagsBefore, const QString &tags,
                        bool categoriesChanged)
{
    ArchiveSession::Changes news = ArchiveSession::Records;
    // While the names are read again the dictionary may lack a name or hold
    // one that went: the record's own names then decide.
    TagDictionary ownNames;
    for (const QString &name : tagsBefore)
        ownNames.add(name);
    if (RecordStore::changesTagNames(tagsBefore, tags, m.Var_TagsReady() ? m.Var_Tags() : ownNames))
        news |= ArchiveSession::Tags;
    if (categoriesChanged)
        news |= ArchiveSession::Categories;
    m.session->announce(news, written);
}

// The end of a new record's save, on the window's thread.
// False when nothing was written and the form stays.
bool FormSave::finishAdd(const ItemRow &row, const QVector<IntakeRow> &rows, const RecordStore::NewRecord &saved,
                         const QHash<QString, int> &deleteFailures, const QStringList &placeholderFiles, const Then &then)
{
    showSaving(false);
    // Nothing of the record was stored: the form, its intake rows and their
    // files stay for another try, so no duplicate can come of it, and the
    // view goes on showing the selected row's file.
    if (saved.stage == RecordStore::NewRecord::ItemFailed) {
        BVMsg::Error(Languages::text(Languages::Cons_Error), unreachableText(saved.error), m.shell.dialogOwner());
        return false;
    }
    if (saved.stage == RecordStore::NewRecord::PagesFailed) {
        const Error failure = RecordStore::pageFailure(saved.pages, saved.error);
        BVMsg::Error(failure.title, failure.text, m.shell.dialogOwner());
        return false;
    }
    warnPlaceholderPreviews(m.shell.dialogOwner(), placeholderFiles);
    removeSavedRows(rows, saved.pages, deleteFailures);
    m.SubDropMerge();
    EditorSteps::state(m).DataNotSaved = false;
    m.ports.docList->clearSelection();
    announce({saved.id}, {}, row.tags, saved.categoriesChanged);
    EditorController &editor = m;
    m.ports.docList->afterListShown([&editor, id = QString::number(saved.id)] { editor.ports.docList->selectRecord(id); });
    if (then)
        then(m);
    // The saved rows left the list: the view follows the row selected now.
    showSelectedRowFile(m);
    return true;
}

void FormSave::startAdd(const Then &then)
{
    const ItemRow row = RecordRules::itemRow(EditorSteps::readForm(m), QDateTime::currentDateTime());
    const QVector<IntakeRow> rows = m.ports.intake->scanRows();
    auto placeholderFiles = std::make_shared<QStringList>();
    const RecordStore::PageSources sources = pageSources(*placeholderFiles);
    const bool deleteScans = m.ports.preferences->settings().DelFilesInScanFolder;
    showSaving(true);
    m_saver.start(m.session->file(), &m, [this, row, rows, sources, deleteScans, placeholderFiles, then](Database &target) {
        const RecordStore::NewRecord saved = RecordStore::addRecord(target, row, rows, sources, row.saveDate);
        QHash<QString, int> deleteFailures;
        if (saved.stage == RecordStore::NewRecord::Done)
            deleteFailures = RecordStore::deleteStoredScanFiles(rows, saved.pages, deleteScans);
        return WriteWorker::Delivery([this, row, rows, saved, deleteFailures, placeholderFiles, then] {
            closeIfWaiting(finishAdd(row, rows, saved, deleteFailures, *placeholderFiles, then));
        });
    });
}

// The end of an edited record's save, on the window's thread. False when
// nothing was written and the form stays.
bool FormSave::finishEdit(const RecordStore::EditSave &save, const Result<RecordStore::EditSaved> &saved,
                          const QHash<QString, int> &deleteFailures, const QStringList &placeholderFiles, const Then &then)
{
    showSaving(false);
    const int failure = saved ? 0 : saved.error().code;
    switch (failure) {
    case RecordStore::ChangedElsewhere: {
        // Nothing was written; the form stays until the user chooses.
        const QString answer
            = BVMsg::Ask(SaveQuestions::changedTitle(), SaveQuestions::changedFormText(), m.shell.dialogOwner());
        if (answer == QLatin1String("yes"))
            startEdit(true, then);
        else if (answer == QLatin1String("no"))
            m.SubRecordEdit(m.RecordID());
        return false;
    }
    case RecordStore::RecordGone:
        // Nothing was written or stamped: the form and its page files stay.
        BVMsg::Error(Languages::text(Languages::Cons_Error), Languages::text(FormTexts::Cons_RecordGone),
                     m.shell.dialogOwner());
        return false;
    case RecordStore::PagesFailed:
        BVMsg::Error(saved.error().title, saved.error().text, m.shell.dialogOwner());
        return false;
    case RecordStore::NotConnected:
        // The archive could not be reached: the form keeps the user's text
        // for a try once it is back.
        BVMsg::Error(Languages::text(Languages::Cons_Error), unreachableText(saved.error().text),
                     m.shell.dialogOwner());
        return false;
    case RecordStore::MergeFailed: // the form, the merge and its plan stay
    case RecordStore::RowFailed:
    case RecordStore::RunFailed:
        // Nothing was written: the form stays for another try.
        BVMsg::Error(Languages::text(Languages::Cons_Error), saved.error().text, m.shell.dialogOwner());
        return false;
    default:
        // Saved: the form ends.
        break;
    }
    if (saved) {
        if (saved->pagesRewritten) {
            warnPlaceholderPreviews(m.shell.dialogOwner(), placeholderFiles);
            removeSavedRows(save.rows, saved->pages, deleteFailures);
        }
        m.ports.docList->forgetPicture(m.RecordID());
    }
    m.SubDropMerge();
    // The saved row is written before the page changes: the list page then
    // reads the selected row's preview once, from its new cells.
    if (saved) {
        // A merge also removed the records folded into the saved one.
        QList<qint64> written{save.recordId.toLongLong()};
        if (save.merge)
            for (const qint64 folded : save.loaded.keys())
                if (!written.contains(folded))
                    written.append(folded);
        announce(written, saved->tagsBefore, save.row.tags, saved->categoriesChanged);
    } else {
        m.ports.docList->SubReadItem();
    }
    if (then)
        then(m);
    return true;
}

void FormSave::startEdit(bool overwrite, const Then &then)
{
    const EditorState &state = m.editorState();
    RecordStore::EditSave save;
    save.recordId = m.RecordID();
    save.row = RecordRules::itemRow(EditorSteps::readForm(m), QDateTime::currentDateTime());
    save.pageSetChanged = state.ChangeRecordScan;
    save.rows = m.ports.intake->scanRows();
    save.scanFolder = m.ports.preferences->settings().ScanPath;
    if (m.RecordGroup())
        save.merge = state.RecordGroupPlan;
    save.loaded = state.loaded;
    save.overwrite = overwrite;
    save.held = state.held;
    auto placeholderFiles = std::make_shared<QStringList>();
    const RecordStore::PageSources sources = pageSources(*placeholderFiles);
    const bool deleteScans = m.ports.preferences->settings().DelFilesInScanFolder;
    showSaving(true);
    m_saver.start(m.session->file(), &m, [this, save, sources, deleteScans, placeholderFiles, then](Database &target) {
        const Result<RecordStore::EditSaved> saved = RecordStore::saveEdited(target, save, sources);
        QHash<QString, int> deleteFailures;
        if (saved && saved->pagesRewritten)
            deleteFailures = RecordStore::deleteStoredScanFiles(save.rows, saved->pages, deleteScans);
        return WriteWorker::Delivery([this, save, saved, deleteFailures, placeholderFiles, then] {
            closeIfWaiting(finishEdit(save, saved, deleteFailures, *placeholderFiles, then));
        });
    });
}
