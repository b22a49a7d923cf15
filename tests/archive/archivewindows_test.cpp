#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "common/navcontrols.h"
#include "common/appwindows.h"
#include "common/controllerhost.h"
#include "common/desktopcalls.h"
#include "common/heldindexrebuild.h"
#include "common/listwait.h"
#include "app/app.h"
#include "archive/archivenames.h"
#include "archive/archivesession.h"
#include "archive/backup.h"
#include "archive/bvupdate.h"
#include "archive/fileerrors.h"
#include "archive/winadddb.h"
#include "archive/windbpath.h"
#include "archive/windbpatherror.h"
#include "archivefixtures.h"
#include "archivetesting.h"
#include "common/standinports.h"
#include "common/testsql.h"
#include "common/messagelog.h"
#include "common/testwait.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "common/testwindow.h"
#include "mainwindow/mainmenu.h"
#include "platform/dialogs.h"
#include "platform/processrunner.h"
#include "platform/fileops.h"
#include "archive/archivecontroller.h"
#include "kit/windowcontrols.h"
#include "sync/synccontroller.h"
#include "preferences/winprefs.h"
#include "preferences/preferencescontroller.h"
#include "navigation/navigationcontroller.h"
#include "navigation/navlist.h"
#include "archive/archivecheck.h"
#include "app/appcontroller.h"

using namespace ArchiveTesting;
using ArchiveFixtures::Kind;
using Verdict = ArchiveName::Verdict;

namespace {

// What a pop-up menu offered: one line per entry, "text|tag|x" with x for a
// check mark and "|off" after a disabled entry, "-" for a separator.
QStringList g_menuSeen;

// Answers the next pop-up menu with the entry whose caption is `text` (none,
// or a disabled one: dismiss).
void answerNextMenu(const QString &text)
{
    g_menuSeen.clear();
    QTimer::singleShot(0, [text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *pick = nullptr;
        for (QAction *a : menu->actions()) {
            g_menuSeen.append(a->isSeparator() ? QStringLiteral("-")
                                               : a->text() + u'|' + a->data().toString()
                                                     + (a->isChecked() ? QStringLiteral("|x") : QString())
                                                     + (a->isEnabled() ? QString() : QStringLiteral("|off")));
            if (!a->isSeparator() && !text.isEmpty() && a->text() == text)
                pick = a;
        }
        // A disabled entry cannot be chosen: the menu is left as a click
        // beside it leaves it.
        if (!pick || !pick->isEnabled()) {
            menu->close();
            return;
        }
        menu->setActiveAction(pick);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
}

// A temporary application folder with its default archive folder "DB" and a
// folder of the user's; the folder chooser answers chooserAnswer.
class ArchiveFolder : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    MessageLog messages;
    QStringList chooserAnswer;
    int chooserAsked = 0;

    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("app/DB"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("mine"));
        App::AppPath = dir.filePath("app");
        App::DBPath = dir.filePath("app/DB");
        App::CachesPath.clear();
        Dialogs::setScript([this](const Dialogs::Request &) {
            ++chooserAsked;
            return chooserAnswer;
        });
    }
    void TearDown() override
    {
        Dialogs::setScript({});
        App::AppPath.clear();
        App::DBPath.clear();
    }
    QString inDB(const QString &name) const { return QDir(App::DBPath).filePath(name); }
    QString defaultFolder() const { return dir.filePath("app/DB"); }
    QString mine() const { return dir.filePath("mine"); }
};

// The same with a main window and an archive "Alpha" open in it.
class ArchiveWindows : public ArchiveFolder
{
protected:
    std::unique_ptr<TestWindow> main;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ArchiveFolder::SetUp());
        main = std::make_unique<TestWindow>();
        main->changeSettings([&](SettingsValues &s) { s.UseDefaultDBPath = true; });
        ArchiveFixtures::write(Kind::V41, inDB("Alpha.kartovexdb"));
        main->archive().SubDBOpen("Alpha");
        ASSERT_TRUE(TestSql::isConnected(main->session().connection()));
    }
    void TearDown() override
    {
        main.reset();
        ArchiveFolder::TearDown();
    }
};

// The folder windows and the progress panel alone, on the controller host,
// with "Alpha" open in its session. The folder windows are handed the
// controller that opens them (here a plain WindowController) and reach the
// archive controller, which keeps the folder and its settings, through its
// port; the intake, a stand-in, rebuilds no index.
class FolderWindows : public ArchiveFolder
{
protected:
    ControllerHost host;
    StandIn::Intake intake;
    ArchiveController archive{host, host.ui, host.session, host.ports};
    WindowController opener{host, host.session, host.ports};

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ArchiveFolder::SetUp());
        host.ports.archive = &archive;
        host.ports.intake = &intake;
        archive.archiveFolderFound(defaultFolder());
        keepFolderSettings(true, {});
        ArchiveFixtures::write(Kind::V41, inDB("Alpha.kartovexdb"));
        openAlpha();
    }
    void openAlpha() { ASSERT_TRUE(host.openArchive(QDir(defaultFolder()).filePath("Alpha.kartovexdb"))); }
    // The archive controller's settings of the folder, as if read from the file.
    void keepFolderSettings(bool useDefault, const QString &dbPath)
    {
        SettingsValues values;
        values.UseDefaultDBPath = useDefault;
        values.DBPath = dbPath;
        archive.settingsRead(values);
    }
};

TEST(ArchiveNameRules, FilterTurnsPathAndListCharactersIntoHyphens)
{
    EXPECT_EQ(ArchiveName::filtered("a:b;c/d\\e|f"), "a-b-c-d-e-f");
    EXPECT_EQ(ArchiveName::filtered("::||"), "----");
    EXPECT_EQ(ArchiveName::filtered("Année 2024 (copie) .*?"), "Année 2024 (copie) .*?");
}

