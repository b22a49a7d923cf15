// The main window's share of the navigation list, the trash and the folders:
// the list's events, its counts, renaming in place, the four trash commands
// and the folder lookups, changes and reading.

#include "mainwindow/main.h"

#include "archive/archivesession.h"
#include "archive/readworker.h"
#include "archive/sqlcondition.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "editor/bvsearchresult.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubuilder.h"
#include "kit/pictures.h"
#include "mainwindow/canvas.h"
#include "navigation/book.h"
#include "navigation/navcounts.h"
#include "navigation/navigationstate.h"
#include "navigation/navlinks.h"
#include "platform/beep.h"
#include "navigation/navlist.h"
#include "navigation/navmenus.h"
#include "navigation/navrows.h"
#include "navigation/trash.h"
#include "navigation/winaddfolder.h"
#include "search/bvsearchfield.h"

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

// CellMarker "1" flags the row whose record filter is active, and "2" flags the row whose date
// filter is active.
const QString kRecordMarker = QStringLiteral("1");
const QString kDateMarker = QStringLiteral("2");

// The day the period and warranty rows are built for.
QDate navigationDay(const NavigationState &state)
{
    // An invalid (unset) NavigationToday falls back to the system date.
    return state.NavigationToday.isValid() ? state.NavigationToday : QDate::currentDate();
}

// A tinted folder or document picture; a plain square of the colour when
// the artwork is missing, so a folder always has a picture.
QImage folderPicture(const QImage &shape, const QImage &overlay, const QColor &colour)
{
    QImage picture = Pictures::tinted(shape, colour, overlay, false);
    // If tinting yields a null image, the picture becomes a 32×32 square filled with the colour.
    if (picture.isNull()) {
        picture = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
        picture.fill(colour);
    }
    return picture;
}

// The IDs of the selected rows of the document list, top to bottom.
QVector<qint64> selectedIds(Main &m)
{
    QStringList texts;
    // Every row is scanned, and the cell texts are turned into IDs by Trash::ids.
    for (qint64 row = 0; row < m.BVListItems->ListCount(); ++row)
        if (m.BVListItems->Selected(row))
            texts.append(m.BVListItems->Cell(row, DocRow::CellID));
    return Trash::ids(texts);
}

void showError(const QString &text) { BVMsg::Error(Languages::text(Languages::Cons_Error), text); }

// Commits a run that went through; false (with the error shown) otherwise.
bool commitOrShow(Database &db, const Result<void> &run)
{
    // Only the outcome of commitRun decides the result, and its error text is what the error box
    // shows.
    const Result<void> committed = commitRun(db, run);
    if (!committed.ok())
        showError(committed.error().text);
    return committed.ok();
}

// After a trash run: a committed one is told through the session, whose news
// reloads the list; after a failed run, or none, the list reloads here.
void reloadAfter(Main &m, bool committed, const QList<qint64> &ids)
{
    // After a commit, the reload is left to the session's news. A direct SubReadItem here would
    // read the list twice.
    if (committed)
        emit m.session->recordsChanged(ids);
    else
        m.SubReadItem();
}

} // namespace

NavList *Main::navigationList()
{
    // Handlers are installed only while the attached list has none, so repeated calls neither
    // replace them nor connect the timer a second time.
    NavList *nav = NavList::attach(ListDB);
    if (nav && !nav->hasHandlers()) {
        NavList::Handlers h;
        h.cellClick = [this](int row, bool contextual) { ListDB_CellClick(row, contextual); };
        h.doubleClick = [this] { ListDB_DoubleClick(); };
        h.expandRow = [this](int row) { ListDB_ExpandRow(row); };
        h.collapseRow = [this](int row) { ListDB_CollapseRow(row); };
        h.change = [this] { ListDB_Change(); };
        h.keyDown = [this](const QString &key) { ListDB_KeyDown(key); };
        h.cellAction = [this](int row, int column) { ListDB_CellAction(row, column); };
        // An unknown code gets a default, null QImage from the map.
        h.folderIcon = [this](const QString &code) { return Var_Icon.value(code); };
        nav->setHandlers(std::move(h));
        if (TimerOpenWinAddFolder)
            connect(TimerOpenWinAddFolder, &QTimer::timeout, this, &Main::TimerOpenWinAddFolder_Action);
    }
    return nav;
}

