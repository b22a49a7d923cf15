// The navigation controller of the navigation list, the trash and the folders:
// the list's events, its counts, renaming in place, the four trash commands
// and the folder lookups, changes and reading.

#include "navigation/navigationcontroller.h"
#include "kit/windowshell.h"

#include "app/settings.h"
#include "archive/archivecheck.h"
#include "archive/archivesession.h"
#include "archive/readworker.h"
#include "archive/sqlcondition.h"
#include "archive/tagdictionary.h"
#include "archive/usercommand.h"
#include "archive/writerun.h"
#include "doclist/docrow.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubuilder.h"
#include "kit/pictures.h"
#include "navigation/book.h"
#include "navigation/navcounts.h"
#include "navigation/navigationstate.h"
#include "navigation/navlinks.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "navigation/navlist.h"
#include "navigation/navmenus.h"
#include "navigation/navrows.h"
#include "navigation/trash.h"
#include "navigation/winaddfolder.h"
#include "archive/archiveport.h"
#include "doclist/doclistport.h"
#include "editor/editorport.h"
#include "kit/windowcontrols.h"
#include "preferences/preferencesport.h"
#include "search/searchport.h"
#include "viewer/viewerport.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

using namespace NavRows;

namespace {

const QString kRecordMarker = QStringLiteral("1");
const QString kDateMarker = QStringLiteral("2");

// A tinted folder or document picture; a plain square of the colour when
// the artwork is missing, so a folder always has a picture.
QImage folderPicture(const QImage &shape, const QImage &overlay, const QColor &colour)
{
    QImage picture = Pictures::tinted(shape, colour, overlay, false);
    if (picture.isNull()) {
        picture = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
        picture.fill(colour);
    }
    return picture;
}

// What the folder rows are built from: each folder's code, grouping
// (`option`, the controller's own) and colour, sorted.
QStringList bookShape(NavigationController &m, const QMap<QString, int> &option)
{
    QStringList shape;
    for (const QString &code : std::as_const(m.BookOrder()))
        shape.append(code + u'|' + QString::number(option.value(code)) + u'|'
                     + m.Var_Color().value(code).name(QColor::HexArgb));
    shape.sort();
    return shape;
}

using RowName = NavigationController::RowName;

RowName rowName(NavList &nav, int row)
{
    const QString kind = nav.cell(row, CellKind);
    const int parent = nav.parentRow(row);
    return {nav.cell(row, CellCode),
            kind == QLatin1String("FTAG") ? nav.cell(row, CellTag)
            : kind == QLatin1String("FL") ? QString()
                                          : nav.cell(row, CellCaption),
            parent >= 0 ? nav.cell(parent, CellCode) : QString()};
}

// The row named `name`; -1 when there is none.
int findNamed(NavList &nav, const RowName &name)
{
    for (int r = 0; r < nav.rowCount(); ++r)
        if (rowName(nav, r) == name)
            return r;
    return -1;
}

void showError(const DialogOwner &owner, const QString &text)
{
    BVMsg::Error(Languages::text(Languages::Cons_Error), text, owner);
}

// A refused write run is told in words; damaged pages met by its reads or
// writes (emptying the trash reads every record of it) are told as every
// read tells them.
void showWriteFailure(NavigationController &m, const Error &error)
{
    if (ArchiveCheck::isDamage(error))
        m.ports.archive->SubArchiveReadFailed(error);
    else
        showError(m.shell.dialogOwner(), WriteFailure::message(error));
}

// A change of the folders' rows, on a connection of its own off the
// window's thread: a wait for another copy's write lock holds no window.
// The folder list, the form's folder pop-up and the document list follow
// from the session's news; a failure is shown. `then` follows on the
// window's thread, told whether the run was committed. Stamped only when
// `stamp` is valid.
void writeFolders(NavigationController &m, const QDateTime &stamp, std::function<Result<void>(Database &)> steps,
                  std::function<void(bool)> then = {})
{
    m.session->writeAside(
        ArchiveSession::Folders, stamp,
        [steps = std::move(steps)](Database &db) -> Result<QList<qint64>> {
            const Result<void> run = steps(db);
            if (!run)
                return run.error();
            return QList<qint64>();
        },
        &m, [&m, then = std::move(then)](const Result<void> &run) {
            if (!run)
                showWriteFailure(m, run.error());
            if (then)
                then(run.ok());
        });
}

// A store's run on the records `ids`, handed to the session as theirs.
Result<QList<qint64>> onRecords(const Result<void> &run, const QVector<qint64> &ids)
{
    if (!run)
        return run.error();
    return QList<qint64>(ids.begin(), ids.end());
}

// The names, options and totals flags of the folders as the window holds
// them, stored with the last-change stamp. Refused, the folders are shown
// as they are stored. `then` follows once stored.
void saveBook(NavigationController &m, const QMap<QString, int> &option, std::function<void()> then = {})
{
    if (!m.session->open())
        return;
    writeFolders(
        m, QDateTime::currentDateTime(),
        [book = m.Var_Book(), option, total = m.Var_Total()](Database &db) {
            return Book::saveFolders(db, book, option, total);
        },
        [&m, then = std::move(then)](bool saved) {
            if (!saved)
                m.SubFoldersChanged();
            else if (then)
                then();
        });
}

// A trash run, on a connection of its own off the window's thread: a wait
// for another copy's write lock holds no window. The list follows from the
// session's news, or from here when nothing was committed (a failure is
// shown first). `commands`: what the user asked, as a close that stops the
// run tells it.
void writeTrashRun(NavigationController &m, ArchiveSession::Changes changes, ArchiveSession::Steps steps,
                   const QList<UserCommand> &commands)
{
    if (!m.session->open()) {
        m.ports.docList->SubReadItem();
        return;
    }
    m.session->writeAside(
        changes, QDateTime::currentDateTime(), std::move(steps), &m,
        [&m](const Result<void> &run) {
            if (run)
                return;
            showWriteFailure(m, run.error());
            m.ports.docList->SubReadItem();
        },
        commands);
}

// How the counts are narrowed by the search, as the settings say.
NavCounts::Search countSearch(NavigationController &m)
{
    NavCounts::Search search;
    search.narrow = m.ports.preferences->settings().RadioTotalItems != 0;
    search.fullText = m.ports.search->settings().SearchAll;
    if (search.narrow)
        search.typed = m.ports.search->searchText().trimmed();
    return search;
}

// The records in and out of the trash. The Categories branch lists the
// categories of the records out of it: one may come or go.
void writeTrash(NavigationController &m, const QVector<qint64> &ids, bool inTrash)
{
    writeTrashRun(m, ArchiveSession::Records | ArchiveSession::Categories,
                  [ids, inTrash](Database &db) { return onRecords(Trash::setInTrash(db, ids, inTrash), ids); },
                  {inTrash ? UserCommand::toTrash(ids.size()) : UserCommand::fromTrash(ids.size())});
}

} // namespace

