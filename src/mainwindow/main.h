#pragma once

#include <QMainWindow>
#include <QMap>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>

#include <QColor>
#include <QDate>

#include "app/settings.h"
#include "archive/tagdictionary.h"
#include "mainwindow/pagechange.h"
#include "platform/result.h"

class ArchiveSession;
class Database;
class QTimer;
// State that only one folder's share of Main uses, declared in that folder.
struct DocListState;
struct EditorState;
struct IntakeState;
struct NavigationState;
struct ViewerState;
namespace IndexRebuild { struct Rebuilt; }
namespace ListQuery { class RowReader; struct BatchRead; struct Input; }
namespace NavCounts { class Cache; }
class ReadWorker;

// Controls of the main window (mainwindow group below).
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QToolButton;
class QTreeWidget;
class Anchors;
class BVCalender;
class BVListBox;
class BVSearchField;
class BVSwitch;
class Button;
class MenuButton;
class MenuSplitter;
class RetinaCanvas;
class Splitter;
class VSplit;
class Canvas;
class DocView;
class PagePanel;
class RoundRectangle;
class BVEditLabel;
class BVInfoList;
class BVPreview;
class BVRename;
class BVSearchResult;
class BVTags;

// The main window: the hub that holds the shared state of the open archive and
// every control of the window. Each subsystem folder defines its own share of
// the methods (main_<folder>.cpp); the groups below follow those folders.
class Main : public QMainWindow
{
    Q_OBJECT

public:
    explicit Main(QWidget *parent = nullptr);
    ~Main() override;

    // The one main window of the application (null before it is made).
    static Main *instance();

    // --- app: start-up, settings (Configurations.plist), shutdown, error report
    void Event_Open();
    void TimerOpen_Action();
    // True refuses the close: while the text-index worker has not ended.
    bool Event_CancelClose(bool appQuitting);
    void Event_Close();
    // A close request of the session (SIGTERM, SIGINT, SIGHUP, its end):
    // every open dialog and pop-over ends as cancelled, a running text-index
    // rebuild is cancelled (it writes nothing; the archive keeps its mark),
    // then the window closes through Event_Close. The user's own close still
    // waits for the rebuild.
    void requestSessionClose();
    void SubConfigRead();
    void SubConfigWrite();
    // The one conversion of stored Booleans: true -> "true"; "1" or "true"
    // in any letter case -> true, any other text -> false.
    static QString Check(bool value);
    static bool Check(const QString &value);
    void SubDelCaches();
    void SubDelKartovexFiles(bool withZipFiles);
    // The application became frontmost or left the front: redraw.
    void SubActivationChanged();

    // One-shot deferred start, at the first turn of the event loop after
    // the window opened. Its mode is 1 from the end of
    // Event_Open to the end of TimerOpen_Action (the start-up is under way:
    // no currency totals yet), else 0.
    QTimer *TimerOpen = nullptr;
    int TimerOpenMode = 0;
    // The settings of Configurations.plist, read and clamped by
    // SubConfigRead and written by SubConfigWrite (app folder). MainFrame is
    // the frame memory, DBPath the archive folder the user chose (native
    // path), ScanAppPath the scanner program and PreviewOption the preview
    // panel's mode per place (list modes 0..2, document page, add page).
    // Values whose live copy is a control of another folder (the sidebar
    // divider, the zoomed state, the list's display mode, the size sliders,
    // the preview panel, the data-analysis switch, the currency pop-up) go to
    // the control once read and are taken back from it before the writing.
    SettingsValues settings = Settings::beforeReading();
    QString DefaultCurrency;      // the first code of the currency pop-up
    bool FirstRun = false;        // no settings file existed at this start

    // Made empty by Event_Open; owned by the folders named.
    QMap<QString, QString> DicScanPath;   // intake: paths already in the intake list
    QMap<QString, QString> Var_Book;      // navigation: folder code -> name
    QMap<QString, int> Var_Option;        // navigation: folder code -> sub-folder option
    QMap<QString, bool> Var_Total;        // navigation: folder code -> amounts count in totals
    QMap<QString, double> CurrencyTotal;  // doclist: currency -> sum of the listed records
    QMap<QString, double> CurrencySel;    // doclist: currency -> sum of the selected records
    QString dateSep;                      // editor: separator of the short date
    QString DocType = QStringLiteral("IN"); // editor: folder code of a new record
    // Progress of the text-index rebuild (ThreadDocIndex_Start); the close
    // waits for its end.
    std::atomic<int> ThreadIndexMax{0};
    std::atomic<int> ThreadIndexValue{0};
    // A rebuild that ends without a database error shows no success message.
    bool NoMsg = false;


