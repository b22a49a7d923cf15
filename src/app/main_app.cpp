// The main window's start-up, its settings file and its shutdown.

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "app/app.h"
#include "app/bvmodule.h"
#include "app/settings.h"
#include "archive/backup.h"
#include "archive/archivesession.h"
#include "archive/windbpatherror.h"
#include "doclist/bvlistbox.h"
#include "editor/bvcalender.h"
#include "editor/editorstate.h"
#include "intake/indexworker.h"
#include "intake/intakestate.h"
#include "kit/bvmodule_draw.h"
#include "kit/bvmsg.h"
#include "kit/bvswitch.h"
#include "kit/closerequest.h"
#include "kit/menubutton.h"
#include "kit/splitter.h"
#include "kit/languages.h"
#include "mainwindow/layout.h"
#include "mainwindow/main.h"
#include "editor/wintags.h"
#include "mainwindow/mainmenu.h"
#include "search/bvsearchfield.h"
#include "viewer/bvpreview.h"

namespace {

void checkDetailLinks(Main &m) { m.SubCheckDetailURL(); }
void redrawNavigation(Main &m) { m.SubRefresh(); }
void focusSearchField(Main &m) { m.BVSearchField1->SetFocus(); }
// The File menu's tag item.
void setTagsMenuText(Main &, const QString &text)
{
    if (QAction *item = MainMenu::instance().item(QStringLiteral("FichierTags")))
        item->setText(text);
}
// The preferences window is open while the Window menu holds its item; its
// own closing waits for a maintenance run that holds the archive file.
void closePreferences(Main &m)
{
    m.SubCloseWinPrefs();
    if (QWidget *prefs = MainMenu::instance().owner(QStringLiteral("WindowPrefs")))
        prefs->close();
}
void closeTagWindow(Main &)
{
    if (WinTags *window = WinTags::instance())
        window->close();
}
// The preview panel's settings: shown flag, automatic height and height.
void hidePreviewPanel(Main &m) { m.BVPreview1->SubHide(); }
void applyPreviewPanel(Main &m)
{
    m.BVPreview1->isAutoResizing = m.settings.AutoResizingPreview;
    if (!m.settings.AutoResizingPreview)
        m.BVPreview1->resize(m.BVPreview1->width(), std::max(m.settings.PreviewSize, Settings::MinPreviewHeight));
}
void takePreviewPanel(Main &m)
{
    m.settings.ShowPreview = m.BVPreview1->isShow;
    m.settings.AutoResizingPreview = m.BVPreview1->isAutoResizing;
    m.settings.PreviewSize = m.BVPreview1->height();
}
void markViewButton(Main &m, int mode) { m.SubSelectView(mode); }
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
    popup->addItem(Languages::text(Languages::Cons_Other), QStringLiteral("WinPrefs"));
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

// The settings whose live value is held by a control: into the controls
// after the file is read, and back before it is written.
void applyHeldSettings(Main &m)
{
    placeSidebarDivider(m, m.settings.MainSepV);
    m.SliderSizeM1->setValue(m.settings.SliderSizeM1);
    m.SliderSizeM2->setValue(m.settings.SliderSizeM2);
    m.SwitchDataAnalysis->Value(m.settings.DataAnalysis);
    m.BVCalender1->FirstDayOfWeek = m.settings.FirstDayOfWeek;
    fillCurrencyPopup(m, m.settings.Currency);
    // The slider of the display mode sets the list's row height and shows.
    if (m.settings.DisplayMode == 1) {
        m.SliderSizeM1_ValueChanged();
        m.SliderSizeM1->show();
        m.SliderSizeM2->hide();
    } else if (m.settings.DisplayMode == 2) {
        m.SliderSizeM2_ValueChanged();
        m.SliderSizeM1->hide();
        m.SliderSizeM2->show();
    }
    markViewButton(m, m.settings.DisplayMode);
    m.BVListItems->setViewMode(m.settings.DisplayMode);
    applyPreviewPanel(m);
}

void takeHeldSettings(Main &m)
{
    m.settings.MainSepV = m.SepListV->x();
    m.settings.SliderSizeM1 = m.SliderSizeM1->value();
    m.settings.SliderSizeM2 = m.SliderSizeM2->value();
    m.settings.DataAnalysis = m.SwitchDataAnalysis->Value();
    m.settings.DisplayMode = int(m.BVListItems->DisplayMode());
    m.settings.Currency = currencyRows(m);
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
    session->setFile(QString());
    TextPage->setText(Languages::text(Languages::Cons_Page) + QStringLiteral(" 0/0"));
    TextPageView->setText(Languages::text(Languages::Cons_Page) + QStringLiteral(" 0/0"));
    setTagsMenuText(*this, Languages::text(Languages::Cons_Tags) + QStringLiteral("..."));
    DocType = QStringLiteral("IN");
    // Which drops are taken (ScanType.All files, text) is decided where they arrive.
    setAcceptDrops(true);
    SubConfigRead();
    // What a backup or restore killed half-way left beside its files.
    Backup::removeLeftovers(Backup::ledgerIn(App::AppPath), App::DBPath);
    // What a text-index rebuild killed half-way left in the caches folder.
    IndexRebuild::removeLeftovers(App::CachesPath);

    TimerOpenMode = 1;
    TimerOpen->start();
}

void Main::TimerOpen_Action()
{
    // No step looks at the outcome of the opening: without an archive the
    // window still ends its start-up.
    SubDBOpen(settings.LastOpenDB);
    SubIconAndText();
    checkDetailLinks(*this);
    if (settings.LastIndexUpdate.trimmed().isEmpty())
        SubUpdateDBIndex();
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
    const QRect frame = Settings::defaultFrame(mainAvailableArea());
    Settings::startReading(settings, frame);
    placeSidebarDivider(*this, settings.MainSepV);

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
                Settings::apply(settings, entry);
                const QString &key = Settings::keys()[entry.key];
                if (key == QLatin1String("ShowPreview") && !settings.ShowPreview)
                    hidePreviewPanel(*this);
                else if (key == QLatin1String("SearchAll") && settings.SearchAll)
                    useFullTextIcon(*this);
            }
        }
    }

    // D2. The first currency code is the default one.
    if (!settings.Currency.isEmpty())
        DefaultCurrency = settings.Currency.first();

    // D3. A folder of the user's own for the archives.
    if (!settings.UseDefaultDBPath && !settings.DBPath.isEmpty()) {
        if (QFileInfo::exists(settings.DBPath))
            App::DBPath = settings.DBPath;
        else
            WinDBpathError::ShowModal();
    }

    // D6. The archive to open.
    if (settings.LastOpenDB.isEmpty()) {
        Settings::migrateLegacyArchive(App::AppPath, App::DBPath);
        settings.LastOpenDB = QStringLiteral("KartovexDB.kartovexdb");
        settings.IconAndText = false;
    }
    SubCheckLastOpenDB(settings.LastOpenDB);

    // D7. The frame, where a screen can show it.
    settings.MainFrame =
        Settings::placedFrame(settings.MainFrame, frame, geometry().topLeft(), availableAreas());
    SubResizeToMemo();
    if (settings.MainMax)
        setWindowState(windowState() | Qt::WindowMaximized);

    // D8. The scanner program.
    if (settings.ScanAppPath.isEmpty())
        settings.ScanAppPath = Settings::defaultScannerApp();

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
    settings.MainMax = zoomed;
    const QString path = settingsFile();
    if (path.isEmpty())
        return;
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString text = Settings::text(settings, executable, App::BVVersion.FullVersion);
    // The old file stays when the new one cannot be written completely.
    const Result<void> written = Settings::writeFile(path, text);
    if (!written)
        BVMsg::Error(Languages::text(Languages::Cons_Error),
                     QDir::toNativeSeparators(path) + QStringLiteral(": ") + written.error().text);
}

bool Main::Event_CancelClose(bool)
{
    // A save still writing ends first; the window then closes.
    if (editorState->saver.running()) {
        editorState->closeAfterSave = true;
        return true;
    }
    return ThreadDocIndex_Running();
}

void Main::requestSessionClose()
{
    ThreadDocIndex_Cancel();
    const QPointer<Main> self(this);
    CloseRequest::request([self] {
        if (!self) {
            QApplication::quit();
            return;
        }
        // The cancelled run stops before its next page; it is waited for
        // here, as the window will not be there for its end step.
        if (const auto &run = self->intakeState->IndexRun)
            run->stop();
        if (!self->close() && !self->editorState->closeAfterSave)
            QApplication::quit();
    });
}

void Main::Event_Close()
{
    closePreferences(*this);
    if (BVModule::WinTagsOpen)
        closeTagWindow(*this);
    // A failed write has shown its message; the clean-up goes on.
    SubConfigWrite();
    SubDelCaches();
    SubDelPrint();
    SubDelKartovexFiles(true);
    session->close();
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
