// The editor controller's suggestions: the candidates of the company,
// reference, category and tag fields, the choice of one, the keys and focus
// of the three text fields, the category menu, the filling of the form from
// a company's latest records and company detection on the selected intake
// file.

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>

#include "app/settings.h"
#include "archive/archivesession.h"
#include "archive/readworker.h"
#include "archive/worker.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "editor/editorstate.h"
#include "editor/editorsteps.h"
#include "editor/recordform.h"
#include "editor/suggestions.h"
#include "editor/supplier.h"
#include "intake/docfiles.h"
#include "kit/bvswitch.h"
#include "kit/keytext.h"
#include "editor/editorcontroller.h"
#include "intake/intakeport.h"
#include "preferences/preferencesport.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"
#include "intake/scanfiles.h"

namespace {

const QString kCategory = QStringLiteral("Category");
const QString kCompany = QStringLiteral("Company");
const QString kReference = QStringLiteral("Reference");

void placeUnder(EditorController &m, const QWidget *field)
{
    m.ui.BVSearchResult1->setGeometry(field->x() - 5, field->y() + field->height(), field->width() + 10,
                                   m.ui.BVSearchResult1->height());
}

QStringList popupRows(const BVSearchResult &popup)
{
    QStringList rows;
    for (qint64 i = 0; i < popup.ListCount(); ++i)
        rows.append(popup.List(i));
    return rows;
}

// The reference is filled from the company's records once a company is taken.
void companyFollowUp(EditorController &m)
{
    if (!m.ui.SwitchDataAnalysis->Value())
        return;
    EditorSteps::state(m).TypeChanged = false;
    m.ui.FieldReference->setText(QString());
    EditorSteps::autoCompleteCategory(m);
    m.ui.FieldReference->setFocus(Qt::OtherFocusReason);
    m.ui.FieldReference->selectAll();
}

// A read of the archive file on a connection of its own, for a worker: the
// lookups pass over every record, and the window does not wait on them.
template <typename Read>
auto readAside(const std::shared_ptr<Database> &db, const Worker::Cancel &cancel, Read read)
{
    decltype(read(*db)) result{};
    readToTheEnd(*db, cancel, [&] { result = read(*db); });
    return result;
}

// The text of the field that serves the suggestions of `fieldType`.
QString suggestedText(const EditorController &m, const QString &fieldType)
{
    if (fieldType == EditorSteps::tagsField)
        return m.ui.BVTags1->newItem;
    if (fieldType == kCategory)
        return m.ui.FieldCategory->currentText();
    if (fieldType == kCompany)
        return m.ui.FieldCompany->text();
    if (fieldType == kReference)
        return m.ui.FieldReference->text();
    return QString();
}

// Shows the filled pop-up under the current field, or hides it.
void offerRows(EditorController &m)
{
    BVSearchResult *popup = m.ui.BVSearchResult1;
    if (popup->ListCount() == 0) {
        popup->Hide();
        return;
    }
    QWidget *field = nullptr;
    if (m.editorState().FieldType == EditorSteps::tagsField)
        field = m.ui.BVTags1;
    else if (m.editorState().FieldType == kCategory)
        field = m.ui.FieldCategory;
    else if (m.editorState().FieldType == kCompany)
        field = m.ui.FieldCompany;
    else if (m.editorState().FieldType == kReference)
        field = m.ui.FieldReference;
    if (!field)
        return;
    if (!Suggestions::offered(popupRows(*popup), suggestedText(m, m.editorState().FieldType))) {
        popup->Hide();
        return;
    }
    popup->move(popup->x(), field->y() + field->height());
    popup->raise();
    popup->setVisible(true);
}

void fillRows(BVSearchResult &popup, const QStringList &rows)
{
    popup.DeleteAllRows();
    for (const QString &row : rows)
        popup.AddRow(row);
    popup.setScrollPosition(0);
}

// The fields a company's records fill, as they stood when the read began:
// what the user changed since stays as the user left it.
struct FillBase
{
    QString reference;
    QString category;
    bool warranty = false;
    QString warrantyTime;
};

FillBase fillBase(const EditorController &m)
{
    return {m.ui.FieldReference->text(), m.ui.FieldCategory->currentText(), m.ui.CheckWarranty->isChecked(),
            m.ui.FieldWarranty->currentText()};
}

// What a company's records give the form. The read ends once the user is
// elsewhere: the focus and the selection stay where the user has them, and
// the reference, if filled while it holds the focus, is selected whole, as
// after a fill that came before the focus moved.
void fillFromCompany(EditorController &m, const Suggestions::AutoFill &fill, const FillBase &base)
{
    EditorState &state = EditorSteps::state(m);
    const bool userWarranty = m.ui.CheckWarranty->isChecked();
    const bool warrantyKept = userWarranty == base.warranty && m.ui.FieldWarranty->currentText() == base.warrantyTime;
    bool referenceFilled = false;
    {
        state.FillingFromCompany = true;
        const auto filled = qScopeGuard([&state] { state.FillingFromCompany = false; });
        if (fill.reference && m.ui.FieldReference->text() == base.reference) {
            m.ui.FieldReference->setText(*fill.reference);
            referenceFilled = true;
        }
        if (fill.folderCode && !m.editorState().TypeChanged) {
            const QString tag = QStringLiteral("SelFolder|") + *fill.folderCode;
            for (int i = 0; i < m.ui.PopupType->count(); ++i) {
                if (m.ui.PopupType->itemData(i).toString().compare(tag, Qt::CaseInsensitive) != 0)
                    continue;
                // Choosing the row already shown still takes the folder.
                if (m.ui.PopupType->currentIndex() == i)
                    EditorSteps::folderChosen(m);
                else
                    m.ui.PopupType->setCurrentIndex(i);
                break;
            }
            // The folder's change clears the warranty box, but not one the
            // user ticked or cleared meanwhile.
            if (!warrantyKept)
                m.ui.CheckWarranty->setChecked(userWarranty);
        }
        if (fill.category && m.ui.FieldCategory->currentText() == base.category) {
            m.ui.FieldCategory->setEditText(fill.category->name);
            if (warrantyKept) {
                m.ui.CheckWarranty->setChecked(fill.category->warranty);
                m.ui.FieldWarranty->setEditText(QString::number(fill.category->warrantyTime));
            }
        }
    }
    if (referenceFilled && m.shell.holdsFocus(m.ui.FieldReference)) {
        m.ui.FieldReference->selectAll();
        // Its suggestions follow its new text, as when it takes the focus.
        if (state.FieldType == kReference && m.ports.preferences->settings().DisplaySearchList)
            EditorSteps::searchField(m, false);
    }
}

// The arrows, Return, Enter, Tab and Escape of the company, reference and
// category fields while the pop-up is shown.
bool suggestionKey(EditorController &m, QWidget *field, const QString &key, const std::function<void(const QString &)> &take,
                   QWidget *successor)
{
    BVSearchResult *popup = m.ui.BVSearchResult1;
    if (popup->isHidden() || key.isEmpty())
        return false;
    const bool company = field == m.ui.FieldCompany;
    const int highlighted = int(popup->ListIndex());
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

} // namespace

// The focus, keys and presses of the company, reference and category fields
// (an editable combo box's line edit counts as the combo box).
class EditorController::SuggestHub : public QObject
{
public:
    explicit SuggestHub(EditorController *main) : QObject(main), m(*main) { setObjectName(name()); }
    static QString name() { return QStringLiteral("SuggestHub"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m.ending())
            return false;
        QWidget *field = owner(watched);
        if (!field)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
                return false;
            const QString text = KeyText::of(key->key(), key->modifiers(), key->text());
            if (field == m.ui.FieldCompany)
                return m.FieldCompany_KeyDown(text);
            if (field == m.ui.FieldReference)
                return m.FieldReference_KeyDown(text);
            return m.FieldCategory_KeyDown(text);
        }
        case QEvent::FocusIn:
            // A combo box and its line edit pass the focus between them.
            if (m_focused == field)
                return false;
            m_focused = field;
            if (field == m.ui.FieldCompany)
                m.FieldCompany_GotFocus();
            else if (field == m.ui.FieldReference)
                m.FieldReference_GotFocus();
            else
                m.FieldCategory_GotFocus();
            return false;
        case QEvent::FocusOut: {
            if (m.shell.focusWithin(field))
                return false;
            if (m_focused != field)
                return false;
            m_focused = nullptr;
            if (field == m.ui.FieldCompany)
                m.FieldCompany_LostFocus();
            else if (field == m.ui.FieldReference)
                m.FieldReference_LostFocus();
            else
                m.FieldCategory_LostFocus();
            return false;
        }
        case QEvent::MouseButtonPress: {
            auto *press = static_cast<QMouseEvent *>(event);
            if (field != m.ui.FieldCategory || press->button() != Qt::LeftButton)
                return false;
            const QPoint at = static_cast<QWidget *>(watched)->mapTo(field, press->position().toPoint());
            return m.FieldCategory_MouseDown(at.x(), at.y());
        }
        default:
            return false;
        }
    }

