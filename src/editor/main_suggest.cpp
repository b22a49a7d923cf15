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

#include "doclist/bvlistbox.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "editor/suggestions.h"
#include "editor/supplier.h"
#include "intake/intakelist.h"
#include "kit/bvswitch.h"
#include "mainwindow/main.h"

namespace {

const QString kTags = QStringLiteral("Tags");
const QString kCategory = QStringLiteral("Category");
const QString kCompany = QStringLiteral("Company");
const QString kReference = QStringLiteral("Reference");

void placeUnder(Main &m, const QWidget *field)
{
    m.BVSearchResult1->setGeometry(field->x() - 5, field->y() + field->height(), field->width() + 10,
                                   m.BVSearchResult1->height());
}

// A field taking the focus ends the tag field's editing when that one
// served the suggestions.
void leaveTagField(Main &m)
{
    if (m.FieldType == kTags)
        m.BVTags1->ClearFocus();
}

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
    if (!m.SwitchDataAnalysis->Value())
        return;
    m.TypeChanged = false;
    m.FieldReference->setText(QString());
    m.SubAutoCompleteCategory();
    m.FieldReference->setFocus(Qt::OtherFocusReason);
    m.FieldReference->selectAll();
}

// The arrows, Return, Enter, Tab and Escape of the company, reference and
// category fields while the pop-up is shown.
bool suggestionKey(Main &m, QWidget *field, const QString &key, const std::function<void(const QString &)> &take,
                   QWidget *successor)
{
    BVSearchResult *popup = m.BVSearchResult1;
    if (popup->isHidden() || key.isEmpty())
        return false;
    const bool company = field == m.FieldCompany;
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
        if (Main::instance() != &m)
            return false;
        QWidget *field = owner(watched);
        if (!field)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
                return false;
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
    QWidget *owner(QObject *watched) const
    {
        if (watched == m.FieldCompany || watched == m.FieldReference || watched == m.FieldCategory)
            return static_cast<QWidget *>(watched);
        if (watched == m.FieldCategory->lineEdit())
            return m.FieldCategory;
        return nullptr;
    }

    Main &m;
    QPointer<QWidget> m_focused;
};

} // namespace

void Main::SubConnectSuggestions()
{
    if (findChild<QObject *>(SuggestHub::name(), Qt::FindDirectChildrenOnly))
        return;
    auto *hub = new SuggestHub(this);
    for (QWidget *w : std::initializer_list<QWidget *>{FieldCompany, FieldReference, FieldCategory})
        w->installEventFilter(hub);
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
    if (!(keepShown && !popup->isHidden())) {
        popup->DeleteAllRows();
        if (db->Connect()) {
            QStringList rows;
            if (FieldType == kTags)
                rows = Suggestions::tags(Var_Tags.keys(), BVTags1->newItem);
            else if (FieldType == kCategory)
                rows = Suggestions::categories(*db, FieldCategory->currentText());
            else if (FieldType == kCompany)
                rows = Suggestions::companies(*db, FieldCompany->text());
            else if (FieldType == kReference)
                rows = Suggestions::references(*db, FieldCompany->text(), FieldReference->text());
            for (const QString &row : std::as_const(rows))
                popup->AddRow(row);
        }
        popup->setScrollPosition(0);
    }
    if (popup->ListCount() == 0) {
        popup->Hide();
        return;
    }
    QWidget *field = nullptr;
    QString text;
    if (FieldType == kTags) {
        field = BVTags1;
        text = BVTags1->newItem;
    } else if (FieldType == kCategory) {
        field = FieldCategory;
        text = FieldCategory->currentText();
    } else if (FieldType == kCompany) {
        field = FieldCompany;
        text = FieldCompany->text();
    } else if (FieldType == kReference) {
        field = FieldReference;
        text = FieldReference->text();
    }
    if (!field)
        return;
    if (!Suggestions::offered(popupRows(*popup), text)) {
        popup->Hide();
        return;
    }
    popup->move(popup->x(), field->y() + field->height());
    popup->raise();
    popup->setVisible(true);
}

void Main::BVSearchResult1_ItemSelected(const QString &text, bool confirmed)
{
    if (confirmed) {
        if (FieldType == kTags) {
            BVTags1->newItem.clear();
            if (BVTags1->AddTag(text))
                FieldCompany->setFocus(Qt::OtherFocusReason);
            BVTags1->CanvasTags->update();
        } else if (FieldType == kCategory) {
            FieldCategory->setEditText(text);
            FieldCompany->setFocus(Qt::OtherFocusReason);
        } else if (FieldType == kCompany) {
            FieldCompany->setText(text);
            if (SwitchDataAnalysis->Value())
                companyFollowUp(*this);
            else
                FieldReference->setFocus(Qt::OtherFocusReason);
        } else if (FieldType == kReference) {
            FieldReference->setText(text);
            FieldDate->setFocus(Qt::OtherFocusReason);
        }
        BVSearchResult1->Hide();
        return;
    }
    if (!text.isEmpty()) {
        if (FieldType == kTags) {
            BVTags1->newItem = text;
            BVTags1->SetFocus();
        }
        return;
    }
    if (FieldType == kTags)
        BVTags1->SetFocus();
    else if (FieldType == kCategory)
        FieldCategory->setFocus(Qt::OtherFocusReason);
    else if (FieldType == kCompany)
        FieldCompany->setFocus(Qt::OtherFocusReason);
    else if (FieldType == kReference)
        FieldReference->setFocus(Qt::OtherFocusReason);
}