    // --- archive: the open archive, its creation, opening, upgrades, backup and restore
    // Whole-file backup and restore of the open archive (File menu); both
    // are refused, with a beep, while the text index is being rebuilt.
    void SubBackupDB();
    void SubRestore();
    // The toolbar's database menu: New..., the archive files, Rename, Show.
    void ButtonDBOption_Action(MenuButton *sender);
    // The open archive: its connection (main thread only), its workers'
    // connections and the news of its changes.
    std::unique_ptr<ArchiveSession> session;
    // Creating an archive file: false when nothing usable was made (its
    // message shown, a half-made file removed). Stores the user guide as the
    // first record on the first run.
    bool SubDBCreateNew(const QString &name);
    void SubDBCreateBook();
    void SubAddToFirstDB();
    // Stamps the open archive's last change and commits.
    void SubDBChanged();
    // Makes the archive file `name` of App::DBPath the open archive; refused
    // while the text index is being rebuilt.
    void SubDBOpen(const QString &name);
    // Settles LastOpenDB at start when the named file has gone.
    void SubCheckLastOpenDB(const QString &name);
    // Checks and upgrades the archive file at `file` through a connection of
    // its own; true when it may be used.
    bool SubDBCheckVersion(const QString &file);
    // The search-text rebuild after an upgrade, on the checked file's connection.
    bool SubUpdateDBSearch(Database &checked);
    // The maintenance pass over every record of the open archive, on a
    // thread and connection of its own (MaintenancePass); the window goes on.
    // Its end shows the errors, keeps the day in LastIndexUpdate, reloads
    // the list and then runs `then`. A call while a pass runs does nothing.
    void SubUpdateDBIndex(std::function<void()> then = {});
    std::shared_ptr<class MaintenanceRun> MaintenancePass;
    bool MaintenancePassUnderWay = false;
    // From the start of a pass until its end step ran.
    bool maintenancePassRunning() const;
    // The text-index worker or the maintenance pass is running: the open
    // archive stays as it is.
    bool indexRebuildRunning() const;
    // A read of the open archive failed (its list, its counts, its opening):
    // the error is shown once per opening, with what PRAGMA quick_check
    // finds, and the status line says that the archive could not be read.
    void SubArchiveReadFailed(const QString &error);
    QString ArchiveReadError; // the first failed read since the opening; "" none

    // --- mainwindow: shell, pages, layout, menus, commands
    // The content area: every control stands on it, in window coordinates.
    QWidget *Surface = nullptr;
    int contentWidth() const;
    int contentHeight() const;
    void setContentSize(int width, int height);
    // A control's rectangle in window coordinates.
    QRect windowRect(const QWidget *control) const;

    // The window's own events on its background (Surface).
    void Event_Paint(QPainter &g);
    void Event_MouseMove(int x, int y);
    // contextual: the secondary button. Returns false (the press goes on).
    bool Event_MouseDown(int x, int y, bool contextual);
    // Every change of the content area's size, live while the user drags.
    void Event_Resizing();
    // Every key no control took is swallowed: returns true.
    bool Event_KeyDown(const QString &key);
    // The background moves the window while this is true.
    void MoveByBackground(bool movable);
    bool MovableBackground = true;

    // Pages: 0 document list, 1 document view, 2 add/edit form. Setting
    // MainPage's value runs MainPage_Change.
    PagePanel *MainPage = nullptr;
    void MainPage_Change();
    // Space and Escape do not leave the document view for 200 ms after each
    // page change and after the window is built (clock injectable in tests).
    bool SpaceKeyUsed() const;
    Shell::HoldOff SpaceHoldOff;

