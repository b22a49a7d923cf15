// The editor controller's record editor: entering and leaving the
// form, its save check, the Save button and what follows a save (the save
// itself is FormSave, editor/formsave.h), loading a stored
// record, the folder pop-up, the batch changes of folder and category, the
// small form utilities and the tag dictionary.

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVariant>

#include <algorithm>

#include "app/app.h"
#include "app/forms.h"
#include "archive/archiveport.h"
#include "archive/archivesession.h"
#include "archive/readworker.h"
#include "archive/savedates.h"
#include "archive/usercommand.h"
#include "archive/writerun.h"
#include "archive/worker.h"
#include "doclist/docrow.h"
#include "editor/editorstate.h"
#include "editor/recordform.h"
#include "editor/recordstore.h"
#include "editor/savequestions.h"
#include "kit/bvmsg.h"
#include "kit/bvswitch.h"
#include "kit/button.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "kit/pictures.h"
#include "kit/runprogress.h"
#include "navigation/book.h"
#include "kit/canvas.h"
#include "editor/editorcontroller.h"
#include "editor/editorsteps.h"
#include "editor/formsave.h"
#include "editor/formtexts.h"
#include "editor/bvtags.h"
#include "doclist/doclistport.h"
#include "intake/intakeport.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationport.h"
#include "viewer/viewerport.h"
#include "kit/windowshell.h"

// The form's fields as the save and the save check read them.
RecordForm EditorSteps::readForm(const EditorController &m)
{
    const EditorState &state = m.editorState();
    RecordForm form;
    form.docType = state.DocType;
    form.tags = m.ui.BVTags1->Value();
    form.category = m.ui.FieldCategory->currentText();
    form.company = m.ui.FieldCompany->text();
    form.reference = m.ui.FieldReference->text();
    form.dateText = m.ui.FieldDate->currentText();
    form.invoiceDate = state.InvoiceDate;
    form.date2Text = m.ui.FieldDate2->currentText();
    form.invoiceDate2 = state.InvoiceDate2;
    form.amountText = m.ui.FieldAmount->text();
    form.currency = m.ports.docList->currency();
    form.warranty = m.ui.CheckWarranty->isChecked();
    form.warrantyText = m.ui.FieldWarranty->currentText();
    form.contractState = m.ui.PopupContract->currentIndex();
    form.contractDateText = m.ui.FieldDateContract->currentText();
    form.contractDate = state.ContractDate;
    form.detail = m.ui.TextAreaDetail->toPlainText();
    return form;
}