private:
    QWidget *owner(QObject *watched) const
    {
        if (watched == m.ui.FieldCompany || watched == m.ui.FieldReference || watched == m.ui.FieldCategory)
            return static_cast<QWidget *>(watched);
        if (watched == m.ui.FieldCategory->lineEdit())
            return m.ui.FieldCategory;
        return nullptr;
    }

    EditorController &m;
    QPointer<QWidget> m_focused;
};



void EditorController::SubConnectSuggestions()
{
    if (findChild<QObject *>(SuggestHub::name(), Qt::FindDirectChildrenOnly))
        return;
    auto *hub = new SuggestHub(this);
    for (QWidget *w : std::initializer_list<QWidget *>{ui.FieldCompany, ui.FieldReference, ui.FieldCategory})
        w->installEventFilter(hub);
    if (ui.FieldCategory->lineEdit())
        ui.FieldCategory->lineEdit()->installEventFilter(hub);
    connect(ui.FieldCompany, &QLineEdit::textChanged, this, &EditorController::FieldCompany_TextChange);
    connect(ui.FieldReference, &QLineEdit::textChanged, this, &EditorController::FieldReference_TextChange);
    connect(ui.FieldCategory, &QComboBox::editTextChanged, this, &EditorController::FieldCategory_TextChanged);
    connect(ui.BVSearchResult1, &BVSearchResult::ItemSelected, this, &EditorController::BVSearchResult1_ItemSelected);
    connect(ui.BVSearchResult1, &BVSearchResult::LostFocus, this, &EditorController::BVSearchResult1_LostFocus);
}

