#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QSlider>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/bvmodule.h"
#include "app/forms.h"
#include "app/settings.h"
#include "archive/archivesession.h"
#include "common/appwindows.h"
#include "common/testwait.h"
#include "common/archivebuilder.h"
#include "common/testsql.h"
#include "common/heldindexrebuild.h"
#include "archive/windbpatherror.h"
#include "doclist/bvlistbox.h"
#include "kit/bvmsg.h"
#include "kit/menubutton.h"
#include "kit/splitter.h"
#include "common/listwait.h"
#include "common/testwindow.h"
#include "common/messagelog.h"
#include <QMainWindow>
#include "app/appcontroller.h"
#include "archive/archivecontroller.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "kit/windowcontrols.h"
#include "viewer/docview.h"

#include "unusualsettings.h"

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Every test starts from an empty data folder and records the messages shown.
class AppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        support = root.filePath(QStringLiteral("share"));
    }

    QString kartovex() const { return support + QStringLiteral("/BrovikSoftware/Kartovex"); }

    QTemporaryDir root;
    QString support;
    MessageLog messages;
};

struct FolderCase
{
    const char *name;
    std::function<void(const QString &kartovex)> prepare;
    bool opens;
    bool hasCaches;
    QStringList cachesContent;
};

TEST_F(AppTest, DataFolders)
{
    const std::vector<FolderCase> cases = {
        {"first start", [](const QString &) {}, true, true, {"KartovexFiles", "Print"}},
        {"everything present stays as it is",
         [](const QString &k) {
             QDir().mkpath(k + "/Caches/Print");
             QDir().mkpath(k + "/Caches/KartovexFiles");
             QDir().mkpath(k + "/DB");
             writeBytes(k + "/DB/Alpha.kartovexdb", "archive");
             writeBytes(k + "/Caches/page.pdf", "page");
         },
         true, true, {"KartovexFiles", "Print", "page.pdf"}},
        {"a file in place of Caches",
         [](const QString &k) {
             QDir().mkpath(k);
             writeBytes(k + "/Caches", "not a folder");
         },
         true, false, {}},
        {"a file in place of Print: no KartovexFiles",
         [](const QString &k) {
             QDir().mkpath(k + "/Caches");
             writeBytes(k + "/Caches/Print", "not a folder");
         },
         true, true, {"Print"}},
        {"a file in place of DB",
         [](const QString &k) {
             QDir().mkpath(k);
             writeBytes(k + "/DB", "not a folder");
         },
         false, true, {"KartovexFiles", "Print"}},
        {"a file in place of the application folder",
         [](const QString &k) {
             QDir().mkpath(QFileInfo(k).path());
             writeBytes(k, "not a folder");
         },
         false, false, {}},
    };
    for (const FolderCase &c : cases) {
        QTemporaryDir caseRoot;
        support = caseRoot.filePath(QStringLiteral("share"));
        messages.shown.clear();
        c.prepare(kartovex());

        EXPECT_EQ(App::Event_Open(support), c.opens) << c.name;
        EXPECT_EQ(!App::CachesPath.isEmpty(), c.hasCaches) << c.name;
        if (c.hasCaches) {
            EXPECT_EQ(namesIn(App::CachesPath), c.cachesContent) << c.name;
        }
        if (c.opens) {
            EXPECT_EQ(App::AppPath, kartovex()) << c.name;
            EXPECT_EQ(App::DBPath, kartovex() + "/DB") << c.name;
            EXPECT_TRUE(QFileInfo(App::DBPath).isDir()) << c.name;
            EXPECT_TRUE(messages.shown.isEmpty()) << c.name;
        } else {
            EXPECT_TRUE(App::DBPath.isEmpty()) << c.name;
            ASSERT_EQ(messages.shown.size(), 1) << c.name;
            EXPECT_EQ(messages.shown[0].operation, "Error");
            EXPECT_EQ(messages.shown[0].title, "Error (17) accessing of the database folder:") << c.name;
            EXPECT_EQ(messages.shown[0].text, kartovex() + "/DB") << c.name;
        }
    }
    // The archive of the "everything present" case kept its content.
}

