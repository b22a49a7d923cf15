// The main window's share of the add/edit form's fields: the three date
// fields, the amount, the contract state, the folder pop-up, the warranty
// row, the detail note, the form's scrolling, the add page's drawing, text
// dragged over the form and the field captions.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include "editor/detaillinks.h"
#include "app/bvmodule.h"
#include "app/forms.h"
#include "doclist/bvlistbox.h"
#include "editor/bvcalender.h"
#include "editor/bveditlabel.h"
#include "editor/bvrename.h"
#include "editor/editorstate.h"
#include "editor/fieldrules.h"
#include "editor/recordform.h"
#include "kit/button.h"
#include "kit/bvmodule_draw.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "kit/retinacanvas.h"
#include "mainwindow/canvas.h"
#include "mainwindow/main.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "platform/beep.h"

namespace {

// The tag field ends its editing and drops its typed text.
void clearTagFocus(Main &m) { m.BVTags1->ClearFocus(); }

// A field that takes the focus while the tag field served the suggestions
// ends the tag field's editing first.
void leaveTagField(Main &m)
{
    if (m.editorState->FieldType == QLatin1String("Tags"))
        clearTagFocus(m);
}

// What differs between the three date fields.
struct DateField
{
    QComboBox *Main::*field;
    QDate Main::*date;
    RetinaCanvas *Main::*mark;
    int tag;
    int arrowPos;
};

constexpr DateField InvoiceField{&Main::FieldDate, &Main::InvoiceDate, &Main::DateInvoiceOK, 1, 35};
constexpr DateField InvoiceField2{&Main::FieldDate2, &Main::InvoiceDate2, &Main::DateInvoiceOK2, 2, 35};
constexpr DateField ContractField{&Main::FieldDateContract, &Main::ContractDate, &Main::DateContractOK, 3, 75};

// The one filter that hands the fields' keys, presses, focus changes and
// wheel turns to the main window's handlers.
class EditFieldsHub : public QObject
{
public:
    explicit EditFieldsHub(Main *main) : QObject(main), m(*main) { setObjectName(name()); }
    static QString name() { return QStringLiteral("EditFieldsHub"); }

    void watch(QWidget *w)
    {
        w->installEventFilter(this);
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The form control a watched object belongs to (an editable combo box
    // for its line edit).
    QWidget *owner(QObject *watched) const
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && qobject_cast<QComboBox *>(w->parentWidget()))
            return w->parentWidget();
        return w;
    }
    bool keyPress(QWidget *control, QKeyEvent *key);
    bool mousePress(QWidget *control, QWidget *receiver, QMouseEvent *press);
    void focusIn(QWidget *control);
    void focusOut(QWidget *control, QFocusEvent *focus);
    void settleDateText(QWidget *control, Qt::FocusReason reason);

