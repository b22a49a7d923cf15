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

// The controls of the main window, made once by the window and shared by its controllers.
struct WindowControls
{
    // The content area: every control stands on it, in window coordinates.
    QWidget *Surface = nullptr;
    // Pages: 0 document list, 1 document view, 2 add/edit form. Setting
    // MainPage's value runs MainPage_Change.
    PagePanel *MainPage = nullptr;
    Anchors *ControlAnchors = nullptr;
    // Add/edit form (page 2).
    RoundRectangle *RoundRectangleAdd = nullptr;
    Canvas *CanvasScroll = nullptr;
    Canvas *CanvasAddTitle = nullptr;
    QLabel *TextTitle = nullptr;
    QLabel *LabelAmount = nullptr;
    QComboBox *PopupCurrency = nullptr;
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
    // View page's top bar (page 1), intake box, save box and the add page's
    // top bar (page 2), save-check pop-up.
    Canvas *CanvasFondView = nullptr;
    Button *BouttonViewClose = nullptr;
    RoundRectangle *RoundRectangleScanFiles = nullptr;
    QTreeWidget *ListScan = nullptr;
    QPushButton *ButtonAddScan = nullptr;
    QPushButton *ButtonOpenScan = nullptr;
    QLabel *TextAddScan = nullptr;
    Canvas *CanvasPicImport = nullptr;
    QLabel *LabelSearchFor = nullptr;
    BVSwitch *SwitchDataAnalysis = nullptr;
    QToolButton *ButtonOCRHelp = nullptr;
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
    // Document list page, view page's bottom bar, the scan folder's poll,
    // sidebar list, toolbar, status bar and the list's batch loader.
    BVListBox *BVListItems = nullptr;
    Canvas *CanvasBottomView = nullptr;
    MenuButton *ButtonPLeft = nullptr;
    MenuButton *ButtonPRight = nullptr;
    QLabel *TextPageView = nullptr;
    QTimer *TimerScan = nullptr;
    QTreeWidget *ListDB = nullptr;
    QLabel *LabelSearch = nullptr;
    QLabel *LabelAction = nullptr;
    QLabel *LabelPrint = nullptr;
    QLabel *TextPage = nullptr;
    QLabel *LabelInfo = nullptr;
    Splitter *Splitter1 = nullptr;
    QLabel *LabelDBOption = nullptr;
    QSlider *SliderSizeM1 = nullptr;
    QTimer *TimerUpdateSearch = nullptr;
    MenuButton *ButtonAdd = nullptr;
    MenuButton *ButtonDBOption = nullptr;
    MenuButton *ButtonDelete = nullptr;
    MenuButton *ButtonEdit = nullptr;
    MenuButton *ButtonPrint = nullptr;
    MenuButton *ButtonViewDoc = nullptr;
    // View switches, pager, preview panel, separators, share button, search
    // field, timers, web view and pop-overs.
    MenuButton *ButtonViewlist = nullptr;
    MenuButton *ButtonViewTable = nullptr;
    MenuButton *ButtonViewGrid = nullptr;
    MenuButton *BouttonPrevious = nullptr;
    MenuButton *BouttonNext = nullptr;
    BVPreview *BVPreview1 = nullptr;
    MenuSplitter *MenuSplitter2 = nullptr;
    MenuSplitter *MenuSplitter1 = nullptr;
    VSplit *SepListV = nullptr;
    MenuButton *ButtonShare = nullptr;
    QLabel *LabelShare = nullptr;
    QSlider *SliderSizeM2 = nullptr;
    BVSearchField *BVSearchField1 = nullptr;
    QTimer *TimerOpenWinAddFolder = nullptr;
    DocView *HTMLScan = nullptr;
    RetinaCanvas *PopupCurrencyInfo = nullptr;
    BVRename *BVRename1 = nullptr;
    QLabel *LabelList = nullptr;
    BVInfoList *BVInfoList1 = nullptr;
    BVCalender *BVCalender1 = nullptr;
};
