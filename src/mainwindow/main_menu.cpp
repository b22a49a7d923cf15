// The main window's answers to the menu bar: the binding of item names to
// handlers, each command, and the enabling pass before a menu opens.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

#include "app/app.h"
#include "app/bvmodule.h"
#include "archive/archivesession.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "doclist/listkeys.h"
#include "kit/bvmodule_draw.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "kit/pictures.h"
#include "kit/canvas.h"
#include "doclist/categorylist.h"
#include "mainwindow/main.h"
#include "viewer/docview.h"
#include "mainwindow/mainmenu.h"
#include "mainwindow/menuenabling.h"
#include "mainwindow/winabout.h"
#include "navigation/fichieritems.h"
#include "platform/desktop.h"
#include "platform/fileops.h"
#include "viewer/viewstore.h"
#include "archive/archivecontroller.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "intake/intakecontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"
#include "output/outputcontroller.h"
#include "preferences/preferencescontroller.h"
#include "sync/synccontroller.h"
#include "viewer/viewercontroller.h"

namespace {

// The record ID of the list's current row (its first selected row); none
// without a selection.
std::optional<QString> currentRecord(Main &m)
{
    const qint64 row = m.controls().BVListItems->ListIndex();
    if (row < 0 || row >= m.controls().BVListItems->ListCount())
        return std::nullopt;
    return m.controls().BVListItems->Cell(row, DocRow::CellID);
}

QIcon halfSize(const QImage &picture)
{
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(BVModule::DrawRetinaPic(picture)));
}

MenuEnabling::Input enablingInput(Main &m)
{
    MenuEnabling::Input in;
    in.selCount = m.controls().BVListItems->SelCount();
    in.listIndex = m.controls().BVListItems->ListIndex();
    in.page = m.controls().MainPage->Value();
    in.buttonAdd = m.controls().ButtonAdd->isEnabled();
    in.buttonEdit = m.controls().ButtonEdit->isEnabled();
    in.buttonDelete = m.controls().ButtonDelete->isEnabled();
    in.dontDisplayMSG = m.settings().DontDisplayMSG;
    in.archiveOpen = !m.session().file().isEmpty();
    in.archiveBusy = m.archive().archiveBusy();
    in.fileStep = m.archive().fileStepRunning();
    return in;
}

// A cell of the single selected row; none unless exactly one row is selected.
std::optional<QString> singleRowCell(Main &m, const MenuEnabling::Input &in, DocRow::Cell cell)
{
    if (!MenuEnabling::singleRow(in) || in.listIndex >= m.controls().BVListItems->ListCount())
        return std::nullopt;
    return m.controls().BVListItems->Cell(in.listIndex, cell);
}

void fillCategoryMenu(Main &m, const QStringList &categories)
{
    const MenuEnabling::Input in = enablingInput(m);
    QList<QAction *> entries;
    const QIcon bookmark = halfSize(Pictures::IcBookmark());
    for (const MenuEnabling::Entry &e : MenuEnabling::categoryEntries(
             categories, Languages::text(Languages::Cons_DelCategory), singleRowCell(m, in, DocRow::CellCategory))) {
        auto *entry = new FichierCategoryItem(e.text, e.tag, m.editor(), &m.editor());
        entry->setCheckable(e.checked);
        entry->setChecked(e.checked);
        if (e.tag == QLatin1String("CAT"))
            entry->setIcon(bookmark);
        // A separator with a text is drawn as a heading.
        if (entry->isSeparator())
            entry->setText(QString());
        entries << entry;
    }
    m.menu().fillSubmenu(QStringLiteral("FichierCategory"), entries);
}

// The categories the File menu's submenu shows, in order.
QStringList shownCategories(Main &m)
{
    QStringList shown;
    if (const QMenu *submenu = m.menu().menu(QStringLiteral("FichierCategory"))) {
        for (const QAction *entry : submenu->actions())
            if (entry->data().toString() == QLatin1String("CAT"))
                shown << entry->text();
    }
    return shown;
}

// The File menu's items that act on the list's selection, as the list
// enables them.
void enableListItems(MainMenu &bar, const ListKeys::MenuStates &states)
{
    bar.setEnabled(QStringLiteral("FichierDisplay"), states.display);
    bar.setEnabled(QStringLiteral("FichierEdit"), states.edit);
    bar.setEnabled(QStringLiteral("FichierPrint"), states.print);
    bar.setEnabled(QStringLiteral("FichierRemove"), states.remove);
    bar.setEnabled(QStringLiteral("FichierTypeDoc"), states.typeDoc);
}

} // namespace

