/*
 * Checks how the pages selected in the list are shared. ShareFiles builds the share menu's rows,
 * picks a free zip name and builds the mail programs' argument lists. A share runs in three steps:
 * pack decides whether a zip is needed; intoShareFolder runs the zip and moves its result into the
 * share folder, emptying that folder first through a callback; act then opens the folder, mails
 * the file or returns a warning. The early tests call these helpers directly. The later ones press
 * the toolbar's share menu through the fixture, where programs are recorded, answered or held
 * silent while the work runs off the window's thread.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTest>
#include <QTimer>


#include <gtest/gtest.h>

#include "app/app.h"
#include "archive/worker.h"
#include "common/heldstep.h"
#include "common/silentprograms.h"
#include "common/testbytes.h"
#include "kit/languages.h"
#include "output/heldremoval.h"
#include "output/printfixture.h"
#include "output/sharefiles.h"
#include "app/appcontroller.h"
#include "kit/windowcontrols.h"
#include "output/outputcontroller.h"

namespace {

// Reduces the menu rows to their tags and writes a separator row (text "-") as "-", so a whole
// menu compares as one string.
std::string tags(const QVector<ShareFiles::MenuRow> &rows)
{
    QStringList t;
    for (const auto &r : rows)
        t << (r.text == "-" ? QStringLiteral("-") : r.tag);
    return t.join(u'|').toStdString();
}

// A zip program that makes the zip file it is asked for.
ProcessRunner::Result zipAnswer(const ProcessRunner::Call &call)
{
    ProcessRunner::Result r;
    r.started = true;
    r.exitCode = 0;
    if (call.program == "zip") {
        QFile zip(call.arguments.at(3));
        EXPECT_TRUE(zip.open(QIODevice::WriteOnly));
        zip.write("PK");
    }
    return r;
}

} // namespace

TEST(ShareFiles, MenuHasTheMailRowOnlyWhenMailIsSetUp)
{
    // The mail row and its separator come first when the first argument is true or the mail client
    // index is 0 to 2; -1 and 3 leave only the two show rows.
    EXPECT_EQ(tags(ShareFiles::menuRows(false, -1)), "ShowDoc|ShowZip");
    EXPECT_EQ(tags(ShareFiles::menuRows(false, 3)), "ShowDoc|ShowZip");
    EXPECT_EQ(tags(ShareFiles::menuRows(false, 2)), "Email|-|ShowDoc|ShowZip");
    EXPECT_EQ(tags(ShareFiles::menuRows(false, 0)), "Email|-|ShowDoc|ShowZip");
    EXPECT_EQ(tags(ShareFiles::menuRows(true, -1)), "Email|-|ShowDoc|ShowZip");
    // The mail row's caption is the localized send-by-mail text.
    EXPECT_EQ(ShareFiles::menuRows(true, -1).first().text, Languages::text(Languages::Cons_SendByMail));
}

TEST(ShareFiles, ZipNameTakesTheFirstFreeNumber)
{
    QTemporaryDir dir;
    // In an empty folder the name is Kartovex_<count>_Files.zip. Once that name and _1 exist, the
    // first free suffix, _2, is used. The count is part of the name, so a count of 12 starts again
    // with no suffix.
    EXPECT_EQ(QFileInfo(ShareFiles::zipPath(dir.path(), 3)).fileName(), "Kartovex_3_Files.zip");
    for (const char *taken : {"Kartovex_3_Files.zip", "Kartovex_3_Files_1.zip"})
        QFile(dir.filePath(taken)).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(ShareFiles::zipPath(dir.path(), 3)).fileName(), "Kartovex_3_Files_2.zip");
    EXPECT_EQ(QFileInfo(ShareFiles::zipPath(dir.path(), 12)).fileName(), "Kartovex_12_Files.zip");
}

TEST(ShareFiles, MailProgramsRunWithTheFileAsOneArgument)
{
    // The path holds a blank, a single quote, a comma, double quotes and a dollar.
    const QString file = QStringLiteral("/tmp/a b/it's,\"x\" $y.pdf");
    // Index 0 hands the path to xdg-email as its own element, unchanged.
    auto mail = ShareFiles::mailClientCommand(0, file);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->program, "xdg-email");
    EXPECT_EQ(mail->arguments, (QStringList{"--attach", file}));
    // Index 1 percent-encodes the path into a mailto URI, so none of its characters can break the
    // attach field.
    mail = ShareFiles::mailClientCommand(1, file);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->program, "evolution");
    EXPECT_EQ(mail->arguments, (QStringList{"mailto:?attach=/tmp/a%20b/it%27s%2C%22x%22%20%24y.pdf"}));
    // Index 2 percent-encodes the path into a file URI and puts it in single quotes inside the one
    // compose argument.
    mail = ShareFiles::mailClientCommand(2, file);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->program, "thunderbird");
    // Quotes and commas of the path cannot end the compose text.
    EXPECT_EQ(mail->arguments,
              (QStringList{"-compose", "attachment='file:///tmp/a%20b/it%27s%2C%22x%22%20%24y.pdf'"}));
    // Indices outside 0 to 2 give no command.
    EXPECT_FALSE(ShareFiles::mailClientCommand(-1, file));
    EXPECT_FALSE(ShareFiles::mailClientCommand(3, file));

    // The composer gets a subject, a three-newline body and the attachment. With an empty file the
    // attach pair is dropped, leaving four arguments.
    const ShareFiles::Command composer = ShareFiles::composerCommand("Sujet", file);
    EXPECT_EQ(composer.arguments, (QStringList{"--subject", "Sujet", "--body", "\n\n\n", "--attach", file}));
    EXPECT_EQ(ShareFiles::composerCommand("Sujet", {}).arguments.size(), 4);
}

TEST(ShareFiles, DecisionByRowAndNumberOfCopies)
{
    // Each row gives the menu tag, how many copies lie in the share folder and whether the system
    // share is used. It then gives the expected program lines, the files handed to the composer
    // callback and the names left in the share folder.
    const struct
    {
        const char *tag;
        int copies;
        bool systemShare;
        const char *calls;  // programs run, in order
        const char *mailed; // to the composer
        const char *left;   // share folder afterwards
    } cases[] = {
        {"ShowDoc", 0, true, "xdg-open KartovexFiles", "", ""},
        {"ShowDoc", 2, true, "xdg-open KartovexFiles", "", "a.pdf|b.pdf"},
        {"Email", 0, true, "", "", ""},
        {"Email", 1, true, "", "KartovexFiles/a.pdf", "a.pdf"},
        {"Email", 1, false, "xdg-email --attach KartovexFiles/a.pdf", "", "a.pdf"},
        {"Email", 2, true, "zip -r -j -X Kartovex_2_Files.zip KartovexFiles", "KartovexFiles/Kartovex_2_Files.zip",
         "Kartovex_2_Files.zip"},
        {"Email", 2, false,
         "zip -r -j -X Kartovex_2_Files.zip KartovexFiles|xdg-email --attach KartovexFiles/Kartovex_2_Files.zip", "",
         "Kartovex_2_Files.zip"},
        {"ShowZip", 1, true, "zip -r -j -X Kartovex_1_Files.zip KartovexFiles|xdg-open KartovexFiles", "",
         "Kartovex_1_Files.zip"},
        {"ShowZip", 0, true, "zip -r -j -X Kartovex_0_Files.zip KartovexFiles|xdg-open KartovexFiles", "",
         "Kartovex_0_Files.zip"},
    };
    // A fresh fixture for each row, so the recorded calls, the share folder and the caches start
    // empty.
    for (const auto &c : cases) {
        PrintFixture f;
        f.answer = zipAnswer;
        QStringList copies;
        // The copies are a.pdf, then b.pdf, written straight into the share folder.
        for (int i = 0; i < c.copies; ++i) {
            copies << f.share() + (i == 0 ? "/a.pdf" : "/b.pdf");
            TestBytes::writeFile(copies.last(), "%PDF");
        }
        QStringList mailed;
        int emptied = 0;
        // pack decides from the tag and the copies whether a zip is needed. intoShareFolder runs
        // the zip and moves its result into the share folder, calling the lambda to empty the
        // folder first. act then does what the row asks.
        const ShareFiles::Packed packed =
            ShareFiles::intoShareFolder(ShareFiles::pack(c.tag, copies, f.caches), f.caches, [&] {
                ++emptied;
                f.m.app().SubDelKartovexFiles(false);
            });
        // With systemShare true, the single file or the zip goes to the composer callback; with it
        // false, xdg-email is run instead. ShowDoc and ShowZip open the share folder with
        // xdg-open.
        const auto warning = ShareFiles::act(c.tag, copies, packed, f.caches, {c.systemShare, 0},
                                             [&](const QString &file) { mailed << QDir(f.caches).relativeFilePath(file); });
        const std::string label = std::string(c.tag) + " " + std::to_string(c.copies);
        EXPECT_FALSE(warning) << label;
        EXPECT_EQ(f.callLines().join(u'|').toStdString(), c.calls) << label;
        EXPECT_EQ(mailed.join(u'|').toStdString(), c.mailed) << label;
        EXPECT_EQ(PrintFixture::namesIn(f.share()).join(u'|').toStdString(), c.left) << label;
        // The zip is made in the caches folder and then moved, so none may remain there after any
        // row.
        EXPECT_FALSE(QFileInfo::exists(f.caches + "/Kartovex_2_Files.zip")) << label;
    }
}

TEST(ShareFiles, AFailedZipKeepsTheCopiesAndSaysWhy)
{
    PrintAlone f;
    // Every program starts but fails with exit code 12, its message wrapped in a tab and a
    // newline.
    f.answer = [](const ProcessRunner::Call &) {
        ProcessRunner::Result r;
        r.started = true;
        r.exitCode = 12;
        r.output = "\tzip error: Nothing to do!\n";
        return r;
    };
    const QStringList copies{f.share() + "/a.pdf", f.share() + "/b.pdf"};
    for (const QString &c : copies)
        TestBytes::writeFile(c, "%PDF");
    bool emptied = false;
    const ShareFiles::Packed packed =
        ShareFiles::intoShareFolder(ShareFiles::pack("ShowZip", copies, f.caches), f.caches, [&] { emptied = true; });
    // A failed zip still reports that a zip was needed, but it gives no file.
    EXPECT_TRUE(packed.needed);
    EXPECT_TRUE(packed.file.isEmpty());
    const auto warning = ShareFiles::act("ShowZip", copies, packed, f.caches, {}, {});
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->title, Languages::text(Languages::Cons_Error));
    // The warning is the program's output trimmed of the surrounding whitespace.
    EXPECT_EQ(warning->text, "zip error: Nothing to do!");
    // The share folder is emptied only for a zip that succeeded, so both copies stay.
    EXPECT_FALSE(emptied);
    EXPECT_EQ(PrintFixture::namesIn(f.share()), (QStringList{"a.pdf", "b.pdf"}));
    EXPECT_EQ(f.calls.size(), 1) << "no folder is shown after a failed zip";
}

TEST(ShareFiles, AMailProgramThatFailsIsReportedWithItsOutput)
{
    PrintAlone f;
    const QString copy = f.share() + "/a.pdf";
    TestBytes::writeFile(copy, "%PDF");
    // Each row gives what the mail program's run returns (started, exit code, a flag that the
    // third row's note marks as still running, output) and the expected warning title.
    const struct
    {
        ProcessRunner::Result result;
        const char *title; // "" for no warning
    } cases[] = {
        {{false, -1, false, "thunderbird: execvp: No such file or directory"},
         "thunderbird: execvp: No such file or directory"},
        {{true, 1, false, ""}, "thunderbird: exit code 1"},
        {{true, -1, true, ""}, ""}, // still open with its message after the wait
        {{true, 0, false, ""}, ""},
    };
    for (const auto &c : cases) {
        f.calls.clear();
        f.answer = [&](const ProcessRunner::Call &) { return c.result; };
        // The program is not waited for: its failure comes back later.
        std::optional<ShareFiles::Warning> warning;
        // Index 2 is thunderbird. act returns no warning itself because the run is watched rather
        // than waited for; its outcome arrives through the last callback.
        EXPECT_FALSE(ShareFiles::act("Email", {copy}, ShareFiles::pack("Email", {copy}, f.caches), f.caches,
                                     {false, 2}, {}, [&](const ShareFiles::Warning &w) { warning = w; }));
        ASSERT_EQ(f.calls.size(), 1);
        EXPECT_FALSE(f.calls.first().detached);
        // A zero wait lets the queued result be delivered before it is checked.
        QTest::qWait(0);
        // A program that did not start gives its output as the title; a nonzero exit gives the
        // name and code; a run still open, or exit 0, gives no warning.
        EXPECT_EQ(warning ? warning->title.toStdString() : std::string(), c.title);
        if (warning) {
            EXPECT_EQ(warning->text, Languages::text(Languages::Cons_MailError));
        }
    }
}

TEST(ShareFiles, ThePressCopiesZipsAndMailsTheSelectedPages)
{
    PrintAlone f;
    f.answer = zipAnswer;
    // With the system share, xdg-email gets the subject, body and attachment instead of a bare
    // attach.
    f.m.changeSettings([&](SettingsValues &s) { s.UseSystemShare = true; });
    const QByteArray pdf = TestBytes::pdf();
    f.addRecord({page(pdf, "application/pdf", "scan.pdf")});
    f.addRecord({page(pdf, "application/pdf", "scan.pdf")});
    // Only rows 0 and 1 are selected below, so this third record is never copied.
    f.addRecord({page(pdf, "application/pdf", "other.pdf")}); // not selected
    f.m.controls().BVListItems->setSelected(0, true);
    f.m.controls().BVListItems->setSelected(1, true);
    // A leftover zip in the caches and a leftover copy in the share folder must both be gone after
    // the first press.
    TestBytes::writeFile(f.caches + "/old.zip", "PK");
    TestBytes::writeFile(f.share() + "/stale.pdf", "x");

    share(f.m, "ShowDoc");
    // The pages are copied off the window's thread; the row acts after.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.calls.isEmpty(); }, 20000));
    EXPECT_EQ(f.callLines(), QStringList{"xdg-open KartovexFiles"});
    // Both pages have the same file name, so the second copy gets a six-digit number after its
    // base name.
    EXPECT_EQ(PrintFixture::namesIn(f.share()), (QStringList{"scan.pdf", "scan_000002.pdf"}));
    EXPECT_FALSE(QFileInfo::exists(f.caches + "/old.zip"));

    f.calls.clear();
    // Two copies need a zip, so the second press makes two calls: zip, then the composer.
    share(f.m, "Email");
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.calls.size() == 2; }, 20000));
    EXPECT_EQ(f.callLines().first(), "zip -r -j -X Kartovex_2_Files.zip KartovexFiles");
    // The composer gets the subject, the three-line body and the zip file.
    // Watched, not left to itself: its failure is told when it comes back.
    const ProcessRunner::Call mail = f.calls.last();
    EXPECT_FALSE(mail.detached);
    EXPECT_EQ(mail.program, "xdg-email");
    EXPECT_EQ(mail.arguments, (QStringList{"--subject", Languages::text(Languages::Cons_EmailSubject), "--body",
                                           "\n\n\n", "--attach", f.share() + "/Kartovex_2_Files.zip"}));
    // After the move, the share folder holds only the zip; the copies are gone.
    EXPECT_EQ(PrintFixture::namesIn(f.share()), (QStringList{"Kartovex_2_Files.zip"}));
    EXPECT_TRUE(f.messages.isEmpty());
}

namespace {

// Two selected records for a share whose zip is the real runner's.
template <class Fixture>
void addTwoSelected(Fixture &f)
{
    // Both records are selected, and mail goes to client 0 (xdg-email) rather than the system
    // composer.
    const QByteArray pdf = TestBytes::pdf();
    f.addRecord({page(pdf, "application/pdf", "a.pdf")});
    f.addRecord({page(pdf, "application/pdf", "b.pdf")});
    f.selectAll();
    f.m.changeSettings([&](SettingsValues &s) {
        s.UseSystemShare = false;
        s.MailClient = 0;
    });
}

} // namespace

// The zip is the share run's, off the window's thread: a zip that never
// answers is stopped at its limit and told with its name; the copies stay
// and no mail program starts.
TEST(ShareFiles, AZipThatNeverAnswersIsStoppedAndToldAndNothingIsMailed)
{
    PrintAlone f;
    addTwoSelected(f);
    // stoppedAtItsLimit stands for a zip that ran out its time; every other program succeeds at
    // once.
    f.answer = [](const ProcessRunner::Call &call) {
        if (call.program == "zip")
            return stoppedAtItsLimit();
        return ProcessRunner::Result{true, 0, false, {}};
    };
    share(f.m, "Email");
    // Right after the press nothing is shown yet, because the zip runs off the window's thread.
    EXPECT_TRUE(f.messages.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.messages.isEmpty(); }, 20000));
    // The warning's text fills every "$$" with the program's name, zip.
    EXPECT_EQ(f.messages, QStringList{"Warning|" + Languages::text(Languages::Cons_Error) + "|"
                                      + Languages::fillEvery(Languages::text(ShareFiles::Cons_ZipSilent), u"$$", "zip")});
    // The copies stay, since the folder is emptied only after a zip that succeeded.
    EXPECT_EQ(PrintFixture::namesIn(f.share()), (QStringList{"a.pdf", "b.pdf"}));
    ASSERT_EQ(f.calls.size(), 1) << "no mail program after the zip";
    EXPECT_EQ(f.calls.first().program, "zip");
}

// A cancel (Escape) or a quit (what a quit signal and the window's close
// do) during the zip stops it: nothing is handed on, no mail program starts.
TEST(ShareFiles, ACancelOrAQuitDuringTheZipStartsNoMailProgram)
{
    const struct
    {
        const char *name;
        std::function<void(PrintFixture &)> stop;
    } cases[] = {
        {"Escape",
         [](PrintFixture &f) {
             // Escape is posted to the list so it reaches the window through the event loop while
             // the zip is held.
             QApplication::postEvent(f.m.controls().BVListItems,
                                     new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
         }},
        {"a quit", [](PrintFixture &f) { f.m.output().SubStopRuns(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PrintFixture f;
        addTwoSelected(f);
        SilentPrograms silent({"zip"}); // only the stop ends it within the program's own limit
        silent.answering("xdg-email");
        share(f.m, "Email");
        // The stop is made only once the zip has started, so it lands during the zip.
        ASSERT_TRUE(QTest::qWaitFor([&] { return silent.started("zip"); }, 20000));
        c.stop(f);
        // Waiting for every worker to end, then one more turn of the event loop, lets any queued
        // hand-on run before checking that nothing was mailed.
        ASSERT_TRUE(QTest::qWaitFor([] { return Worker::running() == 0; }, 20000));
        QTest::qWait(0);
        EXPECT_FALSE(silent.started("xdg-email"));
        EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'\n').toStdString();
        EXPECT_EQ(PrintFixture::namesIn(f.share()), (QStringList{"a.pdf", "b.pdf"}));
    }
}

// While a run's panel shows, the user's quit keys and a close of the
// window from its title bar cancel the run and close the window; nothing
// of the run is handed on.
TEST(ShareFiles, TheQuitKeysOrTheWindowsCloseDuringAShareCloseTheWindow)
{
    const struct
    {
        const char *name;
        std::function<void(PrintFixture &)> quit;
    } cases[] = {
        {"Ctrl+Q",
         [](PrintFixture &f) {
             QApplication::postEvent(f.m.controls().BVListItems,
                                     new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, "q"));
         }},
        {"the title bar's close",
         [](PrintFixture &f) {
             // The system drops a window's close while a modal window shows.
             EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
             EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
             f.m.widget().close();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PrintFixture f;
        addTwoSelected(f);
        // The window is shown so that the run's panel and the close both apply to a visible
        // window.
        f.m.widget().show();
        SilentPrograms silent({"zip"});
        silent.answering("xdg-email");
        share(f.m, "Email");
        // The panel shows once the run lasts.
        const auto panelShown = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("QDialog") && w->isVisible())
                    return true;
            return false;
        };
        // The quit is sent only once the zip is held and the panel is visible.
        ASSERT_TRUE(QTest::qWaitFor([&] { return silent.started("zip") && panelShown(); }, 20000));
        c.quit(f);
        // The window must hide and the workers must end; only then is the panel's absence
        // meaningful.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.m.widget().isVisible(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([] { return Worker::running() == 0; }, 20000));
        QTest::qWait(0);
        EXPECT_FALSE(silent.started("xdg-email"));
        EXPECT_FALSE(panelShown());
    }
}

// The press emptied the share folder of the last share's copies and zips on
// the window's thread, and again before it moved the zip in: copies of a
// hundred megabytes each held the window while the system let go of them.
// Every removal is now the share run's, the window's timers ticking while
// one is held.
TEST(ShareFiles, ThePressLetsGoOfTheLastSharesFilesOffTheWindowsThread)
{
    PrintAlone f;
    f.answer = zipAnswer;
    addTwoSelected(f);
    f.m.changeSettings([&](SettingsValues &s) { s.UseSystemShare = true; });
    const QString stale = f.share() + "/stale.pdf";
    TestBytes::writeFile(stale, "x");
    TestBytes::writeFile(f.caches + "/old.zip", "PK");
    // The removal of the stale copy waits at the gate, which records whether it was reached on the
    // window's thread.
    HeldRemoval removal(stale, [&] { return f.calls.size() == 2; });
    HeldStep &gate = removal.gate;
    int ticks = 0;
    // A 5 ms timer counts ticks to show that the window's event loop keeps running while the
    // removal is held.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);

    share(f.m, "Email");
    // Waits until the removal either waits at the gate off the window's thread or has run on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached() > 0 || gate.onWindow(); }, 20000));
    ASSERT_FALSE(gate.onWindow()) << "the last share's copies were removed on the window's thread";
    const int held = ticks;
    // Three more ticks while the removal is held show the window is not blocked, and the stale
    // copy is still there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= held + 3; }, 10000));
    EXPECT_TRUE(QFileInfo::exists(stale));

    // Once the gate opens, the run finishes the zip and then the mail, whose last argument is the
    // moved zip.
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.calls.size() == 2; }, 20000));
    EXPECT_EQ(f.calls.last().arguments.last(), f.share() + "/Kartovex_2_Files.zip");
    EXPECT_EQ(PrintFixture::namesIn(f.share()), (QStringList{"Kartovex_2_Files.zip"}));
    EXPECT_FALSE(QFileInfo::exists(f.caches + "/old.zip"));
    EXPECT_EQ(removal.onWindow(), 0) << "a file of the share was removed on the window's thread";
    EXPECT_TRUE(f.messages.isEmpty());
}