namespace {

// Steps that belong to the other folders of the window, named after what
// they do for the editor.
void reloadDocumentList(EditorController &m) { m.ports.docList->SubReadItem(); }
void readScanList(EditorController &m, bool selectFirst) { m.ports.intake->SubReadScanList(selectFirst); }
void updateScanList(EditorController &m) { m.ports.intake->SubUpdateScanList(); }
void readPreview(EditorController &m) { m.ports.viewer->SubReadPreview(); }
// Cell 1 of the navigation row holding the active record filter.
QString activeNavigationCode(EditorController &m) { return m.ports.navigation->activeRecordCode(); }

void appendIntakeRow(EditorController &m, const IntakeRow &row) { m.ports.intake->SubAddScanRow(row); }

bool anyIntakeRowChecked(EditorController &m) { return m.ports.intake->checkedScanCount() > 0; }

// The longest texts the form edits: the company and the reference as long
// as their fields take (a longer text set in them would be cut there).
RecordStore::EditBounds heldBounds(const EditorController &m)
{
    RecordStore::EditBounds bounds;
    bounds.name = m.ui.FieldCompany->maxLength();
    bounds.info = m.ui.FieldReference->maxLength();
    return bounds;
}

// The texts of the loaded record too long to edit are shown cut and read
// only, and said so: the save leaves them as stored.
void showHeld(EditorController &m, const QStringList &held)
{
    EditorSteps::state(m).held = held;
    const RecordStore::EditBounds bounds = heldBounds(m);
    const struct
    {
        const char16_t *column;
        QWidget *field;
        Languages::Text caption;
        qsizetype most;
    } fields[] = {{u"Name", m.ui.FieldCompany, Languages::Cons_Company, bounds.name},
                  {u"Info", m.ui.FieldReference, Languages::Cons_Reference, bounds.info},
                  {u"Detail", m.ui.TextAreaDetail, Languages::Cons_Detail, bounds.detail}};
    QStringList lines;
    for (const auto &f : fields) {
        const bool cut = held.contains(QString::fromUtf16(f.column));
        QString line;
        if (cut) {
            line = Languages::text(FormTexts::Cons_FieldTooLong)
                       .replace(QStringLiteral("$$"), Languages::text(f.caption))
                       .replace(QStringLiteral("##"), QLocale().toString(qint64(f.most)));
            lines << line;
        }
        if (auto *edit = qobject_cast<QLineEdit *>(f.field))
            edit->setReadOnly(cut);
        else if (auto *area = qobject_cast<QPlainTextEdit *>(f.field))
            area->setReadOnly(cut);
        f.field->setToolTip(line);
    }
    if (!lines.isEmpty())
        BVMsg::Warning(Languages::text(FormTexts::Cons_FieldTooLongTitle), lines.join(QStringLiteral("\r")),
                       m.shell.dialogOwner());
}


// A stored date put into its field: the text is taken only when it is an
// SQL date; the field then shows the value the editor holds.
void showStoredDate(QComboBox *field, QDate &value, const QString &stored)
{
    const QDate date = Forms::fromSqlDate(stored);
    if (date.isValid())
        value = date;
    if (value.isValid())
        field->setEditText(Forms::displayDate(value));
}

// The form's canvas laid out and its fields redrawn.
void relayoutForm(EditorController &m)
{
    m.ui.CanvasScroll->resize(m.ui.CanvasScroll->width() + 1, m.ui.CanvasScroll->height());
    m.ui.CanvasScroll->resize(m.ui.CanvasScroll->width() - 1, m.ui.CanvasScroll->height());
}

// The records selected in the document list, each with its save date as
// the list read it, taken on the window's thread; what a batch change does
// with them is done on its worker.
using SelectedRows = QVector<QPair<qint64, QString>>;
SelectedRows selectedRows(EditorController &m) { return m.ports.docList->selectedIdsWith(DocRow::CellSaveDate); }

QVector<qint64> idsOf(const SelectedRows &rows)
{
    QVector<qint64> ids;
    ids.reserve(rows.size());
    for (const auto &row : rows)
        ids.append(row.first);
    return ids;
}

// Their save dates; a row that holds none (never read from the archive) is
// not checked.
SaveDates::Loaded saveDatesOf(const SelectedRows &rows)
{
    SaveDates::Loaded loaded;
    loaded.reserve(rows.size());
    for (const auto &row : rows)
        if (!row.second.isEmpty())
            loaded.insert(row.first, row.second);
    return loaded;
}

// A batch change of the selected `rows` run once with the check against
// the save dates the list read, off the window's thread (a wait for another
// copy's write lock holds no window): the records changed elsewhere
// meanwhile are left, and the user chooses to change them anyway or to see
// them as they are now (the list's reload that follows). `then` gets the
// records it changed. `applies`: what the batch changes; `command`: the
// user's command on that many records, as a close that stops it tells it.
using BatchRun = std::function<Result<void>(Database &, const QVector<qint64> &, const SaveDates::Loaded &, QVector<qint64> *)>;
using BatchOverwrite = std::function<Result<void>(Database &, const QVector<qint64> &)>;
using BatchCommand = std::function<UserCommand(qint64 records)>;
void runCheckedBatch(EditorController &m, const SelectedRows &rows, ArchiveSession::Changes applies,
                     const BatchCommand &command, BatchRun run, BatchOverwrite overwrite,
                     std::function<void(const QList<qint64> &)> then)
{
    m.session->runAside(&m, [&m, rows, applies, command, run = std::move(run), overwrite = std::move(overwrite),
                             then = std::move(then)](Database &db) -> std::function<void()> {
        const QVector<qint64> ids = idsOf(rows);
        QVector<qint64> changed;
        const Result<void> done = run(db, ids, saveDatesOf(rows), &changed);
        const QList<qint64> written = done ? SaveDates::without(ids, changed) : QList<qint64>();
        return [&m, changed, written, done, overwrite, then, applies, command] {
            if (!done) {
                BVMsg::Error(Languages::text(Languages::Cons_Error), WriteFailure::message(done.error()),
                             m.shell.dialogOwner());
                then({});
                return;
            }
            if (changed.isEmpty()
                || BVMsg::Ask2(SaveQuestions::changedTitle(), SaveQuestions::changedBatchText(changed.size()),
                               m.shell.dialogOwner())
                    != QLatin1String("yes")) {
                then(written);
                return;
            }
            m.session->runAside(&m, [&m, changed, overwrite, written, then](Database &db) -> std::function<void()> {
                const Result<void> again = overwrite(db, changed);
                return [&m, changed, written = QList<qint64>(written), then, again]() mutable {
                    if (again)
                        written += changed;
                    else
                        BVMsg::Error(Languages::text(Languages::Cons_Error), WriteFailure::message(again.error()),
                                     m.shell.dialogOwner());
                    then(written);
                };
            }, applies, {command(changed.size())});
        };
    }, applies, {command(rows.size())});
}

// The list follows a batch change: through the session's news of the records
// it changed (and of `more`), or here when it changed none.
void reloadAfterBatch(EditorController &m, const QList<qint64> &written,
                      ArchiveSession::Changes more = {})
{
    if (written.isEmpty())
        reloadDocumentList(m);
    else
        m.session->announce(more | ArchiveSession::Records, written);
}

// Moves records into a folder in one write run on a connection of its own;
// the window goes on drawing. Records saved elsewhere since the list read
// their save dates are left, and the user is asked whether to move them
// anyway. A close stops the run at once, nothing of it stays, and the close
// tells it (ArchiveSession::stopCommands).
// `movedBefore` are the records an earlier run of the same move changed.
void moveToFolder(EditorController &m, const SelectedRows &rows, const QString &code,
                  const QList<qint64> &movedBefore = {})
{
    if (rows.isEmpty() || !m.session->open()) {
        reloadAfterBatch(m, movedBefore);
        return;
    }
    auto done = std::make_shared<std::atomic<int>>(0);
    const QString folder = m.ports.navigation->Var_Book().value(code);
    auto *progress = new RunProgress(m.shell.dialogOwner(), Languages::text(Languages::Cons_MoveToFolder),
                                     Languages::text(Languages::Cons_MoveToFolder) + QLatin1Char(' ') + folder,
                                     int(rows.size()), done);
    auto changed = std::make_shared<QVector<qint64>>();
    auto written = std::make_shared<QList<qint64>>(movedBefore);
    auto *move = new Worker(progress);
    const auto command = m.session->startCommand(
        UserCommand::toFolder(rows.size(), folder),
        [move = QPointer<Worker>(move), progress = QPointer<RunProgress>(progress)] {
            if (move)
                move->stop();
            if (progress)
                progress->finish();
        });
    move->start(
        [file = m.session->file(), rows, code, now = QDateTime::currentDateTime(), done, changed, written,
         command](const Worker::Cancel &cancel) {
            const QVector<qint64> ids = idsOf(rows);
            const Result<void> moved = RecordStore::updateTypeAll(file, ids, code, now, done.get(), &cancel,
                                                                  {saveDatesOf(rows), changed.get()});
            if (moved) {
                *written += SaveDates::without(ids, *changed);
                command->applied();
            }
            return moved;
        },
        [&m, progress, code, changed, written, command](const Result<void> &moved) {
            m.session->endCommand(command);
            progress->finish();
            if (!moved)
                BVMsg::Error(Languages::text(Languages::Cons_Error), WriteFailure::message(moved.error()),
                             m.shell.dialogOwner());
            if (moved && !changed->isEmpty()
                && BVMsg::Ask2(SaveQuestions::changedTitle(), SaveQuestions::changedBatchText(changed->size()),
                               m.shell.dialogOwner())
                    == QLatin1String("yes")) {
                SelectedRows again;
                again.reserve(changed->size());
                for (const qint64 id : std::as_const(*changed))
                    again.append({id, QString()});
                moveToFolder(m, again, code, *written);
                return;
            }
            reloadAfterBatch(m, *written);
        });
}

// The line of the refusal that names a field and its text, with an example
// of a text that reads.
QString unreadLine(EditorController &m, const RecordRules::UnreadField &field)
{
    QString line;
    QString caption;
    QString example;
    if (field.kind == RecordRules::UnreadField::Amount) {
        line = Languages::text(FormTexts::Cons_UnreadAmount);
        caption = Languages::text(Languages::Cons_Amount);
        example = Forms::amountSearch(1234.56);
    } else {
        line = Languages::text(FormTexts::Cons_UnreadDate);
        if (field.kind == RecordRules::UnreadField::ContractDate)
            caption = m.ui.PopupContract->currentText();
        else
            caption = m.ports.docList->Var_Date2().isEmpty() ? Languages::text(Languages::Cons_Date) + QStringLiteral(" 2")
                                            : m.ports.docList->Var_Date2();
        example = Forms::fieldDate(QDate::currentDate());
    }
    return line.replace(QStringLiteral("$$"), caption)
        .replace(QStringLiteral("##"), field.text)
        .replace(QStringLiteral("%%"), example);
}

// A form holding a text the save would store as another value (a date it
// cannot read, an ambiguous amount) is not saved: the message names each
// such field and its text, and the first one takes the focus.
bool refuseUnreadFields(EditorController &m)
{
    const QVector<RecordRules::UnreadField> unread = RecordRules::unreadFields(EditorSteps::readForm(m));
    if (unread.isEmpty())
        return false;
    QStringList lines;
    for (const RecordRules::UnreadField &field : unread)
        lines.append(unreadLine(m, field));
    BVMsg::Warning(Languages::text(FormTexts::Cons_UnreadTitle), lines.join(u'\r'), m.shell.dialogOwner());
    switch (unread.first().kind) {
    case RecordRules::UnreadField::Date2: m.ui.FieldDate2->setFocus(); break;
    case RecordRules::UnreadField::Amount: m.ui.FieldAmount->setFocus(); break;
    case RecordRules::UnreadField::ContractDate: m.ui.FieldDateContract->setFocus(); break;
    }
    return true;
}

// The pages of the record the form edits, as writeCachedPages or
// writeMergedPages gave them.
void showEditedPages(EditorController &m, const Result<QVector<IntakeRow>> &pages)
{
    m.ui.CanvasScroll->setEnabled(true);
    if (!pages) {
        // A page that cannot be listed would be dropped by the next save of
        // the pages: the record is not edited at all.
        BVMsg::Error(Languages::text(Languages::Cons_Error),
                     Languages::text(FormTexts::Cons_PagesNotListed) + QStringLiteral("\r\r")
                         + Languages::fillFirst(Languages::text(WriteFailure::Cons_Detail), u"$$", pages.error().text),
                     m.shell.dialogOwner());
        m.ports.intake->SubClearScanRows();
        EditorSteps::state(m).DataNotSaved = false;
        m.SubAddCancel();
        return;
    }
    for (const IntakeRow &row : pages.value())
        appendIntakeRow(m, row);

    m.ports.intake->SubSelectFirstScanRow();
    if (!m.RecordGroup())
        updateScanList(m);
    m.SubSaveCheckEnable();
    EditorSteps::state(m).DataNotSaved = false;
    EditorSteps::state(m).ChangeRecordScan = false;
    m.ui.FieldReference->setFocus();
    m.ui.FieldCompany->setFocus();
}

} // namespace

