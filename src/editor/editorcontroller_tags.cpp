// The editor controller's tags: the form's tag field and its
// suggestions, renaming, deleting and setting tags across records, the Tags
// branch of the navigation list and the tag window.

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>

#include "archive/archivesession.h"
#include "archive/readworker.h"
#include "archive/usercommand.h"
#include "archive/writerun.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "editor/editorstate.h"
#include "editor/recordstore.h"
#include "editor/suggestions.h"
#include "editor/tagruns.h"
#include "editor/tagrunsstore.h"
#include "editor/wintags.h"
#include "kit/bvmsg.h"
#include "kit/dialogowner.h"
#include "kit/languages.h"
#include "editor/editorcontroller.h"
#include "editor/editorsteps.h"
#include "archive/archiveport.h"
#include "doclist/doclistport.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"
#include "navigation/navigationport.h"

namespace {


bool servesTags(const EditorController &m) { return m.editorState().FieldType == EditorSteps::tagsField; }

// A tag run, one write run with the last-change stamp on a connection of
// its own off the window's thread (a wait for another copy's write lock
// holds no window), told when it changed a record: the tags' news reads the
// names again, and the Tags branch is rebuilt with `selectTagRow` once they
// are in; the records' news reloads the list. A failed run has been rolled
// back; the window then reads the archive again, as it stands. `then`
// follows on the window's thread, told whether the run went through.
// `command`: what the user asked, as a close that stops the run tells it.
void runTags(EditorController &m, bool selectTagRow, const UserCommand &command, ArchiveSession::Steps steps,
             std::function<void(bool)> then = {})
{
    m.session->writeFoundAside(
        ArchiveSession::Records | ArchiveSession::Tags, QDateTime::currentDateTime(), std::move(steps), &m,
        [&m, selectTagRow, then = std::move(then)](const Result<QList<qint64>> &run) {
            // The names the news asked for come after this, from their reader.
            if (!run || !run.value().isEmpty())
                EditorSteps::tagsReadSelects(m) = EditorSteps::tagsReadSelects(m) || selectTagRow;
            if (!run) {
                BVMsg::Error(Languages::text(Languages::Cons_Error), WriteFailure::message(run.error()),
                             m.shell.dialogOwner());
                m.SubDBReadTags();
                m.ports.docList->SubReadItem();
            }
            if (then)
                then(run.ok());
        },
        {command});
}

} // namespace

