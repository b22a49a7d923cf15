#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QPushButton>
#include <QTreeWidget>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

#include <optional>
#include <sqlite3.h>
#include <unistd.h>

#include "app/forms.h"
#include "app/app.h"
#include "archive/notapplied.h"
#include "app/quitsignals.h"
#include "app/settings.h"
#include "archive/archivesession.h"
#include "archive/backup.h"
#include "archive/indexpending.h"
#include "archive/writerun.h"
#include "archive/worker.h"
#include "common/intakecontrols.h"
#include "common/listcontrols.h"
#include "common/navcontrols.h"
#include "common/appwindows.h"
#include "common/archivebuilder.h"
#include "common/heldindexrebuild.h"
#include "common/heldreads.h"
#include "common/listwait.h"
#include "common/testbytes.h"
#include "common/testsql.h"
#include "common/testwait.h"
#include "common/testwindow.h"
#include "common/writewords.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "editor/wintags.h"
#include "sync/winsync.h"
#include "editor/bvcalender.h"
#include "doclist/bvrename.h"
#include "editor/editorstate.h"
#include "intake/indexworker.h"
#include "intake/intakelist.h"
#include "intake/intakestate.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "platform/dialogs.h"
#include "mainwindow/mainmenu.h"
#include "app/appcontroller.h"
#include "archive/archivecontroller.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "intake/intakecontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"

namespace {

// A main window as the program runs it (deleted on close), on a fresh data
// folder, with the quit signals wired as main() wires them. Dialogs are real.
class SessionClose : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        BVMsg::setScript({});
        ASSERT_TRUE(App::Event_Open(root.filePath(QStringLiteral("share"))));
        QuitSignals::install(&signalOwner, [this] {
            if (!gone())
                window->app().requestSessionClose();
        });
        newWindow();
    }
    void TearDown() override
    {
        window.reset();
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            std::signal(s, SIG_DFL);
    }

    // The signal arrives while `open` waits in its dialog (`meanwhile` runs
    // just before it; `shown`, when given, tells the dialog is up, behind a
    // menu that led to it); true when the caller of the dialog returned while
    // the window was still there and the window then closed through its
    // normal path (the settings written).
    bool closesOnSignalWhile(int signal, const std::function<void()> &open, const std::function<void()> &meanwhile = {},
                             const std::function<bool()> &dialogShown = {})
    {
        const bool shown = window->widget().isVisible();
        const auto waiting = [dialogShown] {
            return QThread::currentThread()->loopLevel() > 0 && (!dialogShown || dialogShown());
        };
        TestWait::when(&signalOwner, waiting, [signal, meanwhile] {
            if (meanwhile)
                meanwhile();
            ::kill(::getpid(), signal);
        });
        open();
        const bool stillThere = !gone() && window->widget().isVisible() == shown;
        EXPECT_TRUE(stillThere) << "the window closed under the dialog's caller";
        return stillThere && TestWait::until([this] { return gone(); }) && QFile::exists(settingsFile());
    }

    QString settingsFile() const { return QDir(App::AppPath).filePath(QStringLiteral("Configurations.plist")); }
    QString archiveFile() const { return QDir(App::DBPath).filePath(QStringLiteral("KartovexDB.kartovexdb")); }

    QTemporaryDir root;
    QObject signalOwner;
    // A window as the program makes it: deleted when it closes.
    void newWindow()
    {
        window = std::make_unique<TestWindow>();
        window->widget().setAttribute(Qt::WA_DeleteOnClose);
    }
    bool gone() const { return !window || window->gone(); }
    // The folder `code` takes the colour `colour` from its row's menu.
    void folderColour(const QString &code, int colour)
    {
        const int row = NavControls::navList(*window).findRow(NavRows::CellCode, code);
        NavControls::menuChoice(*window, row, QStringLiteral("HSV|%1").arg(colour));
    }

    std::unique_ptr<TestWindow> window;
};

TEST_F(SessionClose, TheDeleteQuestionEndsUnansweredAndNothingIsDeleted)
{
    ArchiveRecord record;
    record.name = QStringLiteral("Garage");
    ASSERT_TRUE(ArchiveBuilder().record(record).write(archiveFile()));
    window->archive().SubDBOpen(QStringLiteral("KartovexDB"));
    ASSERT_TRUE(waitForList(*window));
    ASSERT_EQ(window->controls().BVListItems->ListCount(), 1);
    window->controls().BVListItems->setListIndex(0);
    window->editor().removalAsked(QStringLiteral("1"));
    window->widget().show();

    EXPECT_TRUE(closesOnSignalWhile(SIGTERM, [this] { window->navigation().SubConfirmDel(); }));
    EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT ToDel FROM Item")), 0);
}