NavList *NavigationController::navigationList()
{
    NavList *nav = NavList::attach(ui.ListDB);
    if (nav && !nav->hasHandlers()) {
        NavList::Handlers h;
        h.cellClick = [this](int row, bool contextual) { ListDB_CellClick(row, contextual); };
        h.doubleClick = [this] { ListDB_DoubleClick(); };
        h.expandRow = [this](int row) { ListDB_ExpandRow(row); };
        h.collapseRow = [this](int row) { ListDB_CollapseRow(row); };
        h.change = [this] { ListDB_Change(); };
        h.keyDown = [this](const QString &key) { ListDB_KeyDown(key); };
        h.cellAction = [this](int row, int column) { ListDB_CellAction(row, column); };
        h.folderIcon = [this](const QString &code) { return m_Var_Icon.value(code); };
        nav->setHandlers(std::move(h));
        if (ui.TimerOpenWinAddFolder)
            connect(ui.TimerOpenWinAddFolder, &QTimer::timeout, this, &NavigationController::TimerOpenWinAddFolder_Action);
    }
    return nav;
}

void NavigationController::SubCategoriesCaption(const QString &caption)
{
    NavList *nav = navigationList();
    const int categories = nav->findRow(NavRows::CellCode, QStringLiteral("CAT"));
    if (categories != -1)
        nav->setCell(categories, NavRows::CellCaption, NavRows::categoriesCaption(caption));
}

void NavigationController::stopWorkers()
{
    if (m_CountReads)
        m_CountReads->stop();
    for (const auto &reads : m_BranchReads)
        reads.second->stop();
    if (m_MenuReads)
        m_MenuReads->stop();
}

void NavigationController::SubClearRows()
{
    if (NavList *nav = navigationList())
        nav->removeAllRows();
}

SqlCondition NavigationController::activeRecordCondition()
{
    NavList *nav = navigationList();
    const int row = nav->findRow(CellMarker, kRecordMarker);
    // With no record filter marked the list shows all data, never an empty WHERE.
    const SqlCondition condition = row >= 0 ? nav->condition(row) : SqlCondition();
    return condition.isEmpty() ? NavRows::allData() : condition;
}

SqlCondition NavigationController::activeDateCondition()
{
    NavList *nav = navigationList();
    const int record = nav->findRow(CellMarker, kRecordMarker);
    if (record >= 0 && sameCode(nav->cell(record, CellCode), QStringLiteral("TR")))
        return {};
    const int row = nav->findRow(CellMarker, kDateMarker);
    return row >= 0 ? nav->condition(row) : SqlCondition();
}

QString NavigationController::activeRecordCode()
{
    NavList *nav = navigationList();
    return nav->cell(nav->findRow(CellMarker, kRecordMarker), CellCode);
}

