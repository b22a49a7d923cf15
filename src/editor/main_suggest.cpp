// The main window's share of the suggestions: the candidates of the company,
// reference, category and tag fields, the choice of one, the keys and focus
// of the three text fields, the category menu, the filling of the form from
// a company's latest records and company detection on the selected intake
// file.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include "archive/archivesession.h"
#include "archive/readworker.h"
#include "archive/worker.h"
#include "doclist/bvlistbox.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "editor/editorstate.h"
#include "editor/suggestions.h"
#include "editor/supplier.h"
#include "intake/docfiles.h"
#include "intake/intakelist.h"
#include "kit/bvswitch.h"
#include "mainwindow/main.h"

namespace {

// The four values of editorState->FieldType, which say which field the suggestion pop-up serves;
// each test against them is an exact match.
const QString kTags = QStringLiteral("Tags");
const QString kCategory = QStringLiteral("Category");
const QString kCompany = QStringLiteral("Company");
const QString kReference = QStringLiteral("Reference");

// Puts the pop-up just below the field, 5 pixels further left and 10 pixels wider, keeping its
// height: a field at x 100, y 40, 200 wide and 20 high gives a pop-up at 95, 60 that is 210 wide.
void placeUnder(Main &m, const QWidget *field)
{
    m.BVSearchResult1->setGeometry(field->x() - 5, field->y() + field->height(), field->width() + 10,
                                   m.BVSearchResult1->height());
}

// A field taking the focus ends the tag field's editing when that one
// served the suggestions.
void leaveTagField(Main &m)
{
    if (m.editorState->FieldType == kTags)
        m.BVTags1->ClearFocus();
}

// The pop-up's rows in list order, so Suggestions::offered can weigh them against the typed text.
QStringList popupRows(const BVSearchResult &popup)
{
    QStringList rows;
    for (qint64 i = 0; i < popup.ListCount(); ++i)
        rows.append(popup.List(i));
    return rows;
}

// The reference is filled from the company's records once a company is taken.
void companyFollowUp(Main &m)
{
    // With the data analysis switch off, a taken company changes nothing else. With it on,
    // TypeChanged is cleared so the company's folder may be applied, and the reference is emptied.
    // The read started by SubAutoCompleteCategory then fills the reference only while it stays
    // empty, and the selection lets the user type over what arrives.
    if (!m.SwitchDataAnalysis->Value())
        return;
    m.TypeChanged = false;
    m.FieldReference->setText(QString());
    m.SubAutoCompleteCategory();
    m.FieldReference->setFocus(Qt::OtherFocusReason);
    m.FieldReference->selectAll();
}

// A read of the archive file on a connection of its own, for a worker: the
// lookups pass over every record, and the window does not wait on them.
template <typename Read>
auto readAside(const std::shared_ptr<Database> &db, const Worker::Cancel &cancel, Read read)
{
    // The result starts value-initialised and holds the read's value only if readToTheEnd runs the
    // lambda.
    decltype(read(*db)) result{};
    readToTheEnd(*db, cancel, [&] { result = read(*db); });
    return result;
}

// The text of the field that serves the suggestions of `fieldType`.
QString suggestedText(const Main &m, const QString &fieldType)
{
    // For tags the text is the tag being typed (newItem), not the field's whole value. An unknown
    // field type gives an empty text.
    if (fieldType == kTags)
        return m.BVTags1->newItem;
    if (fieldType == kCategory)
        return m.FieldCategory->currentText();
    if (fieldType == kCompany)
        return m.FieldCompany->text();
    if (fieldType == kReference)
        return m.FieldReference->text();
    return QString();
}

// Shows the filled pop-up under the current field, or hides it.
void offerRows(Main &m)
{
    // An empty pop-up is hidden. With an unknown field type the pop-up is left as it is. Otherwise
    // Suggestions::offered decides on the rows and the field's text, and a shown pop-up moves only
    // vertically, keeping the x placed by placeUnder.
    BVSearchResult *popup = m.BVSearchResult1;
    if (popup->ListCount() == 0) {
        popup->Hide();
        return;
    }
    QWidget *field = nullptr;
    if (m.editorState->FieldType == kTags)
        field = m.BVTags1;
    else if (m.editorState->FieldType == kCategory)
        field = m.FieldCategory;
    else if (m.editorState->FieldType == kCompany)
        field = m.FieldCompany;
    else if (m.editorState->FieldType == kReference)
        field = m.FieldReference;
    if (!field)
        return;
    if (!Suggestions::offered(popupRows(*popup), suggestedText(m, m.editorState->FieldType))) {
        popup->Hide();
        return;
    }
    popup->move(popup->x(), field->y() + field->height());
    popup->raise();
    popup->setVisible(true);
}

// Replaces every row and scrolls back to the top, so no row of an earlier read stays.
void fillRows(BVSearchResult &popup, const QStringList &rows)
{
    popup.DeleteAllRows();
    for (const QString &row : rows)
        popup.AddRow(row);
    popup.setScrollPosition(0);
}

// What a company's records give the form, into the fields the user left as
// they were when the read began (`reference`, `category`).
void fillFromCompany(Main &m, const Suggestions::AutoFill &fill, const QString &reference, const QString &category)
{
    // The three parts apply independently. Reference and category are written only while the field
    // still holds the text it had when the read began. The folder is taken only while the user has
    // not chosen one (TypeChanged false), by matching the row tag "SelFolder|" plus the code,
    // without regard to case.
    if (fill.reference && m.FieldReference->text() == reference) {
        m.FieldReference->setText(*fill.reference);
        if (m.FieldReference->hasFocus())
            m.FieldReference->selectAll();
    }
    if (fill.folderCode && !m.TypeChanged) {
        const QString tag = QStringLiteral("SelFolder|") + *fill.folderCode;
        for (int i = 0; i < m.PopupType->count(); ++i) {
            if (m.PopupType->itemData(i).toString().compare(tag, Qt::CaseInsensitive) != 0)
                continue;
            // Choosing the row already shown still takes the folder.
            if (m.PopupType->currentIndex() == i)
                m.PopupType_Change();
            else
                m.PopupType->setCurrentIndex(i);
            break;
        }
    }
    if (fill.category && m.FieldCategory->currentText() == category) {
        m.FieldCategory->setEditText(fill.category->name);
        m.CheckWarranty->setChecked(fill.category->warranty);
        m.FieldWarranty->setEditText(QString::number(fill.category->warrantyTime));
    }
}

// The arrows, Return, Enter, Tab and Escape of the company, reference and
// category fields while the pop-up is shown.
bool suggestionKey(Main &m, QWidget *field, const QString &key, const std::function<void(const QString &)> &take,
                   QWidget *successor)
{
    // Returns false while the pop-up is hidden or the key text is empty, so the field handles the
    // key itself; true means the key was consumed. The highlighted index is -1 when no row is
    // highlighted.
    BVSearchResult *popup = m.BVSearchResult1;
    if (popup->isHidden() || key.isEmpty())
        return false;
    const bool company = field == m.FieldCompany;
    const int highlighted = int(popup->ListIndex());
    // The cases test the first character of the key text produced by BVListBox::keyText. The first
    // two move the highlight, the next two take the highlighted row, and the last two close the
    // pop-up (after taking a row) or just close it.
    switch (key.at(0).unicode()) {
    case 30:
        popup->setListIndex(Suggestions::rowAbove(highlighted));
        return true;
    case 31:
        popup->setListIndex(Suggestions::rowBelow(highlighted, int(popup->ListCount())));
        return true;
    case 13:
    case 3:
        if (highlighted >= 0) {
            take(popup->List(highlighted));
            if (company)
                companyFollowUp(m);
        }
        popup->Hide();
        return true;
    case 9: {
        // A single row is taken even when none is highlighted: with one row and a highlight of -1,
        // row 0 is taken. With several rows and no highlight, nothing is taken, but the focus
        // still moves to the successor.
        const int row = popup->ListCount() == 1 ? 0 : highlighted;
        if (row >= 0) {
            take(popup->List(row));
            if (company)
                companyFollowUp(m);
        }
        popup->Hide();
        successor->setFocus(Qt::TabFocusReason);
        return true;
    }
    case 27:
        popup->Hide();
        return true;
    default:
        return false;
    }
}

// The focus, keys and presses of the company, reference and category fields
// (an editable combo box's line edit counts as the combo box).
class SuggestHub : public QObject
{
public:
    explicit SuggestHub(Main *main) : QObject(main), m(*main) { setObjectName(name()); }
    static QString name() { return QStringLiteral("SuggestHub"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Events pass untouched unless Main::instance() is this window's Main.
        if (Main::instance() != &m)
            return false;
        QWidget *field = owner(watched);
        if (!field)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            // With Ctrl, Meta or Alt held, the key goes to the field unhandled.
            if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
                return false;
            // The handler's return value decides whether the field still sees the key.
            const QString text = BVListBox::keyText(key->key(), key->modifiers(), key->text());
            if (field == m.FieldCompany)
                return m.FieldCompany_KeyDown(text);
            if (field == m.FieldReference)
                return m.FieldReference_KeyDown(text);
            return m.FieldCategory_KeyDown(text);
        }
        case QEvent::FocusIn:
            // A combo box and its line edit pass the focus between them.
            if (m_focused == field)
                return false;
            m_focused = field;
            if (field == m.FieldCompany)
                m.FieldCompany_GotFocus();
            else if (field == m.FieldReference)
                m.FieldReference_GotFocus();
            else
                m.FieldCategory_GotFocus();
            return false;
        // Focus that stays within the same field (for example, in the combo box's line edit) is
        // not a loss. The m_focused check pairs each LostFocus with exactly one earlier GotFocus.
        case QEvent::FocusOut: {
            const QWidget *now = QApplication::focusWidget();
            if (now && (now == field || field->isAncestorOf(now)))
                return false;
            if (m_focused != field)
                return false;
            m_focused = nullptr;
            if (field == m.FieldCompany)
                m.FieldCompany_LostFocus();
            else if (field == m.FieldReference)
                m.FieldReference_LostFocus();
            else
                m.FieldCategory_LostFocus();
            return false;
        }
        // Only a left press on the category field is handled. The point is mapped from the line
        // edit into the combo box's coordinates, so FieldCategory_MouseDown measures x against the
        // combo box's width.
        case QEvent::MouseButtonPress: {
            auto *press = static_cast<QMouseEvent *>(event);
            if (field != m.FieldCategory || press->button() != Qt::LeftButton)
                return false;
            const QPoint at = static_cast<QWidget *>(watched)->mapTo(field, press->position().toPoint());
            return m.FieldCategory_MouseDown(at.x(), at.y());
        }
        default:
            return false;
        }
    }

private:
    // Maps the watched object to its field: the category's line edit answers as the combo box, and
    // anything else gives nullptr.
    QWidget *owner(QObject *watched) const
    {
        if (watched == m.FieldCompany || watched == m.FieldReference || watched == m.FieldCategory)
            return static_cast<QWidget *>(watched);
        if (watched == m.FieldCategory->lineEdit())
            return m.FieldCategory;
        return nullptr;
    }