TEST_F(AppTest, PresentFoldersKeepTheirContent)
{
    QDir().mkpath(kartovex() + "/DB");
    writeBytes(kartovex() + "/DB/Alpha.kartovexdb", "archive");
    ASSERT_TRUE(App::Event_Open(support));
    EXPECT_EQ(readBytes(App::DBPath + "/Alpha.kartovexdb"), "archive");
}

TEST_F(AppTest, OpenRecordsTheStartAndTheVersion)
{
    // Local seconds since 1904, to the millisecond.
    const auto now1904 = [] {
        const QDateTime now = QDateTime::currentDateTime();
        return double(Forms::secondsSince1904(now)) + now.time().msec() / 1000.0;
    };
    const double before = now1904();
    ASSERT_TRUE(App::Event_Open(support));
    const double after = now1904();
    EXPECT_GE(App::startTime, before);
    EXPECT_LE(App::startTime, after);
    // The version the build stamps into the program's record.
    EXPECT_EQ(App::BVVersion.FullVersion, QStringLiteral(KARTOVEX_FULL_VERSION));
}

TEST_F(AppTest, OpenDrawsTheTitleBarBackgrounds)
{
    ASSERT_TRUE(App::Event_Open(support));
    struct Case
    {
        const QImage *picture;
        QRgb top, row105, row106, row107;
    };
    const Case cases[] = {
        {&BVModule::picTitleBkg, qRgb(228, 228, 229), qRgb(203, 203, 203), qRgb(189, 189, 189), qRgb(166, 166, 166)},
        {&BVModule::picTitleBkgDark, qRgb(59, 60, 61), qRgb(47, 48, 49), qRgb(38, 38, 38), qRgb(0, 0, 0)},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(c.picture->size(), QSize(2, 108));
        EXPECT_EQ(c.picture->pixel(1, 0), c.top);
        EXPECT_EQ(c.picture->pixel(0, 105), c.row105);
        EXPECT_EQ(c.picture->pixel(0, 106), c.row106);
        EXPECT_EQ(c.picture->pixel(1, 107), c.row107);
        EXPECT_GT(qGray(c.picture->pixel(0, 20)), qGray(c.picture->pixel(0, 80)));
    }
}

TEST_F(AppTest, ActivationFlipsTheActiveFlag)
{
    TestWindow window;
    App::Event_Activate();
    EXPECT_TRUE(window.shell().activeLook());
    App::Event_Deactivate();
    EXPECT_FALSE(window.shell().activeLook());
}

// The main window over a fresh data folder.
class MainAppTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(App::Event_Open(support));
        window = std::make_unique<TestWindow>();
    }
    void TearDown() override
    {
        window.reset();
        AppTest::TearDown();
    }

    QString settingsPath() const { return App::AppPath + "/Configurations.plist"; }

    std::unique_ptr<TestWindow> window;
};

TEST_F(MainAppTest, NoSettingsFileIsAFirstRun)
{
    window->changeSettings([&](SettingsValues &s) { s.IconAndText = true; });
    window->app().Event_Open();
    EXPECT_TRUE(window->app().FirstRun());
    EXPECT_EQ(window->settings().LastOpenDB, "KartovexDB.kartovexdb");
    EXPECT_FALSE(window->settings().IconAndText);
    EXPECT_EQ(window->settings().MainSepV, 260);
    EXPECT_TRUE(window->settings().PreviewOption[0]);
    EXPECT_EQ(window->settings().DefaultSort, 1);
    EXPECT_TRUE(window->settings().LastIndexUpdate.isEmpty());
}

