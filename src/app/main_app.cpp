// The main window's start-up, its settings file and its shutdown.

#include <algorithm>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "app/app.h"
#include "app/bvmodule.h"
#include "app/settings.h"
#include "archive/database.h"
#include "archive/windbpatherror.h"
#include "doclist/bvlistbox.h"
#include "editor/bvcalender.h"
#include "kit/bvmodule_draw.h"
#include "kit/bvmsg.h"
#include "kit/bvswitch.h"
#include "kit/menubutton.h"
#include "kit/splitter.h"
#include "kit/languages.h"
#include "mainwindow/layout.h"
#include "mainwindow/main.h"
#include "search/bvsearchfield.h"
#include "viewer/bvpreview.h"

namespace {

// Steps of the start-up and the shutdown that call into folders whose part
// of the window is not built yet. Each is named after the operation it runs
// and stays empty until that operation lands.

// Main::SubCheckDetailURL: wired when SubCheckDetailURL lands.
void checkDetailLinks(Main &) {}
void probePdfDisplay(Main &m) { m.SubCheckAcrobatReader(); }
void redrawNavigation(Main &m) { m.SubRefresh(); }
void focusSearchField(Main &m) { m.BVSearchField1->SetFocus(); }
// FichierTags: Cons_Tags + "...": wired when the File menu lands.
void setTagsMenuText(Main &, const QString &) {}
// WinPrefs.Close when "WindowPrefs" is in the Window menu: wired when WinPrefs lands.
void closePreferences(Main &) {}
// WinTags.Close: wired when WinTags lands.
void closeTagWindow(Main &) {}
// Main::SubDelPrint: wired when SubDelPrint lands; until then the print
// folder is emptied (or made) by the shared clean-up rule.
void emptyPrintFolder(Main &)
{
    if (!App::CachesPath.isEmpty())
        CachesCleanup::emptyOrMakeFolder(QDir(App::CachesPath).filePath(QStringLiteral("Print")));
}
// The preview panel's settings: shown flag, automatic height and height.
void hidePreviewPanel(Main &m) { m.BVPreview1->SubHide(); }
void applyPreviewPanel(Main &m)
{
    m.BVPreview1->isAutoResizing = m.ConfigHeld.AutoResizingPreview;
    if (!m.ConfigHeld.AutoResizingPreview)
        m.BVPreview1->resize(m.BVPreview1->width(), std::max(m.ConfigHeld.PreviewSize, Settings::MinPreviewHeight));
}
void takePreviewPanel(Main &m)
{
    m.ConfigHeld.ShowPreview = m.BVPreview1->isShow;
    m.ConfigHeld.AutoResizingPreview = m.BVPreview1->isAutoResizing;
    m.ConfigHeld.PreviewSize = m.BVPreview1->height();
}
// Main::SubSelectView (the toolbar's view buttons): wired when SubSelectView lands.
void markViewButton(Main &, int) {}
void useFullTextIcon(Main &m) { m.BVSearchField1->UseSearchPlus(); }

void placeSidebarDivider(Main &m, int left)
{
    m.SepListV->move(left, m.SepListV->y());
    m.Splitter1->move(int(Shell::splitterFromSep(left)), m.Splitter1->y());
}

// The currency codes not yet listed, each of exactly three letters (rows
// compared ignoring case), then the separator and the row that opens the
// currency page of the preferences; the first code is selected.
void fillCurrencyPopup(Main &m, const QStringList &codes)
{
    QComboBox *popup = m.PopupCurrency;
    if (popup->count() > 0 || codes.isEmpty())
        return;
    for (const QString &code : codes) {
        if (code.size() == 3 && popup->findText(code, Qt::MatchFixedString) < 0)
            popup->addItem(code);
    }
    popup->setCurrentIndex(0);
    popup->insertSeparator(popup->count());
    popup->addItem(Languages::Cons_Other(), QStringLiteral("WinPrefs"));
}

QStringList currencyRows(const Main &m)
{
    QStringList codes;
    for (int i = 0; i < m.PopupCurrency->count(); ++i) {
        const QString text = m.PopupCurrency->itemText(i);
        if (text.size() == 3)
            codes << text;
    }
    return codes;
}

// The settings held by controls, from ConfigHeld into the controls (after
// the file is read) and back (before it is written).
void applyHeldSettings(Main &m)
{
    placeSidebarDivider(m, m.ConfigHeld.MainSepV);
    m.SliderSizeM1->setValue(m.ConfigHeld.SliderSizeM1);
    m.SliderSizeM2->setValue(m.ConfigHeld.SliderSizeM2);
    m.SwitchDataAnalysis->Value(m.ConfigHeld.DataAnalysis);
    m.BVCalender1->FirstDayOfWeek = m.FirstDayOfWeek;
    fillCurrencyPopup(m, m.ConfigHeld.Currency);
    // The slider of the display mode sets the list's row height and shows.
    if (m.ConfigHeld.DisplayMode == 1) {
        m.SliderSizeM1_ValueChanged();
        m.SliderSizeM1->show();
        m.SliderSizeM2->hide();
    } else if (m.ConfigHeld.DisplayMode == 2) {
        m.SliderSizeM2_ValueChanged();
        m.SliderSizeM1->hide();
        m.SliderSizeM2->show();
    }
    markViewButton(m, m.ConfigHeld.DisplayMode);
    m.BVListItems->setViewMode(m.ConfigHeld.DisplayMode);
    applyPreviewPanel(m);
}

void takeHeldSettings(Main &m)
{
    m.ConfigHeld.MainSepV = m.SepListV->x();
    m.ConfigHeld.SliderSizeM1 = m.SliderSizeM1->value();
    m.ConfigHeld.SliderSizeM2 = m.SliderSizeM2->value();
    m.ConfigHeld.DataAnalysis = m.SwitchDataAnalysis->Value();
    m.ConfigHeld.DisplayMode = int(m.BVListItems->DisplayMode());
    m.ConfigHeld.Currency = currencyRows(m);
    takePreviewPanel(m);
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

QRect mainAvailableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1346 + 100, 978 + 100);
}

