// The document list's context menu: the menu a
// contextual click on a row shows, its commands, and merging the selected
// records into one.

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>

#include <optional>

#include "archive/archivenames.h"
#include "archive/archivesession.h"
#include "archive/writerun.h"
#include "doclist/bvlistbox.h"
#include "doclist/contextmenu.h"
#include "doclist/docrow.h"
#include "doclist/recordmerge.h"
#include "kit/bvmodule_draw.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubuilder.h"
#include "kit/pictures.h"
#include "navigation/book.h"
#include "doclist/categorylist.h"
#include "doclist/doclistcontroller.h"
#include "archive/archiveport.h"
#include "editor/editorport.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"
#include "navigation/navigationport.h"
#include "output/outputport.h"
#include "viewer/viewerport.h"

namespace {

bool validRow(const DocListController &m, qint64 row) { return row >= 0 && row < m.ui.BVListItems->ListCount(); }

// The first selected row; none without a selection.
std::optional<qint64> firstSelected(const DocListController &m)
{
    const qint64 row = m.ui.BVListItems->ListIndex();
    return validRow(m, row) ? std::optional<qint64>(row) : std::nullopt;
}

// The pictures are drawn at double resolution.
QImage menuIcon(const QImage &picture) { return picture.isNull() ? picture : BVModule::DrawRetinaPic(picture); }

ContextMenu::Input menuInput(DocListController &m, qint64 first, qint64 clicked)
{
    ContextMenu::Input in;
    in.selCount = m.ui.BVListItems->SelCount();
    for (int c = 0; c < DocRow::CellsPerRow; ++c)
        in.firstRow << m.ui.BVListItems->Cell(first, c);
    if (validRow(m, clicked)) {
        in.clickedFolder = m.ui.BVListItems->Cell(clicked, DocRow::CellFolder);
        in.clickedCategory = m.ui.BVListItems->Cell(clicked, DocRow::CellCategory);
    }
    // The folders in the order of their rows in the navigation list.
    const QMap<QString, QString> &names = m.ports.navigation->Var_Book();
    for (const QString &code : Book::menuOrder(m.ports.navigation->BookOrder(), names))
        in.folders.append({code, names.value(code), menuIcon(m.ports.navigation->Var_Icon().value(code))});
    // The categories are read off the window's thread, ahead of the menu;
    // while they are read, their header waits for them (SubListContextMenu).
    const std::optional<QStringList> categories = m.menuCategories();
    in.categories = categories.value_or(QStringList());
    in.categoriesReading = !categories;
    in.categoryCaption = m.Var_Category();
    // Every archive file of the folder by its exact path; the model leaves
    // the open one out by its path.
    if (const QString folder = m.ports.archive->archiveFolder(); !folder.isEmpty()) {
        for (const QString &name : ArchiveNames::targetFileNames(folder, QString()))
            in.archiveFiles << QDir(folder).filePath(name);
    }
    in.openArchive = m.session->file();
    in.categoryIcon = menuIcon(Pictures::IcBookmark());
    in.archiveIcon = menuIcon(Pictures::IcDB());
    return in;
}

} // namespace

void DocListController::BVListItems_CellClick(qint64 row)
{
    if (!(QGuiApplication::mouseButtons() & Qt::RightButton))
        return;
    SubListContextMenu(row);
}

void DocListController::SubListContextMenu(qint64 row)
{
    // The list raises the event also when a modified click left nothing selected.
    const std::optional<qint64> first = firstSelected(*this);
    if (!first)
        return;
    const ContextMenu::Input in = menuInput(*this, *first, row);
    const QVector<MenuModel::Entry> entries = ContextMenu::build(in);
    if (entries.isEmpty())
        return;
    // Categories being read fill their header once read, the menu shown.
    const auto waitForCategories = [this, in](QMenu &menu, const MenuBuilder::Chosen &taken) {
        if (!in.categoriesReading)
            return;
        connect(MenuCategories, &CategoryList::updated, &menu, [this, in, &menu, taken] {
            if (const std::optional<QStringList> categories = menuCategories())
                MenuBuilder::fillLater(menu, ContextMenu::categoriesName, ContextMenu::categoryEntries(in, *categories),
                                       taken);
        });
    };
    const MenuModel::Entry chosen = MenuBuilder::popUp(entries, QCursor::pos(), shell.dialogOwner(), waitForCategories);
    if (!chosen.tag.isEmpty())
        SubListMenuAction(row, chosen.tag, chosen.text, chosen.target);
}