    Main &m;
    // A QPointer, so a deleted field reads as null rather than leaving a dangling pointer.
    QPointer<QWidget> m_focused;
};

} // namespace

void Main::SubConnectSuggestions()
{
    // A hub that already exists means this already ran; returning early also keeps each signal
    // below connected only once.
    if (findChild<QObject *>(SuggestHub::name(), Qt::FindDirectChildrenOnly))
        return;
    auto *hub = new SuggestHub(this);
    for (QWidget *w : std::initializer_list<QWidget *>{FieldCompany, FieldReference, FieldCategory})
        w->installEventFilter(hub);
    // The editable combo box's keys and focus reach its line edit, so the hub watches that as
    // well.
    if (FieldCategory->lineEdit())
        FieldCategory->lineEdit()->installEventFilter(hub);
    connect(FieldCompany, &QLineEdit::textChanged, this, &Main::FieldCompany_TextChange);
    connect(FieldReference, &QLineEdit::textChanged, this, &Main::FieldReference_TextChange);
    connect(FieldCategory, &QComboBox::editTextChanged, this, &Main::FieldCategory_TextChanged);
    connect(BVSearchResult1, &BVSearchResult::ItemSelected, this, &Main::BVSearchResult1_ItemSelected);
    connect(BVSearchResult1, &BVSearchResult::LostFocus, this, &Main::BVSearchResult1_LostFocus);
}

