#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include "app/app.h"
#include "archive/archivesession.h"
#include "archive/indexpending.h"
#include "common/appwindows.h"
#include "common/windowstate.h"
#include "common/archivebuilder.h"
#include "common/heldindexrebuild.h"
#include "common/heldstep.h"
#include "archive/schema.h"
#include "common/testsql.h"
#include "kit/bvmsg.h"
#include "common/testwindow.h"
#include "common/messagelog.h"
#include "platform/beep.h"
#include "output/sharefiles.h"
#include "preferences/currencylists.h"
#include "preferences/winprefs.h"
#include "archive/archivecontroller.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "intake/intakecontroller.h"
#include "kit/windowcontrols.h"
#include "mainwindow/mainmenu.h"
#include "preferences/preferencescontroller.h"

namespace {

// A main window whose currency pop-up holds EUR and CHF, the separator and
// the row that opens the currency page; messages are answered and kept.
struct PrefsMain
{
    TestWindow m;
    MessageLog messages;
    int beeps = 0;

    PrefsMain()
    {
        m.docList().SubConnectDocList();
        m.intake().SubConnectIntake();
        m.controls().PopupCurrency->clear();
        m.controls().PopupCurrency->addItems({"EUR", "CHF"});
        m.controls().PopupCurrency->insertSeparator(2);
        m.controls().PopupCurrency->addItem("Autres", QStringLiteral("WinPrefs"));
        m.controls().PopupCurrency->setCurrentIndex(0);
        Beep::setHook([this] { ++beeps; });
    }
    ~PrefsMain()
    {
        closeWindow();
        Beep::setHook({});
    }
    static void closeWindow()
    {
        if (WinPrefs *w = shownWindow<WinPrefs>())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList popupRows()
    {
        QStringList rows;
        for (int i = 0; i < m.controls().PopupCurrency->count(); ++i)
            rows << m.controls().PopupCurrency->itemText(i);
        return rows;
    }
};

void dropText(QWidget *list, const QString &text)
{
    auto *mime = new QMimeData;
    mime->setText(text);
    // A drop reaches only the widget that took the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &drop);
    delete mime;
}

} // namespace

// Stored numbers outside a control's range leave it as its own opening set
// it, and filling the controls writes no setting and runs no handler.
TEST(WinPrefs, OpeningShowsTheSettingsWithoutActingOnThem)
{
    PrefsMain p;
    p.m.changeSettings([&](SettingsValues &s) {
        s.MailClient = -1;
        s.RadioTotalItems = 4;
        s.DefaultSortScan = 5;
        s.UseSystemShare = false;
        s.FirstDayOfWeek = 0;
        s.ScanPath = QStringLiteral("/no/such/folder");
    });
    const SettingsValues before = p.m.settings();

    p.m.preferences().SubOpenWinPrefs();

    WinPrefs *w = shownWindow<WinPrefs>();
    ASSERT_TRUE(w);
    // The Window menu's item is what the rest of the window asks.
    EXPECT_EQ(p.m.menu().owner(QStringLiteral("WindowPrefs")), w);
    EXPECT_EQ(p.m.settings(), before);
    EXPECT_EQ(w->PopupListMailClient->currentIndex(), 4);
    EXPECT_TRUE(w->PopupListMailClient->isEnabled());
    EXPECT_TRUE(w->RadioTotalItems(0)->isChecked());
    EXPECT_EQ(w->PopupListSortScan->currentIndex(), 1);
    EXPECT_EQ(w->PopupFirstDay->currentIndex(), 0);
    EXPECT_TRUE(w->FieldScanPath->text().isEmpty());
    EXPECT_EQ(w->ListCurrency->rows(), QStringList({"EUR", "CHF"}));
    EXPECT_EQ(w->contentHeight(), 560);

    // From now on each change is a setting at once.
    w->PopupListMailClient->setCurrentIndex(1);
    EXPECT_EQ(p.m.settings().MailClient, 1);
    w->CheckSystemShare->setChecked(true);
    EXPECT_TRUE(p.m.settings().UseSystemShare);
    EXPECT_FALSE(w->PopupListMailClient->isEnabled());
    w->RadioTotalItems(1)->setChecked(true);
    EXPECT_EQ(p.m.settings().RadioTotalItems, 1);

    // Closing without a change of the currency list leaves the pop-up alone.
    PrefsMain::closeWindow();
    EXPECT_EQ(p.m.menu().owner(QStringLiteral("WindowPrefs")), nullptr);
    EXPECT_EQ(p.popupRows(), QStringList({"EUR", "CHF", "", "Autres"}));
}

// Each row of the mail pop-up starts the program it names when documents
// are mailed; "Aucun" starts none.
TEST(WinPrefs, EachMailChoiceStartsTheProgramItNames)
{
    PrefsMain p;
    p.m.preferences().SubOpenWinPrefs();
    WinPrefs *w = shownWindow<WinPrefs>();
    ASSERT_TRUE(w);
    const struct
    {
        int row;
        const char *text;
        const char *program;
    } cases[] = {{0, "Par défaut", "xdg-email"},
                 {1, "Evolution", "evolution"},
                 {2, "Thunderbird", "thunderbird"},
                 {4, "Aucun", ""}};
    for (const auto &c : cases) {
        EXPECT_EQ(w->PopupListMailClient->itemText(c.row), QString::fromUtf8(c.text));
        w->PopupListMailClient->setCurrentIndex(c.row);
        const auto command = ShareFiles::mailClientCommand(p.m.settings().MailClient, QStringLiteral("/tmp/a.pdf"));
        EXPECT_EQ(command ? command->program : QString(), QLatin1String(c.program)) << c.text;
    }
    PrefsMain::closeWindow();
}

TEST(WinPrefs, CurrencyEditsReachThePopupWhenTheWindowCloses)
{
    PrefsMain p;
    p.m.preferences().SubOpenWinPrefs();
    WinPrefs *w = shownWindow<WinPrefs>();
    ASSERT_TRUE(w);
    dropText(w->ListCurrency->viewport(), "usd\nchf\neuro\ngbp");
    EXPECT_EQ(w->ListCurrency->rows(), QStringList({"EUR", "CHF", "USD", "GBP"}));
    EXPECT_TRUE(w->CurrencyChanged);

    // Every row selected: refused with the warning, nothing removed.
    w->ListCurrency->selectAll();
    QTest::keyClick(w->ListCurrency, Qt::Key_Delete);
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_EQ(p.messages.shown.first().operation, "Warning");
    EXPECT_EQ(p.messages.shown.first().title, Languages::text(WinPrefs::Cons_CurrencyMsg));
    EXPECT_EQ(w->ListCurrency->topLevelItemCount(), 4);

    w->ListCurrency->clearSelection();
    w->ListCurrency->topLevelItem(0)->setSelected(true);
    w->ListCurrency->topLevelItem(2)->setSelected(true);
    QTest::keyClick(w->ListCurrency, Qt::Key_Backspace);
    EXPECT_EQ(w->ListCurrency->rows(), QStringList({"CHF", "GBP"}));
    EXPECT_TRUE(w->ListCurrency->topLevelItem(0)->font(0).bold()) << "the new first row is the default";

    PrefsMain::closeWindow();
    EXPECT_EQ(p.popupRows(), QStringList({"CHF", "GBP", "", "Autres"}));
    EXPECT_EQ(p.m.controls().PopupCurrency->itemData(3).toString(), "WinPrefs");
    EXPECT_EQ(p.m.controls().PopupCurrency->currentIndex(), 0);
    EXPECT_EQ(p.m.controls().PopupCurrency->itemText(0), "CHF");
}

// The pop-up's "Autres" row opens the window on its currency page.
TEST(WinPrefs, TheCurrencyPopupOpensTheCurrencyPage)
{
    PrefsMain p;
    p.m.controls().PopupCurrency->setCurrentIndex(3);
    WinPrefs *w = shownWindow<WinPrefs>();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->TimerWinHeight->isActive(); }, 2000));
    EXPECT_EQ(w->contentHeight(), 390);
    EXPECT_EQ(w->MainPage->currentIndex(), int(WinPrefs::PageCurrency));
    EXPECT_TRUE(w->MainPage->isVisible());
    EXPECT_EQ(p.m.controls().PopupCurrency->currentIndex(), 0);
}

