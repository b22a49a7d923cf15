#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>

#include "app/app.h"
#include "archive/worker.h"
#include "common/intakecontrols.h"
#include "doclist/bvlistbox.h"
#include "common/heldstep.h"
#include "common/testbytes.h"
#include "kit/pictures.h"
#include "output/dragout.h"
#include "output/heldremoval.h"
#include "output/printfixture.h"
#include "viewer/bvpreview.h"
#include "editor/editorcontroller.h"
#include "intake/intakecontroller.h"
#include "kit/windowcontrols.h"
#include "output/outputcontroller.h"

namespace {

// Records the drags the main window starts instead of running them.
struct DragFixture : PrintFixture
{
    QVector<DragOut::Drag> drags;
    QVector<bool> takenIn; // whether a file dropped on the window while each drag ran was taken in
    int dropped = 0;

    DragFixture()
    {
        // The window takes files dropped on it, as once its start ran.
        m.shell().takeDrops();
        DragOut::setStarter([this](const DragOut::Drag &drag) {
            drags << drag;
            takenIn << takesDrop();
        });
    }
    ~DragFixture() { DragOut::setStarter({}); }

    QString folder() const { return caches + "/Brovik Export"; }

    // A new file dropped on the window: true when the intake list took it.
    bool takesDrop()
    {
        const QString file = dir.filePath(QStringLiteral("dropped-%1.pdf").arg(++dropped));
        TestBytes::writeFile(file, TestBytes::pdf());
        IntakeList &list = IntakeDrive::intakeList(m);
        const int before = list.ListCount();
        EXPECT_TRUE(IntakeDrive::drop(&m.widget(), {file})) << "the window takes the drag";
        return list.ListCount() > before;
    }

    // The list's pointer is busy while a drag's files are written.
    bool writing() { return m.controls().BVListItems->cursor().shape() == Qt::BusyCursor; }

    // Waits until the drag's files were written and its drag ran: no job
    // runs over two turns of the loop (a job posts its result before it
    // counts as ended, so the turn between runs it).
    void settle()
    {
        int quiet = 0;
        EXPECT_TRUE(QTest::qWaitFor([&quiet] { return (quiet = Worker::running() == 0 ? quiet + 1 : 0) >= 2; }, 10000));
    }
};

} // namespace