    // Layout, dividers, sliders, caption mode and frame memory.
    void SubResize();
    void SubIconAndText();
    void SubCheckDetailURL();
    void SubResizeToMemo();
    void SubWinReadFrame();
    void SepListV_Open();
    void SepListV_Moved();
    void SepListV_Finisch();
    void Splitter1_Open();
    void Splitter1_Moved();
    void Splitter1_Finisch();
    void SliderSizeM1_ValueChanged();
    void SliderSizeM2_ValueChanged();
    void SliderSizeM2_Open();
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

    // Document list page, view page's bottom bar, sidebar list, toolbar,
    // status bar and their timers.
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

    // Menu bar and its commands (main_menu.cpp). Binds each item name to
    // its _<Item>_Action handler and the enabling pass; once, at creation.
    void AddMenuHandlers();
    // Before a menu opens or a menu shortcut is used: enables the items by
    // the page, the selection and the toolbar, and rebuilds the folder and
    // category submenus of the File menu.
    void Event_EnableMenuItems();
    bool _EditPrefs_Action();
    bool _FichierAdd_Action();
    bool _FichierDisplay_Action();
    bool _FichierEdit_Action();
    bool _FichierPrint_Action();
    bool _FichierRemove_Action();
    bool _FileQuit_Action();
    bool _HelpAbout_Action();
    bool _FichierBackup_Action();
    bool _FichierExport_Action();
    bool _FichierRestore_Action();
    bool _HelpOnWeb_Action();
    bool _HelpUserGuide_Action();
    bool _FichierEmptyTrash_Action();
    bool _WindowZoom_Action();
    bool _WindowPrefs_Action();
    bool _WindowMain_Action();
    bool _WindowDock_Action();
    bool _FichierSync_Action();
    bool _WindowFullScreen_Action();
    bool _HelpResetMSG_Action();
    bool _FichierGroup_Action();
    bool _FichierTags_Action();
    // The categories the File menu lists, read off the window's thread.
    class CategoryList *MenuCategories = nullptr;
    // Removes the selected records row by row: those in the trash are
    // deleted for good, the others moved to the trash, each group after
    // its own question. Never deletes for good a record outside the trash.
    void SubRemoveSelection();

    // --- doclist: the document list, its query, totals, captions
    // Connects the list's events, its two timers, the view buttons, the
    // currency pop-up and icon to their handlers; called once after the
    // controls are made (later calls do nothing).
    void SubConnectDocList();
    // Reloads the list: the ordered IDs of the records to show and the
    // first page are read on ListReads, off the window's thread, and shown
    // when they arrive (a newer reload stops an older one, whose rows are
    // never shown); the rest comes by TimerUpdateSearch in batches.
    void SubReadItem();
    // After a save of the record `id`: its row rewritten where it stands when
    // it keeps its place in the list, else the whole list reloaded.
    void SubReadSavedItem(const QString &id);
    // The list's answer to the session's news of changed records: the
    // editor's own save of OwnSave alone is rewritten in place
    // (SubReadSavedItem), any other news reloads the list.
    void SubRecordsChanged(const QList<qint64> &ids);
    // The record whose save the editor is announcing, -1 otherwise.
    qint64 OwnSave = -1;
    std::shared_ptr<ReadWorker> ListReads;
    // Runs `step` once the newest reload's first page is shown; at once when
    // no reload is on its way.
    void afterListShown(std::function<void()> step);
    QVector<std::function<void()>> AfterListShown;
    // A reload's first page, the navigation counts, the tag names or the
    // loader's next batch are on their way.
    bool listWorkPending() const;
    void TimerUpdateSearch_Action();
    QString SubDefaultSort() const;
    // The list query of the window's filters, search text and sort as they stand.
    ListQuery::Input listQueryInput();
    QString UserItemsSort;            // ORDER BY of the last heading click; "": the default sort
    std::unique_ptr<DocListState> docListState; // the reload under way (doclist/docliststate.h)
    QString Var_Company;              // the five field captions of the open archive
    QString Var_Reference;
    QString Var_Category;
    QString Var_Date;
    QString Var_Date2;
    // Events of BVListItems.
    void BVListItems_HeaderPressed(qint64 column, bool descending);
    void BVListItems_Change();
    void BVListItems_DoubleClick(qint64 row);
    void BVListItems_HeaderMenu(qint64 column, qint64 x, qint64 y);
    void BVListItems_ModeChanged();
    bool BVListItems_KeyDown(const QString &key);
    void BVListItems_EnableMenuItems();
    // Context menu (main_contextmenu.cpp). A contextual click on a row
    // shows the trash menu or the record menu of the selection and runs the
    // chosen entry by its tag; `text` is its caption, `target` the exact
    // path of a copy target.
    void BVListItems_CellClick(qint64 row);
    void SubListContextMenu(qint64 row);
    void SubListMenuAction(qint64 row, const QString &tag, const QString &text, const QString &target);
    // Merges the selected records into the first one in list order and opens
    // it in the editor; the merge is written only by the editor's save.
    void SubGroupItems();
    // The header menu's entry `tag` for the heading `column` clicked at x, y
    // (list coordinates); a rename stores `caption` unless it equals the
    // heading but for letter case.
    void SubHeaderMenuAction(qint64 column, qint64 x, qint64 y, const QString &tag);
    void SubHeaderRename(qint64 column, const QString &caption);
    // Totals line, currency pop-over and the currency pop-up's codes.
    void SubCurrencyTotal();
    void PopupCurrencyInfo_MouseEnter();
    void PopupCurrencyInfo_MouseExit();
    void SubAddcurrency(const QStringList &codes);
    void PopupCurrency_Change();
    // After an archive opened: currencies, headings, captions, hidden columns.
    void SubInit();
    void SubDBReadLabel();
    void SubDBSaveLabel();
    void SubDBReadHideColumn();
    void SubDBSaveHideColumn();
    // Display modes: place 0..2 the modes, 3 the document page, -1 none.
    void SubSelectView(int place);
    void ButtonViewlist_Action();
    void ButtonViewTable_Action();
    void ButtonViewGrid_Action();

