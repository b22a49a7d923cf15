// The main window's share of the tags: the form's tag field and its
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
#include "mainwindow/main.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"

namespace {

// Handles the main window's tag work: the form's tag field with its suggestion list, tag runs
// across records, and keeping the Tags branch of the navigation list in step. The tag field's
// signals go to the BVTags1_ handlers, which switch the editor's active field to Tags and drive
// the suggestion list. A rename, delete or bulk set runs through TagRuns on the session's
// connection with the current time. Afterwards SubRefreshTAG rebuilds the Tags branch and
// reselects the active tag row, and SubReadItem reloads the form. The marker "1" in a navigation
// row's marker cell flags the one active record filter.
const QString kTags = QStringLiteral("Tags");
const QString kRecordMarker = QStringLiteral("1");

bool servesTags(const Main &m) { return m.editorState->FieldType == kTags; }

// The end of a rename or a delete, stamped with its records (a failed run
// has been rolled back): the window follows the archive either way, through
// the session's news of the tags when the run went through.
void afterTagRun(Main &m, const Result<int> &run)
{
    if (run) {
        emit m.session->tagsChanged();
    } else {
        BVMsg::Error(Languages::text(Languages::Cons_Error), run.error().text);
        m.SubDBReadTags();
    }
    m.SubRefreshTAG(true);
    m.SubReadItem();
}

} // namespace

void Main::SubConnectTags()
{
    connect(BVTags1, &BVTags::Resizing, this, &Main::BVTags1_Resizing, Qt::UniqueConnection);
    connect(BVTags1, &BVTags::GotFocus, this, &Main::BVTags1_GotFocus, Qt::UniqueConnection);
    connect(BVTags1, &BVTags::LostFocus, this, &Main::BVTags1_LostFocus, Qt::UniqueConnection);
    connect(BVTags1, &BVTags::TextChange, this, &Main::BVTags1_TextChange, Qt::UniqueConnection);
    connect(BVTags1, &BVTags::ContextualMenu, this, &Main::BVTags1_ContextualMenu, Qt::UniqueConnection);
    // UniqueConnection has no effect for a lambda, so a widget property records that the key
    // handler is already connected and stops a second, duplicate connection on a later call.
    if (!BVTags1->property("kartovexKeysConnected").toBool()) {
        BVTags1->setProperty("kartovexKeysConnected", true);
        connect(BVTags1, &BVTags::KeyDown, this,
                [this](const QString &key, bool &consumed) { consumed = BVTags1_KeyDown(key); });
    }
}

// ---------------------------------------------------------------------------
// The tag field on the form

void Main::BVTags1_Resizing()
{
    if (servesTags(*this))
        BVSearchResult1->move(BVSearchResult1->x(), BVTags1->y() + BVTags1->height() + 1);
    SubResize();
}

void Main::BVTags1_GotFocus()
{
    if (!servesTags(*this)) {
        editorState->FieldType = kTags;
        // Places the suggestion list just under the tag field and 5 px wider on each side; a field
        // at x=100 with width 200 gives a list at x=95 with width 210.
        BVSearchResult1->setGeometry(BVTags1->x() - 5, BVTags1->y() + BVTags1->height(), BVTags1->width() + 10,
                                     BVSearchResult1->height());
        BVSearchResult1->Hide();
        SubSearchField(false);
    } else {
        SubSearchField(true);
    }
}

void Main::BVTags1_TextChange(const QString &)
{
    SubSearchField(false);
    DataNotSaved = true;
}

// Returns true when the key is consumed, and the signal passes that back to BVTags1 through the
// reference argument; keys are only handled while the suggestion list is shown.
bool Main::BVTags1_KeyDown(const QString &key)
{
    if (BVSearchResult1->isHidden() || key.isEmpty())
        return false;
    const int highlighted = int(BVSearchResult1->ListIndex());
    const auto takeHighlighted = [&] {
        if (highlighted != -1)
            BVTags1->AddTag(BVSearchResult1->List(highlighted));
    };
    // Branches on the first character's code: 30 and 31 move the highlight with rowAbove and
    // rowBelow, 13 and 3 commit, 9 commits and leaves, 27 only hides the list.
    switch (key.at(0).unicode()) {
    case 30:
        BVSearchResult1->setListIndex(Suggestions::rowAbove(highlighted));
        return true;
    case 31:
        BVSearchResult1->setListIndex(Suggestions::rowBelow(highlighted, int(BVSearchResult1->ListCount())));
        return true;
    case 13:
    case 3:
        // Blanks count as typed text here.
        if (BVTags1->newItem.isEmpty()) {
            BVSearchResult1->Hide();
            FieldCompany->setFocus(Qt::TabFocusReason);
        } else {
            BVTags1->newItem.clear();
            takeHighlighted();
            BVTags1->CanvasTags->update();
        }
        return true;
    case 9:
        takeHighlighted();
        BVSearchResult1->Hide();
        BVTags1->newItem.clear();
        FieldCompany->setFocus(Qt::TabFocusReason);
        return true;
    case 27:
        BVSearchResult1->Hide();
        return true;
    default:
        return false;
    }
}

