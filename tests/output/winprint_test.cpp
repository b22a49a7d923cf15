/*
 * Checks the print window and its helpers against a fake process runner. The print window offers
 * Print, which sends each page to lp, and Open, which hands each page to the default application;
 * the checks also cover its page setup, text layout and placement, the emptying of the temporary
 * folders, and the page-setup dialog's handling of a silent print server. WindowFixture adds a
 * WinPrint to the PrintAlone fixture, and each check drives that window through its Sub and Action
 * methods. The fixture's calls, callLines, opened and messages then show what the window asked
 * for, and closedAfterTheRun waits for a run to end.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include "app/cachescleanup.h"
#include "archive/worker.h"
#include "common/appwindows.h"
#include "common/silentprograms.h"
#include "common/testbytes.h"
#include "common/testwait.h"
#include "kit/menubutton.h"
#include "kit/languages.h"
#include "output/heldremoval.h"
#include "output/printfixture.h"
#include "mainwindow/mainmenu.h"
#include "output/winprint.h"
#include "kit/windowcontrols.h"
#include "output/outputcontroller.h"

namespace {

// The print window over the fixture's window, opened (not shown).
struct WindowFixture : PrintAlone
{
    // Owned by the fixture: deleted before each new opening and when the fixture goes.
    WinPrint *w = nullptr;

    // Also resets the page-setup ask hook, so a replaced dialog answer cannot reach a later check.
    ~WindowFixture()
    {
        delete w;
        WinPrint::setPageSetupAsk({});
    }
    // Any earlier window is deleted first, so each call gives a fresh window. The returned
    // reference lasts until the next open or the fixture's end.
    WinPrint &open()
    {
        delete w;
        w = new WinPrint(m.output());
        w->Event_Open();
        return *w;
    }
    // The run has handed its copies on and closed the window.
    bool closedAfterTheRun() const
    {
        // Waits for the Accepted result for up to 20 seconds. It gives false on timeout, so the
        // callers ASSERT on it before reading calls or messages.
        return QTest::qWaitFor([this] { return w->result() == QDialog::Accepted; }, 20000);
    }
    void storeSetup(const PrintJob::PageSetup &setup)
    {
        // The window reads this file on opening and again in SubReadPageSetup, so it must be
        // written before open() to count for the first read.
        TestBytes::writeFile(app + "/PrintSetup.plist", PrintJob::pageSetupText(setup).toUtf8());
    }
};

} // namespace

// Every case has 33 rows and only the first `selected` are selected. Open stays enabled up to 32
// selected and is disabled at 33. With no stored setup, Print is disabled in every case.
TEST(WinPrint, MessageAndOpenFollowTheNumberOfSelectedRows)
{
    const struct
    {
        int selected;
        const char *message;
        bool open;
    } cases[] = {
        {0, "Les 0 documents sélectionnés seront envoyés", true},
        {1, "Le document sélectionné sera envoyé à l'imprimante 'Tel Quel'", true},
        {2, "Les 2 documents sélectionnés seront envoyés", true},
        {32, "Les 32 documents sélectionnés", true},
        {33, "Les 33 documents sélectionnés", false},
    };
    for (const auto &c : cases) {
        WindowFixture f;
        for (int i = 0; i < 33; ++i) {
            f.m.controls().BVListItems->AddRow(QStringLiteral("IN"));
            f.m.controls().BVListItems->setSelected(i, i < c.selected);
        }
        WinPrint &w = f.open();
        // startsWith is used because the message goes on past the part that depends on the count.
        EXPECT_TRUE(w.LabelMsg->text().startsWith(QString::fromUtf8(c.message))) << c.selected;
        EXPECT_EQ(w.ButtonOpen->isEnabled(), c.open) << c.selected;
        EXPECT_FALSE(w.ButtonPrint->isEnabled()) << "no page setup: nothing to print on";
        EXPECT_EQ(w.ButtonSelectPrinter->text(), Languages::text(WinPrint::Cons_NoPrinter));
    }
    // Every "$$" of a text is replaced.
    EXPECT_EQ(Languages::fillEvery("$$ et $$", u"$$", "2"), "2 et 2");
}

// Each opening is modal and does not return until the window closes. closeWhenShown therefore
// queues a zero-delay timer before each opening; the timer runs inside the modal loop, records the
// first nine characters of the message and presses Escape.
TEST(WinPrint, TheToolbarAndTheFileMenuOpenItModallyAndEscapeClosesIt)
{
    PrintFixture f;
    f.m.output().SubConnectPrintShare();
    f.addSelectedRecords(2, page(TestBytes::pdf(), "application/pdf"));
    QStringList shown;
    const auto closeWhenShown = [&shown] {
        QTimer::singleShot(0, [&shown] {
            auto *w = qobject_cast<WinPrint *>(QApplication::activeModalWidget());
            // With no modal print window up, nothing is recorded, and the list check below fails.
            if (!w)
                return;
            shown << w->LabelMsg->text().left(9);
            QTest::keyClick(w, Qt::Key_Escape);
        });
    };
    closeWhenShown();
    emit f.m.controls().ButtonPrint->Action();
    closeWhenShown();
    EXPECT_TRUE(f.m.menu().choose(&f.m.widget(), QStringLiteral("FichierPrint")));
    EXPECT_EQ(shown, (QStringList{"Les 2 doc", "Les 2 doc"}));
    // The closed window no longer exists, so each opening builds a new one.
    EXPECT_EQ(appWindow<WinPrint>(), nullptr) << "a closed window is gone: the next opening makes it anew";
}

// The expected values show the rule. The message keeps at least 55 and the note at least 58. The
// note starts at 75 plus the message's excess, and shift is the sum of both excesses. For {80,
// 70}, the message excess is 25, so infoTop is 100; the note excess is 12, so shift is 37.
TEST(WinPrint, TextPlacesMakeRoomForWhatTheTextsNeed)
{
    const struct
    {
        int message, info;
        WinPrint::TextPlaces want;
    } cases[] = {
        {40, 50, {55, 75, 58, 0}},   // both fit their designed places
        {80, 50, {80, 100, 58, 25}}, // a longer message pushes the note down
        {55, 90, {55, 75, 90, 32}},
        {80, 70, {80, 100, 70, 37}},
    };
    for (const auto &c : cases) {
        const WinPrint::TextPlaces got = WinPrint::textPlaces(c.message, c.info);
        EXPECT_EQ(got.messageHeight, c.want.messageHeight) << c.message << " " << c.info;
        EXPECT_EQ(got.infoTop, c.want.infoTop) << c.message << " " << c.info;
        EXPECT_EQ(got.infoHeight, c.want.infoHeight) << c.message << " " << c.info;
        EXPECT_EQ(got.shift, c.want.shift) << c.message << " " << c.info;
    }
}

// Whatever the count, the bold message is shown whole above the note, and
// the controls below them stay clear of both.
TEST(WinPrint, TheMessageIsShownWholeAboveTheNote)
{
    // The three counts give the one-document, several-documents and too-many messages.
    for (const int selected : {1, 2, 33}) {
        WindowFixture f;
        for (int i = 0; i < selected; ++i) {
            f.m.controls().BVListItems->AddRow(QStringLiteral("IN"));
            f.m.controls().BVListItems->setSelected(i, true);
        }
        WinPrint &w = f.open();
        const QRect message = w.LabelMsg->geometry();
        const QRect info = w.LabelInfo->geometry();
        EXPECT_TRUE(w.LabelMsg->text().at(0).isUpper()) << selected;
        // heightForWidth gives the height the wrapped text needs at the label's width, so passing
        // means no line is cut off.
        EXPECT_GE(message.height(), w.LabelMsg->heightForWidth(message.width())) << selected;
        EXPECT_GE(info.height(), w.LabelInfo->heightForWidth(info.width())) << selected;
        EXPECT_GT(info.top(), message.bottom()) << selected;
        EXPECT_GT(w.LabelPrinter->y(), info.bottom()) << selected;
        EXPECT_LE(w.ButtonPrint->geometry().bottom(), w.height()) << selected;
        EXPECT_FALSE(w.LabelInfo->text().contains(QStringLiteral("Aperçu"))) << "no other platform's viewer";
        // Only the one-document case is saved as an image.
        if (selected == 1)
            TestWait::keepShot(w.grab().toImage(), QStringLiteral("winprint-one.png"));
    }
}

TEST(WinPrint, PlacedOverTheMainWindowAHundredAboveTheCentre)
{
    // Centred horizontally with integer halves, and a hundred above the vertical centre:
    // (1001-500)/2 = 250 and (675-275)/2-100 = 100.
    EXPECT_EQ(WinPrint::placement(QRect(0, 0, 1001, 675), QSize(500, 275)), QPoint(250, 100));
    // A window wider than the main window is not clamped, so the place can be negative: -50 and
    // -100.
    EXPECT_EQ(WinPrint::placement(QRect(0, 0, 400, 275), QSize(500, 275)), QPoint(-50, -100));
    // The main window's origin is added: 100+(900-500)/2 = 300 and 50+425/2-100 = 162.
    EXPECT_EQ(WinPrint::placement(QRect(100, 50, 900, 700), QSize(500, 275)), QPoint(300, 162));
}

TEST(WinPrint, ThePageSetupDecidesThePrinterAndPrint)
{
    WindowFixture f;
    f.storeSetup({"Office_Laser", "A4", "1", "1"});
    WinPrint &w = f.open();
    // The printer name is shown with its underscores as spaces.
    EXPECT_EQ(w.ButtonSelectPrinter->text(), "Office Laser");
    EXPECT_TRUE(w.ButtonPrint->isEnabled());

    // Cancelled: the file and the window stay as they were.
    WinPrint::setPageSetupAsk([] { return std::nullopt; });
    w.ButtonSelectPrinter_Action();
    EXPECT_EQ(w.ButtonSelectPrinter->text(), "Office Laser");
    EXPECT_TRUE(PrintFixture::bytesOf(f.app + "/PrintSetup.plist").contains("Office_Laser"));

    // Confirmed with another printer: the file is replaced.
    WinPrint::setPageSetupAsk([] { return PrintJob::PageSetup{"Lab_2", "Letter", "2", "0.9"}; });
    w.ButtonSelectPrinter_Action();
    EXPECT_EQ(w.ButtonSelectPrinter->text(), "Lab 2");
    const PrintJob::PageSetup stored =
        PrintJob::readPageSetup(QString::fromUtf8(PrintFixture::bytesOf(f.app + "/PrintSetup.plist")));
    EXPECT_EQ(stored.printer, "Lab_2");
    EXPECT_EQ(stored.scaling, "0.9");

    // A file without a printer value: no printer, Print disabled.
    f.storeSetup({"", "A4", "1", "1"});
    // Rereads the file the window had already read, without reopening the window.
    w.SubReadPageSetup();
    EXPECT_EQ(w.ButtonSelectPrinter->text(), Languages::text(WinPrint::Cons_NoPrinter));
    EXPECT_FALSE(w.ButtonPrint->isEnabled());
}

TEST(WinPrint, OpeningEmptiesThePrintFolderAndTheCheckBoxIsTheSetting)
{
    WindowFixture f;
    TestBytes::writeFile(f.print() + "/File_000001.pdf", "x");
    f.m.changeSettings([&](SettingsValues &s) { s.AutoFitToPrint = false; });
    WinPrint &w = f.open();
    // The emptying runs after Event_Open returns, so the check waits for it instead of looking at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return PrintFixture::namesIn(f.print()).isEmpty(); }, 20000));
    EXPECT_FALSE(w.CheckAutoFit->isChecked());
    w.CheckAutoFit->setChecked(true);
    // The check box writes the setting as soon as it changes, not on Print or Cancel.
    EXPECT_TRUE(f.m.settings().AutoFitToPrint);
    w.ButtonCancel_Action();
    EXPECT_TRUE(f.m.settings().AutoFitToPrint) << "Cancel does not undo the option";
}

TEST(WinPrint, PrintRunsLpOncePerPageWithTheStoredSetup)
{
    WindowFixture f;
    f.storeSetup({"Office_Laser", "A4", "2", "1"});
    const QByteArray pdf = TestBytes::pdf();
    f.addRecord({page(pdf, "application/pdf", "a.pdf"), page(pdf, "application/pdf")});
    f.addRecord({page(TestBytes::jpeg(), "image/jpeg")});
    f.addRecord({page(pdf, "application/pdf")});
    f.addRecord({page(pdf, "application/pdf")}); // not selected
    for (int r = 0; r < 3; ++r)
        f.m.controls().BVListItems->setSelected(r, true);
    WinPrint &w = f.open();

    w.SubPrint();
    ASSERT_TRUE(f.closedAfterTheRun());
    // The stored printer and paper become -d and media. The stored "2" appears as
    // orientation-requested=4. fitplot appears here, while the failure check, which unchecks auto
    // fit, has no fitplot.
    const QString options = "lp -d Office_Laser -o media=A4 -o orientation-requested=4 -o fitplot ";
    EXPECT_EQ(f.callLines(), (QStringList{options + "Print/File_000001.pdf", options + "Print/File_000002.pdf",
                                          options + "Print/File_000003.jpg", options + "Print/File_000004.pdf"}));
    EXPECT_TRUE(w.ProgressPrint->isVisibleTo(&w));
    // With three records the bar runs to 2 and ends there; the failure check shows two records
    // give no bar at all.
    EXPECT_EQ(w.ProgressPrint->maximum(), 2);
    EXPECT_EQ(w.ProgressPrint->value(), 2) << "the bar ends on the last record";
    EXPECT_FALSE(w.ButtonPrint->isEnabled());
    EXPECT_FALSE(w.ButtonOpen->isEnabled());
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(WinPrint, AFailedLpIsReportedWithItsOutput)
{
    WindowFixture f;
    f.storeSetup({"Gone", "", "", "1"});
    f.addSelectedRecords(2, page(TestBytes::pdf(), "application/pdf"));
    WinPrint &w = f.open();
    w.CheckAutoFit->setChecked(false);
    // Every lp call fails with exit code 1 and the given output.
    f.answer = [](const ProcessRunner::Call &) {
        return ProcessRunner::Result{true, 1, false, "lp: The printer or class does not exist.\n"};
    };
    w.SubPrint();
    ASSERT_TRUE(f.closedAfterTheRun());
    // An empty paper or orientation adds no -o option.
    EXPECT_EQ(f.callLines().first(), "lp -d Gone Print/File_000001.pdf");
    EXPECT_FALSE(w.ProgressPrint->isVisibleTo(&w)) << "two records: no bar";
    ASSERT_EQ(f.messages.size(), 1);
    // Each page's failure is one line: file name, ": " and lp's output without its newline. The
    // lines are joined with "\r" into a single warning.
    EXPECT_EQ(f.messages.first(), "Warning|" + Languages::text(Languages::Cons_Error)
                                      + "|File_000001.pdf: lp: The printer or class does not exist.\r"
                                        "File_000002.pdf: lp: The printer or class does not exist.");
}

// The setup is removed after opening, so SubPrint reads it again. With none, the window is
// accepted without writing copies or calling lp.
TEST(WinPrint, PrintDoesNothingWhenThePageSetupWentAway)
{
    WindowFixture f;
    f.storeSetup({"Office_Laser", "A4", "1", "1"});
    f.addSelectedRecords(1, page(TestBytes::pdf(), "application/pdf"));
    WinPrint &w = f.open();
    QFile::remove(f.app + "/PrintSetup.plist");
    w.SubPrint();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(f.calls.isEmpty());
    EXPECT_TRUE(PrintFixture::namesIn(f.print()).isEmpty());
}

TEST(WinPrint, ACopyThatCannotBeWrittenKeepsTheWindowOpen)
{
    WindowFixture f;
    f.storeSetup({"Office_Laser", "A4", "1", "1"});
    f.addSelectedRecords(1, page(TestBytes::pdf(), "application/pdf"));
    WinPrint &w = f.open();
    // Once the opening's emptying has made the folder again.
    ASSERT_TRUE(QTest::qWaitFor([] { return Worker::running() == 0; }, 20000));
    QDir(f.print()).removeRecursively();
    w.SubPrint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.messages.isEmpty(); }, 20000));
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_TRUE(f.calls.isEmpty());
    ASSERT_EQ(f.messages.size(), 1);
    // A failed copy gives one error message, leaves the window open and calls nothing.
    EXPECT_TRUE(f.messages.first().startsWith("Error|DestDoesNotExistError|")) << f.messages.first().toStdString();
}

// Open keeps a page's own file name and gives a repeat the page number as a suffix. An unnamed
// page is called File_ with its page number. The extension follows the MIME type, so the JPEG
// bytes marked image/png get .png.
TEST(WinPrint, OpenHandsEachCopyToTheDefaultApplication)
{
    WindowFixture f;
    const QByteArray pdf = TestBytes::pdf();
    f.addRecord({page(pdf, "application/pdf", "scan.pdf"), page(pdf, "application/pdf", "scan.pdf")});
    f.addRecord({page(TestBytes::jpeg(), "image/png")});
    f.selectAll();
    WinPrint &w = f.open();
    w.SubOpenDoc();
    ASSERT_TRUE(f.closedAfterTheRun());
    QStringList names;
    for (const QString &path : f.opened)
        names << QDir(f.caches).relativeFilePath(path);
    EXPECT_EQ(names, (QStringList{"Print/scan.pdf", "Print/scan_000002.pdf", "Print/File_000003.png"}));
}

// The earlier copies may be large: the opening lets go of them off the
// window's thread, and a print asked meanwhile writes its copies only once
// they are gone.
TEST(WinPrint, TheOpeningLetsGoOfTheEarlierCopiesOffTheWindowsThread)
{
    WindowFixture f;
    f.storeSetup({"Office_Laser", "A4", "1", "1"});
    // Made once: a PDF made a second later carries another creation date.
    const QByteArray stored = TestBytes::pdf();
    f.addSelectedRecords(1, page(stored, "application/pdf"));
    const QString earlier = f.print() + "/File_000001.pdf";
    TestBytes::writeFile(earlier, "earlier");
    // The removal of the earlier copy is held at the gate until gate.open(). The gate notes
    // whether the removal reached it off the window's thread or on it.
    HeldRemoval removal(earlier, [] { return Worker::running() == 0; });
    HeldStep &gate = removal.gate;
    // The ticker counts timer events on the window's thread, which shows the window keeps handling
    // events while the removal is held.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);

    WinPrint &w = f.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached() > 0 || gate.onWindow(); }, 20000));
    ASSERT_FALSE(gate.onWindow()) << "the earlier copies were removed on the window's thread";
    w.SubPrint();
    const int held = ticks;
    // Three more ticks after SubPrint show the event loop was not blocked. The earlier bytes still
    // in place show that no copy was written during the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= held + 3; }, 10000));
    EXPECT_EQ(PrintFixture::bytesOf(earlier), "earlier") << "a copy was written before the earlier ones were gone";

    gate.open();
    ASSERT_TRUE(f.closedAfterTheRun());
    ASSERT_EQ(f.callLines().size(), 1);
    EXPECT_TRUE(f.callLines().first().endsWith(" Print/File_000001.pdf")) << f.callLines().first().toStdString();
    // Once the gate opens, the run writes the new copy over the earlier one and sends it.
    EXPECT_EQ(PrintFixture::bytesOf(earlier), stored);
    EXPECT_EQ(removal.onWindow(), 0) << "an earlier copy was removed on the window's thread";
    EXPECT_TRUE(f.messages.isEmpty());
}

// SubDelPrint makes the print folder when it is missing. Otherwise it empties it, takes each
// subfolder as one entry and never follows a link.
TEST(TemporaryFolders, MadeWhenMissingEmptiedOtherwiseNeverThroughALink)
{
    PrintAlone f;
    QDir(f.print()).removeRecursively();
    f.m.output().SubDelPrint();
    EXPECT_TRUE(QFileInfo(f.print()).isDir());

    // Entries go, folders as one entry; the folder itself stays.
    TestBytes::writeFile(f.print() + "/a.pdf", "x");
    QDir().mkpath(f.print() + "/sub/deeper");
    f.m.output().SubDelPrint();
    EXPECT_TRUE(PrintFixture::namesIn(f.print()).isEmpty());

    // A link in the folder's place, or in it, is removed; what it points at stays.
    const QString outside = f.dir.filePath("outside");
    QDir().mkpath(outside);
    TestBytes::writeFile(outside + "/keep.txt", "keep");
    const QString drag = f.caches + "/Brovik Export";
    ASSERT_TRUE(QFile::link(outside, drag));
    ASSERT_TRUE(QFile::link(outside, f.print() + "/link"));
    // The drag-out's folder is emptied by the same rule.
    CachesCleanup::emptyOrMakeFolder(drag);
    f.m.output().SubDelPrint();
    EXPECT_TRUE(QFileInfo(drag).isDir());
    EXPECT_FALSE(QFileInfo(drag).isSymLink());
    EXPECT_TRUE(PrintFixture::namesIn(f.print()).isEmpty());
    EXPECT_EQ(PrintFixture::namesIn(outside), QStringList{"keep.txt"});

    // An ordinary file named "Print" is taken as the folder: left alone.
    QDir(f.print()).removeRecursively();
    // A plain file where the folder should be is taken as the folder and left untouched.
    TestBytes::writeFile(f.print(), "plain");
    f.m.output().SubDelPrint();
    EXPECT_EQ(PrintFixture::bytesOf(f.print()), "plain");
}

// lp runs off the window's thread, each page within its limit: a print
// server that never answers stops the run at the first page, and the user
// is told so with the program's name; the pages after it are not sent.
TEST(WinPrint, APrintServerThatNeverAnswersStopsLpAndSaysSo)
{
    WindowFixture f;
    f.storeSetup({"Office_Laser", "A4", "1", "1"});
    f.addSelectedRecords(2, page(TestBytes::pdf(), "application/pdf"));
    WinPrint &w = f.open();
    // Every call stops at its limit, as from a server that never answers.
    f.answer = [](const ProcessRunner::Call &) { return stoppedAtItsLimit(); };
    w.SubPrint();
    // SubPrint returns before lp's limit runs out, so no message is there yet.
    EXPECT_TRUE(f.messages.isEmpty()) << "the call returns at once";
    ASSERT_TRUE(f.closedAfterTheRun());
    ASSERT_EQ(f.calls.size(), 1) << "no page sent after the server's silence";
    EXPECT_EQ(f.calls.first().program, "lp");
    ASSERT_EQ(f.messages.size(), 1);
    // The first page is reported with serverSilent for lp. The unsent second page is reported with
    // Cons_NotSent. These lines use " : " as the separator.
    EXPECT_EQ(f.messages.first(), "Warning|" + Languages::text(Languages::Cons_Error) + "|File_000001.pdf : "
                                      + PrintSystem::serverSilent("lp") + "\rFile_000002.pdf : "
                                      + Languages::text(PrintSystem::Cons_NotSent));
}

// The page-setup dialog shows at once and asks the print system aside; a
// server that never answers is told with the program's name, the lists
// filled with what did answer.
TEST(PageSetupDialog, APrintServerThatNeverAnswersIsToldAndTheDialogShowsAtOnce)
{
    const struct
    {
        const char *name;
        QStringList silent;
        const char *printer; // what lpstat answers, when it answers
        const char *problem; // the program told
        int printers;
    } cases[] = {
        {"lpstat silent", {"lpstat", "lpoptions"}, "", "lpstat", 0},
        {"lpoptions silent", {"lpoptions"}, "Office_Laser\n", "lpoptions", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A silent program stops at its limit. Any other program answers with success and the
        // case's printer text.
        ProcessRunner::setFake([&c](const ProcessRunner::Call &call) {
            if (c.silent.contains(call.program))
                return stoppedAtItsLimit();
            return ProcessRunner::Result{true, 0, false, QString::fromLatin1(c.printer)};
        });
        // Put back at the end of each case, even when an ASSERT leaves the case early.
        const auto realRunner = qScopeGuard([] { ProcessRunner::setFake({}); });
        PageSetupDialog dialog;
        // The dialog shows Looking with OK disabled before any program has answered.
        EXPECT_EQ(dialog.LabelProblem->text(), Languages::text(PrintSystem::Cons_Looking));
        EXPECT_FALSE(dialog.ButtonOK->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return dialog.LabelProblem->text() != Languages::text(PrintSystem::Cons_Looking); }, 20000));
        // When both programs are silent, lpstat is the one named.
        EXPECT_EQ(dialog.LabelProblem->text(), PrintSystem::serverSilent(c.problem));
        EXPECT_EQ(dialog.PopupPrinter->count(), c.printers);
        // OK is enabled only when lpstat listed at least one printer.
        EXPECT_EQ(dialog.ButtonOK->isEnabled(), c.printers > 0);
        EXPECT_EQ(dialog.PopupPaper->currentText(), PrintSystem::commonPapers().standard);
    }
}
