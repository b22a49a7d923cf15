// The main window's share of the record editor: entering and leaving the
// form, its save check, saving a new or an edited record, loading a stored
// record, the folder pop-up, the batch changes of folder and category, the
// small form utilities and the tag dictionary.

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVariant>

#include "app/app.h"
#include "app/forms.h"
#include "archive/readworker.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "editor/recordform.h"
#include "editor/recordstore.h"
#include "kit/bvmsg.h"
#include "kit/bvswitch.h"
#include "intake/docfiles.h"
#include "intake/intakelist.h"
#include "kit/button.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "kit/pictures.h"
#include "mainwindow/canvas.h"
#include "mainwindow/main.h"
#include "mainwindow/menuenabling.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"

namespace {

// Steps that belong to the other folders of the window, named after what
// they do for the editor.
void clearScanView(Main &m) { m.SubClearScanView(); }
void reloadDocumentList(Main &m) { m.SubReadItem(); }
void readScanList(Main &m, bool selectFirst) { m.SubReadScanList(selectFirst); }
void updateScanList(Main &m) { m.SubUpdateScanList(); }
void readPreview(Main &m) { m.SubReadPreview(); }
// Cell 1 of the navigation row holding the active record filter.
QString activeNavigationCode(Main &m) { return m.activeRecordCode(); }

// The intake list's rows, through the list's own row accessors.
QVector<IntakeRow> intakeRows(Main &m)
{
    QVector<IntakeRow> rows;
    for (int i = 0; i < m.ListScan->topLevelItemCount(); ++i)
        rows.append(m.scanList()->Row(i));
    return rows;
}

void appendIntakeRow(Main &m, const IntakeRow &row) { m.scanList()->AddRow(row); }

bool anyIntakeRowChecked(Main &m)
{
    for (int i = 0; i < m.ListScan->topLevelItemCount(); ++i) {
        if (m.ListScan->topLevelItem(i)->checkState(0) == Qt::Checked)
            return true;
    }
    return false;
}

void clearIntakeSelection(Main &m)
{
    m.ListScan->clearSelection();
    m.ListScan->setCurrentItem(nullptr);
}

// A saved row always leaves the list (Main::SubDelScan keeps the rows of
// kept files); its scan-folder file is deleted only when its non-empty bytes
// were committed.
void removeSavedIntakeRow(Main &m, int index, bool fileStored)
{
    QTreeWidgetItem *item = m.ListScan->topLevelItem(index);
    if (!item)
        return;
    const IntakeRow row = m.scanList()->Row(index);
    if (fileStored) {
        const int code = RecordStore::deleteScanFile(row, m.settings.DelFilesInScanFolder);
        if (code != 0)
            BVMsg::Warning(Languages::Cons_RemoveError(), row.path + u' ' + QString::number(code));
    }
    m.DicScanPath.remove(row.path);
    delete m.ListScan->takeTopLevelItem(index);
}

QString tagFieldValue(Main &m) { return m.BVTags1->Value(); }

RecordForm readForm(Main &m)
{
    RecordForm form;
    form.docType = m.DocType;
    form.tags = tagFieldValue(m);
    form.category = m.FieldCategory->currentText();
    form.company = m.FieldCompany->text();
    form.reference = m.FieldReference->text();
    form.dateText = m.FieldDate->currentText();
    form.invoiceDate = m.InvoiceDate;
    form.date2Text = m.FieldDate2->currentText();
    form.invoiceDate2 = m.InvoiceDate2;
    form.amountText = m.FieldAmount->text();
    form.currency = m.PopupCurrency->currentText();
    form.warranty = m.CheckWarranty->isChecked();
    form.warrantyText = m.FieldWarranty->currentText();
    form.contractState = m.PopupContract->currentIndex();
    form.contractDateText = m.FieldDateContract->currentText();
    form.contractDate = m.ContractDate;
    form.detail = m.TextAreaDetail->toPlainText();
    return form;
}

// The page sources of a save. A file that gets the placeholder preview is
// noted, so the save warns once, naming each such file.
RecordStore::PageSources pageSources(QStringList &placeholderFiles)
{
    RecordStore::PageSources sources;
    sources.preview = [&placeholderFiles](const QString &path) {
        bool placeholder = false;
        const QByteArray preview = DocFiles::makePreview(path, &placeholder);
        if (placeholder)
            placeholderFiles.append(QFileInfo(path).fileName());
        return preview;
    };
    sources.extractText = Main::SubExtractText;
    return sources;
}

void warnPlaceholderPreviews(const QStringList &files)
{
    if (files.isEmpty())
        return;
    BVMsg::Warning(Languages::Cons_PreviewError(),
                   files.join(QStringLiteral(", ")) + QStringLiteral("\r") + Languages::Cons_PreviewError1());
}

// A page whose file could not be read: the warning of the file reader,
// shown as the error that stopped the save of the pages.
void showFileFailure(const RecordStore::FileFailure &failure)
{
    DocFiles::FileRead read;
    read.status = failure.status;
    read.errorCode = failure.code;
    BVMsg::Error(Languages::Cons_Error() + u' ' + QFileInfo(failure.path).fileName(),
                 DocFiles::failureText(read, failure.limit));
}

// The message names the file whose page could not be stored.
void showPageFailure(const RecordStore::PageRun &run, const QString &error)
{
    if (run.file.row >= 0)
        showFileFailure(run.file);
    else if (!run.failedPath.isEmpty())
        BVMsg::Error(Languages::Cons_Error() + u' ' + QFileInfo(run.failedPath).fileName(), error);
    else
        BVMsg::Error(Languages::Cons_Error(), error);
}

// The edited record was deleted elsewhere while the form held it.
QString recordGoneText()
{
    return Languages::text(QStringLiteral("Main.Cons_RecordGone"),
                           QStringLiteral("Ce document n'existe plus dans la base de données : il a été supprimé "
                                          "entre-temps. Vos modifications n'ont pas été enregistrées ; elles restent "
                                          "dans le formulaire."));
}

// The errors of a batch change, one message each.
void showErrors(const QStringList &errors)
{
    for (const QString &error : errors)
        BVMsg::Error(Languages::Cons_Error(), error);
}

// The saved rows leave the intake list, from the last to the first so the
// positions still to visit do not move.
void removeSavedRows(Main &m, const RecordStore::PageRun &run)
{
    clearIntakeSelection(m);
    for (int k = int(run.storedRows.size()) - 1; k >= 0; --k) {
        const int index = run.storedRows.at(k);
        removeSavedIntakeRow(m, index, run.nonEmptyRows.contains(index));
    }
}

// The ID texts of the records selected in the document list.
QStringList selectedRecordIds(Main &m)
{
    QStringList ids;
    for (qint64 row = 0; row < m.BVListItems->ListCount(); ++row) {
        if (m.BVListItems->Selected(row))
            ids.append(m.BVListItems->Cell(row, DocRow::CellID));
    }
    return ids;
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

// The line of the refusal that names a field and its text, with an example
// of a text that reads.
QString unreadLine(Main &m, const RecordRules::UnreadField &field)
{
    QString line;
    QString caption;
    QString example;
    if (field.kind == RecordRules::UnreadField::Amount) {
        line = Languages::text(QStringLiteral("Main.Cons_UnreadAmount"),
                               QStringLiteral("$$ : le montant « ## » se lit de plus d'une façon, ou ne se lit pas "
                                              "comme un nombre. Écrivez-le par exemple %%."));
        caption = Languages::Cons_Amount();
        example = Forms::amountSearch(1234.56);
    } else {
        line = Languages::text(QStringLiteral("Main.Cons_UnreadDate"),
                               QStringLiteral("$$ : la date « ## » ne peut pas être lue. Écrivez-la par exemple %%."));
        if (field.kind == RecordRules::UnreadField::ContractDate)
            caption = m.PopupContract->currentText();
        else
            caption = m.Var_Date2.isEmpty() ? Languages::Cons_Date() + QStringLiteral(" 2") : m.Var_Date2;
        example = Forms::fieldDate(QDate::currentDate());
    }
    return line.replace(QStringLiteral("$$"), caption)
        .replace(QStringLiteral("##"), field.text)
        .replace(QStringLiteral("%%"), example);
}

// A form holding a text the save would store as another value (a date it
// cannot read, an ambiguous amount) is not saved: the message names each
// such field and its text, and the first one takes the focus.
bool refuseUnreadFields(Main &m)
{
    const QVector<RecordRules::UnreadField> unread = RecordRules::unreadFields(readForm(m));
    if (unread.isEmpty())
        return false;
    QStringList lines;
    for (const RecordRules::UnreadField &field : unread)
        lines.append(unreadLine(m, field));
    BVMsg::Warning(Languages::text(QStringLiteral("Main.Cons_UnreadTitle"),
                                   QStringLiteral("Ce document n'a pas été enregistré.")),
                   lines.join(u'\r'));
    switch (unread.first().kind) {
    case RecordRules::UnreadField::Date2: m.FieldDate2->setFocus(); break;
    case RecordRules::UnreadField::Amount: m.FieldAmount->setFocus(); break;
    case RecordRules::UnreadField::ContractDate: m.FieldDateContract->setFocus(); break;
    }
    return true;
}

// A press of the mouse on Cancel clears the unsaved mark before the button
// acts, so a click leaves without the question; Escape still asks.
class CancelPressWatch : public QObject
{
public:
    explicit CancelPressWatch(Main *main) : QObject(main), m_main(main) { setObjectName(name()); }
    static QString name() { return QStringLiteral("CancelPressWatch"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            m_main->ButtonCancel_MouseDown();
        return QObject::eventFilter(watched, event);
    }

private:
    Main *m_main;
};

} // namespace

void Main::SubConnectEditor()
{
    // Connecting twice changes nothing.
    connect(ButtonAdd, &MenuButton::Action, this, &Main::ButtonAdd_Action, Qt::UniqueConnection);
    connect(ButtonEdit, &MenuButton::Action, this, &Main::ButtonEdit_Action, Qt::UniqueConnection);
    connect(ButtonSave, &QPushButton::clicked, this, &Main::ButtonSave_Action, Qt::UniqueConnection);
    connect(ButtonCancel, &QPushButton::clicked, this, &Main::ButtonCancel_Action, Qt::UniqueConnection);
    connect(ButtonAddClose, &Button::Action, this, &Main::ButtonAddClose_Action, Qt::UniqueConnection);
    if (!findChild<QObject *>(CancelPressWatch::name(), Qt::FindDirectChildrenOnly))
        ButtonCancel->installEventFilter(new CancelPressWatch(this));
    SubConnectEditFields();
    SubConnectTags();
    SubConnectSuggestions();
}

void Main::ButtonAdd_Action()
{
    BVListItems->setListIndex(-1);
    readScanList(*this, true);
}

void Main::ButtonEdit_Action()
{
    // Without a current row there is no record to edit.
    if (BVListItems->ListIndex() != -1)
        SubRecordEdit(BVListItems->Cell(BVListItems->ListIndex(), DocRow::CellID));
}

void Main::ButtonSave_Action()
{
    if (refuseUnreadFields(*this))
        return;
    if (RecordEdit) {
        if (!SubSaveToDB())
            return;
        MainPage->setValue(0);
    } else {
        // A record whose row could not be stored keeps the form and its data.
        if (!SubAddToDB())
            return;
        readScanList(*this, true);
        if (ListScan->topLevelItemCount() == 0) {
            MainPage->setValue(0);
            BVListItems->SetFocus();
        } else if (!FieldCompany->text().isEmpty()) {
            FieldReference->setFocus();
        } else {
            FieldCompany->setFocus();
        }
    }
    // The resize lays the form's canvas out and redraws its fields.
    CanvasScroll->resize(CanvasScroll->width() + 1, CanvasScroll->height());
    CanvasScroll->resize(CanvasScroll->width() - 1, CanvasScroll->height());
}

bool Main::ButtonCancel_MouseDown()
{
    DataNotSaved = false;
    return false;
}

void Main::ButtonCancel_Action() { SubAddCancel(); }

void Main::ButtonAddClose_Action() { SubAddCancel(); }

void Main::SubSaveCheckEnable()
{
    const bool allowed = RecordRules::saveAllowed(readForm(*this), anyIntakeRowChecked(*this));
    ButtonSave->setEnabled(allowed);
    CanvasFloppy->setBackdrop(allowed ? Pictures::PicSave() : Pictures::PicSaveWarning());
}

bool Main::SubAddToDB()
{
    clearScanView(*this);
    const ItemRow row = RecordRules::itemRow(readForm(*this), QDateTime::currentDateTime());
    QStringList placeholderFiles;
    const RecordStore::NewRecord saved =
        RecordStore::addRecord(*db, row, intakeRows(*this), pageSources(placeholderFiles));
    // Nothing of the record was stored: the form, its intake rows and their
    // files stay for another try, so no duplicate can come of it.
    if (saved.stage == RecordStore::NewRecord::ItemFailed) {
        BVMsg::Error(Languages::Cons_Error(), saved.error);
        return false;
    }
    if (saved.stage == RecordStore::NewRecord::PagesFailed) {
        showPageFailure(saved.pages, saved.error);
        return false;
    }
    warnPlaceholderPreviews(placeholderFiles);
    removeSavedRows(*this, saved.pages);
    RecordGroup = false;
    SubDBReadTagsAside();
    SubDBChanged();
    DataNotSaved = false;
    BVListItems->setListIndex(-1);
    reloadDocumentList(*this);
    afterListShown([this, id = QString::number(saved.id)] {
        for (qint64 i = 0; i < BVListItems->ListCount(); ++i) {
            if (BVListItems->Cell(i, DocRow::CellID) == id)
                BVListItems->setListIndex(i);
        }
    });
    return true;
}

void Main::SubRecordEdit(const QString &id)
{
    RecordID = id;
    RecordEdit = true;
    DataNotSaved = false;

    CanvasAddTitle->update();
    SubPopupType();
    BVTags1->DeleteAllTag();
    FieldCategory->setEditText(QString());
    FieldCompany->setText(QString());
    FieldReference->setText(QString());
    InvoiceDate = QDate::currentDate();
    FieldDate->setEditText(QString());
    InvoiceDate2 = QDate();
    FieldDate2->setEditText(QString());
    FieldAmount->setText(QString());
    CheckWarranty->setChecked(false);
    FieldDateContract->setEditText(QString());
    ContractDate = QDate();
    TextAreaDetail->setPlainText(QString());
    ListScan->clear();
    DicScanPath.clear();
    SwitchDataAnalysis->setEnabled(false);
    MainPage->setValue(2);

    if (const std::optional<RecordStore::StoredRecord> record = RecordStore::readRecord(*db, id)) {
        // An empty code (its folder was deleted) matches no folder row.
        for (int i = 0; !record->typ.isEmpty() && i < PopupType->count(); ++i) {
            const QString code = FolderPopup::tagField(PopupType->itemData(i).toString(), 2);
            if (code.compare(record->typ, Qt::CaseInsensitive) == 0) {
                PopupType->setCurrentIndex(i);
                break;
            }
        }
        if (!record->tags.isEmpty()) {
            for (const QString &tag : record->tags.split(Tags::separator()))
                BVTags1->AddTag(tag);
        }
        FieldCategory->setEditText(record->category);
        FieldCompany->setText(record->name);
        FieldReference->setText(record->info);
        showStoredDate(FieldDate, InvoiceDate, record->itemDate);
        showStoredDate(FieldDate2, InvoiceDate2, record->itemDate2);
        FieldAmount->setText(Forms::amountDisplay(record->amount));
        CheckWarranty->setChecked(record->warranty);
        FieldWarranty->setEditText(QString::number(record->warrantyTime));
        SubLabelMonth();
        const int currency = PopupCurrency->findText(record->currency, Qt::MatchExactly);
        if (currency >= 0)
            PopupCurrency->setCurrentIndex(currency);
        if (record->contractTyp >= 0 && record->contractTyp < PopupContract->count())
            PopupContract->setCurrentIndex(int(record->contractTyp));
        if (record->contractTyp > 1)
            showStoredDate(FieldDateContract, ContractDate, record->contractDate);
        TextAreaDetail->setPlainText(record->detail);
    }

    // A record merged with others shows the pages it will have once saved.
    const RecordStore::CachedPages pages =
        RecordGroup && RecordGroupPlan ? RecordStore::writeMergedPages(*db, id, App::CachesPath, RecordGroupPlan)
                                       : RecordStore::writeCachedPages(*db, id, App::CachesPath);
    if (!pages.ok) {
        // A page that cannot be listed would be dropped by the next save of
        // the pages: the record is not edited at all.
        BVMsg::Error(Languages::Cons_Error(),
                     !pages.mergeError.isEmpty()
                         ? pages.mergeError
                         : QStringLiteral("IOException in class RecordEdit: ") + QString::number(pages.fileError));
        ListScan->clear();
        DataNotSaved = false;
        SubAddCancel();
        return;
    }
    for (const IntakeRow &row : pages.rows)
        appendIntakeRow(*this, row);

    if (ListScan->topLevelItemCount() > 0)
        ListScan->setCurrentItem(ListScan->topLevelItem(0));
    if (!RecordGroup)
        updateScanList(*this);
    SubSaveCheckEnable();
    DataNotSaved = false;
    ChangeRecordScan = false;
    FieldReference->setFocus();
    FieldCompany->setFocus();
}

bool Main::SubSaveToDB()
{
    const QDateTime now = QDateTime::currentDateTime();
    clearScanView(*this);

    RecordStore::EditSave save;
    save.recordId = RecordID;
    save.row = RecordRules::itemRow(readForm(*this), now);
    save.pageSetChanged = ChangeRecordScan;
    save.rows = intakeRows(*this);
    save.scanFolder = settings.ScanPath;
    if (RecordGroup)
        save.merge = RecordGroupPlan;
    QStringList placeholderFiles;
    const RecordStore::EditResult saved = RecordStore::saveEdited(*db, save, pageSources(placeholderFiles));

    if (!saved.mergeError.isEmpty()) {
        // Nothing was written: the form, the merge and its plan stay.
        BVMsg::Error(Languages::Cons_Error(), saved.mergeError);
        return false;
    }
    if (saved.connected && !saved.found) {
        // Nothing was written or stamped: the form and its page files stay.
        BVMsg::Error(Languages::Cons_Error(), recordGoneText());
        return false;
    }
    if (saved.connected) {
        if (!saved.rowError.isEmpty())
            BVMsg::Error(Languages::Cons_Error(), saved.rowError);
        if (saved.pagesRewritten) {
            warnPlaceholderPreviews(placeholderFiles);
            removeSavedRows(*this, saved.pages);
        }
        else if (saved.found && save.pageSetChanged)
            showPageFailure(saved.pages, saved.pages.error);
        BVListItems->removePicID(RecordID);
    }
    RecordGroup = false;
    RecordGroupPlan = {};
    SubDBReadTagsAside();
    SubDBChanged();
    reloadDocumentList(*this);
    return true;
}

void Main::SubPopupType()
{
    QString remembered;
    if (PopupType->currentIndex() >= 0) {
        const QString tag = PopupType->currentData().toString();
        if (FolderPopup::tagField(tag, 1) != QLatin1String("AddNew"))
            remembered = FolderPopup::tagField(tag, 2);
    }
    // The folders in the order of the navigation and the menus.
    QVector<FolderPopup::Folder> folders;
    for (const MenuEnabling::Entry &entry : MenuEnabling::folderEntries(BookOrder, Var_Book, std::nullopt))
        folders.append({entry.tag, entry.text});
    const QVector<FolderPopup::Row> rows = FolderPopup::rows(folders, Languages::Cons_AddFolder());
    {
        // Only the final selection is a change of the folder.
        const QSignalBlocker blocker(PopupType);
        PopupType->clear();
        for (const FolderPopup::Row &row : rows) {
            if (row.text == QLatin1String("-") && row.tag.isEmpty())
                PopupType->insertSeparator(PopupType->count());
            else
                PopupType->addItem(row.text, row.tag);
        }
        PopupType->setCurrentIndex(-1);
    }
    const QString navigation = remembered.isEmpty() ? activeNavigationCode(*this) : QString();
    PopupType->setCurrentIndex(FolderPopup::selection(rows, remembered, navigation));
}

void Main::SubUpdateTypeAll(const QString &code)
{
    showErrors(RecordStore::updateTypeAll(*db, selectedRecordIds(*this), code, [this] { SubDBChanged(); }));
    reloadDocumentList(*this);
}

void Main::SubUpdateCategory(const QString &category)
{
    showErrors(RecordStore::updateCategory(*db, selectedRecordIds(*this), category, [this] { SubDBChanged(); }));
    reloadDocumentList(*this);
}

QString Main::SubCleanField(const QString &text) { return RecordRules::cleanField(text); }

void Main::SubAddCancel()
{
    if (DataNotSaved
        && BVMsg::Ask(Languages::Cons_CancelAdd(), Languages::Cons_CancelAddMsg()) != QLatin1String("no"))
        return;
    if (RecordGroup) {
        RecordGroupPlan = {};
        db->Rollback();
    }
    RecordGroup = false;
    DataNotSaved = false;
    MainPage->setValue(0);
    readPreview(*this);
    BVListItems->SetFocus();
}

void Main::SubLabelMonth()
{
    LabelMonth->setText(RecordRules::labelMonth(FieldWarranty->currentText()));
    DataNotSaved = true;
}

void Main::SubDBReadTags()
{
    // Read here, on the window's connection, it sees the caller's own
    // changes; a read still under way on TagReads would bring older names.
    if (TagReads)
        TagReads->cancel();
    Var_Tags = RecordStore::readTagDictionary(*db);
}

void Main::SubDBReadTagsAside(std::function<void()> then)
{
    if (!db->Connect()) {
        SubDBReadTags();
        if (then)
            then();
        return;
    }
    if (!TagReads)
        TagReads = std::make_shared<ReadWorker>();
    const QString file = db->DatabaseFile();
    TagReads->submit(file, this, [this, file, then](Database &reader, quint64) -> ReadWorker::Delivery {
        auto tags = std::make_shared<TagDictionary>(RecordStore::readTagDictionary(reader));
        return [this, tags, file, then] {
            if (file != db->DatabaseFile())
                return;
            Var_Tags = *tags;
            if (then)
                then();
        };
    });
}