    // --- navigation: navigation list, trash, folders
    // The navigation rows and behaviour on ListDB, attached at first use.
    class NavList *navigationList();
    // The filters of the document list: the condition of the row marked "1"
    // (all data when none is), and the date condition of the row marked "2",
    // joined to it with AND; the date condition is empty while the trash is
    // the record filter.
    struct SqlCondition activeRecordCondition();
    struct SqlCondition activeDateCondition();
    // Code of the row marked "1"; "" when none is.
    QString activeRecordCode();
    // The folder dictionaries beside Var_Book, Var_Option and Var_Total.
    QMap<QString, QColor> Var_Color;
    QMap<QString, QImage> Var_Icon;
    // Folder codes by name: the order of the folder rows and of the File
    // menu's folder items.
    QStringList BookOrder;
    std::unique_ptr<NavigationState> navigationState; // navigation/navigationstate.h
    // Events of ListDB.
    bool ListDB_CellClick(int row, bool contextual);
    void ListDB_DoubleClick();
    void ListDB_ExpandRow(int row);
    void ListDB_CollapseRow(int row);
    void ListDB_Change();
    bool ListDB_KeyDown(const QString &key);
    void ListDB_CellAction(int row, int column);
    // Carries out the contextual menu's entry `tag` on the row.
    void SubNavigationAction(int row, const QString &tag);
    // Counts every row on CountReads, off the window's thread; the numbers
    // are written when they arrive. Counts that nothing changed since are
    // kept in CountCache (used on that worker's thread only).
    void SubListTotalItems();
    std::shared_ptr<ReadWorker> CountReads;
    std::shared_ptr<NavCounts::Cache> CountCache;
    void SubRefresh();
    // Trash.
    void ButtonDelete_Action();
    void SubConfirmDel();
    void SubRecoverTrash();
    void SubConfirmDelFromTrash();
    void SubConfirmEmptyTrash();
    // Folders.
    QString SubFolderText(const QString &code);
    bool SubFolderOption(const QString &code);
    qint64 SubFolderValue(const QString &code);
    void SubDBReadBook();
    void SubDBSaveBook();
    void SubDeleteBook(const QString &code);
    void SubUpdateBookColor(const QString &code, qint64 colorCode);
    void TimerOpenWinAddFolder_Action();