// ---------------------------------------------------------------------------
// Candidates and choice

void Main::SubSearchField(bool keepShown)
{
    BVSearchResult *popup = BVSearchResult1;
    // An already shown pop-up only has its current rows weighed again; no new read starts.
    if (keepShown && !popup->isHidden()) {
        offerRows(*this);
        return;
    }
    const QString fieldType = editorState->FieldType;
    if (fieldType == kTags) {
        // Tag candidates come at once from the in-memory dictionary. A pending archive read is
        // cancelled so its late rows cannot replace these.
        SuggestReads->cancel();
        fillRows(*popup, Suggestions::tags(Var_Tags.keys(), BVTags1->newItem));
        offerRows(*this);
        return;
    }
    if (!session->open() || (fieldType != kCategory && fieldType != kCompany && fieldType != kReference)) {
        // With no open session, or a field that has no archive lookup, the rows are emptied, which
        // hides the pop-up.
        SuggestReads->cancel();
        fillRows(*popup, {});
        offerRows(*this);
        return;
    }
    // The rows arrive later; those of a text the field no longer holds (or
    // of another field) are dropped, a newer keystroke's read having begun.
    const QString typed = suggestedText(*this, fieldType);
    // References depend on the company, so its text is captured alongside the typed text and
    // checked again when the rows arrive.
    const QString company = FieldCompany->text();
    SuggestReads->start(
        [reader = session->workerConnection(), fieldType, typed, company](const Worker::Cancel &cancel) {
            return readAside(reader, cancel, [&](Database &db) {
                if (fieldType == kCategory)
                    return Suggestions::categories(db, typed);
                if (fieldType == kCompany)
                    return Suggestions::companies(db, typed);
                return Suggestions::references(db, company, typed);
            });
        },
        [this, fieldType, typed, company](const QStringList &rows) {
            if (editorState->FieldType != fieldType || suggestedText(*this, fieldType) != typed ||
                (fieldType == kReference && FieldCompany->text() != company))
                return;
            fillRows(*BVSearchResult1, rows);
            offerRows(*this);
        });
}