bool NavigationController::ListDB_CellClick(int row, bool contextual)
{
    NavList *nav = navigationList();
    if (row < 0 || row >= nav->rowCount())
        return false;
    const bool reload = row != nav->selectedRow() || nav->cell(row, CellMarker).isEmpty();
    nav->setSelectedRow(row);
    const QString code = nav->cell(row, CellCode);
    if (!isTitle(code)) {
        const QString marker = isDateRow(code) ? kDateMarker : kRecordMarker;
        for (int r = 0; r < nav->rowCount(); ++r)
            if (!isTitle(nav->cell(r, CellCode)) && nav->cell(r, CellMarker) == marker)
                nav->setCell(r, CellMarker, QString());
        nav->setCell(row, CellMarker, marker);
        if (reload)
            ports.docList->SubReadItem();
    }
    nav->refresh();
    if (!contextual)
        return false;

    const QString kind = nav->cell(row, CellKind);
    QVector<MenuModel::Entry> menu;
    if (kind == QLatin1String("FL")) {
        NavMenus::FolderState state;
        if (m_Var_Color.contains(code))
            state.color = m_Var_Color.value(code);
        if (m_Var_Option.contains(code))
            state.option = m_Var_Option.value(code);
        if (m_Var_Total.contains(code))
            state.total = m_Var_Total.value(code);
        state.company = ports.docList->Var_Company();
        state.reference = ports.docList->Var_Reference();
        state.category = ports.docList->Var_Category();
        state.userFolder = Book::isUserFolder(code);
        if (state.userFolder && session->open()) {
            // Deletion is offered on a count made now, over the whole Item
            // table: read off the window's thread, the menu shown when it
            // comes, at the place of the click, while the opening lasts.
            if (!m_MenuReads)
                m_MenuReads = std::make_unique<ReadWorker>();
            m_MenuReads->submit(*session, this,
                                [this, state, code, clicked = rowName(*nav, row), at = QCursor::pos()](
                                    Database &reader, quint64) mutable -> ReadWorker::Delivery {
                                    state.liveCount = Book::recordCount(reader, code);
                                    return [this, state, clicked, at] {
                                        popUpMenu(NavMenus::folderMenu(state), clicked, at);
                                    };
                                });
            return true;
        }
        menu = NavMenus::folderMenu(state);
    } else if (kind == QLatin1String("FTAG") || sameCode(code, QStringLiteral("TR"))) {
        const bool tag = kind == QLatin1String("FTAG");
        const auto menuFor = [tag](bool counted) { return tag ? NavMenus::tagMenu(counted) : NavMenus::trashMenu(counted); };
        if (!session->open())
            return popUpMenu(menuFor(NavList::hasCount(nav->cell(row, CellCount))), rowName(*nav, row), QCursor::pos());
        // The row's count as shown may be the one before a change whose
        // counts are still read: the menu's first entry follows a count of
        // the row made now, off the window's thread, as the counts make it;
        // shown when it comes, at the place of the click.
        if (!m_MenuReads)
            m_MenuReads = std::make_unique<ReadWorker>();
        m_MenuReads->submit(*session, this,
                            [this, menuFor, target = NavCounts::Target{nav->condition(row), isPeriodRow(code)},
                             search = countSearch(*this), clicked = rowName(*nav, row),
                             at = QCursor::pos()](Database &reader, quint64 connection) -> ReadWorker::Delivery {
                                const std::optional<qint64> count =
                                    NavCounts::Cache().count(reader, connection, {target}, search).value(0);
                                return [this, menuFor, count, clicked, at] {
                                    popUpMenu(menuFor(count.value_or(0) > 0), clicked, at);
                                };
                            });
        return true;
    } else if (kind == QLatin1String("NEW")) {
        menu = NavMenus::newFolderMenu();
    } else {
        return true;
    }
    return popUpMenu(menu, rowName(*nav, row), QCursor::pos());
}

bool NavigationController::popUpMenu(const QVector<MenuModel::Entry> &menu, const RowName &clicked, const QPoint &at)
{
    // The rows may be built anew while the menu is open (the tag names read
    // again after a save): the command goes to the row that was clicked,
    // found by its name, and to none when it is gone.
    const QString tag = MenuBuilder::popUp(menu, at).tag;
    if (tag.isEmpty())
        return false;
    const int named = findNamed(*navigationList(), clicked);
    if (named < 0)
        return false;
    SubNavigationAction(named, tag);
    return true;
}