// ---------------------------------------------------------------------------
// Candidates and choice

void EditorController::SubSearchField(bool keepShown)
{
    BVSearchResult *popup = ui.BVSearchResult1;
    if (keepShown && !popup->isHidden()) {
        offerRows(*this);
        return;
    }
    const QString fieldType = m_editorState->FieldType;
    if (fieldType == EditorSteps::tagsField) {
        SuggestReads->cancel();
        fillRows(*popup, Suggestions::tags(m_Var_Tags.keys(), ui.BVTags1->newItem));
        offerRows(*this);
        return;
    }
    if (!session->open() || (fieldType != kCategory && fieldType != kCompany && fieldType != kReference)) {
        SuggestReads->cancel();
        fillRows(*popup, {});
        offerRows(*this);
        return;
    }
    // The rows arrive later; those of a text the field no longer holds (or
    // of another field) are dropped, a newer keystroke's read having begun.
    const QString typed = suggestedText(*this, fieldType);
    const QString company = ui.FieldCompany->text();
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
            if (m_editorState->FieldType != fieldType || suggestedText(*this, fieldType) != typed ||
                (fieldType == kReference && ui.FieldCompany->text() != company))
                return;
            fillRows(*ui.BVSearchResult1, rows);
            offerRows(*this);
        });
}