    // --- editor: date picker, record editor, suggestions, tags
    // The form's fields (main_editfields.cpp): wired once, from SubConnectEditor.
    void SubConnectEditFields();
    // Date fields. Key handlers take the key as a one-character text and,
    // like the mouse handlers (field pixels), return true when they consume it.
    void FieldDate_GotFocus();
    void FieldDate2_GotFocus();
    void FieldDateContract_GotFocus();
    void FieldDate_LostFocus(Qt::FocusReason reason);
    void FieldDateContract_LostFocus(Qt::FocusReason reason);
    bool FieldDate_KeyDown(const QString &key);
    bool FieldDate2_KeyDown(const QString &key);
    bool FieldDateContract_KeyDown(const QString &key);
    void FieldDate_TextChanged();
    void FieldDate2_TextChanged();
    void FieldDateContract_TextChanged();
    bool FieldDate_MouseDown(int x, int y);
    bool FieldDate2_MouseDown(int x, int y);
    bool FieldDateContract_MouseDown(int x, int y);
    // Amount, contract state, folder pop-up, warranty row.
    void FieldAmount_GotFocus();
    bool FieldAmount_KeyDown(const QString &key);
    void FieldAmount_TextChange();
    void PopupContract_Open();
    void PopupContract_Change();
    void PopupType_Change();
    void CheckWarranty_Action();
    void FieldWarranty_GotFocus();
    bool FieldWarranty_MouseDown(int x, int y);
    void FieldWarranty_TextChanged();
    // Detail note and the form's scrolling (8 pixels per step of ScrollAdd).
    void TextAreaDetail_TextChange();
    void TextAreaDetail_GotFocus();
    void TextAreaDetail_LostFocus();
    bool TextAreaDetail_MouseWheel(int x, int y, int deltaX, int deltaY);
    void ScrollAdd_ValueChanged();
    bool CanvasScroll_MouseWheel(int x, int y, int deltaX, int deltaY);
    // Drawing of the add page.
    void CanvasAddTitle_Paint(QPainter &g);
    void CanvasLineDetail_Paint(QPainter &g);
    void CanvasFloppy_Paint(QPainter &g);
    void CanvasFloppy_MouseEnter();
    void CanvasFloppy_MouseExit();
    void CanvasSaveInfo_Open();
    void CanvasSaveInfo_Paint(QPainter &g);
    void CanvasSaveInfo1_Paint(QPainter &g);
    void CanvasSaveInfo2_Paint(QPainter &g);
    void CanvasSaveInfo3_Paint(QPainter &g);
    void CanvasSaveInfo4_Paint(QPainter &g);
    void CanvasFondAdd_Paint(QPainter &g);
    void ButtonAddClose_Paint(QPainter *g);
    // Text dragged over the window at (x, y) moves the focus on the form.
    void Event_DragOver(int x, int y, const class QMimeData *item);
    // The five renamable captions store their new names; any caption that
    // starts renaming closes the suggestions and the rename pop-over.
    void LabelCompany_Action();
    void LabelReference_Action();
    void LabelCategory_Action();
    void LabelDate_Action();
    void LabelDate2_Action();
    void BVEditLabel_Edit();
    // Record editor state (the add/edit form on page 2).
    bool RecordEdit = false;        // the form holds a stored record; saving updates it
    QString RecordID;               // that record's ID, as text
    bool RecordGroup = false;       // the record results from a merge not yet saved
    // The merge's statements, applied inside the edit's save transaction;
    // leaving the form drops them.
    std::function<bool(Database &)> RecordGroupPlan;
    bool ChangeRecordScan = false;  // the record's page set changed since loading
    bool DataNotSaved = false;      // the form holds changes not yet saved
    QColor DocColor;                // colour of the folder of the record on the form
    bool TypeChanged = false;       // a folder row was selected since the form's reset
    QDate InvoiceDate;              // document date; invalid: none
    QDate InvoiceDate2;             // second date; invalid: none
    QDate ContractDate;             // contract date; invalid: none
    // Every tag name of the open archive, rebuilt by SubDBReadTags, or by
    // SubDBReadTagsAside on TagReads and replaced when they arrive.
    TagDictionary Var_Tags;
    std::unique_ptr<EditorState> editorState; // editor/editorstate.h
    std::shared_ptr<ReadWorker> TagReads;
    // Connects the toolbar's Add and Edit and the form's Save, Cancel and
    // close buttons to their handlers; called once after the controls are made.
    void SubConnectEditor();
    void ButtonAdd_Action();
    void ButtonEdit_Action();
    void ButtonSave_Action();
    bool ButtonCancel_MouseDown();
    void ButtonCancel_Action();
    void ButtonAddClose_Action();
    // Enables Save (and its picture) exactly while the form may be saved.
    void SubSaveCheckEnable();
    // Saves the form as a new record, off the window's thread; the window
    // takes no input until the end (a row that could not be stored keeps
    // the form and its data).
    void SubAddToDB();
    // Empties every field of the form and its held dates; the document date
    // becomes `invoiceDate`. The one reset of the form, for a new record and
    // before a stored one is loaded.
    void SubClearForm(const QDate &invoiceDate);
    // Loads the record `id` into the form, its pages as intake rows.
    void SubRecordEdit(const QString &id);
    // Saves the edited record, off the window's thread as above; when
    // nothing was written the form stays.
    void SubSaveToDB();
    void SubPopupType();
    void SubUpdateTypeAll(const QString &code);
    void SubUpdateCategory(const QString &category);
    static QString SubCleanField(const QString &text);
    void SubAddCancel();
    void SubLabelMonth();
    void SubDBReadTags();
    // The same read on TagReads, off the window's thread, for callers that
    // need the names only later (a save, the opening); `then` runs once
    // they are in.
    void SubDBReadTagsAside(std::function<void()> then = {});
    // Suggestions (main_suggest.cpp): the pop-up's candidates and choice, the
    // keys of the company, reference and category fields, the filling from a
    // company's records and company detection on the selected intake file.
    QString LastSelectedScan;       // path of the intake file analysed last; "" on the list page
    // The suggestions' rows, a company's records or detection, and the
    // category menu are read off the window's thread; each newer read
    // cancels the one before.
    class Worker *SuggestReads = nullptr;
    class Worker *CompanyReads = nullptr;
    class Worker *CategoryMenuRead = nullptr;
    void SubConnectSuggestions();
    // keepShown: a pop-up already shown keeps its rows.
    void SubSearchField(bool keepShown);
    void BVSearchResult1_ItemSelected(const QString &text, bool confirmed);
    void BVSearchResult1_LostFocus();
    void SubAutoCompleteCategory();
    void SubSearchForSupplier();
    void FieldReference_GotFocus();
    void FieldReference_LostFocus();
    bool FieldReference_KeyDown(const QString &key);
    void FieldReference_TextChange();
    void FieldCompany_GotFocus();
    bool FieldCompany_KeyDown(const QString &key);
    void FieldCompany_LostFocus();
    void FieldCompany_TextChange();
    void FieldCategory_GotFocus();
    bool FieldCategory_KeyDown(const QString &key);
    void FieldCategory_LostFocus();
    void FieldCategory_TextChanged();
    bool FieldCategory_MouseDown(int x, int y);
    // Tags (main_tags.cpp): the form's tag field, tag changes across records
    // and the tag window.
    void SubConnectTags();
    void BVTags1_Resizing();
    void BVTags1_GotFocus();
    void BVTags1_TextChange(const QString &text);
    bool BVTags1_KeyDown(const QString &key);
    void BVTags1_ContextualMenu();
    void BVTags1_LostFocus();
    void SubDBTagRename(const QString &newTagName, const QString &oldTagName);
    // Asks first; removes the tag from every record carrying it.
    void SubDeleteTAG(const QString &tagName);
    // Gives every record selected in the document list exactly these tags.
    void SubUpdateTag(const QString &tagsText);
    // Rebuilds the tags branch when it is open and marks the active tag row
    // again (with selectTagRow, the Tags row when no tag row stays active).
    void SubRefreshTAG(bool selectTagRow = false);
    // Shows the tag window (FichierTags, the list's "TAG" item).
    void SubOpenWinTags();