void Main::AddMenuHandlers()
{
    using Handler = bool (Main::*)();
    static const std::pair<const char *, Handler> bindings[] = {
        {"EditPrefs", &Main::_EditPrefs_Action},
        {"FichierAdd", &Main::_FichierAdd_Action},
        {"FichierDisplay", &Main::_FichierDisplay_Action},
        {"FichierEdit", &Main::_FichierEdit_Action},
        {"FichierPrint", &Main::_FichierPrint_Action},
        {"FichierRemove", &Main::_FichierRemove_Action},
        {"FileQuit", &Main::_FileQuit_Action},
        {"HelpAbout", &Main::_HelpAbout_Action},
        {"FichierBackup", &Main::_FichierBackup_Action},
        {"FichierExport", &Main::_FichierExport_Action},
        {"FichierRestore", &Main::_FichierRestore_Action},
        {"HelpOnWeb", &Main::_HelpOnWeb_Action},
        {"HelpUserGuide", &Main::_HelpUserGuide_Action},
        {"FichierEmptyTrash", &Main::_FichierEmptyTrash_Action},
        {"WindowZoom", &Main::_WindowZoom_Action},
        {"WindowPrefs", &Main::_WindowPrefs_Action},
        {"WindowMain", &Main::_WindowMain_Action},
        {"WindowDock", &Main::_WindowDock_Action},
        {"FichierSync", &Main::_FichierSync_Action},
        {"WindowFullScreen", &Main::_WindowFullScreen_Action},
        {"HelpResetMSG", &Main::_HelpResetMSG_Action},
        {"FichierGroup", &Main::_FichierGroup_Action},
        {"FichierTags", &Main::_FichierTags_Action},
    };
    // Categories read while the File menu shows: the submenu that waited
    // for them, or shows others, takes them, and is on as the main window's
    // pass says, while that pass is the one in force.
    connect(m_docList.get(), &DocListController::categoriesRead, this, [this] {
        MainMenu &bar = *m_menu;
        const std::optional<QStringList> categories = m_docList->menuCategories();
        if (!categories)
            return;
        if (shownCategories(*this) != *categories)
            fillCategoryMenu(*this, *categories);
        const QWidget *front = bar.frontWindow();
        if (front && front != this)
            return;
        for (const auto &[name, on] : MenuEnabling::states(enablingInput(*this)))
            if (name == QLatin1String("FichierCategory"))
                bar.setEnabled(name, on);
    });
    // The category submenu carries the category field's caption, as the
    // list reads it from the archive.
    connect(m_docList.get(), &DocListController::categoryCaptionRead, this, [this](const QString &caption) {
        if (QAction *item = m_menu->item(QStringLiteral("FichierCategory")))
            item->setText(caption);
    });
    // The Window menu lists the open preferences window, until it goes.
    connect(m_preferences.get(), &PreferencesController::windowOpened, this, [this](QWidget *window, const QString &title) {
        m_menu->appendItem(QStringLiteral("WindowMenu"), QStringLiteral("WindowPrefs"), title, QStringLiteral("1"), window);
    });
    MainMenu &bar = *m_menu;
    for (const auto &[name, handler] : bindings)
        bar.bind(this, QString::fromLatin1(name), [this, handler] { return (this->*handler)(); });
    // The list's own pass answers only while it holds the window's focus
    // (kept while another window is in front, and after that window closes
    // until the desktop activates this one again); the window's pass runs
    // last, so the toolbar buttons decide edit and remove.
    // Copier acts on the document view while it holds the focus (a click
    // in it): the shown document's text, or its picture.
    const auto viewFocused = [this] {
        QWidget *focus = focusWidget();
        return focus && ui.HTMLScan->isVisible() && (focus == ui.HTMLScan || ui.HTMLScan->isAncestorOf(focus));
    };
    bar.bind(this, QStringLiteral("EditCopy"), [this, viewFocused] {
        if (!viewFocused())
            return false;
        m_ports.viewer->copyView();
        return true;
    });
    bar.setEnablingPass(this, [this, viewFocused] {
        QWidget *focus = focusWidget();
        if (focus && (focus == ui.BVListItems || ui.BVListItems->isAncestorOf(focus)))
            enableListItems(*m_menu, docList().BVListItems_EnableMenuItems());
        Event_EnableMenuItems();
        if (viewFocused())
            m_menu->setEnabled(QStringLiteral("EditCopy"), m_ports.viewer->canCopyView());
    });
}

// ---------------------------------------------------------------------------
// Commands of other folders.

bool Main::_FichierGroup_Action()
{
    docList().SubGroupItems();
    return true;
}

bool Main::_FichierPrint_Action()
{
    output().ButtonPrint_Action();
    return true;
}

bool Main::_FichierExport_Action()
{
    output().SubExport(true);
    return true;
}

bool Main::_FichierTags_Action()
{
    editor().SubOpenWinTags();
    return true;
}

bool Main::_FichierSync_Action()
{
    sync().SubDBSync();
    return true;
}

// ---------------------------------------------------------------------------
// Preferences: the open preferences window is the owner of "WindowPrefs".

bool Main::_EditPrefs_Action()
{
    preferences().SubOpenWinPrefs();
    return true;
}

bool Main::_WindowPrefs_Action()
{
    if (QWidget *prefs = m_menu->owner(QStringLiteral("WindowPrefs"))) {
        prefs->show();
        prefs->raise();
        prefs->activateWindow();
    }
    return true;
}