QString settingsFile()
{
    return App::AppPath.isEmpty() ? QString()
                                  : QDir(App::AppPath).filePath(QStringLiteral("Configurations.plist"));
}

// The settings as the window holds them now.
SettingsValues currentSettings(const Main &m)
{
    SettingsValues v;
    v.MainFrame = QRect(m.WinLeftMemo, m.WinTopMemo, m.WinWidthMemo, m.WinHeightMemo);
    v.MainSepV = m.ConfigHeld.MainSepV;
    v.MainMax = m.ConfigHeld.MainMax;
    v.IconAndText = m.IconAndText;
    v.DisplayMode = m.ConfigHeld.DisplayMode;
    v.SliderSizeM1 = m.ConfigHeld.SliderSizeM1;
    v.SliderSizeM2 = m.ConfigHeld.SliderSizeM2;
    v.DelFilesInScanFolder = m.DelFilesInScanFolder;
    v.InverseSortDirection = m.InverseSortDirection;
    v.InverseSortDirectionScan = m.InverseSortDirectionScan;
    v.SelectFirstFile = m.SelectFirstFile;
    v.ShowPreview = m.ConfigHeld.ShowPreview;
    v.AutoResizingPreview = m.ConfigHeld.AutoResizingPreview;
    v.PreviewSize = m.ConfigHeld.PreviewSize;
    v.RadioTotalItems = m.RadioTotalItems;
    v.DoubleClickOption = m.DoubleClickOption;
    v.ExportFormat = m.ExportFormat;
    v.DefaultSort = m.DefaultSort;
    v.DefaultSortScan = m.DefaultSortScan;
    v.FirstDayOfWeek = m.FirstDayOfWeek;
    v.UseSystemShare = m.UseSystemShare;
    v.MailClient = m.MailClient;
    v.DisplaySearchList = m.DisplaySearchList;
    v.UseDefaultDBPath = m.UseDefaultDBPath;
    v.SearchAll = m.SearchAll;
    v.DataAnalysis = m.ConfigHeld.DataAnalysis;
    for (int i = 0; i < 5; ++i)
        v.PreviewOption[i] = m.PreviewMode[i];
    v.DBPath = m.CustomerDBpath;
    v.LastOpenDB = m.LastOpenDB;
    v.DBSyncPath = m.DBSyncPath;
    v.ScanAppPath = m.ScannerAppPath;
    v.ScanPath = m.ScanPath;
    v.Currency = m.ConfigHeld.Currency;
    v.AutoFitToPrint = m.AutoFitToPrint;
    v.LastIndexUpdate = m.LastIndexUpdate;
    v.DontDisplayMSG = m.DontDisplayMSG;
    return v;
}