void NavigationController::SubNavigationAction(int row, const QString &tag)
{
    NavList *nav = navigationList();
    const QString code = nav->cell(row, CellCode);
    const QString key = NavMenus::tagKey(tag);
    // Every entry but the notice of a folder that cannot go writes.
    if (key != QLatin1String("NoDelFolder") && ports.archive->refuseWrite())
        return;
    if (key == QLatin1String("EmptyTrash")) {
        SubConfirmEmptyTrash();
    } else if (key == QLatin1String("Rename")) {
        nav->editCaption(row);
    } else if (key == QLatin1String("NoTotal") || key == QLatin1String("WithTotal")) {
        m_Var_Total[code] = key == QLatin1String("WithTotal");
        SubDBSaveBook();
    } else if (key == QLatin1String("AddFolder")) {
        WinAddFolder::AddFolder(*this);
    } else if (key == QLatin1String("DelFolder")) {
        SubDeleteBook(code);
    } else if (key == QLatin1String("DelTag")) {
        // The stored name: the caption may show an edit in progress.
        NavLinks::deleteTag(*this, nav->cell(row, CellTag));
    } else if (key == QLatin1String("NoDelFolder")) {
        BVMsg::Info(Languages::text(Languages::Cons_NoDelFolder), Languages::text(Languages::Cons_NoDelFolderMsg),
                    shell.dialogOwner());
    } else if (key == QLatin1String("HSV")) {
        SubUpdateBookColor(code, NavMenus::tagValue(tag));
    } else if (key == QLatin1String("VAL")) {
        const bool wasOpen = nav->expanded(row);
        m_Var_Option[code] = int(NavMenus::tagValue(tag));
        // The rows are built anew from the session's news; the folder is the
        // filter again, open as it was under its new grouping.
        saveBook(*this, m_Var_Option, [this, code, wasOpen] {
            NavList *nav = navigationList();
            const int folderRow = nav->findRow(CellCode, code);
            if (folderRow < 0)
                return;
            const bool wasFilter = nav->cell(folderRow, CellMarker) == kRecordMarker;
            for (int r = 0; r < nav->rowCount(); ++r)
                if (nav->cell(r, CellMarker) == kRecordMarker)
                    nav->setCell(r, CellMarker, QString());
            nav->setSelectedRow(folderRow);
            nav->setCell(folderRow, CellMarker, kRecordMarker);
            nav->setExpanded(folderRow, wasOpen);
            if (!wasFilter)
                ports.docList->SubReadItem();
        });
    }
}

void NavigationController::ListDB_DoubleClick()
{
    NavList *nav = navigationList();
    const int row = nav->selectedRow();
    if (row < 0)
        return;
    if (shell.currentPage() != 2) {
        nav->setExpanded(row, !nav->expanded(row));
        return;
    }
    // The form is filled from the double-clicked row, also when opening it
    // selects another (the current-year row).
    const QString caption = nav->cell(row, CellCaption);
    const QString code = nav->cell(row, CellCode);
    const QString kind = nav->cell(row, CellKind);
    nav->setExpanded(row, true);

    const bool folderRow = kind == QLatin1String("FL");
    ports.editor->SubFillFromNavigation(code, caption, folderRow, folderRow ? 0 : SubFolderValue(code));
}

void NavigationController::readSubRows(const QString &code, std::function<void(const QVector<Row> &)> arrived)
{
    const int option = int(SubFolderValue(code));
    const QStringList tags = ports.editor->Var_Tags().keys();
    // The day the period and warranty rows are built for.
    const QDate today = Clock::today();
    if (!NavRows::readsArchive(code, option)) {
        arrived(NavRows::subRows(code, option, {}, tags, today));
        return;
    }
    // One reader per branch: a newer read of the same branch replaces the
    // one under way, and branches opened one after the other all come.
    std::unique_ptr<ReadWorker> &reads = m_BranchReads[code.toUpper()];
    if (!reads)
        reads = std::make_unique<ReadWorker>();
    reads->submit(*session, this,
                  [this, code, option, tags, today, arrived = std::move(arrived)](Database &reader,
                                                                                  quint64) -> ReadWorker::Delivery {
                      const QStringList values = NavRows::subValues(reader, code, option);
                      return [this, code, option, values, tags, today, arrived] {
                          // A folder regrouped meanwhile has been read again.
                          if (int(SubFolderValue(code)) == option)
                              arrived(NavRows::subRows(code, option, values, tags, today));
                      };
                  });
}

void NavigationController::addSubRows(int row, std::function<void()> then)
{
    NavList *nav = navigationList();
    if (!session->open())
        return;
    const QString code = nav->cell(row, CellCode);
    readSubRows(code, [this, code, then = std::move(then)](const QVector<Row> &rows) {
        // The branch's first-level row, found again: the rows may have
        // moved, or the branch been closed, while they were read.
        NavList *nav = navigationList();
        const int branch = nav->findRow(CellCode, code);
        if (branch < 0 || nav->parentRow(branch) >= 0 || !nav->expanded(branch))
            return;
        nav->removeChildRows(branch);
        for (const Row &sub : rows)
            nav->addChildRow(branch, sub);
        if (then)
            then();
    });
}

void NavigationController::ListDB_ExpandRow(int row)
{
    addSubRows(row, [this] {
        NavList *nav = navigationList();
        SubListTotalItems();
        nav->setSelectedRow(nav->findRow(CellMarker, kRecordMarker));
    });
}

