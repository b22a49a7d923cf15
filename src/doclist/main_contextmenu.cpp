// The main window's share of the document list's context menu: the menu a
// contextual click on a row shows, its commands, and merging the selected
// records into one.

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>

#include <mutex>
#include <optional>

#include "app/app.h"
#include "app/bvmodule.h"
#include "archive/archivesession.h"
#include "archive/writerun.h"
#include "doclist/bvlistbox.h"
#include "doclist/contextmenu.h"
#include "doclist/docrow.h"
#include "doclist/recordmerge.h"
#include "editor/editorstate.h"
#include "kit/bvmodule_draw.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubuilder.h"
#include "kit/pictures.h"
#include "mainwindow/categorylist.h"
#include "mainwindow/main.h"
#include "mainwindow/menuenabling.h"
#include "output/copyto.h"

namespace {

bool validRow(const Main &m, qint64 row) { return row >= 0 && row < m.BVListItems->ListCount(); }

// The first selected row; none without a selection.
std::optional<qint64> firstSelected(const Main &m)
{
    const qint64 row = m.BVListItems->ListIndex();
    return validRow(m, row) ? std::optional<qint64>(row) : std::nullopt;
}

// The pictures are drawn at double resolution.
QImage menuIcon(const QImage &picture) { return picture.isNull() ? picture : BVModule::DrawRetinaPic(picture); }

ContextMenu::Input menuInput(Main &m, qint64 first, qint64 clicked)
{
    ContextMenu::Input in;
    in.selCount = m.BVListItems->SelCount();
    for (int c = 0; c < DocRow::CellsPerRow; ++c)
        in.firstRow << m.BVListItems->Cell(first, c);
    if (validRow(m, clicked)) {
        in.clickedFolder = m.BVListItems->Cell(clicked, DocRow::CellFolder);
        in.clickedCategory = m.BVListItems->Cell(clicked, DocRow::CellCategory);
    }
    // The folders in the order of their rows in the navigation list.
    for (const MenuEnabling::Entry &e : MenuEnabling::folderEntries(m.BookOrder, m.Var_Book, std::nullopt))
        in.folders.append({e.tag, e.text, menuIcon(m.Var_Icon.value(e.tag))});
    // The categories come from a read off the window's thread (the File
    // menu's list); one that is not ready in time follows at the next click.
    if (m.session->open() && m.MenuCategories)
        in.categories = m.MenuCategories->current(m.session->file());
    in.categoryCaption = m.Var_Category;
    // Every archive file of the folder by its exact path; the model leaves
    // the open one out by its path.
    if (!App::DBPath.isEmpty()) {
        for (const QString &name : CopyTo::targetFileNames(App::DBPath, QString()))
            in.archiveFiles << QDir(App::DBPath).filePath(name);
    }
    in.openArchive = m.session->file();
    in.categoryIcon = menuIcon(Pictures::IcBookmark());
    in.archiveIcon = menuIcon(Pictures::IcDB());
    return in;
}

} // namespace

void Main::BVListItems_CellClick(qint64 row)
{
    if (!(QGuiApplication::mouseButtons() & Qt::RightButton))
        return;
    SubListContextMenu(row);
}

void Main::SubListContextMenu(qint64 row)
{
    // The list raises the event also when a modified click left nothing selected.
    const std::optional<qint64> first = firstSelected(*this);
    if (!first)
        return;
    const QVector<MenuModel::Entry> entries = ContextMenu::build(menuInput(*this, *first, row));
    if (entries.isEmpty())
        return;
    const MenuModel::Entry chosen = MenuBuilder::popUp(entries, QCursor::pos(), this);
    if (!chosen.tag.isEmpty())
        SubListMenuAction(row, chosen.tag, chosen.text, chosen.target);
}

void Main::SubListMenuAction(qint64 row, const QString &tag, const QString &text, const QString &target)
{
    const QString key = ContextMenu::commandKey(tag);
    if (key == QLatin1String("Display")) {
        if (!validRow(*this, row))
            return;
        BVListItems->setListIndex(row);
        if (const auto first = firstSelected(*this))
            SubReadView(BVListItems->Cell(*first, DocRow::CellID));
    } else if (key == QLatin1String("Edit") || key == QLatin1String("Open")) {
        const auto first = firstSelected(*this);
        if (!first)
            return;
        const QString id = BVListItems->Cell(*first, DocRow::CellID);
        if (key == QLatin1String("Edit"))
            SubRecordEdit(id);
        else
            SubOpenInPreview(id);
    } else if (ContextMenu::copiedCell(key) != -1) {
        // The caption is the cell's text as the list showed it.
        QGuiApplication::clipboard()->setText(text);
    } else if (key == QLatin1String("Print")) {
        ButtonPrint_Action();
    } else if (key == QLatin1String("Export")) {
        SubExport(false);
    } else if (key == QLatin1String("CopyTo")) {
        if (!target.isEmpty())
            CopyTo_Action(target);
    } else if (key == QLatin1String("Remove") || key == QLatin1String("DelFromTrash")) {
        // Row by row: only records already in the trash are deleted for good.
        SubRemoveSelection();
    } else if (key == QLatin1String("Group")) {
        SubGroupItems();
    } else if (key == QLatin1String("Recover")) {
        SubRecoverTrash();
    } else if (key == QLatin1String("EmptyTrash")) {
        SubConfirmEmptyTrash();
    } else if (key == QLatin1String("CAT")) {
        SubUpdateCategory(text);
    } else if (key == QLatin1String("DELCAT")) {
        SubUpdateCategory(QString());
    } else if (key == QLatin1String("TAG")) {
        SubOpenWinTags();
    } else if (key == QLatin1String("DocTyp")) {
        SubUpdateTypeAll(ContextMenu::tagValue(tag));
    }
}

void Main::SubGroupItems()
{
    const qint64 selected = BVListItems->SelCount();
    if (selected < 2)
        return;
    const QString title = Languages::fillFirst(Languages::text(Languages::Cons_ConfirmGroup), u"$$",
                                               QString::number(selected));
    if (BVMsg::Ask2(title, Languages::text(Languages::Cons_ConfirmGroupText)) != QLatin1String("yes"))
        return;
    if (!session->open())
        return;
    QStringList ids;
    for (qint64 row = 0; row < BVListItems->ListCount(); ++row) {
        if (BVListItems->Selected(row))
            ids << BVListItems->Cell(row, DocRow::CellID);
    }
    const std::optional<RecordMerge::Plan> plan = RecordMerge::plan(ids);
    if (!plan)
        return;

    // Tried now, so that an error shows before the editor opens; written
    // for good only inside the save of the merged record.
    const Result<void> tried = session->tryOut([&](Database &db) { return RecordMerge::apply(db, *plan); });
    if (!tried.ok()) {
        RecordGroup = false;
        RecordGroupPlan = {};
        BVMsg::Error(Languages::text(Languages::Cons_Error), tried.error().text);
        return;
    }
    RecordGroup = true;
    RecordGroupPlan = [merge = *plan](Database &target) { return RecordMerge::apply(target, merge); };
    editorState->groupOthers = plan->others;
    SubRecordEdit(QString::number(plan->survivor));
}