TEST(ArchiveNameRules, CheckTable)
{
    QTemporaryDir dir;
    for (const char *name : {"Alpha.kartovexdb", " Spaced.kartovexdb ", "Beta.pdf", "Gamma.KARTOVEXDB",
                             "MINE.kartovexdb"})
        ASSERT_EQ(FileOps::writeFile(dir.filePath(name), "x"), FileOps::NoError);
    // Only files are archives; anything at the file's place takes its name.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Folder.kartovexdb"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder2.KartovexDB"));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("Dangling.kartovexdb")));
    const QString emoji64 = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(32); // 64 units, 128 bytes
    const QString tooLong = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(62);  // 248 bytes + 11
    // 236 + 11 bytes: the file fits, its journal (8 more) does not.
    const QString noJournal = QString::fromUtf8("\xC3\xA9").repeated(118) + u'x';
    const struct
    {
        QString text;
        bool rename;
        Verdict verdict;
    } cases[] = {
        {"", false, Verdict::Refused},
        {"    ", false, Verdict::Refused},
        {".kartovexdb", false, Verdict::Refused},
        {"  .KARTOVEXDB ", false, Verdict::Refused},
        {"Alpha", false, Verdict::Taken},
        // Names compare as Linux compares them: another case is another file.
        {"aLpHa", false, Verdict::Usable},
        {"alpha.kartovexdb", false, Verdict::Usable},
        {" ALPHA.KARTOVEXDB ", false, Verdict::Usable},
        {" Alpha.KARTOVEXDB ", false, Verdict::Taken},
        {"Alpha.kartovexdbx", false, Verdict::AfterExtension},
        {"..", false, Verdict::Hidden},
        {".", false, Verdict::Hidden},
        {".hidden", false, Verdict::Hidden},
        {" .hidden.kartovexdb", false, Verdict::Hidden},
        {"x.kartovexdb.old", false, Verdict::AfterExtension},
        {"Impots.kartovexdb.old", true, Verdict::AfterExtension},
        {"a..b", false, Verdict::Usable},
        {"a..b.kartovexdb", false, Verdict::Usable},
        {"Alphax", false, Verdict::Usable},
        {"Beta", false, Verdict::Usable},
        {"Spaced", false, Verdict::Taken},
        {"gamma", false, Verdict::Usable},
        {"Gamma", false, Verdict::Taken},
        {"Alpha", true, Verdict::Usable},
        {"ALPHA.kartovexdb", true, Verdict::Usable},
        {"Gamma", true, Verdict::Taken},
        // Another file that differs from the open one only in case.
        {"MINE", true, Verdict::Taken},
        {"Mine", true, Verdict::Usable},
        {"Folder", false, Verdict::Taken},
        {"Folder", true, Verdict::Taken},
        {"Dangling", false, Verdict::Taken},
        {"folder2", false, Verdict::Usable},
        {emoji64, false, Verdict::Usable},
        {tooLong, false, Verdict::TooLong},
        {noJournal, false, Verdict::TooLong},
        {noJournal.chopped(1), false, Verdict::Usable},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArchiveName::check(c.text, dir.path(), c.rename, "Alpha.kartovexdb"), c.verdict)
            << c.text.toStdString() << (c.rename ? " (rename)" : "");
    EXPECT_EQ(ArchiveName::check("Delta", QString(), false, QString()), Verdict::Refused);
    EXPECT_EQ(ArchiveName::targetFileName("  Delta .kartovexdb"), "Delta.kartovexdb");
}

TEST_F(ArchiveWindows, NameFieldFiltersLimitsAndJudges)
{
    WinAddDB *w = new WinAddDB(main->archive());
    w->Event_Open(0);
    w->show();
    EXPECT_EQ(w->LabelTitle->text(), Languages::text(Languages::Cons_CreateNewDB));
    EXPECT_FALSE(w->ButtonOK->isEnabled());
    EXPECT_FALSE(w->warningShown());

    QTest::keyClicks(w->FieldName, "x:y/z");
    EXPECT_EQ(w->FieldName->text(), "x-y-z");
    EXPECT_TRUE(w->ButtonOK->isEnabled());

    w->FieldName->clear();
    QTest::keyClicks(w->FieldName, QString(70, u'n'));
    EXPECT_EQ(w->FieldName->text().size(), 64);

    // The band says why a name is refused: a name that exists, a hidden
    // file, or text after the extension.
    const QString taken = QString::fromUtf8("ATTENTION: ce nom est déjà attribué !");
    const QString hidden = QStringLiteral("ATTENTION: pas de point au début du nom !");
    const QString after = QStringLiteral("ATTENTION: rien ne peut suivre .kartovexdb !");
    const QString tooLong = QStringLiteral("ATTENTION: ce nom est trop long !");
    ASSERT_TRUE(QDir(App::DBPath).mkdir("Folder.kartovexdb"));
    const struct
    {
        const char *text;
        bool band;
        bool ok;
        QString warning;
    } states[] = {{"Alpha", true, false, taken},          {"Alphab", false, true, {}},
                  {"ALPHA", false, true, {}},             {"Folder", true, false, taken},
                  {"  ", false, false, {}},               {"Alpha.KARTOVEXDB", true, false, taken},
                  {"..", true, false, hidden},            {".hidden", true, false, hidden},
                  {"x.kartovexdb.old", true, false, after}, {"a..b", false, true, {}}};
    for (const auto &s : states) {
        w->FieldName->setText(s.text);
        EXPECT_EQ(w->warningShown(), s.band) << s.text;
        EXPECT_EQ(w->ButtonOK->isEnabled(), s.ok) << s.text;
        if (s.band) {
            EXPECT_EQ(w->LabelError->text(), s.warning) << s.text;
        }
    }
    // A name the folder cannot hold says so: the field's 64 characters of
    // three bytes each are too long for a folder whose path leaves no room.
    const QString deep = folderOfLength(QFileInfo(dir.path()).canonicalFilePath() + "/deep", 430);
    ASSERT_FALSE(deep.isEmpty());
    main->archive().archiveFolderFound(deep);
    w->FieldName->setText(QString(64, QChar(0x20AC)));
    EXPECT_TRUE(w->warningShown());
    EXPECT_EQ(w->LabelError->text(), tooLong);
    EXPECT_FALSE(w->ButtonOK->isEnabled());
    delete w;
}

TEST_F(ArchiveWindows, RenameModeStartsWithTheOpenArchiveAndGivesItTheTrimmedName)
{
    WinAddDB *w = new WinAddDB(main->archive());
    w->Event_Open(1);
    w->show();
    EXPECT_EQ(w->LabelTitle->text(), "Renommer la base de données");
    EXPECT_EQ(w->FieldName->text(), "Alpha");
    EXPECT_FALSE(w->warningShown());
    EXPECT_TRUE(w->ButtonOK->isEnabled());

    w->FieldName->setText("  Gamma  ");
    w->ButtonOK->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(QFileInfo::exists(inDB("Alpha.kartovexdb")));
    EXPECT_TRUE(QFileInfo::exists(inDB("Gamma.kartovexdb")));
    EXPECT_EQ(main->settings().LastOpenDB, "Gamma.kartovexdb");
    EXPECT_TRUE(TestSql::isConnected(main->session().connection()));
    EXPECT_EQ(TestSql::file(main->session().connection()), inDB("Gamma.kartovexdb"));
    EXPECT_TRUE(messages.shown.isEmpty());
    delete w;
}

