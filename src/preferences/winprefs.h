#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>

#include "kit/dialogowner.h"
#include "kit/languages.h"
#include "preferences/prefsmaintenance.h"

class CurrencyCatalogueList;
class PreferencesController;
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
// chosen by its toolbar. Non-modal and made at most once, by its controller,
// which holds it while it is open; closing destroys it.
//
// The window keeps no settings of its own: it shows the main window's
// settings when it opens and writes each change back at once. The personal
// currency list alone is handed over when the window closes.
class WinPrefs : public Owned<QWidget>
{
    Q_OBJECT

public:
    // The window of `main`, not opened yet (Event_Open).
    explicit WinPrefs(PreferencesController &main);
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
    static constexpr Languages::Text Cons_Settings{u"WinPrefs.Cons_Settings", u"Configurations"};
    static constexpr Languages::Text Cons_ScannerApp{u"WinPrefs.Cons_ScannerApp", u"Sélection du programme du scanner"};
    static constexpr Languages::Text Cons_Preferences{u"WinPrefs.Cons_Preferences", u"Préférences"};
    static constexpr Languages::Text Cons_ScanPath{u"WinPrefs.Cons_ScanPath", u"Emplacement des fichiers scannés"};
    static constexpr Languages::Text Cons_Select{u"WinPrefs.Cons_Select", u"Choisir"};
    static constexpr Languages::Text Cons_ScannerAppText{u"WinPrefs.Cons_ScannerAppText",
        u"Veuillez sélectionner l'application de votre scanner.\rCelle-ci sera démarrée à "
        u"chaque fois que vous sélectionnez l'action 'Numériser'."};
    static constexpr Languages::Text Cons_ScanPathText{u"WinPrefs.Cons_ScanPathText",
        u"Brovik Kartovex recherche automatiquement les nouveaux documents dans le dossier "
        u"ci-dessous. Vous pouvez donc configurer votre scanner pour qu'il enregistre les "
        u"documents numérisés à cet emplacement."};
    static constexpr Languages::Text Cons_ConfigText{u"WinPrefs.Cons_ConfigText",
        u"Avant de pouvoir utiliser la fonction de numérisation, vous devez sélectionner ci-dessous "
        u"l'application de votre scanner. La numérisation des documents sera effectuée directement par "
        u"l'application de votre scanner.\r\rVous pouvez également configurer l'application de votre "
        u"scanner afin qu'elle démarre automatiquement Brovik Kartovex après avoir scanné un document."};
    static constexpr Languages::Text Cons_Currency{u"WinPrefs.Cons_Currency", u"Monnaies"};
    static constexpr Languages::Text Cons_Code{u"WinPrefs.Cons_Code", u"Code"};
    static constexpr Languages::Text Cons_Description{u"WinPrefs.Cons_Description", u"Description"};
    static constexpr Languages::Text Cons_CurrencyText{u"WinPrefs.Cons_CurrencyText",
        u"Vous pouvez créer votre liste de monnaies personnelle en glissant les monnaies désirées de la "
        u"liste de droite vers celle de gauche. Utilisez la touche \"Effacer\" pour supprimer une position "
        u"de votre liste personnelle.\r\rDéplacez votre monnaie par défaut sur la première position de la "
        u"liste. Celle-ci sera utilisée pour chaque nouvel enregistrement ainsi que pour le calcul du "
        u"montant total."};
    static constexpr Languages::Text Cons_CurrencySel{u"WinPrefs.Cons_CurrencySel", u"Choix des monnaies"};
    static constexpr Languages::Text Cons_Start{u"WinPrefs.Cons_Start", u"Démarrer"};
    static constexpr Languages::Text Cons_DBInfo{u"WinPrefs.Cons_DBInfo", u"Informations sur la Base de données"};
    static constexpr Languages::Text Cons_Personal{u"WinPrefs.Cons_Personal", u"Personnelle"};
    static constexpr Languages::Text Cons_DesktopMail{u"WinPrefs.Cons_DesktopMail", u"Par défaut"};
    static constexpr Languages::Text Cons_CurrencyMsg{u"WinPrefs.Cons_CurrencyMsg",
        u"Vous ne pouvez pas supprimer toutes les monnaies de votre liste personnelle."};
    static constexpr Languages::Text Cons_CurrencyMsg1{u"WinPrefs.Cons_CurrencyMsg1",
        u"Une monnaie doit y figurer au minimum."};
    static constexpr Languages::Text Cons_ClickToChange{u"WinPrefs.Cons_ClickToChange", u"Modifier l'emplacement"};
    static constexpr Languages::Text Cons_FirstDay{u"WinPrefs.Cons_FirstDay", u"Premier jour du calendrier"};
    static constexpr Languages::Text Cons_Monday{u"WinPrefs.Cons_Monday", u"Lundi"};
    static constexpr Languages::Text Cons_Sunday{u"WinPrefs.Cons_Sunday", u"Dimanche"};
    static constexpr Languages::Text Cons_DBIndex{u"WinPrefs.Cons_DBIndex",
        u"L'indexation reconstruit la base de données.\rLes ajouts, les mises à jour ainsi que la "
        u"suppression des données peuvent causer la fragmentation de la base de données. Dans certains "
        u"cas, cette commande peut  réduire la taille du fichier de la base de données. Veuillez noter "
        u"que cette opération peut prendre quelques minutes.\r\rNous vous conseillons de faire un Backup "
        u"avant d'utiliser cette commande!"};
    static constexpr Languages::Text Cons_DefaultListSort{u"WinPrefs.Cons_DefaultListSort",
        u"Trier les enregistrements par"};
    static constexpr Languages::Text Cons_TotalFound{u"WinPrefs.Cons_TotalFound",
        u"Affichage du nombre\rd'enregistrements trouvés"};
    static constexpr Languages::Text Cons_TotalOption1{u"WinPrefs.Cons_TotalOption1", u"Tous les enregistrements"};
    static constexpr Languages::Text Cons_TotalOption2{u"WinPrefs.Cons_TotalOption2", u"En fonction de la recherche"};
    static constexpr Languages::Text Cons_InputDate{u"WinPrefs.Cons_InputDate", u"Date de la saisie"};
    static constexpr Languages::Text Cons_SortDirection{u"WinPrefs.Cons_SortDirection",
        u"Inverser le sens du tri (Z-A, 9-1)"};
    static constexpr Languages::Text Cons_DelScanFile{u"WinPrefs.Cons_DelScanFile",
        u"Supprimer les fichiers de ce dossier après l'importation"};
    static constexpr Languages::Text Cons_SortInfo{u"WinPrefs.Cons_SortInfo",
        u"Lors du démarrage et lors d'un clic sur\r\"Toutes les données\""};
    static constexpr Languages::Text Cons_MoveDB1{u"WinPrefs.Cons_MoveDB1",
        u"La modification de l'emplacement de la base de données peut engendrer des "
        u"dysfonctionnements!"};
    static constexpr Languages::Text Cons_MoveDB2{u"WinPrefs.Cons_MoveDB2",
        u"Veuillez vous assurer que le nouvel emplacement soit toujours disponible. "
        u"\rAVERTISSEMENT: il se peut que cette option ne sera plus disponible lors des "
        u"prochaines mise à jour!\rVoulez-vous vraiment changer cet emplacement?"};
    static constexpr Languages::Text Cons_DisplaySearchList{u"WinPrefs.Cons_DisplaySearchList",
        u"Afficher la liste de suggestion"};
    static constexpr Languages::Text Cons_DisplayOption{u"WinPrefs.Cons_DisplayOption", u"Options d'affichage"};
    static constexpr Languages::Text Cons_AddNewData{u"WinPrefs.Cons_AddNewData", u"Ajouter de nouvelles données"};
    static constexpr Languages::Text Cons_DisplayNow{u"WinPrefs.Cons_DisplayNow", u"Même si le champ est vide"};
    static constexpr Languages::Text Cons_DefaultListSortScan{u"WinPrefs.Cons_DefaultListSortScan",
        u"Trier les fichiers scannés par"};
    static constexpr Languages::Text Cons_FileDate{u"WinPrefs.Cons_FileDate", u"Date du fichier"};
    static constexpr Languages::Text Cons_FileName{u"WinPrefs.Cons_FileName", u"Nom du fichier"};
    static constexpr Languages::Text Cons_DefaultMailClient{u"WinPrefs.Cons_DefaultMailClient",
        u"Client mail à utiliser"};
    static constexpr Languages::Text Cons_SelectFirstFile{u"WinPrefs.Cons_SelectFirstFile",
        u"Sélectionner le premier fichier"};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_Settings, Cons_ScannerApp, Cons_Preferences, Cons_ScanPath,
        Cons_Select, Cons_ScannerAppText, Cons_ScanPathText, Cons_ConfigText, Cons_Currency, Cons_Code,
        Cons_Description, Cons_CurrencyText, Cons_CurrencySel, Cons_Start, Cons_DBInfo, Cons_Personal, Cons_DesktopMail,
        Cons_CurrencyMsg, Cons_CurrencyMsg1, Cons_ClickToChange, Cons_FirstDay, Cons_Monday, Cons_Sunday, Cons_DBIndex,
        Cons_DefaultListSort, Cons_TotalFound, Cons_TotalOption1, Cons_TotalOption2, Cons_InputDate, Cons_SortDirection,
        Cons_DelScanFile, Cons_SortInfo, Cons_MoveDB1, Cons_MoveDB2, Cons_DisplaySearchList, Cons_DisplayOption,
        Cons_AddNewData, Cons_DisplayNow, Cons_DefaultListSortScan, Cons_FileDate, Cons_FileName,
        Cons_DefaultMailClient, Cons_SelectFirstFile};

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
    void maintenanceEnded(const Result<void> &result, bool report);
    // The archive page follows the text-index rebuild.
    void followRebuild();
    // The counts of the archive page, read on a thread of their own.
    void countArchive(const QString &path);

    PreferencesController &m_main;
    QActionGroup *m_toolbarGroup = nullptr;
    std::array<QRadioButton *, 2> m_radioTotalItems{};
    int m_toolbarHeight = 0;
    int m_heightTicks = 0;
    // The maintenance run: its steps and result, shared with its job (set
    // while one goes on), and its worker.
    struct MaintenanceState
    {
        std::atomic<int> steps{0};
        // A failure until the run hands back its own result.
        Result<void> result = Error{};
    };
    std::shared_ptr<MaintenanceState> m_maintenance;
    Worker *m_maintenanceWorker = nullptr;
    Worker *m_countWorker = nullptr;
    bool m_reindexAfterMaintenance = false;
    // Counts arriving for another file than the one shown are dropped.
    QString m_countedFile;
};
