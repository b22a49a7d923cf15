#include "mainwindow/controls.h"

#include "doclist/bvlistbox.h"
#include "doclist/bvinfolist.h"
#include "editor/bvcalender.h"
#include "editor/bveditlabel.h"
#include "editor/bvrename.h"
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
#include "mainwindow/canvas.h"
#include "mainwindow/main.h"
#include "search/bvsearchfield.h"
#include "viewer/bvpreview.h"
#include "viewer/docview.h"
#include "app/appcontroller.h"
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

constexpr int L = Anchors::L;
constexpr int T = Anchors::T;
constexpr int R = Anchors::R;
constexpr int B = Anchors::B;

// Where the containers stand in the designed window; a child's rectangle
// inside its parent is its window rectangle less these.
const QPoint PageOrigin(303, 75);
const QPoint FormBoxOrigin(307, 79);
const QPoint CanvasScrollOrigin(313, 84);
const QPoint ScanBoxOrigin(307, 628);
const QPoint SaveBoxOrigin(307, 880);
const QPoint FondAddOrigin(811, 75);
const QPoint FondViewOrigin(303, 75);
const QPoint BottomViewOrigin(303, 916);
const QPoint SaveInfoOrigin(310, 755);
const QPoint WindowOrigin(0, 0);

const char *const TabProperty = "kartovexTab";

// Gives a control its name, its place inside its parent, its anchors (none
// where the window's layout places it on every pass) and its tab position.
template <class W>
W *place(Main &m, W *w, const char *name, QPoint origin, QRect designed, int anchors, int tab)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(designed.translated(-origin));
    if (anchors)
        m.controls().ControlAnchors->add(w, anchors);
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
    QLabel *l = DialogParts::label(parent, text, font, align | Qt::AlignVCenter);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    return l;
}

void setOpaque(QWidget *w)
{
    w->setAutoFillBackground(true);
}

// A combo box used as a field: editable, no completion of its own.
QComboBox *fieldCombo(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setEditable(true);
    c->setCompleter(nullptr);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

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
    auto *b = new MenuButton(parent);
    b->setBackdrop(picture);
    b->setEnabled(enabled);
    b->setSwitch(isSwitch);
    b->isInvers = isInvers;
    return b;
}

RetinaCanvas *checkMark(QWidget *parent)
{
    auto *c = new RetinaCanvas(parent);
    c->setBackdrop(Pictures::IcOk());
    c->hide();
    return c;
}

BVEditLabel *caption(Main &m, const char *name, int top, int anchors, bool editable,
                              const QString &text, int tab)
{
    auto *c = new BVEditLabel(m.controls().CanvasScroll);
    place(m, c, name, CanvasScrollOrigin, QRect(320, top, 100, 22), anchors, tab);
    c->isEditable = editable;
    c->setValue(text);
    return c;
}

QSlider *sizeSlider(QWidget *parent, int minimum, int maximum, int value)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setRange(minimum, maximum);
    s->setValue(value);
    s->setSingleStep(8);
    s->setPageStep(24);
    s->setTracking(true);
    s->setTickPosition(QSlider::NoTicks);
    s->setAutoFillBackground(true);
    s->hide();
    return s;
}

QTimer *timer(QObject *owner, const char *name, int period)
{
    auto *t = new QTimer(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(period);
    return t;
}

} // namespace

void createPagePanel(Main &m)
{
    m.controls().MainPage = new PagePanel(3, m.controls().Surface);
    place(m, m.controls().MainPage, "MainPage", WindowOrigin, QRect(303, 75, 1043, 883), 0, 31);
    // The pages' controls are placed against the designed page size.
    m.controls().MainPage->fitPages();
    QObject::connect(m.controls().MainPage, &PagePanel::Change, &m, &Main::MainPage_Change);
}