TEST_F(ArchiveWindows, RefusedRenameKeepsTheArchiveOpenUnderItsName)
{
    WinAddDB *w = new WinAddDB(main->archive());
    w->Event_Open(1);
    w->show();
    w->FieldName->setText("Gamma");
    ASSERT_TRUE(w->ButtonOK->isEnabled());
    // Something takes the name between the check and OK.
    ASSERT_TRUE(QDir(App::DBPath).mkdir("Gamma.kartovexdb"));
    w->ButtonOK->click();

    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->FieldName->text(), "Gamma");
    EXPECT_TRUE(QFileInfo(inDB("Alpha.kartovexdb")).isFile());
    EXPECT_EQ(main->settings().LastOpenDB, "Alpha.kartovexdb");
    EXPECT_TRUE(TestSql::isConnected(main->session().connection()));
    EXPECT_EQ(TestSql::file(main->session().connection()), inDB("Alpha.kartovexdb"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].operation, "Error");
    // A title in words, never a bare number.
    EXPECT_EQ(messages.shown[0].title, Languages::text(FileErrors::Cons_FileError));
    EXPECT_EQ(messages.shown[0].text, Backup::causeText(EEXIST));
    delete w;
}

// With "Mine" open and another archive "MINE" beside it, renaming to "MINE"
// had OK enabled (the open name was passed over in any case) and ended in
// a box titled with a bare number. The name is refused in words before
// anything moves; the open archive's own name stays accepted.
TEST_F(ArchiveWindows, RenamingOntoAnotherFileThatDiffersOnlyInCaseIsRefusedInWords)
{
    ArchiveFixtures::write(Kind::V41, inDB("Mine.kartovexdb"));
    ArchiveFixtures::write(Kind::V41, inDB("MINE.kartovexdb"));
    main->archive().SubDBOpen("Mine");
    ASSERT_EQ(TestSql::file(main->session().connection()), inDB("Mine.kartovexdb"));
    const QByteArray mine = bytes(inDB("Mine.kartovexdb"));
    const QByteArray other = bytes(inDB("MINE.kartovexdb"));

    WinAddDB *w = new WinAddDB(main->archive());
    w->Event_Open(1);
    w->show();
    EXPECT_EQ(w->FieldName->text(), "Mine");
    EXPECT_FALSE(w->warningShown());
    EXPECT_TRUE(w->ButtonOK->isEnabled());
    for (const char *typed : {"MINE", " MINE.kartovexdb "}) {
        SCOPED_TRACE(typed);
        w->FieldName->setText(typed);
        EXPECT_TRUE(w->warningShown());
        EXPECT_EQ(w->LabelError->text(), Languages::text(Languages::Cons_NameError));
        EXPECT_FALSE(w->ButtonOK->isEnabled());
        QTest::keyClick(w->FieldName, Qt::Key_Return);
        w->ButtonOK_Action();
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.titles().join(" | ").toStdString();
    EXPECT_EQ(bytes(inDB("Mine.kartovexdb")), mine);
    EXPECT_EQ(bytes(inDB("MINE.kartovexdb")), other);
    EXPECT_EQ(main->settings().LastOpenDB, "Mine.kartovexdb");
    EXPECT_EQ(TestSql::file(main->session().connection()), inDB("Mine.kartovexdb"));
    delete w;

    // The database menu ticks the open file alone.
    main->controls().ButtonDBOption->setEnabled(true);
    answerNextMenu(QString());
    emit main->controls().ButtonDBOption->Action();
    EXPECT_EQ(g_menuSeen.filter("|x"), QStringList({"Mine|File|x"})) << g_menuSeen.join(", ").toStdString();
    EXPECT_TRUE(g_menuSeen.contains("MINE|File"));
}

// The table showed English sentences in the French window and a bare
// number for a code it lacked: every code now says its cause in the
// window's language.
TEST_F(ArchiveWindows, FileErrorMessages)
{
    const struct
    {
        qint64 code;
        const char *title;
        const char *french;
        const char *english;
    } cases[] = {
        {100, "DestDoesNotExistError", "La destination n'existe pas.", "The destination does not exist."},
        {101, "FileNotFound", "Le fichier est introuvable.", "The File was not found."},
        {102, "AccessDenied", "L'accès a été refusé, le fichier est protégé en écriture.",
         "Access was denied, the file is write protected."},
        {103, "NotEnoughMemory", "La mémoire ne suffit pas.", "You ran out of memory."},
        {104, "FileInUse", "Le fichier est en cours d'utilisation.", "The file is in use."},
        {105, "InvalidName", "Ce nom n'est pas valide.", "You used an Invalid name."},
        {28, "Erreur de fichier", "Le disque est plein : il n'y a plus assez de place à cet emplacement.",
         "The disk is full: there is not enough space left at this location."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        messages.shown.clear();
        WinAddDB::SubFileError(DialogOwner(), c.code);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].operation, "Error");
        EXPECT_EQ(messages.shown[0].title, c.title);
        EXPECT_EQ(messages.shown[0].text.toStdString(), c.french);
        EXPECT_EQ(FileErrors::text(c.code, "en").toStdString(), c.english);
    }
    // A code no sentence names has its cause in the system's words, under
    // a title in words.
    messages.shown.clear();
    WinAddDB::SubFileError(DialogOwner(), EEXIST);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Erreur de fichier");
    EXPECT_EQ(FileErrors::title(EEXIST), Languages::text(FileErrors::Cons_FileError));
    EXPECT_EQ(messages.shown[0].text, QString::fromLocal8Bit(std::strerror(EEXIST)) + u'.');
}

