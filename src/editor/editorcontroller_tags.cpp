// The editor controller's tags: the form's tag field and its
// suggestions, renaming, deleting and setting tags across records, the Tags
// branch of the navigation list and the tag window.

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>

#include "archive/archivesession.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "editor/editorstate.h"
#include "editor/savequestions.h"
#include "editor/suggestions.h"
#include "editor/tagruns.h"
#include "editor/tagrunsstore.h"
#include "editor/wintags.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "editor/editorcontroller.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"
#include "doclist/doclistport.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"
#include "navigation/navigationport.h"

namespace {

const QString kTags = QStringLiteral("Tags");
const QString kRecordMarker = QStringLiteral("1");

bool servesTags(const EditorController &m) { return m.m_editorState->FieldType == kTags; }

// The end of a rename or a delete, stamped with its records (a failed run
// has been rolled back): the window follows the archive either way, through
// the session's news of the tags when the run went through.
void afterTagRun(EditorController &m, const Result<int> &run)
{
    if (run) {
        emit m.session->tagsChanged();
    } else {
        BVMsg::Error(Languages::text(Languages::Cons_Error), run.error().text);
        m.SubDBReadTags();
    }
    m.SubRefreshTAG(true);
    m.ports.docList->SubReadItem();
}

} // namespace

void EditorController::SubConnectTags()
{
    connect(ui.BVTags1, &BVTags::Resizing, this, &EditorController::BVTags1_Resizing, Qt::UniqueConnection);
    connect(ui.BVTags1, &BVTags::GotFocus, this, &EditorController::BVTags1_GotFocus, Qt::UniqueConnection);
    connect(ui.BVTags1, &BVTags::LostFocus, this, &EditorController::BVTags1_LostFocus, Qt::UniqueConnection);
    connect(ui.BVTags1, &BVTags::TextChange, this, &EditorController::BVTags1_TextChange, Qt::UniqueConnection);
    connect(ui.BVTags1, &BVTags::ContextualMenu, this, &EditorController::BVTags1_ContextualMenu, Qt::UniqueConnection);
    if (!ui.BVTags1->property("kartovexKeysConnected").toBool()) {
        ui.BVTags1->setProperty("kartovexKeysConnected", true);
        connect(ui.BVTags1, &BVTags::KeyDown, this,
                [this](const QString &key, bool &consumed) { consumed = BVTags1_KeyDown(key); });
    }
}

// ---------------------------------------------------------------------------
// The tag field on the form

void EditorController::BVTags1_Resizing()
{
    if (servesTags(*this))
        ui.BVSearchResult1->move(ui.BVSearchResult1->x(), ui.BVTags1->y() + ui.BVTags1->height() + 1);
    shell.SubResize();
}

void EditorController::BVTags1_GotFocus()
{
    if (!servesTags(*this)) {
        m_editorState->FieldType = kTags;
        ui.BVSearchResult1->setGeometry(ui.BVTags1->x() - 5, ui.BVTags1->y() + ui.BVTags1->height(), ui.BVTags1->width() + 10,
                                     ui.BVSearchResult1->height());
        ui.BVSearchResult1->Hide();
        SubSearchField(false);
    } else {
        SubSearchField(true);
    }
}

void EditorController::BVTags1_TextChange(const QString &)
{
    SubSearchField(false);
    m_DataNotSaved = true;
}

bool EditorController::BVTags1_KeyDown(const QString &key)
{
    if (ui.BVSearchResult1->isHidden() || key.isEmpty())
        return false;
    const int highlighted = int(ui.BVSearchResult1->ListIndex());
    const auto takeHighlighted = [&] {
        if (highlighted != -1)
            ui.BVTags1->AddTag(ui.BVSearchResult1->List(highlighted));
    };
    switch (key.at(0).unicode()) {
    case 30:
        ui.BVSearchResult1->setListIndex(Suggestions::rowAbove(highlighted));
        return true;
    case 31:
        ui.BVSearchResult1->setListIndex(Suggestions::rowBelow(highlighted, int(ui.BVSearchResult1->ListCount())));
        return true;
    case 13:
    case 3:
        // Blanks count as typed text here.
        if (ui.BVTags1->newItem.isEmpty()) {
            ui.BVSearchResult1->Hide();
            ui.FieldCompany->setFocus(Qt::TabFocusReason);
        } else {
            ui.BVTags1->newItem.clear();
            takeHighlighted();
            ui.BVTags1->CanvasTags->update();
        }
        return true;
    case 9:
        takeHighlighted();
        ui.BVSearchResult1->Hide();
        ui.BVTags1->newItem.clear();
        ui.FieldCompany->setFocus(Qt::TabFocusReason);
        return true;
    case 27:
        ui.BVSearchResult1->Hide();
        return true;
    default:
        return false;
    }
}