void createFormControls(Main &m)
{
    QWidget *page = m.controls().MainPage->page(2);
    m.controls().RoundRectangleAdd = place(m, new RoundRectangle(QColor(242, 242, 242), QColor(152, 152, 152), page),
                                "RoundRectangleAdd", PageOrigin, QRect(307, 79, 500, 537), 0, 0);
    m.controls().CanvasScroll = place(m, new Canvas(m.controls().RoundRectangleAdd), "CanvasScroll", FormBoxOrigin,
                           QRect(313, 84, 468, 524), L | T, 0);
    QWidget *form = m.controls().CanvasScroll;
    const QPoint o = CanvasScrollOrigin;

    m.controls().CanvasAddTitle = place(m, new Canvas(form), "CanvasAddTitle", o, QRect(320, 93, 48, 48), L | T, 14);
    m.controls().TextTitle = place(m, label(form, Languages::text(Languages::Cons_AddInvoice), pixelFont(18, true)), "TextTitle",
                        o, QRect(422, 105, 342, 30), L | T | R, 15);
    m.controls().LabelAmount = place(m, label(form, QString(), smallFont()), "LabelAmount", o,
                          QRect(644, 368, 128, 20), L | B, 21);
    setOpaque(m.controls().LabelAmount);
    m.controls().PopupCurrency = place(m, new QComboBox(form), "PopupCurrency", o, QRect(554, 368, 80, 20), L | B, 8);
    m.controls().FieldAmount = place(m, textField(form, std::numeric_limits<int>::max()), "FieldAmount", o,
                          QRect(422, 368, 120, 22), L | B, 7);
    m.controls().FieldDate = place(m, fieldCombo(form), "FieldDate", o, QRect(422, 308, 120, 20), L | B, 5);
    m.controls().FieldReference = place(m, textField(form, 255), "FieldReference", o, QRect(422, 278, 350, 22), L | B, 4);
    m.controls().FieldCompany = place(m, textField(form, 255), "FieldCompany", o, QRect(422, 248, 350, 22), L | B, 3);
    m.controls().FieldCategory = place(m, fieldCombo(form), "FieldCategory", o, QRect(422, 183, 210, 20), L | T, 1);
    m.controls().PopupType = place(m, new QComboBox(form), "PopupType", o, QRect(422, 153, 210, 20), L | T, 0);
    m.controls().LabelMonth = place(m, label(form, Languages::text(Languages::Cons_Month), smallFont()), "LabelMonth", o,
                         QRect(644, 398, 128, 20), L | B, 22);
    m.controls().LabelMonth->setEnabled(false);
    m.controls().FieldWarranty = place(m, fieldCombo(form), "FieldWarranty", o, QRect(554, 398, 80, 20), L | B, 10);
    m.controls().FieldWarranty->addItem(QStringLiteral("0"));
    m.controls().FieldWarranty->setCurrentIndex(0);
    m.controls().FieldWarranty->setEnabled(false);
    m.controls().TextIsWarranty1 = place(m,
                              label(form, Languages::text(Languages::Cons_WarrantyTime), pixelFont(12), Qt::AlignRight),
                              "TextIsWarranty1", o, QRect(473, 398, 76, 20), L | B, 23);
    m.controls().CheckWarranty = place(m, new QCheckBox(Languages::text(Languages::Cons_Yes), form), "CheckWarranty", o,
                            QRect(422, 398, 60, 20), L | B, 9);
    m.controls().FieldDateContract = place(m, fieldCombo(form), "FieldDateContract", o, QRect(644, 428, 100, 20), L | B, 12);
    m.controls().FieldDateContract->hide();
    m.controls().PopupContract = place(m, new QComboBox(form), "PopupContract", o, QRect(422, 428, 210, 20), L | B, 11);
    m.controls().TextAreaDetail = place(m, new QPlainTextEdit(form), "TextAreaDetail", o, QRect(422, 458, 350, 140), L | B, 13);
    m.controls().TextAreaDetail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m.controls().TextAreaDetail->setTabChangesFocus(true);
    m.controls().DateContractOK = place(m, checkMark(form), "DateContractOK", o, QRect(750, 431, 16, 16), L | B, 24);
    m.controls().DateInvoiceOK = place(m, checkMark(form), "DateInvoiceOK", o, QRect(554, 311, 16, 16), L | B, 25);
    m.controls().BVTags1 = place(m, new BVTags(form), "BVTags1", o, QRect(422, 213, 347, 29), L | T, 2);
    m.controls().DateInvoiceOK2 = place(m, checkMark(form), "DateInvoiceOK2", o, QRect(554, 341, 16, 16), L | B, 28);
    m.controls().FieldDate2 = place(m, fieldCombo(form), "FieldDate2", o, QRect(422, 338, 120, 20), L | B, 6);

    // Five captions the user may rename (their texts come with the archive)
    // and six fixed ones.
    m.controls().LabelDate2 = caption(m, "LabelDate2", 337, L | B, true, QString(), 33);
    m.controls().LabelDate = caption(m, "LabelDate", 307, L | B, true, QString(), 32);
    m.controls().LabelReference = caption(m, "LabelReference", 278, L | B, true, QString(), 31);
    m.controls().LabelCompany = caption(m, "LabelCompany", 248, L | B, true, QString(), 30);
    m.controls().LabelCategory = caption(m, "LabelCategory", 182, L | T, true, QString(), 29);
    m.controls().LabelTyp = caption(m, "LabelTyp", 152, L | T, false, Languages::text(Languages::Cons_Type), 34);
    m.controls().LabelTags = caption(m, "LabelTags", 214, L | T, false, Languages::text(Languages::Cons_Tags), 35);
    m.controls().LabelAmount2 = caption(m, "LabelAmount2", 369, L | B, false, Languages::text(Languages::Cons_Amount), 36);
    m.controls().LabelIsWarranty = caption(m, "LabelIsWarranty", 399, L | B, false, Languages::text(Languages::Cons_IsWarranty),
                                37);
    m.controls().LabelIsWarranty2 = caption(m, "LabelIsWarranty2", 429, L | B, false, Languages::text(Languages::Cons_Contract),
                                 38);
    m.controls().LabelDetail = caption(m, "LabelDetail", 460, L | B, false, Languages::text(Languages::Cons_Detail), 39);

    m.controls().BVSearchResult1 = place(m, new BVSearchResult(form), "BVSearchResult1", o,
                              QRect(372, 217, 366, 92), L | T, 27);
    m.controls().BVSearchResult1->hide();

    m.controls().ScrollAdd = place(m, new QScrollBar(Qt::Vertical, m.controls().RoundRectangleAdd), "ScrollAdd", FormBoxOrigin,
                        QRect(785, 87, 15, 517), 0, 1);
    m.controls().ScrollAdd->setRange(0, 100);
    m.controls().ScrollAdd->setValue(0);
    m.controls().ScrollAdd->setSingleStep(1);
    m.controls().ScrollAdd->setPageStep(20);
    m.controls().ScrollAdd->setTracking(true);
    m.controls().ScrollAdd->setFocusPolicy(Qt::StrongFocus);
    m.controls().CanvasLineDetail = place(m, new Canvas(m.controls().RoundRectangleAdd), "CanvasLineDetail", FormBoxOrigin,
                               QRect(320, 608, 461, 8), 0, 2);
}

