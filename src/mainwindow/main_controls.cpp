/*
 * Builds the main window's controls into the WindowControls structure: each create function makes
 * widgets, gives each one its parent, name, designed rectangle, anchors and tab position through
 * place, and stores it in a ui field. Rectangles are written in designed window coordinates and
 * turned into parent coordinates by subtracting the parent's origin from the constants below.
 * createPagePanel has to run before the other create functions, because they put controls on
 * ui.MainPage's pages, and place needs ui.ControlAnchors to exist already. applyTabOrder only sees
 * controls that already carry a tab position, so it belongs after all the create functions.
 */
#include "mainwindow/controls.h"

#include "doclist/bvlistbox.h"
#include "doclist/bvinfolist.h"
#include "editor/bvcalender.h"
#include "editor/bveditlabel.h"
#include "doclist/bvrename.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "intake/intakelist.h"
#include "kit/button.h"
#include "kit/bvswitch.h"
#include "kit/dialogparts.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "kit/pictures.h"
#include "kit/retinacanvas.h"
#include "kit/splitter.h"
#include "mainwindow/anchors.h"
#include "kit/canvas.h"
#include "search/bvsearchfield.h"
#include "viewer/bvpreview.h"
#include "viewer/docview.h"
#include "kit/windowcontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <limits>

