#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <unistd.h>

#include "app/appcontroller.h"
#include "app/quitsignals.h"
#include "archive/worker.h"
#include "common/appwindows.h"
#include "common/testbytes.h"
#include "common/testsql.h"
#include "common/testwait.h"
#include "kit/closerequest.h"
#include "kit/languages.h"
#include "output/outputcontroller.h"
#include "output/printfixture.h"
#include "output/printjob.h"
#include "output/winprint.h"

namespace {

constexpr int kSelected = 6;

// The fixture's window as the program runs it (deleted on close, the quit
// signals wired as main() wires them), with records of one PDF page each,
// all selected, and a printer in the page setup.
struct CopyRun : PrintFixture
{
    QObject signalOwner;
    std::atomic<bool> delivered{false};

    CopyRun()
    {
        m.widget().setAttribute(Qt::WA_DeleteOnClose);
        QuitSignals::install(&signalOwner, [this] {
            delivered = true;
            if (!m.gone())
                m.app().requestSessionClose();
        });
        addSelectedRecords(kSelected, page(TestBytes::pdf(), "application/pdf"));
        TestBytes::writeFile(app + "/PrintSetup.plist",
                             PrintJob::pageSetupText({"Office_Laser", "A4", "1", "1"}).toUtf8());
        m.widget().show();
    }
    ~CopyRun()
    {
        TestSql::setStatementObserver({});
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            std::signal(s, SIG_DFL);
    }

    // `deliver` runs when the run reads its first record's pages. A run on a
    // thread of its own waits there until it has been delivered; one on the
    // window's thread cannot wait, and meets it at its next turn of events.
    void whenTheCopyReads(const std::function<void()> &deliver)
    {
        TestSql::setStatementObserver([this, deliver, reading = std::make_shared<std::atomic<bool>>(false)](
                                          const QString &sql) {
            if (!sql.startsWith(QLatin1String("SELECT Image, Typ, FileName FROM Scan")) || reading->exchange(true))
                return;
            deliver();
            if (QThread::currentThread() != qApp->thread())
                while (!delivered.load())
                    QThread::yieldCurrentThread();
        });
        // A connection traces its statements from its connect on: the
        // window's is made again, for a copy that would run on it.
        m.session().close();
        EXPECT_TRUE(m.session().open());
    }
    void closeWhenTheCopyReads()
    {
        whenTheCopyReads([this] {
            QMetaObject::invokeMethod(
                qApp,
                [this] {
                    delivered = true;
                    m.widget().close();
                },
                Qt::QueuedConnection);
        });
    }
    void quitSignalWhenTheCopyReads()
    {
        whenTheCopyReads([] { ::kill(::getpid(), SIGTERM); });
    }
};

// Breaks the chain of overflow pages that holds `marker`, so that reading
// its row fails as a damaged file.
bool breakPagesHolding(const QString &file, const QByteArray &marker)
{
    QFile archive(file);
    if (!archive.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = archive.readAll();
    const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0 || pageSize < 512)
        return false;
    // An overflow page begins with the number of the next one.
    return archive.seek(at / pageSize * pageSize) && archive.write("\x7f\xff\xff\xf0", 4) == 4;
}

} // namespace

TEST(PageCopyRun, ACloseOrAQuitSignalDuringAShareEndsItAndNothingIsHandedOn)
{
    for (const bool signal : {false, true}) {
        CopyRun f;
        if (signal)
            f.quitSignalWhenTheCopyReads();
        else
            f.closeWhenTheCopyReads();
        share(f.m, QStringLiteral("ShowZip"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.m.gone(); }, 20000)) << signal;
        TestSql::setStatementObserver({});
        EXPECT_TRUE(f.calls.isEmpty()) << signal << ": " << f.callLines().join(u'|').toStdString();
        EXPECT_TRUE(f.messages.isEmpty()) << signal << ": " << f.messages.join(u'|').toStdString();
        // The close emptied the share folder after the copying had stopped.
        EXPECT_TRUE(PrintFixture::namesIn(f.share()).isEmpty()) << signal;
    }
}