void NavigationController::ListDB_CollapseRow(int row)
{
    NavList *nav = navigationList();
    for (int r = 0; r < nav->rowCount(); ++r) {
        const QString marker = nav->cell(r, CellMarker);
        if (marker.isEmpty() || isTitle(nav->cell(r, CellCode)))
            continue;
        if (nav->parentRow(r) == row) {
            // The filter of a sub-row (a folder's company, a category, a tag,
            // a warranty or contract state, an earlier year) goes to the row
            // that stood above it, so a filter stays marked.
            nav->setCell(r, CellMarker, QString());
            nav->setCell(row, CellMarker, marker);
            ports.docList->SubReadItem();
        } else if (r == row && marker == kRecordMarker) {
            ports.docList->SubReadItem();
        }
    }
    nav->setSelectedRow(nav->findRow(CellMarker, kRecordMarker));
}

void NavigationController::ListDB_Change()
{
    if (shell.currentPage() == 1)
        shell.changePage(0);
    ports.viewer->SubReadPreview();
}

void NavigationController::SubFocusList() { ui.ListDB->setFocus(); }

void NavigationController::SubOpenWinAddFolderLater()
{
    ui.TimerOpenWinAddFolder->setSingleShot(true);
    ui.TimerOpenWinAddFolder->start();
}

bool NavigationController::ListDB_KeyDown(const QString &)
{
    ports.docList->SubFocusList();
    return false;
}

void NavigationController::ListDB_CellAction(int row, int column)
{
    if (column != 0)
        return;
    NavList *nav = navigationList();
    const QString kind = nav->cell(row, CellKind);
    if (kind == QLatin1String("FL")) {
        const QString name = nav->cell(row, CellCaption).trimmed();
        const QString code = nav->cell(row, CellCode);
        // The folder's own name counts: an unchanged name, or one changed
        // only in letter case, is refused like another folder's.
        if (Book::nameInUse(m_Var_Book, name)) {
            Beep::sound();
            nav->setCell(row, CellCaption, SubFolderText(code));
            return;
        }
        // A blank name gives the folder its default one, stored as such. The
        // folder list and the form's pop-up follow from the session's news.
        m_Var_Book[code] = name;
        nav->setCell(row, CellCaption, SubFolderText(code));
        SubDBSaveBook();
    } else if (kind == QLatin1String("FTAG")) {
        const QString name = nav->cell(row, CellCaption).trimmed();
        if (Tags::holdsSeparator(name)) {
            nav->setCell(row, CellCaption, nav->cell(row, CellTag));
            BVMsg::Warning(Languages::text(Tags::Cons_NameRefused), Tags::refusalText(name), shell.dialogOwner());
            return;
        }
        // While the names are read again, no name can be told free.
        if (name.isEmpty() || !ports.editor->Var_TagsReady() || ports.editor->Var_Tags().contains(name)) {
            Beep::sound();
            nav->setCell(row, CellCaption, nav->cell(row, CellTag));
            return;
        }
        NavLinks::renameTag(*this, nav->cell(row, CellCaption), nav->cell(row, CellTag));
    }
}

void NavigationController::SubListTotalItems()
{
    NavList *nav = navigationList();
    if (!session->open()) {
        nav->refresh();
        return;
    }
    QVector<int> rows;
    QVector<NavCounts::Target> targets;
    for (int row = 0; row < nav->rowCount(); ++row) {
        const SqlCondition condition = nav->condition(row);
        if (condition.isEmpty())
            continue;
        rows.append(row);
        targets.append({condition, isPeriodRow(nav->cell(row, CellCode))});
    }
    const NavCounts::Search search = countSearch(*this);
    if (!m_CountReads)
        m_CountReads = std::make_shared<ReadWorker>();
    if (!CountCache)
        CountCache = std::make_shared<NavCounts::Cache>();
    m_CountReads->submit(*session, this,
                       [this, cache = CountCache, rows, targets, search](Database &reader,
                                                                         quint64 connection) -> ReadWorker::Delivery {
                           const auto counts = cache->count(reader, connection, targets, search);
                           Error error;
                           if (std::any_of(counts.begin(), counts.end(), [](const auto &n) { return !n; }))
                               error = ArchiveSession::errorOf(reader);
                           return [this, rows, targets, counts, error] {
                               // A row is written only while it still stands
                               // where it was counted.
                               NavList *nav = navigationList();
                               bool failed = false;
                               for (int i = 0; i < rows.size(); ++i) {
                                   if (nav->condition(rows[i]) == targets[i].condition
                                       && isPeriodRow(nav->cell(rows[i], CellCode)) == targets[i].periodRow)
                                       nav->setCell(rows[i], CellCount,
                                                    counts[i] ? QString::number(*counts[i]) : QString());
                                   failed = failed || !counts[i];
                               }
                               if (failed)
                                   ports.archive->SubArchiveReadFailed(error);
                               nav->refresh();
                           };
                       });
}

void NavigationController::SubRefresh()
{
    navigationList()->refresh();
    shell.repaintWindow();
}

void NavigationController::ButtonDelete_Action()
{
    const auto first = ports.docList->currentRow();
    if (!first || ports.archive->refuseWrite())
        return;
    ports.editor->removalAsked((*first)[DocRow::CellID]);
    if ((*first)[DocRow::CellInTrash] == QLatin1String("X"))
        SubConfirmDelFromTrash();
    else
        SubConfirmDel();
}

