#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>

#include "preferences/prefsmaintenance.h"

class CurrencyCatalogueList;
class Main;
class PersonalCurrencyList;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QToolBar;
class RetinaCanvas;
class Worker;

// The preferences window: options, personal currency list, scanner and scan
// folder, and the open archive's figures and maintenance, on four pages
// chosen by its toolbar. Non-modal and made at most once: instance() shows
// the open one or makes a new one; closing destroys it.
//
// The window keeps no settings of its own: it shows the main window's
// settings when it opens and writes each change back at once. The personal
// currency list alone is handed over when the window closes.
class WinPrefs : public QWidget
{
    Q_OBJECT

public:
    // The open window, or a new one, opened and shown.
    static WinPrefs *instance();
    // The open window; null when none is.
    static WinPrefs *openWindow();

    ~WinPrefs() override;

    // The pages (MainPage), with their toolbar items' names.
    enum Page { PageOptions = 0, PageCurrency = 1, PageSettings = 2, PageDB = 3 };

    // Frame.
    void SubConfig();
    void SubCurrency();
    void SubWinSize(qint64 height);
    static QImage Selected(const QImage &picture);
    void ToolbarPrefs1_Open();
    void ToolbarPrefs1_Action(QAction *item);
    void TimerWinHeight_Action();
    // The height of the page area (the window without its toolbar).
    int contentHeight() const;

    // Opening and closing.
    void Event_Open();
    void Event_Close();

    // Option and scanning settings.
    void PopupListSort_Open();
    void PopupDoubleClick_Open();
    void PopupFirstDay_Open();
    void PopupListSortScan_Open();
    void PopupListMailClient_Open();
    void PopupListSort_Change();
    void PopupDoubleClick_Change();
    void PopupFirstDay_Change();
    void PopupListSortScan_Change();
    void PopupListMailClient_Change();
    void RadioTotalItems_Action(int index);
    void CheckInverseSortDirection_Action();
    void CheckDisplaySearchList_Action();
    void CheckInverseSortDirectionScan_Action();
    void CheckSelectFirstFile_Action();
    void CheckSystemShare_Action();
    void CheckDelFilesInScanFolder_Action();
    void ButtonScannerApp_Action();
    void ButtonScanPath_Action();

    // Personal currency list.
    void ListCurrency_DropObject(const QStringList &texts);
    void ListCurrency_DragReorderRows();
    void ListCurrency_KeyDown();

    // Archive information and maintenance.
    void SubDBInfo();
    QString SubDBVersion();
    static QString SubFileSize(qint64 bytes);
    void ButtonVacuum_Action();
    void TimerUpdate_Action();
    void ButtonDBFolder_Action();
    // The maintenance run is rewriting the archive file.
    bool maintenanceRunning() const;
    // Blocks until a maintenance run under way has ended (shutdown).
    void waitForMaintenance();

    QRadioButton *RadioTotalItems(int index) const;

    // The window's own texts.
    static QString Cons_Settings(const QString &lang = {});
    static QString Cons_ScannerApp(const QString &lang = {});
    static QString Cons_Preferences(const QString &lang = {});
    static QString Cons_ScanPath(const QString &lang = {});
    static QString Cons_Select(const QString &lang = {});
    static QString Cons_ScannerAppText(const QString &lang = {});
    static QString Cons_ScanPathText(const QString &lang = {});
    static QString Cons_ConfigText(const QString &lang = {});
    static QString Cons_Currency(const QString &lang = {});
    static QString Cons_Code(const QString &lang = {});
    static QString Cons_Description(const QString &lang = {});
    static QString Cons_CurrencyText(const QString &lang = {});
    static QString Cons_CurrencySel(const QString &lang = {});
    static QString Cons_Start(const QString &lang = {});
    static QString Cons_DBInfo(const QString &lang = {});
    static QString Cons_Personal(const QString &lang = {});
    static QString Cons_DesktopMail(const QString &lang = {});
    static QString Cons_CurrencyMsg(const QString &lang = {});
    static QString Cons_CurrencyMsg1(const QString &lang = {});
    static QString Cons_ClickToChange(const QString &lang = {});
    static QString Cons_FirstDay(const QString &lang = {});
    static QString Cons_Monday(const QString &lang = {});
    static QString Cons_Sunday(const QString &lang = {});
    static QString Cons_DBIndex(const QString &lang = {});
    static QString Cons_DefaultListSort(const QString &lang = {});
    static QString Cons_TotalFound(const QString &lang = {});
    static QString Cons_TotalOption1(const QString &lang = {});
    static QString Cons_TotalOption2(const QString &lang = {});
    static QString Cons_InputDate(const QString &lang = {});
    static QString Cons_SortDirection(const QString &lang = {});
    static QString Cons_DelScanFile(const QString &lang = {});
    static QString Cons_SortInfo(const QString &lang = {});
    static QString Cons_MoveDB1(const QString &lang = {});
    static QString Cons_MoveDB2(const QString &lang = {});
    static QString Cons_DisplaySearchList(const QString &lang = {});
    static QString Cons_DisplayOption(const QString &lang = {});
    static QString Cons_AddNewData(const QString &lang = {});
    static QString Cons_DisplayNow(const QString &lang = {});
    static QString Cons_DefaultListSortScan(const QString &lang = {});
    static QString Cons_FileDate(const QString &lang = {});
    static QString Cons_FileName(const QString &lang = {});
    static QString Cons_DefaultMailClient(const QString &lang = {});
    static QString Cons_SelectFirstFile(const QString &lang = {});

