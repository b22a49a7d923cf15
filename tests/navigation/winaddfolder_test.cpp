/*
 * Tests the add-folder sheet against a fixture archive shown in a test window. A Sheet helper
 * points the window's session connection at the fixture file, connects, reads the folder book,
 * then builds and prepares a sheet from the window's navigation. The tests set the sheet's fields
 * and press its buttons directly, then check the proposed code, the name check's banner and OK
 * state, the written Book row, the navigation list and the colour menu. Calling open() again
 * replaces the sheet, so a fresh one reads the folders as they stand at that moment.
 */
#include "archive/archivesession.h"
#include "archive/writerun.h"
#include "common/navcontrols.h"
#include "common/testclock.h"
#include "common/windowstate.h"
#include "common/testsql.h"
#include "kit/canvas.h"
#include "common/testwindow.h"
#include "navigation/book.h"
#include "navigation/navigationstate.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"
#include "navigation/winaddfolder.h"

#include "navfixture.h"
#include "common/listwait.h"
#include "common/testwait.h"
#include "common/writewords.h"
#include "common/messagelog.h"
#include "kit/pictures.h"
#include "editor/editorcontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace NavRows;
using NavFixture::count;

namespace {

// Members are built in declaration order, so the clock is fixed to the fixture's day before the
// archive and the window exist.
struct Sheet
{
    TestClock day{NavFixture::today()};
    NavFixture::Archive a;
    TestWindow m;
    // Held by unique_ptr so open() can drop the current sheet and build a new one.
    std::unique_ptr<WinAddFolder> sheet;