TEST_F(SessionClose, TheArchiveFolderWindowAtStartEndsWithoutLeavingTheProcess)
{
    SettingsValues values;
    values.DBPath = root.filePath(QStringLiteral("Unplugged"));
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Settings::text(values, "kartovex", "x").toUtf8());
    file.close();

    // The window's Quit would end the process there, with code 0: the
    // process that meets the signal lives on and closes the window through
    // its normal path.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool closed = closesOnSignalWhile(SIGHUP, [this] { window->app().Event_Open(); });
            std::exit(closed ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(SessionClose, TheRenamePopOverEndsAndTheHeadingStays)
{
    window->widget().show();
    auto *popover = qobject_cast<BVRename *>(static_cast<QWidget *>(window->controls().BVRename1));
    ASSERT_TRUE(popover);
    popover->setPointerProbe([] { return BVRename::Pointer{false, QPoint(-1000, -1000)}; });
    const QString heading = window->controls().BVListItems->Heading(2);
    bool openWhenAsked = false;

    EXPECT_TRUE(closesOnSignalWhile(
        SIGINT,
        [&] {
            ListControls::headerMenu(*window, 2, QStringLiteral("Rename"));
            EXPECT_EQ(window->controls().BVListItems->Heading(2), heading);
        },
        [&] { openWhenAsked = popover->isVisible(); }, [popover] { return popover->isVisible(); }));
    EXPECT_TRUE(openWhenAsked);
}

TEST_F(SessionClose, TheCalendarEndsWithoutAPick)
{
    window->widget().show();
    window->controls().BVCalender1->setPointerProbe([] { return BVCalender::Pointer{false, QPoint(-1000, -1000)}; });
    bool openWhenAsked = false;

    EXPECT_TRUE(closesOnSignalWhile(SIGTERM, [&] {
        QComboBox *field = window->controls().FieldDate;
        QTest::mousePress(field, Qt::LeftButton, {}, QPoint(field->width() - 5, field->height() / 2));
        EXPECT_FALSE(window->editor().editorState().InvoiceDate.isValid());
        EXPECT_TRUE(field->currentText().isEmpty());
    }, [&] { openWhenAsked = window->controls().BVCalender1->isVisible(); }));
    EXPECT_TRUE(openWhenAsked);
}

// A record's save started while another connection holds the write lock:
// the save waits for it, until the holder commits.
class SaveHeld : public SessionClose
{
protected:
    void startHeldSave()
    {
        // Each start on a new archive and with no settings file yet.
        TestSql::close(holder);
        QFile::remove(archiveFile());
        QFile::remove(settingsFile());
        ASSERT_TRUE(ArchiveBuilder().write(archiveFile()));
        window->archive().SubDBOpen(QStringLiteral("KartovexDB"));
        ASSERT_TRUE(waitForList(*window));
        window->widget().show();
        emit window->controls().ButtonAdd->Action();
        const QString file = root.filePath(QStringLiteral("page.png"));
        ASSERT_TRUE(TestBytes::writeFile(file, TestBytes::picture({.size = {40, 30}, .format = "PNG"})));
        IntakeRow page;
        page.checked = true;
        page.name = QStringLiteral("page.png");
        page.path = file;
        page.source = IntakeSource::Drag;
        page.type = QStringLiteral("image/png");
        window->intake().SubAddScanRow(page);
        window->controls().FieldCompany->setText(QStringLiteral("Garage"));
        window->controls().FieldReference->setText(QStringLiteral("F-1"));
        window->controls().FieldDate->setEditText(Forms::displayDate(QDate(2024, 3, 15)));
        ASSERT_EQ(window->editor().editorState().InvoiceDate, QDate(2024, 3, 15));
        TestSql::setFile(holder, archiveFile());
        ASSERT_TRUE(TestSql::connect(holder));
        ASSERT_TRUE(TestSql::exec(holder, QStringLiteral("UPDATE Config SET Value=Value")));

        emit window->controls().ButtonSave->clicked();
        ASSERT_TRUE(saveUnderWay(*window));
    }

    // Once the holder lets the save write: the window closes through its
    // normal path, the record stored.
    void expectClosedAfterTheSave()
    {
        const bool taken = TestWait::until([this] { return window->editor().closingAfterSave(); });
        EXPECT_FALSE(gone()) << "the window stays while the save writes";
        ASSERT_TRUE(TestSql::commit(holder));
        ASSERT_TRUE(taken) << "the close was not taken";
        ASSERT_TRUE(TestWait::until([this] { return gone(); }));
        EXPECT_TRUE(QFile::exists(settingsFile()));
        EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM Item WHERE Name='Garage'")), 1);
        EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM Scan")), 1);
    }

    TestSql::Connection holder;
};

// A quit signal while a save is writing: the window waits for the save to
// end (its record committed), then closes through its normal path.
TEST_F(SaveHeld, AQuitDuringASaveWaitsForTheSaveToEnd)
{
    ASSERT_NO_FATAL_FAILURE(startHeldSave());
    window->app().requestSessionClose();
    ASSERT_NO_FATAL_FAILURE(expectClosedAfterTheSave());
}

// The user's ways to quit while a save writes, the rest of the window's
// input being dropped meanwhile: each is carried out once the save ends.
TEST_F(SaveHeld, TheUsersQuitDuringASaveClosesTheWindowWhenItEnds)
{
    const std::pair<const char *, std::function<void(TestWindow &)>> ways[] = {
        {"window close", [](TestWindow &m) { EXPECT_FALSE(m.widget().close()); }},
        {"Ctrl+Q", [](TestWindow &m) { QTest::keyClick(&m.widget(), Qt::Key_Q, Qt::ControlModifier); }},
        {"File menu's Quit",
         [](TestWindow &m) {
             QAction *quit = m.menu().item(QStringLiteral("FileQuit"));
             ASSERT_TRUE(quit);
             QMenuBar *bar = m.widget().menuBar();
             QAction *file = nullptr;
             for (QAction *menu : bar->actions())
                 if (menu->menu() && menu->menu()->actions().contains(quit))
                     file = menu;
             ASSERT_TRUE(file);
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
             ASSERT_TRUE(TestWait::until([file] { return file->menu()->isVisible(); }));
             QTest::mouseClick(file->menu(), Qt::LeftButton, {}, file->menu()->actionGeometry(quit).center());
         }},
    };
    for (const auto &[name, quit] : ways) {
        SCOPED_TRACE(name);
        if (gone()) {
            newWindow();
        }
        ASSERT_NO_FATAL_FAILURE(startHeldSave());
        QApplication::setActiveWindow(&window->widget());
        ASSERT_NO_FATAL_FAILURE(quit(*window));
        ASSERT_NO_FATAL_FAILURE(expectClosedAfterTheSave());
    }
}

// A quit signal while three writes wait in line behind another program's
// write lock: the window stays until each is written, then closes through
// its normal path.
TEST_F(SessionClose, AQuitSignalWaitsForEveryWriteInLine)
{
    ASSERT_TRUE(ArchiveBuilder().write(archiveFile()));
    window->archive().SubDBOpen(QStringLiteral("KartovexDB"));
    ASSERT_TRUE(waitForList(*window));
    window->widget().show();
    TestSql::Connection holder(archiveFile());
    ASSERT_TRUE(TestSql::connect(holder));
    ASSERT_TRUE(TestSql::exec(holder, QStringLiteral("UPDATE Config SET Value=Value")));
    folderColour(QStringLiteral("IN"), 4);
    folderColour(QStringLiteral("RE"), 8);
    window->docList().SubDBSaveLabel(0, QStringLiteral("Magasin"));
    ASSERT_TRUE(window->session().writingAside());

    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    window->app().requestSessionClose();
    // The close waits for the writes, the wait pointer over the window.
    const bool waited = TestWait::until([] {
        return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    const bool stayed = !gone();
    ASSERT_TRUE(TestSql::commit(holder));
    EXPECT_TRUE(waited);
    EXPECT_TRUE(stayed) << "the window closed with writes in line";
    ASSERT_TRUE(TestWait::until([this] { return gone(); }));
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM Book WHERE Typ='IN' AND Color=4")), 1);
    EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM Book WHERE Typ='RE' AND Color=8")), 1);
    EXPECT_EQ(firstNumberIn(archiveFile(),
                            QStringLiteral("SELECT count(*) FROM Config WHERE Name='#LabelCompany' AND Value='Magasin'")),
              1);
}

// A quit while the writes in line all fail (the archive refuses them at
// once): one message says which changes were not saved and why, in words,
// instead of one dialog per write. Writes that wait behind another
// program's lock are stopped instead (ACloseStopsTheWritesStillInLineAndSaysSo).
TEST_F(SessionClose, AQuitWhoseWritesInLineAllFailSaysSoOnce)
{
    ASSERT_TRUE(ArchiveBuilder().write(archiveFile()));
    window->archive().SubDBOpen(QStringLiteral("KartovexDB"));
    ASSERT_TRUE(waitForList(*window));
    window->widget().show();
    QVector<BVMsg::Shown> shown;
    BVMsg::setScript([&shown](const BVMsg::Shown &m) {
        shown.append(m);
        return QStringLiteral("yes");
    });
    ASSERT_TRUE(TestSql::refuseChanges(archiveFile(), QStringLiteral("Book"), QStringLiteral("keepFolders")));
    ASSERT_TRUE(TestSql::refuseChanges(archiveFile(), QStringLiteral("Config"), QStringLiteral("keepSettings")));
    // Another program holds the write lock while the changes are asked:
    // they wait in line. Two changes of folders: the message names them once.
    TestSql::Connection holder(archiveFile());
    ASSERT_TRUE(TestSql::connect(holder));
    ASSERT_TRUE(TestSql::exec(holder, QStringLiteral("CREATE TABLE Held (x)")));
    folderColour(QStringLiteral("IN"), 4);
    folderColour(QStringLiteral("RE"), 8);
    window->docList().SubDBSaveLabel(0, QStringLiteral("Magasin"));
    ASSERT_TRUE(window->session().writingAside());

    EXPECT_FALSE(window->widget().close());
    // Let go at once: the writes run, and each fails.
    ASSERT_TRUE(TestSql::commit(holder));
    const bool closed = TestWait::until([this] { return gone(); });
    BVMsg::setScript({});
    EXPECT_TRUE(closed);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].operation, QStringLiteral("Error"));
    EXPECT_EQ(shown[0].text.toStdString(),
              (Languages::text(WriteFailure::Cons_NotSavedAtClose) + QStringLiteral("\r– ")
               + Languages::text(WriteFailure::Cons_ChangeFolders) + QStringLiteral("\r– ")
               + Languages::text(WriteFailure::Cons_ChangeSettings) + QStringLiteral("\r\r")
               + Languages::text(WriteFailure::Cons_ArchiveNotWritten) + QStringLiteral("\r\r")
               + detailLine("unknown function: keepFolders()"))
                  .toStdString());
    EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM Book WHERE Typ='IN' AND Color=4")), 0);
}

// A close does not wait for the writes in line beyond a moment: those still
// waiting behind another program's write lock then are stopped, rolled back
// whole. The user's own close says so at once; a quit signal leaves no time
// for a message, so the next start says so.
TEST_F(SessionClose, ACloseStopsTheWritesStillInLineAndSaysSo)
{
    const QString changes = Languages::text(WriteFailure::Cons_NotSavedAtClose) + QStringLiteral("\r– ")
                            + Languages::text(WriteFailure::Cons_ChangeFolders) + QStringLiteral("\r– ")
                            + Languages::text(WriteFailure::Cons_ChangeSettings) + QStringLiteral("\r\r")
                            + Languages::text(NotApplied::Cons_StoppedAtClose);
    const QString nextStart = NotApplied::message(
        {Languages::text(WriteFailure::Cons_ChangeFolders) + QStringLiteral(" (KartovexDB)"),
         Languages::text(WriteFailure::Cons_ChangeSettings) + QStringLiteral(" (KartovexDB)")});
    struct Way
    {
        const char *name;
        std::function<void(TestWindow &)> close;
        QString now;   // the message shown at the close
        QString later; // the message of the next start
    };
    const Way ways[] = {
        {"the window's close", [](TestWindow &m) { EXPECT_FALSE(m.widget().close()); }, changes, QString()},
        {"a quit signal", [](TestWindow &m) { m.app().requestSessionClose(); }, QString(), nextStart},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        if (gone()) {
            newWindow();
        }
        QFile::remove(archiveFile());
        ASSERT_TRUE(ArchiveBuilder().write(archiveFile()));
        window->archive().SubDBOpen(QStringLiteral("KartovexDB"));
        ASSERT_TRUE(waitForList(*window));
        window->widget().show();
        QStringList shown;
        BVMsg::setScript([&shown](const BVMsg::Shown &m) {
            shown.append(m.operation + QStringLiteral(": ") + m.text);
            return QStringLiteral("yes");
        });
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(archiveFile()).constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        folderColour(QStringLiteral("IN"), 4);
        folderColour(QStringLiteral("RE"), 8);
        window->docList().SubDBSaveLabel(0, QStringLiteral("Magasin"));
        ASSERT_TRUE(window->session().writingAside());

        way.close(*window);
        // Stopped long before the lock's wait (5 s) would have ended.
        const bool closed = TestWait::until([this] { return gone(); });
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_TRUE(closed);
        EXPECT_EQ(shown, way.now.isEmpty() ? QStringList() : QStringList{QStringLiteral("Error: ") + way.now});
        EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM Book WHERE Color IN (4, 8)")), 0);
        EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM Config WHERE Name='#LabelCompany'")),
                  0);

        // The next start.
        shown.clear();
        newWindow();
        runDeferredStart(*window);
        EXPECT_EQ(shown, way.later.isEmpty() ? QStringList() : QStringList{QStringLiteral("Warning: ") + way.later});
        // Told once.
        shown.clear();
        runDeferredStart(*window);
        EXPECT_TRUE(shown.isEmpty());
        ASSERT_TRUE(waitForList(*window));
        BVMsg::setScript({});
        window.reset();
    }
}