namespace MainWindowControls {

namespace {

// Short aliases for the anchor flags, combined with | (as L | T) in the place calls below.
constexpr int L = Anchors::L;
constexpr int T = Anchors::T;
constexpr int R = Anchors::R;
constexpr int B = Anchors::B;

// Where the containers stand in the designed window; a child's rectangle
// inside its parent is its window rectangle less these.
const QPoint PageOrigin(303, 75);
// Equals RoundRectangleAdd's designed corner, so CanvasScroll at (313, 84) lands at (6, 5) inside
// the box.
const QPoint FormBoxOrigin(307, 79);
// Equals CanvasScroll's designed corner: FieldAmount, designed at (422, 368), is placed at (109,
// 284) inside the form.
const QPoint CanvasScrollOrigin(313, 84);
// Equals RoundRectangleScanFiles's designed corner, the parent of the intake list and its buttons.
const QPoint ScanBoxOrigin(307, 628);
// Equals RoundRectangleSave's designed corner, the parent of the save button, the cancel button
// and the floppy picture.
const QPoint SaveBoxOrigin(307, 880);
// Equals CanvasFondAdd's designed corner: ButtonAddClose at (820, 76) lands at (9, 1) inside that
// bar.
const QPoint FondAddOrigin(811, 75);
// Same point as PageOrigin, because CanvasFondView starts at the page's top-left corner.
const QPoint FondViewOrigin(303, 75);
// Equals CanvasBottomView's designed corner: ButtonPLeft at (590, 921) lands at (287, 5) inside
// the bottom bar.
const QPoint BottomViewOrigin(303, 916);
// Equals CanvasSaveInfo's designed corner, so the check lines of the save-check pop-up are placed
// relative to it.
const QPoint SaveInfoOrigin(310, 755);
// For controls whose parent is the Surface, and for MainPage itself: their designed rectangles are
// used unchanged.
const QPoint WindowOrigin(0, 0);

// Dynamic property holding each control's tab position; applyTabOrder sorts by its value and uses
// its presence to decide which children it walks.
const char *const TabProperty = "kartovexTab";

// Gives a control its name, its place inside its parent, its anchors (none
// where the window's layout places it on every pass) and its tab position.
template <class W>
W *place(WindowControls &ui, W *w, const char *name, QPoint origin, QRect designed, int anchors, int tab)
{
    // The object name is the field's own name, so a control can be found by that name later.
    w->setObjectName(QString::fromLatin1(name));
    // Example: MainPage, designed at (303, 75) with WindowOrigin, keeps (303, 75);
    // RoundRectangleAdd at (307, 79) with PageOrigin becomes (4, 4).
    w->setGeometry(designed.translated(-origin));
    // An anchors value of 0 skips registration with ControlAnchors entirely.
    if (anchors)
        ui.ControlAnchors->add(w, anchors);
    // Set on every placed control, tab 0 included, so each one passes applyTabOrder's isValid
    // test.
    w->setProperty(TabProperty, tab);
    return w;
}

using DialogParts::pixelFont;

// The platform's small interface font.
QFont smallFont(bool bold = false) { return pixelFont(11, bold); }

// A label as the window draws it: one line, black, not selectable,
// transparent unless said otherwise.
QLabel *label(QWidget *parent, const QString &text, const QFont &font, Qt::Alignment align = Qt::AlignLeft)
{
    // AlignVCenter is always added, so the text sits centred vertically whatever horizontal
    // alignment the caller asks for.
    QLabel *l = DialogParts::label(parent, text, font, align | Qt::AlignVCenter);
    QPalette p = l->palette();
    // Forces black text over whatever palette the shared label helper gave; TextPageView and the
    // save-check lines later recolour it again.
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    return l;
}

// Makes a control fill its background from its palette instead of staying transparent; in this
// file only LabelAmount uses it.
void setOpaque(QWidget *w)
{
    w->setAutoFillBackground(true);
}

// A combo box used as a field: editable, no completion of its own. Its
// line edit is handed over rather than asked for with setEditable(true),
// which would also make the pop-up's list now, three times the cost of the
// rest; the list is made when the pop-up first opens.
QComboBox *fieldCombo(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    auto *edit = new QLineEdit(c);
    // The line edit takes the combo's palette so its colours match the combo it sits in.
    edit->setPalette(c->palette());
    c->setLineEdit(edit);
    c->setCompleter(nullptr);
    // With NoInsert, pressing Return in the field does not add the typed text to the list as a new
    // item.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// maxLength caps the characters accepted; FieldAmount passes the largest int, which lifts
// QLineEdit's default cap of 32767.
QLineEdit *textField(QWidget *parent, int maxLength)
{
    auto *f = new QLineEdit(parent);
    f->setMaxLength(maxLength);
    return f;
}

// A drawn picture button of the toolbar or a pager; its picture is its
// backdrop until it first shows.
MenuButton *menuButton(QWidget *parent, const QImage &picture, bool enabled, bool isSwitch = false,
                       bool isInvers = false)
{
    // Used for the toolbar buttons and the pagers alike; only the two pager buttons pass isInvers
    // as true.
    auto *b = new MenuButton(parent);
    b->setBackdrop(picture);
    b->setEnabled(enabled);
    // The view-mode buttons and ButtonViewDoc are made as switches; every other menu button is a
    // plain button.
    b->setSwitch(isSwitch);
    b->isInvers = isInvers;
    return b;
}

// A small OK picture beside a date field, created hidden so it only appears once something shows
// it.
RetinaCanvas *checkMark(QWidget *parent)
{
    auto *c = new RetinaCanvas(parent);
    c->setBackdrop(Pictures::IcOk());
    c->hide();
    return c;
}

// Captions all sit at x 320 with a 100 × 22 size and differ only in top; inside CanvasScroll,
// LabelDate at top 307 lands at (7, 223).
BVEditLabel *caption(WindowControls &ui, const char *name, int top, int anchors, bool editable,
                              const QString &text, int tab)
{
    auto *c = new BVEditLabel(ui.CanvasScroll);
    place(ui, c, name, CanvasScrollOrigin, QRect(320, top, 100, 22), anchors, tab);
    // The editable flag is set before setValue, so the value is given to a caption that already
    // has its final editable state.
    c->isEditable = editable;
    c->setValue(text);
    return c;
}

// A hidden horizontal slider; the two callers use 128–512 starting at 128 (SliderSizeM1) and
// 212–536 starting at 256 (SliderSizeM2).
QSlider *sizeSlider(QWidget *parent, int minimum, int maximum, int value)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setRange(minimum, maximum);
    s->setValue(value);
    s->setSingleStep(8);
    s->setPageStep(24);
    // Tracking on makes the value signal fire while the knob is dragged, not only when it is
    // released.
    s->setTracking(true);
    s->setTickPosition(QSlider::NoTicks);
    s->setAutoFillBackground(true);
    s->hide();
    return s;
}

// The timer is owned by its QObject parent and dies with it; it is not started here, and period is
// its interval in milliseconds.
QTimer *timer(QObject *owner, const char *name, int period)
{
    auto *t = new QTimer(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(period);
    return t;
}

} // namespace

void createPagePanel(WindowControls &ui)
{
    // Three pages, as the callers use them: page 0 holds the document list, page 1 the document
    // view bars and page 2 the add form with its boxes.
    ui.MainPage = new PagePanel(3, ui.Surface);
    // Anchors 0, so the window's layout places the page panel on every pass; its tab position 31
    // ranks it among the Surface's children.
    place(ui, ui.MainPage, "MainPage", WindowOrigin, QRect(303, 75, 1043, 883), 0, 31);
    // The pages' controls are placed against the designed page size.
    ui.MainPage->fitPages();
}

void createFormControls(WindowControls &ui)
{
    // Page 2 is the add page; the form box is its first child.
    QWidget *page = ui.MainPage->page(2);
    ui.RoundRectangleAdd = place(ui, new RoundRectangle(QColor(242, 242, 242), QColor(152, 152, 152), page),
                                "RoundRectangleAdd", PageOrigin, QRect(307, 79, 500, 537), 0, 0);
    // The scrolling form canvas sits inside the rounded box, and every field below is its child.
    ui.CanvasScroll = place(ui, new Canvas(ui.RoundRectangleAdd), "CanvasScroll", FormBoxOrigin,
                           QRect(313, 84, 468, 524), L | T, 0);
    QWidget *form = ui.CanvasScroll;
    const QPoint o = CanvasScrollOrigin;

    // Keyboard order comes from the tab positions, not creation order: PopupType 0, FieldCategory
    // 1, BVTags1 2, FieldCompany 3, and so on down to TextAreaDetail 13; pictures and labels take
    // 14 and up.
    ui.CanvasAddTitle = place(ui, new Canvas(form), "CanvasAddTitle", o, QRect(320, 93, 48, 48), L | T, 14);
    // Anchored left, top and right as well, unlike the other form controls.
    ui.TextTitle = place(ui, label(form, Languages::text(Languages::Cons_AddInvoice), pixelFont(18, true)), "TextTitle",
                        o, QRect(422, 105, 342, 30), L | T | R, 15);
    // Anchored L | B like every control from the company line down, while type, category and tags
    // keep L | T.
    ui.LabelAmount = place(ui, label(form, QString(), smallFont()), "LabelAmount", o,
                          QRect(644, 368, 128, 20), L | B, 21);
    setOpaque(ui.LabelAmount);
    ui.PopupCurrency = place(ui, new QComboBox(form), "PopupCurrency", o, QRect(554, 368, 80, 20), L | B, 8);
    // Created with no practical length limit, while the company and reference fields are capped at
    // 255 characters.
    ui.FieldAmount = place(ui, textField(form, std::numeric_limits<int>::max()), "FieldAmount", o,
                          QRect(422, 368, 120, 22), L | B, 7);
    ui.FieldDate = place(ui, fieldCombo(form), "FieldDate", o, QRect(422, 308, 120, 20), L | B, 5);
    ui.FieldReference = place(ui, textField(form, 255), "FieldReference", o, QRect(422, 278, 350, 22), L | B, 4);
    ui.FieldCompany = place(ui, textField(form, 255), "FieldCompany", o, QRect(422, 248, 350, 22), L | B, 3);
    ui.FieldCategory = place(ui, fieldCombo(form), "FieldCategory", o, QRect(422, 183, 210, 20), L | T, 1);
    ui.PopupType = place(ui, new QComboBox(form), "PopupType", o, QRect(422, 153, 210, 20), L | T, 0);
    ui.LabelMonth = place(ui, label(form, Languages::text(Languages::Cons_Month), smallFont()), "LabelMonth", o,
                         QRect(644, 398, 128, 20), L | B, 22);
    // Starts disabled, like FieldWarranty just below.
    ui.LabelMonth->setEnabled(false);
    ui.FieldWarranty = place(ui, fieldCombo(form), "FieldWarranty", o, QRect(554, 398, 80, 20), L | B, 10);
    // A single "0" item selected, so the disabled warranty field shows 0 from the start.
    ui.FieldWarranty->addItem(QStringLiteral("0"));
    ui.FieldWarranty->setCurrentIndex(0);
    ui.FieldWarranty->setEnabled(false);
    ui.TextIsWarranty1 = place(ui,
                              label(form, Languages::text(Languages::Cons_WarrantyTime), pixelFont(12), Qt::AlignRight),
                              "TextIsWarranty1", o, QRect(473, 398, 76, 20), L | B, 23);
    ui.CheckWarranty = place(ui, new QCheckBox(Languages::text(Languages::Cons_Yes), form), "CheckWarranty", o,
                            QRect(422, 398, 60, 20), L | B, 9);
    ui.FieldDateContract = place(ui, fieldCombo(form), "FieldDateContract", o, QRect(644, 428, 100, 20), L | B, 12);
    // The contract date field starts hidden, unlike the other date fields.
    ui.FieldDateContract->hide();
    ui.PopupContract = place(ui, new QComboBox(form), "PopupContract", o, QRect(422, 428, 210, 20), L | B, 11);
    ui.TextAreaDetail = place(ui, new QPlainTextEdit(form), "TextAreaDetail", o, QRect(422, 458, 350, 140), L | B, 13);
    // No horizontal scroll bar, so long lines in the detail area wrap instead of scrolling
    // sideways.
    ui.TextAreaDetail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves focus on instead of typing a tab character, so the detail area does not trap
    // keyboard navigation.
    ui.TextAreaDetail->setTabChangesFocus(true);
    // Each check mark stands just right of its field: DateContractOK after FieldDateContract (644
    // + 100 = 744 < 750), DateInvoiceOK beside FieldDate, DateInvoiceOK2 beside FieldDate2.
    ui.DateContractOK = place(ui, checkMark(form), "DateContractOK", o, QRect(750, 431, 16, 16), L | B, 24);
    ui.DateInvoiceOK = place(ui, checkMark(form), "DateInvoiceOK", o, QRect(554, 311, 16, 16), L | B, 25);
    ui.BVTags1 = place(ui, new BVTags(form), "BVTags1", o, QRect(422, 213, 347, 29), L | T, 2);
    ui.DateInvoiceOK2 = place(ui, checkMark(form), "DateInvoiceOK2", o, QRect(554, 341, 16, 16), L | B, 28);
    ui.FieldDate2 = place(ui, fieldCombo(form), "FieldDate2", o, QRect(422, 338, 120, 20), L | B, 6);

    // Five captions the user may rename (their texts come with the archive)
    // and six fixed ones.
    ui.LabelDate2 = caption(ui, "LabelDate2", 337, L | B, true, QString(), 33);
    // Caption tab positions run 29–39, after all the fields, so they are reached only after the
    // last field.
    ui.LabelDate = caption(ui, "LabelDate", 307, L | B, true, QString(), 32);
    ui.LabelReference = caption(ui, "LabelReference", 278, L | B, true, QString(), 31);
    ui.LabelCompany = caption(ui, "LabelCompany", 248, L | B, true, QString(), 30);
    ui.LabelCategory = caption(ui, "LabelCategory", 182, L | T, true, QString(), 29);
    ui.LabelTyp = caption(ui, "LabelTyp", 152, L | T, false, Languages::text(Languages::Cons_Type), 34);
    ui.LabelTags = caption(ui, "LabelTags", 214, L | T, false, Languages::text(Languages::Cons_Tags), 35);
    ui.LabelAmount2 = caption(ui, "LabelAmount2", 369, L | B, false, Languages::text(Languages::Cons_Amount), 36);
    ui.LabelIsWarranty = caption(ui, "LabelIsWarranty", 399, L | B, false, Languages::text(Languages::Cons_IsWarranty),
                                37);
    ui.LabelIsWarranty2 = caption(ui, "LabelIsWarranty2", 429, L | B, false, Languages::text(Languages::Cons_Contract),
                                 38);
    ui.LabelDetail = caption(ui, "LabelDetail", 460, L | B, false, Languages::text(Languages::Cons_Detail), 39);

    // Hidden at creation; it covers the tags and company lines when shown.
    ui.BVSearchResult1 = place(ui, new BVSearchResult(form), "BVSearchResult1", o,
                              QRect(372, 217, 366, 92), L | T, 27);
    ui.BVSearchResult1->hide();

    // Parented to the box rather than the form canvas, so it stays beside the form and is not
    // scrolled with it.
    ui.ScrollAdd = place(ui, new QScrollBar(Qt::Vertical, ui.RoundRectangleAdd), "ScrollAdd", FormBoxOrigin,
                        QRect(785, 87, 15, 517), 0, 1);
    // Range 0–100 with page step 20; any mapping from this range to the form's offset happens
    // outside this file.
    ui.ScrollAdd->setRange(0, 100);
    ui.ScrollAdd->setValue(0);
    ui.ScrollAdd->setSingleStep(1);
    ui.ScrollAdd->setPageStep(20);
    ui.ScrollAdd->setTracking(true);
    // Strong focus lets the scroll bar take focus by both click and Tab.
    ui.ScrollAdd->setFocusPolicy(Qt::StrongFocus);
    // An 8-pixel strip directly below the form canvas (84 + 524 = 608).
    ui.CanvasLineDetail = place(ui, new Canvas(ui.RoundRectangleAdd), "CanvasLineDetail", FormBoxOrigin,
                               QRect(320, 608, 461, 8), 0, 2);
}

void createBoxControls(WindowControls &ui)
{
    // Page 1 is the document view and page 2 the add page; the intake and save boxes both go on
    // page 2.
    QWidget *viewPage = ui.MainPage->page(1);
    QWidget *addPage = ui.MainPage->page(2);

    // A 24-pixel bar across the full width of the view page.
    ui.CanvasFondView = place(ui, new Canvas(viewPage), "CanvasFondView", PageOrigin, QRect(303, 75, 1043, 24), 0, 0);
    ui.BouttonViewClose = place(ui, new Button(ui.CanvasFondView), "BouttonViewClose", FondViewOrigin,
                               QRect(320, 76, 22, 22), L | T, 4);
    ui.BouttonViewClose->setToolTip(Languages::text(Languages::Cons_Cancel));

    // Intake box.
    ui.RoundRectangleScanFiles = place(ui, new RoundRectangle(QColor(242, 242, 242), QColor(152, 152, 152), addPage),
                                      "RoundRectangleScanFiles", PageOrigin, QRect(307, 628, 500, 271), 0, 5);
    QWidget *scan = ui.RoundRectangleScanFiles;
    // The intake list is the only control here anchored top and bottom, so it is the one that
    // takes up changes of the box's height.
    ui.ListScan = place(ui, new IntakeList(scan), "ListScan", ScanBoxOrigin, QRect(321, 701, 314, 183), L | T | B, 0);
    // One visible column over the whole width; the hidden cells carry the
    // rest of each intake row.
    ui.ListScan->setColumnCount(9);
    for (int c = 1; c < 9; ++c)
        ui.ListScan->setColumnHidden(c, true);
    // Stretching the last section is turned off because the last section is hidden; column 0 is
    // stretched to the full width instead.
    ui.ListScan->header()->setStretchLastSection(false);
    ui.ListScan->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui.ListScan->setHeaderHidden(true);
    ui.ListScan->setRootIsDecorated(false);
    ui.ListScan->setItemsExpandable(false);
    ui.ListScan->setFrameShape(QFrame::NoFrame);
    ui.ListScan->setUniformRowHeights(true);
    ui.ListScan->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui.ListScan->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.ListScan->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows can be reordered by dragging inside the list, with no drop indicator drawn.
    ui.ListScan->setDragDropMode(QAbstractItemView::InternalMove);
    ui.ListScan->setDropIndicatorShown(false);
    // Turns off the macOS focus ring around the list; other platforms ignore this attribute.
    ui.ListScan->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Tab 0 ties with ListScan; stable_sort keeps creation order, so ListScan comes first, and
    // TextAddScan likewise follows ButtonOpenScan at tab 1.
    ui.ButtonAddScan = place(ui, new QPushButton(Languages::text(Languages::Cons_Select), scan), "ButtonAddScan",
                            ScanBoxOrigin, QRect(653, 701, 140, 20), L | T, 0);
    ui.ButtonOpenScan = place(ui, new QPushButton(Languages::text(Languages::Cons_OpenScan), scan), "ButtonOpenScan",
                             ScanBoxOrigin, QRect(653, 733, 140, 20), L | T, 1);
    ui.TextAddScan = place(ui, label(scan, Languages::text(Languages::Cons_AddScanFile), pixelFont(18, true)),
                          "TextAddScan", ScanBoxOrigin, QRect(422, 654, 365, 30), L | T, 1);
    ui.CanvasPicImport = place(ui, new Canvas(scan), "CanvasPicImport", ScanBoxOrigin, QRect(320, 641, 48, 48),
                              L | T, 2);
    ui.LabelSearchFor = place(ui, label(scan, Languages::text(Languages::Cons_DataAnalysis), smallFont()),
                             "LabelSearchFor", ScanBoxOrigin, QRect(653, 769, 140, 20), L | T, 3);
    // Word wrap lets the text break into more lines within its 140-pixel width; it also starts
    // disabled.
    ui.LabelSearchFor->setWordWrap(true);
    ui.LabelSearchFor->setEnabled(false);
    ui.SwitchDataAnalysis = place(ui, new BVSwitch(scan), "SwitchDataAnalysis", ScanBoxOrigin,
                                 QRect(653, 791, 80, 22), L | T, 4);
    ui.ButtonOCRHelp = place(ui, new QToolButton(scan), "ButtonOCRHelp", ScanBoxOrigin, QRect(754, 796, 22, 22),
                            L | T, 7);
    // The platform's round help button.
    ui.ButtonOCRHelp->setText(QStringLiteral("?"));
    // Not auto-raised, so the help button draws as a normal button.
    ui.ButtonOCRHelp->setAutoRaise(false);

    // Save box and the add page's top bar.
    ui.RoundRectangleSave = place(ui, new RoundRectangle(QColor(204, 204, 204), QColor(152, 152, 152), addPage),
                                 "RoundRectangleSave", PageOrigin, QRect(307, 880, 500, 72), 0, 6);
    QWidget *save = ui.RoundRectangleSave;
    ui.CanvasFloppy = place(ui, new Canvas(save), "CanvasFloppy", SaveBoxOrigin, QRect(320, 893, 48, 48), L | T, 0);
    // The floppy canvas gets its picture here; the other canvases in this function get none at
    // creation.
    ui.CanvasFloppy->setBackdrop(Pictures::PicSave());
    ui.TextAddScan1 = place(ui, label(save, Languages::text(Languages::Cons_Save), pixelFont(18, true)), "TextAddScan1",
                           SaveBoxOrigin, QRect(382, 906, 192, 30), L | T, 1);
    ui.ButtonSave = place(ui, new QPushButton(Languages::text(Languages::Cons_Save), save), "ButtonSave", SaveBoxOrigin,
                         QRect(653, 893, 140, 20), L | B, 0);
    // Starts disabled; the save button cannot be pressed until something enables it.
    ui.ButtonSave->setEnabled(false);
    ui.ButtonCancel = place(ui, new QPushButton(Languages::text(Languages::Cons_Cancel), save), "ButtonCancel",
                           SaveBoxOrigin, QRect(653, 921, 140, 20), L | B, 1);
    // A bar from x 811 to the page's right edge (811 + 535 = 1346 = 303 + 1043).
    ui.CanvasFondAdd = place(ui, new Canvas(addPage), "CanvasFondAdd", PageOrigin, QRect(811, 75, 535, 24), 0, 3);
    ui.ButtonAddClose = place(ui, new Button(ui.CanvasFondAdd), "ButtonAddClose", FondAddOrigin,
                             QRect(820, 76, 22, 22), L | T, 1);
    ui.ButtonAddClose->setToolTip(Languages::text(Languages::Cons_Cancel));

    // Save-check pop-up: its backdrop is taken away as it opens, so only
    // what its paint handler draws shows.
    ui.CanvasSaveInfo = place(ui, new Canvas(addPage), "CanvasSaveInfo", PageOrigin, QRect(310, 755, 380, 160),
                             L | B, 0);
    ui.CanvasSaveInfo->hide();
    QWidget *info = ui.CanvasSaveInfo;
    ui.Label1 = place(ui, label(info, Languages::text(Languages::Cons_SaveInfo), QFont()), "Label1", SaveInfoOrigin,
                     QRect(344, 765, 318, 20), L | T, 0);
    // Makes a bold copy of the font Label1 ended up with, so it keeps that family and size.
    QFont bold = ui.Label1->font();
    bold.setBold(true);
    ui.Label1->setFont(bold);
    // Each check line uses the small bold font in dark grey, is 283 wide at x 365 and steps down
    // 20 pixels: 785, 805, 825, 845.
    auto checkLine = [&](const char *name, const QString &text, int top, int tab) {
        QLabel *l = label(info, text, smallFont(true));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(51, 51, 51));
        l->setPalette(p);
        return place(ui, l, name, SaveInfoOrigin, QRect(365, top, 283, 20), L | T, tab);
    };
    ui.LabelCheckCompagny = checkLine("LabelCheckCompagny", Languages::text(Languages::Cons_Company), 785, 1);
    ui.LabelCheckReference = checkLine("LabelCheckReference", Languages::text(Languages::Cons_Reference), 805, 2);
    ui.LabelCheckDate = checkLine("LabelCheckDate", Languages::text(Languages::Cons_Date), 825, 3);
    ui.Label5 = checkLine("Label5", Languages::text(Languages::Cons_AddScanFile), 845, 4);
    // One 16-pixel canvas per check line, at x 340 and 2 pixels lower than its line's top.
    ui.CanvasSaveInfo1 = place(ui, new Canvas(info), "CanvasSaveInfo1", SaveInfoOrigin, QRect(340, 787, 16, 16), L | T, 5);
    ui.CanvasSaveInfo2 = place(ui, new Canvas(info), "CanvasSaveInfo2", SaveInfoOrigin, QRect(340, 807, 16, 16), L | T, 6);
    ui.CanvasSaveInfo3 = place(ui, new Canvas(info), "CanvasSaveInfo3", SaveInfoOrigin, QRect(340, 827, 16, 16), L | T, 7);
    ui.CanvasSaveInfo4 = place(ui, new Canvas(info), "CanvasSaveInfo4", SaveInfoOrigin, QRect(340, 847, 16, 16), L | T, 8);
}

void createListAndToolbarControls(WindowControls &ui)
{
    QWidget *w = ui.Surface;
    const QPoint o = WindowOrigin;

    // On page 0, inset by (20, 18) from the page's corner and with no anchors, so the layout
    // places it.
    ui.BVListItems = place(ui, new BVListBox(ui.MainPage->page(0)), "BVListItems", PageOrigin,
                          QRect(323, 93, 1003, 826), 0, 3);

    QWidget *viewPage = ui.MainPage->page(1);
    // On page 1 at 916 − 75 = 841, whose 42-pixel height reaches the page's 883-pixel bottom.
    ui.CanvasBottomView = place(ui, new Canvas(viewPage), "CanvasBottomView", PageOrigin, QRect(303, 916, 1043, 42), 0, 4);
    // The pager buttons start disabled and are the only menu buttons with isInvers set.
    ui.ButtonPLeft = place(ui, menuButton(ui.CanvasBottomView, Pictures::PicPLeft(), false, false, true), "ButtonPLeft",
                          BottomViewOrigin, QRect(590, 921, 32, 32), L | T, 0);
    ui.ButtonPRight = place(ui, menuButton(ui.CanvasBottomView, Pictures::PicPRight(), false, false, true), "ButtonPRight",
                           BottomViewOrigin, QRect(644, 921, 32, 32), L | T, 1);
    // Anchored right and bottom; its text is recoloured white for the bottom bar.
    ui.TextPageView = place(ui, label(ui.CanvasBottomView, Languages::text(Languages::Cons_Page), QFont(), Qt::AlignRight),
                           "TextPageView", BottomViewOrigin, QRect(1144, 928, 182, 18), R | B, 2);
    QPalette white = ui.TextPageView->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    ui.TextPageView->setPalette(white);

    // 5000 ms interval; owned by the Surface and not started here.
    ui.TimerScan = timer(ui.Surface, "TimerScan", 5000);

    // The sidebar list, 279 wide at x 0, to the left of SepListV at x 290; its tab position is 47.
    ui.ListDB = place(ui, new QTreeWidget(w), "ListDB", o, QRect(0, 75, 279, 357), 0, 47);
    ui.ListDB->setColumnCount(1);
    ui.ListDB->setHeaderHidden(true);
    ui.ListDB->setSelectionMode(QAbstractItemView::SingleSelection);
    ui.ListDB->setFrameShape(QFrame::NoFrame);
    // As needed once the window's first picture is in (FirstPicture).
    ui.ListDB->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui.ListDB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.ListDB->setDragDropMode(QAbstractItemView::NoDragDrop);
    ui.ListDB->setAttribute(Qt::WA_MacShowFocusRect, false);

    // Toolbar captions sit at y 55, directly under buttons at y 23 that are 32 tall.
    ui.LabelSearch = place(ui, label(w, Languages::text(Languages::Cons_Search), smallFont(), Qt::AlignHCenter),
                          "LabelSearch", o, QRect(1086, 55, 240, 16), T | R, 56);
    ui.LabelAction = place(ui, label(w, Languages::text(Languages::Cons_Action), smallFont(), Qt::AlignHCenter),
                          "LabelAction", o, QRect(436, 55, 132, 16), L | T, 61);
    ui.LabelPrint = place(ui, label(w, Languages::text(Languages::Cons_Print), smallFont(), Qt::AlignHCenter),
                         "LabelPrint", o, QRect(596, 55, 60, 16), L | T, 64);
    ui.TextPage = place(ui, label(w, Languages::text(Languages::Cons_Page), smallFont()), "TextPage", o,
                       QRect(68, 958, 210, 18), L | B, 71);
    // The sidebar's page caption starts disabled.
    ui.TextPage->setEnabled(false);
    ui.LabelInfo = place(ui, label(w, QString(), smallFont(), Qt::AlignHCenter), "LabelInfo", o,
                        QRect(539, 957, 248, 20), L | B, 72);
    auto *splitter = new Splitter(w);
    splitter->setBackdrop(Pictures::PicSplitter());
    // A small handle at the bottom of the sidebar, at x 285 between the sidebar list and the page.
    ui.Splitter1 = place(ui, splitter, "Splitter1", o, QRect(285, 955, 12, 24), L | B, 74);
    ui.LabelDBOption = place(ui, label(w, Languages::text(Languages::Cons_Database), smallFont()), "LabelDBOption", o,
                            QRect(20, 55, 100, 16), L | T, 78);
    // Both size sliders sit at the bottom right and their rectangles overlap (1086–1214 and
    // 1180–1308); both start hidden.
    ui.SliderSizeM1 = place(ui, sizeSlider(w, 128, 512, 128), "SliderSizeM1", o, QRect(1180, 960, 128, 20), R | B, 80);
    // A 10 ms interval, next to the 5000 ms of TimerScan and the 20 ms of TimerOpenWinAddFolder.
    ui.TimerUpdateSearch = timer(ui.Surface, "TimerUpdateSearch", 10);
    ui.ButtonAdd = place(ui, menuButton(w, Pictures::PicButAdd(), false), "ButtonAdd", o, QRect(436, 23, 32, 32), L | T, 89);
    // Of the toolbar buttons made here, only ButtonDBOption starts enabled; ButtonViewDoc is also
    // a switch.
    ui.ButtonDBOption = place(ui, menuButton(w, Pictures::PicButDB(), true), "ButtonDBOption", o, QRect(20, 23, 41, 32), L | T, 90);
    ui.ButtonDelete = place(ui, menuButton(w, Pictures::PicButDel(), false), "ButtonDelete", o, QRect(524, 23, 32, 32), L | T, 91);
    ui.ButtonEdit = place(ui, menuButton(w, Pictures::PicButEdit(), false), "ButtonEdit", o, QRect(480, 23, 32, 32), L | T, 92);
    ui.ButtonPrint = place(ui, menuButton(w, Pictures::PicButPrint(), false), "ButtonPrint", o, QRect(610, 23, 32, 32), L | T, 93);
    ui.ButtonViewDoc = place(ui, menuButton(w, Pictures::PicButView(), false, true), "ButtonViewDoc", o,
                            QRect(383, 23, 32, 32), L | T, 94);

}

void createSwitchesAndPopovers(WindowControls &ui)
{
    QWidget *w = ui.Surface;
    const QPoint o = WindowOrigin;

    // The three view-mode buttons start enabled and are switches.
    ui.ButtonViewlist = place(ui, menuButton(w, Pictures::PicButList(), true, true), "ButtonViewlist", o,
                             QRect(245, 23, 32, 32), L | T, 95);
    ui.ButtonViewTable = place(ui, menuButton(w, Pictures::PicButTable(), true, true), "ButtonViewTable", o,
                              QRect(295, 23, 32, 32), L | T, 96);
    ui.ButtonViewGrid = place(ui, menuButton(w, Pictures::PicButGrid(), true, true), "ButtonViewGrid", o,
                             QRect(339, 23, 32, 32), L | T, 97);
    // Previous and next start disabled, in the bottom-left corner.
    ui.BouttonPrevious = place(ui, menuButton(w, Pictures::PicButLeft(), false), "BouttonPrevious", o, QRect(14, 956, 20, 20),
                              L | B, 98);
    ui.BouttonNext = place(ui, menuButton(w, Pictures::PicButRight(), false), "BouttonNext", o, QRect(36, 956, 20, 20), L | B, 99);
    // The preview sits under the sidebar list, which ends at 75 + 357 = 432, and has no anchors.
    ui.BVPreview1 = place(ui, new BVPreview(w), "BVPreview1", o, QRect(0, 430, 279, 226), 0, 102);
    ui.MenuSplitter2 = place(ui, new MenuSplitter(w), "MenuSplitter2", o, QRect(580, 23, 4, 32), L | T, 103);
    ui.MenuSplitter1 = place(ui, new MenuSplitter(w), "MenuSplitter1", o, QRect(424, 23, 4, 32), L | T, 104);
    // A 3-pixel grey divider between the sidebar (ending at 279) and the page (starting at 303),
    // anchored top and bottom.
    auto *sep = new VSplit(w);
    sep->fillColor = QColor(127, 127, 127);
    ui.SepListV = place(ui, sep, "SepListV", o, QRect(290, 75, 3, 879), L | T | B, 55);
    ui.ButtonShare = place(ui, menuButton(w, Pictures::PicButShare(), false), "ButtonShare", o, QRect(672, 23, 41, 32), L | T, 106);
    ui.LabelShare = place(ui, label(w, Languages::text(Languages::Cons_Share), smallFont(), Qt::AlignHCenter),
                         "LabelShare", o, QRect(660, 55, 69, 16), L | T, 107);
    ui.SliderSizeM2 = place(ui, sizeSlider(w, 212, 536, 256), "SliderSizeM2", o, QRect(1086, 960, 128, 20), R | B, 108);
    // Same x and width as LabelSearch below it, both anchored top and right.
    ui.BVSearchField1 = place(ui, new BVSearchField(w), "BVSearchField1", o, QRect(1086, 27, 240, 24),
                             T | R, 109);
    ui.TimerOpenWinAddFolder = timer(ui.Surface, "TimerOpenWinAddFolder", 20);
    // Placed at a negative x, outside the window, and hidden.
    ui.HTMLScan = place(ui, new DocView(w), "HTMLScan", o, QRect(-46, 186, 34, 44), 0, 0);
    ui.HTMLScan->hide();
    // An info picture beside LabelInfo at the bottom, created hidden.
    auto *currency = new RetinaCanvas(w);
    currency->setBackdrop(Pictures::IcInfo());
    ui.PopupCurrencyInfo = place(ui, currency, "PopupCurrencyInfo", o, QRect(788, 959, 16, 16), R | B, 73);
    ui.PopupCurrencyInfo->hide();
    // BVRename1, BVInfoList1 and BVCalender1 are pop-overs created hidden; BVInfoList1 starts
    // partly left of the window at x −94.
    ui.BVRename1 = place(ui, new BVRename(w), "BVRename1", o, QRect(164, 52, 260, 80), L | T, 112);
    ui.BVRename1->hide();
    // Tab 0, so it sorts first among the Surface's children.
    ui.LabelList = place(ui, label(w, Languages::text(Languages::Cons_Presentation), smallFont(), Qt::AlignHCenter),
                        "LabelList", o, QRect(254, 55, 132, 16), L | T, 0);
    ui.BVInfoList1 = place(ui, new BVInfoList(w), "BVInfoList1", o, QRect(-94, 701, 300, 160), L | T, 113);
    ui.BVInfoList1->hide();
    ui.BVCalender1 = place(ui, new BVCalender(w), "BVCalender1", o, QRect(144, 492, 268, 242), L | T, 111);
    ui.BVCalender1->hide();

}

void applyTabOrder(WindowControls &ui)
{
    // Depth first: each parent's controls by their tab positions (stable for
    // equal positions), each followed by its own children.
    QList<QWidget *> chain;
    // Held in a std::function so the lambda can call itself recursively.
    std::function<void(QWidget *)> walk = [&](QWidget *parent) {
        QList<QWidget *> children;
        for (QObject *child : parent->children()) {
            // Only tagged widgets and MainPage's pages are collected; an untagged widget such as a
            // combo's own line edit is neither chained nor walked into.
            if (auto *cw = qobject_cast<QWidget *>(child); cw && cw->property(TabProperty).isValid())
                children << cw;
            else if (cw && cw->parentWidget() == ui.MainPage)
                children << cw;   // the pages themselves, in page order
        }
        // Pages carry no tab position, so toInt gives 0 for each; stable_sort keeps equal keys in
        // children() order, which is the order they were added.
        std::stable_sort(children.begin(), children.end(), [](QWidget *a, QWidget *b) {
            return a->property(TabProperty).toInt() < b->property(TabProperty).toInt();
        });
        for (QWidget *child : children) {
            chain << child;
            walk(child);
        }
    };
    // Starts from the Surface, so every placed control under it is reached through its placed
    // ancestors.
    walk(ui.Surface);
    QWidget *previous = nullptr;
    // Links each focusable widget to the previous one, giving one continuous chain across all
    // parents in walk order.
    for (QWidget *current : std::as_const(chain)) {
        // Pop-overs that are windows of their own keep their own chain.
        if (current->focusPolicy() == Qt::NoFocus || current->window() != ui.Surface->window())
            continue;
        // The first focusable widget has no predecessor, so it only becomes previous.
        if (previous)
            QWidget::setTabOrder(previous, current);
        previous = current;
    }
}

} // namespace MainWindowControls