void createBoxControls(Main &m)
{
    QWidget *viewPage = m.controls().MainPage->page(1);
    QWidget *addPage = m.controls().MainPage->page(2);

    m.controls().CanvasFondView = place(m, new Canvas(viewPage), "CanvasFondView", PageOrigin, QRect(303, 75, 1043, 24), 0, 0);
    m.controls().BouttonViewClose = place(m, new Button(m.controls().CanvasFondView), "BouttonViewClose", FondViewOrigin,
                               QRect(320, 76, 22, 22), L | T, 4);
    m.controls().BouttonViewClose->setToolTip(Languages::text(Languages::Cons_Cancel));

    // Intake box.
    m.controls().RoundRectangleScanFiles = place(m, new RoundRectangle(QColor(242, 242, 242), QColor(152, 152, 152), addPage),
                                      "RoundRectangleScanFiles", PageOrigin, QRect(307, 628, 500, 271), 0, 5);
    QWidget *scan = m.controls().RoundRectangleScanFiles;
    m.controls().ListScan = place(m, new IntakeList(scan), "ListScan", ScanBoxOrigin, QRect(321, 701, 314, 183), L | T | B, 0);
    // One visible column over the whole width; the hidden cells carry the
    // rest of each intake row.
    m.controls().ListScan->setColumnCount(9);
    for (int c = 1; c < 9; ++c)
        m.controls().ListScan->setColumnHidden(c, true);
    m.controls().ListScan->header()->setStretchLastSection(false);
    m.controls().ListScan->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m.controls().ListScan->setHeaderHidden(true);
    m.controls().ListScan->setRootIsDecorated(false);
    m.controls().ListScan->setItemsExpandable(false);
    m.controls().ListScan->setFrameShape(QFrame::NoFrame);
    m.controls().ListScan->setUniformRowHeights(true);
    m.controls().ListScan->setStyleSheet(QStringLiteral("QTreeView::item { height: 18px; }"));
    m.controls().ListScan->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m.controls().ListScan->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m.controls().ListScan->setSelectionMode(QAbstractItemView::SingleSelection);
    m.controls().ListScan->setDragDropMode(QAbstractItemView::InternalMove);
    m.controls().ListScan->setDropIndicatorShown(false);
    m.controls().ListScan->setAttribute(Qt::WA_MacShowFocusRect, false);
    m.controls().ButtonAddScan = place(m, new QPushButton(Languages::text(Languages::Cons_Select), scan), "ButtonAddScan",
                            ScanBoxOrigin, QRect(653, 701, 140, 20), L | T, 0);
    m.controls().ButtonOpenScan = place(m, new QPushButton(Languages::text(Languages::Cons_OpenScan), scan), "ButtonOpenScan",
                             ScanBoxOrigin, QRect(653, 733, 140, 20), L | T, 1);
    m.controls().TextAddScan = place(m, label(scan, Languages::text(Languages::Cons_AddScanFile), pixelFont(18, true)),
                          "TextAddScan", ScanBoxOrigin, QRect(422, 654, 365, 30), L | T, 1);
    m.controls().CanvasPicImport = place(m, new Canvas(scan), "CanvasPicImport", ScanBoxOrigin, QRect(320, 641, 48, 48),
                              L | T, 2);
    m.controls().LabelSearchFor = place(m, label(scan, Languages::text(Languages::Cons_DataAnalysis), smallFont()),
                             "LabelSearchFor", ScanBoxOrigin, QRect(653, 769, 140, 20), L | T, 3);
    m.controls().LabelSearchFor->setWordWrap(true);
    m.controls().LabelSearchFor->setEnabled(false);
    m.controls().SwitchDataAnalysis = place(m, new BVSwitch(scan), "SwitchDataAnalysis", ScanBoxOrigin,
                                 QRect(653, 791, 80, 22), L | T, 4);
    m.controls().ButtonOCRHelp = place(m, new QToolButton(scan), "ButtonOCRHelp", ScanBoxOrigin, QRect(754, 796, 22, 22),
                            L | T, 7);
    // The platform's round help button.
    m.controls().ButtonOCRHelp->setText(QStringLiteral("?"));
    m.controls().ButtonOCRHelp->setAutoRaise(false);

    // Save box and the add page's top bar.
    m.controls().RoundRectangleSave = place(m, new RoundRectangle(QColor(204, 204, 204), QColor(152, 152, 152), addPage),
                                 "RoundRectangleSave", PageOrigin, QRect(307, 880, 500, 72), 0, 6);
    QWidget *save = m.controls().RoundRectangleSave;
    m.controls().CanvasFloppy = place(m, new Canvas(save), "CanvasFloppy", SaveBoxOrigin, QRect(320, 893, 48, 48), L | T, 0);
    m.controls().CanvasFloppy->setBackdrop(Pictures::PicSave());
    m.controls().TextAddScan1 = place(m, label(save, Languages::text(Languages::Cons_Save), pixelFont(18, true)), "TextAddScan1",
                           SaveBoxOrigin, QRect(382, 906, 192, 30), L | T, 1);
    m.controls().ButtonSave = place(m, new QPushButton(Languages::text(Languages::Cons_Save), save), "ButtonSave", SaveBoxOrigin,
                         QRect(653, 893, 140, 20), L | B, 0);
    m.controls().ButtonSave->setEnabled(false);
    m.controls().ButtonCancel = place(m, new QPushButton(Languages::text(Languages::Cons_Cancel), save), "ButtonCancel",
                           SaveBoxOrigin, QRect(653, 921, 140, 20), L | B, 1);
    m.controls().CanvasFondAdd = place(m, new Canvas(addPage), "CanvasFondAdd", PageOrigin, QRect(811, 75, 535, 24), 0, 3);
    m.controls().ButtonAddClose = place(m, new Button(m.controls().CanvasFondAdd), "ButtonAddClose", FondAddOrigin,
                             QRect(820, 76, 22, 22), L | T, 1);
    m.controls().ButtonAddClose->setToolTip(Languages::text(Languages::Cons_Cancel));

    // Save-check pop-up: its backdrop is taken away as it opens, so only
    // what its paint handler draws shows.
    m.controls().CanvasSaveInfo = place(m, new Canvas(addPage), "CanvasSaveInfo", PageOrigin, QRect(310, 755, 380, 160),
                             L | B, 0);
    m.controls().CanvasSaveInfo->hide();
    QWidget *info = m.controls().CanvasSaveInfo;
    m.controls().Label1 = place(m, label(info, Languages::text(Languages::Cons_SaveInfo), QFont()), "Label1", SaveInfoOrigin,
                     QRect(344, 765, 318, 20), L | T, 0);
    QFont bold = m.controls().Label1->font();
    bold.setBold(true);
    m.controls().Label1->setFont(bold);
    auto checkLine = [&](const char *name, const QString &text, int top, int tab) {
        QLabel *l = label(info, text, smallFont(true));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(51, 51, 51));
        l->setPalette(p);
        return place(m, l, name, SaveInfoOrigin, QRect(365, top, 283, 20), L | T, tab);
    };
    m.controls().LabelCheckCompagny = checkLine("LabelCheckCompagny", Languages::text(Languages::Cons_Company), 785, 1);
    m.controls().LabelCheckReference = checkLine("LabelCheckReference", Languages::text(Languages::Cons_Reference), 805, 2);
    m.controls().LabelCheckDate = checkLine("LabelCheckDate", Languages::text(Languages::Cons_Date), 825, 3);
    m.controls().Label5 = checkLine("Label5", Languages::text(Languages::Cons_AddScanFile), 845, 4);
    m.controls().CanvasSaveInfo1 = place(m, new Canvas(info), "CanvasSaveInfo1", SaveInfoOrigin, QRect(340, 787, 16, 16), L | T, 5);
    m.controls().CanvasSaveInfo2 = place(m, new Canvas(info), "CanvasSaveInfo2", SaveInfoOrigin, QRect(340, 807, 16, 16), L | T, 6);
    m.controls().CanvasSaveInfo3 = place(m, new Canvas(info), "CanvasSaveInfo3", SaveInfoOrigin, QRect(340, 827, 16, 16), L | T, 7);
    m.controls().CanvasSaveInfo4 = place(m, new Canvas(info), "CanvasSaveInfo4", SaveInfoOrigin, QRect(340, 847, 16, 16), L | T, 8);
}