// Another program reading `file`: its read lock lets a writer through its
// statements and holds it at its commit until the reader goes.
class HeldReader
{
public:
    explicit HeldReader(const QString &file)
    {
        if (sqlite3_open(QFile::encodeName(file).constData(), &m_db) == SQLITE_OK)
            m_reading = sqlite3_exec(m_db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~HeldReader()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    HeldReader(const HeldReader &) = delete;
    HeldReader &operator=(const HeldReader &) = delete;
    bool reading() const { return m_reading; }

private:
    sqlite3 *m_db = nullptr;
    bool m_reading = false;
};

// A writer waits at its commit on `file`: the lock it took on the way keeps
// any new reader out.
bool writerAtCommit(const QString &file)
{
    sqlite3 *probe = nullptr;
    const bool opened = sqlite3_open_v2(QFile::encodeName(file).constData(), &probe, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    const bool refused = opened && sqlite3_exec(probe, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_BUSY;
    sqlite3_close(probe);
    return refused;
}

// The rows of `window`'s list that show the records `ids`, and only those, selected.
void selectRecords(TestWindow &window, const QVector<qint64> &ids)
{
    BVListBox *list = window.controls().BVListItems;
    for (qint64 row = 0; row < list->ListCount(); ++row)
        list->setSelected(row, ids.contains(list->Cell(row, DocRow::CellID).toLongLong()));
}

// The list as the trash's row shows the records `ids`, all selected.
void showTrashSelected(TestWindow &window, const QVector<qint64> &ids)
{
    BVListBox *list = window.controls().BVListItems;
    list->DeleteAllRows();
    for (const qint64 id : ids) {
        list->AddRow(QStringLiteral("IN"));
        const qint64 row = list->LastIndex();
        list->setCell(row, DocRow::CellID, QString::number(id));
        list->setCell(row, DocRow::CellInTrash, QStringLiteral("X"));
        list->setSelected(row, true);
    }
}

// The list's context menu, asked with the right button on its first row,
// its entry tagged `tag` (and named `text`, when given) chosen.
void chooseInListMenu(TestWindow &window, const QString &tag, const QString &text = {})
{
    TestWait::when(&window.widget(), [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; },
                   [tag, text] {
                       auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                       QAction *chosen = nullptr;
                       std::function<void(QMenu *)> walk = [&](QMenu *m) {
                           for (QAction *a : m->actions()) {
                               if (a->menu())
                                   walk(a->menu());
                               else if (!chosen && a->data().toString() == tag && (text.isEmpty() || a->text() == text))
                                   chosen = a;
                           }
                       };
                       walk(menu);
                       if (chosen)
                           chosen->trigger();
                       else
                           ADD_FAILURE() << "the list's menu has no entry " << tag.toStdString();
                       menu->close();
                   });
    QWidget *canvas = window.controls().BVListItems->childAt(10, 40);
    ASSERT_NE(canvas, nullptr);
    QTest::mouseClick(window.widget().windowHandle(), Qt::RightButton, {}, canvas->mapTo(&window.widget(), QPoint(10, 10)));
}

// The entry `text` of the File menu's submenu `submenu`, once the menu offers it.
QAction *submenuEntry(TestWindow &window, const QString &submenu, const QString &text)
{
    QAction *found = nullptr;
    TestWait::until([&] {
        window.menu().enableItems(&window.widget());
        for (QAction *entry : window.menu().menu(submenu)->actions())
            if (entry->text() == text)
                found = entry;
        return found != nullptr;
    });
    return found;
}

// Every command over many records that a close or a quit signal stops is
// told as the command the user gave, with its number of records and the
// names it carries: at the close in its message, after a quit signal at
// the next start, from the file kept meanwhile. Each run is held at its
// commit by another program reading the file it writes, so the stop finds
// it there; nothing of it is written.
TEST_F(SessionClose, ACommandCutShortIsToldAsTheUserGaveIt)
{
    const QString partner = QDir(App::DBPath).filePath(QStringLiteral("Bureau.kartovexdb"));
    const auto archive = [] {
        ArchiveBuilder built;
        for (int i = 1; i <= 6; ++i) {
            ArchiveRecord record;
            record.name = QStringLiteral("Garage %1").arg(i);
            record.tags = i <= 3 ? QStringLiteral("2023") : i == 6 ? QStringLiteral("urgent") : QString();
            record.category = i == 3 ? QStringLiteral("Voiture") : QString();
            record.toDel = i == 4 || i == 5;
            built.record(record);
        }
        return built;
    };
    // What the archives hold, to see that nothing of a stopped run stays.
    const auto content = [this, partner] {
        QString all;
        for (const QString &sql : {QStringLiteral("SELECT group_concat(ID||Typ||Category||Tags||ToDel, ';') FROM Item"),
                                   QStringLiteral("SELECT count(*) FROM Scan")}) {
            TestSql::Connection db(archiveFile());
            if (!TestSql::connect(db))
                return QStringLiteral("unreadable");
            const std::unique_ptr<TestSql::Rows> rows = TestSql::select(db, sql);
            all += (rows && !rows->atEnd() ? rows->text(0) : QStringLiteral("none")) + u'|';
        }
        return all + QString::number(firstNumberIn(partner, QStringLiteral("SELECT count(*) FROM Item")));
    };

    enum Way { Close, QuitSignal };
    struct Command
    {
        const char *name;
        std::function<void(TestWindow &)> give;
        QString held; // the file the run writes
        QString words;
        bool closeCanCome = true;
    };
    const QString own = archiveFile();
    const Command commands[] = {
        {"tags",
         [](TestWindow &w) {
             selectRecords(w, {1, 2, 3});
             ASSERT_TRUE(w.menu().choose(&w.widget(), QStringLiteral("FichierTags")));
             ASSERT_TRUE(TestWait::until([] { return shownWindow<WinTags>() && !shownWindow<WinTags>()->reading(); }));
             WinTags *tags = shownWindow<WinTags>();
             for (const QString &name : {QStringLiteral("urgent"), QStringLiteral("2023")}) {
                 for (int row = 0; row < tags->rowCount(); ++row)
                     if (tags->rowName(row) == name)
                         QTest::mouseClick(tags->ListTags->viewport(), Qt::LeftButton, {},
                                           tags->ListTags->visualItemRect(tags->ListTags->topLevelItem(row)).center());
             }
             tags->ButtonApply->click();
         },
         own, "Sélection des tags : 3 fiches, ajouter « urgent », retirer « 2023 »"},
        {"category",
         [](TestWindow &w) {
             selectRecords(w, {1, 2, 3});
             QAction *voiture = submenuEntry(w, QStringLiteral("FichierCategory"), QStringLiteral("Voiture"));
             ASSERT_TRUE(voiture);
             voiture->trigger();
         },
         own, "Catégorie « Voiture » : 3 fiches"},
        {"folder",
         [](TestWindow &w) {
             selectRecords(w, {1, 2, 3});
             QAction *warranties = submenuEntry(w, QStringLiteral("FichierTypeDoc"), QStringLiteral("Bons de garantie"));
             ASSERT_TRUE(warranties);
             warranties->trigger();
         },
         own, "Déplacer les éléments sélectionnés dans « Bons de garantie » : 3 fiches"},
        {"move to the trash",
         [](TestWindow &w) {
             selectRecords(w, {1, 2, 3});
             ASSERT_TRUE(w.menu().choose(&w.widget(), QStringLiteral("FichierRemove")));
         },
         own, "Supprimer (dans la corbeille) : 3 fiches"},
        {"restore from the trash",
         [](TestWindow &w) {
             showTrashSelected(w, {4, 5});
             chooseInListMenu(w, QStringLiteral("Recover"));
         },
         own, "Rétablir : 2 fiches"},
        {"delete for good",
         [](TestWindow &w) {
             showTrashSelected(w, {4, 5});
             ASSERT_TRUE(w.menu().choose(&w.widget(), QStringLiteral("FichierRemove")));
         },
         own, "Supprimer définitivement : 2 fiches"},
        {"empty the trash", [](TestWindow &w) { ASSERT_TRUE(w.menu().choose(&w.widget(), QStringLiteral("FichierEmptyTrash"))); }, own,
         "Vider la corbeille : 2 fiches"},
        {"copy into another archive",
         [](TestWindow &w) {
             selectRecords(w, {1, 2, 3});
             chooseInListMenu(w, QStringLiteral("CopyTo"), QStringLiteral("Bureau"));
         },
         partner, "Ajouter les éléments sélectionnés dans « Bureau » : 3 fiches"},
        // Its window is modal and takes no close while it runs: only a quit
        // signal stops it.
        {"synchronisation",
         [partner](TestWindow &w) {
             Dialogs::setScript([partner](const Dialogs::Request &) { return QStringList{partner}; });
             TestWait::when(&w.widget(), [] {
                 auto *sync = qobject_cast<WinSync *>(QApplication::activeModalWidget());
                 return sync && !sync->countsPending() && sync->ButtonSync->isEnabled();
             }, [] { qobject_cast<WinSync *>(QApplication::activeModalWidget())->ButtonSync->click(); });
             ASSERT_TRUE(w.menu().choose(&w.widget(), QStringLiteral("FichierSync")));
         },
         partner, "Synchroniser « KartovexDB » vers « Bureau » : 6 fiches", false},
    };
    const auto told = [](const QString &words) {
        return QStringLiteral("Error: ") + Languages::text(WriteFailure::Cons_NotSavedAtClose) + QStringLiteral("\r– ")
               + words + QStringLiteral("\r\r") + Languages::text(NotApplied::Cons_StoppedAtClose);
    };
    for (const Command &command : commands) {
        for (const Way way : {Close, QuitSignal}) {
            if (way == Close && !command.closeCanCome)
                continue;
            SCOPED_TRACE(std::string(command.name) + (way == Close ? ", the window's close" : ", a quit signal"));
            if (gone())
                newWindow();
            QFile::remove(archiveFile());
            QFile::remove(partner);
            ASSERT_TRUE(archive().write(archiveFile()));
            ASSERT_TRUE(ArchiveBuilder().write(partner));
            window->archive().SubDBOpen(QStringLiteral("KartovexDB"));
            ASSERT_TRUE(waitForList(*window));
            window->widget().show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->widget()));
            const QString before = content();
            QStringList shown;
            BVMsg::setScript([&shown](const BVMsg::Shown &m) {
                if (m.operation != QLatin1String("Delete"))
                    shown.append(m.operation + QStringLiteral(": ") + m.text);
                return QStringLiteral("yes");
            });
            {
                HeldReader reader(command.held);
                ASSERT_TRUE(reader.reading());
                if (way == QuitSignal)
                    TestWait::when(&signalOwner, [&command] { return writerAtCommit(command.held); },
                                   [] { ::kill(::getpid(), SIGTERM); });
                command.give(*window);
                if (way == Close) {
                    ASSERT_TRUE(TestWait::until([&command] { return writerAtCommit(command.held); }));
                    window->widget().close();
                }
                ASSERT_TRUE(TestWait::until([this] { return gone(); }));
            }
            Dialogs::setScript({});
            EXPECT_EQ(content(), before) << "nothing of the command was written";
            QFile noted(QDir(App::AppPath).filePath(QStringLiteral("NotApplied.txt")));
            if (way == Close) {
                EXPECT_EQ(shown.join(u'\n').toStdString(), told(command.words).toStdString());
                EXPECT_FALSE(noted.exists());
            } else {
                EXPECT_EQ(shown.join(u'\n').toStdString(), "");
                EXPECT_TRUE(noted.open(QIODevice::ReadOnly));
                EXPECT_EQ(QString::fromUtf8(noted.readAll()).toStdString(),
                          (command.words + u'\t' + archiveFile() + u'\n').toStdString());
                noted.close();
            }

            // The next start.
            shown.clear();
            newWindow();
            runDeferredStart(*window);
            EXPECT_EQ(shown.join(u'\n').toStdString(),
                      way == Close ? std::string()
                                   : (QStringLiteral("Warning: ")
                                      + NotApplied::message({command.words + QStringLiteral(" (KartovexDB)")}))
                                         .toStdString());
            ASSERT_TRUE(waitForList(*window));
            BVMsg::setScript({});
            window.reset();
        }
    }
}

// An archive whose text index was never rebuilt: many PDF pages, no text rows.
class PendingRebuild : public SessionClose
{
protected:
    void SetUp() override
    {
        SessionClose::SetUp();
        ArchiveRecord record;
        const ArchivePage page = [] {
            ArchivePage p = pdfPage(QStringLiteral("Facture entretien"));
            p.text = QString();
            return p;
        }();
        record.pages = QVector<ArchivePage>(300, page);
        ASSERT_TRUE(ArchiveBuilder().config(QStringLiteral("IndexRebuild"), QStringLiteral("pending")).record(record).write(archiveFile()));
    }
};

TEST_F(PendingRebuild, ASessionCloseCancelsTheRebuildWhichTheNextOpeningStartsAgain)
{
    // The run's first page waits for its cancel, so the close always finds
    // the rebuild under way, however fast the machine.
    std::optional<RebuildsHeldAtTheirFirstPage> held(std::in_place);
    window->archive().SubDBOpen(QStringLiteral("KartovexDB"));
    ASSERT_TRUE(window->archive().indexRebuildRunning()) << "the opening starts the rebuild the archive waits for";
    window->app().requestSessionClose();
    ASSERT_TRUE(TestWait::until([this] { return gone(); }));
    held.reset();
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM DocIndex")), 0) << "a cancel writes nothing";
    EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM Config WHERE Name='IndexRebuild'")), 1);

    QVector<BVMsg::Shown> shown;
    BVMsg::setScript([&shown](const BVMsg::Shown &m) {
        shown.append(m);
        return QStringLiteral("yes");
    });
    window = std::make_unique<TestWindow>();
    window->archive().SubDBOpen(QStringLiteral("KartovexDB"));
    ASSERT_TRUE(window->archive().indexRebuildRunning());
    ASSERT_TRUE(TestWait::until([this] {
        return !window->intake().ThreadDocIndex_Running();
    }));
    BVMsg::setScript({});
    EXPECT_TRUE(shown.isEmpty()) << "a resumed rebuild ends without a success message";
    EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM DocIndex")), 300);
    EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM Config WHERE Name='IndexRebuild'")), 0);
}

// The user's quit (the window's close, Ctrl+Q) during a rebuild the user
// had started is never ignored: the rebuild stops, writing nothing and
// keeping the archive's mark, and the window closes; the next opening
// starts the rebuild again and says so.
TEST_F(PendingRebuild, TheUsersQuitDuringARebuildStopsItAndTheNextOpeningResumesItAndSaysSo)
{
    {
        TestSql::Connection db(archiveFile());
        ASSERT_TRUE(TestSql::connect(db));
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("UPDATE Config SET Value='reindex' WHERE Name='IndexRebuild'")));
        ASSERT_TRUE(TestSql::commit(db));
    }
    std::optional<RebuildsHeldAtTheirFirstPage> held(std::in_place);
    QVector<BVMsg::Shown> shown;
    BVMsg::setScript([&shown](const BVMsg::Shown &m) {
        shown.append(m);
        return QStringLiteral("yes");
    });
    window->archive().SubDBOpen(QStringLiteral("KartovexDB"));
    ASSERT_TRUE(window->archive().indexRebuildRunning());
    // From the event loop, as the user's close comes.
    bool closed = false;
    QTimer::singleShot(0, &window->widget(), [this, &closed] { closed = window->widget().close(); });
    ASSERT_TRUE(TestWait::until([this] { return gone(); }));
    EXPECT_TRUE(closed);
    held.reset();
    EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM DocIndex")), 0) << "a cancel writes nothing";
    EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM Config WHERE Name='IndexRebuild'")), 1);