    // --- intake: intake list, scan folder, document files, text index
    // The intake list (ListScan, made as an IntakeList); its hover row is the
    // list's MouseOverListScan.
    class IntakeList *scanList() const;
    // A drag out of the document list is under way (set by the drag-out):
    // drops on the window and the document view are ignored meanwhile.
    bool SelfDraged = false;
    // The sort, the ticks counted and the text-index rebuild
    // (intake/intakestate.h); released before the progress counters.
    std::unique_ptr<IntakeState> intakeState;
    // Connects the intake list, its buttons and badge, the poll, the window's
    // and the document view's drops and the worker's end; once, after the
    // controls are made (a second call does nothing).
    void SubConnectIntake();
    void SubReadScanList(bool selectFirst);
    void SubUpdateScanList();
    void TimerScan_Action();
    void SubSortListScan();
    // Adds a picked or dropped file (its path; "" for none) ticked or not.
    // Returns why a file of an accepted type was not taken (its name and the
    // reason), for the caller's one message; "" otherwise.
    QString SubAddScanFile(const QString &path, bool check);
    void ButtonAddScan_Action();
    void ButtonOpenScan_Action();
    // The items dropped on the window, in order: each a local file's path,
    // or "" for an item that is no file.
    void Event_DropObject(const QStringList &items);
    void HTMLScan_FilesDropped(const QStringList &paths);
    void SubSetPreview();
    void SubCountSelectedScan();
    // After every change of ticks or rows made by the user: Save checked
    // again, the record's pages marked changed when the list held more than
    // one row, the ticks counted.
    void SubScanListChanged(qint64 rowsBefore);
    void SubDelScan(qint64 row, bool toTrash);
    void ListScan_Change();
    void ListScan_CellAction(qint64 row, qint64 column);
    void ListScan_DoubleClick();
    void ListScan_GotFocus();
    void ListScan_ContextualMenuAction(const QString &tag);
    void ListScan_DragReorderRows(qint64 newPosition);
    void ListScan_MouseMove(qint64 x, qint64 y);
    void ListScan_MouseExit();
    void CanvasPicImport_Paint(QPainter &g);
    void ButtonOCRHelp_Action();
    // Starts the rebuild of the text index on a connection of its own; false,
    // and nothing started, while a rebuild runs or its end step is pending.
    // One the user asked for is marked in the archive before it reads a
    // page, so the next opening resumes it if it is cut short.
    bool ThreadDocIndex_Start(bool userAsked = false);
    // From the start of a rebuild until its end step ran.
    bool ThreadDocIndex_Running() const;
    // Ends a running rebuild early; the old index stays.
    void ThreadDocIndex_Cancel();
    // The end step, on the window's thread.
    void ThreadDocIndex_End(const Result<IndexRebuild::Rebuilt> &result);
    // Document files (docfiles.h). The file's bytes; nullopt when there is no
    // such file (silently) or it cannot be read (after a warning), so a failed
    // read is never stored as an empty page.
    static std::optional<QByteArray> SubOpenScan(const QString &path);
    // The JPEG preview, or the placeholder PNG (with a warning when asked).
    static QByteArray SubOpenScanPreview(const QString &path, bool showWarning);
    // The folded text of every page of a PDF; "" for other files, never a message.
    static QString SubExtractText(const QString &path);
    static QString SubClearOCR(const QString &text);

