/*
 * Checks the export window that writes the selected records' pages to a folder. It opens through
 * the output controller over a fixture archive, showing default options, the folder and file-name
 * choices, and a live example of the name pattern. On export it writes each selected record's
 * pages, either into per-type sub-folders or into the chosen folder itself, then text and HTML
 * summaries, and finally switches to a done page and shrinks. ExportMain drives a real main window
 * with a scripted folder dialog and logged messages. HeldReads holds the reading of page bytes so
 * a test can act in the middle of a run.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/appwindows.h"
#include "common/heldreads.h"
#include "common/windowstate.h"
#include "common/desktopcalls.h"
#include "archive/archivesession.h"
#include "common/testsql.h"
#include "doclist/bvlistbox.h"
#include "exportfixture.h"
#include "kit/bvmsg.h"
#include "kit/canvas.h"
#include "common/listwait.h"
#include "common/testwindow.h"
#include "common/messagelog.h"
#include <QMainWindow>
#include "output/winexport.h"
#include "platform/dialogs.h"
#include "platform/processrunner.h"
#include "doclist/doclistcontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"
#include "output/outputcontroller.h"
#include "app/appcontroller.h"

using namespace ExportFixture;

namespace {

// A main window on a fixture archive: the list filled from it, captions and
// folder names set, dialogs and messages scripted.
struct ExportMain
{
    // The fixture archive; records are added to it before load reads them into the list.
    Archive a;
    TestWindow m;
    QTemporaryDir out;
    QString chosen;                 // what the folder dialog answers ("" cancels)
    MessageLog messages;            // replies "yes" to every question, or its answer

    ExportMain()
    {
        // By default the folder dialog answers with the temporary output folder.
        chosen = out.path();
        // Only a folder dialog is expected. An empty chosen path gives an empty list, which the
        // window treats as a cancel.
        Dialogs::setScript([this](const Dialogs::Request &r) {
            EXPECT_EQ(r.kind, Dialogs::Kind::Folder);
            return chosen.isEmpty() ? QStringList() : QStringList{chosen};
        });
        open();
    }
    ~ExportMain()
    {
        Dialogs::setScript({});
    }

    void open()
    {
        // Points the session's connection at the fixture archive before connecting, so the list
        // reads its records.
        TestSql::setFile(m.session().connection(), a.file());
        ASSERT_TRUE(TestSql::connect(m.session().connection()));
        // These captions appear in the file-name radio texts, the pattern example and the
        // summaries' header line.
        useCaptions(m, {{Labels::Company, "Fournisseur"},
                        {Labels::Reference, "Libellé"},
                        {Labels::Category, "Catégorie"},
                        {Labels::Date, "Date"},
                        {Labels::Date2, "Date 2"}});
        // Two types: IN filed under Factures and RE under Reçus. The per-type folder option uses
        // these names as sub-folders.
        useFolders(m, {{1, "Factures", "IN", 0, true, 0}, {2, "Reçus", "RE", 0, true, 20}});
    }

    void load()
    {
        // Connects and reads the list, then waits until it is filled; call this after the records
        // are added.
        m.docList().SubConnectDocList();
        m.docList().SubReadItem();
        ASSERT_TRUE(waitForList(m));
    }
    // Clears every row, then selects each row whose cell 20 equals one of the ids; ids not in the
    // list select nothing.
    void select(std::initializer_list<qint64> ids)
    {
        for (qint64 r = 0; r < m.controls().BVListItems->ListCount(); ++r)
            m.controls().BVListItems->setSelected(r, false);
        for (qint64 id : ids)
            for (qint64 r = 0; r < m.controls().BVListItems->ListCount(); ++r)
                if (m.controls().BVListItems->Cell(r, 20) == QString::number(id))
                    m.controls().BVListItems->setSelected(r, true);
    }
    // Returns -1 when no row holds the id. Tests look rows up because the list order need not
    // follow the insertion order.
    qint64 rowOf(qint64 id)
    {
        for (qint64 r = 0; r < m.controls().BVListItems->ListCount(); ++r)
            if (m.controls().BVListItems->Cell(r, 20) == QString::number(id))
                return r;
        return -1;
    }

    // Opens the window through the main window's entry, runs `act` on it
    // once it is shown, and returns when the window has closed.
    void openAndRun(const std::function<void(WinExport &)> &act, bool withinMain = true)
    {
        // SubExport returns only once the window has closed, so act is queued on a zero timer and
        // runs inside that wait.
        bool acted = false;
        QTimer::singleShot(0, &m.widget(), [&] {
            WinExport *w = appWindow<WinExport>();
            ASSERT_NE(w, nullptr);
            acted = true;
            act(*w);
            // If act left the window open, Cancel closes it so that SubExport can return.
            if (WinExport *open = appWindow<WinExport>(); open && open->isVisible())
                open->ButtonCancel->click();
        });
        m.output().SubExport(withinMain);
        EXPECT_TRUE(acted);
        EXPECT_EQ(appWindow<WinExport>(), nullptr) << "the window is gone once closed";
    }

    static bool waitUntilIdle(WinExport &w)
    {
        // True once the run has stopped; false after ten seconds.
        return QTest::qWaitFor([&w] { return !w.running(); }, 10000);
    }

    // Exports into the chosen folder itself, the run's first read of a
    // page's bytes held by `reads` (made before the run opens its archive)
    // until they open; true once a read waits there, or the run ended.
    // A read on the window's thread never waits.
    static bool exportHeld(WinExport &w, HeldReads &reads)
    {
        reads.hold(true);
        w.RadioFolder[1]->click();
        w.ButtonExport->click();
        return QTest::qWaitFor([&] { return reads.reached() > 0 || !w.running(); }, 10000);
    }
};

// What every held read of the export waits in: the statement that reads a
// page's bytes.
constexpr auto PageRead = "SELECT Image FROM Scan";

// One record of `pages` PDF pages. Under the company option its files are named Garage_00001.pdf,
// Garage_00002.pdf and so on.
Record garage(int pages)
{
    Record r;
    r.company = "Garage";
    r.reference = "F12";
    r.pages = pdfPages(pages);
    return r;
}

} // namespace

TEST(WinExport, OpensWithTheDefaultsTheCaptionsAndThePatternExample)
{
    ExportMain e;
    e.m.changeSettings([&](SettingsValues &s) { s.ExportFormat = "myExport-#SU-#RF-"; });
    // The window is built directly on the controller; Event_Open then sets the defaults and the
    // size.
    WinExport w(e.m.output(), true);
    e.m.shell().showActive(true);
    w.Event_Open();
    EXPECT_EQ(w.windowTitle(), "Exporter");
    EXPECT_EQ(w.size(), QSize(540, 540));
    EXPECT_FALSE(e.m.shell().activeLook()) << "the main window looks inactive under the export window";
    EXPECT_TRUE(w.RadioFolder[0]->isChecked());
    EXPECT_TRUE(w.RadioFileName[0]->isChecked());
    EXPECT_TRUE(w.CheckEraseFile->isChecked());
    EXPECT_EQ(w.RadioFileName[0]->text(), "Fournisseur 1-n");
    EXPECT_EQ(w.RadioFileName[1]->text(), "Libellé 1-n");
    EXPECT_EQ(w.FieldFileNamePerso->text(), "myExport-#SU-#RF-");
    EXPECT_FALSE(w.FieldFileNamePerso->isEnabled());
    // The example fills #SU and #RF from the captions, then appends the five-digit number 00001
    // and ".pdf".
    EXPECT_EQ(w.LabelExamplePerso->text(), "(myExport-Fournisseur-Libellé-00001.pdf)");
    EXPECT_TRUE(w.ButtonExport->isEnabled());
    EXPECT_TRUE(w.ProgressExport->isHidden());
    // Page 0 is the options page; page 1 is the done page.
    EXPECT_EQ(w.PagePanel1->Value(), 0);
    w.ButtonCancel->click();
    EXPECT_TRUE(e.m.shell().activeLook());
}

// A long pattern's example keeps to its label: the middle gives way, its
// start and its number stay, the whole example is the label's tip.
TEST(WinExport, ALongExampleIsElidedWithinItsLabel)
{
    ExportMain e;
    WinExport w(e.m.output(), true);
    w.Event_Open();
    // Radio 4 is the pattern option, which enables the field.
    w.RadioFileName[4]->click();
    w.FieldFileNamePerso->setText(QStringLiteral("Archives-de-la-maison-#SU-#RF-#FN-#FO-#DD-#MM-#YYYY-importants-"));
    const QString shown = w.LabelExamplePerso->text();
    const QString whole = w.LabelExamplePerso->toolTip();
    EXPECT_TRUE(whole.startsWith(QStringLiteral("(Archives-de-la-maison-Fournisseur-Libellé-"))) << whole.toStdString();
    EXPECT_TRUE(whole.endsWith(QStringLiteral("importants-00001.pdf)"))) << whole.toStdString();
    EXPECT_LE(QFontMetrics(w.LabelExamplePerso->font()).horizontalAdvance(shown), w.LabelExamplePerso->width());
    // U+2026 is the ellipsis put where the middle of the text gives way.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("(Archives"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("00001.pdf)"))) << shown.toStdString();
    EXPECT_LE(w.LabelExamplePerso->geometry().right(), w.GroupFile->contentsRect().right());
}

TEST(WinExport, ExportNeedsANonBlankPatternOnlyUnderThePatternOption)
{
    ExportMain e;
    e.m.changeSettings([&](SettingsValues &s) { s.ExportFormat = ""; });
    WinExport w(e.m.output(), true);
    w.Event_Open();
    w.show();
    // An empty pattern still gives an example: an underscore, then the number.
    EXPECT_EQ(w.LabelExamplePerso->text(), "(_00001.pdf)");
    EXPECT_TRUE(w.ButtonExport->isEnabled());  // the company option needs no pattern

    w.RadioFileName[4]->click();
    EXPECT_TRUE(w.FieldFileNamePerso->isEnabled());
    EXPECT_FALSE(w.ButtonExport->isEnabled());
    // Blanks alone keep Export off. A visible character turns it on, and the example keeps the
    // blanks as typed.
    QTest::keyClicks(w.FieldFileNamePerso, "   ");
    EXPECT_FALSE(w.ButtonExport->isEnabled());
    QTest::keyClicks(w.FieldFileNamePerso, "a");
    EXPECT_TRUE(w.ButtonExport->isEnabled());
    EXPECT_EQ(w.LabelExamplePerso->text(), "(   a00001.pdf)");
    w.FieldFileNamePerso->clear();
    EXPECT_FALSE(w.ButtonExport->isEnabled());

    w.RadioFileName[1]->click();
    EXPECT_FALSE(w.FieldFileNamePerso->isEnabled());
    EXPECT_TRUE(w.ButtonExport->isEnabled());
    EXPECT_EQ(w.LabelExamplePerso->text(), "(_00001.pdf)");  // choosing an option leaves it
}

TEST(WinExport, ThePatternFieldRefusesTenTypedCharacters)
{
    ExportMain e;
    e.m.changeSettings([&](SettingsValues &s) { s.ExportFormat = ""; });
    WinExport w(e.m.output(), true);
    w.Event_Open();
    w.show();
    w.RadioFileName[4]->click();
    // All ten characters between "a" and "b" are refused, leaving "ab".
    QTest::keyClicks(w.FieldFileNamePerso, QString::fromUtf8("a/\\|:;,$*+°b"));
    EXPECT_EQ(w.FieldFileNamePerso->text(), "ab");
    // Dash, underscore, hash, dot and letters are accepted.
    QTest::keyClicks(w.FieldFileNamePerso, "-_#.Z");
    EXPECT_EQ(w.FieldFileNamePerso->text(), "ab-_#.Z");
}

TEST(WinExport, PlacementOverTheMainWindow)
{
    // The expected points fit x = (2·left + width − 540)/2 and y = (2·top + height − 540 − 100)/2.
    // For the first case that gives (200+556)/2 = 378 and (200+140−100)/2 = 120; in the last case
    // x = −19/2 = −9.
    EXPECT_EQ(WinExport::placement(QRect(100, 100, 1096, 680), QSize(540, 540)), QPoint(378, 120));
    // Each whole sum truncates toward zero, on either side of it.
    EXPECT_EQ(WinExport::placement(QRect(0, 0, 541, 441), QSize(540, 540)), QPoint(0, -99));
    EXPECT_EQ(WinExport::placement(QRect(10, 0, 539, 641), QSize(540, 540)), QPoint(9, 0));
    EXPECT_EQ(WinExport::placement(QRect(-10, 0, 541, 540), QSize(540, 540)), QPoint(-9, -50));
}

TEST(WinExport, DeclinedFolderOrCancelLeavesThePatternSettingAlone)
{
    ExportMain e;
    e.load();
    e.m.changeSettings([&](SettingsValues &s) { s.ExportFormat = "keep"; });
    // An empty choice makes the folder dialog cancel.
    e.chosen.clear();
    e.openAndRun([](WinExport &w) {
        w.RadioFileName[4]->click();
        w.FieldFileNamePerso->setText("edited");
        w.ButtonExport->click();  // the folder dialog is cancelled
        EXPECT_FALSE(w.running());
        EXPECT_TRUE(w.GroupFile->isEnabled());
        EXPECT_TRUE(w.ButtonExport->isEnabled());
        EXPECT_EQ(w.PagePanel1->Value(), 0);
    });
    // The run never started, so the edited pattern is not stored.
    EXPECT_EQ(e.m.settings().ExportFormat, "keep");
    EXPECT_TRUE(filesUnder(e.out.path()).isEmpty());

    // Reopened: the defaults again, only the pattern carried over.
    e.openAndRun([](WinExport &w) {
        EXPECT_TRUE(w.RadioFileName[0]->isChecked());
        EXPECT_TRUE(w.RadioFolder[0]->isChecked());
        EXPECT_TRUE(w.CheckEraseFile->isChecked());
        EXPECT_EQ(w.FieldFileNamePerso->text(), "keep");
    });
}

TEST(WinExport, ExportsTheSelectionWithSummariesAndShrinksToTheDonePage)
{
    ExportMain e;
    Record second = garage(1);
    second.company = "Pharmacie";
    second.typ = "RE";
    second.itemDate = "2023-03-04";
    const qint64 first = e.a.add(garage(2));
    const qint64 unselected = e.a.add(garage(1));
    const qint64 other = e.a.add(second);
    e.load();
    // The middle record stays unselected and must produce no files.
    e.select({first, other});
    e.m.changeSettings([&](SettingsValues &s) { s.ExportFormat = "old"; });

    DesktopCalls desktop;
    e.openAndRun([&](WinExport &w) {
        // Typed while the company option is still chosen; the pattern is stored once the export
        // runs anyway.
        w.FieldFileNamePerso->setText("stored even under the company option");
        w.ButtonExport->click();
        EXPECT_FALSE(w.GroupFolder->isEnabled());
        EXPECT_FALSE(w.ButtonExport->isEnabled());
        EXPECT_FALSE(w.ProgressExport->isHidden());
        // The progress maximum is the number of selected records, two, not the three pages.
        EXPECT_EQ(w.ProgressExport->maximum(), 2);
        ASSERT_TRUE(QTest::qWaitFor([&w] { return w.PagePanel1->Value() == 1; }, 10000));
        EXPECT_EQ(w.CopyPath, e.out.path());
        EXPECT_EQ(w.LabelInfo->text(), "L'exportation de vos données est terminée.");
        EXPECT_EQ(w.ProgressExport->value(), 2);
        // FileName maps each exported row to its comma-joined file names.
        EXPECT_EQ(w.FileName.value(e.rowOf(first)), "Garage_00001.pdf, Garage_00002.pdf");
        EXPECT_EQ(w.FileName.value(e.rowOf(other)), "Pharmacie_00001.pdf");
        EXPECT_FALSE(w.FileName.contains(e.rowOf(unselected)));

        // Six firings of the shrinking timer, then it stops at 320.
        QVector<int> heights;
        // Each call lowers the height by 40 from 540 until it stops at 320; the limit of ten calls
        // ends the loop if the timer does not stop.
        while (w.TimerWinSize->isActive() && heights.size() < 10) {
            w.TimerWinSize_Action();
            heights.append(w.height());
        }
        EXPECT_EQ(heights, (QVector<int>{500, 460, 420, 380, 340, 320}));
        EXPECT_FALSE(w.TimerWinSize->isActive());
        // At the final height, OK and the folder button both sit at y 280.
        EXPECT_EQ(w.ButtonOK->mapTo(&w, QPoint(0, 0)).y(), 280);
        EXPECT_EQ(w.ButtonFinder->mapTo(&w, QPoint(0, 0)).y(), 280);
        w.ButtonFinder->click();
    });
    EXPECT_EQ(desktop.opened, QStringList{"xdg-open " + e.out.path()});
    EXPECT_EQ(e.m.settings().ExportFormat, "stored even under the company option");
    EXPECT_TRUE(e.messages.shown.isEmpty());

    const auto files = filesUnder(e.out.path());
    // The default folder option files each record under its type's sub-folder, with both summaries
    // at the top.
    EXPECT_EQ(files.keys(), (QStringList{"Factures/Garage_00001.pdf", "Factures/Garage_00002.pdf",
                                         "KartovexExport.html", "KartovexExport.txt", "Reçus/Pharmacie_00001.pdf"}));
    const QString text = QString::fromUtf8(files.value("KartovexExport.txt"));
    // One header line, then one line for each selected record.
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Type de documents\tFournisseur\tLibellé\tCatégorie\tDate\tDate 2\t"));
    // In list order, each with its sub-folder and its files.
    const bool firstOnTop = e.rowOf(first) < e.rowOf(other);
    const QString garageLine = lines[firstOnTop ? 1 : 2];
    EXPECT_TRUE(garageLine.startsWith("IN\tGarage\tF12\t"));
    EXPECT_TRUE(garageLine.endsWith("\tFactures\tGarage_00001.pdf, Garage_00002.pdf"));
    EXPECT_TRUE(lines[firstOnTop ? 2 : 1].endsWith("\tReçus\tPharmacie_00001.pdf"));
    EXPECT_TRUE(files.value("KartovexExport.html").contains("<td>Garage_00001.pdf, Garage_00002.pdf</td>"));
}

TEST(WinExport, AnsweringNoToTheReplaceQuestionStopsWithoutSummaries)
{
    ExportMain e;
    const qint64 id = e.a.add(garage(2));
    e.load();
    e.select({id});
    // A file already stands at the second page's name.
    writeFile(QDir(e.out.path()).filePath("Garage_00002.pdf"), "earlier");
    e.messages.answer = "no";
    e.openAndRun([&](WinExport &w) {
        w.RadioFolder[1]->click();
        // With replacing not preset, that file raises the question, and the "no" answer stops the
        // run.
        w.CheckEraseFile->setChecked(false);
        w.ButtonExport->click();
        ASSERT_TRUE(ExportMain::waitUntilIdle(w));
        EXPECT_EQ(w.PagePanel1->Value(), 0);
        EXPECT_TRUE(w.GroupFolder->isEnabled());
        EXPECT_TRUE(w.GroupFile->isEnabled());
        EXPECT_TRUE(w.ButtonExport->isEnabled());
        EXPECT_TRUE(w.ProgressExport->isHidden());
        EXPECT_TRUE(w.CopyPath.isEmpty());
    });
    ASSERT_EQ(e.messages.shown.size(), 1);
    EXPECT_EQ(e.messages.shown[0].operation, "Ask");
    EXPECT_EQ(e.messages.shown[0].title, Languages::text(WinExport::Cons_EraseConfirm));
    // The question names the file it would replace.
    EXPECT_EQ(e.messages.shown[0].text, "Garage_00002.pdf");
    // The first file stays, the one in place is untouched, no summaries.
    EXPECT_EQ(filesUnder(e.out.path()).keys(), (QStringList{"Garage_00001.pdf", "Garage_00002.pdf"}));
    EXPECT_EQ(readFile(QDir(e.out.path()).filePath("Garage_00002.pdf")), "earlier");
}

TEST(WinExport, AFailedWriteIsShownWithTheFileAndNothingIsClaimed)
{
    ExportMain e;
    const qint64 id = e.a.add(garage(3));
    e.load();
    e.select({id});
    // The second page's file cannot be written: a folder that holds a file
    // stands at its name, and the run can neither replace it nor write
    // through it.
    const QString second = QDir(e.out.path()).filePath("Garage_00002.pdf");
    ASSERT_TRUE(QDir().mkpath(second));
    writeFile(QDir(second).filePath("kept"), "kept");
    e.openAndRun([&](WinExport &w) {
        w.RadioFolder[1]->click();
        w.ButtonExport->click();
        ASSERT_TRUE(ExportMain::waitUntilIdle(w));
        EXPECT_EQ(w.PagePanel1->Value(), 0);
        EXPECT_TRUE(w.ButtonExport->isEnabled());
        EXPECT_TRUE(w.GroupFile->isEnabled());
        EXPECT_TRUE(w.ProgressExport->isHidden());
        EXPECT_TRUE(w.CopyPath.isEmpty());
        EXPECT_NE(w.LabelInfo->text(), Languages::text(WinExport::Cons_ExportDone));
    });
    ASSERT_EQ(e.messages.shown.size(), 1);
    EXPECT_EQ(e.messages.shown[0].operation, "Error");
    // The error shows the native path followed by the system's text for an existing file.
    EXPECT_EQ(e.messages.shown[0].text, QDir::toNativeSeparators(second) + ": " + qt_error_string(EEXIST));
    EXPECT_EQ(filesUnder(e.out.path()).keys(), (QStringList{"Garage_00001.pdf", "Garage_00002.pdf/kept"}));
}

TEST(WinExport, ASummaryThatCannotBeWrittenIsShownAndTheDonePageNotReached)
{
    ExportMain e;
    const qint64 id = e.a.add(garage(1));
    e.load();
    e.select({id});
    // A folder at the text summary's name makes its write fail.
    ASSERT_TRUE(QDir(e.out.path()).mkdir("KartovexExport.txt"));
    e.openAndRun([&](WinExport &w) {
        w.ButtonExport->click();
        ASSERT_TRUE(ExportMain::waitUntilIdle(w));
        EXPECT_EQ(w.PagePanel1->Value(), 0);
        EXPECT_TRUE(w.ButtonExport->isEnabled());
        EXPECT_TRUE(w.CopyPath.isEmpty());
    });
    ASSERT_EQ(e.messages.shown.size(), 1);
    EXPECT_EQ(e.messages.shown[0].operation, "Error");
    EXPECT_TRUE(e.messages.shown[0].text.startsWith(QDir::toNativeSeparators(QDir(e.out.path()).filePath("KartovexExport.txt"))));
    // Once the text summary fails, the HTML summary is not written.
    EXPECT_FALSE(QFileInfo::exists(QDir(e.out.path()).filePath("KartovexExport.html")));
}

TEST(WinExport, EscapeDuringTheRunStopsItBetweenTwoPages)
{
    ExportMain e;
    const qint64 id = e.a.add(garage(3));
    e.load();
    e.select({id});
    bool stillOpen = false;
    // Every page read waits at the statement that reads a page's bytes until the hold opens.
    HeldReads reads(PageRead);
    e.openAndRun([&](WinExport &w) {
        // Whatever the assertions do, the held read is opened and the run drained before the
        // window goes.
        const auto release = qScopeGuard([&] {
            reads.open();
            ExportMain::waitUntilIdle(w);
        });
        ASSERT_TRUE(ExportMain::exportHeld(w, reads));
        QTest::keyClick(&w, Qt::Key_Escape);  // pressed while the first page is read and written
        reads.open();
        ASSERT_TRUE(ExportMain::waitUntilIdle(w));
        stillOpen = w.isVisible();
        EXPECT_EQ(w.PagePanel1->Value(), 0);
        EXPECT_TRUE(w.ButtonExport->isEnabled());
        // The page in progress is finished, so only the first file is written before the stop.
        EXPECT_EQ(w.FileName.value(e.rowOf(id)), "Garage_00001.pdf");
    });
    // Escape stops the run but leaves the window open.
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(e.messages.shown.isEmpty());
    EXPECT_EQ(filesUnder(e.out.path()).keys(), QStringList{"Garage_00001.pdf"});
}

TEST(WinExport, WithoutASelectionOnlyTheSummariesAreWritten)
{
    ExportMain e;
    e.a.add(garage(1));
    e.load();
    e.select({});
    e.openAndRun(
        [&](WinExport &w) {
            w.ButtonExport->click();
            ASSERT_TRUE(QTest::qWaitFor([&w] { return w.PagePanel1->Value() == 1; }, 10000));
            w.ButtonOK->click();
        },
        false);
    EXPECT_EQ(filesUnder(e.out.path()).keys(), (QStringList{"KartovexExport.html", "KartovexExport.txt"}));
    // With no selection, the text summary holds just its header line.
    EXPECT_EQ(readFile(QDir(e.out.path()).filePath("KartovexExport.txt")).count('\n'), 1);
}

// The pages were read and written one per timer tick on the window's
// thread: a page of 50 MB froze the window for as long as it took. The
// run's file work now goes on while the window's own timers tick.
TEST(WinExport, ThePagesAreReadAndWrittenWhileTheWindowsTimersTick)
{
    ExportMain e;
    const qint64 id = e.a.add(garage(2));
    e.load();
    e.select({id});
    HeldReads reads(PageRead);
    e.openAndRun([&](WinExport &w) {
        // Whatever happens, the held work ends before the window does.
        const auto release = qScopeGuard([&] {
            reads.open();
            ExportMain::waitUntilIdle(w);
        });
        // A 5 ms timer counts ticks to show the window's loop keeps running during the held read.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);
        ASSERT_TRUE(ExportMain::exportHeld(w, reads));
        // Since a read on the window's thread never waits, exactly one waiting read shows the page
        // was read off that thread.
        ASSERT_EQ(reads.reached(), 1) << "a page was read on the window's thread";
        const int held = ticks;
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= held + 3; }, 10000));
        EXPECT_TRUE(w.running());
        EXPECT_FALSE(w.ProgressExport->isHidden());
        // Nothing is written while the first read is held.
        EXPECT_TRUE(filesUnder(e.out.path()).isEmpty());

        reads.open();
        ASSERT_TRUE(QTest::qWaitFor([&w] { return w.PagePanel1->Value() == 1; }, 10000));
        EXPECT_EQ(w.FileName.value(e.rowOf(id)), "Garage_00001.pdf, Garage_00002.pdf");
        w.ButtonOK->click();
    });
    EXPECT_TRUE(e.messages.shown.isEmpty());
    EXPECT_EQ(filesUnder(e.out.path()).keys(), (QStringList{"Garage_00001.pdf", "Garage_00002.pdf",
                                                            "KartovexExport.html", "KartovexExport.txt"}));
}
