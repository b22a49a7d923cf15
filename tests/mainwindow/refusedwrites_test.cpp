#include "app/app.h"
#include "archive/archivecontroller.h"
#include "archive/archivesession.h"
#include "archive/backup.h"
#include "archive/openingcheck.h"
#include "archive/quickcheck.h"
#include "common/intakecontrols.h"
#include "common/navcontrols.h"
#include "common/appwindows.h"
#include "common/archivebuilder.h"
#include "common/faultydisk.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "common/testwindow.h"
#include "common/windowstate.h"
#include "common/messagelog.h"
#include "doclist/bvlistbox.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "intake/intakecontroller.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "kit/windowcontrols.h"
#include "mainwindow/mainmenu.h"
#include "navigation/navigationcontroller.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"
#include "output/outputcontroller.h"
#include "platform/beep.h"
#include "preferences/preferencescontroller.h"
#include "preferences/winprefs.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the next pop-up menu with the entry whose caption is `text`.
void answerNextMenu(const QString &text)
{
    QTimer::singleShot(0, [text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions()) {
            if (!a->isSeparator() && a->text() == text && a->isEnabled()) {
                menu->setActiveAction(a);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(menu, &enter);
                return;
            }
        }
        menu->close();
    });
}

// A window on an archive the system lets it read and not write (a file on
// read-only media, as SQLite sees it), opened as the user opens one: two
// records in use and one in the trash. Every message, file dialog and beep
// is noted, not shown; every question is answered "yes".
class ReadOnlyArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(App::Event_Open(root.filePath(QStringLiteral("share"))));
        // A folder of the user's holding no record, offered for deletion.
        ArchiveBuilder builder;
        builder.folder({6, "Voiture", "01", 0, true, 80});
        for (const char *name : {"Garage", "Banque"}) {
            ArchiveRecord record;
            record.name = QString::fromLatin1(name);
            builder.record(record);
        }
        ArchiveRecord trashed;
        trashed.name = QStringLiteral("Ancien");
        trashed.toDel = true;
        builder.record(trashed);
        ASSERT_TRUE(builder.write(file()));
        before = bytesOf(file());
        Dialogs::setScript([this](const Dialogs::Request &request) {
            dialogs.append(request.caption);
            return QStringList();
        });
        Beep::setHook([this] { ++beeps; });

        disk = std::make_unique<FaultyDisk>(
            FaultyDisk::Faults{.readOnly = QFile::encodeName(QFileInfo(file()).absoluteFilePath())});
        window = std::make_unique<TestWindow>();
        window->docList().SubConnectDocList();
        window->editor().SubConnectEditor();
        // It takes files dropped on it, as once its start ran.
        window->shell().takeDrops();
        window->controls().ButtonDBOption->setEnabled(true);
        bool opened = false;
        window->archive().SubDBOpen(QStringLiteral("Locked.kartovexdb"), [&opened] { opened = true; });
        ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened; }, 30000));
        ASSERT_TRUE(waitForList(*window));
        // Every connection refuses its writes in the read-only words.
        ASSERT_TRUE(OpeningCheck::heldReadOnly(file()));
    }
    void TearDown() override
    {
        // The disk's connections go before the disk.
        window.reset();
        disk.reset();
        Dialogs::setScript({});
        Beep::setHook({});
    }

    QString file() const { return QDir(App::DBPath).filePath(QStringLiteral("Locked.kartovexdb")); }
    QString sentence() const { return Languages::text(QuickCheck::Cons_ReadOnlyArchive); }

    QTemporaryDir root;
    QByteArray before;
    MessageLog messages;
    QStringList dialogs;
    int beeps = 0;
    std::unique_ptr<FaultyDisk> disk;
    std::unique_ptr<TestWindow> window;
};