    // --- viewer: document view and preview panel
    // The page of the selected record shown (from 1) and its page count: 0
    // until the preview panel has counted the record's pages.
    qint64 ActualPage = 0;
    qint64 TotalPage = 0;
    // The page file shown, the plug-in state (viewer/viewerstate.h).
    std::unique_ptr<ViewerState> viewerState;
    // Connects the document page's bars and buttons, the page buttons, the
    // document view's keys, new-window requests and status texts, and the
    // preview panel's events; once, after the controls are made.
    void SubConnectViewer();
    // Shows page ActualPage of the record `id` (cell 20) on the document page.
    void SubReadView(const QString &id);
    // Shows a file of no record (the user guide) on the document page under
    // `title`; false, showing nothing, while the add page is open.
    bool SubReadFileView(const QString &path, const QString &title);
    void SubClearScanView();
    // Shows the selected intake file on the add page.
    void SubReadScanView();
    bool HTMLScan_KeyDown(const QString &key);
    void HTMLScan_NewWindow();
    void CanvasFondView_Paint(QPainter &g);
    void BouttonViewClose_Paint(QPainter *g);
    void BouttonViewClose_Action();
    void CanvasBottomView_Paint(QPainter &g);
    void ButtonPLeft_Action();
    void ButtonPRight_Action();
    void BouttonPrevious_Action();
    void BouttonNext_Action();
    void ButtonViewDoc_Action();
    // Fills the preview panel with the selected record (page ActualPage).
    void SubReadPreview();
    void BVPreview1_Action();
    void BVPreview1_AutoSize();
    void BVPreview1_DisplayAction(bool shown);
    void BVPreview1_NewPreviewMode(bool mode);
    // Writes every page of the record `id` into the caches folder and opens
    // each in its default application.
    void SubOpenInPreview(const QString &id);
    // Temporary page file names (docnames.h); no window state, no messages.
    static QString SubExtension(const QString &typeName);
    static QString SubFindExtension(const QByteArray &firstBytes);
    // The path to write a page file named name inside folder; "" when the name
    // has nothing safe left.
    static QString SubCheckFileName(const QString &folder, const QString &name);
    static QString SubHTMLfile(const QString &url);