// OK with the offered name moved the file onto itself and showed only
// "Error: 17", the window staying. The archive's own name, or one that the
// file system takes for it (here a link, as a folder that ignores case
// takes "ALPHA"), reopens the archive, moves nothing and says nothing.
TEST_F(ArchiveWindows, RenamingToItsOwnNameReopensTheArchiveAndMovesNothing)
{
    ASSERT_TRUE(QFile::link(inDB("Alpha.kartovexdb"), inDB("ALPHA.kartovexdb")));
    const QStringList entries = ArchiveName::folderEntries(App::DBPath);
    const QByteArray before = bytes(inDB("Alpha.kartovexdb"));
    for (const char *typed : {"", "Alpha ", "ALPHA"}) {
        SCOPED_TRACE(typed);
        messages.shown.clear();
        WinAddDB *w = new WinAddDB(main->archive());
        w->Event_Open(1);
        w->show();
        if (*typed)
            w->FieldName->setText(typed);
        ASSERT_TRUE(w->ButtonOK->isEnabled());
        w->ButtonOK->click();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.titles().join(" | ").toStdString();
        EXPECT_EQ(ArchiveName::folderEntries(App::DBPath), entries);
        EXPECT_EQ(bytes(inDB("Alpha.kartovexdb")), before);
        EXPECT_EQ(main->settings().LastOpenDB, "Alpha.kartovexdb");
        EXPECT_TRUE(TestSql::isConnected(main->session().connection()));
        EXPECT_EQ(TestSql::file(main->session().connection()), inDB("Alpha.kartovexdb"));
        delete w;
    }
}

TEST_F(ArchiveWindows, ReturnCreatesOnlyAUsableNameAndEscapeChangesNothing)
{
    // Escape while the window is shown: no file, the archive as it was.
    QTimer::singleShot(0, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            QTest::keyClick(w, Qt::Key_Escape);
    });
    WinAddDB::Open(main->archive(), 0);
    EXPECT_EQ(ArchiveName::folderEntries(App::DBPath), QStringList({"Alpha.kartovexdb"}));
    EXPECT_EQ(main->settings().LastOpenDB, "Alpha.kartovexdb");

    QTimer::singleShot(0, [] {
        auto *w = qobject_cast<WinAddDB *>(QApplication::activeModalWidget());
        if (!w)
            return;
        QTest::keyClick(w->FieldName, Qt::Key_Return); // OK is disabled: nothing
        QTest::keyClicks(w->FieldName, "Delta");
        QTest::keyClick(w->FieldName, Qt::Key_Return);
    });
    WinAddDB::Open(main->archive(), 0);
    EXPECT_TRUE(QFileInfo(inDB("Delta.kartovexdb")).isFile());
    EXPECT_EQ(main->settings().LastOpenDB, "Delta.kartovexdb");
    EXPECT_EQ(TestSql::file(main->session().connection()), inDB("Delta.kartovexdb"));
}

TEST_F(ArchiveWindows, DatabaseMenuListsTheArchivesAndOpensTheChosenFile)
{
    ArchiveFixtures::write(Kind::V41, inDB("Beta.kartovexdb"));
    ArchiveFixtures::write(Kind::V41, inDB("Zeta.KARTOVEXDB"));
    ASSERT_EQ(FileOps::writeFile(inDB("Beta.pdf"), "%PDF"), FileOps::NoError);
    ASSERT_EQ(FileOps::writeFile(inDB(".kartovexdb"), ""), FileOps::NoError);
    // Only files are archives: a folder, a pipe or a dangling link is not listed.
    for (const auto &[name, what] : {std::pair{"Folder.kartovexdb", Put::Folder}, std::pair{"Pipe.kartovexdb", Put::Pipe},
                                     std::pair{"Dangling.kartovexdb", Put::Dangling}})
        ASSERT_TRUE(put(App::DBPath, name, what)) << name;
    main->controls().ButtonDBOption->setEnabled(true);

    answerNextMenu("Zeta");
    emit main->controls().ButtonDBOption->Action();
    EXPECT_EQ(g_menuSeen, QStringList({"Créer une nouvelle base de données...|New", "-", "|File",
                                       "Alpha|File|x", "Beta|File", "Zeta|File", "-",
                                       "Renommer la base de données actuelle|Rename",
                                       "Afficher dans le gestionnaire de fichiers|Show"}));
    // Opened by its exact name: no new "Zeta.kartovexdb" is made.
    EXPECT_EQ(TestSql::file(main->session().connection()), inDB("Zeta.KARTOVEXDB"));
    EXPECT_FALSE(QFileInfo::exists(inDB("Zeta.kartovexdb")));

    // The tick is on the open file alone: "ZETA" beside it is another file.
    ArchiveFixtures::write(Kind::V41, inDB("ZETA.KARTOVEXDB"));
    answerNextMenu(QString());
    emit main->controls().ButtonDBOption->Action();
    EXPECT_EQ(g_menuSeen.filter("|x"), QStringList({"Zeta|File|x"}));
    EXPECT_TRUE(g_menuSeen.contains("ZETA|File"));
    EXPECT_TRUE(g_menuSeen.contains("Alpha|File"));

    // A disabled button opens no menu.
    main->controls().ButtonDBOption->setEnabled(false);
    answerNextMenu(QString());
    emit main->controls().ButtonDBOption->Action();
    QApplication::processEvents();
    EXPECT_TRUE(g_menuSeen.isEmpty());
}

