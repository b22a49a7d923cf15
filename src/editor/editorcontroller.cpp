// The editor controller's part of the add/edit form's fields: the three date
// fields, the amount, the contract state, the folder pop-up, the warranty
// row, the detail note, the form's scrolling, the add page's drawing, text
// dragged over the form and the field captions.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
#include <QWheelEvent>

#include "editor/detaillinks.h"
#include "app/bvmodule.h"
#include "doclist/labelsstore.h"
#include "app/forms.h"
#include "editor/bvcalender.h"
#include "editor/bveditlabel.h"
#include "editor/editorstate.h"
#include "archive/readworker.h"
#include "archive/worker.h"
#include "editor/fieldrules.h"
#include "editor/formsave.h"
#include "editor/recordform.h"
#include "app/settings.h"
#include "kit/button.h"
#include "kit/bvswitch.h"
#include "kit/keytext.h"
#include "kit/menubutton.h"
#include "kit/bvmodule_draw.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "kit/retinacanvas.h"
#include "kit/canvas.h"
#include "editor/editorcontroller.h"
#include "editor/editorsteps.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "platform/beep.h"
#include "doclist/doclistport.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"
#include "intake/intakeport.h"
#include "preferences/preferencesport.h"
#include "navigation/navigationport.h"

namespace {

// What differs between the three date fields.
struct DateField
{
    // Pointer to the combo box member of EditorControls; with it one routine serves all three date
    // fields through m.ui.*spec.field.
    QComboBox *EditorControls::*field;
    // Pointer to the EditorState member that holds this field's date as last read from its text or
    // picked in the calendar.
    QDate EditorState::*date;
    // Pointer to the check-mark canvas beside the field, shown only while the field's text reads
    // as a valid date.
    RetinaCanvas *EditorControls::*mark;
    // Handed to the calendar's PopUp and compared with BVCalender1->Tag in dateMouseDown; the
    // three entries use 1, 2 and 3, so an open calendar tells which field it belongs to.
    int tag;
    // Handed unchanged to the calendar's PopUp as its arrow position: 35 for both invoice fields,
    // 75 for the contract field.
    int arrowPos;
};

// The three specs differ only in their members; every date handler takes one of them, so a change
// to the shared date rule is made once.
constexpr DateField InvoiceField{&EditorControls::FieldDate, &EditorState::InvoiceDate, &EditorControls::DateInvoiceOK, 1, 35};
constexpr DateField InvoiceField2{&EditorControls::FieldDate2, &EditorState::InvoiceDate2, &EditorControls::DateInvoiceOK2, 2, 35};
constexpr DateField ContractField{&EditorControls::FieldDateContract, &EditorState::ContractDate, &EditorControls::DateContractOK, 3, 75};

} // namespace

// The one filter that hands the fields' keys, presses, focus changes and
// wheel turns to the editor controller's handlers.
class EditorController::FieldsHub : public QObject
{
public:
    // Parented to the controller so Qt deletes the hub with it; the fixed object name lets
    // SubConnectEditFields find an existing hub and not install a second one.
    explicit FieldsHub(EditorController *main) : QObject(main), m(*main) { setObjectName(name()); }
    static QString name() { return QStringLiteral("EditFieldsHub"); }

    // Also filters an editable combo box's line edit, because typed keys and clicks inside such a
    // combo reach the line edit, not the combo; owner() maps them back to the combo.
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
        // The note's viewport has a QPlainTextEdit as parent, not a combo box, so for it this
        // returns the viewport itself.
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

    // A reference is enough: the hub is a child of the controller and cannot outlive it.
    EditorController &m;
};

namespace {

} // namespace