    // --- search: search field, modes, other archives
    // Connects the search field's events to the handlers below; once, after
    // the controls are made (a second call does nothing).
    void SubConnectSearch();
    // Every change of the search text reloads the list.
    void BVSearchField1_Search();
    // The clear button: no selection, no heading sort, and a reload when the
    // text is empty.
    void BVSearchField1_Delete();
    // The magnifier's menu: metadata or full-text search (SearchAll), and the
    // other archive files of the archive folder that also hold matches. It
    // opens at once; the other files, searched off the window's thread
    // (OtherArchives::matchingEntries), come into it when the search ends.
    void BVSearchField1_Menu(BVSearchField *field);

    // --- output: export, print, share, copy to another archive
    // Export: WinExport over the selected records; the File menu opens it
    // within the window, the list's context menu without a parent.
    void SubExport(bool withinMain = true);

    // --- output: copy to another archive
    // Copies the selected records of the document list, with their folders,
    // pages and text, into the archive file `target` (a file name of the
    // archive folder, the extension may be left out, or a full path), then
    // calls `then` with its result, a failure's text to be shown. The copy runs
    // off the window's thread: the window keeps drawing, the user's clicks
    // and keys are dropped until its end, and a window closed meanwhile
    // cancels it (the target keeps nothing of it; `then` is not called).
    void SubCopyItemsTo(const QString &target, std::function<void(const Result<void> &result)> then);
    // The document list's "CopyTo" menu item: the copy, then its result shown.
    void CopyTo_Action(const QString &target);

    // --- output: print, page setup, share and drag-out
    // Connects the toolbar's print and share buttons and the list's drag-out.
    void SubConnectPrintShare();
    // The print window over the selected records (toolbar, File menu, list menu).
    void ButtonPrint_Action();
    // Empties the print folder (or a given temporary folder), or makes it
    // when missing; a link in its place or in it is removed, never followed.
    void SubDelPrint();
    void SubDelFolder(const QString &folder);
    // The share menu under its toolbar button, and what one of its rows
    // ("Email", "ShowDoc", "ShowZip") does with the selected pages.
    void ButtonShare_Action();
    void SubShare(const QString &tag);
    // A new message in the desktop's mail composer, `file` attached ("" for none).
    void SubSendEmail(const QString &file);
    // Drags the selected rows' pages out of the list as files (32 rows at most).
    void BVListItems_DragDocument(qint64 x, qint64 y);

    // --- preferences
    // The preferences window shown and brought to the front (Preferences
    // command, Window menu item), made when none is open.
    void SubOpenWinPrefs();
    // The same, on its settings page (scanner) or its currency page.
    void SubWinPrefsConfig();
    void SubWinPrefsCurrency();
    // Only while the window is open: its database page refreshed; the window closed.
    void SubWinPrefsDBInfo();
    void SubCloseWinPrefs();
    // The window is open: the Window menu shows its item "WindowPrefs" meanwhile.
    bool WinPrefsOpen() const;

    // --- sync: synchronisation of the open archive with another archive file
    // Picks the partner file and opens WinSync on it; refused (a beep) while
    // the text index is rebuilt or a merge waits to be saved.
    void SubDBSync();

signals:
    // The newest reload's first page is in the list, with the totals line.
    void ListShown();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