// The menu listed a name too long for the folder to hold the archive's
// journal, and choosing it closed the archive open before. It lists what it
// can open: a file, or a link to one, whose name and journal the folder can
// hold; each entry it lists opens.
TEST_F(ArchiveWindows, DatabaseMenuListsOnlyTheArchivesItCanOpen)
{
    ArchiveFixtures::write(Kind::V41, QDir(mine()).filePath("Real.kartovexdb"));
    // A name SQLite cannot make itself, its journal's being too long: made elsewhere, then renamed.
    const auto archiveNamed = [this](const QString &name) {
        const QString made = QDir(mine()).filePath("made.kartovexdb");
        ArchiveFixtures::write(Kind::V41, made);
        return QFile::rename(made, inDB(name));
    };
    const struct
    {
        const char *what;
        QString name;
        std::function<bool(const QString &name)> put;
        bool listed;
    } entries[] = {
        {"a regular archive", "Regular.kartovexdb", archiveNamed, true},
        {"a folder", "Folder.kartovexdb", [](const QString &n) { return put(App::DBPath, n, Put::Folder); }, false},
        {"a pipe", "Pipe.kartovexdb", [](const QString &n) { return put(App::DBPath, n, Put::Pipe); }, false},
        {"a dangling link", "Dangling.kartovexdb", [](const QString &n) { return put(App::DBPath, n, Put::Dangling); }, false},
        {"a link to an archive", "Linked.kartovexdb",
         [this](const QString &n) { return QFile::link(QDir(mine()).filePath("Real.kartovexdb"), inDB(n)); }, true},
        // 247 bytes: its journal's name takes the 255 the folder holds.
        {"a name of 247 bytes", QString(236, u'F') + ".kartovexdb", archiveNamed, true},
        {"a name of 248 bytes", QString(237, u'G') + ".kartovexdb", archiveNamed, false},
        {"a name of 255 bytes", QString(244, u'N') + ".kartovexdb", archiveNamed, false},
    };
    for (const auto &e : entries)
        ASSERT_TRUE(e.put(e.name)) << e.what;
    main->controls().ButtonDBOption->setEnabled(true);
    answerNextMenu(QString());
    emit main->controls().ButtonDBOption->Action();
    for (const auto &e : entries)
        EXPECT_EQ(g_menuSeen.contains(ArchiveNames::baseName(e.name) + "|File"), e.listed) << e.what;

    for (const auto &e : entries) {
        if (!e.listed)
            continue;
        SCOPED_TRACE(e.what);
        answerNextMenu(ArchiveNames::baseName(e.name));
        emit main->controls().ButtonDBOption->Action();
        EXPECT_EQ(TestSql::file(main->session().connection()), inDB(e.name));
        EXPECT_EQ(main->settings().LastOpenDB, e.name);
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.titles().join(", ").toStdString();
}

// The preferences' change of the archive folder closed the archive open in
// the old folder, and when the new folder's archive was refused the window
// had none. The change is refused with it: the folder and its archive open
// before are back, shown, the refusal told in words, and the file refused
// is left as it was.
TEST_F(ArchiveWindows, AChangeOfFolderRefusedWithItsArchiveBringsTheFolderAndItsArchiveBack)
{
    const QString refused = QDir(mine()).filePath("Alpha.kartovexdb");
    ASSERT_EQ(FileOps::writeFile(refused, "plain text, no archive"), FileOps::NoError);
    ASSERT_TRUE(waitForPass(*main));
    chooserAnswer = {mine()};
    main->preferences().SubOpenWinPrefs();
    WinPrefs *prefs = shownWindow<WinPrefs>();
    ASSERT_TRUE(prefs);
    // The folder window: another folder chosen, then OK.
    TestWait::when(qApp, [] { return qobject_cast<WinDBPath *>(QApplication::activeModalWidget()) != nullptr; }, [] {
        auto *w = qobject_cast<WinDBPath *>(QApplication::activeModalWidget());
        w->ButtonSelect->click();
        w->ButtonOk->click();
    });
    bool told = false;
    const QVector<BVMsg::Shown> before = messages.shown;
    prefs->ButtonDBFolder->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.shown.size() > before.size() + 1 && main->session().isOpen(); }, 10000));
    for (const BVMsg::Shown &m : messages.shown.mid(before.size()))
        if (m.operation == "Error") {
            told = true;
            EXPECT_EQ(m.title, Languages::text(ArchiveCheck::Cons_NotAnArchive));
            EXPECT_EQ(m.text, "Alpha.kartovexdb");
        }
    EXPECT_TRUE(told) << messages.titles().join(" | ").toStdString();
    EXPECT_EQ(main->archive().archiveFolder(), defaultFolder());
    EXPECT_TRUE(main->settings().UseDefaultDBPath);
    EXPECT_EQ(TestSql::file(main->session().connection()), inDB("Alpha.kartovexdb"));
    EXPECT_EQ(main->settings().LastOpenDB, "Alpha.kartovexdb");
    EXPECT_EQ(main->widget().windowTitle(), "Brovik Kartovex: Alpha");
    EXPECT_GT(NavControls::navList(*main).rowCount(), 0);
    EXPECT_EQ(ArchiveTesting::bytes(refused), "plain text, no archive");
    prefs->close();
}