void DocListController::SubListMenuAction(qint64 row, const QString &tag, const QString &text, const QString &target)
{
    const QString key = ContextMenu::commandKey(tag);
    if (key == QLatin1String("Display")) {
        if (!validRow(*this, row))
            return;
        ui.BVListItems->setListIndex(row);
        if (const auto first = firstSelected(*this))
            ports.viewer->SubReadView(ui.BVListItems->Cell(*first, DocRow::CellID));
    } else if (key == QLatin1String("Edit") || key == QLatin1String("Open")) {
        const auto first = firstSelected(*this);
        if (!first)
            return;
        const QString id = ui.BVListItems->Cell(*first, DocRow::CellID);
        if (key == QLatin1String("Edit"))
            ports.editor->SubRecordEdit(id);
        else
            ports.viewer->SubOpenInPreview(id);
    } else if (ContextMenu::copiedCell(key) != -1) {
        // The caption is the cell's text as the list showed it.
        QGuiApplication::clipboard()->setText(text);
    } else if (key == QLatin1String("Print")) {
        ports.output->ButtonPrint_Action();
    } else if (key == QLatin1String("Export")) {
        ports.output->SubExport(false);
    } else if (key == QLatin1String("CopyTo")) {
        if (!target.isEmpty())
            ports.output->CopyTo_Action(target);
    } else if (key == QLatin1String("Remove") || key == QLatin1String("DelFromTrash")) {
        // Row by row: only records already in the trash are deleted for good.
        ports.navigation->SubRemoveSelection();
    } else if (key == QLatin1String("Group")) {
        SubGroupItems();
    } else if (key == QLatin1String("Recover")) {
        ports.navigation->SubRecoverTrash();
    } else if (key == QLatin1String("EmptyTrash")) {
        ports.navigation->SubConfirmEmptyTrash();
    } else if (key == QLatin1String("CAT")) {
        ports.editor->SubUpdateCategory(text);
    } else if (key == QLatin1String("DELCAT")) {
        ports.editor->SubUpdateCategory(QString());
    } else if (key == QLatin1String("TAG")) {
        ports.editor->SubOpenWinTags();
    } else if (key == QLatin1String("DocTyp")) {
        ports.editor->SubUpdateTypeAll(ContextMenu::tagValue(tag));
    }
}

void DocListController::SubGroupItems()
{
    const qint64 selected = ui.BVListItems->SelCount();
    if (selected < 2 || ports.archive->refuseWrite())
        return;
    const QString title = Languages::fillFirst(Languages::text(Languages::Cons_ConfirmGroup), u"$$",
                                               QString::number(selected));
    if (BVMsg::Ask2(title, Languages::text(Languages::Cons_ConfirmGroupText), shell.dialogOwner())
        != QLatin1String("yes"))
        return;
    if (!session->open())
        return;
    QStringList ids;
    for (const qint64 id : ui.BVListItems->SelectedIds())
        ids << QString::number(id);
    const std::optional<RecordMerge::Plan> plan = RecordMerge::plan(ids);
    if (!plan)
        return;

    // Tried now, off the window's thread (a wait for another copy's write
    // lock holds no window), so that an error shows before the editor opens;
    // written for good only inside the save of the merged record.
    session->tryOutAside([merge = *plan](Database &db) { return RecordMerge::apply(db, merge); }, this,
                         [this, merge = *plan](const Result<void> &tried) {
                             if (!tried.ok()) {
                                 ports.editor->SubDropMerge();
                                 BVMsg::Error(Languages::text(Languages::Cons_Error),
                                              WriteFailure::message(tried.error()), shell.dialogOwner());
                                 return;
                             }
                             ports.editor->SubEditMerge(merge.survivor, merge.others, [merge](Database &target) {
                                 return RecordMerge::apply(target, merge);
                             });
                         });
}