// The opening says once that the archive is read only. Each command that
// writes was offered, asked its question ("Voulez-vous réellement...?"),
// opened its dialog or its page, and only then failed, and a rename or a
// restore failed on the folder's rights and opened the archive again, which
// said so once more. Each is now refused before it asks anything, in the
// opening's sentence, in one message, and nothing opens or is written.
TEST_F(ReadOnlyArchive, EveryCommandThatWritesIsRefusedBeforeItAsksAnything)
{
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].operation, QStringLiteral("Info"));
    EXPECT_EQ(messages.shown[0].text, sentence());

    const QString dropped = root.filePath(QStringLiteral("facture.pdf"));
    ASSERT_TRUE(QFile(dropped).open(QIODevice::WriteOnly));
    TestWindow &w = *window;
    const auto trashRow = [&w] {
        return NavControls::navList(w).findRow(NavRows::CellCode, QStringLiteral("TR"));
    };
    const auto folderRow = [&w] {
        return NavControls::navList(w).findRow(NavRows::CellCode, QStringLiteral("DO"));
    };
    const auto userFolderRow = [&w] {
        return NavControls::navList(w).findRow(NavRows::CellCode, QStringLiteral("01"));
    };
    struct Command
    {
        const char *name;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"move to the trash", [&] { selectListRecords(w, {1}); w.navigation().SubConfirmDel(); }},
        {"the toolbar's delete", [&] { selectListRecords(w, {1, 2}); w.navigation().ButtonDelete_Action(); }},
        {"remove (Delete key, File menu)", [&] { selectListRecords(w, {1}); w.navigation().SubRemoveSelection(); }},
        {"delete for good", [&] { selectListRecords(w, {3}, true); w.navigation().SubConfirmDelFromTrash(); }},
        {"restore from the trash", [&] { selectListRecords(w, {3}, true); w.navigation().SubRecoverTrash(); }},
        {"empty the trash", [&] { w.navigation().SubConfirmEmptyTrash(); }},
        {"empty the trash (its row's menu)",
         [&] { NavControls::menuChoice(w, trashRow(), QStringLiteral("EmptyTrash")); }},
        {"delete a folder", [&] { NavControls::menuChoice(w, userFolderRow(), QStringLiteral("DelFolder")); }},
        {"a folder's colour", [&] { NavControls::menuChoice(w, folderRow(), QStringLiteral("HSV|8")); }},
        {"a new folder",
         [&] { QMetaObject::invokeMethod(w.controls().TimerOpenWinAddFolder, "timeout", Qt::DirectConnection); }},
        {"add", [&] { emit w.controls().ButtonAdd->Action(); }},
        {"add (File menu)", [&] { w.menu().choose(&w.widget(), QStringLiteral("FichierAdd")); }},
        {"a file dropped on the window", [&] { IntakeDrive::drop(&w.widget(), {dropped}); }},
        {"edit", [&] { w.editor().SubRecordEdit(QStringLiteral("1")); }},
        {"move to a folder", [&] { selectListRecords(w, {1, 2}); w.editor().SubUpdateTypeAll(QStringLiteral("DO")); }},
        {"a category", [&] { selectListRecords(w, {1, 2}); w.editor().SubUpdateCategory(QStringLiteral("Auto")); }},
        {"the tag window", [&] { selectListRecords(w, {1}); w.editor().SubOpenWinTags(); }},
        {"merge", [&] { selectListRecords(w, {1, 2}); w.docList().SubGroupItems(); }},
        {"compaction and index update (preferences)",
         [&] {
             w.preferences().SubOpenWinPrefs();
             WinPrefs *prefs = shownWindow<WinPrefs>();
             ASSERT_TRUE(prefs);
             prefs->ButtonVacuum_Action();
             prefs->close();
         }},
        {"restore a backup", [&] { w.archive().SubRestore(); }},
        {"rename the archive",
         [&] {
             answerNextMenu(Languages::text(Languages::Cons_RenameDB));
             emit w.controls().ButtonDBOption->Action();
         }},
    };
    for (const Command &c : commands) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        dialogs.clear();
        c.run();
        QApplication::processEvents();
        ASSERT_EQ(messages.shown.size(), 1) << messages.shown.value(0).operation.toStdString() << ": "
                                      << messages.shown.value(0).title.toStdString();
        EXPECT_EQ(messages.shown[0].operation, QStringLiteral("Error"));
        EXPECT_EQ(messages.shown[0].text, sentence());
        EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(", ").toStdString();
        EXPECT_EQ(w.controls().MainPage->Value(), 0) << "no page opened for it";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(waitForWrites(w));
    }
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(TestSql::file(w.session().connection()), file()) << "the archive stayed open, under its name";
    w.session().close();
    EXPECT_EQ(bytesOf(file()), before);
}

// A backup only reads the archive: it is made, and the archive it opens
// again afterwards is not said to be read only a second time.
TEST_F(ReadOnlyArchive, ABackupIsMadeAndTheArchiveIsNotSaidReadOnlyAgain)
{
    const QString copy = root.filePath(QStringLiteral("copie.kartovexdb"));
    Dialogs::setScript([copy](const Dialogs::Request &) { return QStringList{copy}; });
    messages.shown.clear();
    window->archive().SubBackupDB();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.shown.isEmpty(); }, 30000));
    ASSERT_EQ(messages.shown.size(), 1) << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.shown[0].operation, QStringLiteral("Ok"));
    EXPECT_EQ(bytesOf(copy), before);
    EXPECT_TRUE(OpeningCheck::heldReadOnly(file()));
}