// ---------------------------------------------------------------------------
// File menu

bool Main::_FichierAdd_Action()
{
    if (archive().refuseWrite())
        return true;
    intake().SubReadScanList(true);
    return true;
}

bool Main::_FichierDisplay_Action()
{
    if (const auto id = currentRecord(*this))
        viewer().SubReadView(*id);
    return true;
}

bool Main::_FichierEdit_Action()
{
    if (const auto id = currentRecord(*this))
        editor().SubRecordEdit(*id);
    return true;
}

bool Main::_FichierRemove_Action()
{
    navigation().SubRemoveSelection();
    return true;
}

bool Main::_FichierBackup_Action()
{
    archive().SubBackupDB();
    return true;
}

bool Main::_FichierRestore_Action()
{
    archive().SubRestore();
    return true;
}

bool Main::_FichierEmptyTrash_Action()
{
    navigation().SubConfirmEmptyTrash();
    return true;
}

bool Main::_FileQuit_Action()
{
    // The close may be refused (while the text index is rebuilt).
    close();
    return true;
}

// ---------------------------------------------------------------------------
// Window menu: each command reads the window's real state.

bool Main::_WindowZoom_Action()
{
    if (BVModule::IsZoomed(this))
        setWindowState(windowState() & ~Qt::WindowMaximized);
    else
        setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

bool Main::_WindowMain_Action()
{
    Qt::WindowStates state = windowState() & ~Qt::WindowMinimized;
    if (BVModule::IsZoomed(this))
        state &= ~Qt::WindowMaximized;
    setWindowState(state);
    show();
    raise();
    activateWindow();
    return true;
}

bool Main::_WindowDock_Action()
{
    setWindowState(windowState() | Qt::WindowMinimized);
    return true;
}

bool Main::_WindowFullScreen_Action()
{
    setWindowState(windowState() ^ Qt::WindowFullScreen);
    return true;
}

// ---------------------------------------------------------------------------
// Help menu

bool Main::_HelpAbout_Action()
{
    WinAbout::ShowModal(this, m_about);
    return true;
}

bool Main::_HelpOnWeb_Action()
{
    WinAbout::openWebSite();
    return true;
}

bool Main::_HelpUserGuide_Action()
{
    // The guide is compiled in: a copy in the caches folder is what the
    // default application opens. Any step that fails ends it silently; when
    // no application opens the copy, the document page shows it.
    if (App::CachesPath.isEmpty() || !QFileInfo(App::CachesPath).isDir())
        return true;
    QFile resource(QStringLiteral(":/UserGuide.pdf"));
    if (!resource.open(QIODevice::ReadOnly))
        return true;
    const QByteArray guide = resource.readAll();
    const QString path = QDir(App::CachesPath).filePath(QStringLiteral("UserGuide.pdf"));
    if (guide.isEmpty() || FileOps::writeFile(path, guide) != FileOps::NoError)
        return true;
    const QPointer<Main> window(this);
    ViewStore::openFile(path, [window, path] {
        if (window && !window->viewer().SubReadFileView(path, Languages::text(Languages::Cons_HelpItem)))
            Desktop::report(Error{path, Desktop::OpenFailed});
    });
    return true;
}

bool Main::_HelpResetMSG_Action()
{
    m_settings.DontDisplayMSG = false;
    return true;
}

// ---------------------------------------------------------------------------
// Enabling pass


void Main::Event_EnableMenuItems()
{
    MainMenu &bar = *m_menu;
    const MenuEnabling::Input in = enablingInput(*this);

    bar.setEnabled(QStringLiteral("HelpResetMSG"), in.dontDisplayMSG);

    QList<QAction *> folders;
    for (const MenuEnabling::Entry &e :
         MenuEnabling::folderEntries(navigation().BookOrder(), navigation().Var_Book(), singleRowCell(*this, in, DocRow::CellFolder))) {
        auto *entry = new FichierTypeItem(e.text, e.tag, editor(), &editor());
        entry->setCheckable(e.checked);
        entry->setChecked(e.checked);
        entry->setIcon(halfSize(navigation().Var_Icon().value(e.tag)));
        folders << entry;
    }
    bar.fillSubmenu(QStringLiteral("FichierTypeDoc"), folders);

    // Read ahead off the window's thread; while they are being read, the
    // submenu waits for them, empty and off (see AddMenuHandlers).
    const std::optional<QStringList> categories = m_docList->menuCategories();
    fillCategoryMenu(*this, categories.value_or(QStringList()));

    if (QAction *prefs = bar.item(QStringLiteral("EditPrefs")))
        prefs->setText(Languages::text(Languages::Cons_Preferences));
    for (const auto &[name, enabled] : MenuEnabling::states(in))
        bar.setEnabled(name, enabled);
    if (!categories)
        bar.setEnabled(QStringLiteral("FichierCategory"), false);
}