    // False while the opening puts the settings into the controls: the
    // controls' change handlers then write nothing.
    bool Active = false;
    // The personal currency list changed while the window was open.
    bool CurrencyChanged = false;
    // The target of the running or last height animation (0 before any).
    qint64 WinHeight = 0;

    QToolBar *ToolbarPrefs1 = nullptr;
    QAction *ButtonOptions = nullptr;
    QAction *ButtonCurrency = nullptr;
    QAction *ButtonSettings = nullptr;
    QAction *ButtonDB = nullptr;
    QStackedWidget *MainPage = nullptr;
    QTimer *TimerWinHeight = nullptr;
    QTimer *TimerUpdate = nullptr;

    // Options page.
    QLabel *Label19 = nullptr;
    QLabel *Label17 = nullptr;
    QLabel *Label16 = nullptr;
    QComboBox *PopupListSort = nullptr;
    QLabel *Label18 = nullptr;
    QCheckBox *CheckInverseSortDirection = nullptr;
    QLabel *Label24 = nullptr;
    QComboBox *PopupDoubleClick = nullptr;
    QFrame *Separator1 = nullptr;
    QLabel *Label20 = nullptr;
    QLabel *Label6 = nullptr;
    QCheckBox *CheckDisplaySearchList = nullptr;
    QLabel *Label14 = nullptr;
    QComboBox *PopupFirstDay = nullptr;
    QLabel *Label21 = nullptr;
    QComboBox *PopupListSortScan = nullptr;
    QCheckBox *CheckInverseSortDirectionScan = nullptr;
    QCheckBox *CheckSelectFirstFile = nullptr;
    QFrame *Separator2 = nullptr;
    QLabel *Label22 = nullptr;
    QCheckBox *CheckSystemShare = nullptr;
    QLabel *Label23 = nullptr;
    QComboBox *PopupListMailClient = nullptr;

    // Currency page.
    QLabel *Label8 = nullptr;
    QLabel *Label5 = nullptr;
    PersonalCurrencyList *ListCurrency = nullptr;
    CurrencyCatalogueList *ListCurrencyAll = nullptr;

    // Settings page.
    QLabel *StaticText61 = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *FieldScannerApp = nullptr;
    QPushButton *ButtonScannerApp = nullptr;
    QFrame *Separator4 = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *FieldScanPath = nullptr;
    QPushButton *ButtonScanPath = nullptr;
    QCheckBox *CheckDelFilesInScanFolder = nullptr;

    // Database page.
    QLabel *Label11 = nullptr;
    RetinaCanvas *Canvas7 = nullptr;
    QLabel *LabelDBVersion1 = nullptr;
    QLabel *LabelDBVersion = nullptr;
    QLabel *LabelDBName1 = nullptr;
    QLabel *LabelDBName = nullptr;
    QLabel *LabelDBSize1 = nullptr;
    QLabel *LabelDBSize = nullptr;
    QLabel *LabelTotalItems1 = nullptr;
    QLabel *LabelTotalItems = nullptr;
    QLabel *LabelTotalDoc1 = nullptr;
    QLabel *LabelTotalDoc = nullptr;
    QLabel *LabelDBLocation = nullptr;
    QLabel *LabelTotalItems2 = nullptr;
    QLabel *LabelDBPath = nullptr;
    QPushButton *ButtonDBFolder = nullptr;
    QFrame *Separator5 = nullptr;
    QLabel *Label15 = nullptr;
    QLabel *LabelDBVacuum = nullptr;
    QCheckBox *CheckDocIndex = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *ButtonVacuum = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit WinPrefs(Main &main);
    void createControls();
    void createOptionsPage(QWidget *page);
    void createCurrencyPage(QWidget *page);
    void createSettingsPage(QWidget *page);
    void createDBPage(QWidget *page);
    void connectControls();
    void setContentHeight(int height);
    // Every toolbar item shows its plain picture, then `item` its selected one, pushed.
    void markItem(QAction *item);
    // The end of a maintenance run, on the window's thread; `report` false
    // (shutdown) settles the window and the settings but shows nothing.
    void maintenanceEnded(const ArchiveMaintenance::Result &result, bool report);
    // The archive page follows the text-index rebuild.
    void followRebuild();
    // The counts of the archive page, read on a thread of their own.
    void countArchive(const QString &path);

    Main &m_main;
    QActionGroup *m_toolbarGroup = nullptr;
    std::array<QRadioButton *, 2> m_radioTotalItems{};
    int m_toolbarHeight = 0;
    int m_heightTicks = 0;
    // The maintenance run: its steps and result, shared with its job (set
    // while one goes on), and its worker.
    struct MaintenanceState
    {
        std::atomic<int> steps{0};
        ArchiveMaintenance::Result result;
    };
    std::shared_ptr<MaintenanceState> m_maintenance;
    Worker *m_maintenanceWorker = nullptr;
    Worker *m_countWorker = nullptr;
    bool m_reindexAfterMaintenance = false;
    // Counts arriving for another file than the one shown are dropped.
    QString m_countedFile;
};