SqlCondition Main::activeRecordCondition()
{
    NavList *nav = navigationList();
    // findRow gives -1 when no row is marked, and that case takes the empty condition.
    const int row = nav->findRow(CellMarker, kRecordMarker);
    // With no record filter marked the list shows all data, never an empty WHERE.
    const SqlCondition condition = row >= 0 ? nav->condition(row) : SqlCondition();
    return condition.isEmpty() ? NavRows::allData() : condition;
}

SqlCondition Main::activeDateCondition()
{
    NavList *nav = navigationList();
    const int record = nav->findRow(CellMarker, kRecordMarker);
    // While the trash is the marked record row, no date condition applies at all.
    if (record >= 0 && sameCode(nav->cell(record, CellCode), QStringLiteral("TR")))
        return {};
    const int row = nav->findRow(CellMarker, kDateMarker);
    return row >= 0 ? nav->condition(row) : SqlCondition();
}

QString Main::activeRecordCode()
{
    NavList *nav = navigationList();
    return nav->cell(nav->findRow(CellMarker, kRecordMarker), CellCode);
}

bool Main::ListDB_CellClick(int row, bool contextual)
{
    NavList *nav = navigationList();
    if (row < 0 || row >= nav->rowCount())
        return false;
    // This is decided before the selection moves. Choosing another row, or re-clicking the
    // selected row while it is unmarked, rereads the items. Re-clicking the marked selected row
    // does not.
    const bool reload = row != nav->selectedRow() || nav->cell(row, CellMarker).isEmpty();
    nav->setSelectedRow(row);
    const QString code = nav->cell(row, CellCode);
    // Title rows are only selected, and no marker changes.
    if (!isTitle(code)) {
        const QString marker = isDateRow(code) ? kDateMarker : kRecordMarker;
        // Only markers of the same kind are cleared, so one record filter and one date filter can
        // stand together. Clicking a year row while a folder holds "1" replaces only the previous
        // "2".
        for (int r = 0; r < nav->rowCount(); ++r)
            if (!isTitle(nav->cell(r, CellCode)) && nav->cell(r, CellMarker) == marker)
                nav->setCell(r, CellMarker, QString());
        nav->setCell(row, CellMarker, marker);
        if (reload)
            SubReadItem();
    }
    nav->refresh();
    // A plain click always returns false. The context path returns true after an action runs or
    // when the row has no menu, and false when the menu is dismissed.
    if (!contextual)
        return false;

    const QString kind = nav->cell(row, CellKind);
    QVector<MenuModel::Entry> menu;
    if (kind == QLatin1String("FL")) {
        NavMenus::FolderState state;
        // A folder missing from a map leaves that field of the state at its default.
        if (Var_Color.contains(code))
            state.color = Var_Color.value(code);
        if (Var_Option.contains(code))
            state.option = Var_Option.value(code);
        if (Var_Total.contains(code))
            state.total = Var_Total.value(code);
        state.company = Var_Company;
        state.reference = Var_Reference;
        state.category = Var_Category;
        state.userFolder = Book::isUserFolder(code);
        // The live count is asked only for user folders while a session is open. A failed count
        // arrives as nullopt.
        if (state.userFolder && session->open())
            state.liveCount = Book::recordCount(session->connection(), code);
        menu = NavMenus::folderMenu(state);
    } else if (kind == QLatin1String("FTAG")) {
        // The tag and trash menus depend only on whether the row's count cell holds a count.
        menu = NavMenus::tagMenu(NavList::hasCount(nav->cell(row, CellCount)));
    } else if (sameCode(code, QStringLiteral("TR"))) {
        menu = NavMenus::trashMenu(NavList::hasCount(nav->cell(row, CellCount)));
    } else if (kind == QLatin1String("NEW")) {
        menu = NavMenus::newFolderMenu();
    } else {
        return true;
    }
    const QString tag = MenuBuilder::popUp(menu, QCursor::pos()).tag;
    // An empty tag means the menu closed without a choice.
    if (tag.isEmpty())
        return false;
    SubNavigationAction(row, tag);
    return true;
}