void takeSettings(Main &m, const SettingsValues &v)
{
    m.WinLeftMemo = v.MainFrame.x();
    m.WinTopMemo = v.MainFrame.y();
    m.WinWidthMemo = v.MainFrame.width();
    m.WinHeightMemo = v.MainFrame.height();
    m.ConfigHeld.MainSepV = v.MainSepV;
    m.ConfigHeld.MainMax = v.MainMax;
    m.IconAndText = v.IconAndText;
    m.ConfigHeld.DisplayMode = v.DisplayMode;
    m.ConfigHeld.SliderSizeM1 = v.SliderSizeM1;
    m.ConfigHeld.SliderSizeM2 = v.SliderSizeM2;
    m.DelFilesInScanFolder = v.DelFilesInScanFolder;
    m.InverseSortDirection = v.InverseSortDirection;
    m.InverseSortDirectionScan = v.InverseSortDirectionScan;
    m.SelectFirstFile = v.SelectFirstFile;
    m.ConfigHeld.ShowPreview = v.ShowPreview;
    m.ConfigHeld.AutoResizingPreview = v.AutoResizingPreview;
    m.ConfigHeld.PreviewSize = v.PreviewSize;
    m.RadioTotalItems = v.RadioTotalItems;
    m.DoubleClickOption = v.DoubleClickOption;
    m.ExportFormat = v.ExportFormat;
    m.DefaultSort = v.DefaultSort;
    m.DefaultSortScan = v.DefaultSortScan;
    m.FirstDayOfWeek = v.FirstDayOfWeek;
    m.UseSystemShare = v.UseSystemShare;
    m.MailClient = v.MailClient;
    m.DisplaySearchList = v.DisplaySearchList;
    m.UseDefaultDBPath = v.UseDefaultDBPath;
    m.SearchAll = v.SearchAll;
    m.ConfigHeld.DataAnalysis = v.DataAnalysis;
    for (int i = 0; i < 5; ++i)
        m.PreviewMode[i] = v.PreviewOption[i];
    m.CustomerDBpath = v.DBPath;
    m.LastOpenDB = v.LastOpenDB;
    m.DBSyncPath = v.DBSyncPath;
    m.ScannerAppPath = v.ScanAppPath;
    m.ScanPath = v.ScanPath;
    m.ConfigHeld.Currency = v.Currency;
    m.AutoFitToPrint = v.AutoFitToPrint;
    m.LastIndexUpdate = v.LastIndexUpdate;
    m.DontDisplayMSG = v.DontDisplayMSG;
}

} // namespace

QString Main::Check(bool value)
{
    return Settings::checkText(value);
}

bool Main::Check(const QString &value)
{
    return Settings::checkBool(value);
}

void Main::Event_Open()
{
    BVModule::enableMove = true;
    MoveByBackground(false);
    setWindowTitle(QStringLiteral("Brovik Kartovex"));
    dateSep = BVModule::GetDateSep();
    DicScanPath.clear();
    Var_Book.clear();
    Var_Option.clear();
    Var_Total.clear();
    Var_Tags.clear();
    CurrencyTotal.clear();
    CurrencySel.clear();
    db = std::make_unique<Database>();
    TextPage->setText(Languages::Cons_Page() + QStringLiteral(" 0/0"));
    TextPageView->setText(Languages::Cons_Page() + QStringLiteral(" 0/0"));
    setTagsMenuText(*this, Languages::Cons_Tags() + QStringLiteral("..."));
    DocType = QStringLiteral("IN");
    // Which drops are taken (ScanType.All files, text) is decided where they arrive.
    setAcceptDrops(true);
    SubConfigRead();

    if (!TimerOpen) {
        TimerOpen = new QTimer(this);
        TimerOpen->setSingleShot(true);
        TimerOpen->setInterval(200);
        connect(TimerOpen, &QTimer::timeout, this, &Main::TimerOpen_Action);
    }
    TimerOpenMode = 1;
    TimerOpen->start();
}

void Main::TimerOpen_Action()
{
    // No step looks at the outcome of the opening: without an archive the
    // window still ends its start-up.
    SubDBOpen(LastOpenDB);
    SubIconAndText();
    checkDetailLinks(*this);
    if (LastIndexUpdate.trimmed().isEmpty())
        SubUpdateDBIndex();
    probePdfDisplay(*this);
    BVModule::AppActive = true;
    SubResize();
    BVListItems->setViewMode(BVListItems->DisplayMode());
    focusSearchField(*this);
    BVListItems->SetFocus();
    ButtonDBOption->setEnabled(true);
    for (QWidget *button : {static_cast<QWidget *>(ButtonDBOption), static_cast<QWidget *>(ButtonViewlist),
                            static_cast<QWidget *>(ButtonViewTable), static_cast<QWidget *>(ButtonViewGrid)})
        button->update();
    TimerOpenMode = 0;
}

void Main::SubActivationChanged()
{
    redrawNavigation(*this);
    SubResize();
}