void Main::BVSearchResult1_ItemSelected(const QString &text, bool confirmed)
{
    // A confirmed row is written into the current field and the focus moves on. For a tag, the
    // focus leaves only when AddTag accepts it. For a company, the follow-up runs only while the
    // data analysis switch is on.
    if (confirmed) {
        if (editorState->FieldType == kTags) {
            BVTags1->newItem.clear();
            if (BVTags1->AddTag(text))
                FieldCompany->setFocus(Qt::OtherFocusReason);
            BVTags1->CanvasTags->update();
        } else if (editorState->FieldType == kCategory) {
            FieldCategory->setEditText(text);
            FieldCompany->setFocus(Qt::OtherFocusReason);
        } else if (editorState->FieldType == kCompany) {
            FieldCompany->setText(text);
            if (SwitchDataAnalysis->Value())
                companyFollowUp(*this);
            else
                FieldReference->setFocus(Qt::OtherFocusReason);
        } else if (editorState->FieldType == kReference) {
            FieldReference->setText(text);
            FieldDate->setFocus(Qt::OtherFocusReason);
        }
        BVSearchResult1->Hide();
        return;
    }
    // An unconfirmed row with text only previews it in the tag being typed; the other fields stay
    // as they are.
    if (!text.isEmpty()) {
        if (editorState->FieldType == kTags) {
            BVTags1->newItem = text;
            BVTags1->SetFocus();
        }
        return;
    }
    // An empty, unconfirmed selection hands the focus back to the field the pop-up serves.
    if (editorState->FieldType == kTags)
        BVTags1->SetFocus();
    else if (editorState->FieldType == kCategory)
        FieldCategory->setFocus(Qt::OtherFocusReason);
    else if (editorState->FieldType == kCompany)
        FieldCompany->setFocus(Qt::OtherFocusReason);
    else if (editorState->FieldType == kReference)
        FieldReference->setFocus(Qt::OtherFocusReason);
}

