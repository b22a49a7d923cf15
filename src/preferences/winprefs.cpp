/*
 * Builds the preferences window: a toolbar of four checkable items switches a stacked widget among
 * the options, currency, settings and archive pages, and each switch first animates the window's
 * height on a 20 ms timer while the pages are hidden. The constructor creates, connects and fills
 * the controls, and Event_Open then loads the controller's stored settings into them with Active
 * false, so the change handlers ignore that loading. After that, each handler writes its setting
 * into m_main.m_settings at once and calls the port the setting affects. Edits to the personal
 * currency list only set CurrencyChanged, and Event_Close writes the list back. A close request is
 * refused while the maintenance run is going.
 */
#include "preferences/winprefs.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>

#include <cmath>

#include "app/settings.h"
#include "archive/worker.h"
#include "doclist/listtotals.h"
#include "kit/bvmsg.h"
#include "kit/dialogparts.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "kit/retinacanvas.h"
#include "kit/windowkeys.h"
#include "preferences/preferencescontroller.h"
#include "platform/dialogs.h"
#include "preferences/currencylists.h"
#include "preferences/prefsrules.h"
#include "app/appport.h"
#include "archive/archiveport.h"
#include "doclist/doclistport.h"
#include "editor/editorport.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"
#include "intake/intakeport.h"
#include "navigation/navigationport.h"

namespace {


// The fixed window width: setContentHeight sizes both the window and the page stack with it, and
// the toolbar is laid out across it.
constexpr int kPrefsWidth = 560;

// Turns a picture into a toolbar icon; with the pixel ratio of 2, a picture 64 pixels wide shows
// as 32 logical pixels, the icon size set in createControls.
QIcon toolbarIcon(const QImage &picture)
{
    QPixmap pixmap = QPixmap::fromImage(picture);
    // The pictures are drawn at twice their shown size.
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

// Wrapped labels are top-aligned so that multi-line text starts at the rectangle's top;
// single-line labels are centred vertically. Every text first goes through Languages::lineBreaks.
QLabel *textLabel(QWidget *page, const QString &text, const QFont &font, const QRect &place, bool wrap = false)
{
    QLabel *label = DialogParts::label(page, Languages::lineBreaks(text), font,
                                       Qt::AlignLeft | (wrap ? Qt::AlignTop : Qt::AlignVCenter), place);
    label->setWordWrap(wrap);
    return label;
}

QFrame *separator(QWidget *page, const QRect &place)
{
    auto *line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(place);
    return line;
}

// The checked state given here is only the default shown until Event_Open loads the stored
// setting.
QCheckBox *checkBox(QWidget *page, const QString &text, const QRect &place, bool checked)
{
    auto *box = new QCheckBox(text, page);
    box->setFont(DialogParts::pixelFont(13));
    box->setGeometry(place);
    box->setChecked(checked);
    return box;
}

// Creates an empty pop-up; its rows come from the matching *_Open method, and the row index is
// what the settings store.
QComboBox *popup(QWidget *page, const QRect &place)
{
    auto *menu = new QComboBox(page);
    menu->setFont(DialogParts::pixelFont(13));
    menu->setGeometry(place);
    return menu;
}

// Read-only, so a path changes only through the Select buttons, which check the choice before
// storing it.
QLineEdit *pathField(QWidget *page, const QRect &place)
{
    auto *field = new QLineEdit(page);
    field->setFont(DialogParts::pixelFont(13));
    field->setReadOnly(true);
    field->setGeometry(place);
    return field;
}

// Each row of a pop-up is one of its texts, in order.
void fillRows(QComboBox *menu, const QStringList &rows)
{
    for (const QString &row : rows)
        menu->addItem(row);
}

// A nullopt leaves the pop-up on whatever row it already shows, which is the default chosen by its
// *_Open method.
void showRow(QComboBox *menu, std::optional<int> row)
{
    if (row)
        menu->setCurrentIndex(*row);
}

// A stored path that is empty or no longer exists shows as an empty field; the stored setting
// itself is left as it is.
QString nativeExisting(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path) ? QDir::toNativeSeparators(path) : QString();
}

} // namespace