void Main::SubNavigationAction(int row, const QString &tag)
{
    NavList *nav = navigationList();
    const QString code = nav->cell(row, CellCode);
    // tagKey gives the command part of the chosen tag. HSV and VAL also carry a number, read with
    // tagValue.
    const QString key = NavMenus::tagKey(tag);
    if (key == QLatin1String("EmptyTrash")) {
        SubConfirmEmptyTrash();
    } else if (key == QLatin1String("Rename")) {
        nav->editCaption(row);
    } else if (key == QLatin1String("NoTotal") || key == QLatin1String("WithTotal")) {
        // WithTotal stores true and NoTotal stores false. The maps are then saved, and the change
        // is announced before the items are reread.
        Var_Total[code] = key == QLatin1String("WithTotal");
        SubDBSaveBook();
        SubDBChanged();
        SubReadItem();
    } else if (key == QLatin1String("AddFolder")) {
        WinAddFolder::AddFolder();
    } else if (key == QLatin1String("DelFolder")) {
        SubDeleteBook(code);
    } else if (key == QLatin1String("DelTag")) {
        // The stored name: the caption may show an edit in progress.
        NavLinks::deleteTag(*this, nav->cell(row, CellTag));
    } else if (key == QLatin1String("NoDelFolder")) {
        BVMsg::Info(Languages::text(Languages::Cons_NoDelFolder), Languages::text(Languages::Cons_NoDelFolderMsg));
    } else if (key == QLatin1String("HSV")) {
        // The colour is stored first, and then SubDBReadBook rebuilds every picture and row from
        // the database.
        SubUpdateBookColor(code, NavMenus::tagValue(tag));
        SubDBReadBook();
    } else if (key == QLatin1String("VAL")) {
        // The expansion is read before SubDBReadBook rebuilds the rows, and it is restored on the
        // folder's new row.
        const bool wasOpen = nav->expanded(row);
        Var_Option[code] = int(NavMenus::tagValue(tag));
        SubDBSaveBook();
        SubDBReadBook();
        // SubDBReadBook has already marked a row (the remembered one or row 1). That mark is
        // cleared so the changed folder becomes the record filter.
        for (int r = 0; r < nav->rowCount(); ++r)
            if (nav->cell(r, CellMarker) == kRecordMarker)
                nav->setCell(r, CellMarker, QString());
        // findRow gives the first row with the code. If none is found, the items are not reread.
        const int folderRow = nav->findRow(CellCode, code);
        if (folderRow >= 0) {
            nav->setSelectedRow(folderRow);
            nav->setCell(folderRow, CellMarker, kRecordMarker);
            nav->setExpanded(folderRow, wasOpen);
            SubReadItem();
            SubDBChanged();
        }
    }
}

void Main::ListDB_DoubleClick()
{
    NavList *nav = navigationList();
    const int row = nav->selectedRow();
    if (row < 0)
        return;
    // On any page but 2, a double-click only toggles the row's expansion.
    if (MainPage->Value() != 2) {
        nav->setExpanded(row, !nav->expanded(row));
        return;
    }
    // The form is filled from the double-clicked row, also when opening it
    // selects another (the current-year row).
    const QString caption = nav->cell(row, CellCaption);
    const QString code = nav->cell(row, CellCode);
    const QString kind = nav->cell(row, CellKind);
    nav->setExpanded(row, true);

    for (int i = 0; i < PopupType->count(); ++i) {
        // The second '|'-separated field of each item's data is compared with the code, ignoring
        // letter case. The first match wins, and no match leaves the popup as it was.
        if (PopupType->itemData(i).toString().section(QLatin1Char('|'), 1, 1).compare(code, Qt::CaseInsensitive) == 0) {
            PopupType->setCurrentIndex(i);
            break;
        }
    }
    // Folder rows only set the type. A sub-row fills the field chosen by its code's option value:
    // 1 company, 2 reference, 3 category.
    if (kind != QLatin1String("FL")) {
        const qint64 option = SubFolderValue(code);
        if (option == 1) {
            FieldCompany->setText(caption);
            FieldCategory->setEditText(QString());
            // The focus passes through the company field and ends on the reference field.
            FieldCompany->setFocus();
            FieldReference->setFocus();
        }
        if (option == 2)
            FieldReference->setText(caption);
        if (option == 3 || sameCode(code, QStringLiteral("SCAT")))
            FieldCategory->setEditText(caption);
        if (sameCode(code, QStringLiteral("STAG")))
            NavLinks::addTagToForm(*this, caption);
        if (sameCode(code, QStringLiteral("FLIW")))
            CheckWarranty->setChecked(true);
        if (sameCode(code, QStringLiteral("FLNW")))
            CheckWarranty->setChecked(false);
        if (code.left(3).compare(QStringLiteral("CNT"), Qt::CaseInsensitive) == 0)
            PopupContract->setCurrentIndex(code.right(1).toInt());
    }
    BVSearchResult1->Hide();
}