void NavigationController::SubConfirmDel()
{
    if (ports.archive->refuseWrite())
        return;
    const qint64 selected = ports.docList->selectedCount();
    const bool several = selected > 1;
    const QString title = several ? Languages::fillFirst(Languages::text(Languages::Cons_ConfirmDelAll), u"$$",
                                                         QString::number(selected))
                                  : Languages::text(Languages::Cons_ConfirmDel);
    const QString text = several ? Languages::text(Languages::Cons_ConfirmDelTextAll)
                                 : Languages::text(Languages::Cons_ConfirmDelText);
    if (BVMsg::Delete(title, text, shell.dialogOwner()) != QLatin1String("yes"))
        return;
    writeTrash(*this, several ? ports.docList->selectedIds() : Trash::ids({ports.editor->RecordID()}), true);
    if (shell.currentPage() != 0)
        shell.changePage(0);
}

void NavigationController::SubRecoverTrash()
{
    if (ports.archive->refuseWrite())
        return;
    if (ports.docList->selectedCount() > 0)
        writeTrash(*this, ports.docList->selectedIds(), false);
    else
        ports.docList->SubReadItem();
}

void NavigationController::SubConfirmDelFromTrash()
{
    if (ports.archive->refuseWrite())
        return;
    const QString title = ports.docList->selectedCount() > 1 ? Languages::text(Languages::Cons_ConfirmDelAllFromTrash)
                                                             : Languages::text(Languages::Cons_ConfirmDelFromTrash);
    if (BVMsg::Delete(title, Languages::text(Languages::Cons_Caution), shell.dialogOwner()) != QLatin1String("yes"))
        return;
    // The tags and categories only these records carried leave the
    // dictionary and the menus.
    const QVector<qint64> ids = ports.docList->selectedIds();
    writeTrashRun(*this, ArchiveSession::Records | ArchiveSession::Tags | ArchiveSession::Categories,
                  [ids](Database &db) { return onRecords(Trash::deleteForGood(db, ids), ids); },
                  {UserCommand::deleteForGood(ids.size())});
}

void NavigationController::SubRemoveSelection()
{
    const auto current = ports.docList->currentRow();
    if (!current || ports.archive->refuseWrite())
        return;
    ports.editor->removalAsked((*current)[DocRow::CellID]);
    QVector<qint64> toTrash;
    QVector<qint64> forGood;
    for (const auto &[id, inTrash] : ports.docList->selectedIdsWith(DocRow::CellInTrash))
        (inTrash == QLatin1String("X") ? forGood : toTrash).append(id);
    // One kind of row: the trash's own questions and runs.
    if (forGood.isEmpty()) {
        SubConfirmDel();
        return;
    }
    if (toTrash.isEmpty()) {
        SubConfirmDelFromTrash();
        return;
    }
    // Both kinds: each group is asked about; what was agreed to is one run.
    const auto countText = [](const QString &text, const QVector<qint64> &ids) {
        return Languages::fillFirst(text, u"$$", QString::number(ids.size()));
    };
    const bool trashAgreed
        = BVMsg::Delete(toTrash.size() > 1 ? countText(Languages::text(Languages::Cons_ConfirmDelAll), toTrash)
                                           : Languages::text(Languages::Cons_ConfirmDel),
                        toTrash.size() > 1 ? Languages::text(Languages::Cons_ConfirmDelTextAll)
                                           : Languages::text(Languages::Cons_ConfirmDelText),
                        shell.dialogOwner())
        == QLatin1String("yes");
    const bool deleteAgreed = BVMsg::Delete(forGood.size() > 1 ? Languages::text(Languages::Cons_ConfirmDelAllFromTrash)
                                                               : Languages::text(Languages::Cons_ConfirmDelFromTrash),
                                            Languages::text(Languages::Cons_Caution), shell.dialogOwner())
        == QLatin1String("yes");
    if (!trashAgreed && !deleteAgreed)
        return;
    const QVector<qint64> trashIds = trashAgreed ? toTrash : QVector<qint64>();
    const QVector<qint64> deleteIds = deleteAgreed ? forGood : QVector<qint64>();
    // The tags only the deleted records carried leave the dictionary; a
    // category may leave the menus, or the branch with the records moved.
    const ArchiveSession::Changes changes = deleteAgreed
                                                ? ArchiveSession::Records | ArchiveSession::Tags | ArchiveSession::Categories
                                                : ArchiveSession::Records | ArchiveSession::Categories;
    QList<UserCommand> commands;
    if (trashAgreed)
        commands << UserCommand::toTrash(trashIds.size());
    if (deleteAgreed)
        commands << UserCommand::deleteForGood(deleteIds.size());
    writeTrashRun(
        *this, changes,
        [trashIds, deleteIds](Database &db) -> Result<QList<qint64>> {
            if (const Result<void> moved = Trash::setInTrash(db, trashIds, true); !moved)
                return moved.error();
            return onRecords(Trash::deleteForGood(db, deleteIds), trashIds + deleteIds);
        },
        commands);
    if (shell.currentPage() != 0)
        shell.changePage(0);
}