WinPrefs::WinPrefs(PreferencesController &main)
    : Owned(main.shell.dialogOwner(), Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_main(main)
{
    m_maintenanceWorker = new Worker(this);
    m_countWorker = new Worker(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Languages::text(Cons_Preferences));
    createControls();
    connectControls();
    // The controls' own openings come before the window's (Event_Open).
    PopupListSort_Open();
    PopupDoubleClick_Open();
    PopupFirstDay_Open();
    PopupListSortScan_Open();
    PopupListMailClient_Open();
    ToolbarPrefs1_Open();
    // The pages lie below the toolbar, which is as high as its items.
    ToolbarPrefs1->setGeometry(0, 0, kPrefsWidth, ToolbarPrefs1->sizeHint().height());
    // The toolbar height has to be known before setContentHeight runs, because contentHeight and
    // setContentHeight subtract it and add it.
    m_toolbarHeight = ToolbarPrefs1->height();
    // The window opens at the options page's height, 560 plus the toolbar's height.
    setContentHeight(PrefsRules::kPageHeights[PageOptions]);
    // Every change is in effect at once: the keys close it as its close
    // button does (not while the maintenance runs, see closeEvent).
    WindowKeys::closeWith(this);
}

WinPrefs::~WinPrefs()
{
    // A maintenance run is not cut short: the file is whole when it ends.
    m_maintenanceWorker->stop();
}

void WinPrefs::createControls()
{
    ToolbarPrefs1 = new QToolBar(this);
    ToolbarPrefs1->setMovable(false);
    ToolbarPrefs1->setFloatable(false);
    ToolbarPrefs1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolbarPrefs1->setIconSize(QSize(32, 32));
    // The exclusive group lets only one toolbar item stay checked; markItem checks the chosen one.
    m_toolbarGroup = new QActionGroup(this);
    m_toolbarGroup->setExclusive(true);

    MainPage = new QStackedWidget(this);
    QWidget *pages[4];
    // Each page widget's index in the stack is its slot in the array, so the Page constants index
    // both the array and the stack.
    for (QWidget *&page : pages) {
        page = new QWidget(MainPage);
        MainPage->addWidget(page);
    }
    createOptionsPage(pages[PageOptions]);
    createCurrencyPage(pages[PageCurrency]);
    createSettingsPage(pages[PageSettings]);
    createDBPage(pages[PageDB]);
    MainPage->setCurrentIndex(PageOptions);
    // The stack stays hidden until Event_Open has loaded the settings and shows it.
    MainPage->hide();

    TimerWinHeight = new QTimer(this);
    // At 20 px per 20 ms tick, going from 560 to 390 takes nine ticks (540 ... 400, then 390),
    // about 180 ms.
    TimerWinHeight->setInterval(20);
    TimerUpdate = new QTimer(this);
    TimerUpdate->setInterval(500);

}

void WinPrefs::createOptionsPage(QWidget *page)
{
    const QFont system = DialogParts::pixelFont(13);
    const QFont small = DialogParts::pixelFont(11);
    const QFont heading = DialogParts::pixelFont(13, true);

    Label19 = textLabel(page, Languages::text(Cons_DisplayOption), heading, QRect(20, 20, 520, 22));
    Label17 = textLabel(page, Languages::text(Cons_TotalFound), system, QRect(20, 50, 240, 53), true);
    // The group makes the two buttons exclusive, and its ids 0 and 1 are the values stored as
    // RadioTotalItems.
    auto *radioGroup = new QButtonGroup(page);
    const QString radioTexts[2] = {Languages::text(Cons_TotalOption1), Languages::text(Cons_TotalOption2)};
    for (int i = 0; i < 2; ++i) {
        m_radioTotalItems[i] = new QRadioButton(radioTexts[i], page);
        m_radioTotalItems[i]->setFont(system);
        m_radioTotalItems[i]->setGeometry(280, 50 + 25 * i, 260, 20);
        radioGroup->addButton(m_radioTotalItems[i], i);
    }
    // The default choice, kept when the stored value is neither 0 nor 1.
    m_radioTotalItems[0]->setChecked(true);
    Label16 = textLabel(page, Languages::text(Cons_DefaultListSort), system, QRect(20, 115, 240, 20));
    PopupListSort = popup(page, QRect(280, 113, 160, 24));
    Label18 = textLabel(page, Languages::text(Cons_SortInfo), small, QRect(20, 140, 240, 45), true);
    CheckInverseSortDirection = checkBox(page, Languages::text(Cons_SortDirection), QRect(280, 145, 260, 20), false);
    Label24 = textLabel(page, Languages::text(Languages::Cons_DoubleClick), system, QRect(20, 185, 240, 20));
    PopupDoubleClick = popup(page, QRect(280, 183, 160, 24));
    Separator1 = separator(page, QRect(20, 225, 520, 4));

    Label20 = textLabel(page, Languages::text(Cons_AddNewData), heading, QRect(20, 240, 520, 22));
    Label6 = textLabel(page, Languages::text(Cons_DisplaySearchList), system, QRect(25, 270, 240, 20));
    CheckDisplaySearchList = checkBox(page, Languages::text(Cons_DisplayNow), QRect(285, 270, 260, 20), true);
    Label14 = textLabel(page, Languages::text(Cons_FirstDay), system, QRect(25, 305, 240, 20));
    PopupFirstDay = popup(page, QRect(285, 303, 160, 24));
    Label21 = textLabel(page, Languages::text(Cons_DefaultListSortScan), system, QRect(25, 345, 240, 20));
    PopupListSortScan = popup(page, QRect(285, 343, 160, 24));
    CheckInverseSortDirectionScan = checkBox(page, Languages::text(Cons_SortDirection), QRect(285, 375, 260, 20),
                                             false);
    CheckSelectFirstFile = checkBox(page, Languages::text(Cons_SelectFirstFile), QRect(285, 400, 260, 20), false);
    Separator2 = separator(page, QRect(20, 435, 520, 4));

    Label22 = textLabel(page, Languages::text(Languages::Cons_SendByMail), heading, QRect(20, 450, 520, 22));
    CheckSystemShare = checkBox(page, Languages::text(Languages::Cons_UseSystemShare), QRect(280, 480, 260, 20), true);
    Label23 = textLabel(page, Languages::text(Cons_DefaultMailClient), system, QRect(25, 510, 240, 20));
    PopupListMailClient = popup(page, QRect(285, 508, 160, 24));
}

void WinPrefs::createCurrencyPage(QWidget *page)
{
    Label8 = textLabel(page, Languages::text(Cons_CurrencySel), DialogParts::pixelFont(13, true),
                       QRect(20, 20, 520, 22));
    Label5 = textLabel(page, Languages::text(Cons_CurrencyText), DialogParts::pixelFont(11), QRect(20, 50, 520, 100),
                       true);
    // The personal list on the left gains rows only through drops (ListCurrency_DropObject), while
    // the catalogue on the right is filled by Event_Open.
    ListCurrency = new PersonalCurrencyList(page);
    ListCurrency->setFont(DialogParts::pixelFont(13));
    ListCurrency->setGeometry(20, 160, 95, 210);
    ListCurrencyAll = new CurrencyCatalogueList(page);
    ListCurrencyAll->setFont(DialogParts::pixelFont(13));
    ListCurrencyAll->setGeometry(134, 160, 406, 210);
}

void WinPrefs::createSettingsPage(QWidget *page)
{
    const QFont small = DialogParts::pixelFont(11);
    const QFont heading = DialogParts::pixelFont(13, true);
    StaticText61 = textLabel(page, Languages::text(Cons_ConfigText), small, QRect(20, 20, 520, 100), true);
    Label9 = textLabel(page, Languages::text(Cons_ScannerApp), heading, QRect(20, 130, 520, 22));
    Label4 = textLabel(page, Languages::text(Cons_ScannerAppText), small, QRect(20, 160, 520, 30), true);
    FieldScannerApp = pathField(page, QRect(20, 199, 400, 22));
    ButtonScannerApp = DialogParts::button(page, Languages::text(Cons_Select), QRect(440, 199, 100, 24));
    Separator4 = separator(page, QRect(20, 240, 520, 4));
    Label10 = textLabel(page, Languages::text(Cons_ScanPath), heading, QRect(20, 260, 520, 22));
    Label3 = textLabel(page, Languages::text(Cons_ScanPathText), small, QRect(20, 290, 520, 50), true);
    FieldScanPath = pathField(page, QRect(20, 339, 400, 22));
    ButtonScanPath = DialogParts::button(page, Languages::text(Cons_Select), QRect(440, 339, 100, 24));
    CheckDelFilesInScanFolder = checkBox(page, Languages::text(Cons_DelScanFile), QRect(20, 370, 520, 20), false);
}

void WinPrefs::createDBPage(QWidget *page)
{
    const QFont system = DialogParts::pixelFont(13);
    Label11 = textLabel(page, Languages::text(Cons_DBInfo), DialogParts::pixelFont(13, true), QRect(20, 20, 408, 22));
    Canvas7 = new RetinaCanvas(page);
    Canvas7->setBackdrop(Pictures::PicDB());
    Canvas7->setGeometry(476, 20, 64, 64);

    // Caption and value side by side; a value repeats its caption until filled.
    const auto row = [&](const QString &caption, int top, int valueTop, QLabel *&captionLabel, QLabel *&value) {
        captionLabel = textLabel(page, caption, system, QRect(20, top, 140, 20));
        value = textLabel(page, caption, system, QRect(165, valueTop, 288, 20));
    };
    // Each row's value label starts as the caption text and is meant to be replaced with the
    // archive's data; the version value sits 2 px higher than its caption.
    row(Languages::text(Languages::Cons_Version), 60, 58, LabelDBVersion1, LabelDBVersion);
    row(Languages::text(Languages::Cons_Name), 80, 80, LabelDBName1, LabelDBName);
    row(Languages::text(Languages::Cons_Size), 100, 100, LabelDBSize1, LabelDBSize);
    row(Languages::text(Languages::Cons_TotalItems), 120, 120, LabelTotalItems1, LabelTotalItems);
    row(Languages::text(Languages::Cons_Documents), 140, 140, LabelTotalDoc1, LabelTotalDoc);
    LabelDBLocation = textLabel(page, Languages::text(Languages::Cons_Location), system, QRect(20, 160, 140, 20));
    // The location row has a separate colon because its value is a wrapping, selectable path label
    // up to three lines high.
    LabelTotalItems2 = textLabel(page, QStringLiteral(":"), system, QRect(160, 160, 8, 20));
    LabelDBPath = textLabel(page, QStringLiteral("Path"), system, QRect(172, 163, 368, 60), true);
    LabelDBPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ButtonDBFolder = DialogParts::button(page, Languages::text(Cons_ClickToChange), QRect(173, 233, 215, 24));
    Separator5 = separator(page, QRect(20, 265, 520, 4));
    Label15 = textLabel(page, Languages::text(Languages::Cons_DBIndexTitle), DialogParts::pixelFont(13, true),
                        QRect(20, 285, 520, 22));
    LabelDBVacuum = textLabel(page, Languages::text(Cons_DBIndex), DialogParts::pixelFont(11), QRect(20, 315, 520, 100),
                              true);
    CheckDocIndex = checkBox(page, Languages::text(Languages::Cons_DocIndex), QRect(20, 415, 520, 20), false);
    ProgressBar1 = new QProgressBar(page);
    ProgressBar1->setGeometry(20, 455, 188, 20);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    ButtonVacuum = DialogParts::button(page, Languages::text(Cons_Start), QRect(220, 453, 120, 24));
}

void WinPrefs::connectControls()
{
    connect(ToolbarPrefs1, &QToolBar::actionTriggered, this, &WinPrefs::ToolbarPrefs1_Action);
    connect(TimerWinHeight, &QTimer::timeout, this, &WinPrefs::TimerWinHeight_Action);
    connect(TimerUpdate, &QTimer::timeout, this, &WinPrefs::TimerUpdate_Action);

    for (int i = 0; i < 2; ++i)
        connect(m_radioTotalItems[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                RadioTotalItems_Action(i);
        });
    // The handlers take no arguments; each one reads the new index from its pop-up.
    const auto onIndex = [this](QComboBox *menu, void (WinPrefs::*handler)()) {
        connect(menu, &QComboBox::currentIndexChanged, this, handler);
    };
    onIndex(PopupListSort, &WinPrefs::PopupListSort_Change);
    onIndex(PopupDoubleClick, &WinPrefs::PopupDoubleClick_Change);
    onIndex(PopupFirstDay, &WinPrefs::PopupFirstDay_Change);
    onIndex(PopupListSortScan, &WinPrefs::PopupListSortScan_Change);
    onIndex(PopupListMailClient, &WinPrefs::PopupListMailClient_Change);
    const auto onToggle = [this](QCheckBox *box, void (WinPrefs::*handler)()) {
        connect(box, &QCheckBox::toggled, this, handler);
    };
    onToggle(CheckInverseSortDirection, &WinPrefs::CheckInverseSortDirection_Action);
    onToggle(CheckDisplaySearchList, &WinPrefs::CheckDisplaySearchList_Action);
    onToggle(CheckInverseSortDirectionScan, &WinPrefs::CheckInverseSortDirectionScan_Action);
    onToggle(CheckSelectFirstFile, &WinPrefs::CheckSelectFirstFile_Action);
    onToggle(CheckSystemShare, &WinPrefs::CheckSystemShare_Action);
    onToggle(CheckDelFilesInScanFolder, &WinPrefs::CheckDelFilesInScanFolder_Action);
    connect(ButtonScannerApp, &QPushButton::clicked, this, &WinPrefs::ButtonScannerApp_Action);
    connect(ButtonScanPath, &QPushButton::clicked, this, &WinPrefs::ButtonScanPath_Action);

    connect(ListCurrency, &PersonalCurrencyList::DropObject, this, &WinPrefs::ListCurrency_DropObject);
    connect(ListCurrency, &PersonalCurrencyList::DragReorderRows, this, &WinPrefs::ListCurrency_DragReorderRows);
    connect(ListCurrency, &PersonalCurrencyList::RemoveKey, this, &WinPrefs::ListCurrency_KeyDown);

    connect(ButtonVacuum, &QPushButton::clicked, this, &WinPrefs::ButtonVacuum_Action);
    connect(ButtonDBFolder, &QPushButton::clicked, this, &WinPrefs::ButtonDBFolder_Action);
}

// Any index outside 0..1 gives nullptr instead of reading past the two buttons.
QRadioButton *WinPrefs::RadioTotalItems(int index) const
{
    return index >= 0 && index < 2 ? m_radioTotalItems[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Frame: toolbar, pages, height

void WinPrefs::ToolbarPrefs1_Open()
{
    // Each action's objectName is the key that ToolbarPrefs1_Action dispatches on, so the names
    // here and there have to match.
    const auto item = [this](const QString &caption, const char *name, const QImage &picture) {
        auto *action = new QAction(toolbarIcon(picture), caption, this);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        m_toolbarGroup->addAction(action);
        ToolbarPrefs1->addAction(action);
        return action;
    };
    ButtonOptions = item(Languages::text(Languages::Cons_Option), "Options", Pictures::PicSetting());
    ButtonCurrency = item(Languages::text(Cons_Currency), "Currency", Pictures::PicDollar());
    ButtonSettings = item(Languages::text(Cons_Settings), "Settings", Pictures::PicConfig());
    ButtonDB = item(Languages::text(Languages::Cons_Database), "DB", Pictures::PicDBPrefs());
    // Needs all four actions to exist, since markItem redraws every icon.
    markItem(ButtonOptions);
}

// Redraws all four icons so that only the chosen item shows the blue selected picture and the item
// chosen before gets its plain picture back.
void WinPrefs::markItem(QAction *chosen)
{
    const std::pair<QAction *, QImage> items[] = {{ButtonOptions, Pictures::PicSetting()},
                                                  {ButtonCurrency, Pictures::PicDollar()},
                                                  {ButtonSettings, Pictures::PicConfig()},
                                                  {ButtonDB, Pictures::PicDBPrefs()}};
    for (const auto &[action, picture] : items)
        action->setIcon(toolbarIcon(action == chosen ? Selected(picture) : picture));
    chosen->setChecked(true);
}

QImage WinPrefs::Selected(const QImage &picture) { return PrefsRules::selectedPicture(picture); }

// A null item or an unknown name does nothing. Every known name marks its item and starts the
// height animation before switching the page, so the new page stays hidden until the window has
// reached its height.
void WinPrefs::ToolbarPrefs1_Action(QAction *item)
{
    const QString name = item ? item->objectName() : QString();
    if (name == QLatin1String("Options")) {
        markItem(ButtonOptions);
        SubWinSize(PrefsRules::kPageHeights[PageOptions]);
        MainPage->setCurrentIndex(PageOptions);
    } else if (name == QLatin1String("Currency")) {
        SubCurrency();
    } else if (name == QLatin1String("Settings")) {
        SubConfig();
    } else if (name == QLatin1String("DB")) {
        markItem(ButtonDB);
        SubWinSize(PrefsRules::kPageHeights[PageDB]);
        MainPage->setCurrentIndex(PageDB);
    }
}

void WinPrefs::SubCurrency()
{
    markItem(ButtonCurrency);
    SubWinSize(PrefsRules::kPageHeights[PageCurrency]);
    MainPage->setCurrentIndex(PageCurrency);
}

void WinPrefs::SubConfig()
{
    markItem(ButtonSettings);
    SubWinSize(PrefsRules::kPageHeights[PageSettings]);
    MainPage->setCurrentIndex(PageSettings);
}

// The timer is started only if it is idle, so a click during an animation only moves the target
// and the running animation carries on from the current height. The tick count is reset so that
// the new target gets its own 60 ticks.
void WinPrefs::SubWinSize(qint64 height)
{
    MainPage->hide();
    WinHeight = height;
    m_heightTicks = 0;
    if (!TimerWinHeight->isActive())
        TimerWinHeight->start();
}

// Each tick moves the height by one heightTick step. The animation ends when the step reaches the
// target, when the window did not change height, or after kMaxHeightTicks ticks. Ending forces the
// exact target height and shows the page. Example: from 390 toward 410, the first tick sets 410
// and goes on; the next tick, (410, 410), ends it.
void WinPrefs::TimerWinHeight_Action()
{
    const int before = contentHeight();
    const PrefsRules::HeightStep step = PrefsRules::heightTick(before, int(WinHeight));
    setContentHeight(step.height);
    ++m_heightTicks;
    // A window that does not take the height it is given ends the
    // animation too, so the page never stays hidden.
    const bool stalled = contentHeight() == before;
    if (!step.ended && !stalled && m_heightTicks < PrefsRules::kMaxHeightTicks)
        return;
    setContentHeight(int(WinHeight));
    TimerWinHeight->stop();
    m_heightTicks = 0;
    MainPage->show();
}

// The page area's height: the window's height without the toolbar.
int WinPrefs::contentHeight() const { return height() - m_toolbarHeight; }

void WinPrefs::setContentHeight(int height)
{
    // A fixed size keeps the user from resizing the window; the page stack fills everything below
    // the toolbar.
    setFixedSize(kPrefsWidth, m_toolbarHeight + height);
    MainPage->setGeometry(0, m_toolbarHeight, kPrefsWidth, height);
}

// ---------------------------------------------------------------------------
// Opening and closing

void WinPrefs::Event_Open()
{
    // Loads the stored settings into the controls and places the window, then shows the page and
    // announces the window.
    PreferencesController &m = m_main;
    setContentHeight(PrefsRules::kPageHeights[PageOptions]);
    ListCurrency->setHeaderLabels({Languages::text(Cons_Personal)});
    ListCurrencyAll->setCatalogue(Languages::text(Cons_Code), Languages::text(Cons_Description), CurrencyList());

    // Centres the window over the main window, 20 px lower than exact centre. Example: with the
    // main window at (100, 100) and 1000 wide, a 560-wide window gets left = 100 + 440 / 2 = 320.
    if (m.shell.windowShown()) {
        const QRect over = m.shell.windowGeometry();
        const int left = int(over.left() + double(over.width() - width()) / 2.0);
        const int top = int(over.top() + 20 + double(over.height() - height()) / 2.0);
        move(left, top);
    }

    // Only the three-character rows of the doc list's currency pop-up form the personal list; its
    // other rows are left out.
    ListCurrency->setRows(PrefsRules::personalRows(m.ports.docList->currencyRows()));

    // Setting the controls below fires their toggled and currentIndexChanged signals; with Active
    // false the handlers return at once, so loading neither writes the settings back nor refreshes
    // other windows.
    Active = false;
    const PreferencesSettings &s = m.m_settings;
    if (s.RadioTotalItems == 0 || s.RadioTotalItems == 1)
        m_radioTotalItems[s.RadioTotalItems]->setChecked(true);
    // A stored row outside 0..count-1 that is not -1 leaves the default row; -1 shows no row.
    showRow(PopupListSort, PrefsRules::rowForSetting(s.DefaultSort, PopupListSort->count()));
    showRow(PopupFirstDay, PrefsRules::rowForSetting(s.FirstDayOfWeek, PopupFirstDay->count()));
    CheckInverseSortDirection->setChecked(s.InverseSortDirection);
    showRow(PopupDoubleClick, PrefsRules::rowForSetting(s.DoubleClickOption, PopupDoubleClick->count()));
    CheckDisplaySearchList->setChecked(s.DisplaySearchList);
    showRow(PopupListSortScan, PrefsRules::rowForSetting(s.DefaultSortScan, PopupListSortScan->count()));
    CheckInverseSortDirectionScan->setChecked(s.InverseSortDirectionScan);
    CheckSelectFirstFile->setChecked(s.SelectFirstFile);
    CheckSystemShare->setChecked(s.UseSystemShare);
    // The mail pop-up has five entries (three clients, the separator and None), so a stored -1
    // shows as row 4, None.
    showRow(PopupListMailClient, PrefsRules::mailClientRow(s.MailClient, PopupListMailClient->count()));
    // The mail client choice is usable only when the system share is off, as
    // CheckSystemShare_Action keeps it.
    PopupListMailClient->setEnabled(!CheckSystemShare->isChecked());
    FieldScannerApp->setText(nativeExisting(s.ScanAppPath));
    FieldScanPath->setText(nativeExisting(s.ScanPath));
    CheckDelFilesInScanFolder->setChecked(s.DelFilesInScanFolder);
    SubDBInfo();
    Active = true;

    MainPage->show();
    if (m.ports.archive->indexRebuildRunning())
        followRebuild();
    // The Window menu lists this window until it goes.
    emit m.windowOpened(this, windowTitle());
}

void WinPrefs::closeEvent(QCloseEvent *event)
{
    // The maintenance run holds the archive file; the window stays until it ends.
    if (maintenanceRunning()) {
        event->ignore();
        return;
    }
    // Only an accepted close runs Event_Close; with WA_DeleteOnClose set, Qt then deletes the
    // window.
    Event_Close();
    event->accept();
}

void WinPrefs::Event_Close()
{
    PreferencesController &m = m_main;
    // Closed: the next opening makes a new window, though this one is
    // destroyed only later.
    if (m.m_window == this)
        m.m_window = nullptr;
    // Currency edits are written back only here, at close. The rows go to the doc list first, then
    // the configuration is written, and then the form's currency is reset and becomes the default.
    if (CurrencyChanged) {
        m.ports.docList->setCurrencyRows(ListCurrency->rows());
        m.ports.app->SubConfigWrite();
        // The form's currency is now the first code, as after any choice of one.
        m.ports.docList->resetCurrency();
        m.ports.docList->PopupCurrency_Change();
        m.ports.docList->setDefaultCurrency(m.ports.docList->currency());
    }
    // Runs on every close, whether or not the currencies changed.
    m.ports.editor->SubPopupType();
}

// ---------------------------------------------------------------------------
// Option and scanning settings

void WinPrefs::PopupListSort_Open()
{
    const PreferencesController &m = m_main;
    // The row order is the meaning of the stored DefaultSort: 0 input date through 5 amount.
    fillRows(PopupListSort, {Languages::text(Cons_InputDate), m.ports.docList->Var_Date(), m.ports.docList->Var_Company(), m.ports.docList->Var_Reference(),
                             m.ports.docList->Var_Category(), Languages::text(Languages::Cons_Amount)});
    PopupListSort->setCurrentIndex(0);
}

void WinPrefs::PopupDoubleClick_Open()
{
    fillRows(PopupDoubleClick, {Languages::text(Languages::Cons_Display), Languages::text(Languages::Cons_Edit),
                                Languages::text(Languages::Cons_OpenInPreview)});
    PopupDoubleClick->setCurrentIndex(0);
}

void WinPrefs::PopupFirstDay_Open()
{
    fillRows(PopupFirstDay, {Languages::text(Cons_Sunday), Languages::text(Cons_Monday)});
    PopupFirstDay->setCurrentIndex(0);
}

void WinPrefs::PopupListSortScan_Open()
{
    fillRows(PopupListSortScan, {Languages::text(Cons_FileName), Languages::text(Cons_FileDate)});
    // Scan lists sort by file date, row 1, unless a stored setting says otherwise.
    PopupListSortScan->setCurrentIndex(1);
}

void WinPrefs::PopupListMailClient_Open()
{
    // The mail programs the share command starts (ShareFiles::mailClientCommand):
    // the desktop's own through xdg-email, evolution and thunderbird.
    fillRows(PopupListMailClient,
             {Languages::text(Cons_DesktopMail), QStringLiteral("Evolution"), QStringLiteral("Thunderbird")});
    // The separator takes an index of its own (3), which puts None at 4; mailClientValue stores -1
    // for both.
    PopupListMailClient->insertSeparator(PopupListMailClient->count());
    PopupListMailClient->addItem(Languages::text(Languages::Cons_None));
    PopupListMailClient->setCurrentIndex(0);
}

void WinPrefs::RadioTotalItems_Action(int index)
{
    if (!Active)
        return;
    // Each change handler follows this pattern: it does nothing while Event_Open loads, otherwise
    // it stores the setting at once and calls the port that uses it.
    m_main.m_settings.RadioTotalItems = index;
    m_main.ports.navigation->SubListTotalItems();
}

void WinPrefs::PopupListSort_Change()
{
    if (!Active)
        return;
    // The stored value is the row index itself (see PopupListSort_Open).
    m_main.m_settings.DefaultSort = PopupListSort->currentIndex();
    m_main.ports.docList->SubReadItem();
}

void WinPrefs::CheckInverseSortDirection_Action()
{
    if (!Active)
        return;
    m_main.m_settings.InverseSortDirection = CheckInverseSortDirection->isChecked();
    m_main.ports.docList->SubReadItem();
}

void WinPrefs::PopupDoubleClick_Change()
{
    if (!Active)
        return;
    m_main.m_settings.DoubleClickOption = PopupDoubleClick->currentIndex();
}

void WinPrefs::CheckDisplaySearchList_Action()
{
    if (!Active)
        return;
    m_main.m_settings.DisplaySearchList = CheckDisplaySearchList->isChecked();
}

void WinPrefs::PopupFirstDay_Change()
{
    if (!Active)
        return;
    m_main.m_settings.FirstDayOfWeek = PopupFirstDay->currentIndex();
    m_main.ports.editor->SubFirstDayOfWeek();
}

void WinPrefs::PopupListSortScan_Change()
{
    if (!Active)
        return;
    m_main.m_settings.DefaultSortScan = PopupListSortScan->currentIndex();
    // The scan list is reread only while the shell's current page is 2; otherwise only the setting
    // changes.
    if (m_main.shell.currentPage() == 2)
        m_main.ports.intake->SubReadScanList(true);
}

void WinPrefs::CheckInverseSortDirectionScan_Action()
{
    if (!Active)
        return;
    m_main.m_settings.InverseSortDirectionScan = CheckInverseSortDirectionScan->isChecked();
    if (m_main.shell.currentPage() == 2)
        m_main.ports.intake->SubReadScanList(true);
}

void WinPrefs::CheckSelectFirstFile_Action()
{
    if (!Active)
        return;
    m_main.m_settings.SelectFirstFile = CheckSelectFirstFile->isChecked();
    if (m_main.shell.currentPage() == 2)
        m_main.ports.intake->SubReadScanList(true);
}

void WinPrefs::CheckSystemShare_Action()
{
    if (!Active)
        return;
    m_main.m_settings.UseSystemShare = CheckSystemShare->isChecked();
    // Keeps the mail pop-up enabled only while the system share is off, the same rule Event_Open
    // applies.
    PopupListMailClient->setEnabled(!CheckSystemShare->isChecked());
}

void WinPrefs::PopupListMailClient_Change()
{
    if (!Active)
        return;
    // Rows 0..2 store their index and the rows after them store -1: row 1 stores 1, and row 4,
    // None, stores -1.
    m_main.m_settings.MailClient = PrefsRules::mailClientValue(PopupListMailClient->currentIndex());
}

void WinPrefs::CheckDelFilesInScanFolder_Action()
{
    if (!Active)
        return;
    m_main.m_settings.DelFilesInScanFolder = CheckDelFilesInScanFolder->isChecked();
}

void WinPrefs::ButtonScannerApp_Action()
{
    // Programs are started by their path, so the choice starts among them.
    const QString chosen = Dialogs::getOpenFileName(this, Languages::text(Cons_ScannerApp), QStringLiteral("/usr/bin"));
    // A cancelled dialog returns an empty path, and a file that is gone is ignored; in both cases
    // the setting stays unchanged.
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return;
    // The absolute path in native form is both shown and stored.
    const QString path = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
    FieldScannerApp->setText(path);
    m_main.m_settings.ScanAppPath = path;
}

void WinPrefs::ButtonScanPath_Action()
{
    const QString chosen = Dialogs::getExistingDirectory(this, QString());
    // Cancelling, or a choice that is not a directory, leaves the stored scan path unchanged.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return;
    const QString path = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
    FieldScanPath->setText(path);
    m_main.m_settings.ScanPath = path;
}

// ---------------------------------------------------------------------------
// Personal currency list

void WinPrefs::ListCurrency_DropObject(const QStringList &texts)
{
    // Only codes new to the list are added. Example: rows {EUR, CHF} with {usd, eur, USD, word}
    // dropped add {USD}. A drop that adds nothing does not mark the list as changed.
    const QStringList added = PrefsRules::codesToAppend(ListCurrency->rows(), texts);
    if (added.isEmpty())
        return;
    ListCurrency->appendRows(added);
    CurrencyChanged = true;
}

// The list reorders its own rows; the window only records that the rows need writing back at
// close.
void WinPrefs::ListCurrency_DragReorderRows() { CurrencyChanged = true; }

void WinPrefs::ListCurrency_KeyDown()
{
    // The list must keep at least one row: one row of one selected gets the warning, while two of
    // three selected are removed.
    if (!PrefsRules::removalAllowed(ListCurrency->selectedCount(), ListCurrency->topLevelItemCount())) {
        BVMsg::Warning(Languages::text(Cons_CurrencyMsg), Languages::text(Cons_CurrencyMsg1),
                       m_main.shell.dialogOwner());
        return;
    }
    // The list counts as changed only if rows were really removed; with nothing selected the count
    // is 0.
    if (ListCurrency->removeSelectedRows() > 0)
        CurrencyChanged = true;
}