// A press of the mouse on Cancel clears the unsaved mark before the button
// acts, so a click leaves without the question; Escape still asks.
class EditorController::CancelPressWatch : public QObject
{
public:
    explicit CancelPressWatch(EditorController *main) : QObject(main), m_main(main) { setObjectName(name()); }
    static QString name() { return QStringLiteral("CancelPressWatch"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            EditorSteps::cancelPressed(*m_main);
        return QObject::eventFilter(watched, event);
    }

private:
    EditorController *m_main;
};

void EditorController::SubConnectEditor()
{
    // Connecting twice changes nothing.
    connect(ui.ButtonAdd, &MenuButton::Action, this, &EditorController::ButtonAdd_Action, Qt::UniqueConnection);
    connect(ui.ButtonEdit, &MenuButton::Action, this, &EditorController::ButtonEdit_Action, Qt::UniqueConnection);
    connect(ui.ButtonSave, &QPushButton::clicked, this, &EditorController::ButtonSave_Action, Qt::UniqueConnection);
    connect(ui.ButtonCancel, &QPushButton::clicked, this, &EditorController::ButtonCancel_Action, Qt::UniqueConnection);
    connect(ui.ButtonAddClose, &Button::Action, this, &EditorController::ButtonAddClose_Action, Qt::UniqueConnection);
    if (!findChild<QObject *>(CancelPressWatch::name(), Qt::FindDirectChildrenOnly))
        ui.ButtonCancel->installEventFilter(new CancelPressWatch(this));
    SubConnectEditFields();
    SubConnectTags();
    SubConnectSuggestions();
    connect(session, &ArchiveSession::tagsChanged, this, &EditorController::SubTagsChanged, Qt::UniqueConnection);
}

void EditorController::ButtonAdd_Action()
{
    if (ports.archive->refuseWrite())
        return;
    ports.docList->clearSelection();
    readScanList(*this, true);
}

void EditorController::ButtonEdit_Action()
{
    // Without a current row there is no record to edit.
    if (const auto row = ports.docList->currentRow())
        SubRecordEdit((*row)[DocRow::CellID]);
}

void EditorController::ButtonSave_Action()
{
    // A save still writing takes no second one.
    if (m_save->running() || ports.archive->refuseWrite())
        return;
    if (refuseUnreadFields(*this))
        return;
    if (m_editorState->RecordEdit) {
        SubSaveToDB();
        return;
    }
    m_save->startAdd([](EditorController &m) {
        // The form takes the next files of the scan folder, or leaves when
        // none is left.
        readScanList(m, true);
        if (m.ports.intake->scanRowCount() == 0) {
            m.shell.changePage(0);
            m.ports.docList->SubFocusList();
        } else if (!m.ui.FieldCompany->text().isEmpty()) {
            m.ui.FieldReference->setFocus();
        } else {
            m.ui.FieldCompany->setFocus();
        }
        relayoutForm(m);
    });
}

bool EditorController::ButtonCancel_MouseDown()
{
    m_editorState->DataNotSaved = false;
    return false;
}

void EditorController::ButtonCancel_Action() { SubAddCancel(); }

void EditorController::ButtonAddClose_Action() { SubAddCancel(); }

void EditorController::SubSaveCheckEnable()
{
    const bool allowed = RecordRules::saveAllowed(EditorSteps::readForm(*this), anyIntakeRowChecked(*this));
    ui.ButtonSave->setEnabled(allowed);
    ui.CanvasFloppy->setBackdrop(allowed ? Pictures::PicSave() : Pictures::PicSaveWarning());
}

void EditorController::SubClearForm(const QDate &invoiceDate)
{
    ui.CanvasAddTitle->update();
    SubPopupType();
    ui.BVTags1->DeleteAllTag();
    ui.FieldCategory->setEditText(QString());
    ui.FieldCompany->setText(QString());
    ui.FieldReference->setText(QString());
    m_editorState->InvoiceDate = invoiceDate;
    ui.FieldDate->setEditText(QString());
    // The second date is held beside its field as the first one is.
    m_editorState->InvoiceDate2 = QDate();
    ui.FieldDate2->setEditText(QString());
    ui.FieldAmount->setText(QString());
    ui.CheckWarranty->setChecked(false);
    m_editorState->ContractDate = QDate();
    ui.FieldDateContract->setEditText(QString());
    ui.TextAreaDetail->setPlainText(QString());
    showHeld(*this, {});
    ports.intake->SubForgetScanPaths();
    // A record's form held while its record was read takes input again.
    ui.CanvasScroll->setEnabled(true);
}

void EditorController::SubRecordEdit(const QString &id)
{
    // The form is for saving: it does not open on an archive that takes no write.
    if (ports.archive->refuseWrite())
        return;
    m_editorState->RecordID = id;
    m_editorState->RecordEdit = true;
    m_editorState->DataNotSaved = false;
    // A change of pages made on the record shown before is not this one's.
    m_editorState->ChangeRecordScan = false;

    SubClearForm(QDate::currentDate());
    ports.intake->SubClearScanRows();
    ui.SwitchDataAnalysis->setEnabled(false);
    shell.changePage(2);
    // Until the record and its pages are in, the form's fields take no
    // input and show so: what the user typed meanwhile would be replaced by
    // the record's values when they came, or saved over them unseen.
    // showEditedPages gives the fields back.
    ui.CanvasScroll->setEnabled(false);

    // A record's texts may be hundreds of megabytes, stored before its other
    // columns: the record is read off the window's thread, and the form that
    // asked for it is filled, then its pages listed, once it comes. Until
    // then the form cannot be saved.
    // The save dates first: a save elsewhere before the record is read
    // shows as a change at the save, never the other way round.
    QVector<qint64> shown{id.toLongLong()};
    if (m_editorState->RecordGroup)
        shown += m_editorState->groupOthers;
    if (!m_RecordReads)
        m_RecordReads = std::make_shared<ReadWorker>();
    m_RecordReads->submit(*session, this, [this, id, shown, group = m_editorState->RecordGroup, bounds = heldBounds(*this)](
                                              Database &reader, quint64) -> ReadWorker::Delivery {
        SaveDates::Loaded loaded = SaveDates::read(reader, shown);
        std::optional<RecordStore::StoredRecord> record = RecordStore::readRecord(reader, id, bounds);
        return [this, id, group, loaded = std::move(loaded), record = std::move(record)] {
            // The form went on to something else meanwhile.
            if (m_editorState->RecordID != id || !m_editorState->RecordEdit || m_editorState->RecordGroup != group || shell.currentPage() != 2)
                return;
            m_editorState->loaded = loaded;
            if (record) {
                // An empty code (its folder was deleted) matches no folder row.
                for (int i = 0; !record->typ.isEmpty() && i < ui.PopupType->count(); ++i) {
                    const QString code = FolderPopup::tagField(ui.PopupType->itemData(i).toString(), 2);
                    if (code.compare(record->typ, Qt::CaseInsensitive) == 0) {
                        ui.PopupType->setCurrentIndex(i);
                        break;
                    }
                }
                if (!record->tags.isEmpty()) {
                    for (const QString &tag : Tags::pieces(record->tags))
                        ui.BVTags1->AddTag(tag);
                }
                ui.FieldCategory->setEditText(record->category);
                ui.FieldCompany->setText(record->name);
                ui.FieldReference->setText(record->info);
                showStoredDate(ui.FieldDate, m_editorState->InvoiceDate, record->itemDate);
                showStoredDate(ui.FieldDate2, m_editorState->InvoiceDate2, record->itemDate2);
                ui.FieldAmount->setText(Forms::amountDisplay(record->amount));
                ui.CheckWarranty->setChecked(record->warranty);
                ui.FieldWarranty->setEditText(QString::number(record->warrantyTime));
                SubLabelMonth();
                ports.docList->setCurrency(record->currency);
                if (record->contractTyp >= 0 && record->contractTyp < ui.PopupContract->count())
                    ui.PopupContract->setCurrentIndex(int(record->contractTyp));
                if (record->contractTyp > 1)
                    showStoredDate(ui.FieldDateContract, m_editorState->ContractDate, record->contractDate);
                ui.TextAreaDetail->setPlainText(record->detail);
                showHeld(*this, record->held);
            }
            listStoredPages(id);
        };
    });
}

void EditorController::listStoredPages(const QString &id)
{
    // A record merged with others shows the pages it will have once saved:
    // the merge is applied in a run always rolled back, on the session's
    // writer, so that a wait for another copy's write lock holds no window.
    if (m_editorState->RecordGroup && m_editorState->RecordGroupPlan) {
        session->runAside(this, [this, id, plan = m_editorState->RecordGroupPlan,
                                 caches = App::CachesPath](Database &db) -> std::function<void()> {
            const Result<QVector<IntakeRow>> pages = RecordStore::writeMergedPages(db, id, caches, plan);
            return [this, id, pages] {
                // The form went on to something else meanwhile.
                if (m_editorState->RecordID == id && m_editorState->RecordGroup && shell.currentPage() == 2)
                    showEditedPages(*this, pages);
            };
        });
        return;
    }
    // Each page's bytes may be a hundred megabytes: read and written off
    // the window's thread. Until they are listed no page is checked, so the
    // form cannot be saved without them.
    if (!m_PageReads)
        m_PageReads = std::make_shared<ReadWorker>();
    m_PageReads->submit(*session, this, [this, id, caches = App::CachesPath](Database &reader, quint64) -> ReadWorker::Delivery {
        const Result<QVector<IntakeRow>> pages = RecordStore::writeCachedPages(reader, id, caches);
        return [this, id, pages] {
            // The form went on to something else meanwhile.
            if (m_editorState->RecordID != id || m_editorState->RecordGroup || shell.currentPage() != 2)
                return;
            // A file the user added meanwhile is a change of the page set.
            const bool changed = m_editorState->ChangeRecordScan;
            showEditedPages(*this, pages);
            if (changed)
                m_editorState->ChangeRecordScan = true;
        };
    });
}

bool EditorController::pagesListing() const
{
    return (m_RecordReads && m_RecordReads->pending()) || (m_PageReads && m_PageReads->pending());
}

void EditorController::SubSaveToDB()
{
    // The stored pages are not listed yet: a save now would leave them out.
    if (pagesListing())
        return;
    m_save->startEdit(false, [](EditorController &m) {
        m.shell.changePage(0);
        relayoutForm(m);
    });
}

void EditorController::SubPopupType()
{
    QString remembered;
    if (ui.PopupType->currentIndex() >= 0) {
        const QString tag = ui.PopupType->currentData().toString();
        if (FolderPopup::tagField(tag, 1) != QLatin1String("AddNew"))
            remembered = FolderPopup::tagField(tag, 2);
    }
    // The folders in the order of the navigation and the menus.
    QVector<FolderPopup::Folder> folders;
    const QMap<QString, QString> &names = ports.navigation->Var_Book();
    for (const QString &code : Book::menuOrder(ports.navigation->BookOrder(), names))
        folders.append({code, names.value(code)});
    const QVector<FolderPopup::Row> rows = FolderPopup::rows(folders, Languages::text(Languages::Cons_AddFolder));
    {
        // Only the final selection is a change of the folder.
        const QSignalBlocker blocker(ui.PopupType);
        ui.PopupType->clear();
        for (const FolderPopup::Row &row : rows) {
            if (row.text == QLatin1String("-") && row.tag.isEmpty())
                ui.PopupType->insertSeparator(ui.PopupType->count());
            else
                ui.PopupType->addItem(row.text, row.tag);
        }
        ui.PopupType->setCurrentIndex(-1);
    }
    const QString navigation = remembered.isEmpty() ? activeNavigationCode(*this) : QString();
    ui.PopupType->setCurrentIndex(FolderPopup::selection(rows, remembered, navigation));
}

void EditorController::SubUpdateTypeAll(const QString &code)
{
    if (!ports.archive->refuseWrite())
        moveToFolder(*this, selectedRows(*this), code);
}

void EditorController::SubUpdateCategory(const QString &category)
{
    if (ports.archive->refuseWrite())
        return;
    runCheckedBatch(
        *this, selectedRows(*this), ArchiveSession::Records | ArchiveSession::Categories,
        [category](qint64 records) { return UserCommand::setCategory(records, category); },
        [category](Database &db, const QVector<qint64> &ids, const SaveDates::Loaded &loaded, QVector<qint64> *changed) {
            return RecordStore::updateCategory(db, ids, category, QDateTime::currentDateTime(), {loaded, changed});
        },
        [category](Database &db, const QVector<qint64> &changed) {
            return RecordStore::updateCategory(db, changed, category, QDateTime::currentDateTime());
        },
        // The Categories branch reads the categories again: one may have come or gone.
        [this](const QList<qint64> &written) { reloadAfterBatch(*this, written, ArchiveSession::Categories); });
}

void EditorController::SubEditMerge(qint64 survivor, const QVector<qint64> &others,
                                    const std::function<bool(Database &)> &plan)
{
    m_editorState->RecordGroup = true;
    m_editorState->RecordGroupPlan = plan;
    m_editorState->groupOthers = others;
    SubRecordEdit(QString::number(survivor));
}

void EditorController::SubDropMerge()
{
    m_editorState->RecordGroup = false;
    m_editorState->RecordGroupPlan = {};
}

bool EditorController::SubCloseAfterSave() { return m_save->closeAfter(); }

bool EditorController::closingAfterSave() const { return m_save->closing(); }

void EditorController::SubAddCancel()
{
    if (m_editorState->DataNotSaved
        && BVMsg::Ask(Languages::text(Languages::Cons_CancelAdd), Languages::text(Languages::Cons_CancelAddMsg),
                      shell.dialogOwner())
            != QLatin1String("no"))
        return;
    if (m_editorState->RecordGroup) {
        m_editorState->RecordGroupPlan = {};
        session->rollback();
    }
    m_editorState->RecordGroup = false;
    m_editorState->DataNotSaved = false;
    shell.changePage(0);
    readPreview(*this);
    ports.docList->SubFocusList();
}

void EditorController::SubLabelMonth()
{
    ui.LabelMonth->setText(RecordRules::labelMonth(ui.FieldWarranty->currentText()));
    m_editorState->DataNotSaved = true;
}
