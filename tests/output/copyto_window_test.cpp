#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

#include "app/app.h"
#include "archive/archivecheck.h"
#include "archive/archivesession.h"
#include "archive/notapplied.h"
#include "archive/quickcheck.h"
#include "archive/worker.h"
#include "common/archivebuilder.h"
#include "common/faultydisk.h"
#include "common/itemrule.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "common/testwait.h"
#include "common/writewords.h"
#include "doclist/bvlistbox.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "common/testwindow.h"
#include <QMainWindow>
#include "archive/archivecontroller.h"
#include "doclist/doclistcontroller.h"
#include "kit/windowcontrols.h"
#include "output/copyto.h"
#include "output/outputcontroller.h"

namespace {
constexpr int kRecords = 40;
} // namespace

// A window as the program runs it (deleted on close) on an archive of
// records with a page each, every row selected, and an empty archive beside
// it to copy into. Messages are noted, not shown.
class CopyWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(App::Event_Open(root.filePath(QStringLiteral("share"))));
        BVMsg::setScript([this](const BVMsg::Shown &shown) {
            messages << shown.title + ": " + shown.text;
            return QStringLiteral("yes");
        });
        ArchiveBuilder source;
        for (int i = 0; i < kRecords; ++i) {
            ArchiveRecord record;
            record.name = QStringLiteral("Garage %1").arg(i);
            record.pages = {pdfPage(QStringLiteral("Facture %1").arg(i))};
            source.record(record);
        }
        ASSERT_TRUE(source.write(QDir(App::DBPath).filePath(QStringLiteral("Open.kartovexdb"))));
        ASSERT_TRUE(ArchiveBuilder().write(target()));
        window = std::make_unique<TestWindow>();
        window->widget().setAttribute(Qt::WA_DeleteOnClose);
        window->docList().SubConnectDocList();
        window->archive().SubDBOpen(QStringLiteral("Open.kartovexdb"));
        ASSERT_TRUE(waitForList(*window));
        ASSERT_EQ(window->controls().BVListItems->ListCount(), kRecords);
        for (qint64 row = 0; row < kRecords; ++row)
            window->controls().BVListItems->setSelected(row, true);
        window->widget().show();
    }
    void TearDown() override
    {
        TestSql::setStatementObserver({});
        window.reset();
        BVMsg::setScript({});
    }

    QString target() const { return QDir(App::DBPath).filePath(QStringLiteral("Target.kartovexdb")); }

    QTemporaryDir root;
    QStringList messages;
    std::unique_ptr<TestWindow> window;
};

TEST_F(CopyWindow, TheCopyRunsAfterTheCommandReturnedAndShowsItsResultAsBefore)
{
    window->output().CopyTo_Action(target());
    EXPECT_TRUE(messages.isEmpty()) << "the command waited for the copy";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.isEmpty(); }, 20000));
    EXPECT_EQ(messages, QStringList{Languages::text(Languages::Cons_CopyToOK) + QStringLiteral(": Open -> Target")});
    EXPECT_EQ(firstNumberIn(target(), QStringLiteral("SELECT count(*) FROM Item")), kRecords);
}

TEST_F(CopyWindow, AWindowClosedDuringTheCopyEndsItAndSaysSo)
{
    // The copy waits at its first record until the window is being closed
    // (the close waits for the copy's end).
    std::atomic<bool> copying{false};
    std::atomic<bool> closing{false};
    TestSql::setStatementObserver([&](const QString &sql) {
        if (!sql.startsWith(QLatin1String("INSERT INTO \"Item\"")) || copying.exchange(true))
            return;
        while (!closing.load())
            QThread::yieldCurrentThread();
    });
    TestWait::when(qApp, [&] { return copying.load(); }, [&] {
        closing = true;
        window->widget().close();
    });
    window->output().CopyTo_Action(target());
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->gone(); }, 20000));
    TestSql::setStatementObserver({});
    // Cancelled between two records: the target holds none of them, and the
    // close says so; or all when the copy had ended first, and nothing is
    // said; never a part.
    const qint64 copied = firstNumberIn(target(), QStringLiteral("SELECT count(*) FROM Item"));
    EXPECT_TRUE(copied == 0 || copied == kRecords) << copied;
    const QString told = Languages::text(Languages::Cons_Error) + QStringLiteral(": ")
                         + Languages::text(WriteFailure::Cons_NotSavedAtClose)
                         + QStringLiteral("\r– Ajouter les éléments sélectionnés dans « Target » : 40 fiches\r\r")
                         + Languages::text(NotApplied::Cons_StoppedAtClose);
    EXPECT_EQ(messages.join(u'\n').toStdString(), copied == 0 ? told.toStdString() : std::string());
}