void NavigationController::SubConfirmEmptyTrash()
{
    if (ports.archive->refuseWrite())
        return;
    if (BVMsg::Delete(Languages::text(Languages::Cons_ConfirmDelTrash), Languages::text(Languages::Cons_Caution),
                      shell.dialogOwner())
        != QLatin1String("yes"))
        return;
    if (shell.currentPage() == 1)
        shell.changePage(0);
    // The tags and categories only the trash's records carried go. The run
    // counts the records it finds, for the words of a close that stops it.
    const UserCommand command = UserCommand::emptyTrash();
    writeTrashRun(
        *this, ArchiveSession::Records | ArchiveSession::Tags | ArchiveSession::Categories,
        [command](Database &db) -> Result<QList<qint64>> {
            const Result<QVector<qint64>> emptied = Trash::emptyTrash(db, command.found());
            if (!emptied)
                return emptied.error();
            return QList<qint64>(emptied->begin(), emptied->end());
        },
        {command});
}

QString NavigationController::SubFolderText(const QString &code) { return Book::folderText(m_Var_Book, code); }

bool NavigationController::SubFolderOption(const QString &code) { return Book::folderOption(m_Var_Option, code); }

qint64 NavigationController::SubFolderValue(const QString &code) { return Book::folderValue(m_Var_Option, code); }

void NavigationController::SubDBReadBook()
{
    readBook();
    buildBookRows();
}

void NavigationController::SubFoldersChanged()
{
    // The folder rows are kept when only names or totals flags changed: the
    // list keeps the rows the user opened and both filters, and a renamed
    // folder's row moves, with its sub-rows, to its place by name (the
    // order the form's folder pop-up follows too). Any other change builds
    // the rows anew.
    readBook();
    if (bookShape(*this, m_Var_Option) != navigationState->BookShape) {
        buildBookRows();
        return;
    }
    NavList *nav = navigationList();
    int first = -1;
    for (int row = 0; row < nav->rowCount(); ++row) {
        if (nav->parentRow(row) < 0 && nav->cell(row, CellKind) == QLatin1String("FL")) {
            nav->setCell(row, CellCaption, SubFolderText(nav->cell(row, CellCode)));
            if (first < 0)
                first = row;
        }
    }
    if (first >= 0) {
        // The first level's place of the first folder row.
        int place = 0;
        for (int r = 0; r < first; ++r)
            place += nav->parentRow(r) < 0 ? 1 : 0;
        for (int i = 0; i < m_BookOrder.size(); ++i) {
            int row = -1;
            for (int r = 0; r < nav->rowCount() && row < 0; ++r)
                if (nav->parentRow(r) < 0 && nav->cell(r, CellKind) == QLatin1String("FL")
                    && nav->cell(r, CellCode) == m_BookOrder[i])
                    row = r;
            nav->moveFirstLevel(row, place + i);
        }
    }
    nav->refresh();
    ports.docList->SubReadItem();
}

void NavigationController::SubRefreshBranch(const QString &branch, bool selectBranchRow)
{
    NavList *nav = navigationList();
    if (nav->selectedRow() < 0)
        return;
    const int branchRow = nav->findRow(CellCode, branch);
    if (!nav->expanded(branchRow) || !session->open()) {
        remarkBranch(branch, selectBranchRow, {});
        return;
    }
    // The branch shows its rows as they were until the new ones are read.
    readSubRows(branch, [this, branch, selectBranchRow](const QVector<Row> &rows) {
        remarkBranch(branch, selectBranchRow, rows);
    });
}