TEST_F(MainAppTest, SettingsFileIsAppliedToTheWindow)
{
    SettingsValues v;
    v.MainFrame = QRect(40, 50, 1200, 800);
    v.IconAndText = true;
    v.LastOpenDB = QStringLiteral("Alpha.kartovexdb");
    v.Currency = {QStringLiteral("EUR"), QStringLiteral("CHF")};
    v.LastIndexUpdate = QStringLiteral("2024-05-01");
    v.ScanAppPath = QStringLiteral("/opt/scanner");
    v.DoubleClickOption = 2;
    v.DisplayMode = 2;
    writeBytes(settingsPath(), Settings::text(v, "kartovex", "4.6.0 (160)").toUtf8());

    window->app().Event_Open();
    EXPECT_FALSE(window->app().FirstRun());
    EXPECT_TRUE(window->settings().IconAndText);
    EXPECT_EQ(window->settings().LastOpenDB, "Alpha.kartovexdb");
    EXPECT_EQ(window->controls().PopupCurrency->itemText(0), "EUR");
    EXPECT_EQ(window->settings().LastIndexUpdate, "2024-05-01");
    EXPECT_EQ(window->settings().ScanAppPath, "/opt/scanner");
    EXPECT_EQ(window->settings().DoubleClickOption, 2);
    EXPECT_EQ(window->settings().MainFrame.size(), QSize(1200, 800));
    // The saved display mode, and its toolbar button pressed.
    EXPECT_EQ(window->controls().BVListItems->DisplayMode(), 2);
    EXPECT_TRUE(window->controls().ButtonViewGrid->state().Selected);
    EXPECT_FALSE(window->controls().ButtonViewlist->state().Selected);
}

TEST_F(MainAppTest, CustomArchiveFolderReplacesTheDefault)
{
    const QString custom = root.filePath(QStringLiteral("MyArchives"));
    ASSERT_TRUE(QDir().mkpath(custom));
    SettingsValues v;
    v.DBPath = custom;
    writeBytes(settingsPath(), Settings::text(v, "kartovex", "x").toUtf8());
    window->app().Event_Open();
    EXPECT_EQ(window->archive().archiveFolder(), custom);
}

TEST_F(MainAppTest, MissingArchiveFolderAsksUntilItIsBack)
{
    const QString custom = root.filePath(QStringLiteral("Unplugged"));
    SettingsValues v;
    v.DBPath = custom;
    writeBytes(settingsPath(), Settings::text(v, "kartovex", "x").toUtf8());
    bool asked = false;
    // While the window asks, the folder comes back and the user tries again.
    const TestWait::LoopDeadline deadline;
    TestWait::when(&window->widget(), [] { return QThread::currentThread()->loopLevel() > 0; }, [&] {
        asked = true;
        QDir().mkpath(custom);
        appWindow<WinDBpathError>()->ButtonOk_Action();
    });
    window->app().Event_Open();
    EXPECT_TRUE(asked);
    EXPECT_EQ(window->archive().archiveFolder(), custom);
}

TEST_F(MainAppTest, LegacyArchiveIsMigratedOnAFirstRead)
{
    writeBytes(App::AppPath + "/KartovexDB", "legacy");
    writeBytes(App::AppPath + "/KartovexDB.old", "older");
    window->app().Event_Open();
    EXPECT_EQ(window->settings().LastOpenDB, "KartovexDB.kartovexdb");
    EXPECT_EQ(readBytes(App::DBPath + "/KartovexDB.kartovexdb"), "legacy");
    EXPECT_FALSE(QFile::exists(App::AppPath + "/KartovexDB.old"));
}

// Each value of the settings file is handed at start to the folder that
// holds it and gathered from it again: the close writes what the start read,
// but the frame and the zoom, which the window takes from the screen.
TEST_F(MainAppTest, EverySettingReadIsWrittenBackByTheFolderThatHoldsIt)
{
    // Each value other than its default, but three the window takes as its
    // own: the frame and the zoom from the screen, the preview's state from
    // its panel, which stays shown here.
    SettingsValues v = unusualValues();
    const SettingsValues defaults;
    v.MainFrame = defaults.MainFrame;
    v.MainMax = defaults.MainMax;
    v.ShowPreview = defaults.ShowPreview;
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    writeBytes(settingsPath(), Settings::text(v, executable, App::BVVersion.FullVersion).toUtf8());

    window->app().Event_Open();
    window->app().SubConfigWrite();
    EXPECT_TRUE(messages.shown.isEmpty());
    SettingsValues written;
    Settings::read(written, QString::fromUtf8(readBytes(settingsPath())));
    v.MainFrame = written.MainFrame;
    v.MainMax = written.MainMax;
    EXPECT_EQ(readBytes(settingsPath()).toStdString(),
              Settings::text(v, executable, App::BVVersion.FullVersion).toStdString());
}