void createListAndToolbarControls(Main &m)
{
    QWidget *w = m.controls().Surface;
    const QPoint o = WindowOrigin;

    m.controls().BVListItems = place(m, new BVListBox(m.controls().MainPage->page(0)), "BVListItems", PageOrigin,
                          QRect(323, 93, 1003, 826), 0, 3);

    QWidget *viewPage = m.controls().MainPage->page(1);
    m.controls().CanvasBottomView = place(m, new Canvas(viewPage), "CanvasBottomView", PageOrigin, QRect(303, 916, 1043, 42), 0, 4);
    m.controls().ButtonPLeft = place(m, menuButton(m.controls().CanvasBottomView, Pictures::PicPLeft(), false, false, true), "ButtonPLeft",
                          BottomViewOrigin, QRect(590, 921, 32, 32), L | T, 0);
    m.controls().ButtonPRight = place(m, menuButton(m.controls().CanvasBottomView, Pictures::PicPRight(), false, false, true), "ButtonPRight",
                           BottomViewOrigin, QRect(644, 921, 32, 32), L | T, 1);
    m.controls().TextPageView = place(m, label(m.controls().CanvasBottomView, Languages::text(Languages::Cons_Page), QFont(), Qt::AlignRight),
                           "TextPageView", BottomViewOrigin, QRect(1144, 928, 182, 18), R | B, 2);
    QPalette white = m.controls().TextPageView->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m.controls().TextPageView->setPalette(white);

    m.controls().TimerScan = timer(&m, "TimerScan", 5000);

    m.controls().ListDB = place(m, new QTreeWidget(w), "ListDB", o, QRect(0, 75, 279, 357), 0, 47);
    m.controls().ListDB->setColumnCount(1);
    m.controls().ListDB->setHeaderHidden(true);
    m.controls().ListDB->setSelectionMode(QAbstractItemView::SingleSelection);
    m.controls().ListDB->setFrameShape(QFrame::NoFrame);
    m.controls().ListDB->setStyleSheet(QStringLiteral("QTreeView::item { height: 20px; }"));
    m.controls().ListDB->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m.controls().ListDB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m.controls().ListDB->setDragDropMode(QAbstractItemView::NoDragDrop);
    m.controls().ListDB->setAttribute(Qt::WA_MacShowFocusRect, false);

    // The deferred start-up, switched on when the window opens: it runs as
    // soon as the shown window's event loop turns, with no wait of its own.
    m.app().TimerOpen = timer(&m, "TimerOpen", 0);
    m.app().TimerOpen->setSingleShot(true);
    QObject::connect(m.app().TimerOpen, &QTimer::timeout, &m.app(), &AppController::TimerOpen_Action);

    m.controls().LabelSearch = place(m, label(w, Languages::text(Languages::Cons_Search), smallFont(), Qt::AlignHCenter),
                          "LabelSearch", o, QRect(1086, 55, 240, 16), T | R, 56);
    m.controls().LabelAction = place(m, label(w, Languages::text(Languages::Cons_Action), smallFont(), Qt::AlignHCenter),
                          "LabelAction", o, QRect(436, 55, 132, 16), L | T, 61);
    m.controls().LabelPrint = place(m, label(w, Languages::text(Languages::Cons_Print), smallFont(), Qt::AlignHCenter),
                         "LabelPrint", o, QRect(596, 55, 60, 16), L | T, 64);
    m.controls().TextPage = place(m, label(w, Languages::text(Languages::Cons_Page), smallFont()), "TextPage", o,
                       QRect(68, 958, 210, 18), L | B, 71);
    m.controls().TextPage->setEnabled(false);
    m.controls().LabelInfo = place(m, label(w, QString(), smallFont(), Qt::AlignHCenter), "LabelInfo", o,
                        QRect(539, 957, 248, 20), L | B, 72);
    auto *splitter = new Splitter(w);
    splitter->setBackdrop(Pictures::PicSplitter());
    m.controls().Splitter1 = place(m, splitter, "Splitter1", o, QRect(285, 955, 12, 24), L | B, 74);
    m.Splitter1_Open();
    m.controls().LabelDBOption = place(m, label(w, Languages::text(Languages::Cons_Database), smallFont()), "LabelDBOption", o,
                            QRect(20, 55, 100, 16), L | T, 78);
    m.controls().SliderSizeM1 = place(m, sizeSlider(w, 128, 512, 128), "SliderSizeM1", o, QRect(1180, 960, 128, 20), R | B, 80);
    m.controls().TimerUpdateSearch = timer(&m, "TimerUpdateSearch", 10);
    m.controls().ButtonAdd = place(m, menuButton(w, Pictures::PicButAdd(), false), "ButtonAdd", o, QRect(436, 23, 32, 32), L | T, 89);
    m.controls().ButtonDBOption = place(m, menuButton(w, Pictures::PicButDB(), true), "ButtonDBOption", o, QRect(20, 23, 41, 32), L | T, 90);
    m.controls().ButtonDelete = place(m, menuButton(w, Pictures::PicButDel(), false), "ButtonDelete", o, QRect(524, 23, 32, 32), L | T, 91);
    m.controls().ButtonEdit = place(m, menuButton(w, Pictures::PicButEdit(), false), "ButtonEdit", o, QRect(480, 23, 32, 32), L | T, 92);
    m.controls().ButtonPrint = place(m, menuButton(w, Pictures::PicButPrint(), false), "ButtonPrint", o, QRect(610, 23, 32, 32), L | T, 93);
    m.controls().ButtonViewDoc = place(m, menuButton(w, Pictures::PicButView(), false, true), "ButtonViewDoc", o,
                            QRect(383, 23, 32, 32), L | T, 94);

    QObject::connect(splitter, &Splitter::Moved, &m, &Main::Splitter1_Moved);
    QObject::connect(splitter, &Splitter::Finisch, &m, &Main::Splitter1_Finisch);
    QObject::connect(m.controls().SliderSizeM1, &QSlider::valueChanged, &m, &Main::SliderSizeM1_ValueChanged);
}