    shown.clear();
    window = std::make_unique<TestWindow>();
    window->archive().SubDBOpen(QStringLiteral("KartovexDB"));
    ASSERT_TRUE(TestWait::until([this] { return !window->intake().ThreadDocIndex_Running(); }));
    BVMsg::setScript({});
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first().text, Languages::text(IndexPending::Cons_Resumed));
    EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM DocIndex")), 300);
}

// The pending rebuild's archive, with records enough that the list's read
// and the maintenance pass take their time.
class BusyArchive : public SessionClose
{
protected:
    void SetUp() override
    {
        SessionClose::SetUp();
        ArchiveRecord withPages;
        ArchivePage page = pdfPage(QStringLiteral("Facture entretien"));
        page.text = QString();
        withPages.pages = QVector<ArchivePage>(300, page);
        QVector<ArchiveRecord> records(3000);
        for (int i = 0; i < records.size(); ++i)
            records[i].name = QStringLiteral("Garage %1").arg(i);
        ASSERT_TRUE(ArchiveBuilder()
                        .config(QStringLiteral("IndexRebuild"), QStringLiteral("pending"))
                        .record(withPages)
                        .records(records)
                        .write(archiveFile()));
    }
};

TEST_F(BusyArchive, DestroyingTheWindowStopsARunningReadPassAndRebuildFirst)
{
    QVector<BVMsg::Shown> shown;
    BVMsg::setScript([&shown](const BVMsg::Shown &m) {
        shown.append(m);
        return QStringLiteral("yes");
    });
    // The workers' reads are held inside their statements until the window goes.
    HeldReads reads;
    reads.hold();
    // The pass's first statement, which nothing else runs.
    const TestSql::StatementCount passStatements(QStringLiteral("SELECT count(*) FROM Item WHERE Warranty"));
    window->archive().SubDBOpen(QStringLiteral("KartovexDB"));
    ASSERT_TRUE(window->intake().ThreadDocIndex_Running()) << "the opening starts the rebuild the archive waits for";
    const int started = Worker::unsettled();
    window->archive().SubUpdateDBIndex();
    ASSERT_GT(Worker::unsettled(), started) << "the pass runs beside the window";
    window->docList().SubReadItem();
    // No event runs here: every result stays on its way to the window.
    for (int i = 0; i < 20000 && reads.reached() == 0; ++i)
        QThread::msleep(1);
    ASSERT_GT(reads.reached(), 0);
    ASSERT_TRUE(window->intake().ThreadDocIndex_Running());
    // The pass is at work, and its end has not come to the window.
    for (int i = 0; i < 20000 && passStatements.all() == 0; ++i)
        QThread::msleep(1);
    ASSERT_GT(passStatements.all(), 0);

    reads.open();
    window.reset();
    const int jobsAfter = Worker::running();
    EXPECT_EQ(jobsAfter, 0) << "a worker's job outlived the window";
    // What was on its way to the window went with it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    BVMsg::setScript({});
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(firstNumberIn(archiveFile(), QStringLiteral("SELECT count(*) FROM Config WHERE Name='IndexRebuild'")), 1)
        << "the stopped rebuild wrote nothing";
}