void Main::ListDB_ExpandRow(int row)
{
    NavList *nav = navigationList();
    if (session->open()) {
        const QString code = nav->cell(row, CellCode);
        const QDate today = navigationDay(*navigationState);
        // The option value and the tag names decide which children are built. Without a session
        // none are added, but the counts are still refreshed.
        const QVector<Row> rows =
            NavRows::subRows(session->connection(), code, int(SubFolderValue(code)), Var_Tags.keys(), today);
        for (const Row &sub : rows)
            nav->addChildRow(row, sub);
    }
    SubListTotalItems();
    // The selection goes back to the record-marked row, which may lie outside the collapsed row.
    nav->setSelectedRow(nav->findRow(CellMarker, kRecordMarker));
}

void Main::ListDB_CollapseRow(int row)
{
    NavList *nav = navigationList();
    for (int r = 0; r < nav->rowCount(); ++r) {
        const QString marker = nav->cell(r, CellMarker);
        if (marker.isEmpty() || isTitle(nav->cell(r, CellCode)))
            continue;
        // For example, if a category child under folder row 3 holds "1", collapsing row 3 moves
        // the "1" onto row 3 and rereads the items with the folder's filter.
        if (nav->parentRow(r) == row) {
            // The filter of a sub-row (a folder's company, a category, a tag,
            // a warranty or contract state, an earlier year) goes to the row
            // that stood above it, so a filter stays marked.
            nav->setCell(r, CellMarker, QString());
            nav->setCell(row, CellMarker, marker);
            SubReadItem();
        } else if (r == row && marker == kRecordMarker) {
            SubReadItem();
        }
    }
    nav->setSelectedRow(nav->findRow(CellMarker, kRecordMarker));
}

void Main::ListDB_Change()
{
    // A change of selection while page 1 shows switches to page 0 before the preview is read.
    if (MainPage->Value() == 1)
        MainPage->setValue(0);
    SubReadPreview();
}

bool Main::ListDB_KeyDown(const QString &)
{
    // The key is ignored, and the focus moves to the document list.
    BVListItems->SetFocus();
    return false;
}

void Main::ListDB_CellAction(int row, int column)
{
    // Only edits in the first column are handled.
    if (column != 0)
        return;
    NavList *nav = navigationList();
    const QString kind = nav->cell(row, CellKind);
    if (kind == QLatin1String("FL")) {
        const QString name = nav->cell(row, CellCaption).trimmed();
        const QString code = nav->cell(row, CellCode);
        // The folder's own name counts: an unchanged name, or one changed
        // only in letter case, is refused like another folder's.
        if (Book::nameInUse(Var_Book, name)) {
            Beep::sound();
            // On refusal, the caption goes back to the stored name.
            nav->setCell(row, CellCaption, SubFolderText(code));
            return;
        }
        // The map is updated first, because the caption, the type popup and the save all read the
        // new name from it.
        Var_Book[code] = name;
        nav->setCell(row, CellCaption, SubFolderText(code));
        SubPopupType();
        SubDBSaveBook();
        SubDBChanged();
    } else if (kind == QLatin1String("FTAG")) {
        const QString name = nav->cell(row, CellCaption).trimmed();
        // An empty name or one already used as a tag is refused, and the caption goes back to the
        // stored name in CellTag.
        if (name.isEmpty() || Var_Tags.contains(name)) {
            Beep::sound();
            nav->setCell(row, CellCaption, nav->cell(row, CellTag));
            return;
        }
        // The new caption and the old stored name go to renameTag.
        NavLinks::renameTag(*this, nav->cell(row, CellCaption), nav->cell(row, CellTag));
    }
}