// The target's pages are checked off the window's thread: a damaged target
// is refused with the check's message once it answered, and nothing is
// copied into a sound one once the opening ended before the answer.
TEST_F(CopyWindow, TheTargetsPagesAreCheckedOffTheWindowsThread)
{
    const QString damaged = QDir(App::DBPath).filePath(QStringLiteral("Damaged.kartovexdb"));
    ASSERT_TRUE(QFile::copy(QDir(App::DBPath).filePath(QStringLiteral("Open.kartovexdb")), damaged));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 third = file.size() / 3;
        ASSERT_TRUE(file.seek(third));
        ASSERT_EQ(file.write(QByteArray(int(third), '\0')), third);
    }
    const QString found = QuickCheck::run(damaged);
    ASSERT_NE(found, "ok");
    const TestSql::StatementCount checks(QStringLiteral("quick_check"));
    window->output().CopyTo_Action(damaged);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.isEmpty(); }, 20000));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Open Database error:: ")
                                    + ArchiveCheck::damagedText(QStringLiteral("Damaged.kartovexdb"), found)});
    EXPECT_GT(checks.all(), 0);
    EXPECT_EQ(checks.onWindow(), 0) << "the target's pages were checked on the window's thread";

    messages.clear();
    window->output().CopyTo_Action(target());
    window->session().close();
    ASSERT_TRUE(QTest::qWaitFor([] { return Worker::running() == 0; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(firstNumberIn(target(), QStringLiteral("SELECT count(*) FROM Item")), 0);
}

// A target carrying a rule of its own (a CHECK constraint on the company)
// refuses the copied records. That was told in SQLite's English alone; it
// is now told in words, with what is left (the target as it was), SQLite's
// sentence only as the detail, and the target keeps its bytes.
TEST_F(CopyWindow, ACopyTheTargetsOwnRuleRefusesIsToldInWords)
{
    ASSERT_TRUE(limitItemNames(target(), 5));
    QFile file(target());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    window->output().CopyTo_Action(target());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.isEmpty(); }, 20000));
    EXPECT_EQ(messages, QStringList{Languages::text(Languages::Cons_Error) + QStringLiteral(": ")
                                    + Languages::text(WriteFailure::Cons_RefusedCheck) + u'\r'
                                    + Languages::text(CopyTo::Cons_TargetKept) + QStringLiteral("\r\r")
                                    + detailLine("CHECK constraint failed: short_name")});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// A target the system lets us read and not write is refused before its
// check runs or a panel shows, in words naming it; nothing is written.
TEST_F(CopyWindow, ACopyIntoAReadOnlyArchiveIsRefusedBeforeItStarts)
{
    const TestSql::StatementCount checks(QStringLiteral("quick_check"));
    {
        const FaultyDisk disk({.readOnly = QFile::encodeName(QFileInfo(target()).absoluteFilePath())});
        window->output().CopyTo_Action(target());
    }
    EXPECT_EQ(messages, QStringList{Languages::text(Languages::Cons_Error) + QStringLiteral(": ")
                                    + Languages::fillFirst(Languages::text(CopyTo::Cons_TargetReadOnly), u"$$",
                                                           QStringLiteral("Target"))});
    EXPECT_EQ(checks.all(), 0) << "refused before the target's check";
    EXPECT_EQ(firstNumberIn(target(), QStringLiteral("SELECT count(*) FROM Item")), 0);
}