TEST(DragOut, FileNamesFromTheStoredNameOrTheRecord)
{
    const QByteArray pdf = TestBytes::pdf();
    const struct
    {
        const char *stored;
        const char *id;
        qint64 page;
        const char *typ;
        QByteArray bytes;
        const char *expected;
    } cases[] = {
        {"", "123", 2, "application/pdf", pdf, "File_000123-2.pdf"},
        {"", "1234567", 1, "image/jpeg", TestBytes::jpeg(), "File_1234567-1.jpg"},
        {"   ", "5", 1, "", pdf, "File_000005-1.pdf"},
        {"", "5", 3, "application/x-unknown", "????", "File_000005-3.jpg"},
        {" scan.pdf ", "5", 1, "application/pdf", pdf, " scan.pdf "},
        {"facture", "5", 1, "application/pdf", pdf, "facture"},
        {"../../x.pdf", "5", 1, "application/pdf", pdf, "x.pdf"},
        {"a/..", "7", 1, "application/pdf", pdf, "File_000007-1.pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DragOut::fileName(c.stored, c.id, c.page, c.typ, c.bytes).toStdString(), c.expected) << c.stored;
}

TEST(DragOut, BadgeGrowsWithTheCount)
{
    EXPECT_EQ(DragOut::badgeWidth(0), 26);
    EXPECT_EQ(DragOut::badgeWidth(16), 26);
    EXPECT_EQ(DragOut::badgeWidth(17), 27);
    EXPECT_EQ(DragOut::badgeWidth(20), 32);

    QImage green(36, 50, QImage::Format_RGB32);
    green.fill(Qt::green);
    const QImage picture = DragOut::filesPicture(QImage(), green, 3, ".pdf");
    EXPECT_EQ(picture.size(), QSize(64, 64));
    EXPECT_EQ(picture.pixelColor(20, 20), QColor(Qt::green)) << "the thumbnail";
    EXPECT_EQ(picture.pixelColor(37, 47), QColor(200, 50, 50)) << "the inner badge";
    EXPECT_EQ(picture.pixelColor(2, 2).alpha(), 0) << "transparent where nothing is drawn";
    EXPECT_EQ(DragOut::messagePicture(Pictures::PicInfo(), "t", "m").size(), QSize(320, 100));
}

TEST(DragOut, ThirtyTwoRowsDragFilesThirtyThreeAMessage)
{
    DragFixture f;
    const QByteArray pdf = TestBytes::pdf();
    f.addSelectedRecords(32, page(pdf, "application/pdf"));

    f.m.output().BVListItems_DragDocument(12, 34);
    f.settle();
    ASSERT_EQ(f.drags.size(), 1);
    EXPECT_EQ(f.drags[0].files, QStringList{f.folder()}) << "many files: the folder is dragged";
    EXPECT_EQ(f.drags[0].position, QPoint(12, 34));
    EXPECT_EQ(f.drags[0].picture.size(), QSize(64, 64));
    EXPECT_EQ(PrintFixture::namesIn(f.folder()).size(), 32);
    EXPECT_TRUE(PrintFixture::namesIn(f.folder()).contains("File_000032-1.pdf"));
    EXPECT_EQ(f.takenIn, QVector<bool>{false});
    EXPECT_TRUE(f.takesDrop()) << "the drag has ended";

    f.addRecord({page(pdf, "application/pdf")});
    f.selectAll();
    f.m.output().BVListItems_DragDocument(1, 2);
    f.settle();
    ASSERT_EQ(f.drags.size(), 2);
    EXPECT_TRUE(f.drags[1].files.isEmpty());
    EXPECT_EQ(f.drags[1].picture.size(), QSize(320, 100));
    EXPECT_EQ(PrintFixture::namesIn(f.folder()).size(), 32) << "the last drag's files stay";
    EXPECT_EQ(f.takenIn, (QVector<bool>{false, false}));
    EXPECT_TRUE(f.takesDrop()) << "the drag has ended";
}

TEST(DragOut, OneFileIsDraggedItselfWithItsStoredName)
{
    DragFixture f;
    const QByteArray pdf = TestBytes::pdf();
    f.addRecord({page(TestBytes::jpeg(), "image/jpeg", "photo.jpg")});
    f.addRecord({page(pdf, "application/pdf", "facture.pdf")});
    TestBytes::writeFile(f.folder() + "/old.pdf", "x");
    f.m.controls().BVListItems->setSelected(1, true);

    f.m.output().BVListItems_DragDocument(0, 0);
    f.settle();
    ASSERT_EQ(f.drags.size(), 1);
    EXPECT_EQ(f.drags[0].files, QStringList{f.folder() + "/facture.pdf"});
    EXPECT_EQ(PrintFixture::namesIn(f.folder()), QStringList{"facture.pdf"});
    EXPECT_EQ(PrintFixture::bytesOf(f.folder() + "/facture.pdf"), pdf);
}

TEST(DragOut, NoSelectionEmptiesTheFolderAndStartsNoDrag)
{
    DragFixture f;
    f.addRecord({page(TestBytes::pdf(), "application/pdf")});
    TestBytes::writeFile(f.folder() + "/old.pdf", "x");
    f.m.output().BVListItems_DragDocument(0, 0);
    f.settle();
    EXPECT_TRUE(f.drags.isEmpty());
    EXPECT_TRUE(PrintFixture::namesIn(f.folder()).isEmpty());
    EXPECT_TRUE(f.takesDrop());
}

TEST(DragOut, AFileThatCannotBeWrittenIsReportedAndTheFlagFalls)
{
    DragFixture f;
    // A name longer than the file system allows.
    f.addRecord({page(TestBytes::pdf(), "application/pdf", QString(300, u'a') + ".pdf")});
    f.selectAll();
    f.m.output().BVListItems_DragDocument(0, 0);
    f.settle();
    EXPECT_TRUE(f.drags.isEmpty());
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages.first().startsWith("Error|")) << f.messages.first().toStdString();
    EXPECT_TRUE(f.messages.first().contains("Brovik Export"));
    EXPECT_TRUE(f.takesDrop());
}

TEST(DragOut, DroppedFilesAreNotTakenInDuringTheDrag)
{
    DragFixture f;
    const QString dropped = f.dir.filePath("dropped.pdf");
    TestBytes::writeFile(dropped, TestBytes::pdf());
    f.addSelectedRecords(1, page(TestBytes::pdf(), "application/pdf"));
    QVector<bool> takenIn;
    DragOut::setStarter([&](const DragOut::Drag &) {
        EXPECT_TRUE(IntakeDrive::drop(&f.m.widget(), {dropped})) << "the window takes the drag";
        takenIn << f.m.editor().editorState().DataNotSaved;
    });
    f.m.output().BVListItems_DragDocument(0, 0);
    f.settle();
    EXPECT_EQ(takenIn, QVector<bool>{false});
}

TEST(DragOut, TheFilesAreWrittenOffTheWindowsThreadForTheOpeningThatAskedThem)
{
    DragFixture f;
    const QByteArray pdf = TestBytes::pdf();
    f.addRecord({page(pdf, "application/pdf", "facture.pdf")});
    f.selectAll();

    // The call returns before the page is written; the drag starts after.
    f.m.output().BVListItems_DragDocument(0, 0);
    EXPECT_TRUE(f.drags.isEmpty());
    EXPECT_TRUE(f.writing());
    EXPECT_TRUE(f.takesDrop()) << "nothing of ours is dragged yet";
    f.settle();
    ASSERT_EQ(f.drags.size(), 1);
    EXPECT_EQ(f.drags[0].files, QStringList{f.folder() + "/facture.pdf"});
    EXPECT_EQ(f.takenIn, QVector<bool>{false});

    EXPECT_FALSE(f.writing()) << "the pointer is back once the drag ran";

    // The archive closed meanwhile: no drag of that opening's files, and
    // the list's pointer is not left busy by a writing that ended unseen.
    f.m.output().BVListItems_DragDocument(0, 0);
    f.m.session().close();
    f.settle();
    EXPECT_EQ(f.drags.size(), 1);
    EXPECT_TRUE(f.takesDrop());
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_FALSE(f.writing());
}

// A drag emptied the folder of the last drag's pages on the window's
// thread before its job wrote the new ones: pages of a hundred megabytes
// each held the window while the system let go of them. The job lets go of
// them now, the window's timers ticking while it is held.
TEST(DragOut, TheLastDragsFilesAreLetGoOfOffTheWindowsThread)
{
    DragFixture f;
    f.addRecord({page(TestBytes::pdf(), "application/pdf", "facture.pdf")});
    f.selectAll();
    const QString old = f.folder() + "/old.pdf";
    ASSERT_TRUE(QDir().mkpath(f.folder()));
    ASSERT_TRUE(TestBytes::writeFile(old, "x"));
    HeldRemoval removal(old, [] { return Worker::running() == 0; });
    HeldStep &gate = removal.gate;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);

    f.m.output().BVListItems_DragDocument(0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached() > 0 || gate.onWindow(); }, 10000));
    ASSERT_FALSE(gate.onWindow()) << "the last drag's files were removed on the window's thread";
    const int held = ticks;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= held + 3; }, 10000));
    EXPECT_TRUE(f.drags.isEmpty());

    gate.open();
    f.settle();
    ASSERT_EQ(f.drags.size(), 1);
    EXPECT_EQ(PrintFixture::namesIn(f.folder()), QStringList{"facture.pdf"});
}