void EditorController::SubConnectTags()
{
    connect(ui.BVTags1, &BVTags::Resizing, this, &EditorController::BVTags1_Resizing, Qt::UniqueConnection);
    connect(ui.BVTags1, &BVTags::GotFocus, this, &EditorController::BVTags1_GotFocus, Qt::UniqueConnection);
    connect(ui.BVTags1, &BVTags::LostFocus, this, &EditorController::BVTags1_LostFocus, Qt::UniqueConnection);
    connect(ui.BVTags1, &BVTags::TextChange, this, &EditorController::BVTags1_TextChange, Qt::UniqueConnection);
    connect(ui.BVTags1, &BVTags::ContextualMenu, this, &EditorController::BVTags1_ContextualMenu, Qt::UniqueConnection);
    connect(ui.BVTags1, &BVTags::NameRefused, this, &EditorController::BVTags1_NameRefused, Qt::UniqueConnection);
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
        m_editorState->FieldType = EditorSteps::tagsField;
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
    m_editorState->DataNotSaved = true;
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
    Owned<QMenu> menu(shell.dialogOwner());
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

void EditorController::BVTags1_NameRefused(const QString &name)
{
    BVMsg::Warning(Languages::text(Tags::Cons_NameRefused), Tags::refusalText(name), shell.dialogOwner());
}

// ---------------------------------------------------------------------------
// Tag changes across records

void EditorController::SubTagsChanged()
{
    SubDBReadTags();
}

// A pass over every record: never on the window's thread, so the window
// goes on after a save or a tag run while the names come. Until they are in
// (Var_TagsReady), the tag window applies nothing and a save decides by its
// record's own names whether names came or went.
void EditorController::SubDBReadTags()
{
    const quint64 read = ++m_TagsAsked;
    if (!session->open()) {
        m_Var_Tags.clear();
        tagNamesRead(read);
        return;
    }
    if (!m_TagReads)
        m_TagReads = std::make_shared<ReadWorker>();
    m_TagReads->submit(*session, this, [this, read](Database &reader, quint64) -> ReadWorker::Delivery {
        auto tags = std::make_shared<TagDictionary>(RecordStore::readTagDictionary(reader));
        return [this, read, tags] {
            // Names read before a later change may miss what it did.
            if (read != m_TagsAsked)
                return;
            m_Var_Tags = std::move(*tags);
            tagNamesRead(read);
        };
    });
    SubRefreshWinTags();
}

void EditorController::tagNamesRead(quint64 read)
{
    m_TagsHeld = read;
    // A tag run that renamed or removed the tag of the active row changes
    // the list's filter only now: the rebuilt branch reads the list again
    // through the filter as it now stands.
    SubRefreshTAG(std::exchange(m_TagsReadSelects, false));
    SubRefreshWinTags();
    // The tag field's suggestions, shown or being typed for, offer the
    // names as they now stand.
    if (servesTags(*this) && (!ui.BVSearchResult1->isHidden() || !ui.BVTags1->newItem.isEmpty()))
        SubSearchField(false);
}

// A tag no record carries changes nothing and refreshes nothing.
void EditorController::SubDBTagRename(const QString &newTagName, const QString &oldTagName)
{
    if (!session->open())
        return;
    const UserCommand command = UserCommand::renameTag(oldTagName, newTagName);
    runTags(*this, true, command, [oldTagName, newTagName, command](Database &db) {
        return TagRuns::renameTag(db, oldTagName, newTagName, QLocale(), command.found());
    });
}

void EditorController::SubDeleteTAG(const QString &tagName)
{
    const QString question = Languages::fillFirst(Languages::text(Languages::Cons_ConfirmDelTAG), u"$$", tagName);
    if (BVMsg::Delete(question, Languages::text(Languages::Cons_ConfirmDelTAGMsg), shell.dialogOwner())
        != QLatin1String("yes"))
        return;
    if (!session->open())
        return;
    const UserCommand command = UserCommand::deleteTag(tagName);
    runTags(*this, true, command, [tagName, command](Database &db) {
        return TagRuns::deleteTag(db, tagName, QLocale(), command.found());
    });
}

void EditorController::SubUpdateTag(const TagRuns::Change &change, std::function<void()> ended)
{
    const QVector<qint64> ids = ports.docList->selectedIds();
    if (!session->open() || ids.isEmpty() || change.isEmpty()) {
        if (ended)
            ended();
        return;
    }
    // Only the named tags change, each record's others stay as they are
    // read inside the run: a record saved elsewhere since the tag window
    // read it keeps that save, so nothing is overwritten unseen.
    runTags(
        *this, false, UserCommand::setTags(ids.size(), change.added, change.removed),
        [ids, change](Database &db) { return TagRuns::changeTags(db, ids, change); },
        [ended](bool) {
            if (ended)
                ended();
        });
}

void EditorController::SubRefreshTAG(bool selectTagRow)
{
    ports.navigation->SubRefreshBranch(QStringLiteral("TAG"), selectTagRow);
}

void EditorController::SubOpenWinTags()
{
    // The tag window writes the records' tags.
    if (!ports.archive->refuseWrite())
        WinTags::Open(*this);
}

void EditorController::SubRefreshWinTags()
{
    if (m_winTags)
        m_winTags->SubRefresh();
}

void EditorController::SubCloseWinTags()
{
    if (m_winTags)
        m_winTags->close();
}