    // Connect and read the book first: the sheet proposes its code and name from the folders
    // already read, as NoFreeCodeKeepsOkDisabled shows after useFolders.
    Sheet()
    {
        TestSql::setFile(m.session().connection(), a.path);
        TestSql::connect(m.session().connection());
        m.navigation().SubDBReadBook();
        open();
    }
    void open()
    {
        sheet = std::make_unique<WinAddFolder>(m.navigation());
        sheet->prepare();
    }
    // True while the error record is visible, which is how a refused name shows.
    bool banner() const { return !sheet->RecError->isHidden(); }
    bool ok() const { return sheet->ButtonOK->isEnabled(); }
};

// A new sheet takes the lowest free user code, puts that code into its default name, and starts
// with colour 0, the option whose data is 0, the total checked and a fixed size.
TEST(WinAddFolder, ProposesTheFirstFreeCodeAndAFreeName)
{
    Sheet s;
    EXPECT_EQ(s.sheet->FolderTyp, "01");
    EXPECT_EQ(s.sheet->FieldName->text(), "Nouveau dossier 01");
    EXPECT_TRUE(s.ok());
    EXPECT_FALSE(s.banner());
    EXPECT_TRUE(s.sheet->CheckTotal->isChecked());
    EXPECT_EQ(s.sheet->PopupOption->currentText(), "Aucun");
    EXPECT_EQ(s.sheet->PopupOption->currentData().toInt(), 0);
    EXPECT_EQ(s.sheet->FolderColor, 0);
    EXPECT_EQ(s.sheet->size(), QSize(580, 272));
}

TEST(WinAddFolder, NameCheck)
{
    Sheet s;
    struct Case
    {
        const char *typed;
        bool banner;
        bool ok;
    };
    // All cases run on the same sheet in order, and each check is read right after setText, so the
    // name check must run synchronously on every text change.
    const QVector<Case> cases = {
        {"Factures", true, false},     // a stored name
        {"  Factures  ", true, false}, // checked without its blanks
        {"factures", false, true},     // the database compares exactly
        {"   ", false, false},         // blank
        {"L'été", false, true},        // a quote is data
        {"", false, false},
    };
    // The typed text is streamed into each failure message so the failing case can be told apart.
    for (const Case &c : cases) {
        s.sheet->FieldName->setText(c.typed);
        EXPECT_EQ(s.banner(), c.banner) << c.typed;
        EXPECT_EQ(s.ok(), c.ok) << c.typed;
    }
}

TEST(WinAddFolder, SavingAddsTheRowAndMakesItTheFilter)
{
    Sheet s;
    // Select another row first, so the test can see that saving moves the selection to the new
    // folder.
    NavControls::clickShown(s.m, NavControls::navList(s.m).findRow(CellCaption, "Mois en cours"));
    // The blanks around the name are dropped when it is stored, as the query below expects
    // Name='Banque'.
    s.sheet->FieldName->setText("  Banque ");
    s.sheet->PopupOption->setCurrentIndex(0);
    s.sheet->CheckTotal->setChecked(false);
    s.sheet->FolderColor = 56;
    s.sheet->ButtonOK->click();
    // Written off the window's thread: the sheet waits, its buttons off.
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(s.sheet->ButtonCancel->isEnabled());
    // Only after the background write ends does the dialog report Accepted.
    ASSERT_TRUE(waitForWrites(s.m));
    EXPECT_EQ(s.sheet->result(), QDialog::Accepted);

    // The fixture holds five folders (CancelOnTheFormPutsTheFolderPopUpBack counts 5), so the new
    // row gets ID 6; combo index 0 is stored as Option=1 and the unchecked total as Total=0.
    EXPECT_EQ(count(s.m.session().connection(), "SELECT count(*) FROM Book WHERE ID=6 AND Name='Banque' AND Typ='01' AND Option=1 "
                             "AND Total=0 AND Color=56"),
              1);
    NavList *nav = &NavControls::navList(s.m);
    const int row = nav->findRow(CellCode, "01");
    ASSERT_GE(row, 0);
    // The new folder's row carries marker "1" and is the selected row, while marker "2" sits on
    // the row with code "OT".
    EXPECT_EQ(nav->cell(row, CellMarker), "1");
    EXPECT_EQ(nav->selectedRow(), row);
    EXPECT_EQ(nav->cell(nav->findRow(CellMarker, "2"), CellCode), "OT");
    EXPECT_TRUE(nav->expandable(row));
    // The window's code-to-name map holds the new folder without a reread.
    EXPECT_EQ(s.m.navigation().Var_Book().value("01"), "Banque");

    // The next sheet proposes the next code.
    s.open();
    EXPECT_EQ(s.sheet->FolderTyp, "02");
}

// A folder the archive refuses (another copy took the code meanwhile):
// the message says so, and the sheet stays for another try.
TEST(WinAddFolder, ARefusedFolderKeepsTheSheetOpenAndSaysWhy)
{
    Sheet s;
    // From here on the Book table refuses every new row with a CHECK failure named "folder
    // refused", as a competing copy's insert would.
    ASSERT_TRUE(TestSql::refuseNewRows(TestSql::file(s.m.session().connection()), "Book", "folder refused"));
    MessageLog messages;
    s.sheet->FieldName->setText("Banque");
    s.sheet->ButtonOK->click();
    ASSERT_TRUE(waitForWrites(s.m));
    ASSERT_EQ(messages.shown.size(), 1);
    // The message is the refused-check text, two carriage returns, then the detail line built from
    // SQLite's sentence.
    EXPECT_EQ(messages.shown[0].text, Languages::text(WriteFailure::Cons_RefusedCheck) + QStringLiteral("\r\r")
                                          + detailLine("CHECK constraint failed: folder refused"));
    EXPECT_NE(s.sheet->result(), QDialog::Accepted);
    EXPECT_TRUE(s.ok()) << "OK again, for another try";
    EXPECT_TRUE(s.sheet->ButtonCancel->isEnabled());
    EXPECT_EQ(count(s.m.session().connection(), "SELECT count(*) FROM Book WHERE Name='Banque'"), 0);
}

TEST(WinAddFolder, TheFolderListFollowsTheSessionsNewsOfFolders)
{
    Sheet s;
    ArchiveSchema::Folder folder;
    folder.id = 6;
    folder.name = QStringLiteral("Banque");
    folder.typ = QStringLiteral("01");
    // Written straight through the archive layer, bypassing the window, so the list cannot know of
    // it yet.
    ASSERT_TRUE(commitRun(s.m.session().connection(), Book::addFolder(s.m.session().connection(), folder)).ok());
    ASSERT_LT(NavControls::navList(s.m).findRow(CellCode, "01"), 0) << "nothing told the window yet";

    // The signal alone updates both the list and the code-to-name map, synchronously, before the
    // next lines read them.
    emit s.m.session().foldersChanged();
    EXPECT_GE(NavControls::navList(s.m).findRow(CellCode, "01"), 0);
    EXPECT_EQ(s.m.navigation().Var_Book().value("01"), "Banque");
}

TEST(WinAddFolder, NoFreeCodeKeepsOkDisabled)
{
    Sheet s;
    QVector<ArchiveSchema::Folder> folders = ArchiveSchema::builtInFolders();
    // Sixty-four user folders with codes twoDigits(1) to twoDigits(64) leave no code for the sheet
    // to propose.
    for (int i = 1; i <= 64; ++i)
        folders.append({0, QStringLiteral("F%1").arg(i), Book::twoDigits(i), 0, false, 0});
    useFolders(s.m, folders);
    s.open();
    EXPECT_TRUE(s.sheet->FolderTyp.isEmpty());
    EXPECT_FALSE(s.ok());
    s.sheet->FieldName->setText("Something new");
    EXPECT_FALSE(s.ok());
    // Calling the save routine directly, past the disabled button, still adds nothing: 5 built-in
    // rows plus 64 make 69.
    s.sheet->SubAddFolder();
    EXPECT_EQ(count(s.m.session().connection(), "SELECT count(*) FROM Book"), 69) << "nothing added";
}

TEST(WinAddFolder, CancelOnTheFormPutsTheFolderPopUpBack)
{
    Sheet s;
    s.m.editor().SubPopupType();
    s.m.controls().MainPage->setValue(2);
    NavControls::clickShown(s.m, NavControls::navList(s.m).findRow(CellCode, "RE"));
    {
        // The add-folder row, as when the sheet was opened from the form.
        const QSignalBlocker quiet(s.m.controls().PopupType);
        s.m.controls().PopupType->setCurrentIndex(s.m.controls().PopupType->count() - 1);
    }
    s.sheet->ButtonCancel->click();
    // Cancel puts the popup back on the folder entry of the row selected in the list.
    EXPECT_EQ(s.m.controls().PopupType->currentData().toString(), "SelFolder|RE");
    EXPECT_EQ(count(s.m.session().connection(), "SELECT count(*) FROM Book"), 5);
}

TEST(WinAddFolder, ColourChooserMenu)
{
    Sheet s;
    s.sheet->FolderColor = 56;
    QStringList checked;
    // The zero timer fires inside the menu's own event loop, which CanvasColor_MouseDown runs
    // until the menu closes.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(s.sheet->MenuOpen);
        for (QAction *a : menu->actions())
            if (a->isChecked())
                checked << a->text();
        for (QAction *a : menu->actions())
            if (a->data().toString() == "HSV|147")
                a->trigger();
        menu->close();
    });
    EXPECT_FALSE(s.sheet->CanvasColor_MouseDown());
    // For colour 56 only one action is checked, with this caption.
    EXPECT_EQ(checked, QStringList({"Couleur  15"}));
    EXPECT_EQ(s.sheet->FolderColor, 147);
    EXPECT_FALSE(s.sheet->MenuOpen);

    // Dismissed: the colour stays.
    QTimer::singleShot(0, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
            menu->close();
    });
    s.sheet->CanvasColor_MouseDown();
    EXPECT_EQ(s.sheet->FolderColor, 147);
}

} // namespace