TEST_F(MainAppTest, WrittenSettingsReadBackTheSame)
{
    window->app().Event_Open();
    window->changeSettings([&](SettingsValues &s) {
        s.ExportFormat = QStringLiteral("x<key>y&z");
        s.MailClient = -1;
        s.LastIndexUpdate = QStringLiteral("2024-01-02");
    });
    // Values that live in the window's controls.
    window->controls().PopupCurrency->addItem(QStringLiteral("USD"));
    window->controls().PopupCurrency->addItem(QStringLiteral("JPY"));
    window->controls().SepListV->move(300, window->controls().SepListV->y());
    window->controls().SliderSizeM2->setValue(400);
    window->controls().BVListItems->setViewMode(2);
    window->app().SubConfigWrite();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(readBytes(settingsPath()).startsWith("<?xml"));

    TestWindow second;
    second.app().Event_Open();
    EXPECT_FALSE(second.app().FirstRun());
    EXPECT_EQ(second.settings().ExportFormat, "x<key>y&z");
    EXPECT_EQ(second.settings().MailClient, -1);
    EXPECT_EQ(second.settings().LastIndexUpdate, "2024-01-02");
    EXPECT_EQ(second.controls().PopupCurrency->itemText(0), "USD");
    ASSERT_EQ(second.controls().PopupCurrency->count(), 4);
    EXPECT_EQ(second.controls().PopupCurrency->itemText(1), "JPY");
    EXPECT_EQ(second.controls().PopupCurrency->itemData(3).toString(), "WinPrefs");
    EXPECT_EQ(second.controls().SepListV->x(), 300);
    EXPECT_EQ(second.controls().Splitter1->x(), 294);
    EXPECT_EQ(second.controls().SliderSizeM2->value(), 400);
    EXPECT_EQ(second.controls().BVListItems->DisplayMode(), 2);
    EXPECT_TRUE(second.controls().SliderSizeM1->isHidden());
    EXPECT_FALSE(second.controls().SliderSizeM2->isHidden());
}

TEST_F(MainAppTest, OpenArmsTheDeferredStartOnce)
{
    window->app().Event_Open();
    EXPECT_EQ(window->widget().windowTitle(), "Brovik Kartovex");
    EXPECT_EQ(window->editor().editorState().DocType, "IN");
    EXPECT_TRUE(window->widget().acceptDrops());
    EXPECT_EQ(window->controls().TextPage->text(), "Document 0/0");
    EXPECT_EQ(window->controls().TextPageView->text(), "Document 0/0");
    EXPECT_TRUE(window->app().FirstRun());
    EXPECT_EQ(window->app().TimerOpenMode(), 1);
    const auto *timerOpen = window->app().findChild<QTimer *>(QStringLiteral("TimerOpen"));
    ASSERT_NE(timerOpen, nullptr);
    EXPECT_TRUE(timerOpen->isActive());
    window->shell().showActive(false);
    EXPECT_TRUE(TestWait::until([&] { return window->app().TimerOpenMode() == 0; }));
    EXPECT_TRUE(window->shell().activeLook());
    EXPECT_FALSE(timerOpen->isActive());
    // The first start opened (and made) the default archive and ran the
    // maintenance pass once, on its own thread.
    EXPECT_EQ(window->settings().LastOpenDB, "KartovexDB.kartovexdb");
    EXPECT_TRUE(QFile::exists(App::DBPath + "/KartovexDB.kartovexdb"));
    ASSERT_TRUE(waitForPass(*window));
    EXPECT_FALSE(window->settings().LastIndexUpdate.isEmpty());
    EXPECT_TRUE(window->controls().ButtonDBOption->isEnabled());
}