void Main::BVTags1_ContextualMenu()
{
    // With an empty clipboard no menu is shown; a pasted text goes into the field's typed text,
    // not straight into the tags.
    const QString clipboard = QApplication::clipboard()->text();
    if (clipboard.isEmpty())
        return;
    QMenu menu(this);
    QAction *paste = menu.addAction(Languages::text(Languages::Cons_Paste));
    paste->setData(QStringLiteral("Paste"));
    if (menu.exec(QCursor::pos()) == paste) {
        BVTags1->newItem = clipboard;
        BVTags1->CanvasTags->update();
    }
}

void Main::BVTags1_LostFocus()
{
    // Focus is cleared only once another field has taken over the editor's field type.
    if (!servesTags(*this))
        BVTags1->ClearFocus();
}

// ---------------------------------------------------------------------------
// Tag changes across records

void Main::SubDBTagRename(const QString &newTagName, const QString &oldTagName)
{
    if (!session->open())
        return;
    const Result<int> run = TagRuns::renameTag(session->connection(), oldTagName, newTagName, QDateTime::currentDateTime());
    // No record carried the tag: nothing changed, nothing to refresh.
    if (run && run.value() == 0)
        return;
    afterTagRun(*this, run);
}

void Main::SubDeleteTAG(const QString &tagName)
{
    // The "$$" placeholder in the confirmation text is filled with the tag's name; any answer
    // other than "yes" cancels.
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

void Main::SubUpdateTag(const QString &tagsText)
{
    QVector<qint64> ids;
    // Only the rows selected in the document list get the new tags, keyed by their ID cell.
    for (qint64 row = 0; row < BVListItems->ListCount(); ++row) {
        if (BVListItems->Selected(row))
            ids.append(BVListItems->Cell(row, DocRow::CellID).toLongLong());
    }
    // One run with the stamp; a failure rolls it all back. A record changed
    // elsewhere since the tag window read it is left until the user chooses.
    QVector<qint64> changed;
    Result<void> run = TagRuns::setTags(session->connection(), ids, tagsText, QDateTime::currentDateTime(), QLocale(),
                                        editorState->tagWindowLoaded, &changed);
    // The second run covers only the records that were changed elsewhere. It uses the shorter
    // overload, without the tag window's load time or a changed list, and runs only if the user
    // answers "yes".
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
    // Passing false keeps the current selection when no tag row was active, unlike rename and
    // delete.
    SubRefreshTAG(false);
    SubReadItem();
}

void Main::SubRefreshTAG(bool selectTagRow)
{
    using namespace NavRows;
    NavList *nav = navigationList();
    if (nav->selectedRow() < 0)
        return;
    const auto isTagCode = [](const QString &code) {
        return sameCode(code, QStringLiteral("TAG")) || sameCode(code, QStringLiteral("STAG"));
    };
    // A caption edited in place is compared trimmed, as the renamed tag is stored.
    QString caption;
    QString code;
    for (int r = 0; r < nav->rowCount(); ++r) {
        // The loop does not stop early, so if several tag rows carry the marker, the last one
        // decides the caption and code.
        if (nav->cell(r, CellMarker) == kRecordMarker && isTagCode(nav->cell(r, CellCode))) {
            caption = nav->cell(r, CellCaption).trimmed();
            code = nav->cell(r, CellCode);
        }
    }
    const bool hadActive = !code.isEmpty();
    for (int r = 0; r < nav->rowCount(); ++r) {
        // Collapsing and re-expanding the first expanded Tags row rebuilds its children from the
        // current tags.
        if (sameCode(nav->cell(r, CellCode), QStringLiteral("TAG")) && nav->expanded(r)) {
            nav->setExpanded(r, false);
            nav->setExpanded(r, true);
            break;
        }
    }
    if (!hadActive && !selectTagRow)
        return;
    int target = -1;
    // The first row whose trimmed caption matches case-insensitively and whose code is the same
    // wins. For example, a stored " Work " matches a saved caption "work" under code TAG. With no
    // match, the Tags row itself is used.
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

void Main::SubOpenWinTags() { WinTags::Open(*this); }