// The maintenance run is refused while a merge waits for the editor's save;
// otherwise it runs off the window's thread, then the rebuild it started is
// followed until the thread has ended.
TEST(WinPrefs, MaintenanceRunsWithProgressAndFollowsTheRebuildToItsEnd)
{
    QTemporaryDir dir;
    QString file;
    {
        TestSql::Connection db;
        EXPECT_TRUE(ArchiveSchema::createArchive(db, dir.path(), "Prefs", QDateTime::currentDateTime(),
                                     ArchiveSchema::builtInFolders()).ok());
        TestSql::insert(db, "Config", {{"Name", "#Tags"}, {"Value", "x"}});
        TestSql::insert(db, "Item", {{"Typ", "IN"}, {"Name", "Garage"}, {"ToDel", false}});
        TestSql::insert(db, "Scan", {{"ItemID", TestSql::lastRowID(db)}, {"Page", 1}, {"Image", QByteArray("%PDF-1.4")},
                                     {"Typ", "application/pdf"}});
        TestSql::commit(db);
        file = TestSql::file(db);
    }
    PrefsMain p;
    TestSql::setFile(p.m.session().connection(), file);
    ASSERT_TRUE(TestSql::connect(p.m.session().connection()));
    const auto tagRows = [&p] {
        auto rs = TestSql::select(p.m.session().connection(), "SELECT count(*) FROM Config WHERE Name='#Tags'");
        return rs ? rs->integer(0) : -1;
    };
    p.m.preferences().SubOpenWinPrefs();
    WinPrefs *w = shownWindow<WinPrefs>();
    ASSERT_TRUE(w);

    std::optional<HeldMerge> merge(std::in_place, p.m);
    w->ButtonVacuum->click();
    EXPECT_EQ(p.beeps, 1);
    EXPECT_FALSE(w->maintenanceRunning());
    EXPECT_EQ(tagRows(), 1);
    merge.reset();

    // The run's pass commits on a connection of its own: its records' news
    // is told through the session, once.
    int told = 0;
    QObject::connect(&p.m.session(), &ArchiveSession::recordsChanged, &p.m.session(), [&told] { ++told; });
    w->CheckDocIndex->setChecked(true);
    w->ButtonVacuum->click();
    EXPECT_FALSE(w->ButtonVacuum->isEnabled());
    EXPECT_TRUE(!w->ProgressBar1->isHidden());
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->ButtonVacuum->isEnabled(); }, 20000));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(p.m.archive().indexRebuildRunning()) << "the button comes back only once the rebuild has ended";
    EXPECT_FALSE(!w->ProgressBar1->isHidden());
    EXPECT_EQ(tagRows(), 0);
    for (const BVMsg::Shown &shown : p.messages.shown)
        EXPECT_NE(shown.operation, "Error") << shown.text.toStdString();
}