void EditorController::BVTags1_ContextualMenu()
{
    const QString clipboard = QApplication::clipboard()->text();
    if (clipboard.isEmpty())
        return;
    QMenu menu(shell.dialogParent());
    QAction *paste = menu.addAction(Languages::text(Languages::Cons_Paste));
    paste->setData(QStringLiteral("Paste"));
    if (menu.exec(QCursor::pos()) == paste) {
        ui.BVTags1->newItem = clipboard;
        ui.BVTags1->CanvasTags->update();
    }
}

void EditorController::BVTags1_LostFocus()
{
    if (!servesTags(*this))
        ui.BVTags1->ClearFocus();
}

// ---------------------------------------------------------------------------
// Tag changes across records

void EditorController::SubDBTagRename(const QString &newTagName, const QString &oldTagName)
{
    if (!session->open())
        return;
    const Result<int> run = TagRuns::renameTag(session->connection(), oldTagName, newTagName, QDateTime::currentDateTime());
    // No record carried the tag: nothing changed, nothing to refresh.
    if (run && run.value() == 0)
        return;
    afterTagRun(*this, run);
}

void EditorController::SubDeleteTAG(const QString &tagName)
{
    const QString question = Languages::fillFirst(Languages::text(Languages::Cons_ConfirmDelTAG), u"$$", tagName);
    if (BVMsg::Delete(question, Languages::text(Languages::Cons_ConfirmDelTAGMsg)) != QLatin1String("yes"))
        return;
    if (!session->open())
        return;
    const Result<int> run = TagRuns::deleteTag(session->connection(), tagName, QDateTime::currentDateTime());
    if (run && run.value() == 0)
        return;
    afterTagRun(*this, run);
}

void EditorController::SubUpdateTag(const QString &tagsText)
{
    QVector<qint64> ids;
    for (qint64 row = 0; row < ui.BVListItems->ListCount(); ++row) {
        if (ui.BVListItems->Selected(row))
            ids.append(ui.BVListItems->Cell(row, DocRow::CellID).toLongLong());
    }
    // One run with the stamp; a failure rolls it all back. A record changed
    // elsewhere since the tag window read it is left until the user chooses.
    QVector<qint64> changed;
    Result<void> run = TagRuns::setTags(session->connection(), ids, tagsText, QDateTime::currentDateTime(), QLocale(),
                                        m_editorState->tagWindowLoaded, &changed);
    if (run && !changed.isEmpty()
        && BVMsg::Ask2(SaveQuestions::changedTitle(), SaveQuestions::changedBatchText(changed.size()))
               == QLatin1String("yes"))
        run = TagRuns::setTags(session->connection(), changed, tagsText, QDateTime::currentDateTime());
    if (run) {
        emit session->tagsChanged();
    } else {
        BVMsg::Error(Languages::text(Languages::Cons_Error), run.error().text);
        SubDBReadTags();
    }
    SubRefreshTAG(false);
    ports.docList->SubReadItem();
}

void EditorController::SubRefreshTAG(bool selectTagRow)
{
    using namespace NavRows;
    NavList *nav = ports.navigation->navigationList();
    if (nav->selectedRow() < 0)
        return;
    const auto isTagCode = [](const QString &code) {
        return sameCode(code, QStringLiteral("TAG")) || sameCode(code, QStringLiteral("STAG"));
    };
    // A caption edited in place is compared trimmed, as the renamed tag is stored.
    QString caption;
    QString code;
    for (int r = 0; r < nav->rowCount(); ++r) {
        if (nav->cell(r, CellMarker) == kRecordMarker && isTagCode(nav->cell(r, CellCode))) {
            caption = nav->cell(r, CellCaption).trimmed();
            code = nav->cell(r, CellCode);
        }
    }
    const bool hadActive = !code.isEmpty();
    for (int r = 0; r < nav->rowCount(); ++r) {
        if (sameCode(nav->cell(r, CellCode), QStringLiteral("TAG")) && nav->expanded(r)) {
            nav->setExpanded(r, false);
            nav->setExpanded(r, true);
            break;
        }
    }
    if (!hadActive && !selectTagRow)
        return;
    int target = -1;
    for (int r = 0; hadActive && r < nav->rowCount() && target < 0; ++r) {
        if (nav->cell(r, CellCaption).trimmed().compare(caption, Qt::CaseInsensitive) == 0
            && sameCode(nav->cell(r, CellCode), code))
            target = r;
    }
    if (target < 0)
        target = nav->findRow(CellCode, QStringLiteral("TAG"));
    if (target < 0)
        return;
    // One record filter: collapsing the branch handed the tag row's mark to
    // the Tags row.
    for (int r = 0; r < nav->rowCount(); ++r) {
        if (r != target && nav->cell(r, CellMarker) == kRecordMarker)
            nav->setCell(r, CellMarker, QString());
    }
    nav->setSelectedRow(target);
    nav->setCell(target, CellMarker, kRecordMarker);
    nav->refresh();
}

void EditorController::SubOpenWinTags() { WinTags::Open(*this); }