void NavigationController::remarkBranch(const QString &branch, bool selectBranchRow,
                                        const std::optional<QVector<Row>> &rows)
{
    NavList *nav = navigationList();
    if (nav->selectedRow() < 0)
        return;
    // The branch's rows: "TAG" and its "STAG" rows, "CAT" and its "SCAT" rows.
    const auto inBranch = [&](const QString &code) {
        return sameCode(code, branch) || sameCode(code, QLatin1Char('S') + branch);
    };
    // A caption edited in place is compared trimmed, as a renamed tag is stored.
    QString caption;
    QString code;
    for (int r = 0; r < nav->rowCount(); ++r) {
        if (nav->cell(r, CellMarker) == kRecordMarker && inBranch(nav->cell(r, CellCode))) {
            caption = nav->cell(r, CellCaption).trimmed();
            code = nav->cell(r, CellCode);
        }
    }
    const bool hadActive = !code.isEmpty();
    const SqlCondition filter = activeRecordCondition();
    // The sub-rows are built anew in place: no collapse hands the filter to
    // the branch row on the way, and the list stays where the user left it.
    const int top = nav->scrollTop();
    const int branchRow = nav->findRow(CellCode, branch);
    const bool rebuilt = rows && nav->expanded(branchRow);
    if (rebuilt) {
        nav->removeChildRows(branchRow);
        for (const Row &sub : *rows)
            nav->addChildRow(branchRow, sub);
    }
    if (hadActive || selectBranchRow) {
        int target = -1;
        for (int r = 0; hadActive && r < nav->rowCount() && target < 0; ++r) {
            if (nav->cell(r, CellCaption).trimmed().compare(caption, Qt::CaseInsensitive) == 0
                && sameCode(nav->cell(r, CellCode), code))
                target = r;
        }
        if (target < 0)
            target = branchRow;
        // One record filter: a row gone hands its mark to the branch row.
        if (target >= 0) {
            for (int r = 0; r < nav->rowCount(); ++r) {
                if (r != target && nav->cell(r, CellMarker) == kRecordMarker)
                    nav->setCell(r, CellMarker, QString());
            }
            nav->setCell(target, CellMarker, kRecordMarker);
        }
    }
    const int marked = nav->findRow(CellMarker, kRecordMarker);
    if (marked >= 0 && nav->selectedRow() != marked)
        nav->setSelectedRow(marked);
    nav->setScrollTop(top);
    if (rebuilt)
        SubListTotalItems();
    nav->refresh();
    // The list is read again only when the active row's filter changed (a
    // renamed or removed tag); else it shows the active row's records.
    if (activeRecordCondition() != filter)
        ports.docList->SubReadItem();
}

void NavigationController::SubCategoriesChanged() { SubRefreshBranch(QStringLiteral("CAT")); }

void NavigationController::readBook()
{
    m_Var_Book.clear();
    m_Var_Option.clear();
    m_Var_Total.clear();
    m_Var_Color.clear();
    m_Var_Icon.clear();
    m_BookOrder.clear();
    if (session->open()) {
        if (const auto folders = Book::readFolders(session->connection())) {
            for (const ArchiveSchema::Folder &f : *folders) {
                // A code held by several rows keeps the last row's values and place.
                m_BookOrder.removeAll(f.typ);
                m_BookOrder.append(f.typ);
                m_Var_Book[f.typ] = f.name;
                m_Var_Option[f.typ] = f.option;
                m_Var_Total[f.typ] = f.total;
                const QColor colour = Pictures::folderColor(f.color);
                m_Var_Color[f.typ] = colour;
                m_Var_Icon[f.typ] = folderPicture(Pictures::IcFolder(), Pictures::IcFolderM(), colour);
                ports.docList->setFolderIcon(f.typ, folderPicture(Pictures::IcFile(), Pictures::IcFileM(), colour));
            }
        }
    }
}

void NavigationController::buildBookRows()
{
    navigationState->BookShape = bookShape(*this, m_Var_Option);
    NavList *nav = navigationList();
    const QString remembered = activeRecordCode();
    QVector<FolderEntry> folders;
    for (const QString &code : std::as_const(m_BookOrder))
        folders.append({code, SubFolderText(code), SubFolderOption(code)});
    // The day the period and warranty rows are built for.
    const QDate today = Clock::today();
    {
        // Only the final selection is a change of the list's selection.
        const QSignalBlocker blocker(ui.ListDB);
        nav->removeAllRows();
        for (const Row &row : NavRows::firstLevel(folders, today, ports.docList->Var_Category()))
            nav->addRow(row);
    }
    int marked = remembered.isEmpty() ? -1 : nav->findRow(CellCode, remembered);
    if (marked < 0)
        marked = 1;
    nav->setCell(marked, CellMarker, kRecordMarker);
    nav->setSelectedRow(marked);
    ports.docList->SubReadItem();
}

void NavigationController::SubDBSaveBook() { saveBook(*this, m_Var_Option); }

void NavigationController::SubDeleteBook(const QString &code)
{
    if (BVMsg::Delete(Languages::text(Languages::Cons_ConfirmDelFolder),
                      Languages::text(Languages::Cons_ConfirmDelFolderMsg), shell.dialogOwner())
        != QLatin1String("yes"))
        return;
    if (session->open())
        writeFolders(*this, QDateTime(), [code](Database &db) { return Book::deleteFolder(db, code); });
}

void NavigationController::SubUpdateBookColor(const QString &code, qint64 colorCode)
{
    if (session->open())
        writeFolders(*this, QDateTime(), [code, colorCode](Database &db) { return Book::updateColor(db, code, int(colorCode)); });
}

void NavigationController::TimerOpenWinAddFolder_Action()
{
    ui.TimerOpenWinAddFolder->stop();
    if (!ports.archive->refuseWrite())
        WinAddFolder::AddFolder(*this);
}

NavigationController::NavigationController(WindowShell &shell, NavigationControls &ui, ArchiveSession &session, ControllerPorts &ports)
    : FolderController(shell, ui, session, ports), navigationState(std::make_unique<NavigationState>())
{
}

NavigationController::~NavigationController() = default;