// A restore's steps on whole files run beside the window: the archive is
// closed, or about to be replaced, until they end. The File menu kept
// "Ajouter" and "Vider la corbeille" on meanwhile, and the commands asked
// their questions. Every item that writes is now off until the step ends,
// and a command reached another way (a key, a drop, a context menu) is
// refused with a beep, before any question.
TEST(FileStep, CommandsThatWriteAreOffWhileARestoresFileStepRuns)
{
    QTemporaryDir root;
    ASSERT_TRUE(App::Event_Open(root.filePath(QStringLiteral("share"))));
    ArchiveBuilder builder;
    for (const char *name : {"Garage", "Banque"}) {
        ArchiveRecord record;
        record.name = QString::fromLatin1(name);
        builder.record(record);
    }
    ASSERT_TRUE(builder.write(QDir(App::DBPath).filePath(QStringLiteral("Open.kartovexdb"))));
    const QString chosen = root.filePath(QStringLiteral("backup.kartovexdb"));
    ASSERT_TRUE(ArchiveBuilder().write(chosen));
    const QString dropped = root.filePath(QStringLiteral("facture.pdf"));
    ASSERT_TRUE(QFile(dropped).open(QIODevice::WriteOnly));

    MessageLog messages;
    Dialogs::setScript([chosen](const Dialogs::Request &) { return QStringList{chosen}; });
    int beeps = 0;
    Beep::setHook([&beeps] { ++beeps; });
    // The restore's first step on its worker waits until the test lets it go.
    std::atomic<bool> reached{false};
    std::atomic<bool> go{false};
    Backup::setFileStepWatcher([&](const QString &) {
        if (QThread::currentThread() == qApp->thread())
            return;
        reached = true;
        go.wait(false);
    });
    const auto cleanUp = qScopeGuard([&go] {
        go = true;
        go.notify_all();
        Backup::setFileStepWatcher({});
        Dialogs::setScript({});
        Beep::setHook({});
    });

    TestWindow w;
    w.docList().SubConnectDocList();
    w.editor().SubConnectEditor();
    // It takes files dropped on it, as once its start ran.
    w.shell().takeDrops();
    bool opened = false;
    w.archive().SubDBOpen(QStringLiteral("Open.kartovexdb"), [&opened] { opened = true; });
    ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened; }, 30000));
    ASSERT_TRUE(waitForList(w));
    selectListRecords(w, {1, 2});
    const QStringList writing = {"FichierAdd", "FichierEdit", "FichierRemove", "FichierEmptyTrash",
                                 "FichierTags", "FichierCategory", "FichierTypeDoc", "FichierGroup"};
    // The items on, with two records selected on the list page and the
    // toolbar's buttons on.
    const auto enabled = [&] {
        w.controls().ButtonEdit->setEnabled(true);
        w.controls().ButtonDelete->setEnabled(true);
        MainMenu &bar = w.menu();
        bar.enableItems(&w.widget());
        QStringList on;
        for (const QString &name : writing)
            if (bar.item(name)->isEnabled())
                on << name;
        return on;
    };
    ASSERT_EQ(enabled(), writing);

    w.archive().SubRestore();
    ASSERT_TRUE(QTest::qWaitFor([&reached] { return reached.load(); }, 30000));
    ASSERT_TRUE(w.archive().fileStepRunning());
    EXPECT_EQ(enabled(), QStringList()) << "every item that writes is off during the step";

    struct Command
    {
        const char *name;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"empty the trash", [&] { w.navigation().SubConfirmEmptyTrash(); }},
        {"the Delete key", [&] { w.navigation().SubRemoveSelection(); }},
        {"add", [&] { emit w.controls().ButtonAdd->Action(); }},
        {"a file dropped on the window", [&] { IntakeDrive::drop(&w.widget(), {dropped}); }},
        {"a category (context menu)", [&] { w.editor().SubUpdateCategory(QStringLiteral("Auto")); }},
        {"merge", [&] { w.docList().SubGroupItems(); }},
        {"copy into another archive", [&] { w.output().CopyTo_Action(chosen); }},
    };
    for (const Command &c : commands) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        const int beepsBefore = beeps;
        c.run();
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).operation.toStdString() << ": "
                                        << messages.shown.value(0).title.toStdString();
        EXPECT_EQ(beeps, beepsBefore + 1);
        EXPECT_EQ(w.controls().MainPage->Value(), 0);
    }

    messages.shown.clear();
    go = true;
    go.notify_all();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.archive().fileStepRunning() && !messages.shown.isEmpty(); }, 30000));
    ASSERT_TRUE(waitForList(w));
    EXPECT_EQ(messages.shown.last().operation, QStringLiteral("Ok")) << messages.shown.last().text.toStdString();
    selectListRecords(w, {1, 2});
    EXPECT_EQ(enabled(), writing) << "on again once the step ended";
}

} // namespace