void Main::SubListTotalItems()
{
    NavList *nav = navigationList();
    if (!session->open()) {
        nav->refresh();
        return;
    }
    // rows and targets are parallel vectors, and rows without a condition get no count.
    QVector<int> rows;
    QVector<NavCounts::Target> targets;
    for (int row = 0; row < nav->rowCount(); ++row) {
        const SqlCondition condition = nav->condition(row);
        if (condition.isEmpty())
            continue;
        rows.append(row);
        targets.append({condition, isPeriodRow(nav->cell(row, CellCode))});
    }
    NavCounts::Search search;
    // A nonzero RadioTotalItems narrows every count to the typed search text.
    search.narrow = settings.RadioTotalItems != 0;
    search.fullText = settings.SearchAll;
    if (search.narrow)
        search.typed = BVSearchField1->Text().trimmed();

    // The worker and the cache are made on first use and kept across calls. The lambda captures
    // the cache's shared pointer, so the cache lives as long as the job.
    if (!CountReads)
        CountReads = std::make_shared<ReadWorker>();
    if (!CountCache)
        CountCache = std::make_shared<NavCounts::Cache>();
    const QString file = session->file();
    CountReads->submit(file, this,
                       [this, cache = CountCache, rows, targets, search, file](Database &reader,
                                                                               quint64 connection) -> ReadWorker::Delivery {
                           const auto counts = cache->count(reader, connection, targets, search);
                           QString error;
                           // The error text is fetched only when some count came back empty.
                           if (std::any_of(counts.begin(), counts.end(), [](const auto &n) { return !n; }))
                               error = ArchiveSession::errorOf(reader);
                           return [this, rows, targets, counts, file, error] {
                               // Results for an archive that has since been replaced are dropped.
                               if (file != session->file())
                                   return;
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
                               // The whole batch gets a single failure report, whatever the number
                               // of failed rows.
                               if (failed)
                                   SubArchiveReadFailed(error);
                               nav->refresh();
                           };
                       });
}

void Main::SubRefresh()
{
    navigationList()->refresh();
    update();
}

void Main::ButtonDelete_Action()
{
    // ListIndex gives the first selected row, and -1 means nothing is selected.
    const qint64 first = BVListItems->ListIndex();
    if (first < 0)
        return;
    RecordID = BVListItems->Cell(first, DocRow::CellID);
    // The first row's trash flag "X" chooses which dialog handles the whole selection.
    if (BVListItems->Cell(first, DocRow::CellInTrash) == QLatin1String("X"))
        SubConfirmDelFromTrash();
    else
        SubConfirmDel();
}

void Main::SubConfirmDel()
{
    const qint64 selected = BVListItems->SelCount();
    const bool several = selected > 1;
    // "$$" in the title is replaced by the number of selected rows.
    const QString title = several ? Languages::fillFirst(Languages::text(Languages::Cons_ConfirmDelAll), u"$$",
                                                         QString::number(selected))
                                  : Languages::text(Languages::Cons_ConfirmDel);
    const QString text = several ? Languages::text(Languages::Cons_ConfirmDelTextAll)
                                 : Languages::text(Languages::Cons_ConfirmDelText);
    if (BVMsg::Delete(title, text) != QLatin1String("yes"))
        return;
    bool committed = false;
    QVector<qint64> ids;
    if (session->open()) {
        // With a single row, only RecordID is moved, not a selection scan.
        ids = several ? selectedIds(*this) : Trash::ids({RecordID});
        committed = commitOrShow(session->connection(), Trash::setInTrash(session->connection(), ids, true));
        if (committed)
            SubDBChanged();
    }
    // The list reloads even when no session is open.
    reloadAfter(*this, committed, ids);
    if (MainPage->Value() != 0)
        MainPage->setValue(0);
}

void Main::SubRecoverTrash()
{
    bool committed = false;
    QVector<qint64> ids;
    // Nothing runs without an open session and a selection, but the list still reloads.
    if (session->open() && BVListItems->SelCount() > 0) {
        ids = selectedIds(*this);
        committed = commitOrShow(session->connection(), Trash::setInTrash(session->connection(), ids, false));
        if (committed)
            SubDBChanged();
    }
    reloadAfter(*this, committed, ids);
}

void Main::SubConfirmDelFromTrash()
{
    const QString title = BVListItems->SelCount() > 1 ? Languages::text(Languages::Cons_ConfirmDelAllFromTrash)
                                                       : Languages::text(Languages::Cons_ConfirmDelFromTrash);
    if (BVMsg::Delete(title, Languages::text(Languages::Cons_Caution)) != QLatin1String("yes"))
        return;
    bool committed = false;
    QVector<qint64> ids;
    if (session->open()) {
        ids = selectedIds(*this);
        const Result<void> run = Trash::deleteForGood(session->connection(), ids);
        // Tags are reread only after a successful run, before the commit.
        if (run.ok())
            SubDBReadTags();
        committed = commitOrShow(session->connection(), run);
        if (committed)
            SubDBChanged();
    }
    reloadAfter(*this, committed, ids);
}