// A maintenance that stopped before the re-index it was to be followed by
// leaves the re-index to the next opening, which says that it had not
// begun (not that it was cut short), then runs it to its end.
TEST(WinPrefs, AReindexTheMaintenanceNeverReachedIsNotToldAsInterrupted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("DB") && QDir(dir.path()).mkdir("Caches"));
    App::DBPath = dir.filePath("DB");
    App::CachesPath = dir.filePath("Caches");
    const auto unset = qScopeGuard([] {
        App::DBPath.clear();
        App::CachesPath.clear();
    });
    ArchiveRecord record;
    record.name = "Garage";
    record.pages = {pdfPage("Facture")};
    ASSERT_TRUE(ArchiveBuilder().config("#Tags", "x").record(record).write(QDir(App::DBPath).filePath("kept.kartovexdb")));
    ASSERT_TRUE(ArchiveBuilder().write(QDir(App::DBPath).filePath("other.kartovexdb")));
    {
        // A table holds the name of an index the maintenance makes: its
        // statements fail after the re-index was asked for.
        TestSql::Connection db(QDir(App::DBPath).filePath("kept.kartovexdb"));
        ASSERT_TRUE(TestSql::connect(db));
        ASSERT_TRUE(TestSql::exec(db, "DROP INDEX IF EXISTS idx_DocItemID"));
        ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE idx_DocItemID (Anything VarChar)"));
        ASSERT_TRUE(TestSql::commit(db));
    }
    PrefsMain p;
    p.m.archive().SubDBOpen("kept");
    ASSERT_TRUE(p.m.session().isOpen());
    p.m.preferences().SubOpenWinPrefs();
    WinPrefs *w = shownWindow<WinPrefs>();
    ASSERT_TRUE(w);
    w->CheckDocIndex->setChecked(true);
    w->ButtonVacuum->click();
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->maintenanceRunning(); }, 20000));
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_EQ(p.messages.shown[0].operation, "Error");
    EXPECT_FALSE(p.m.archive().indexRebuildRunning());
    PrefsMain::closeWindow();

    p.messages.shown.clear();
    p.m.archive().SubDBOpen("other");
    p.m.archive().SubDBOpen("kept");
    ASSERT_TRUE(QTest::qWaitFor([&p] { return p.messages.shown.size() >= 2; }, 20000));
    const QString title = Languages::text(Languages::Cons_DBIndexTitle);
    EXPECT_EQ(p.messages.shown[0].operation, "Info");
    EXPECT_EQ(p.messages.shown[0].text, Languages::text(IndexPending::Cons_NotBegun));
    EXPECT_EQ(p.messages.shown[1].operation, "Ok");
    EXPECT_EQ(p.messages.shown[1].text, Languages::text(Languages::Cons_DBIndexOK));
    TestSql::Connection check(QDir(App::DBPath).filePath("kept.kartovexdb"));
    ASSERT_TRUE(TestSql::connect(check));
    EXPECT_EQ(IndexPending::pending(check), std::nullopt);
}