void EditorController::BVSearchResult1_ItemSelected(const QString &text, bool confirmed)
{
    if (confirmed) {
        if (m_editorState->FieldType == EditorSteps::tagsField) {
            ui.BVTags1->newItem.clear();
            if (ui.BVTags1->AddTag(text))
                ui.FieldCompany->setFocus(Qt::OtherFocusReason);
            ui.BVTags1->CanvasTags->update();
        } else if (m_editorState->FieldType == kCategory) {
            ui.FieldCategory->setEditText(text);
            ui.FieldCompany->setFocus(Qt::OtherFocusReason);
        } else if (m_editorState->FieldType == kCompany) {
            ui.FieldCompany->setText(text);
            if (ui.SwitchDataAnalysis->Value())
                companyFollowUp(*this);
            else
                ui.FieldReference->setFocus(Qt::OtherFocusReason);
        } else if (m_editorState->FieldType == kReference) {
            ui.FieldReference->setText(text);
            ui.FieldDate->setFocus(Qt::OtherFocusReason);
        }
        ui.BVSearchResult1->Hide();
        return;
    }
    if (!text.isEmpty()) {
        if (m_editorState->FieldType == EditorSteps::tagsField) {
            ui.BVTags1->newItem = text;
            ui.BVTags1->SetFocus();
        }
        return;
    }
    if (m_editorState->FieldType == EditorSteps::tagsField)
        ui.BVTags1->SetFocus();
    else if (m_editorState->FieldType == kCategory)
        ui.FieldCategory->setFocus(Qt::OtherFocusReason);
    else if (m_editorState->FieldType == kCompany)
        ui.FieldCompany->setFocus(Qt::OtherFocusReason);
    else if (m_editorState->FieldType == kReference)
        ui.FieldReference->setFocus(Qt::OtherFocusReason);
}

void EditorController::BVSearchResult1_LostFocus()
{
    if (m_editorState->FieldType != EditorSteps::tagsField)
        ui.BVTags1->ClearFocus();
}

// ---------------------------------------------------------------------------
// The company, reference and category fields

void EditorController::FieldReference_GotFocus()
{
    EditorSteps::leaveTagField(*this);
    placeUnder(*this, ui.FieldReference);
    ui.BVSearchResult1->Hide();
    m_editorState->FieldType = kReference;
    if (ports.preferences->settings().DisplaySearchList)
        SubSearchField(false);
}

void EditorController::FieldCategory_GotFocus()
{
    EditorSteps::leaveTagField(*this);
    placeUnder(*this, ui.FieldCategory);
    ui.BVSearchResult1->Hide();
    m_editorState->FieldType = kCategory;
    if (ports.preferences->settings().DisplaySearchList)
        SubSearchField(false);
}

void EditorController::FieldCompany_GotFocus()
{
    EditorSteps::leaveTagField(*this);
    if (m_editorState->FieldType != kCompany) {
        m_editorState->FieldType = kCompany;
        placeUnder(*this, ui.FieldCompany);
        ui.BVSearchResult1->Hide();
        if (ports.preferences->settings().DisplaySearchList)
            SubSearchField(false);
    } else if (ports.preferences->settings().DisplaySearchList) {
        SubSearchField(true);
    }
}

void EditorController::FieldReference_LostFocus()
{
    if (ui.BVSearchResult1->ListCount() == 0)
        ui.BVSearchResult1->Hide();
}

void EditorController::FieldCompany_LostFocus() { FieldReference_LostFocus(); }

void EditorController::FieldCategory_LostFocus() { FieldReference_LostFocus(); }

namespace {

// The text-change rule of the three fields; false when the text was cleaned
// of line breaks, the rule then running again on the cleaned text.
bool cleanedOrKept(const QString &text, const std::function<void(const QString &)> &set)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return true;
    set(RecordRules::cleanField(text));
    return false;
}

void textChanged(EditorController &m, const QString &text)
{
    // A company's records filling the form ask for no suggestions: the
    // pop-up serves the field the user is in.
    if (!m.editorState().FillingFromCompany) {
        if (!text.isEmpty())
            EditorSteps::searchField(m, false);
        else if (m.ports.preferences->settings().DisplaySearchList)
            EditorSteps::searchField(m, true);
    }
    m.SubSaveCheckEnable();
    EditorSteps::state(m).DataNotSaved = true;
}

} // namespace