void Main::BVSearchResult1_LostFocus()
{
    // While the pop-up serves a field other than tags, its loss of focus also ends the tag field's
    // editing.
    if (editorState->FieldType != kTags)
        BVTags1->ClearFocus();
}

// ---------------------------------------------------------------------------
// The company, reference and category fields

void Main::FieldReference_GotFocus()
{
    // The order matters: the tag field's editing ends while FieldType still names it, stale rows
    // are hidden before the new type is set, and the search runs only when the setting allows.
    leaveTagField(*this);
    placeUnder(*this, FieldReference);
    BVSearchResult1->Hide();
    editorState->FieldType = kReference;
    if (settings.DisplaySearchList)
        SubSearchField(false);
}

void Main::FieldCategory_GotFocus()
{
    leaveTagField(*this);
    placeUnder(*this, FieldCategory);
    BVSearchResult1->Hide();
    editorState->FieldType = kCategory;
    if (settings.DisplaySearchList)
        SubSearchField(false);
}

void Main::FieldCompany_GotFocus()
{
    leaveTagField(*this);
    // Coming back to a company field that is already served (for example, from the pop-up) keeps
    // the rows shown instead of starting a new read.
    if (editorState->FieldType != kCompany) {
        editorState->FieldType = kCompany;
        placeUnder(*this, FieldCompany);
        BVSearchResult1->Hide();
        if (settings.DisplaySearchList)
            SubSearchField(false);
    } else if (settings.DisplaySearchList) {
        SubSearchField(true);
    }
}

void Main::FieldReference_LostFocus()
{
    // Rows that are shown stay shown, so a click on the pop-up can still take one after the field
    // loses focus.
    if (BVSearchResult1->ListCount() == 0)
        BVSearchResult1->Hide();
}

void Main::FieldCompany_LostFocus() { FieldReference_LostFocus(); }

void Main::FieldCategory_LostFocus() { FieldReference_LostFocus(); }

namespace {

// The text-change rule of the three fields; false when the text was cleaned
// of line breaks, the rule then running again on the cleaned text.
bool cleanedOrKept(const QString &text, const std::function<void(const QString &)> &set)
{
    // Setting the cleaned text emits the change signal again, so the handler runs a second time on
    // the cleaned text. The current pass returns false, and its search and unsaved mark are
    // skipped.
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return true;
    set(Main::SubCleanField(text));
    return false;
}

void textChanged(Main &m, const QString &text)
{
    // A non-empty text always searches anew. An empty text searches only when the setting allows,
    // and then keeps the rows already shown. Every change rechecks the save button and marks the
    // form as unsaved.
    if (!text.isEmpty())
        m.SubSearchField(false);
    else if (m.settings.DisplaySearchList)
        m.SubSearchField(true);
    m.SubSaveCheckEnable();
    m.DataNotSaved = true;
}

} // namespace