TEST(PageCopyRun, EscapeDuringAShareEndsItAndNothingIsHandedOn)
{
    CopyRun f;
    f.whenTheCopyReads([&f] {
        QMetaObject::invokeMethod(
            qApp,
            [&f] {
                QTest::keyClick(&f.m.widget(), Qt::Key_Escape);
                // The copy goes on only once the cancel the key asked for has run.
                QMetaObject::invokeMethod(qApp, [&f] { f.delivered = true; }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    });
    share(f.m, QStringLiteral("ShowZip"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.delivered.load() && Worker::running() == 0; }, 20000));
    EXPECT_FALSE(f.m.gone());
    EXPECT_TRUE(f.calls.isEmpty()) << f.callLines().join(u'|').toStdString();
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
    EXPECT_LT(PrintFixture::namesIn(f.share()).size(), kSelected) << "the copying stopped";
}

TEST(PageCopyRun, AQuitSignalDuringAPrintEndsItWithoutPrinting)
{
    CopyRun f;
    f.quitSignalWhenTheCopyReads();
    TestWait::when(qApp, [] { return qobject_cast<WinPrint *>(QApplication::activeModalWidget()); }, [&f] {
        appWindow<WinPrint>()->ButtonPrint->click();
    });
    WinPrint::Open(f.m.output());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.m.gone(); }, 20000));
    TestSql::setStatementObserver({});
    EXPECT_TRUE(f.calls.isEmpty()) << f.callLines().join(u'|').toStdString();
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
}

TEST(PageCopyRun, ARecordThatCannotBeReadIsNamedAndTheOthersGoOn)
{
    // A page long enough to fill a chain of overflow pages, with a mark in
    // its middle.
    const QByteArray marker("-unreadable-mark-");
    const QByteArray filler(30000, 'x');
    const QByteArray damaged = "%PDF-1.4\n" + filler + marker + filler;
    const struct
    {
        const char *run;
        const char *handedOn; // the copies of the two sound records
    } cases[] = {
        {"share", "zip -r -j -X Kartovex_2_Files.zip KartovexFiles|xdg-open KartovexFiles"},
        {"print", "lp -d Office_Laser -o media=A4 -o orientation-requested=3 Print/File_000001.pdf|"
                  "lp -d Office_Laser -o media=A4 -o orientation-requested=3 Print/File_000002.pdf"},
    };
    for (const auto &c : cases) {
        PrintFixture f;
        TestBytes::writeFile(f.app + "/PrintSetup.plist",
                             PrintJob::pageSetupText({"Office_Laser", "A4", "1", "1"}).toUtf8());
        f.answer = [](const ProcessRunner::Call &call) {
            if (call.program == "zip")
                TestBytes::writeFile(call.arguments.at(3), "PK");
            return ProcessRunner::Result{true, 0, false, {}};
        };
        f.addRecord({page(TestBytes::pdf(), "application/pdf")});
        f.addRecord({page(damaged, "application/pdf")});
        f.addRecord({page(TestBytes::pdf(), "application/pdf")});
        f.selectAll();
        BVListBox &list = *f.m.controls().BVListItems;
        list.setCell(1, DocRow::CellCompany, QStringLiteral("Garage Martin"));
        list.setCell(1, DocRow::CellDate, QStringLiteral("03/04/2024"));
        ASSERT_TRUE(breakPagesHolding(f.m.session().file(), marker));

        std::unique_ptr<WinPrint> w;
        if (QByteArray(c.run) == "share") {
            share(f.m, QStringLiteral("ShowZip"));
        } else {
            w = std::make_unique<WinPrint>(f.m.output());
            w->Event_Open();
            w->CheckAutoFit->setChecked(false);
            w->SubPrint();
        }
        // The message comes on the window's thread once the run's job has
        // ended: a print's copies are handed on by the job itself, before it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.messages.isEmpty(); }, 20000)) << c.run;
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.calls.size() == 2; }, 20000)) << c.run;
        EXPECT_EQ(f.callLines().join(u'|').toStdString(), c.handedOn) << c.run;
        ASSERT_EQ(f.messages.size(), 1) << c.run;
        const QStringList lines = f.messages.first().split(u'\r');
        EXPECT_EQ(lines.first(), "Warning|" + Languages::text(Languages::Cons_Error) + u'|'
                                     + Languages::text(WinPrint::Cons_Unreadable))
            << c.run;
        EXPECT_EQ(lines.value(1), "Garage Martin, 03/04/2024") << c.run;
        EXPECT_FALSE(lines.last().isEmpty()) << c.run << ": the archive's own words";
    }
}