void EditorController::FieldReference_TextChange()
{
    if (cleanedOrKept(ui.FieldReference->text(), [this](const QString &t) { ui.FieldReference->setText(t); }))
        textChanged(*this, ui.FieldReference->text());
}

void EditorController::FieldCompany_TextChange()
{
    if (cleanedOrKept(ui.FieldCompany->text(), [this](const QString &t) { ui.FieldCompany->setText(t); }))
        textChanged(*this, ui.FieldCompany->text());
}

void EditorController::FieldCategory_TextChanged()
{
    if (cleanedOrKept(ui.FieldCategory->currentText(), [this](const QString &t) { ui.FieldCategory->setEditText(t); }))
        textChanged(*this, ui.FieldCategory->currentText());
}

bool EditorController::FieldReference_KeyDown(const QString &key)
{
    return suggestionKey(*this, ui.FieldReference, key, [this](const QString &row) { ui.FieldReference->setText(row); },
                         ui.FieldDate);
}

bool EditorController::FieldCompany_KeyDown(const QString &key)
{
    return suggestionKey(*this, ui.FieldCompany, key, [this](const QString &row) { ui.FieldCompany->setText(row); },
                         ui.FieldReference);
}

bool EditorController::FieldCategory_KeyDown(const QString &key)
{
    return suggestionKey(*this, ui.FieldCategory, key,
                         [this](const QString &row) {
                             ui.FieldCategory->setEditText(row);
                             if (ui.FieldCategory->lineEdit())
                                 ui.FieldCategory->lineEdit()->end(false);
                         },
                         ui.FieldCompany);
}

bool EditorController::FieldCategory_MouseDown(int x, int)
{
    if (!ui.FieldCategory->isEnabled() || x <= ui.FieldCategory->width() - 20)
        return false;
    // The menu opens when the categories are read; a new press starts over,
    // and the form left meanwhile takes none.
    if (!session->open())
        return true;
    CategoryMenuRead->start(
        [reader = session->workerConnection()](const Worker::Cancel &cancel) {
            return readAside(reader, cancel, [](Database &db) { return Suggestions::categoryMenu(db); });
        },
        [this, page = shell.currentPage()](const QStringList &categories) {
            if (!ui.FieldCategory->isEnabled() || shell.currentPage() != page)
                return;
            auto *menu = new Owned<QMenu>(shell.dialogOwner());
            for (const QString &category : categories)
                menu->addAction(category);
            auto chosen = std::make_shared<bool>(false);
            connect(menu, &QMenu::triggered, this, [this, chosen](QAction *action) {
                *chosen = true;
                ui.FieldCategory->setEditText(action->text());
                ui.FieldCompany->setFocus(Qt::OtherFocusReason);
            });
            // The menu hides before its chosen row is told: whether one was
            // chosen is known only afterwards.
            connect(menu, &QMenu::aboutToHide, this, [this, menu, chosen] {
                QMetaObject::invokeMethod(
                    this,
                    [this, menu, chosen] {
                        if (!*chosen)
                            ui.FieldCategory->setFocus(Qt::OtherFocusReason);
                        menu->deleteLater();
                    },
                    Qt::QueuedConnection);
            });
            const QRect field = shell.windowRect(ui.FieldCategory);
            menu->popup(shell.globalPoint(QPoint(field.left() + field.width() - 12, field.top())));
        });
    return true;
}

// ---------------------------------------------------------------------------
// Filling from a company's records

void EditorController::SubAutoCompleteCategory()
{
    if (ui.FieldCompany->text().isEmpty() || !session->open())
        return;
    const QString company = ui.FieldCompany->text();
    CompanyReads->start(
        [reader = session->workerConnection(), company, folderChosen = m_editorState->TypeChanged](const Worker::Cancel &cancel) {
            return readAside(reader, cancel,
                             [&](Database &db) { return Suggestions::autoFill(db, company, folderChosen); });
        },
        [this, company, base = fillBase(*this)](const Suggestions::AutoFill &fill) {
            if (ui.FieldCompany->text() == company)
                fillFromCompany(*this, fill, base);
        });
}