// The open archive, no archive any more when it is chosen again in the
// database menu, is closed with nothing to go back to: every command that
// needs one is then off, and none of them makes a file or asks for one.
// Opening an archive turns them on again.
TEST_F(ArchiveWindows, RefusedOpeningLeavesNoArchiveCommandLive)
{
    const QByteArray alpha = ArchiveTesting::bytes(inDB("Alpha.kartovexdb"));
    ASSERT_TRUE(QFile::remove(inDB("Alpha.kartovexdb")));
    ASSERT_EQ(FileOps::writeFile(inDB("Alpha.kartovexdb"), "plain text, no archive"), FileOps::NoError);
    main->controls().ButtonDBOption->setEnabled(true);
    answerNextMenu("Alpha");
    emit main->controls().ButtonDBOption->Action();
    ASSERT_TRUE(main->settings().LastOpenDB.isEmpty());
    const QStringList folderBefore = QDir(App::DBPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const QStringList archiveCommands = {"FichierBackup", "FichierRestore", "FichierSync", "FichierEmptyTrash",
                                         "FichierAdd", "FichierExport", "FichierPrint", "FichierTags"};
    const auto commandStates = [&] {
        MainMenu &bar = main->menu();
        bar.enableItems(&main->widget());
        QStringList on;
        for (const QString &name : archiveCommands)
            if (bar.item(name)->isEnabled())
                on << name;
        return on;
    };
    EXPECT_EQ(commandStates(), QStringList());
    answerNextMenu(QString());
    emit main->controls().ButtonDBOption->Action();
    EXPECT_TRUE(g_menuSeen.contains("Renommer la base de données actuelle|Rename|off"))
        << g_menuSeen.join(", ").toStdString();
    EXPECT_TRUE(g_menuSeen.contains("Créer une nouvelle base de données...|New")) << "a new archive can still be made";

    // Called all the same (a shortcut held before the opening failed), they do nothing.
    messages.shown.clear();
    chooserAnswer = {inDB("Alpha.kartovexdb")};
    main->archive().SubBackupDB();
    main->archive().SubRestore();
    main->sync().SubDBSync();
    EXPECT_EQ(chooserAsked, 0);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.titles().join(", ").toStdString();
    EXPECT_EQ(QDir(App::DBPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), folderBefore);

    ASSERT_EQ(FileOps::writeFile(inDB("Alpha.kartovexdb"), alpha), FileOps::NoError);
    answerNextMenu("Alpha");
    emit main->controls().ButtonDBOption->Action();
    ASSERT_EQ(main->settings().LastOpenDB, "Alpha.kartovexdb");
    EXPECT_EQ(commandStates(), QStringList({"FichierBackup", "FichierRestore", "FichierSync", "FichierEmptyTrash",
                                            "FichierAdd"}));
}

TEST_F(ArchiveWindows, ShowOpensTheArchiveFolderAndNoSwitchDuringAnIndexRebuild)
{
    ArchiveFixtures::write(Kind::V41, inDB("Beta.kartovexdb"));
    main->controls().ButtonDBOption->setEnabled(true);
    DesktopCalls desktop;
    ASSERT_TRUE(addPdfRecord(inDB("Alpha.kartovexdb")));
    HeldIndexRebuild rebuild(*main);

    answerNextMenu("Beta");
    emit main->controls().ButtonDBOption->Action();
    answerNextMenu("Afficher dans le gestionnaire de fichiers");
    emit main->controls().ButtonDBOption->Action();

    ASSERT_TRUE(rebuild.release());
    EXPECT_EQ(main->settings().LastOpenDB, "Alpha.kartovexdb");
    EXPECT_EQ(TestSql::file(main->session().connection()), inDB("Alpha.kartovexdb"));
    EXPECT_EQ(desktop.opened, QStringList{"xdg-open " + App::DBPath});

    answerNextMenu("Beta");
    emit main->controls().ButtonDBOption->Action();
    EXPECT_EQ(TestSql::file(main->session().connection()), inDB("Beta.kartovexdb"));
}

// While the text index is rebuilt, the commands that would copy, replace,
// switch or rename the archive under it are off, so none is chosen only to
// do nothing; they are on again once it ends. The trash keeps its command.
TEST_F(ArchiveWindows, CommandsNeedingTheFileAreOffWhileTheIndexIsRebuilt)
{
    ArchiveFixtures::write(Kind::V41, inDB("Beta.kartovexdb"));
    main->controls().ButtonDBOption->setEnabled(true);
    const auto barOn = [&] {
        MainMenu &bar = main->menu();
        bar.enableItems(&main->widget());
        QStringList on;
        for (const char *name : {"FichierBackup", "FichierRestore", "FichierSync", "FichierEmptyTrash"})
            if (bar.item(QString::fromLatin1(name))->isEnabled())
                on << QString::fromLatin1(name);
        return on;
    };
    const auto databaseMenuOff = [&] {
        answerNextMenu(QString());
        emit main->controls().ButtonDBOption->Action();
        return g_menuSeen.filter(QStringLiteral("|off"));
    };
    struct Phase
    {
        bool rebuilding;
        QStringList barOn;
        QStringList databaseMenuOff;
    };
    ASSERT_TRUE(addPdfRecord(inDB("Alpha.kartovexdb")));
    const Phase phases[] = {
        {true,
         {"FichierEmptyTrash"},
         {"Créer une nouvelle base de données...|New|off", "Alpha|File|x|off", "Beta|File|off",
          "Renommer la base de données actuelle|Rename|off"}},
        {false, {"FichierBackup", "FichierRestore", "FichierSync", "FichierEmptyTrash"}, {}},
    };
    for (const Phase &phase : phases) {
        std::optional<HeldIndexRebuild> rebuild;
        if (phase.rebuilding)
            rebuild.emplace(*main);
        EXPECT_EQ(barOn(), phase.barOn) << phase.rebuilding;
        EXPECT_EQ(databaseMenuOff(), phase.databaseMenuOff) << g_menuSeen.join(", ").toStdString();
        if (rebuild) {
            ASSERT_TRUE(rebuild->release());
        }
    }
}

TEST(ArchiveWindowPlacement, OverTheMainWindow)
{
    EXPECT_EQ(WinDBPath::placement(QRect(100, 50, 1001, 700), QSize(500, 280)), QPoint(350, 160));
    EXPECT_EQ(WinDBPath::placement(QRect(0, 0, 301, 81), QSize(560, 180)), QPoint(-129, -149));
    EXPECT_EQ(BVUpdate::placement(QRect(100, 50, 1001, 700)), QPoint(390, 225));
}

TEST_F(FolderWindows, FolderWindowOpensOnTheFolderInForce)
{
    const struct
    {
        bool useDefault;
        QString dbPath;
        const char *caption;
        QString pathLine;
        bool defaultEnabled;
    } cases[] = {
        {true, defaultFolder(), "Emplacement par défaut", QDir::toNativeSeparators(defaultFolder()), false},
        {true, mine(), "Nouvel emplacement", QDir::toNativeSeparators(mine()), true},
        {false, mine(), "Nouvel emplacement", "-", true},
    };
    for (const auto &c : cases) {
        keepFolderSettings(c.useDefault, {});
        archive.archiveFolderFound(c.dbPath);
        WinDBPath *w = new WinDBPath(opener);
        w->Event_Open();
        EXPECT_EQ(w->MsgButton, -1);
        EXPECT_EQ(w->LabelPathActual->text(), c.caption);
        EXPECT_EQ(w->LabelDBPath->text(), c.pathLine);
        EXPECT_EQ(w->ButtonDefaultDB->isEnabled(), c.defaultEnabled);
        delete w;
    }
}

TEST_F(FolderWindows, FolderWindowChoices)
{
    const struct
    {
        const char *name;
        QString chosen;          // the chooser's answer; empty: cancelled
        bool pressDefault;       // Default pressed after the chooser
        bool ok;                 // OK, else Cancel
        QString dbPath;          // the archive folder afterwards
        bool useDefault;         // the archive controller's UseDefaultDBPath afterwards
        QString customer;        // the archive controller's DBPath afterwards
        bool connected;          // the open archive is still open
        int messages;            // error messages shown
    } cases[] = {
        {"another folder, OK", mine(), false, true, mine(), false, QDir::toNativeSeparators(mine()), false, 0},
        {"write-protected, OK", "/proc", false, true, defaultFolder(), true, "stored", true, 1},
        {"cancelled chooser, OK", {}, false, true, defaultFolder(), true, "stored", true, 0},
        {"the default folder, OK", defaultFolder(), false, true, defaultFolder(), true, "stored", false, 0},
        {"another folder, Cancel", mine(), false, false, defaultFolder(), true, "stored", true, 0},
        {"another, then Default, OK", mine(), true, true, defaultFolder(), true, "stored", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openAlpha();
        archive.archiveFolderFound(defaultFolder());
        keepFolderSettings(true, "stored");
        messages.shown.clear();
        chooserAnswer = c.chosen.isEmpty() ? QStringList() : QStringList{c.chosen};
        WinDBPath *w = new WinDBPath(opener);
        w->Event_Open();
        w->ButtonSelect->click();
        if (c.pressDefault)
            w->ButtonDefaultDB->click();
        (c.ok ? w->ButtonOk : w->ButtonCancel)->click();
        EXPECT_EQ(w->MsgButton, c.ok ? 2 : 0);
        EXPECT_EQ(archive.archiveFolder(), c.dbPath);
        EXPECT_EQ(archive.settings().UseDefaultDBPath, c.useDefault);
        EXPECT_EQ(archive.settings().DBPath, c.customer);
        EXPECT_EQ(TestSql::isConnected(host.session.connection()), c.connected);
        ASSERT_EQ(messages.shown.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(messages.shown[0].title,
                      "L'emplacement sélectionné est protégé en écriture et ne peut être utilisé!");
            EXPECT_EQ(messages.shown[0].text, "Veuillez sélectionner un autre emplacement.");
        }
        delete w;
    }
}

TEST_F(FolderWindows, FolderWindowDefaultHoldsEvenAfterCancel)
{
    keepFolderSettings(false, mine());
    archive.archiveFolderFound(mine());
    WinDBPath *w = new WinDBPath(opener);
    w->Event_Open();
    w->ButtonDefaultDB->click();
    EXPECT_FALSE(w->ButtonDefaultDB->isEnabled());
    EXPECT_EQ(w->LabelPathActual->text(), "Emplacement par défaut");
    EXPECT_EQ(w->LabelDBPath->text(), QDir::toNativeSeparators(defaultFolder()));
    w->ButtonCancel->click();
    EXPECT_EQ(w->MsgButton, 0);
    EXPECT_EQ(archive.archiveFolder(), mine());
    EXPECT_TRUE(archive.settings().UseDefaultDBPath);
    delete w;
}

TEST_F(ArchiveWindows, FolderWindowKeysAndIndexRebuild)
{
    chooserAnswer = {mine()};
    ASSERT_TRUE(addPdfRecord(inDB("Alpha.kartovexdb")));
    HeldIndexRebuild rebuild(*main);
    WinDBPath *w = new WinDBPath(main->archive());
    w->Event_Open();
    w->show();
    w->ButtonSelect->click();
    // Applying a folder waits for the index rebuild to end.
    w->ButtonOk->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(main->archive().archiveFolder(), defaultFolder());
    EXPECT_TRUE(TestSql::isConnected(main->session().connection()));
    ASSERT_TRUE(rebuild.release());

    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->MsgButton, -1);
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->MsgButton, 0);
    EXPECT_EQ(main->archive().archiveFolder(), defaultFolder());
    delete w;
}

