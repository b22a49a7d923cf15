#pragma once

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QTimer;
class QToolButton;
class QTreeWidget;
class QWidget;

class Anchors;
class BVCalender;
class BVEditLabel;
class BVInfoList;
class BVListBox;
class BVPreview;
class BVRename;
class BVSearchField;
class BVSearchResult;
class BVSwitch;
class BVTags;
class Button;
class Canvas;
class DocView;
class MenuButton;
class MenuSplitter;
class PagePanel;
class RetinaCanvas;
class RoundRectangle;
class Splitter;
class VSplit;

// The controls of the main window, by the folder that owns them. Each
// controller is handed its own folder's part only (FolderController<...>);
// what another folder needs of them it asks of their owner's port. The
// window makes and lays out every control, through WindowControls, which
// holds every part.

// The shell's own controls: the content area, the pages, the anchoring,
// the dividers, the size sliders and the toolbar's captions.
struct ShellControls
{
    // The content area: every control stands on it, in window coordinates.
    QWidget *Surface = nullptr;
    // Pages: 0 document list, 1 document view, 2 add/edit form. Setting
    // MainPage's value runs MainPage_Change.
    PagePanel *MainPage = nullptr;
    Anchors *ControlAnchors = nullptr;
    QLabel *LabelSearch = nullptr;
    QLabel *LabelAction = nullptr;
    QLabel *LabelPrint = nullptr;
    Splitter *Splitter1 = nullptr;
    QLabel *LabelDBOption = nullptr;
    QSlider *SliderSizeM1 = nullptr;
    MenuSplitter *MenuSplitter2 = nullptr;
    MenuSplitter *MenuSplitter1 = nullptr;
    VSplit *SepListV = nullptr;
    QLabel *LabelShare = nullptr;
    QSlider *SliderSizeM2 = nullptr;
    QLabel *LabelList = nullptr;
};

// The archive folder's: the archive button and its menu.
struct ArchiveControls
{
    MenuButton *ButtonDBOption = nullptr;
};

// The document list's: the list, its view buttons, its currency pop-up
// and totals line, the delete button and the list's pop-overs.
struct DocListControls
{
    QComboBox *PopupCurrency = nullptr;
    BVListBox *BVListItems = nullptr;
    QLabel *LabelInfo = nullptr;
    QTimer *TimerUpdateSearch = nullptr;
    MenuButton *ButtonDelete = nullptr;
    MenuButton *ButtonViewlist = nullptr;
    MenuButton *ButtonViewTable = nullptr;
    MenuButton *ButtonViewGrid = nullptr;
    RetinaCanvas *PopupCurrencyInfo = nullptr;
    BVRename *BVRename1 = nullptr;
    BVInfoList *BVInfoList1 = nullptr;
};