void createSwitchesAndPopovers(Main &m)
{
    QWidget *w = m.controls().Surface;
    const QPoint o = WindowOrigin;

    m.controls().ButtonViewlist = place(m, menuButton(w, Pictures::PicButList(), true, true), "ButtonViewlist", o,
                             QRect(245, 23, 32, 32), L | T, 95);
    m.controls().ButtonViewTable = place(m, menuButton(w, Pictures::PicButTable(), true, true), "ButtonViewTable", o,
                              QRect(295, 23, 32, 32), L | T, 96);
    m.controls().ButtonViewGrid = place(m, menuButton(w, Pictures::PicButGrid(), true, true), "ButtonViewGrid", o,
                             QRect(339, 23, 32, 32), L | T, 97);
    m.controls().BouttonPrevious = place(m, menuButton(w, Pictures::PicButLeft(), false), "BouttonPrevious", o, QRect(14, 956, 20, 20),
                              L | B, 98);
    m.controls().BouttonNext = place(m, menuButton(w, Pictures::PicButRight(), false), "BouttonNext", o, QRect(36, 956, 20, 20), L | B, 99);
    m.controls().BVPreview1 = place(m, new BVPreview(w), "BVPreview1", o, QRect(0, 430, 279, 226), 0, 102);
    m.controls().MenuSplitter2 = place(m, new MenuSplitter(w), "MenuSplitter2", o, QRect(580, 23, 4, 32), L | T, 103);
    m.controls().MenuSplitter1 = place(m, new MenuSplitter(w), "MenuSplitter1", o, QRect(424, 23, 4, 32), L | T, 104);
    auto *sep = new VSplit(w);
    sep->fillColor = QColor(127, 127, 127);
    m.controls().SepListV = place(m, sep, "SepListV", o, QRect(290, 75, 3, 879), L | T | B, 55);
    m.SepListV_Open();
    m.controls().ButtonShare = place(m, menuButton(w, Pictures::PicButShare(), false), "ButtonShare", o, QRect(672, 23, 41, 32), L | T, 106);
    m.controls().LabelShare = place(m, label(w, Languages::text(Languages::Cons_Share), smallFont(), Qt::AlignHCenter),
                         "LabelShare", o, QRect(660, 55, 69, 16), L | T, 107);
    m.controls().SliderSizeM2 = place(m, sizeSlider(w, 212, 536, 256), "SliderSizeM2", o, QRect(1086, 960, 128, 20), R | B, 108);
    m.SliderSizeM2_Open();
    m.controls().BVSearchField1 = place(m, new BVSearchField(w), "BVSearchField1", o, QRect(1086, 27, 240, 24),
                             T | R, 109);
    m.controls().TimerOpenWinAddFolder = timer(&m, "TimerOpenWinAddFolder", 20);
    m.controls().HTMLScan = place(m, new DocView(w), "HTMLScan", o, QRect(-46, 186, 34, 44), 0, 0);
    m.controls().HTMLScan->hide();
    auto *currency = new RetinaCanvas(w);
    currency->setBackdrop(Pictures::IcInfo());
    m.controls().PopupCurrencyInfo = place(m, currency, "PopupCurrencyInfo", o, QRect(788, 959, 16, 16), R | B, 73);
    m.controls().PopupCurrencyInfo->hide();
    m.controls().BVRename1 = place(m, new BVRename(w), "BVRename1", o, QRect(164, 52, 260, 80), L | T, 112);
    m.controls().BVRename1->hide();
    m.controls().LabelList = place(m, label(w, Languages::text(Languages::Cons_Presentation), smallFont(), Qt::AlignHCenter),
                        "LabelList", o, QRect(254, 55, 132, 16), L | T, 0);
    m.controls().BVInfoList1 = place(m, new BVInfoList(w), "BVInfoList1", o, QRect(-94, 701, 300, 160), L | T, 113);
    m.controls().BVInfoList1->hide();
    m.controls().BVCalender1 = place(m, new BVCalender(w), "BVCalender1", o, QRect(144, 492, 268, 242), L | T, 111);
    m.controls().BVCalender1->hide();

    QObject::connect(sep, &VSplit::Moved, &m, &Main::SepListV_Moved);
    QObject::connect(sep, &VSplit::Finisch, &m, &Main::SepListV_Finisch);
    QObject::connect(m.controls().SliderSizeM2, &QSlider::valueChanged, &m, &Main::SliderSizeM2_ValueChanged);
}

void applyTabOrder(Main &m)
{
    // Depth first: each parent's controls by their tab positions (stable for
    // equal positions), each followed by its own children.
    QList<QWidget *> chain;
    std::function<void(QWidget *)> walk = [&](QWidget *parent) {
        QList<QWidget *> children;
        for (QObject *child : parent->children()) {
            if (auto *cw = qobject_cast<QWidget *>(child); cw && cw->property(TabProperty).isValid())
                children << cw;
            else if (cw && cw->parentWidget() == m.controls().MainPage)
                children << cw;   // the pages themselves, in page order
        }
        std::stable_sort(children.begin(), children.end(), [](QWidget *a, QWidget *b) {
            return a->property(TabProperty).toInt() < b->property(TabProperty).toInt();
        });
        for (QWidget *child : children) {
            chain << child;
            walk(child);
        }
    };
    walk(m.controls().Surface);
    QWidget *previous = nullptr;
    for (QWidget *current : std::as_const(chain)) {
        // Pop-overs that are windows of their own keep their own chain.
        if (current->focusPolicy() == Qt::NoFocus || current->window() != m.controls().Surface->window())
            continue;
        if (previous)
            QWidget::setTabOrder(previous, current);
        previous = current;
    }
}

} // namespace MainWindowControls