TEST_F(FolderWindows, MissingFolderDialogRetriesUntilTheFolderIsBack)
{
    const QString gone = dir.filePath("disk/archives");
    keepFolderSettings(false, gone);
    WinDBpathError *d = new WinDBpathError(opener);
    d->Event_Open();
    d->show();
    EXPECT_EQ(d->windowTitle(), "Ouverture de la base de données");
    EXPECT_EQ(d->LabelInfo->text(), gone);

    d->ButtonOk->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(archive.archiveFolder(), defaultFolder());

    ASSERT_TRUE(QDir().mkpath(gone));
    QTest::keyClick(d, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(archive.archiveFolder(), gone);
    delete d;

    keepFolderSettings(true, gone);
    archive.archiveFolderFound(defaultFolder());
    d = new WinDBpathError(opener);
    d->Event_Open();
    d->show();
    d->ButtonOk->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(archive.archiveFolder(), defaultFolder());
    delete d;
}

TEST_F(FolderWindows, MissingFolderDialogModifyTakesTheDefaultFolder)
{
    keepFolderSettings(false, dir.filePath("gone"));
    WinDBpathError *d = new WinDBpathError(opener);
    d->Event_Open();
    d->show();
    QTimer::singleShot(0, [this] {
        WinDBPath *chooser = appWindow<WinDBPath>();
        chooser->ButtonDefaultDB->click();
        chooser->ButtonOk->click();
    });
    d->ButtonModify->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(archive.settings().UseDefaultDBPath);
    EXPECT_EQ(d->LabelInfo->text(), QDir::toNativeSeparators(defaultFolder()));
    d->ButtonOk->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(archive.archiveFolder(), defaultFolder());
    delete d;
}

// Quit, and Escape as Quit, end the process there with exit code 0: the
// start has nothing to save yet.
TEST_F(FolderWindows, MissingFolderDialogQuitAndEscapeEndTheProcessWithCodeZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    keepFolderSettings(false, dir.filePath("gone"));
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Quit");
        EXPECT_EXIT(
            {
                QTimer::singleShot(0, [escape] {
                    WinDBpathError *d = appWindow<WinDBpathError>();
                    if (escape)
                        QTest::keyClick(d, Qt::Key_Escape);
                    else
                        d->ButtonQuit->click();
                });
                WinDBpathError::ShowModal(opener);
                std::exit(3);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(ArchiveWindowPictures, MissingFolderIconIsARedDiscWithACrossCutOut)
{
    const QImage icon = WinDBpathError::drawIcon();
    ASSERT_EQ(icon.size(), QSize(128, 128));
    EXPECT_EQ(icon.pixelColor(64, 14), QColor(255, 0, 0));      // disc, on the vertical axis
    EXPECT_EQ(icon.pixelColor(64, 64).alpha(), 0);              // the cross's centre
    EXPECT_EQ(icon.pixelColor(64 + 18, 64 + 18).alpha(), 0);    // along a bar
    EXPECT_EQ(icon.pixelColor(64 + 35, 64 + 35), QColor(255, 0, 0)); // past the bar's end
    EXPECT_EQ(icon.pixelColor(2, 2).alpha(), 0);                // outside the disc
}

TEST(ArchiveWindowPictures, WheelHeadMovesClockwiseWithFadingSpokesBehind)
{
    // Alpha of the axis spokes at 12, 3, 6 and 9 o'clock, 12 pixels out.
    auto axisAlphas = [](const QImage &frame) {
        return QList<int>{frame.pixelColor(15, 4).alpha(), frame.pixelColor(27, 15).alpha(),
                          frame.pixelColor(15, 27).alpha(), frame.pixelColor(4, 15).alpha()};
    };
    EXPECT_EQ(axisAlphas(BVUpdate::wheelFrame(0)), QList<int>({255, 77, 135, 204}));
    EXPECT_EQ(axisAlphas(BVUpdate::wheelFrame(3)), QList<int>({204, 255, 77, 135}));
    EXPECT_EQ(BVUpdate::wheelFrame(0).pixelColor(16, 16).alpha(), 0);
}

TEST_F(FolderWindows, ProgressPanelFollowsTheCounters)
{
    qint64 maximum = 100, value = 1;
    const BVUpdate::Counters counters{[&] { return maximum; }, [&] { return value; }};
    QPointer<BVUpdate> panel = new BVUpdate(host.dialogOwner(), counters);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(panel->TimerUpdate->isActive());
    EXPECT_EQ(panel->TimerUpdate->interval(), 500);
    EXPECT_EQ(panel->LabelProgress->text(), "0/0");
    panel->show();

    const struct
    {
        qint64 maximum, value;
        const char *text;
    } polls[] = {
        {100, 1, "1/100"},
        {200, 1, "1/100"}, // the maximum alone changes: the text waits for the value
        {200, 3, "3/200"},
    };
    for (const auto &p : polls) {
        maximum = p.maximum;
        value = p.value;
        panel->TimerUpdate_Action();
        EXPECT_EQ(panel->LabelProgress->text(), p.text);
        EXPECT_EQ(panel->barMaximum, p.maximum);
        EXPECT_EQ(panel->barValue, p.value);
        EXPECT_FALSE(panel->TimerClose->isActive());
    }
    EXPECT_EQ(panel->ProgressBar1->maximum(), 200);
    EXPECT_EQ(panel->ProgressBar1->value(), 3);

    panel->wheel = 11;
    panel->TimerWheel_Action();
    EXPECT_EQ(panel->wheel, 0);

    // Equal counters, 0 of 0 too: the poll stops and the panel closes later.
    maximum = 0;
    value = 0;
    panel->TimerUpdate_Action();
    EXPECT_FALSE(panel->TimerUpdate->isActive());
    EXPECT_TRUE(panel->TimerClose->isActive());
    EXPECT_TRUE(panel->TimerClose->isSingleShot());
    EXPECT_EQ(panel->TimerClose->interval(), 1250);
    EXPECT_TRUE(panel->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(panel.isNull(), 20000);
}

TEST_F(FolderWindows, ProgressPanelClosesAfterFinishWhileTheWorkGoesOn)
{
    const BVUpdate::Counters counters{[] { return qint64(100); }, [] { return qint64(4); }};
    QPointer<BVUpdate> panel = new BVUpdate(host.dialogOwner(), counters);
    panel->show();
    panel->Finish();
    EXPECT_TRUE(panel->TimerClose->isActive());
    EXPECT_TRUE(panel->TimerUpdate->isActive());
    EXPECT_TRUE(panel->TimerWheel->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(panel.isNull(), 20000);
    // A new panel starts afresh.
    QPointer<BVUpdate> next = new BVUpdate(host.dialogOwner(), counters);
    EXPECT_FALSE(next->isVisible());
    EXPECT_EQ(next->LabelProgress->text(), "0/0");
    delete next;
}

// Dark (text) pixels within a control's place on a picture of its window.
int inkOf(const QImage &shot, QWidget *window, QWidget *control)
{
    const qreal dpr = shot.devicePixelRatio();
    const QRect place(control->mapTo(window, QPoint(0, 0)) * dpr, control->size() * dpr);
    int ink = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            ink += shot.valid(x, y) && qGray(shot.pixel(x, y)) < 110;
    return ink;
}

// The windows as they are drawn: each text stands in its control. With
// KARTOVEX_SHOTS set the pictures are kept.
TEST_F(ArchiveWindows, Screenshots)
{
    WinAddDB *add = new WinAddDB(main->archive());
    add->Event_Open(0);
    add->show();
    add->FieldName->setText("alpha");
    const QImage addShot = add->grab().toImage();
    EXPECT_EQ(addShot.size() / addShot.devicePixelRatio(), QSize(520, 220));
    TestWait::keepShot(addShot, QStringLiteral("archwin-WinAddDB.png"));
    EXPECT_GT(inkOf(addShot, add, add->LabelTitle), 20) << "the title";
    EXPECT_GT(inkOf(addShot, add, add->FieldName), 20) << "the typed name";
    delete add;

    WinDBPath *path = new WinDBPath(main->archive());
    path->Event_Open();
    path->show();
    const QImage pathShot = path->grab().toImage();
    EXPECT_EQ(pathShot.size() / pathShot.devicePixelRatio(), QSize(500, 280));
    TestWait::keepShot(pathShot, QStringLiteral("archwin-WinDBPath.png"));
    EXPECT_GT(inkOf(pathShot, path, path->LabelMsg), 20) << "the message";
    EXPECT_GT(inkOf(pathShot, path, path->LabelPathActual), 20) << "the folder in use";
    delete path;

    main->changeSettings([&](SettingsValues &s) { s.DBPath = "/media/disk/Archives Kartovex"; });
    WinDBpathError *error = new WinDBpathError(main->archive());
    error->Event_Open();
    error->show();
    const QImage errorShot = error->grab().toImage();
    TestWait::keepShot(errorShot, QStringLiteral("archwin-WinDBpathError.png"));
    EXPECT_GT(inkOf(errorShot, error, error->LabelMsg), 20) << "the message";
    EXPECT_GT(inkOf(errorShot, error, error->LabelInfo), 20) << "the missing folder";
    delete error;

    BVUpdate *panel =
        new BVUpdate(main->shell().dialogOwner(), {[] { return qint64(100); }, [] { return qint64(37); }});
    panel->show();
    panel->TimerUpdate_Action();
    const QImage panelShot = panel->grab().toImage();
    TestWait::keepShot(panelShot, QStringLiteral("archwin-BVUpdate.png"));
    EXPECT_GT(inkOf(panelShot, panel, panel->LabelProgress), 10) << "the count";
    // The bar is filled over its first 37 %: its left end differs from its right end.
    const QRect bar(panel->ProgressBar1->mapTo(panel, QPoint(0, 0)) * panelShot.devicePixelRatio(),
                    panel->ProgressBar1->size() * panelShot.devicePixelRatio());
    EXPECT_NE(panelShot.pixel(bar.left() + bar.width() / 5, bar.center().y()),
              panelShot.pixel(bar.left() + bar.width() * 4 / 5, bar.center().y()));
    delete panel;
}

} // namespace