class PaintCount : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// A shown window opens its archive once the display has its first picture;
// one shown but never drawn (no picture will come) opens it all the same.
TEST_F(MainAppTest, AShownWindowOpensItsArchiveWhetherItIsDrawnOrNot)
{
    for (const bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "never drawn");
        window.reset();
        window = std::make_unique<TestWindow>();
        window->widget().setUpdatesEnabled(drawn);
        PaintCount paints;
        window->controls().Surface->installEventFilter(&paints);
        window->app().Event_Open();
        window->widget().show();
        EXPECT_TRUE(TestWait::until([&] { return window->app().TimerOpenMode() == 0; }));
        EXPECT_EQ(paints.count > 0, drawn);
        window->controls().Surface->removeEventFilter(&paints);
        window->widget().setUpdatesEnabled(true);
        EXPECT_EQ(window->settings().LastOpenDB, "KartovexDB.kartovexdb");
        EXPECT_TRUE(QFile::exists(App::DBPath + "/KartovexDB.kartovexdb"));
        EXPECT_TRUE(window->controls().ButtonDBOption->isEnabled());
        ASSERT_TRUE(waitForPass(*window));
    }
}

// A close while the index is rebuilt is not refused: it stops the rebuild
// (which the archive's mark starts again at the next opening).
TEST_F(MainAppTest, ACloseDuringARebuildStopsItInsteadOfBeingRefused)
{
    EXPECT_FALSE(window->app().Event_CancelClose(false));
    const QString file = root.filePath(QStringLiteral("pages.kartovexdb"));
    ASSERT_TRUE(ArchiveBuilder().write(file));
    ASSERT_TRUE(addPdfRecord(file));
    window->session().setFile(file);
    ASSERT_TRUE(window->session().open());
    HeldIndexRebuild rebuild(*window);
    ASSERT_TRUE(window->intake().ThreadDocIndex_Running());
    EXPECT_FALSE(window->app().Event_CancelClose(true));
    EXPECT_FALSE(window->intake().ThreadDocIndex_Running());
    EXPECT_EQ(firstNumberIn(file, QStringLiteral("SELECT count(*) FROM Config WHERE Name='IndexRebuild'")), 1);
}

TEST_F(MainAppTest, ZipFilesAndSharedCopies)
{
    const QString caches = App::CachesPath;
    for (const char *name : {"a.zip", "b.ZIP", "c.zip.txt", "d.e.zip", "f.pdf"})
        writeBytes(caches + "/" + name, "x");
    writeBytes(caches + "/KartovexFiles/doc.pdf", "x");

    window->app().SubDelKartovexFiles(false);
    EXPECT_EQ(namesIn(caches), QStringList({"KartovexFiles", "Print", "a.zip", "b.ZIP", "c.zip.txt",
                                            "d.e.zip", "f.pdf"}));
    EXPECT_TRUE(namesIn(caches + "/KartovexFiles").isEmpty());

    window->app().SubDelKartovexFiles(true);
    EXPECT_EQ(namesIn(caches), QStringList({"KartovexFiles", "Print", "d.e.zip", "f.pdf"}));

    QDir(caches + "/KartovexFiles").removeRecursively();
    window->app().SubDelKartovexFiles(true);
    EXPECT_TRUE(QFileInfo(caches + "/KartovexFiles").isDir());
}

TEST_F(MainAppTest, ShutdownLeavesOnlyEmptyPrintAndSharedFolders)
{
    const QString caches = App::CachesPath;
    writeBytes(caches + "/page1.pdf", "x");
    writeBytes(caches + "/.hidden", "x");
    writeBytes(caches + "/share.zip", "x");
    QDir().mkpath(caches + "/Brovik Export/deeper");
    writeBytes(caches + "/Brovik Export/deeper/doc.pdf", "x");
    writeBytes(caches + "/Print/p.pdf", "x");
    writeBytes(caches + "/KartovexFiles/k.pdf", "x");
    // A link to a folder outside: the link goes, the folder's content stays.
    const QString outside = root.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    writeBytes(outside + "/keep.txt", "keep");
    QFile::link(outside, caches + "/link");

    window->app().Event_Open();
    window->app().Event_Close();

    EXPECT_EQ(namesIn(caches), QStringList({"KartovexFiles", "Print"}));
    EXPECT_TRUE(namesIn(caches + "/Print").isEmpty());
    EXPECT_TRUE(namesIn(caches + "/KartovexFiles").isEmpty());
    EXPECT_EQ(readBytes(outside + "/keep.txt"), "keep");
    EXPECT_TRUE(QFile::exists(settingsPath()));
    EXPECT_TRUE(messages.shown.isEmpty());
}