// The texts keep their French defaults to the character: the double space,
// the blank before a line break and the carriage returns.
// A rebuild that runs when the window opens keeps both buttons that would
// close or rewrite its file off until it ends, so neither is pressed only
// to beep.
TEST(WinPrefs, TheDatabaseButtonsWaitForARunningRebuild)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Pages.kartovexdb"));
    ASSERT_TRUE(ArchiveBuilder().write(file));
    ASSERT_TRUE(addPdfRecord(file));
    PrefsMain p;
    p.m.session().setFile(file);
    ASSERT_TRUE(p.m.session().open());
    HeldIndexRebuild rebuild(p.m);
    p.m.preferences().SubOpenWinPrefs();
    WinPrefs *w = shownWindow<WinPrefs>();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->ButtonVacuum->isEnabled());
    EXPECT_FALSE(w->ButtonDBFolder->isEnabled());
    ASSERT_TRUE(rebuild.release());
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->ButtonDBFolder->isEnabled(); }, 5000));
    EXPECT_TRUE(w->ButtonVacuum->isEnabled());
    EXPECT_EQ(p.beeps, 0);
}

// Another archive opened while the window shows: its name at once, and no
// count of the archive before beside it while its own are read.
TEST(WinPrefs, AnotherArchivesCountsAreNeverShownBesideItsName)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("Un.kartovexdb");
    const QString second = dir.filePath("Deux.kartovexdb");
    ArchiveRecord r;
    ASSERT_TRUE(ArchiveBuilder().records({r, r, r}).write(first));
    ASSERT_TRUE(ArchiveBuilder().record(r).write(second));
    PrefsMain p;
    p.m.session().setFile(first);
    ASSERT_TRUE(p.m.session().open());
    p.m.preferences().SubOpenWinPrefs();
    WinPrefs *w = shownWindow<WinPrefs>();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->LabelTotalItems->text() == ": 3"; }, 10000));

    HeldStep gate;
    TestSql::setStatementObserver([arrival = gate.arrival()](const QString &sql) {
        if (sql.startsWith(QLatin1String("SELECT count(*) FROM Item where ID>0")))
            arrival();
    });
    const auto observed = qScopeGuard([] { TestSql::setStatementObserver({}); });
    p.m.session().setFile(second);
    ASSERT_TRUE(p.m.session().open());
    p.m.preferences().SubWinPrefsDBInfo();
    ASSERT_TRUE(QTest::qWaitFor([&gate] { return gate.reached() > 0; }));
    EXPECT_EQ(w->LabelDBName->text(), ": Deux.kartovexdb");
    EXPECT_EQ(w->LabelTotalItems->text(), ": ");
    EXPECT_EQ(w->LabelTotalDoc->text(), ": ");
    gate.open();
    EXPECT_TRUE(QTest::qWaitFor([w] { return w->LabelTotalItems->text() == ": 1"; }, 10000));
}

TEST(WinPrefsTexts, DefaultsAreKeptAsWritten)
{
    EXPECT_TRUE(Languages::text(WinPrefs::Cons_DBIndex).contains(QStringLiteral("peut  réduire")));
    EXPECT_TRUE(Languages::text(WinPrefs::Cons_MoveDB2).contains(QStringLiteral("disponible. \rAVERTISSEMENT")));
    EXPECT_EQ(Languages::text(WinPrefs::Cons_TotalFound),
              QStringLiteral("Affichage du nombre\rd'enregistrements trouvés"));
    EXPECT_EQ(Languages::text(WinPrefs::Cons_SortInfo),
              QStringLiteral("Lors du démarrage et lors d'un clic sur\r\"Toutes les données\""));
}