// A close asked for while a restore renamed its files was lost: the
// restore went on to "...effectuée avec succès" and the window stayed. The
// close now waits for the step on the files, then the window closes without
// the restore's later steps; the next start finds the restored archive
// whole and keeps it.
TEST_F(SessionClose, ACloseDuringARestoresRenamesEndsTheProgramOnceTheyAreDone)
{
    ASSERT_TRUE(ArchiveBuilder().write(archiveFile()));
    {
        TestSql::Connection db(archiveFile());
        ASSERT_TRUE(TestSql::connect(db));
        ASSERT_TRUE(TestSql::exec(db, "INSERT INTO Config (Name, Value) VALUES ('Marker', 'current')"));
        ASSERT_TRUE(TestSql::commit(db));
    }
    const QString chosen = root.filePath(QStringLiteral("chosen.kartovexdb"));
    ASSERT_TRUE(ArchiveBuilder().write(chosen));
    {
        TestSql::Connection db(chosen);
        ASSERT_TRUE(TestSql::connect(db));
        ASSERT_TRUE(TestSql::exec(db, "INSERT INTO Config (Name, Value) VALUES ('Marker', 'restored')"));
        ASSERT_TRUE(TestSql::commit(db));
    }
    QStringList said;
    BVMsg::setScript([&said](const BVMsg::Shown &m) {
        said << m.operation + u':' + m.title;
        return QStringLiteral("yes");
    });
    Dialogs::setScript([chosen](const Dialogs::Request &) { return QStringList{chosen}; });
    // The renames wait on their worker until the close was asked for.
    std::atomic<bool> reached{false};
    std::atomic<bool> go{false};
    const auto unscript = qScopeGuard([&go] {
        go = true;
        go.notify_all();
        BVMsg::setScript({});
        Dialogs::setScript({});
    });
    Backup::setFileStepWatcher([&](const QString &step) {
        if (!step.startsWith(QStringLiteral("write ")) || QThread::currentThread() == qApp->thread())
            return;
        reached = true;
        go.wait(false);
    });
    window->archive().SubDBOpen(QStringLiteral("KartovexDB"));
    ASSERT_TRUE(waitForList(*window));
    window->widget().show();
    window->archive().SubRestore();
    ASSERT_TRUE(TestWait::until([&] { return reached.load(); }));

    EXPECT_FALSE(window->widget().close());
    EXPECT_FALSE(gone());
    go = true;
    go.notify_all();
    ASSERT_TRUE(TestWait::until([this] { return gone(); }));
    Backup::setFileStepWatcher({});
    EXPECT_FALSE(said.contains(QStringLiteral("Ok:") + Languages::text(Languages::Cons_Restore))) << said.join(" | ").toStdString();
    EXPECT_TRUE(QFile::exists(settingsFile()));

    const QList<Backup::Unfinished> settled = Backup::settleUnfinishedRestores(App::DBPath, Backup::keptLedgerIn(App::AppPath));
    ASSERT_EQ(settled.size(), 1);
    EXPECT_TRUE(settled[0].finished);
    const auto marker = [](const QString &file) {
        TestSql::Connection db(file);
        const auto rows = TestSql::connect(db) ? TestSql::select(db, "SELECT Value FROM Config WHERE Name = 'Marker'")
                                               : nullptr;
        return rows && !rows->atEnd() ? rows->text(0) : QString();
    };
    EXPECT_EQ(marker(archiveFile()), "restored");
    EXPECT_EQ(marker(QDir(App::DBPath).filePath(QStringLiteral("KartovexDB.old"))), "current");
}

} // namespace