namespace {

TEST(WinAddFolder, Screenshot)
{
    Sheet s;
    s.sheet->FolderColor = 56;
    s.sheet->FieldName->setText("Factures");
    // The sheet is shown and events are processed so it is laid out and painted before grab().
    s.sheet->show();
    QApplication::processEvents();
    const QImage shot = s.sheet->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(580, 272));
    // "Factures" is a stored name, so the shot includes the error banner.
    EXPECT_TRUE(s.banner());
    TestWait::keepShot(shot, QStringLiteral("winaddfolder.png"));

    // The colour well and the folder picture show the chosen colour.
    const QColor chosen = Pictures::folderColor(56);
    ASSERT_GT(chosen.hsvSaturation(), 60);
    // A pixel counts as tinted when it is saturated enough and its hue lies within 25 degrees on
    // the colour wheel; for hues 350 and 10, d is 340 and min(340, 20) gives 20, which passes.
    const auto hueNear = [&](const QColor &c) {
        const int d = std::abs(c.hsvHue() - chosen.hsvHue());
        return c.hsvSaturation() > 40 && std::min(d, 360 - d) <= 25;
    };
    QWidget *well = s.sheet->CanvasColor;
    // The well is sampled 10 pixels left of its centre, at (width - 20) / 2, mapped into the
    // sheet's coordinates to read the grabbed image.
    const QPoint wellAt = well->mapTo(s.sheet.get(), QPoint((well->width() - 20) / 2, well->height() / 2));
    EXPECT_TRUE(hueNear(shot.pixelColor(wellAt))) << shot.pixelColor(wellAt).name().toStdString();
    QWidget *folder = s.sheet->CanvasFolder;
    int tinted = 0;
    for (int y = 0; y < folder->height(); ++y)
        for (int x = 0; x < folder->width(); ++x)
            tinted += hueNear(shot.pixelColor(folder->mapTo(s.sheet.get(), QPoint(x, y))));
    // More than a tenth of the folder picture's pixels must be near the chosen hue.
    EXPECT_GT(tinted, folder->width() * folder->height() / 10) << "the folder picture in the chosen colour";
}

} // namespace