void Main::BVSearchResult1_LostFocus()
{
    if (FieldType != kTags)
        BVTags1->ClearFocus();
}

// ---------------------------------------------------------------------------
// The company, reference and category fields

void Main::FieldReference_GotFocus()
{
    leaveTagField(*this);
    placeUnder(*this, FieldReference);
    BVSearchResult1->Hide();
    FieldType = kReference;
    if (settings.DisplaySearchList)
        SubSearchField(false);
}

void Main::FieldCategory_GotFocus()
{
    leaveTagField(*this);
    placeUnder(*this, FieldCategory);
    BVSearchResult1->Hide();
    FieldType = kCategory;
    if (settings.DisplaySearchList)
        SubSearchField(false);
}

void Main::FieldCompany_GotFocus()
{
    leaveTagField(*this);
    if (FieldType != kCompany) {
        FieldType = kCompany;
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
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return true;
    set(Main::SubCleanField(text));
    return false;
}

void textChanged(Main &m, const QString &text)
{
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
                             FieldCategory->setEditText(row);
                             if (FieldCategory->lineEdit())
                                 FieldCategory->lineEdit()->end(false);
                         },
                         FieldCompany);
}

bool Main::FieldCategory_MouseDown(int x, int)
{
    if (!FieldCategory->isEnabled() || x <= FieldCategory->width() - 20)
        return false;
    QMenu menu(this);
    for (const QString &category : Suggestions::categoryMenu(*db))
        menu.addAction(category);
    const QRect field = windowRect(FieldCategory);
    const QAction *chosen = menu.exec(Surface->mapToGlobal(QPoint(field.left() + field.width() - 12, field.top())));
    if (chosen) {
        FieldCategory->setEditText(chosen->text());
        FieldCompany->setFocus(Qt::OtherFocusReason);
    } else {
        FieldCategory->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Filling from a company's records

void Main::SubAutoCompleteCategory()
{
    if (FieldCompany->text().isEmpty() || !db->Connect())
        return;
    const Suggestions::AutoFill fill = Suggestions::autoFill(*db, FieldCompany->text(), TypeChanged);
    if (fill.reference)
        FieldReference->setText(*fill.reference);
    if (fill.folderCode) {
        const QString tag = QStringLiteral("SelFolder|") + *fill.folderCode;
        for (int i = 0; i < PopupType->count(); ++i) {
            if (PopupType->itemData(i).toString().compare(tag, Qt::CaseInsensitive) != 0)
                continue;
            // Choosing the row already shown still takes the folder.
            if (PopupType->currentIndex() == i)
                PopupType_Change();
            else
                PopupType->setCurrentIndex(i);
            break;
        }
    }
    if (fill.category) {
        FieldCategory->setEditText(fill.category->name);
        CheckWarranty->setChecked(fill.category->warranty);
        FieldWarranty->setEditText(QString::number(fill.category->warrantyTime));
    }
}

// ---------------------------------------------------------------------------
// Company detection

void Main::SubSearchForSupplier()
{
    IntakeList *list = scanList();
    const int row = list->ListIndex();
    if (!SwitchDataAnalysis->Value() || RecordEdit || row < 0)
        return;
    const QString path = list->Cell(row, 1);
    if (path.compare(LastSelectedScan, Qt::CaseInsensitive) == 0)
        return;
    FieldCategory->setEditText(QString());
    FieldCompany->setText(QString());
    FieldReference->setText(QString());
    FieldCompany->setFocus(Qt::OtherFocusReason);
    LastSelectedScan = path;

    if (list->Cell(row, 6).isEmpty())
        list->setCell(row, 6, SubExtractText(path));
    const QString text = SubClearOCR(list->Cell(row, 6));
    if (!text.isEmpty()) {
        const Supplier::Detection found = Supplier::detect(*db, text, &Main::SubClearOCR);
        BVSearchResult1->DeleteAllRows();
        for (const QString &name : found.names)
            BVSearchResult1->AddRow(name);
        if (found.names.isEmpty()) {
            BVSearchResult1->Hide();
        } else if (found.names.size() == 1) {
            FieldCompany->setText(found.names.first());
            BVSearchResult1->Hide();
        } else {
            placeUnder(*this, FieldCompany);
            BVSearchResult1->raise();
            BVSearchResult1->setVisible(true);
        }
    }
    if (!FieldCompany->text().isEmpty()) {
        TypeChanged = false;
        SubAutoCompleteCategory();
        FieldReference->setFocus(Qt::OtherFocusReason);
        FieldReference->selectAll();
    } else {
        FieldCategory->setEditText(QString());
        FieldCompany->setFocus(Qt::OtherFocusReason);
    }
}