bool EditorController::FieldsHub::eventFilter(QObject *watched, QEvent *event)
{
    // Once the controller is ending, every event passes on unhandled, so no handler runs against a
    // form being torn down.
    if (m.ending())
        return false;
    // Returning true eats the event; false lets it reach the watched object as usual.
    switch (event->type()) {
    case QEvent::KeyPress:
        // Key presses are handed on only when a watched control owns the receiver; keyPress
        // decides whether the key is swallowed.
        if (QWidget *control = owner(watched))
            return keyPress(control, static_cast<QKeyEvent *>(event));
        return false;
    case QEvent::MouseButtonPress:
        // Only left presses are looked at; the receiver is passed as well so the point can be
        // mapped into the combo box's own coordinates.
        if (QWidget *control = owner(watched); control && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            return mousePress(control, static_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event));
        return false;
    case QEvent::FocusIn:
        // Focus changes are only observed: both branches return false so the widgets still get
        // their focus events.
        if (QWidget *control = owner(watched))
            focusIn(control);
        return false;
    case QEvent::FocusOut:
        if (QWidget *control = owner(watched))
            focusOut(control, static_cast<QFocusEvent *>(event));
        return false;
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // One wheel notch is 120 in angleDelta and the sign is flipped, so a notch down
        // (angleDelta.y = -120) gives deltaY 1, one scroll-bar step, 8 pixels of form. Returning
        // false lets the note scroll its own text too.
        if (watched == m.ui.TextAreaDetail->viewport()) {
            const QPoint at = wheel->position().toPoint();
            m.TextAreaDetail_MouseWheel(at.x(), at.y(), 0, -wheel->angleDelta().y() / 120);
            return false;
        }
        // The note's own handling ends here: what it leaves does not reach the form.
        if (watched == m.ui.TextAreaDetail)
            return true;
        // The pop-ups of the form do not step through their rows under the
        // wheel: it scrolls the form as it does over every other field.
        if (auto *combo = qobject_cast<QComboBox *>(owner(watched))) {
            // The point is mapped into CanvasScroll's coordinates and a copy of the event is sent
            // there at once; returning true keeps the combo box from changing its current row.
            const QPointF at = combo->mapTo(m.ui.CanvasScroll, wheel->position().toPoint());
            QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                                  wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted());
            QCoreApplication::sendEvent(m.ui.CanvasScroll, &forwarded);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool EditorController::FieldsHub::keyPress(QWidget *control, QKeyEvent *key)
{
    // Shortcuts (copy, paste, select all) are not typed keys.
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return false;
    // Turns the key into the text it would type; keys that yield none are left to the control
    // untouched.
    const QString text = KeyText::of(key->key(), key->modifiers(), key->text());
    if (text.isEmpty())
        return false;
    // Only the three date fields and the amount filter typed keys; a true result swallows the key
    // so it never reaches the field.
    if (control == m.ui.FieldDate)
        return m.FieldDate_KeyDown(text);
    if (control == m.ui.FieldDate2)
        return m.FieldDate2_KeyDown(text);
    if (control == m.ui.FieldDateContract)
        return m.FieldDateContract_KeyDown(text);
    if (control == m.ui.FieldAmount)
        return m.FieldAmount_KeyDown(text);
    return false;
}

bool EditorController::FieldsHub::mousePress(QWidget *control, QWidget *receiver, QMouseEvent *press)
{
    // A press on a combo's line edit arrives in line-edit coordinates; mapping to the combo makes
    // x and y match the combo's width, against which the button zones are measured.
    const QPoint at = receiver == control ? press->position().toPoint()
                                          : receiver->mapTo(control, press->position().toPoint());
    if (control == m.ui.FieldDate)
        return m.FieldDate_MouseDown(at.x(), at.y());
    if (control == m.ui.FieldDate2)
        return m.FieldDate2_MouseDown(at.x(), at.y());
    if (control == m.ui.FieldDateContract)
        return m.FieldDateContract_MouseDown(at.x(), at.y());
    // The warranty field reacts only to presses, in its arrow area; its typed keys are not
    // filtered.
    if (control == m.ui.FieldWarranty)
        return m.FieldWarranty_MouseDown(at.x(), at.y());
    return false;
}

void EditorController::FieldsHub::focusIn(QWidget *control)
{
    // Each control gets its own focus handler; controls without one are ignored.
    if (control == m.ui.FieldDate)
        m.FieldDate_GotFocus();
    else if (control == m.ui.FieldDate2)
        m.FieldDate2_GotFocus();
    else if (control == m.ui.FieldDateContract)
        m.FieldDateContract_GotFocus();
    else if (control == m.ui.FieldAmount)
        m.FieldAmount_GotFocus();
    else if (control == m.ui.FieldWarranty)
        m.FieldWarranty_GotFocus();
    else if (control == m.ui.TextAreaDetail)
        m.TextAreaDetail_GotFocus();
}

void EditorController::FieldsHub::focusOut(QWidget *control, QFocusEvent *focus)
{
    // A combo box hands its focus to its own line edit and back: not a leave.
    if (m.shell.focusWithin(control))
        return;
    // The text is settled before the leave handlers run: the rewrite fires editTextChanged, so the
    // state's date is up to date when dateLeft reads the field.
    settleDateText(control, focus->reason());
    if (control == m.ui.FieldDate)
        m.FieldDate_LostFocus(focus->reason());
    else if (control == m.ui.FieldDateContract)
        m.FieldDateContract_LostFocus(focus->reason());
    else if (control == m.ui.TextAreaDetail)
        m.TextAreaDetail_LostFocus();
}

namespace {

QString dateSeparator(const EditorController &m)
{
    // The state's separator is used when set; an empty one falls back to the separator BVModule
    // reports.
    return m.editorState().dateSep.isEmpty() ? BVModule::GetDateSep() : m.editorState().dateSep;
}

// The user is typing in the field: it or its line edit holds the focus.
bool beingEdited(const EditorController &m, const QComboBox *field)
{
    // Counts a focus held by the combo's line edit as well as by the combo itself.
    return m.shell.focusWithin(field);
}

// Rule of every text change of a date field: the text read as a date, the
// check mark, the field's form written back where the text holds no
// separator, the save check and the unsaved mark.
void dateTextChanged(EditorController &m, const DateField &spec)
{
    // Every edit, typed or written by code, passes through here via editTextChanged.
    QComboBox *field = m.ui.*spec.field;
    // While the user is typing, readDateField may leave a short text waiting instead of rewriting
    // it at once.
    const FieldRules::DateText read =
        FieldRules::readDateField(field->currentText(), dateSeparator(m), beingEdited(m, field));
    // An unreadable text stores an invalid date, which hides the check mark and counts as no date
    // in the save badges.
    EditorSteps::state(m).*spec.date = read.date;
    (m.ui.*spec.mark)->setVisible(read.date.isValid());
    // Returning after the rewrite leaves the save check and unsaved mark to the nested run caused
    // by setEditText, so they happen once per change.
    if (!read.rewrite.isEmpty()) {
        // Runs this rule once more, on a text that now holds the separator.
        field->setEditText(read.rewrite);
        return;
    }
    m.SubSaveCheckEnable();
    EditorSteps::state(m).DataNotSaved = true;
}

// A text left waiting while it could still grow ("14.03.20") takes its
// form once the user moves on. Switching to another window or opening the
// calendar is no moving on.
void dateSettled(EditorController &m, const DateField &spec, Qt::FocusReason reason)
{
    // A hidden field or a focus lost to another window or to a pop-up such as the calendar leaves
    // the text as it is.
    QComboBox *field = m.ui.*spec.field;
    if (!field->isVisible() || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    // Read with editing false, so a text that would wait while being typed gets its full form now.
    const FieldRules::DateText read = FieldRules::readDateField(field->currentText(), dateSeparator(m), false);
    // setEditText fires editTextChanged, so dateTextChanged stores the date of the rewritten text.
    if (!read.rewrite.isEmpty())
        field->setEditText(read.rewrite);
}

} // namespace

void EditorController::FieldsHub::settleDateText(QWidget *control, Qt::FocusReason reason)
{
    // The control matches at most one spec; any other control passes through without effect.
    for (const DateField *spec : {&InvoiceField, &InvoiceField2, &ContractField}) {
        if (control == m.ui.*spec->field)
            dateSettled(m, *spec, reason);
    }
}

namespace {

bool dateKeyDown(const QString &key)
{
    // A key dateKeyPasses accepts goes on to the field; any other one beeps and is swallowed.
    if (FieldRules::dateKeyPasses(key))
        return false;
    Beep::sound();
    return true;
}

void dateLeft(EditorController &m, const DateField &spec, Qt::FocusReason reason)
{
    QComboBox *field = m.ui.*spec.field;
    // A form being hidden (another page shown) is not left by the user.
    if (!field->isVisible())
        return;
    // Whether a mouse button is held at the moment of leaving; fillsTodayOnLeave weighs it
    // together with the text and the focus reason.
    const bool mouseDown = QGuiApplication::mouseButtons() != Qt::NoButton;
    if (!FieldRules::fillsTodayOnLeave(field->currentText(), mouseDown, reason))
        return;
    // The state is set before the text; the text change that follows reads the same day back
    // through dateTextChanged.
    EditorSteps::state(m).*spec.date = QDate::currentDate();
    field->setEditText(Forms::fieldDate(EditorSteps::state(m).*spec.date));
}

void placeSuggestionsUnder(EditorController &m, QWidget *field)
{
    // The suggestion list spans the field plus 5 pixels on each side: a field at x 100, 200 wide
    // gives a list from x 95, 210 wide, its top at the field's bottom.
    m.ui.BVSearchResult1->setGeometry(field->x() - 5, field->y() + field->height(), field->width() + 10,
                                   m.ui.BVSearchResult1->height());
}

// Opens the calendar under the field's button and takes a picked day. The
// calendar is a pop-up: while it waits every press goes to it, and a press
// beyond it closes it without a pick.
void openCalendar(EditorController &m, const DateField &spec)
{
    QComboBox *field = m.ui.*spec.field;
    // The field's rectangle in window coordinates; the calendar is placed 10 pixels in from its
    // right edge, at its bottom.
    const QRect at = m.shell.windowRect(field);
    const QDate picked = m.ui.BVCalender1->PopUp(EditorSteps::state(m).*spec.date, at.left() + at.width() - 10, at.top() + at.height(),
                                              spec.arrowPos, spec.tag);
    // An invalid result means nothing was picked and the field keeps its text and date.
    if (picked.isValid()) {
        EditorSteps::state(m).*spec.date = picked;
        // Writing the text fires dateTextChanged, which reads the day back and runs the save
        // check.
        field->setEditText(Forms::fieldDate(picked));
    }
}

bool dateMouseDown(EditorController &m, const DateField &spec, int x, int y)
{
    // The tag field is left and the suggestions hidden on any press in the field, even one outside
    // the button zone.
    EditorSteps::leaveTagField(m);
    m.ui.BVSearchResult1->Hide();
    QComboBox *field = m.ui.*spec.field;
    // A press outside the button zone returns false so the combo handles it normally.
    if (!FieldRules::inButtonZone(x, y, field->width(), field->height()))
        return false;
    // Open for this field already (fading out): the press opens nothing.
    if (m.ui.BVCalender1->isVisible() && m.ui.BVCalender1->Tag == spec.tag)
        return true;
    // The press is swallowed whether or not a day is picked.
    openCalendar(m, spec);
    return true;
}

// A ticked scan row counts as a file for the save badges.
bool anyIntakeRowTicked(EditorController &m) { return m.ports.intake->checkedScanCount() > 0; }

FieldRules::SaveBadges saveBadges(EditorController &m)
{
    // Gathers the inputs of the save check: company and reference text, the invoice date's
    // validity, the contract state with its date's validity, and whether any scan is ticked.
    return FieldRules::saveBadges(m.ui.FieldCompany->text(), m.ui.FieldReference->text(), m.editorState().InvoiceDate.isValid(),
                                  m.ui.PopupContract->currentIndex(), m.editorState().ContractDate.isValid(), anyIntakeRowTicked(m));
}

// The amount's mark: its text and the echo beside it turn red while the
// text cannot be read as one amount.
void markAmount(EditorController &m, bool unreadable)
{
    // Only the red is fixed; when readable the field returns to the application palette's text
    // colour for it and the echo to black.
    const QColor red(200, 0, 0);
    QPalette field = m.ui.FieldAmount->palette();
    field.setColor(QPalette::Text, unreadable ? red : QApplication::palette(m.ui.FieldAmount).color(QPalette::Text));
    m.ui.FieldAmount->setPalette(field);
    QPalette echo = m.ui.LabelAmount->palette();
    echo.setColor(QPalette::WindowText, unreadable ? red : QColor(Qt::black));
    m.ui.LabelAmount->setPalette(echo);
}

void drawBadge(QPainter &g, bool ok)
{
    // Check icon when the condition holds, delete icon when not, drawn at the canvas origin.
    BVModule::DrawRetina(g, ok ? Pictures::IcCheck() : Pictures::IcDel(), 0, 0);
}

} // namespace

void EditorController::SubConnectEditFields()
{
    // A second call returns here, so the filter, the drag watch and every connection below exist
    // once; without this guard every handler would run twice per event.
    if (findChild<FieldsHub *>(FieldsHub::name(), Qt::FindDirectChildrenOnly))
        return;
    // The hub is created only after the guard, so there is at most one per controller.
    auto *filter = new FieldsHub(this);
    // The note's viewport is listed as well because wheel events over the text arrive there, not
    // at the text edit.
    for (QWidget *w : std::initializer_list<QWidget *>{ui.FieldDate, ui.FieldDate2, ui.FieldDateContract, ui.FieldAmount,
                                                       ui.FieldWarranty, ui.TextAreaDetail, ui.TextAreaDetail->viewport()})
        filter->watch(w);
    // Every combo box on the scrolling form is watched, so the wheel over any of them scrolls the
    // form.
    for (QComboBox *combo : ui.CanvasScroll->findChildren<QComboBox *>())
        filter->watch(combo);
    // Text dragged over any control of the window: the drag goes to the
    // control under the pointer, which may be none of the form's.
    shell.watchDrags(this, [this](QPoint at, const QMimeData *data) {
        // Drags arriving while the controller is ending are ignored.
        if (!ending())
            Event_DragOver(at.x(), at.y(), data);
    });

    // The three date fields share dateTextChanged through their own slots.
    connect(ui.FieldDate, &QComboBox::editTextChanged, this, &EditorController::FieldDate_TextChanged);
    connect(ui.FieldDate2, &QComboBox::editTextChanged, this, &EditorController::FieldDate2_TextChanged);
    connect(ui.FieldDateContract, &QComboBox::editTextChanged, this, &EditorController::FieldDateContract_TextChanged);
    // Each text change refreshes the amount's echo and red mark.
    connect(ui.FieldAmount, &QLineEdit::textChanged, this, &EditorController::FieldAmount_TextChange);
    // Changing the contract state shows or hides the contract date and reruns the save check.
    connect(ui.PopupContract, &QComboBox::currentIndexChanged, this, &EditorController::PopupContract_Change);
    connect(ui.PopupType, &QComboBox::currentIndexChanged, this, &EditorController::PopupType_Change);
    connect(ui.CheckWarranty, &QCheckBox::toggled, this, &EditorController::CheckWarranty_Action);
    connect(ui.FieldWarranty, &QComboBox::editTextChanged, this, &EditorController::FieldWarranty_TextChanged);
    connect(ui.TextAreaDetail, &QPlainTextEdit::textChanged, this, &EditorController::TextAreaDetail_TextChange);
    // Scroll-bar moves turn into pixel offsets in ScrollAdd_ValueChanged.
    connect(ui.ScrollAdd, &QScrollBar::valueChanged, this, &EditorController::ScrollAdd_ValueChanged);
    // The canvas passes its wheel turns to this callback; the callback's result is
    // CanvasScroll_MouseWheel's, true while the calendar is visible.
    ui.CanvasScroll->MouseWheel = [this](int x, int y, int deltaX, int deltaY) {
        return CanvasScroll_MouseWheel(x, y, deltaX, deltaY);
    };

    // Each canvas is drawn by the controller when it repaints; the four save-info canvases each
    // draw one badge.
    connect(ui.CanvasAddTitle, &Canvas::Paint, this, &EditorController::CanvasAddTitle_Paint);
    connect(ui.CanvasLineDetail, &Canvas::Paint, this, &EditorController::CanvasLineDetail_Paint);
    connect(ui.CanvasFloppy, &Canvas::Paint, this, &EditorController::CanvasFloppy_Paint);
    connect(ui.CanvasFloppy, &Canvas::MouseEnter, this, &EditorController::CanvasFloppy_MouseEnter);
    connect(ui.CanvasFloppy, &Canvas::MouseExit, this, &EditorController::CanvasFloppy_MouseExit);
    connect(ui.CanvasSaveInfo, &Canvas::Paint, this, &EditorController::CanvasSaveInfo_Paint);
    connect(ui.CanvasSaveInfo1, &Canvas::Paint, this, &EditorController::CanvasSaveInfo1_Paint);
    connect(ui.CanvasSaveInfo2, &Canvas::Paint, this, &EditorController::CanvasSaveInfo2_Paint);
    connect(ui.CanvasSaveInfo3, &Canvas::Paint, this, &EditorController::CanvasSaveInfo3_Paint);
    connect(ui.CanvasSaveInfo4, &Canvas::Paint, this, &EditorController::CanvasSaveInfo4_Paint);
    connect(ui.CanvasFondAdd, &Canvas::Paint, this, &EditorController::CanvasFondAdd_Paint);
    // The close button's paint hook passes a pointer, unlike the canvases' reference.
    connect(ui.ButtonAddClose, &Button::Paint, this, &EditorController::ButtonAddClose_Paint);

    // Finishing a caption edit stores the new caption through the document list.
    connect(ui.LabelCompany, &BVEditLabel::Action, this, &EditorController::LabelCompany_Action);
    connect(ui.LabelReference, &BVEditLabel::Action, this, &EditorController::LabelReference_Action);
    connect(ui.LabelCategory, &BVEditLabel::Action, this, &EditorController::LabelCategory_Action);
    connect(ui.LabelDate, &BVEditLabel::Action, this, &EditorController::LabelDate_Action);
    connect(ui.LabelDate2, &BVEditLabel::Action, this, &EditorController::LabelDate2_Action);
    // Starting to edit any caption closes the suggestions and the document list's rename.
    for (BVEditLabel *caption : {ui.LabelTyp, ui.LabelCategory, ui.LabelTags, ui.LabelCompany, ui.LabelReference, ui.LabelDate,
                                 ui.LabelDate2, ui.LabelAmount2, ui.LabelIsWarranty, ui.LabelIsWarranty2, ui.LabelDetail})
        connect(caption, &BVEditLabel::Edit, this, &EditorController::BVEditLabel_Edit);

    // Called after the connections so the contract pop-up's reset reaches PopupContract_Change,
    // which shows or hides the contract date.
    CanvasSaveInfo_Open();
    PopupContract_Open();
}

// ---------------------------------------------------------------------------
// Date fields

void EditorController::FieldDate_GotFocus()
{
    // Both invoice date fields move the suggestion list under themselves and then hide it.
    EditorSteps::leaveTagField(*this);
    placeSuggestionsUnder(*this, ui.FieldDate);
    ui.BVSearchResult1->Hide();
    // Records the invoice date field as FieldType; the second invoice date records Date2.
    m_editorState->FieldType = QStringLiteral("Date");
}

void EditorController::FieldDate2_GotFocus()
{
    EditorSteps::leaveTagField(*this);
    placeSuggestionsUnder(*this, ui.FieldDate2);
    ui.BVSearchResult1->Hide();
    m_editorState->FieldType = QStringLiteral("Date2");
}

void EditorController::FieldDateContract_GotFocus()
{
    // The contract date only leaves the tag field and hides the suggestions; it records no
    // FieldType.
    EditorSteps::leaveTagField(*this);
    ui.BVSearchResult1->Hide();
}

// The invoice and contract dates may fill in today's date when left.
void EditorController::FieldDate_LostFocus(Qt::FocusReason reason) { dateLeft(*this, InvoiceField, reason); }

void EditorController::FieldDateContract_LostFocus(Qt::FocusReason reason) { dateLeft(*this, ContractField, reason); }

// All three date fields share one typed-key rule.
bool EditorController::FieldDate_KeyDown(const QString &key) { return dateKeyDown(key); }

bool EditorController::FieldDate2_KeyDown(const QString &key) { return dateKeyDown(key); }

bool EditorController::FieldDateContract_KeyDown(const QString &key) { return dateKeyDown(key); }

// Each date field's text change runs the shared rule with its own spec.
void EditorController::FieldDate_TextChanged() { dateTextChanged(*this, InvoiceField); }

void EditorController::FieldDate2_TextChanged() { dateTextChanged(*this, InvoiceField2); }

void EditorController::FieldDateContract_TextChanged() { dateTextChanged(*this, ContractField); }

// Each date field's press runs the shared calendar rule with its own spec.
bool EditorController::FieldDate_MouseDown(int x, int y) { return dateMouseDown(*this, InvoiceField, x, y); }

bool EditorController::FieldDate2_MouseDown(int x, int y) { return dateMouseDown(*this, InvoiceField2, x, y); }

bool EditorController::FieldDateContract_MouseDown(int x, int y) { return dateMouseDown(*this, ContractField, x, y); }

// ---------------------------------------------------------------------------
// Amount

void EditorController::FieldAmount_GotFocus()
{
    // Like the date fields, the amount leaves the tag field and hides the suggestions on focus.
    EditorSteps::leaveTagField(*this);
    ui.BVSearchResult1->Hide();
}

bool EditorController::FieldAmount_KeyDown(const QString &key)
{
    // A refused key beeps and is swallowed, so the field never sees it.
    if (!FieldRules::amountKeyPasses(key)) {
        Beep::sound();
        return true;
    }
    // signKey works on the range the key will replace: the selection when there is one, else an
    // empty range at the caret.
    const int start = ui.FieldAmount->hasSelectedText() ? ui.FieldAmount->selectionStart() : ui.FieldAmount->cursorPosition();
    const FieldRules::SignKey sign =
        FieldRules::signKey(ui.FieldAmount->text(), start, int(ui.FieldAmount->selectedText().size()), key);
    // When signKey rewrites the text, its text and caret replace the field's; setText fires
    // textChanged, which refreshes the echo.
    if (sign.changed) {
        ui.FieldAmount->setText(sign.text);
        ui.FieldAmount->setCursorPosition(sign.caret);
    }
    // consumed decides whether the key still reaches the field after any rewrite.
    return sign.consumed;
}

void EditorController::FieldAmount_TextChange()
{
    // The save check does not depend on the amount; an amount that cannot be
    // read is marked here, and Save refuses it with a message.
    const FieldRules::AmountEcho echo = FieldRules::amountEcho(ui.FieldAmount->text());
    // The echo shows amountEcho's reading of the text beside the field.
    ui.LabelAmount->setText(echo.text);
    markAmount(*this, !echo.readable);
    // Any amount edit marks the form unsaved, readable or not.
    m_editorState->DataNotSaved = true;
}

// ---------------------------------------------------------------------------
// Contract state

void EditorController::PopupContract_Open()
{
    // Items are added on the first call only; later calls just reset the state. The order fixes
    // the indexes: 0 no contract, 1 ongoing, 2 ongoing until, 3 to cancel, 4 expired on.
    if (ui.PopupContract->count() == 0) {
        ui.PopupContract->addItems({Languages::text(Languages::Cons_NO), Languages::text(Languages::Cons_Ongoing),
                                 Languages::text(Languages::Cons_OngoingUntil),
                                 Languages::text(Languages::Cons_ToCancel),
                                 Languages::text(Languages::Cons_ExpiredOn)});
    }
    ui.PopupContract->setCurrentIndex(0);
    // Called directly because setCurrentIndex emits no change when the index is already 0, and the
    // contract date's visibility must still be set.
    PopupContract_Change();
}

void EditorController::PopupContract_Change()
{
    // Indexes 2 to 4 are the states that carry a date, so only they show the date field.
    if (ui.PopupContract->currentIndex() > 1) {
        ui.FieldDateContract->show();
        // The contract date is read anew, as if its text had been typed again.
        FieldDateContract_TextChanged();
    } else {
        // The hidden field keeps its text and date for a return to a dated state.
        ui.FieldDateContract->hide();
        ui.DateContractOK->hide();
    }
    // The contract state and its date's validity are inputs of the save check, so it runs on every
    // change.
    SubSaveCheckEnable();
}

// ---------------------------------------------------------------------------
// Folder pop-up

void EditorController::PopupType_Change()
{
    // The item's data is a tag whose fields are read by FolderPopup::tagField: field 1 is the kind
    // of entry, field 2 the folder's doc type.
    const QString tag = ui.PopupType->currentData().toString();
    const QString kind = FolderPopup::tagField(tag, 1);
    if (kind.compare(QLatin1String("SelFolder"), Qt::CaseInsensitive) == 0) {
        m_editorState->DocType = FolderPopup::tagField(tag, 2);
        // The navigation's colour map gives the folder colour; a type it does not list keeps the
        // previous colour.
        if (ports.navigation->Var_Color().contains(m_editorState->DocType))
            m_editorState->DocColor = ports.navigation->Var_Color().value(m_editorState->DocType);
        ui.CanvasAddTitle->update();
        ports.intake->SubRedrawPicImport();
        // Choosing another folder always unticks the warranty.
        ui.CheckWarranty->setChecked(false);
        // Marks the folder as chosen; newRecordStarted clears this after its own reset.
        m_editorState->TypeChanged = true;
    } else if (kind.compare(QLatin1String("AddNew"), Qt::CaseInsensitive) == 0) {
        // The folder window opens after this handler has returned.
        ports.navigation->SubOpenWinAddFolderLater();
    }
    // Editing shows the edit caption; adding shows the add caption followed by the current
    // folder's text.
    ui.TextTitle->setText(m_editorState->RecordEdit ? Languages::text(Languages::Cons_Edit)
                                  : Languages::text(Languages::Cons_AddIn) + QLatin1Char(' ') + ports.navigation->SubFolderText(m_editorState->DocType));
    // Any change of the folder pop-up, including the add-new entry, marks the form unsaved.
    m_editorState->DataNotSaved = true;
}

// ---------------------------------------------------------------------------
// Warranty

void EditorController::CheckWarranty_Action()
{
    const bool ticked = ui.CheckWarranty->isChecked();
    // The warranty field and its month label follow the tick.
    ui.FieldWarranty->setEnabled(ticked);
    ui.LabelMonth->setEnabled(ticked);
    // Focus moves to the warranty field only for a user tick, not while the form is filled from a
    // company.
    if (ticked && !m_editorState->FillingFromCompany)
        ui.FieldWarranty->setFocus(Qt::OtherFocusReason);
}

void EditorController::FieldWarranty_GotFocus()
{
    EditorSteps::leaveTagField(*this);
    ui.BVSearchResult1->Hide();
}

bool EditorController::FieldWarranty_MouseDown(int x, int)
{
    // Only the right 20 pixels of an enabled field open the menu: for a width of 120, x must
    // exceed 100.
    if (!ui.FieldWarranty->isEnabled() || x <= ui.FieldWarranty->width() - 20)
        return false;
    Owned<QMenu> menu(shell.dialogOwner());
    for (const FieldRules::DurationEntry &entry : FieldRules::warrantyMenu()) {
        // Entries with negative months become separators; the others carry their months as action
        // data.
        if (entry.months < 0)
            menu.addSeparator();
        else
            menu.addAction(entry.caption)->setData(entry.months);
    }
    const QRect field = shell.windowRect(ui.FieldWarranty);
    // The menu opens 12 pixels in from the field's right edge and 225 pixels above its top, in
    // global coordinates.
    const QPoint at = shell.globalPoint(QPoint(field.left() + field.width() - 12, field.top() - 225));
    // exec waits for a choice and gives null when the menu is dismissed, leaving the field
    // unchanged.
    if (const QAction *chosen = menu.exec(at)) {
        // The field gets the number of months; SubLabelMonth then updates the month label for it.
        ui.FieldWarranty->setEditText(QString::number(chosen->data().toInt()));
        SubLabelMonth();
        m_editorState->DataNotSaved = true;
    }
    // Focus returns to the field either way, and the press is swallowed so the combo does not
    // handle it.
    ui.FieldWarranty->setFocus(Qt::OtherFocusReason);
    return true;
}

// Typing in the warranty field keeps the month label in step.
void EditorController::FieldWarranty_TextChanged() { SubLabelMonth(); }

// ---------------------------------------------------------------------------
// Detail note

void EditorController::SubCheckDetailURL()
{
    // Enabling marks later edits; the check marks the text already in the note.
    DetailLinks::enable(ui.TextAreaDetail);
    DetailLinks::check(ui.TextAreaDetail);
}

void EditorController::TextAreaDetail_TextChange()
{
    // The note grows or shrinks with its text; the form is laid out again only when the height
    // actually changes.
    const int wanted = FieldRules::detailHeight(ui.TextAreaDetail->toPlainText());
    if (ui.TextAreaDetail->height() != wanted) {
        ui.TextAreaDetail->resize(ui.TextAreaDetail->width(), wanted);
        shell.SubResize();
    }
    m_editorState->DataNotSaved = true;
}

void EditorController::TextAreaDetail_GotFocus()
{
    ui.BVSearchResult1->Hide();
    // TextAreaDetail_MouseWheel reads this flag to decide whether the wheel scrolls the form.
    m_editorState->TextAreaDetailHasFocus = true;
}

void EditorController::TextAreaDetail_LostFocus() { m_editorState->TextAreaDetailHasFocus = false; }

bool EditorController::TextAreaDetail_MouseWheel(int, int, int, int deltaY)
{
    // The form scrolls from over the note only when the note lacks focus, the calendar is closed
    // and the scroll bar is shown; false keeps the viewport's own handling.
    if (!m_editorState->TextAreaDetailHasFocus && !ui.BVCalender1->isVisible() && ui.ScrollAdd->isVisible())
        ui.ScrollAdd->setValue(ui.ScrollAdd->value() + deltaY);
    return false;
}

// ---------------------------------------------------------------------------
// Scrolling

void EditorController::ScrollAdd_ValueChanged()
{
    // Each scroll-bar step is 8 pixels, computed in 64 bits. With value 5 the offset is 40; from a
    // previous ScrollPos of 24 the children move by 24 - 40 = -16, up 16 pixels.
    const qint64 offset = 8 * qint64(ui.ScrollAdd->value());
    ui.CanvasScroll->scroll(0, int(m_editorState->ScrollPos - offset));
    // The offset is kept so the next change scrolls only by the difference.
    m_editorState->ScrollPos = offset;
    ui.CanvasScroll->update();
}

bool EditorController::CanvasScroll_MouseWheel(int, int, int, int deltaY)
{
    // While the calendar is open the wheel reports true and does not move the form.
    if (ui.BVCalender1->isVisible())
        return true;
    if (ui.ScrollAdd->isHidden())
        return false;
    // The scroll bar keeps the value within its range; its valueChanged runs
    // ScrollAdd_ValueChanged.
    ui.ScrollAdd->setValue(ui.ScrollAdd->value() + deltaY);
    return false;
}

// ---------------------------------------------------------------------------
// Drawing of the add page

void EditorController::CanvasAddTitle_Paint(QPainter &g)
{
    // Built anew at every paint: the folder's outline in its colour.
    BVModule::DrawRetina(g, Pictures::tinted(Pictures::PicFolder(), m_editorState->DocColor, Pictures::PicColorMask(), true), 0, 0);
}

void EditorController::CanvasLineDetail_Paint(QPainter &g)
{
    // The strip takes the add rectangle's fill colour with its border colour as a line along the
    // bottom.
    const int w = ui.CanvasLineDetail->width();
    const int h = ui.CanvasLineDetail->height();
    g.fillRect(0, 0, w, h, ui.RoundRectangleAdd->fillColor());
    g.setPen(ui.RoundRectangleAdd->borderColor());
    g.drawLine(0, h - 1, w, h - 1);
}

void EditorController::CanvasFloppy_Paint(QPainter &g)
{
    // The save rectangle's fill is painted first, then the canvas's backdrop on top.
    g.fillRect(ui.CanvasFloppy->rect(), ui.RoundRectangleSave->fillColor());
    BVModule::DrawRetina(g, ui.CanvasFloppy->backdrop(), 0, 0);
}

void EditorController::CanvasFloppy_MouseEnter()
{
    // The save info appears on hover only while Save is disabled; raise puts it above its
    // siblings.
    if (!ui.ButtonSave->isEnabled()) {
        ui.CanvasSaveInfo->raise();
        ui.CanvasSaveInfo->show();
    }
}

// Leaving the floppy always hides the info.
void EditorController::CanvasFloppy_MouseExit() { ui.CanvasSaveInfo->hide(); }

// Clears the info canvas's backdrop; its paint draws the save-info picture.
void EditorController::CanvasSaveInfo_Open() { ui.CanvasSaveInfo->setBackdrop(QImage()); }

// The info picture is drawn at the canvas origin on every paint.
void EditorController::CanvasSaveInfo_Paint(QPainter &g) { BVModule::DrawRetina(g, Pictures::PicSaveInfo(), 0, 0); }

// Each badge computes saveBadges anew at every paint, so it shows the form's current state.
void EditorController::CanvasSaveInfo1_Paint(QPainter &g) { drawBadge(g, saveBadges(*this).company); }

void EditorController::CanvasSaveInfo2_Paint(QPainter &g) { drawBadge(g, saveBadges(*this).reference); }

void EditorController::CanvasSaveInfo3_Paint(QPainter &g) { drawBadge(g, saveBadges(*this).date); }

void EditorController::CanvasSaveInfo4_Paint(QPainter &g) { drawBadge(g, saveBadges(*this).files); }

void EditorController::CanvasFondAdd_Paint(QPainter &g)
{
    const int w = ui.CanvasFondAdd->width();
    const int h = ui.CanvasFondAdd->height();
    // Dark bar with a light line at y 1 under dark lines at the top and bottom edges.
    g.fillRect(0, 0, w, h, QColor(62, 62, 62));
    g.setPen(QColor(92, 92, 92));
    g.drawLine(0, 1, w, 1);
    g.setPen(QColor(32, 32, 32));
    g.drawLine(0, 0, w, 0);
    g.drawLine(0, h - 1, w, h - 1);

    // With no scan row selected only the bar is drawn.
    const auto selected = ports.intake->selectedScanRow();
    if (!selected)
        return;
    const QString name = selected->name;
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    g.setFont(font);
    const QFontMetrics metrics(font);
    // nameBar places the name from the bar width and the name's width; the name is cut with an
    // ellipsis to the width it gives.
    const FieldRules::NameBar bar = FieldRules::nameBar(w, metrics.horizontalAdvance(name));
    const QString shown = metrics.elidedText(name, Qt::ElideRight, bar.width);
    // Drawn in black one pixel lower, then in white, so the white name has a shadow.
    g.setPen(Qt::black);
    g.drawText(bar.x, 18, shown);
    g.setPen(Qt::white);
    g.drawText(bar.x, 17, shown);
}

void EditorController::ButtonAddClose_Paint(QPainter *g) { drawCloseButton(*ui.ButtonAddClose, *g); }

// ---------------------------------------------------------------------------
// Text dragged over the form

void EditorController::Event_DragOver(int x, int y, const QMimeData *item)
{
    // Drags are handled only while the shell shows page 2.
    if (shell.currentPage() != 2)
        return;
    // A drag of files also offers their names as text: it is no text.
    if (!item || !item->hasText() || item->hasUrls())
        return;
    // The fields' window rectangles and the visibility of the warranty and contract date fields
    // are handed to dragTarget, which picks the field under the point.
    FieldRules::DragForm form;
    form.category = shell.windowRect(ui.FieldCategory);
    form.company = shell.windowRect(ui.FieldCompany);
    form.reference = shell.windowRect(ui.FieldReference);
    form.date = shell.windowRect(ui.FieldDate);
    form.amount = shell.windowRect(ui.FieldAmount);
    form.warranty = shell.windowRect(ui.FieldWarranty);
    form.dateContract = shell.windowRect(ui.FieldDateContract);
    form.detail = shell.windowRect(ui.TextAreaDetail);
    form.warrantyVisible = !ui.FieldWarranty->isHidden();
    form.dateContractVisible = !ui.FieldDateContract->isHidden();
    // Whether the dragged text is numeric is one of dragTarget's inputs.
    const bool numeric = FieldRules::isNumericText(item->text());

    QWidget *target = nullptr;
    switch (FieldRules::dragTarget(form, x, y, numeric)) {
    case FieldRules::DragTarget::Category: target = ui.FieldCategory; break;
    case FieldRules::DragTarget::Company: target = ui.FieldCompany; break;
    case FieldRules::DragTarget::Reference: target = ui.FieldReference; break;
    case FieldRules::DragTarget::Date: target = ui.FieldDate; break;
    case FieldRules::DragTarget::Amount: target = ui.FieldAmount; break;
    case FieldRules::DragTarget::Warranty: target = ui.FieldWarranty; break;
    case FieldRules::DragTarget::DateContract: target = ui.FieldDateContract; break;
    case FieldRules::DragTarget::Detail: target = ui.TextAreaDetail; break;
    // The intake list has no form field: target stays null and the scan list takes the focus.
    case FieldRules::DragTarget::IntakeList: break;
    }
    // The pointer moved the focus: an empty date field left so stays empty.
    if (target)
        target->setFocus(Qt::MouseFocusReason);
    else
        ports.intake->SubFocusScanList(Qt::MouseFocusReason);
}

// ---------------------------------------------------------------------------
// Field captions

void EditorController::LabelCompany_Action()
{
    // Each caption action stores the caption's new value under its own label through the document
    // list.
    ports.docList->SubDBSaveLabel(Labels::Company, ui.LabelCompany->Value());
}

void EditorController::LabelReference_Action()
{
    ports.docList->SubDBSaveLabel(Labels::Reference, ui.LabelReference->Value());
}

void EditorController::LabelCategory_Action()
{
    ports.docList->SubDBSaveLabel(Labels::Category, ui.LabelCategory->Value());
}

void EditorController::LabelDate_Action()
{
    ports.docList->SubDBSaveLabel(Labels::Date, ui.LabelDate->Value());
}

void EditorController::LabelDate2_Action()
{
    ports.docList->SubDBSaveLabel(Labels::Date2, ui.LabelDate2->Value());
}

void EditorController::BVEditLabel_Edit()
{
    ui.BVSearchResult1->Hide();
    // Editing a caption closes the suggestions and the document list's rename.
    ports.docList->SubHideRename();
}

// ---------------------------------------------------------------------------
// What the other folders ask of the form

void EditorController::enableAdd(bool enabled) { ui.ButtonAdd->setEnabled(enabled); }
// Add and Edit buttons are switched by other folders through these calls.
void EditorController::enableEdit(bool enabled) { ui.ButtonEdit->setEnabled(enabled); }

void EditorController::SubShowCaptions()
{
    // The captions and the save-info check labels take their texts from the document list, so both
    // show the same names.
    const DocListPort &list = *ports.docList;
    ui.LabelCompany->setValue(list.Var_Company());
    ui.LabelReference->setValue(list.Var_Reference());
    ui.LabelCategory->setValue(list.Var_Category());
    ui.LabelDate->setValue(list.Var_Date());
    ui.LabelDate2->setValue(list.Var_Date2());
    ui.LabelCheckCompagny->setText(list.Var_Company());
    ui.LabelCheckReference->setText(list.Var_Reference());
    ui.LabelCheckDate->setText(list.Var_Date());
}

void EditorController::SubRedrawAddBar() { ui.CanvasFondAdd->update(); }
QRect EditorController::addBarRect() const { return shell.windowRect(ui.CanvasFondAdd); }

void EditorController::applyHeldSettings()
{
    // The data-analysis switch takes the held setting; the calendar's first weekday is reread from
    // the preferences.
    ui.SwitchDataAnalysis->Value(m_settings.DataAnalysis);
    SubFirstDayOfWeek();
}

// The reverse of applyHeldSettings for the switch.
void EditorController::takeHeldSettings() { m_settings.DataAnalysis = ui.SwitchDataAnalysis->Value(); }
void EditorController::SubFirstDayOfWeek() { ui.BVCalender1->FirstDayOfWeek = ports.preferences->settings().FirstDayOfWeek; }
// Going back to index 0 runs PopupContract_Change when the index changes, which hides the contract
// date.
void EditorController::SubResetContract() { ui.PopupContract->setCurrentIndex(0); }

void EditorController::SubFocusCompanyIfEmpty()
{
    // Focus moves only when the company field is empty.
    if (ui.FieldCompany->text().isEmpty())
        ui.FieldCompany->setFocus();
}

void EditorController::SubHideSuggestions() { ui.BVSearchResult1->Hide(); }

void EditorController::SubFillFromNavigation(const QString &code, const QString &caption, bool folderRow, qint64 option)
{
    // Codes are compared case-insensitively throughout.
    const auto sameCode = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    // Selects the first folder whose item data, split at '|', has the code as its second section;
    // with no match the folder stays as it is.
    for (int i = 0; i < ui.PopupType->count(); ++i) {
        if (sameCode(ui.PopupType->itemData(i).toString().section(QLatin1Char('|'), 1, 1), code)) {
            ui.PopupType->setCurrentIndex(i);
            break;
        }
    }
    // A folder row only selects the folder; the other fields are filled only for other rows.
    if (!folderRow) {
        // Option 1 puts the caption in the company, clears the category and passes the focus
        // through the company to end on the reference.
        if (option == 1) {
            ui.FieldCompany->setText(caption);
            ui.FieldCategory->setEditText(QString());
            ui.FieldCompany->setFocus();
            ui.FieldReference->setFocus();
        }
        if (option == 2)
            ui.FieldReference->setText(caption);
        // Option 3 or the SCAT code puts the caption in the category.
        if (option == 3 || sameCode(code, QStringLiteral("SCAT")))
            ui.FieldCategory->setEditText(caption);
        if (sameCode(code, QStringLiteral("STAG")))
            SubAddTagToForm(caption);
        if (sameCode(code, QStringLiteral("FLIW")))
            ui.CheckWarranty->setChecked(true);
        if (sameCode(code, QStringLiteral("FLNW")))
            ui.CheckWarranty->setChecked(false);
        // A code starting with CNT picks the contract state by its last character: CNT3 selects
        // index 3; a non-digit gives 0.
        if (sameCode(code.left(3), QStringLiteral("CNT")))
            ui.PopupContract->setCurrentIndex(code.right(1).toInt());
    }
    // The suggestions close after every fill.
    ui.BVSearchResult1->Hide();
}

void EditorController::SubAddTagToForm(const QString &name) { ui.BVTags1->AddTag(name); }

void EditorController::selectFolderNamed(const QString &name)
{
    // No break: every matching item is selected in turn, so the last match wins.
    for (int i = 0; i < ui.PopupType->count(); ++i)
        if (ui.PopupType->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            ui.PopupType->setCurrentIndex(i);
}

void EditorController::SubRestoreFolderChoice(const std::optional<QString> &marked)
{
    // With a remembered name the first matching folder is selected; none leaves the selection
    // unchanged.
    if (marked) {
        for (int i = 0; i < ui.PopupType->count(); ++i) {
            if (ui.PopupType->itemText(i).compare(*marked, Qt::CaseInsensitive) == 0) {
                ui.PopupType->setCurrentIndex(i);
                break;
            }
        }
    }
    const int index = ui.PopupType->currentIndex();
    // No selection or the last entry selected falls back to the first entry.
    if (index < 0 || index == ui.PopupType->count() - 1)
        ui.PopupType->setCurrentIndex(0);
}

// State and save helper are owned through unique_ptr; the three workers are parented to the
// controller.
EditorController::EditorController(WindowShell &shell, EditorControls &ui, ArchiveSession &session, ControllerPorts &ports)
    : FolderController(shell, ui, session, ports), m_editorState(std::make_unique<EditorState>()),
      m_save(std::make_unique<FormSave>(*this)), SuggestReads(new Worker(this)), CompanyReads(new Worker(this)),
      CategoryMenuRead(new Worker(this))
{
    // The date separator is read once here; SubReadDateSep reads it again.
    m_editorState->dateSep = BVModule::GetDateSep();
}

// m_ending is set before the members and Qt children are destroyed.
EditorController::~EditorController() { m_ending = true; }

const QString &EditorController::RecordID() const { return m_editorState->RecordID; }

bool EditorController::RecordGroup() const { return m_editorState->RecordGroup; }

const QColor &EditorController::DocColor() const { return m_editorState->DocColor; }

void EditorController::SubReadDateSep() { m_editorState->dateSep = BVModule::GetDateSep(); }

// Leaving the form ends editing and forgets unsaved changes, scan changes and the last selected
// scan.
void EditorController::SubLeaveForm()
{
    m_editorState->RecordEdit = false;
    m_editorState->DataNotSaved = false;
    m_editorState->ChangeRecordScan = false;
    m_editorState->LastSelectedScan.clear();
}

// The record to be removed is remembered as the current record id.
void EditorController::removalAsked(const QString &id) { m_editorState->RecordID = id; }

void EditorController::formEdited() { m_editorState->DataNotSaved = true; }

void EditorController::documentPageShown() { m_editorState->DataNotSaved = false; }

// A taken scan changes the record's scans and leaves the form unsaved.
void EditorController::scanFileTaken()
{
    m_editorState->ChangeRecordScan = true;
    m_editorState->DataNotSaved = true;
}

// Reordering or changing scan rows marks the scans changed but not the form unsaved.
void EditorController::scanRowsChanged() { m_editorState->ChangeRecordScan = true; }

void EditorController::newRecordStarted()
{
    // Editing ends before the form is cleared with a null date and the contract state reset.
    m_editorState->RecordEdit = false;
    SubClearForm(QDate());
    SubResetContract();
    // The folder the reset shows is not one the user chose.
    m_editorState->TypeChanged = false;
}

// A newly listed record counts as saved.
void EditorController::newRecordListed() { m_editorState->DataNotSaved = false; }

void EditorController::stopWorkers()
{
    // The read workers exist only once started, so each is stopped only when present.
    if (m_TagReads)
        m_TagReads->stop();
    if (m_RecordReads)
        m_RecordReads->stop();
    if (m_PageReads)
        m_PageReads->stop();
    // The save helper exists from construction and is always stopped.
    m_save->stop();
}