void Main::FieldReference_TextChange()
{
    if (cleanedOrKept(FieldReference->text(), [this](const QString &t) { FieldReference->setText(t); }))
        textChanged(*this, FieldReference->text());
}

void Main::FieldCompany_TextChange()
{
    if (cleanedOrKept(FieldCompany->text(), [this](const QString &t) { FieldCompany->setText(t); }))
        textChanged(*this, FieldCompany->text());
}

void Main::FieldCategory_TextChanged()
{
    if (cleanedOrKept(FieldCategory->currentText(), [this](const QString &t) { FieldCategory->setEditText(t); }))
        textChanged(*this, FieldCategory->currentText());
}

bool Main::FieldReference_KeyDown(const QString &key)
{
    // Each field has its own Tab successor: reference to date, company to reference, category to
    // company.
    return suggestionKey(*this, FieldReference, key, [this](const QString &row) { FieldReference->setText(row); },
                         FieldDate);
}

bool Main::FieldCompany_KeyDown(const QString &key)
{
    return suggestionKey(*this, FieldCompany, key, [this](const QString &row) { FieldCompany->setText(row); },
                         FieldReference);
}

bool Main::FieldCategory_KeyDown(const QString &key)
{
    return suggestionKey(*this, FieldCategory, key,
                         [this](const QString &row) {
                             // The taken category leaves the cursor at the end of the text with no
                             // selection.
                             FieldCategory->setEditText(row);
                             if (FieldCategory->lineEdit())
                                 FieldCategory->lineEdit()->end(false);
                         },
                         FieldCompany);
}

bool Main::FieldCategory_MouseDown(int x, int)
{
    // Only presses within the rightmost 20 pixels of the enabled field open the menu; any other
    // press returns false and the field handles it.
    if (!FieldCategory->isEnabled() || x <= FieldCategory->width() - 20)
        return false;
    // The menu opens when the categories are read; a new press starts over.
    if (!session->open())
        return true;
    CategoryMenuRead->start(
        [reader = session->workerConnection()](const Worker::Cancel &cancel) {
            return readAside(reader, cancel, [](Database &db) { return Suggestions::categoryMenu(db); });
        },
        [this](const QStringList &categories) {
            if (!FieldCategory->isEnabled())
                return;
            // The menu is a child of the window and is deleted later by the queued call below.
            auto *menu = new QMenu(this);
            for (const QString &category : categories)
                menu->addAction(category);
            auto chosen = std::make_shared<bool>(false);
            connect(menu, &QMenu::triggered, this, [this, chosen](QAction *action) {
                *chosen = true;
                FieldCategory->setEditText(action->text());
                FieldCompany->setFocus(Qt::OtherFocusReason);
            });
            // The menu hides before its chosen row is told: whether one was
            // chosen is known only afterwards.
            connect(menu, &QMenu::aboutToHide, this, [this, menu, chosen] {
                QMetaObject::invokeMethod(
                    this,
                    [this, menu, chosen] {
                        if (!*chosen)
                            FieldCategory->setFocus(Qt::OtherFocusReason);
                        menu->deleteLater();
                    },
                    Qt::QueuedConnection);
            });
            // The menu opens at the top of the field, 12 pixels left of its right edge, mapped
            // through Surface to screen coordinates.
            const QRect field = windowRect(FieldCategory);
            menu->popup(Surface->mapToGlobal(QPoint(field.left() + field.width() - 12, field.top())));
        });
    return true;
}

// ---------------------------------------------------------------------------
// Filling from a company's records

void Main::SubAutoCompleteCategory()
{
    // An empty company or a closed session starts no read.
    if (FieldCompany->text().isEmpty() || !session->open())
        return;
    const QString company = FieldCompany->text();
    // The reference and category are captured at the start, and TypeChanged is passed as
    // folderChosen. The result is dropped when the company text has changed in the meantime, and
    // fillFromCompany then writes only into fields the user left untouched.
    CompanyReads->start(
        [reader = session->workerConnection(), company, folderChosen = TypeChanged](const Worker::Cancel &cancel) {
            return readAside(reader, cancel,
                             [&](Database &db) { return Suggestions::autoFill(db, company, folderChosen); });
        },
        [this, company, reference = FieldReference->text(),
         category = FieldCategory->currentText()](const Suggestions::AutoFill &fill) {
            if (FieldCompany->text() == company)
                fillFromCompany(*this, fill, reference, category);
        });
}