void Main::SubConfirmEmptyTrash()
{
    if (BVMsg::Delete(Languages::text(Languages::Cons_ConfirmDelTrash), Languages::text(Languages::Cons_Caution))
        != QLatin1String("yes"))
        return;
    if (session->open()) {
        const Result<void> run = Trash::emptyTrash(session->connection());
        if (run.ok())
            SubDBReadTags();
        if (commitOrShow(session->connection(), run))
            SubDBChanged();
    }
    // The list is reread whatever the run's outcome, and page 1 falls back to page 0.
    if (MainPage->Value() == 1)
        MainPage->setValue(0);
    SubReadItem();
}

QString Main::SubFolderText(const QString &code) { return Book::folderText(Var_Book, code); }

bool Main::SubFolderOption(const QString &code) { return Book::folderOption(Var_Option, code); }

qint64 Main::SubFolderValue(const QString &code) { return Book::folderValue(Var_Option, code); }

void Main::SubDBReadBook()
{
    // Every map is cleared first, so a closed session or a failed read leaves no folders.
    Var_Book.clear();
    Var_Option.clear();
    Var_Total.clear();
    Var_Color.clear();
    Var_Icon.clear();
    BookOrder.clear();
    if (session->open()) {
        if (const auto folders = Book::readFolders(session->connection())) {
            for (const ArchiveSchema::Folder &f : *folders) {
                // A code held by several rows keeps the last row's values and place.
                BookOrder.removeAll(f.typ);
                BookOrder.append(f.typ);
                Var_Book[f.typ] = f.name;
                Var_Option[f.typ] = f.option;
                Var_Total[f.typ] = f.total;
                const QColor colour = Pictures::folderColor(f.color);
                Var_Color[f.typ] = colour;
                Var_Icon[f.typ] = folderPicture(Pictures::IcFolder(), Pictures::IcFolderM(), colour);
                // The document list's icons are keyed by the folder code as well.
                BVListItems->dicIcon()[f.typ] = folderPicture(Pictures::IcFile(), Pictures::IcFileM(), colour);
            }
        }
    }

    NavList *nav = navigationList();
    // The marked code is read before the rows are removed, so the same folder can be marked again
    // after the rebuild.
    const QString remembered = activeRecordCode();
    QVector<FolderEntry> folders;
    for (const QString &code : std::as_const(BookOrder))
        folders.append({code, SubFolderText(code), int(SubFolderValue(code))});
    const QDate today = navigationDay(*navigationState);
    {
        // Only the final selection is a change of the list's selection.
        const QSignalBlocker blocker(ListDB);
        nav->removeAllRows();
        for (const Row &row : NavRows::firstLevel(folders, today, Var_Category))
            nav->addRow(row);
    }
    int marked = remembered.isEmpty() ? -1 : nav->findRow(CellCode, remembered);
    // When no code was marked, or its row is gone, row 1 takes the record marker.
    if (marked < 0)
        marked = 1;
    nav->setCell(marked, CellMarker, kRecordMarker);
    nav->setSelectedRow(marked);
    SubReadItem();
}

void Main::SubDBSaveBook()
{
    if (!session->open())
        return;
    // Every folder in the three maps is written, and the result is shown only on failure.
    commitOrShow(session->connection(), Book::saveFolders(session->connection(), Var_Book, Var_Option, Var_Total));
}

void Main::SubDeleteBook(const QString &code)
{
    if (BVMsg::Delete(Languages::text(Languages::Cons_ConfirmDelFolder),
                      Languages::text(Languages::Cons_ConfirmDelFolderMsg))
        != QLatin1String("yes"))
        return;
    // The folders are reread even when no session is open or the delete failed.
    if (session->open())
        commitOrShow(session->connection(), Book::deleteFolder(session->connection(), code));
    SubDBReadBook();
    // On page 2, the type popup is refreshed so the deleted folder's entry goes.
    if (MainPage->Value() == 2)
        SubPopupType();
}

void Main::SubUpdateBookColor(const QString &code, qint64 colorCode)
{
    if (!session->open())
        return;
    commitOrShow(session->connection(), Book::updateColor(session->connection(), code, int(colorCode)));
}

void Main::TimerOpenWinAddFolder_Action()
{
    WinAddFolder::AddFolder();
    // The timer is stopped after the call, so one start opens the window once.
    TimerOpenWinAddFolder->stop();
}