// After a text-index rebuild the viewer's page files and the run's leftovers
// go; the page the document view shows, and what a print or a share may
// still have open in another program, stay.
TEST_F(MainAppTest, TheEndOfARebuildEmptiesTheCachesButWhatIsInUse)
{
    const QString caches = App::CachesPath;
    for (const char *name : {"File_1-1.pdf", "File_2-1.jpg", ".hidden", "UserGuide.pdf", "share.zip", "index-Ab12Cd/index.db",
                             "Brovik Export/doc.pdf", "Print/p.pdf", "KartovexFiles/k.pdf"}) {
        QDir().mkpath(QFileInfo(caches + "/" + name).path());
        writeBytes(caches + "/" + name, "x");
    }
    window->controls().HTMLScan->load(caches + "/File_2-1.jpg");

    window->app().SubDelRebuildCaches();
    EXPECT_EQ(namesIn(caches), QStringList({"File_2-1.jpg", "KartovexFiles", "Print", "share.zip"}));
    EXPECT_EQ(namesIn(caches + "/Print"), QStringList({"p.pdf"}));
    EXPECT_EQ(namesIn(caches + "/KartovexFiles"), QStringList({"k.pdf"}));

    // Once the view shows nothing, its page goes with the next end.
    window->controls().HTMLScan->clear();
    window->app().SubDelRebuildCaches();
    EXPECT_EQ(namesIn(caches), QStringList({"KartovexFiles", "Print", "share.zip"}));
}

TEST_F(MainAppTest, FailedSettingsWriteIsShownAndShutdownGoesOn)
{
    writeBytes(App::CachesPath + "/page1.pdf", "x");
    // A folder where the file should be: it cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(settingsPath() + "/inside"));
    window->app().Event_Open();
    window->app().Event_Close();

    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].operation, "Error");
    EXPECT_TRUE(messages.shown[0].text.startsWith(settingsPath())) << messages.shown[0].text.toStdString();
    EXPECT_TRUE(QFileInfo(settingsPath() + "/inside").isDir());
    EXPECT_FALSE(QFile::exists(App::CachesPath + "/page1.pdf"));
}

// A settings file naming a log made an archive under the log's name, kept
// its archive's name instead, and the next start lost every record written
// (SQLite deletes a "-wal" beside a new file of that name); one naming the
// log of an archive that was there opened nothing. Each start now opens an
// archive under its own name, and the records written stay in the file the
// settings name.
TEST_F(MainAppTest, ASettingsNameOfALogJournalOrIndexKeepsEveryRecordAcrossStarts)
{
    const struct
    {
        const char *lastOpen;
        bool archiveThere;
        const char *opened;
    } cases[] = {
        {"Only.kartovexdb-wal", false, "KartovexDB.kartovexdb"},
        {"Only.kartovexdb-journal", false, "KartovexDB.kartovexdb"},
        {"Only.KartovexDB-SHM", false, "KartovexDB.kartovexdb"},
        {"Real.kartovexdb-wal", true, "Real.kartovexdb"},
        {"Real.kartovexdb-Journal", true, "Real.kartovexdb"},
        {"Real.kartovexdb-shm", true, "Real.kartovexdb"},
    };
    const auto start = [this] {
        window = std::make_unique<TestWindow>();
        window->app().Event_Open();
        ASSERT_TRUE(TestWait::until([&] { return window->app().TimerOpenMode() == 0; }));
        ASSERT_TRUE(waitForPass(*window));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lastOpen);
        window.reset();
        for (const QString &name : namesIn(App::DBPath))
            ASSERT_TRUE(QFile::remove(App::DBPath + u'/' + name));
        if (c.archiveThere) {
            ASSERT_TRUE(ArchiveBuilder().write(App::DBPath + "/Real.kartovexdb"));
        }
        SettingsValues v;
        v.LastOpenDB = QString::fromLatin1(c.lastOpen);
        writeBytes(settingsPath(), Settings::text(v, "kartovex", "x").toUtf8());
        messages.shown.clear();

        start();
        ASSERT_TRUE(window->session().isOpen());
        EXPECT_EQ(window->settings().LastOpenDB.toStdString(), c.opened);
        EXPECT_EQ(TestSql::file(window->session().connection()).toStdString(),
                  (App::DBPath + u'/' + c.opened).toStdString());
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown[0].text.toStdString();
        ASSERT_TRUE(TestSql::exec(window->session().connection(),
                                  "INSERT INTO Config (Name, Value) VALUES ('Written', 'first start')"));
        ASSERT_TRUE(TestSql::commit(window->session().connection()));
        window->app().Event_Close();

        start();
        const QString named = window->settings().LastOpenDB;
        EXPECT_EQ(named.toStdString(), c.opened);
        window->app().Event_Close();
        window.reset();
        TestSql::Connection file(App::DBPath + u'/' + named);
        ASSERT_TRUE(TestSql::connect(file));
        const auto written = TestSql::select(file, "SELECT Value FROM Config WHERE Name = 'Written'");
        ASSERT_TRUE(written && !written->atEnd());
        EXPECT_EQ(written->text(0), "first start");
        EXPECT_FALSE(namesIn(App::DBPath).contains(QString::fromLatin1(c.lastOpen)));
    }
}

