// The search controller: the search field's events, the
// menu of the magnifier (search modes and other archive files).

#include <QMenu>

#include "app/settings.h"
#include "archive/archivesession.h"
#include "archive/worker.h"
#include "kit/languages.h"
#include "search/searchcontroller.h"
#include "search/bvsearchfield.h"
#include "search/otherarchives.h"
#include "archive/archiveport.h"
#include "doclist/doclistport.h"
#include "kit/windowcontrols.h"

// Connects the search field to the controller and answers its events: a text change reloads the
// document list, clearing drops the selection and the user sort, and the magnifier opens a menu of
// search modes plus the other archives that match. The matching archives are searched by a Worker
// while the menu shows. A flag property on the field makes a second connect return early, so each
// event reaches its handler once. The chosen mode lives in the settings' SearchAll and is mirrored
// by the field's magnifier; the small accessors forward to the field.
void SearchController::SubConnectSearch()
{
    if (ui.BVSearchField1->property("searchConnected").toBool())
        return;
    ui.BVSearchField1->setProperty("searchConnected", true);
    connect(ui.BVSearchField1, &BVSearchField::Search, this, &SearchController::BVSearchField1_Search);
    connect(ui.BVSearchField1, &BVSearchField::Delete, this, &SearchController::BVSearchField1_Delete);
    connect(ui.BVSearchField1, &BVSearchField::Menu, this, [this] { BVSearchField1_Menu(ui.BVSearchField1); });
}

void SearchController::BVSearchField1_Search() { ports.docList->SubReadItem(); }

QString SearchController::searchText() const { return ui.BVSearchField1->Text(); }
void SearchController::SubFocusSearch() { ui.BVSearchField1->SetFocus(); }
void SearchController::SubAddSearchText(const QString &key) { ui.BVSearchField1->AddText(key); }
void SearchController::SubUseFullTextIcon() { ui.BVSearchField1->UseSearchPlus(); }

void SearchController::BVSearchField1_Delete()
{
    // Selection and user sort are dropped before any reload, so the list comes back in its default
    // order.
    ports.docList->clearSelection();
    ports.docList->SubClearUserSort();
    if (ui.BVSearchField1->Text().isEmpty())
        ports.docList->SubReadItem();
}

void SearchController::BVSearchField1_Menu(BVSearchField *field)
{
    if (!field || !field->isEnabled())
        return;
    Owned<QMenu> menu(shell.dialogOwner());
    QAction *meta = menu.addAction(Languages::text(Languages::Cons_SearchMetaData));
    meta->setData(QStringLiteral("Meta"));
    meta->setCheckable(true);
    // Both marks are read from SearchAll, so exactly one mode shows checked.
    meta->setChecked(!m_settings.SearchAll);
    QAction *all = menu.addAction(Languages::text(Languages::Cons_SearchAll));
    all->setData(QStringLiteral("All"));
    all->setCheckable(true);
    all->setChecked(m_settings.SearchAll);
    menu.addSeparator();
    QMenu *others = menu.addMenu(Languages::text(Languages::Cons_SearchAlsoFindIn));
    others->menuAction()->setEnabled(false);
    // The other archive files are searched off the window's thread: the
    // menu opens at once, and the header takes its files, enabled, when the
    // search ends. The search goes with the menu.
    Worker *search = nullptr;
    // A text of blanks starts no search, and the header stays disabled.
    if (!field->Text().trimmed().isEmpty()) {
        // Parented to the menu, so the Worker goes with it when this handler returns.
        search = new Worker(&menu);
        search->start(
            [dbPath = ports.archive->archiveFolder(), openName = ports.archive->settings().LastOpenDB,
             openPath = session->file(),
             // The text exactly as typed, blanks kept: they are part of the pattern.
             typed = field->Text(), fullText = m_settings.SearchAll](const Worker::Cancel &cancel) {
                return OtherArchives::matchingEntries(dbPath, openName, openPath, typed, fullText, &cancel);
            },
            [others](const QStringList &entries) {
                for (const QString &entry : entries) {
                    QAction *item = others->addAction(OtherArchives::caption(entry));
                    item->setData(QStringLiteral("File"));
                    // Opened by its exact name: the caption is not a file name.
                    item->setProperty("fileName", entry);
                }
                others->menuAction()->setEnabled(!others->isEmpty());
            });
    }

    // exec runs its own event loop until the menu closes, which lets the Worker's result fill the
    // header while the menu is open.
    const QAction *chosen = menu.exec(field->mapToGlobal(QPoint(0, 28)));
    // Cancelled as soon as the menu closes, so a long pass does not outlast it; matchingEntries
    // stops before its next file.
    if (search)
        search->cancel();
    if (!chosen)
        return;
    const QString tag = chosen->data().toString();
    if (tag == QLatin1String("Meta")) {
        // A mode change reloads the list at once and swaps the magnifier, since the field keeps no
        // mode of its own.
        m_settings.SearchAll = false;
        ports.docList->SubReadItem();
        field->UseSearchIcon();
    } else if (tag == QLatin1String("All")) {
        m_settings.SearchAll = true;
        ports.docList->SubReadItem();
        field->UseSearchPlus();
    } else if (tag == QLatin1String("File")) {
        // The exact file name, not the caption, goes to the archive port.
        ports.archive->openListedArchive(chosen->property("fileName").toString());
    }
}

SearchController::SearchController(WindowShell &shell, SearchControls &ui, ArchiveSession &session, ControllerPorts &ports)
    : FolderController(shell, ui, session, ports)
{
}