    Main &m;
};

// Text dragged over any control of the main window: the drag goes to the
// control under the pointer, so the whole application is watched. It only
// looks; the drag goes on as if it had not been seen.
class DragWatch : public QObject
{
public:
    explicit DragWatch(Main *main) : QObject(main), m(*main) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (Main::instance() == &m && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && w->window() == &m) {
                const auto *drag = static_cast<QDragMoveEvent *>(event);
                const QPoint at = m.Surface->mapFromGlobal(w->mapToGlobal(drag->position().toPoint()));
                m.Event_DragOver(at.x(), at.y(), drag->mimeData());
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Main &m;
};

bool EditFieldsHub::eventFilter(QObject *watched, QEvent *event)
{
    // The window's controls send their last focus and hide events while the
    // window is being destroyed: its handlers must not see them.
    if (Main::instance() != &m)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (QWidget *control = owner(watched))
            return keyPress(control, static_cast<QKeyEvent *>(event));
        return false;
    case QEvent::MouseButtonPress:
        if (QWidget *control = owner(watched); control && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            return mousePress(control, static_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event));
        return false;
    case QEvent::FocusIn:
        if (QWidget *control = owner(watched))
            focusIn(control);
        return false;
    case QEvent::FocusOut:
        if (QWidget *control = owner(watched))
            focusOut(control, static_cast<QFocusEvent *>(event));
        return false;
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (watched == m.TextAreaDetail->viewport()) {
            const QPoint at = wheel->position().toPoint();
            m.TextAreaDetail_MouseWheel(at.x(), at.y(), 0, -wheel->angleDelta().y() / 120);
            return false;
        }
        // The note's own handling ends here: what it leaves does not reach the form.
        if (watched == m.TextAreaDetail)
            return true;
        // The pop-ups of the form do not step through their rows under the
        // wheel: it scrolls the form as it does over every other field.
        if (auto *combo = qobject_cast<QComboBox *>(owner(watched))) {
            const QPointF at = combo->mapTo(m.CanvasScroll, wheel->position().toPoint());
            QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                                  wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted());
            QCoreApplication::sendEvent(m.CanvasScroll, &forwarded);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool EditFieldsHub::keyPress(QWidget *control, QKeyEvent *key)
{
    // Shortcuts (copy, paste, select all) are not typed keys.
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return false;
    const QString text = BVListBox::keyText(key->key(), key->modifiers(), key->text());
    if (text.isEmpty())
        return false;
    if (control == m.FieldDate)
        return m.FieldDate_KeyDown(text);
    if (control == m.FieldDate2)
        return m.FieldDate2_KeyDown(text);
    if (control == m.FieldDateContract)
        return m.FieldDateContract_KeyDown(text);
    if (control == m.FieldAmount)
        return m.FieldAmount_KeyDown(text);
    return false;
}

bool EditFieldsHub::mousePress(QWidget *control, QWidget *receiver, QMouseEvent *press)
{
    const QPoint at = receiver == control ? press->position().toPoint()
                                          : receiver->mapTo(control, press->position().toPoint());
    if (control == m.FieldDate)
        return m.FieldDate_MouseDown(at.x(), at.y());
    if (control == m.FieldDate2)
        return m.FieldDate2_MouseDown(at.x(), at.y());
    if (control == m.FieldDateContract)
        return m.FieldDateContract_MouseDown(at.x(), at.y());
    if (control == m.FieldWarranty)
        return m.FieldWarranty_MouseDown(at.x(), at.y());
    return false;
}

void EditFieldsHub::focusIn(QWidget *control)
{
    if (control == m.FieldDate)
        m.FieldDate_GotFocus();
    else if (control == m.FieldDate2)
        m.FieldDate2_GotFocus();
    else if (control == m.FieldDateContract)
        m.FieldDateContract_GotFocus();
    else if (control == m.FieldAmount)
        m.FieldAmount_GotFocus();
    else if (control == m.FieldWarranty)
        m.FieldWarranty_GotFocus();
    else if (control == m.TextAreaDetail)
        m.TextAreaDetail_GotFocus();
}

void EditFieldsHub::focusOut(QWidget *control, QFocusEvent *focus)
{
    // A combo box hands its focus to its own line edit and back: not a leave.
    if (QApplication::focusWidget() && control->isAncestorOf(QApplication::focusWidget()))
        return;
    settleDateText(control, focus->reason());
    if (control == m.FieldDate)
        m.FieldDate_LostFocus(focus->reason());
    else if (control == m.FieldDateContract)
        m.FieldDateContract_LostFocus(focus->reason());
    else if (control == m.TextAreaDetail)
        m.TextAreaDetail_LostFocus();
}

EditFieldsHub *hub(Main &m)
{
    return m.findChild<EditFieldsHub *>(EditFieldsHub::name(), Qt::FindDirectChildrenOnly);
}

QString dateSeparator(const Main &m)
{
    return m.dateSep.isEmpty() ? BVModule::GetDateSep() : m.dateSep;
}

// The user is typing in the field: it or its line edit holds the focus.
bool beingEdited(const QComboBox *field)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == field || field->isAncestorOf(focus));
}

// Rule of every text change of a date field: the text read as a date, the
// check mark, the field's form written back where the text holds no
// separator, the save check and the unsaved mark.
void dateTextChanged(Main &m, const DateField &spec)
{
    QComboBox *field = m.*spec.field;
    const FieldRules::DateText read =
        FieldRules::readDateField(field->currentText(), dateSeparator(m), beingEdited(field));
    m.*spec.date = read.date;
    (m.*spec.mark)->setVisible(read.date.isValid());
    if (!read.rewrite.isEmpty()) {
        // Runs this rule once more, on a text that now holds the separator.
        field->setEditText(read.rewrite);
        return;
    }
    m.SubSaveCheckEnable();
    m.DataNotSaved = true;
}

// A text left waiting while it could still grow ("14.03.20") takes its
// form once the user moves on. Switching to another window or opening the
// calendar is no moving on.
void dateSettled(Main &m, const DateField &spec, Qt::FocusReason reason)
{
    QComboBox *field = m.*spec.field;
    if (!field->isVisible() || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    const FieldRules::DateText read = FieldRules::readDateField(field->currentText(), dateSeparator(m), false);
    if (!read.rewrite.isEmpty())
        field->setEditText(read.rewrite);
}

void EditFieldsHub::settleDateText(QWidget *control, Qt::FocusReason reason)
{
    for (const DateField *spec : {&InvoiceField, &InvoiceField2, &ContractField}) {
        if (control == m.*spec->field)
            dateSettled(m, *spec, reason);
    }
}

bool dateKeyDown(const QString &key)
{
    if (FieldRules::dateKeyPasses(key))
        return false;
    Beep::sound();
    return true;
}

void dateLeft(Main &m, const DateField &spec, Qt::FocusReason reason)
{
    QComboBox *field = m.*spec.field;
    // A form being hidden (another page shown) is not left by the user.
    if (!field->isVisible())
        return;
    const bool mouseDown = QGuiApplication::mouseButtons() != Qt::NoButton;
    if (!FieldRules::fillsTodayOnLeave(field->currentText(), mouseDown, reason))
        return;
    m.*spec.date = QDate::currentDate();
    field->setEditText(Forms::fieldDate(m.*spec.date));
}

void placeSuggestionsUnder(Main &m, QWidget *field)
{
    m.BVSearchResult1->setGeometry(field->x() - 5, field->y() + field->height(), field->width() + 10,
                                   m.BVSearchResult1->height());
}

// Opens the calendar under the field's button and takes a picked day. The
// calendar is a pop-up: while it waits every press goes to it, and a press
// beyond it closes it without a pick.
void openCalendar(Main &m, const DateField &spec)
{
    QComboBox *field = m.*spec.field;
    const QRect at = m.windowRect(field);
    const QDate picked = m.BVCalender1->PopUp(m.*spec.date, at.left() + at.width() - 10, at.top() + at.height(),
                                              spec.arrowPos, spec.tag);
    if (picked.isValid()) {
        m.*spec.date = picked;
        field->setEditText(Forms::fieldDate(picked));
    }
}

bool dateMouseDown(Main &m, const DateField &spec, int x, int y)
{
    leaveTagField(m);
    m.BVSearchResult1->Hide();
    QComboBox *field = m.*spec.field;
    if (!FieldRules::inButtonZone(x, y, field->width(), field->height()))
        return false;
    // Open for this field already (fading out): the press opens nothing.
    if (m.BVCalender1->isVisible() && m.BVCalender1->Tag == spec.tag)
        return true;
    openCalendar(m, spec);
    return true;
}

bool anyIntakeRowTicked(Main &m)
{
    for (int i = 0; i < m.ListScan->topLevelItemCount(); ++i) {
        if (m.ListScan->topLevelItem(i)->checkState(0) == Qt::Checked)
            return true;
    }
    return false;
}

FieldRules::SaveBadges saveBadges(Main &m)
{
    return FieldRules::saveBadges(m.FieldCompany->text(), m.FieldReference->text(), m.InvoiceDate.isValid(),
                                  m.PopupContract->currentIndex(), m.ContractDate.isValid(), anyIntakeRowTicked(m));
}

// The amount's mark: its text and the echo beside it turn red while the
// text cannot be read as one amount.
void markAmount(Main &m, bool unreadable)
{
    const QColor red(200, 0, 0);
    QPalette field = m.FieldAmount->palette();
    field.setColor(QPalette::Text, unreadable ? red : QApplication::palette(m.FieldAmount).color(QPalette::Text));
    m.FieldAmount->setPalette(field);
    QPalette echo = m.LabelAmount->palette();
    echo.setColor(QPalette::WindowText, unreadable ? red : QColor(Qt::black));
    m.LabelAmount->setPalette(echo);
}

void drawBadge(QPainter &g, bool ok)
{
    BVModule::DrawRetina(g, ok ? Pictures::IcCheck() : Pictures::IcDel(), 0, 0);
}

} // namespace

void Main::SubConnectEditFields()
{
    if (hub(*this))
        return;
    auto *filter = new EditFieldsHub(this);
    for (QWidget *w : std::initializer_list<QWidget *>{FieldDate, FieldDate2, FieldDateContract, FieldAmount,
                                                       FieldWarranty, TextAreaDetail, TextAreaDetail->viewport()})
        filter->watch(w);
    for (QComboBox *combo : CanvasScroll->findChildren<QComboBox *>())
        filter->watch(combo);
    qApp->installEventFilter(new DragWatch(this));

    connect(FieldDate, &QComboBox::editTextChanged, this, &Main::FieldDate_TextChanged);
    connect(FieldDate2, &QComboBox::editTextChanged, this, &Main::FieldDate2_TextChanged);
    connect(FieldDateContract, &QComboBox::editTextChanged, this, &Main::FieldDateContract_TextChanged);
    connect(FieldAmount, &QLineEdit::textChanged, this, &Main::FieldAmount_TextChange);
    connect(PopupContract, &QComboBox::currentIndexChanged, this, &Main::PopupContract_Change);
    connect(PopupType, &QComboBox::currentIndexChanged, this, &Main::PopupType_Change);
    connect(CheckWarranty, &QCheckBox::toggled, this, &Main::CheckWarranty_Action);
    connect(FieldWarranty, &QComboBox::editTextChanged, this, &Main::FieldWarranty_TextChanged);
    connect(TextAreaDetail, &QPlainTextEdit::textChanged, this, &Main::TextAreaDetail_TextChange);
    connect(ScrollAdd, &QScrollBar::valueChanged, this, &Main::ScrollAdd_ValueChanged);
    CanvasScroll->MouseWheel = [this](int x, int y, int deltaX, int deltaY) {
        return CanvasScroll_MouseWheel(x, y, deltaX, deltaY);
    };

    connect(CanvasAddTitle, &Canvas::Paint, this, &Main::CanvasAddTitle_Paint);
    connect(CanvasLineDetail, &Canvas::Paint, this, &Main::CanvasLineDetail_Paint);
    connect(CanvasFloppy, &Canvas::Paint, this, &Main::CanvasFloppy_Paint);
    connect(CanvasFloppy, &Canvas::MouseEnter, this, &Main::CanvasFloppy_MouseEnter);
    connect(CanvasFloppy, &Canvas::MouseExit, this, &Main::CanvasFloppy_MouseExit);
    connect(CanvasSaveInfo, &Canvas::Paint, this, &Main::CanvasSaveInfo_Paint);
    connect(CanvasSaveInfo1, &Canvas::Paint, this, &Main::CanvasSaveInfo1_Paint);
    connect(CanvasSaveInfo2, &Canvas::Paint, this, &Main::CanvasSaveInfo2_Paint);
    connect(CanvasSaveInfo3, &Canvas::Paint, this, &Main::CanvasSaveInfo3_Paint);
    connect(CanvasSaveInfo4, &Canvas::Paint, this, &Main::CanvasSaveInfo4_Paint);
    connect(CanvasFondAdd, &Canvas::Paint, this, &Main::CanvasFondAdd_Paint);
    connect(ButtonAddClose, &Button::Paint, this, &Main::ButtonAddClose_Paint);
    // The document bar names the selected file.
    connect(ListScan, &QTreeWidget::itemSelectionChanged, CanvasFondAdd, qOverload<>(&QWidget::update));

    connect(LabelCompany, &BVEditLabel::Action, this, &Main::LabelCompany_Action);
    connect(LabelReference, &BVEditLabel::Action, this, &Main::LabelReference_Action);
    connect(LabelCategory, &BVEditLabel::Action, this, &Main::LabelCategory_Action);
    connect(LabelDate, &BVEditLabel::Action, this, &Main::LabelDate_Action);
    connect(LabelDate2, &BVEditLabel::Action, this, &Main::LabelDate2_Action);
    for (BVEditLabel *caption : {LabelTyp, LabelCategory, LabelTags, LabelCompany, LabelReference, LabelDate,
                                 LabelDate2, LabelAmount2, LabelIsWarranty, LabelIsWarranty2, LabelDetail})
        connect(caption, &BVEditLabel::Edit, this, &Main::BVEditLabel_Edit);

    CanvasSaveInfo_Open();
    PopupContract_Open();
}

// ---------------------------------------------------------------------------
// Date fields

void Main::FieldDate_GotFocus()
{
    leaveTagField(*this);
    placeSuggestionsUnder(*this, FieldDate);
    BVSearchResult1->Hide();
    editorState->FieldType = QStringLiteral("Date");
}

void Main::FieldDate2_GotFocus()
{
    leaveTagField(*this);
    placeSuggestionsUnder(*this, FieldDate2);
    BVSearchResult1->Hide();
    editorState->FieldType = QStringLiteral("Date2");
}

void Main::FieldDateContract_GotFocus()
{
    leaveTagField(*this);
    BVSearchResult1->Hide();
}

void Main::FieldDate_LostFocus(Qt::FocusReason reason) { dateLeft(*this, InvoiceField, reason); }

void Main::FieldDateContract_LostFocus(Qt::FocusReason reason) { dateLeft(*this, ContractField, reason); }

bool Main::FieldDate_KeyDown(const QString &key) { return dateKeyDown(key); }

bool Main::FieldDate2_KeyDown(const QString &key) { return dateKeyDown(key); }

bool Main::FieldDateContract_KeyDown(const QString &key) { return dateKeyDown(key); }

void Main::FieldDate_TextChanged() { dateTextChanged(*this, InvoiceField); }

void Main::FieldDate2_TextChanged() { dateTextChanged(*this, InvoiceField2); }

void Main::FieldDateContract_TextChanged() { dateTextChanged(*this, ContractField); }

bool Main::FieldDate_MouseDown(int x, int y) { return dateMouseDown(*this, InvoiceField, x, y); }

bool Main::FieldDate2_MouseDown(int x, int y) { return dateMouseDown(*this, InvoiceField2, x, y); }

bool Main::FieldDateContract_MouseDown(int x, int y) { return dateMouseDown(*this, ContractField, x, y); }

// ---------------------------------------------------------------------------
// Amount

void Main::FieldAmount_GotFocus()
{
    leaveTagField(*this);
    BVSearchResult1->Hide();
}

bool Main::FieldAmount_KeyDown(const QString &key)
{
    if (!FieldRules::amountKeyPasses(key)) {
        Beep::sound();
        return true;
    }
    const int start = FieldAmount->hasSelectedText() ? FieldAmount->selectionStart() : FieldAmount->cursorPosition();
    const FieldRules::SignKey sign =
        FieldRules::signKey(FieldAmount->text(), start, int(FieldAmount->selectedText().size()), key);
    if (sign.changed) {
        FieldAmount->setText(sign.text);
        FieldAmount->setCursorPosition(sign.caret);
    }
    return sign.consumed;
}

void Main::FieldAmount_TextChange()
{
    // The save check does not depend on the amount; an amount that cannot be
    // read is marked here, and Save refuses it with a message.
    const FieldRules::AmountEcho echo = FieldRules::amountEcho(FieldAmount->text());
    LabelAmount->setText(echo.text);
    markAmount(*this, !echo.readable);
    DataNotSaved = true;
}

// ---------------------------------------------------------------------------
// Contract state

void Main::PopupContract_Open()
{
    if (PopupContract->count() == 0) {
        PopupContract->addItems({Languages::text(Languages::Cons_NO), Languages::text(Languages::Cons_Ongoing),
                                 Languages::text(Languages::Cons_OngoingUntil),
                                 Languages::text(Languages::Cons_ToCancel),
                                 Languages::text(Languages::Cons_ExpiredOn)});
    }
    PopupContract->setCurrentIndex(0);
    PopupContract_Change();
}

void Main::PopupContract_Change()
{
    if (PopupContract->currentIndex() > 1) {
        FieldDateContract->show();
        // The contract date is read anew, as if its text had been typed again.
        FieldDateContract_TextChanged();
    } else {
        // The hidden field keeps its text and date for a return to a dated state.
        FieldDateContract->hide();
        DateContractOK->hide();
    }
    SubSaveCheckEnable();
}

// ---------------------------------------------------------------------------
// Folder pop-up

void Main::PopupType_Change()
{
    const QString tag = PopupType->currentData().toString();
    const QString kind = FolderPopup::tagField(tag, 1);
    if (kind.compare(QLatin1String("SelFolder"), Qt::CaseInsensitive) == 0) {
        DocType = FolderPopup::tagField(tag, 2);
        if (Var_Color.contains(DocType))
            DocColor = Var_Color.value(DocType);
        CanvasAddTitle->update();
        CanvasPicImport->update();
        CheckWarranty->setChecked(false);
        TypeChanged = true;
    } else if (kind.compare(QLatin1String("AddNew"), Qt::CaseInsensitive) == 0) {
        // The folder window opens after this handler has returned.
        TimerOpenWinAddFolder->setSingleShot(true);
        TimerOpenWinAddFolder->start();
    }
    TextTitle->setText(RecordEdit ? Languages::text(Languages::Cons_Edit)
                                  : Languages::text(Languages::Cons_AddIn) + QLatin1Char(' ') + SubFolderText(DocType));
    DataNotSaved = true;
}

// ---------------------------------------------------------------------------
// Warranty

void Main::CheckWarranty_Action()
{
    const bool ticked = CheckWarranty->isChecked();
    FieldWarranty->setEnabled(ticked);
    LabelMonth->setEnabled(ticked);
    if (ticked)
        FieldWarranty->setFocus(Qt::OtherFocusReason);
}

void Main::FieldWarranty_GotFocus()
{
    leaveTagField(*this);
    BVSearchResult1->Hide();
}

bool Main::FieldWarranty_MouseDown(int x, int)
{
    if (!FieldWarranty->isEnabled() || x <= FieldWarranty->width() - 20)
        return false;
    QMenu menu(this);
    for (const FieldRules::DurationEntry &entry : FieldRules::warrantyMenu()) {
        if (entry.months < 0)
            menu.addSeparator();
        else
            menu.addAction(entry.caption)->setData(entry.months);
    }
    const QRect field = windowRect(FieldWarranty);
    const QPoint at = Surface->mapToGlobal(QPoint(field.left() + field.width() - 12, field.top() - 225));
    if (const QAction *chosen = menu.exec(at)) {
        FieldWarranty->setEditText(QString::number(chosen->data().toInt()));
        SubLabelMonth();
        DataNotSaved = true;
    }
    FieldWarranty->setFocus(Qt::OtherFocusReason);
    return true;
}

void Main::FieldWarranty_TextChanged() { SubLabelMonth(); }

// ---------------------------------------------------------------------------
// Detail note

void Main::SubCheckDetailURL()
{
    DetailLinks::enable(TextAreaDetail);
    DetailLinks::check(TextAreaDetail);
}

void Main::TextAreaDetail_TextChange()
{
    const int wanted = FieldRules::detailHeight(TextAreaDetail->toPlainText());
    if (TextAreaDetail->height() != wanted) {
        TextAreaDetail->resize(TextAreaDetail->width(), wanted);
        SubResize();
    }
    DataNotSaved = true;
}

void Main::TextAreaDetail_GotFocus()
{
    BVSearchResult1->Hide();
    editorState->TextAreaDetailHasFocus = true;
}

void Main::TextAreaDetail_LostFocus() { editorState->TextAreaDetailHasFocus = false; }

bool Main::TextAreaDetail_MouseWheel(int, int, int, int deltaY)
{
    if (!editorState->TextAreaDetailHasFocus && !BVCalender1->isVisible() && ScrollAdd->isVisible())
        ScrollAdd->setValue(ScrollAdd->value() + deltaY);
    return false;
}

// ---------------------------------------------------------------------------
// Scrolling

void Main::ScrollAdd_ValueChanged()
{
    const qint64 offset = 8 * qint64(ScrollAdd->value());
    CanvasScroll->scroll(0, int(editorState->ScrollPos - offset));
    editorState->ScrollPos = offset;
    CanvasScroll->update();
}

bool Main::CanvasScroll_MouseWheel(int, int, int, int deltaY)
{
    if (BVCalender1->isVisible())
        return true;
    if (ScrollAdd->isHidden())
        return false;
    ScrollAdd->setValue(ScrollAdd->value() + deltaY);
    return false;
}

// ---------------------------------------------------------------------------
// Drawing of the add page

void Main::CanvasAddTitle_Paint(QPainter &g)
{
    // Built anew at every paint: the folder's outline in its colour.
    BVModule::DrawRetina(g, Pictures::tinted(Pictures::PicFolder(), DocColor, Pictures::PicColorMask(), true), 0, 0);
}

void Main::CanvasLineDetail_Paint(QPainter &g)
{
    const int w = CanvasLineDetail->width();
    const int h = CanvasLineDetail->height();
    g.fillRect(0, 0, w, h, RoundRectangleAdd->fillColor());
    g.setPen(RoundRectangleAdd->borderColor());
    g.drawLine(0, h - 1, w, h - 1);
}

void Main::CanvasFloppy_Paint(QPainter &g)
{
    g.fillRect(CanvasFloppy->rect(), RoundRectangleSave->fillColor());
    BVModule::DrawRetina(g, CanvasFloppy->backdrop(), 0, 0);
}

void Main::CanvasFloppy_MouseEnter()
{
    if (!ButtonSave->isEnabled()) {
        CanvasSaveInfo->raise();
        CanvasSaveInfo->show();
    }
}

void Main::CanvasFloppy_MouseExit() { CanvasSaveInfo->hide(); }

void Main::CanvasSaveInfo_Open() { CanvasSaveInfo->setBackdrop(QImage()); }

void Main::CanvasSaveInfo_Paint(QPainter &g) { BVModule::DrawRetina(g, Pictures::PicSaveInfo(), 0, 0); }

void Main::CanvasSaveInfo1_Paint(QPainter &g) { drawBadge(g, saveBadges(*this).company); }

void Main::CanvasSaveInfo2_Paint(QPainter &g) { drawBadge(g, saveBadges(*this).reference); }

void Main::CanvasSaveInfo3_Paint(QPainter &g) { drawBadge(g, saveBadges(*this).date); }

void Main::CanvasSaveInfo4_Paint(QPainter &g) { drawBadge(g, saveBadges(*this).files); }

void Main::CanvasFondAdd_Paint(QPainter &g)
{
    const int w = CanvasFondAdd->width();
    const int h = CanvasFondAdd->height();
    g.fillRect(0, 0, w, h, QColor(62, 62, 62));
    g.setPen(QColor(92, 92, 92));
    g.drawLine(0, 1, w, 1);
    g.setPen(QColor(32, 32, 32));
    g.drawLine(0, 0, w, 0);
    g.drawLine(0, h - 1, w, h - 1);

    const QList<QTreeWidgetItem *> selected = ListScan->selectedItems();
    if (selected.isEmpty())
        return;
    const QString name = selected.first()->text(0);
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    g.setFont(font);
    const QFontMetrics metrics(font);
    const FieldRules::NameBar bar = FieldRules::nameBar(w, metrics.horizontalAdvance(name));
    const QString shown = metrics.elidedText(name, Qt::ElideRight, bar.width);
    g.setPen(Qt::black);
    g.drawText(bar.x, 18, shown);
    g.setPen(Qt::white);
    g.drawText(bar.x, 17, shown);
}

void Main::ButtonAddClose_Paint(QPainter *g) { drawCloseButton(*ButtonAddClose, *g); }

// ---------------------------------------------------------------------------
// Text dragged over the form

void Main::Event_DragOver(int x, int y, const QMimeData *item)
{
    if (MainPage->Value() != 2)
        return;
    // A drag of files also offers their names as text: it is no text.
    if (!item || !item->hasText() || item->hasUrls())
        return;
    FieldRules::DragForm form;
    form.category = windowRect(FieldCategory);
    form.company = windowRect(FieldCompany);
    form.reference = windowRect(FieldReference);
    form.date = windowRect(FieldDate);
    form.amount = windowRect(FieldAmount);
    form.warranty = windowRect(FieldWarranty);
    form.dateContract = windowRect(FieldDateContract);
    form.detail = windowRect(TextAreaDetail);
    form.warrantyVisible = !FieldWarranty->isHidden();
    form.dateContractVisible = !FieldDateContract->isHidden();
    const bool numeric = FieldRules::isNumericText(item->text());

    QWidget *target = ListScan;
    switch (FieldRules::dragTarget(form, x, y, numeric)) {
    case FieldRules::DragTarget::Category: target = FieldCategory; break;
    case FieldRules::DragTarget::Company: target = FieldCompany; break;
    case FieldRules::DragTarget::Reference: target = FieldReference; break;
    case FieldRules::DragTarget::Date: target = FieldDate; break;
    case FieldRules::DragTarget::Amount: target = FieldAmount; break;
    case FieldRules::DragTarget::Warranty: target = FieldWarranty; break;
    case FieldRules::DragTarget::DateContract: target = FieldDateContract; break;
    case FieldRules::DragTarget::Detail: target = TextAreaDetail; break;
    case FieldRules::DragTarget::IntakeList: break;
    }
    // The pointer moved the focus: an empty date field left so stays empty.
    target->setFocus(Qt::MouseFocusReason);
}

// ---------------------------------------------------------------------------
// Field captions

void Main::LabelCompany_Action()
{
    Var_Company = LabelCompany->Value();
    SubDBSaveLabel();
}

void Main::LabelReference_Action()
{
    Var_Reference = LabelReference->Value();
    SubDBSaveLabel();
}

void Main::LabelCategory_Action()
{
    Var_Category = LabelCategory->Value();
    SubDBSaveLabel();
}

void Main::LabelDate_Action()
{
    Var_Date = LabelDate->Value();
    SubDBSaveLabel();
}

void Main::LabelDate2_Action()
{
    Var_Date2 = LabelDate2->Value();
    SubDBSaveLabel();
}

void Main::BVEditLabel_Edit()
{
    BVSearchResult1->Hide();
    BVRename1->setVisible(false);
}