// ---------------------------------------------------------------------------
// Company detection

namespace {

// Every name found in the file's text, and the auto-fill of the name when exactly one was found.
struct Detected
{
    QStringList names;
    Suggestions::AutoFill fill;   // from the records of the one name found
};

} // namespace

void Main::SubSearchForSupplier()
{
    IntakeList *list = scanList();
    const int row = list->ListIndex();
    // Detection runs only with the data analysis switch on, for a new record, and with a selected
    // intake row.
    if (!SwitchDataAnalysis->Value() || RecordEdit || row < 0)
        return;
    const QString path = list->Cell(row, 1);
    // Selecting the same file again (compared without regard to case) changes nothing, so text
    // typed for it stays.
    if (path.compare(LastSelectedScan, Qt::CaseInsensitive) == 0)
        return;
    // The pending company read is cancelled and the fields are emptied before the new file is
    // recorded as the last one selected.
    CompanyReads->cancel();
    FieldCategory->setEditText(QString());
    FieldCompany->setText(QString());
    FieldReference->setText(QString());
    FieldCompany->setFocus(Qt::OtherFocusReason);
    LastSelectedScan = path;

    // Cell 6 keeps the file's extracted text, so the extraction runs only the first time a row is
    // seen.
    if (list->Cell(row, 6).isEmpty())
        list->setCell(row, 6, SubExtractText(path));
    const QString text = SubClearOCR(list->Cell(row, 6));
    if (text.isEmpty() || !session->open())
        return;
    CompanyReads->start(
        [reader = session->workerConnection(), text](const Worker::Cancel &cancel) {
            return readAside(reader, cancel, [&](Database &db) {
                Detected found;
                found.names = Supplier::detect(db, text, &DocFiles::clearOCR).names;
                // With exactly one name, its records also give the auto-fill; folderChosen is
                // false, so that name's folder may be taken.
                if (found.names.size() == 1)
                    found.fill = Suggestions::autoFill(db, found.names.first(), false);
                return found;
            });
        },
        [this, path](const Detected &found) {
            // Dropped when the user moved on: another file, a stored record,
            // or a company typed meanwhile.
            IntakeList *list = scanList();
            const int row = list->ListIndex();
            // The result is dropped unless every check still holds, including an empty company
            // field: a company typed meanwhile wins.
            if (row < 0 || list->Cell(row, 1) != path || LastSelectedScan != path || RecordEdit ||
                !SwitchDataAnalysis->Value() || !FieldCompany->text().isEmpty())
                return;
            fillRows(*BVSearchResult1, found.names);
            // No names hides the pop-up. Several names are shown under the company field for the
            // user to choose from. A single name is written straight into the field.
            if (found.names.size() != 1) {
                if (found.names.isEmpty()) {
                    BVSearchResult1->Hide();
                } else {
                    placeUnder(*this, FieldCompany);
                    BVSearchResult1->raise();
                    BVSearchResult1->setVisible(true);
                }
                return;
            }
            BVSearchResult1->Hide();
            FieldCompany->setText(found.names.first());
            TypeChanged = false;
            // TypeChanged is cleared and the empty reference and category texts are passed, so the
            // fill lands only in a reference and category that are still empty.
            fillFromCompany(*this, found.fill, QString(), QString());
            // The focus moves on only when the user left it where it was put.
            if (FieldCompany->hasFocus()) {
                FieldReference->setFocus(Qt::OtherFocusReason);
                FieldReference->selectAll();
            }
        });
}