void Main::SubConfigRead()
{
    // A. Defaults.
    ConfigHeld.MainSepV = 260;
    placeSidebarDivider(*this, ConfigHeld.MainSepV);
    const QRect frame = Settings::defaultFrame(mainAvailableArea());
    PreviewMode[0] = true;
    SettingsValues v = currentSettings(*this);
    const SettingsValues defaults;
    v.MainFrame = frame;
    v.MainSepV = defaults.MainSepV;
    v.MainMax = Settings::defaultMaximised(frame);
    v.IconAndText = defaults.IconAndText;
    v.ExportFormat = defaults.ExportFormat;
    v.AutoFitToPrint = defaults.AutoFitToPrint;
    v.RadioTotalItems = defaults.RadioTotalItems;
    v.DefaultSort = defaults.DefaultSort;
    v.DefaultSortScan = defaults.DefaultSortScan;
    v.DoubleClickOption = defaults.DoubleClickOption;
    v.DelFilesInScanFolder = defaults.DelFilesInScanFolder;
    v.InverseSortDirection = defaults.InverseSortDirection;
    v.InverseSortDirectionScan = defaults.InverseSortDirectionScan;
    v.SelectFirstFile = defaults.SelectFirstFile;
    v.FirstDayOfWeek = defaults.FirstDayOfWeek;
    v.UseSystemShare = defaults.UseSystemShare;
    v.MailClient = defaults.MailClient;
    v.DataAnalysis = defaults.DataAnalysis;
    v.DisplayMode = defaults.DisplayMode;
    v.PreviewSize = defaults.PreviewSize;
    takeSettings(*this, v);

    // B, C. The file, entry by entry in file order.
    const QString path = settingsFile();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        FirstRun = true;
    } else {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(file.readAll());
            file.close();
            for (const Settings::Entry &entry : Settings::entries(text)) {
                Settings::apply(v, entry);
                const QString &key = Settings::keys()[entry.key];
                if (key == QLatin1String("ShowPreview") && !v.ShowPreview)
                    hidePreviewPanel(*this);
                else if (key == QLatin1String("SearchAll") && v.SearchAll)
                    useFullTextIcon(*this);
            }
            takeSettings(*this, v);
        }
    }

    // D2. The first currency code is the default one.
    if (!ConfigHeld.Currency.isEmpty())
        DefaultCurrency = ConfigHeld.Currency.first();

    // D3. A folder of the user's own for the archives.
    if (!UseDefaultDBPath && !CustomerDBpath.isEmpty()) {
        if (QFileInfo::exists(CustomerDBpath))
            App::DBPath = CustomerDBpath;
        else
            WinDBpathError::ShowModal();
    }

    // D6. The archive to open.
    if (LastOpenDB.isEmpty()) {
        Settings::migrateLegacyArchive(App::AppPath, App::DBPath);
        LastOpenDB = QStringLiteral("KartovexDB.kartovexdb");
        IconAndText = false;
    }
    SubCheckLastOpenDB(LastOpenDB);

    // D7. The frame, where a screen can show it.
    const QRect placed = Settings::placedFrame(QRect(WinLeftMemo, WinTopMemo, WinWidthMemo, WinHeightMemo),
                                               frame, geometry().topLeft(), availableAreas());
    WinLeftMemo = placed.x();
    WinTopMemo = placed.y();
    WinWidthMemo = placed.width();
    WinHeightMemo = placed.height();
    SubResizeToMemo();
    if (ConfigHeld.MainMax)
        setWindowState(windowState() | Qt::WindowMaximized);

    // D8. The scanner program.
    if (ScannerAppPath.isEmpty())
        ScannerAppPath = Settings::defaultScannerApp();

    // D1, D2, D4, D5: the date picker, the currency pop-up, the list's
    // display mode and the preview panel take their values.
    applyHeldSettings(*this);
}

void Main::SubConfigWrite()
{
    const bool zoomed = BVModule::IsZoomed(this);
    if (!zoomed && !isFullScreen())
        SubWinReadFrame();
    takeHeldSettings(*this);
    ConfigHeld.MainMax = zoomed;
    const QString path = settingsFile();
    if (path.isEmpty())
        return;
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString text = Settings::text(currentSettings(*this), executable, App::BVVersion.FullVersion);
    QString error;
    // The old file stays when the new one cannot be written completely.
    if (!Settings::writeFile(path, text, &error))
        BVMsg::Error(Languages::Cons_Error(), QDir::toNativeSeparators(path) + QStringLiteral(": ") + error);
}

bool Main::Event_CancelClose(bool)
{
    return ThreadDocIndex && ThreadDocIndex->isRunning();
}

void Main::Event_Close()
{
    closePreferences(*this);
    if (BVModule::WinTagsOpen)
        closeTagWindow(*this);
    // A failed write has shown its message; the clean-up goes on.
    SubConfigWrite();
    SubDelCaches();
    emptyPrintFolder(*this);
    SubDelKartovexFiles(true);
    db->Close();
}

void Main::SubDelCaches()
{
    CachesCleanup::emptyFolder(App::CachesPath);
}

void Main::SubDelKartovexFiles(bool withZipFiles)
{
    if (App::CachesPath.isEmpty())
        return;
    if (withZipFiles)
        CachesCleanup::removeZipFiles(App::CachesPath);
    CachesCleanup::emptyOrMakeFolder(QDir(App::CachesPath).filePath(QStringLiteral("KartovexFiles")));
}