// The add/edit form's (page 2): its fields and captions, the save box, the
// add page's top bar, the save check's pop-up, the Add and Edit buttons.
struct EditorControls
{
    RoundRectangle *RoundRectangleAdd = nullptr;
    Canvas *CanvasScroll = nullptr;
    Canvas *CanvasAddTitle = nullptr;
    QLabel *TextTitle = nullptr;
    QLabel *LabelAmount = nullptr;
    QLineEdit *FieldAmount = nullptr;
    QComboBox *FieldDate = nullptr;
    QLineEdit *FieldReference = nullptr;
    QLineEdit *FieldCompany = nullptr;
    QComboBox *FieldCategory = nullptr;
    QComboBox *PopupType = nullptr;
    QLabel *LabelMonth = nullptr;
    QComboBox *FieldWarranty = nullptr;
    QLabel *TextIsWarranty1 = nullptr;
    QCheckBox *CheckWarranty = nullptr;
    QComboBox *FieldDateContract = nullptr;
    QComboBox *PopupContract = nullptr;
    QPlainTextEdit *TextAreaDetail = nullptr;
    RetinaCanvas *DateContractOK = nullptr;
    RetinaCanvas *DateInvoiceOK = nullptr;
    BVTags *BVTags1 = nullptr;
    RetinaCanvas *DateInvoiceOK2 = nullptr;
    QComboBox *FieldDate2 = nullptr;
    BVEditLabel *LabelDate2 = nullptr;
    BVEditLabel *LabelDate = nullptr;
    BVEditLabel *LabelReference = nullptr;
    BVEditLabel *LabelCompany = nullptr;
    BVEditLabel *LabelCategory = nullptr;
    BVEditLabel *LabelTyp = nullptr;
    BVEditLabel *LabelTags = nullptr;
    BVEditLabel *LabelAmount2 = nullptr;
    BVEditLabel *LabelIsWarranty = nullptr;
    BVEditLabel *LabelIsWarranty2 = nullptr;
    BVEditLabel *LabelDetail = nullptr;
    BVSearchResult *BVSearchResult1 = nullptr;
    QScrollBar *ScrollAdd = nullptr;
    Canvas *CanvasLineDetail = nullptr;
    BVSwitch *SwitchDataAnalysis = nullptr;
    RoundRectangle *RoundRectangleSave = nullptr;
    Canvas *CanvasFloppy = nullptr;
    QLabel *TextAddScan1 = nullptr;
    QPushButton *ButtonSave = nullptr;
    QPushButton *ButtonCancel = nullptr;
    Canvas *CanvasFondAdd = nullptr;
    Button *ButtonAddClose = nullptr;
    Canvas *CanvasSaveInfo = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *LabelCheckCompagny = nullptr;
    QLabel *LabelCheckReference = nullptr;
    QLabel *LabelCheckDate = nullptr;
    QLabel *Label5 = nullptr;
    Canvas *CanvasSaveInfo1 = nullptr;
    Canvas *CanvasSaveInfo2 = nullptr;
    Canvas *CanvasSaveInfo3 = nullptr;
    Canvas *CanvasSaveInfo4 = nullptr;
    MenuButton *ButtonAdd = nullptr;
    MenuButton *ButtonEdit = nullptr;
    BVCalender *BVCalender1 = nullptr;
};

// The intake box's: the intake list, its buttons and the scan folder's poll.
struct IntakeControls
{
    RoundRectangle *RoundRectangleScanFiles = nullptr;
    QTreeWidget *ListScan = nullptr;
    QPushButton *ButtonAddScan = nullptr;
    QPushButton *ButtonOpenScan = nullptr;
    QLabel *TextAddScan = nullptr;
    Canvas *CanvasPicImport = nullptr;
    QLabel *LabelSearchFor = nullptr;
    QToolButton *ButtonOCRHelp = nullptr;
    QTimer *TimerScan = nullptr;
};

// The navigation's: the sidebar list and the folder window's timer.
struct NavigationControls
{
    QTreeWidget *ListDB = nullptr;
    QTimer *TimerOpenWinAddFolder = nullptr;
};

// The output folder's: the Print and Share buttons.
struct OutputControls
{
    MenuButton *ButtonPrint = nullptr;
    MenuButton *ButtonShare = nullptr;
};

// The search field's.
struct SearchControls
{
    BVSearchField *BVSearchField1 = nullptr;
};

// The viewer's: the document page's bars, page buttons and view, the
// preview panel and the document button.
struct ViewerControls
{
    Canvas *CanvasFondView = nullptr;
    Button *BouttonViewClose = nullptr;
    Canvas *CanvasBottomView = nullptr;
    MenuButton *ButtonPLeft = nullptr;
    MenuButton *ButtonPRight = nullptr;
    QLabel *TextPageView = nullptr;
    QLabel *TextPage = nullptr;
    MenuButton *ButtonViewDoc = nullptr;
    MenuButton *BouttonPrevious = nullptr;
    MenuButton *BouttonNext = nullptr;
    BVPreview *BVPreview1 = nullptr;
    DocView *HTMLScan = nullptr;
};

struct WindowControls : ShellControls, ArchiveControls, DocListControls, EditorControls, IntakeControls, NavigationControls, OutputControls, SearchControls, ViewerControls
{
};