// Each start as the program starts: the window opens, and the archive the
// settings settle opens at the deferred start.
class StartsAppTest : public MainAppTest
{
protected:
    void start()
    {
        window = std::make_unique<TestWindow>();
        window->app().Event_Open();
        ASSERT_TRUE(TestWait::until([&] { return window->app().TimerOpenMode() == 0; }));
        ASSERT_TRUE(TestWait::until([&] { return window->session().isOpen(); }));
        ASSERT_TRUE(waitForPass(*window));
    }
    QString openFile() { return TestSql::file(window->session().connection()); }
    void writeSettings(const QString &lastOpen)
    {
        SettingsValues v;
        v.LastOpenDB = lastOpen;
        v.LastIndexUpdate = QStringLiteral("2024-01-02");
        writeBytes(settingsPath(), Settings::text(v, "kartovex", "x").toUtf8());
    }
};

// The settings named the archive in use only after a close: with the
// settings naming Aaa, Mine opened and the program killed, the next start
// opened Aaa. The settings file names the archive as soon as it opens.
TEST_F(StartsAppTest, AStartAfterAKillOpensTheArchiveThatWasInUse)
{
    for (const char *name : {"Aaa.kartovexdb", "Mine.kartovexdb"}) {
        ASSERT_TRUE(ArchiveBuilder().write(App::DBPath + u'/' + name));
    }
    writeSettings("Aaa.kartovexdb");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(openFile(), App::DBPath + "/Aaa.kartovexdb");

    bool opened = false;
    window->archive().SubDBOpen("Mine", [&opened] { opened = true; });
    ASSERT_TRUE(TestWait::until([&] { return opened; }));
    ASSERT_EQ(openFile(), App::DBPath + "/Mine.kartovexdb");
    // Killed: no close, no settings written at the end.
    window.reset();

    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(window->settings().LastOpenDB, "Mine.kartovexdb");
    EXPECT_EQ(openFile(), App::DBPath + "/Mine.kartovexdb");
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown[0].title.toStdString();
    // The rest of the settings came through the early write too.
    EXPECT_EQ(window->settings().LastIndexUpdate, "2024-01-02");
}

