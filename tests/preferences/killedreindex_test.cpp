#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "app/app.h"
#include "app/settings.h"
#include "archive/database.h"
#include "archive/indexpending.h"
#include "common/appwindows.h"
#include "common/archivebuilder.h"
#include "intake/indexworker.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "common/testsql.h"
#include "common/heldindexrebuild.h"
#include "common/testwindow.h"
#include "common/messagelog.h"
#include "preferences/preferencescontroller.h"
#include "preferences/winprefs.h"
#include "app/appcontroller.h"
#include "archive/archivecontroller.h"
#include "intake/intakecontroller.h"

namespace {

// The test program runs itself again as the child that is killed; this
// variable names the child's data folder.
const char *const kChild = "KARTOVEX_KILLED_REINDEX_DATA";
const QString kArchive = QStringLiteral("KartovexDB.kartovexdb");
constexpr int kPages = 20;

QString archiveFile() { return QDir(App::DBPath).filePath(kArchive); }

// Where the child is killed (SIGKILL, no clean-up of any kind): as the
// maintenance pass writes its first record, as the VACUUM begins, or once
// the rebuild has begun its first page (whose text waits for a cancel: the
// run is always under way when the kill comes, however fast the machine).
const char *const kMoment = "KARTOVEX_KILLED_REINDEX_AT";
const QString kInPass = QStringLiteral("pass");
const QString kInVacuum = QStringLiteral("vacuum");
const QString kInRebuild = QStringLiteral("rebuild");

// The child: the maintenance run of the preferences with "Reindexer tous les
// documents pdf" ticked, killed at `moment`.
void reindexUntilKilled(const QString &support, const QString &moment)
{
    ASSERT_TRUE(App::Event_Open(support));
    MessageLog answered;
    const RebuildsHeldAtTheirFirstPage held(QFileInfo(support).path());
    TestWindow m;
    m.archive().SubDBOpen(kArchive);
    m.preferences().SubOpenWinPrefs();
    WinPrefs *prefs = shownWindow<WinPrefs>();
    ASSERT_TRUE(prefs);
    prefs->CheckDocIndex->setChecked(true);
    const QString statement = moment == kInPass ? QStringLiteral("UPDATE Item ")
                              : moment == kInVacuum ? QStringLiteral("VACUUM")
                                                    : QString();
    if (!statement.isEmpty())
        Database::setStatementObserver([statement](const QString &sql) {
            if (sql.startsWith(statement))
                ::kill(::getpid(), SIGKILL);
        });
    prefs->ButtonVacuum->click();
    ASSERT_TRUE(QTest::qWaitFor([&m] { return m.intake().ThreadIndexValue() >= 1; }, 60000));
    if (moment == kInRebuild)
        ::kill(::getpid(), SIGKILL);
}

QStringList rebuildFolders() { return QDir(App::CachesPath).entryList({QStringLiteral("index-*")}, QDir::Dirs); }

QStringList indexTexts()
{
    Database db(archiveFile());
    QStringList texts;
    if (db.Connect())
        db.SQLSelectEach(QStringLiteral("SELECT DISTINCT OCR FROM DocIndex ORDER BY OCR"), {}, [&](const RecordSet &row) {
            texts << row.text(0);
            return true;
        });
    return texts;
}

std::optional<IndexPending::Origin> pending()
{
    Database db(archiveFile());
    return db.Connect() ? IndexPending::pending(db) : std::nullopt;
}

} // namespace

// A re-index started from the preferences and killed in any of its steps
// is marked in the archive; the next start removes what the run left in the
// caches folder, says that the re-index resumes, runs it and reports its end.
TEST(KilledReindex, TheNextStartResumesItAndSaysSo)
{
    if (const QString child = qEnvironmentVariable(kChild); !child.isEmpty()) {
        reindexUntilKilled(child, qEnvironmentVariable(kMoment));
        FAIL() << "the child was not killed";
    }
    for (const QString &moment : {kInPass, kInVacuum, kInRebuild}) {
        SCOPED_TRACE(moment.toStdString());
        QTemporaryDir root;
        const QString support = root.filePath(QStringLiteral("share"));
        ASSERT_TRUE(App::Event_Open(support));
        ArchiveBuilder builder;
        for (int r = 0; r < kPages / 2; ++r) {
            ArchiveRecord record;
            for (int p = 0; p < 2; ++p) {
                ArchivePage page = pdfPage(QStringLiteral("Facture"));
                page.text = QStringLiteral("stale");
                record.pages << page;
            }
            builder.record(record);
        }
        ASSERT_TRUE(builder.write(archiveFile()));
        // Search texts out of date, which the pass writes again.
        {
            TestSql::Connection db(archiveFile());
            ASSERT_TRUE(TestSql::connect(db));
            ASSERT_TRUE(TestSql::exec(db, QStringLiteral("UPDATE Item SET Search=''")));
            ASSERT_TRUE(TestSql::commit(db));
        }
        SettingsValues values = Settings::beforeReading();
        values.LastOpenDB = kArchive;
        values.LastIndexUpdate = QStringLiteral("2024-01-01");
        ASSERT_TRUE(Settings::writeFile(QDir(App::AppPath).filePath(QStringLiteral("Configurations.plist")),
                                        Settings::text(values, QStringLiteral("kartovex"), QStringLiteral("4.6.0 (160)")))
                        .ok());

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChild), support);
        environment.insert(QString::fromLatin1(kMoment), moment);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=KilledReindex.*")});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

        // As the killed run left it: the mark, the old index, and the
        // rebuild's folder with its text store once the rebuild had begun.
        const QStringList left = rebuildFolders();
        ASSERT_EQ(left.size(), moment == kInRebuild ? 1 : 0);
        const QString stale = left.isEmpty() ? QString() : QDir(App::CachesPath).filePath(left.first());
        if (!stale.isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(QDir(stale).filePath(QStringLiteral("index.db"))));
        }
        // Killed in the maintenance, the re-index had not begun.
        const bool begun = moment == kInRebuild;
        EXPECT_EQ(pending(), begun ? IndexPending::Origin::User : IndexPending::Origin::Asked);
        EXPECT_EQ(indexTexts(), QStringList{QStringLiteral("stale")});

        QStringList shown;
        BVMsg::setScript([&shown](const BVMsg::Shown &s) {
            shown << s.operation + u'|' + s.title + u'|' + s.text;
            return QStringLiteral("yes");
        });
        auto *m = new TestWindow;
        m->app().Event_Open();
        if (!stale.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(stale)) << "the start removes what the killed run left";
        }
        // The second message is the rebuild's end; its end step then returns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 2 && !m->intake().ThreadDocIndex_Running(); }, 60000));
        BVMsg::setScript({});
        delete m;

        const QString title = Languages::text(Languages::Cons_DBIndexTitle);
        const QString said = Languages::text(begun ? IndexPending::Cons_Resumed : IndexPending::Cons_NotBegun);
        EXPECT_EQ(shown, (QStringList{QStringLiteral("Info|") + title + u'|' + said,
                                      QStringLiteral("Ok|") + title + u'|' + Languages::text(Languages::Cons_DBIndexOK)}));
        EXPECT_EQ(indexTexts(), QStringList{QStringLiteral("facture")});
        EXPECT_EQ(pending(), std::nullopt);
        EXPECT_TRUE(rebuildFolders().isEmpty());
    }
}