// ---------------------------------------------------------------------------
// Company detection

namespace {

struct Detected
{
    QString text;                 // the row's text, read from its file when it had none
    bool looked = false;          // the archive was searched for its names
    QStringList names;
    Suggestions::AutoFill fill;   // from the records of the one name found
};

} // namespace

void EditorController::SubSearchForSupplier()
{
    const auto row = ports.intake->selectedScanRow();
    if (!ui.SwitchDataAnalysis->Value() || m_editorState->RecordEdit || !row)
        return;
    const QString path = row->path;
    if (path.compare(m_editorState->LastSelectedScan, Qt::CaseInsensitive) == 0)
        return;
    CompanyReads->cancel();
    ui.FieldCategory->setEditText(QString());
    ui.FieldCompany->setText(QString());
    ui.FieldReference->setText(QString());
    ui.FieldCompany->setFocus(Qt::OtherFocusReason);
    // A window without the focus gives its field no focus event until the
    // window manager gives the window the focus, maybe once the candidates
    // are offered: the company field serves the pop-up from now on either way.
    if (m_editorState->FieldType != kCompany)
        FieldCompany_GotFocus();
    m_editorState->LastSelectedScan = path;
    const FillBase base = fillBase(*this);

    // A file's text is read aside with the detection: a PDF of a thousand
    // pages takes seconds. Picked files come with theirs.
    const QString known = row->text;
    if (!known.isEmpty() && (ScanFiles::SubClearOCR(known).isEmpty() || !session->open()))
        return;
    CompanyReads->start(
        [reader = session->open() ? session->workerConnection() : nullptr, path, known](const Worker::Cancel &cancel) {
            Detected found;
            found.text = known.isEmpty() ? ScanFiles::SubExtractTextAside(path, cancel) : known;
            const QString text = ScanFiles::SubClearOCR(found.text);
            if (text.isEmpty() || !reader || cancel.load())
                return found;
            readAside(reader, cancel, [&](Database &db) {
                found.names = Supplier::detect(db, text, &DocFiles::clearOCR).names;
                if (found.names.size() == 1)
                    found.fill = Suggestions::autoFill(db, found.names.first(), false);
                return true;
            });
            found.looked = true;
            return found;
        },
        [this, path, read = known.isEmpty(), base](const Detected &found) {
            // The text read stays with its file's row, wherever the row is now.
            if (read)
                ports.intake->SubKeepScanText(path, found.text);
            // Dropped when the user moved on: another file, a stored record,
            // or a company typed meanwhile.
            const auto row = ports.intake->selectedScanRow();
            if (!found.looked || !row || row->path != path || m_editorState->LastSelectedScan != path || m_editorState->RecordEdit ||
                !ui.SwitchDataAnalysis->Value() || !ui.FieldCompany->text().isEmpty())
                return;
            // The offer follows what the company field's focus asked for and
            // replaces it, whichever read ends last.
            SuggestReads->cancel();
            fillRows(*ui.BVSearchResult1, found.names);
            if (found.names.size() != 1) {
                if (found.names.isEmpty()) {
                    ui.BVSearchResult1->Hide();
                } else {
                    placeUnder(*this, ui.FieldCompany);
                    ui.BVSearchResult1->raise();
                    ui.BVSearchResult1->setVisible(true);
                }
                return;
            }
            ui.BVSearchResult1->Hide();
            ui.FieldCompany->setText(found.names.first());
            m_editorState->TypeChanged = false;
            fillFromCompany(*this, found.fill, base);
            // The focus moves on only when the user left it where it was put;
            // a window without the focus holds it there, in the field the
            // pop-up serves, until the window is given it.
            const bool left = ui.FieldCompany->isActiveWindow() ? ui.FieldCompany->hasFocus()
                                                                : m_editorState->FieldType == kCompany;
            if (left) {
                ui.FieldReference->setFocus(Qt::OtherFocusReason);
                ui.FieldReference->selectAll();
            }
        });
}

void EditorSteps::leaveTagField(EditorController &m)
{
    if (m.editorState().FieldType == tagsField)
        m.ui.BVTags1->ClearFocus();
}