// The first start's maintenance pass told news of every record whenever it
// ran, so the list was read a second time (its totals counted up again, its
// rows' pictures dropped) over an archive it had not changed. The start now
// reads the list once when the pass rewrote nothing, and tells only the
// records it rewrote otherwise.
TEST_F(StartsAppTest, TheStartsPassTellsOnlyTheRecordsItRewrote)
{
    struct Case
    {
        const char *trace;
        QList<qint64> stale; // records the pass has to bring up to the rules
        int listReads;
    };
    const Case cases[] = {
        {"an archive up to the rules", {}, 1},
        {"a stale search text and a missing trash flag", {2, 4}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.trace);
        QVector<ArchiveRecord> records(5);
        for (int i = 0; i < records.size(); ++i)
            records[i].name = QStringLiteral("Garage %1").arg(i + 1);
        if (c.stale.contains(2))
            records[1].search = QStringLiteral("stale");
        if (c.stale.contains(4))
            records[3].nullColumns = {QStringLiteral("ToDel")};
        const QString name = QStringLiteral("Pass%1.kartovexdb").arg(c.stale.size());
        ASSERT_TRUE(ArchiveBuilder().records(records).write(App::DBPath + u'/' + name));
        SettingsValues v;
        v.LastOpenDB = name;
        writeBytes(settingsPath(), Settings::text(v, "kartovex", "x").toUtf8());

        // A read of the list's rows is one of its first page (the archive
        // holds no more), or of a row rewritten in place.
        std::atomic<int> rowReads{0};
        TestSql::setStatementObserver([&rowReads](const QString &sql) {
            if (sql.contains(QLatin1String("CROSS JOIN Item")))
                ++rowReads;
        });
        QList<QList<qint64>> news;
        window = std::make_unique<TestWindow>();
        QObject::connect(&window->session(), &ArchiveSession::recordsChanged,
                         [&news](const QList<qint64> &ids) { news.append(ids); });
        window->app().Event_Open();
        ASSERT_TRUE(TestWait::until([&] { return window->app().TimerOpenMode() == 0; }));
        ASSERT_TRUE(TestWait::until([&] { return window->session().isOpen(); }));
        ASSERT_TRUE(TestWait::until([&] { return !window->settings().LastIndexUpdate.isEmpty(); }));
        ASSERT_TRUE(waitForPass(*window));
        TestSql::setStatementObserver({});

        if (c.stale.isEmpty()) {
            EXPECT_TRUE(news.isEmpty()) << news.size() << " news";
        } else {
            ASSERT_EQ(news.size(), 1);
            QList<qint64> told = news[0];
            std::sort(told.begin(), told.end());
            EXPECT_EQ(told, c.stale);
        }
        EXPECT_EQ(rowReads.load(), c.listReads);
        EXPECT_EQ(window->controls().BVListItems->ListCount(), 5);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown[0].text.toStdString();
        window->app().Event_Close();
        window.reset();
    }
}

// A folder named like an archive, chosen at the start, was refused as no
// archive and left none open; a settings name too long for the file system
// showed SQLite's English words under the creation's title and left none
// open either. Each start now opens an archive, and says nothing.
TEST_F(StartsAppTest, AFolderOrAnOverLongNameIsNeverTheArchiveAStartOpens)
{
    const struct
    {
        QString trace;
        bool settingsFile;
        QString lastOpen;
        bool zeta;
        QString opened;
    } cases[] = {
        {"no settings", false, {}, true, "Zeta.kartovexdb"},
        {"the settings name the folder", true, "Aaa.kartovexdb", true, "Zeta.kartovexdb"},
        {"a name of 300 letters", true, QString(300, u'm'), false, "KartovexDB.kartovexdb"},
        {"a name of 300 letters beside Zeta", true, QString(300, u'm'), true, "Zeta.kartovexdb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trace.toStdString());
        window.reset();
        ASSERT_TRUE(QDir(App::DBPath).removeRecursively() && QDir().mkpath(App::DBPath + "/Aaa.kartovexdb"));
        QFile::remove(settingsPath());
        if (c.zeta) {
            ASSERT_TRUE(ArchiveBuilder().write(App::DBPath + "/Zeta.kartovexdb"));
        }
        if (c.settingsFile)
            writeSettings(c.lastOpen);
        messages.shown.clear();

        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_EQ(window->settings().LastOpenDB, c.opened);
        EXPECT_EQ(openFile(), App::DBPath + u'/' + c.opened);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown[0].title.toStdString() << ": " << messages.shown[0].text.toStdString();
        EXPECT_TRUE(QFileInfo(App::DBPath + "/Aaa.kartovexdb").isDir());
        EXPECT_TRUE(QDir(App::DBPath + "/Aaa.kartovexdb").isEmpty());
    }
}

} // namespace
