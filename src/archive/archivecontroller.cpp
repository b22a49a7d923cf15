// The archive controller's archive files: creation, the first record,
// the last-change stamp, opening with its upgrades, and the maintenance pass.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "app/app.h"
#include "app/forms.h"
#include "app/settings.h"
#include "archive/archivecheck.h"
#include "archive/backup.h"
#include "archive/archivenames.h"
#include "archive/bvupdate.h"
#include "archive/archivesession.h"
#include "archive/writerun.h"
#include "archive/firstrecord.h"
#include "archive/indexpending.h"
#include "archive/legacychain.h"
#include "archive/maintenance.h"
#include "archive/maintenancerun.h"
#include "archive/openingcheck.h"
#include "archive/quickcheck.h"
#include "archive/schema.h"
#include "archive/upgraderun.h"
#include "archive/versioncheck.h"
#include "archive/windbpath.h"
#include "archive/windbpatherror.h"
#include "archive/worker.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "archive/archivecontroller.h"
#include "platform/beep.h"
#include "platform/fileops.h"
#include "app/appport.h"
#include "doclist/doclistport.h"
#include "editor/editorport.h"
#include "intake/intakeport.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationport.h"
#include "preferences/preferencesport.h"
#include "viewer/viewerport.h"

namespace {

// WinPrefs.SubDBInfo while the preferences window is open.
void refreshPreferencesArchivePage(ArchiveController &m) { m.ports.preferences->SubWinPrefsDBInfo(); }

QString today() { return Forms::sqlDate(QDate::currentDate()); }

void showFailure(const DialogOwner &owner, const Result<void> &result)
{
    if (!result && !(result.error().title.isEmpty() && result.error().text.isEmpty()))
        BVMsg::Error(result.error().title, result.error().text, owner);
}

// The data folder as the user knows it, for the missing-folder message.
QString dataFolderForMessage()
{
    QString folder = App::AppPath;
    if (folder.isEmpty())
        folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                     .filePath(QStringLiteral("BrovikSoftware/Kartovex"));
    const QString home = QDir::homePath();
    if (folder.startsWith(home + u'/'))
        folder = u'~' + folder.mid(home.size());
    return QDir::toNativeSeparators(folder);
}

bool sameFile(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

// A file whose base name is blank takes "Recovery.kartovexdb", or, when that
// name is taken, "Recovery (NNNN).kartovexdb" with the last four digits of
// the time since the machine started, in microseconds. The file moves with
// what is committed to its log or journal. Returns the path the file has
// afterwards (unchanged when no new name could be given).
QString giveRecoveryName(const QString &path)
{
    const QString folder = QFileInfo(path).path();
    const QString plain = QDir(folder).filePath(QStringLiteral("Recovery") + ArchiveNames::extension());
    if (Backup::moveArchive(path, plain, 0) == FileOps::NoError)
        return plain;
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
    const QString digits = QString::number(micros.count()).right(4);
    const QString numbered =
        QDir(folder).filePath(QStringLiteral("Recovery (%1)").arg(digits) + ArchiveNames::extension());
    return Backup::moveArchive(path, numbered, 0) == FileOps::NoError ? numbered : path;
}

QString openErrorTitle() { return QStringLiteral("Open Database error:"); }

// Why the file `name` of the archive folder `folder` cannot be an archive
// there, as its folder, its name and what stands at its place tell, and,
// for a file, whether this program may read it (only its opening is tried):
// nothing for a name whose place is free (an opening makes the archive) or
// holds a file that may be read.
std::optional<Error> placeRefusal(const QString &folder, const QString &name)
{
    const QString fileName = ArchiveNames::fileName(name);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return Error{QStringLiteral("The Database path is not valide !\n") + dataFolderForMessage(), 0, openErrorTitle()};
    // A log, a journal or its index: SQLite ties it to its archive's name,
    // and would delete it beside a file made under that name.
    if (ArchiveNames::isCompanion(fileName))
        return Error{fileName, 0, Languages::text(ArchiveCheck::Cons_NotAnArchive)};
    // SQLite would say no more than "unable to open database file".
    if (!ArchiveNames::fitsFolder(folder, fileName))
        return Error{Languages::text(ArchiveNames::Cons_NameTooLong) + u'\r' + fileName, 0, openErrorTitle()};
    const QString file = QDir(folder).filePath(fileName);
    switch (ArchiveNames::placeOf(file)) {
    case ArchiveNames::Place::Free:
        return std::nullopt;
    case ArchiveNames::Place::Other:
        // Only a regular file is an archive: a folder of that name is
        // neither opened nor made into one.
        return Error{Languages::text(ArchiveNames::Cons_NotAFile) + u'\r' + fileName, 0, openErrorTitle()};
    case ArchiveNames::Place::Archive:
        break;
    }
    // SQLite would call a file it may not read no archive. Asked without
    // opening it: closing a descriptor of a file would end the locks that
    // this program's own connections hold on it.
    if (::faccessat(AT_FDCWD, QFile::encodeName(file).constData(), R_OK, AT_EACCESS) != 0)
        return Error{Backup::causeText(FileOps::codeFromErrno(errno)) + u'\r' + fileName, 0, openErrorTitle()};
    return std::nullopt;
}

} // namespace

bool ArchiveController::indexRebuildRunning() const
{
    return ports.intake->ThreadDocIndex_Running() || maintenancePassRunning();
}

bool ArchiveController::archiveBusy() const { return fileBusy() || archiveChecking(); }

bool ArchiveController::fileBusy() const
{
    return indexRebuildRunning() || session->writingAside() || archiveUpgrading() || fileWorkRunning();
}

void ArchiveController::SubArchiveReadFailed(const Error &error)
{
    const bool shown = !m_ArchiveReadError.isEmpty();
    if (!shown)
        m_ArchiveReadError = error.text.isEmpty() ? QStringLiteral("SQLite error") : error.text;
    ports.docList->SubCurrencyTotal();
    if (shown)
        return;
    // The page check under way reads the whole file already: it tells of a
    // damage itself, and brings this message back when the pages are sound.
    if (archiveChecking())
        return;
    // The check reads the whole file: it runs beside the window, and the
    // message comes when it is done (once, however often the reads fail).
    const QString file = session->file();
    const Error failed{m_ArchiveReadError, error.code};
    // Damage says when it was found: at a read, or at one after a change
    // was saved, which then is in the file.
    const QDateTime saved = session->lastCommit();
    auto *check = new Worker(this);
    check->start([file](const Worker::Cancel &cancel) { return QuickCheck::run(file, 8, &cancel); },
                 [this, check, file, failed, saved, opening = session->ticket()](const QString &found) {
                     check->deleteLater();
                     const QString text = ArchiveCheck::readFailureText(QFileInfo(file).fileName(), failed, found);
                     if (found != QLatin1String("ok") && opening.lasts()) {
                         if (saved.isValid())
                             SubArchiveDamaged(ArchiveCheck::damageError(
                                 Languages::fillFirst(Languages::text(ArchiveCheck::Cons_SavedBeforeDamage), u"$$",
                                                      saved.toString(QStringLiteral("HH:mm:ss")))
                                     + QStringLiteral("\r\r") + text,
                                 Languages::text(ArchiveCheck::Cons_DamageFoundAfterSave)));
                         else
                             SubArchiveDamaged(
                                 ArchiveCheck::damageError(text, Languages::text(ArchiveCheck::Cons_DamageFoundOnRead)));
                     } else {
                         BVMsg::Error(OpeningCheck::errorTitle(), text, shell.dialogOwner());
                     }
                 });
}

bool ArchiveController::SubDBCreateNew(const QString &name)
{
    if (indexRebuildRunning()) {
        Beep::sound();
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    session->setFile(QString());
    const Result<void> created =
        ArchiveSchema::createArchive(session->connection(), m_archiveFolder, name, now, ArchiveSchema::builtInFolders(ports.navigation->Var_Total()));
    if (!created) {
        tellRefusal(created.error());
        return false;
    }
    // Linux shows file names whole: there is no extension to hide.
    if (ports.app->FirstRun())
        SubAddToFirstDB();
    return true;
}

void ArchiveController::SubDBCreateBook()
{
    if (!session->open())
        return;
    const Result<void> made = ArchiveSchema::addBookTable(session->connection(), ArchiveSchema::builtInFolders(ports.navigation->Var_Total()));
    if (!made)
        BVMsg::Error(QStringLiteral("Update Database error:"), WriteFailure::message(made.error()),
                     shell.dialogOwner());
}

void ArchiveController::SubAddToFirstDB()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString fileName = QStringLiteral("UserGuide.pdf");
    QFile resource(QStringLiteral(":/") + fileName);
    QByteArray guide;
    if (resource.open(QIODevice::ReadOnly))
        guide = resource.readAll();
    // The preview and the text are read from a file: the caches folder's
    // copy, or a temporary one when there is no caches folder.
    QTemporaryDir scratch;
    const QString folder = !App::CachesPath.isEmpty() && QFileInfo(App::CachesPath).isDir() ? App::CachesPath
                                                                                            : scratch.path();
    const QString path = QDir(folder).filePath(fileName);
    if (!guide.isEmpty() && FileOps::writeFile(path, guide) == FileOps::NoError) {
        const FirstRecord::Page page = ports.intake->ownFilePage(path, guide);
        const Result<void> written = FirstRecord::write(session->connection(), now, App::BVVersion.LightVersion, page);
        if (!written)
            BVMsg::Error(Languages::text(Languages::Cons_Error), WriteFailure::message(written.error()),
                         shell.dialogOwner());
    }
    ports.app->setFirstRun(false);
}

void ArchiveController::SubCheckLastOpenDB(const QString &name)
{
    m_settings.LastOpenDB = ArchiveNames::archiveToOpen(m_archiveFolder, name);
}

void ArchiveController::settleArchiveFolder()
{
    if (m_settings.UseDefaultDBPath || m_settings.DBPath.isEmpty())
        return;
    if (QFileInfo::exists(m_settings.DBPath))
        m_archiveFolder = m_settings.DBPath;
    else
        WinDBpathError::ShowModal(*this);
}

void ArchiveController::archiveFolderFound(const QString &folder) { m_archiveFolder = folder; }

void ArchiveController::defaultFolderChosen() { m_settings.UseDefaultDBPath = true; }

void ArchiveController::archiveFolderChosen(const QString &folder)
{
    m_archiveFolder = folder;
    m_settings.UseDefaultDBPath = WinDBPath::SubCheckDefaultDB(folder);
    if (!m_settings.UseDefaultDBPath)
        m_settings.DBPath = QDir::toNativeSeparators(QDir::cleanPath(folder));
}

void ArchiveController::maintenancePassRan() { m_settings.LastIndexUpdate = today(); }

void ArchiveController::SubDBCheckVersion(const QString &file, std::function<void(bool usable)> then)
{
    if (archiveUpgrading()) {
        m_UpgradesWaiting.push_back(
            [this, file, then = std::move(then)]() mutable { SubDBCheckVersion(file, std::move(then)); });
        return;
    }
    if (!VersionCheck::rewritesRecords(file)) {
        // A row and a column at most, in the call. The search texts are never
        // rebuilt here: a file that wants it after all (changed since the
        // look) is left as it was and takes the worker's road.
        bool rebuild = false;
        const Result<bool> checked = VersionCheck::check(file, {}, [&rebuild](Database &) {
            rebuild = true;
            return false;
        });
        if (!rebuild) {
            then(settleVersionCheck(file, checked));
            return;
        }
    }
    checkVersionAside(file, std::move(then));
}

bool ArchiveController::settleVersionCheck(const QString &file, const Result<bool> &searchRebuilt)
{
    if (!searchRebuilt) {
        // An upgrade's write SQLite refused is told in words first.
        Error told = searchRebuilt.error();
        if (told.code != 0)
            told.text = WriteFailure::message(told);
        tellRefusal(told);
        return false;
    }
    // A rebuild during the opening of this very file spares the start-up its
    // maintenance pass; a file checked for a restore, a copy or a
    // synchronisation is not the open archive.
    if (searchRebuilt.value() && sameFile(file, session->file()))
        maintenancePassRan();
    return true;
}

namespace {

// The end of a maintenance pass: its errors shown, the day of a pass that
// ran over a connected archive kept. The pass commits slice by slice on a
// connection of its own: once it went over the archive of this opening,
// the records it rewrote are told through the session, and the list
// follows from it; a pass that rewrote none tells nothing.
void endOfPass(ArchiveController &m, const Maintenance::PassResult &pass, const ArchiveSession::Ticket &opening,
               bool tell = true)
{
    // Damage closes the archive first; one message then says what the pass
    // saved and what the check found.
    if (pass.damaged && opening.lasts()) {
        const QString fileName = QFileInfo(m.session->file()).fileName();
        m.SubArchiveDamaged(ArchiveCheck::damageError(
            pass.errors.join(QStringLiteral("\r\r")) + QStringLiteral("\r\r")
                + ArchiveCheck::damagedText(fileName, pass.found.isEmpty() ? pass.failure.text : pass.found),
            Maintenance::errorTitle()));
        return;
    }
    for (const QString &error : pass.errors)
        BVMsg::Error(Maintenance::errorTitle(), error, m.shell.dialogOwner());
    if (!pass.connected || pass.damaged || pass.readOnly)
        return;
    m.maintenancePassRan();
    if (!opening.lasts() || !tell || pass.records.isEmpty())
        return;
    m.ports.docList->giveBackAfterRun();
    m.session->announce(ArchiveSession::Records, pass.records);
}

// A pass of an upgrade during an opening: the opening's own reload follows
// once the upgrade ended (the records read before it would not fit the
// file's layout yet).
void endOfUpgradePass(ArchiveController &m, const Maintenance::PassResult &pass)
{
    endOfPass(m, pass, m.session->ticket(), false);
}

} // namespace

void ArchiveController::SubUpdateDBIndex(std::function<void()> then)
{
    if (maintenancePassRunning())
        return;
    // The pass writes: a read-only archive is left as it is.
    if (archiveReadOnly()) {
        if (then)
            then();
        return;
    }
    // The pass writes: it waits for the page check's answer.
    if (archiveChecking()) {
        m_AfterCheck.push_back([this, then = std::move(then)]() mutable { SubUpdateDBIndex(std::move(then)); });
        return;
    }
    if (!session->open()) {
        if (then)
            then();
        return;
    }
    if (!MaintenancePass)
        MaintenancePass = std::make_shared<MaintenanceRun>();
    MaintenancePassUnderWay = MaintenancePass->start(
        session->file(), QLocale(), this,
        [this, then = std::move(then), opening = session->ticket()](const Maintenance::PassResult &pass) {
            MaintenancePassUnderWay = false;
            endOfPass(*this, pass, opening);
            if (then)
                then();
        });
}

void ArchiveController::stopWorkers()
{
    if (MaintenancePass)
        MaintenancePass->stop();
    // An upgrade stops at its statement under way: its step is rolled back.
    m_UpgradesWaiting.clear();
    if (m_Upgrade)
        m_Upgrade->stop();
    endUpgrade();
    // A backup's or a restore's file work runs to its end: no file is left
    // half-written (a cut restore is settled at the next start).
    if (m_FileWork)
        m_FileWork->stop();
    endFileWork();
}

bool ArchiveController::maintenancePassRunning() const { return MaintenancePassUnderWay; }

void ArchiveController::tellRefusal(const Error &error)
{
    if (m_OpeningHeard)
        m_OpeningHeard->append(error);
    else
        showFailure(shell.dialogOwner(), Result<void>(error));
}

void ArchiveController::openHearing(const QString &name, std::function<void(const QList<Error> &refusals)> then)
{
    auto heard = std::make_shared<QList<Error>>();
    m_HearNextOpening = heard;
    SubDBOpen(name, [this, heard, then = std::move(then)] {
        if (m_OpeningHeard == heard)
            m_OpeningHeard.reset();
        then(*heard);
    });
}

void ArchiveController::SubDBOpen(const QString &name, std::function<void()> then)
{
    // Only the opening asked for by openHearing keeps its refusals.
    m_OpeningHeard = std::exchange(m_HearNextOpening, nullptr);
    m_SwitchHeard = false;
    // The text-index worker writes into the open archive's file, and so do
    // the writes in line: the archive is not switched under them.
    if (fileBusy()) {
        Beep::sound();
        if (then)
            then();
        return;
    }
    const QString asked = ArchiveNames::filePath(m_archiveFolder, name);
    // An archive open and shown stays so when another cannot be opened: its
    // name, its place, its first bytes and, in a small file without a
    // journal, its pages are looked at before the open one is closed.
    const bool switching = session->isOpen() && !sameFile(asked, session->file());
    std::optional<Error> refused = placeRefusal(m_archiveFolder, name);
    std::optional<Result<OpeningCheck::Checked>> checkedBefore;
    // A journal beside it may be another program's live one: nothing reads
    // the file before the check that waits for that program, off the
    // window's thread.
    if (!refused && switching && ArchiveNames::isArchiveFile(asked) && !OpeningCheck::hasJournal(asked)) {
        if (!ArchiveSession::looksLikeArchive(asked)) {
            refused = Error{QFileInfo(asked).fileName(), 0, Languages::text(ArchiveCheck::Cons_NotAnArchive)};
        } else if (QFileInfo(asked).size() <= OpeningCheck::inlineLimit()) {
            checkedBefore = OpeningCheck::run(asked);
            if (!*checkedBefore)
                refused = checkedBefore->error();
        }
    }
    if (refused && switching) {
        if (session->file() == m_Shown.file)
            putBackShownFolder();
        tellRefusal(*refused);
        if (then)
            then();
        return;
    }

    // An opening still waiting for its check gives way to this one.
    if (m_OpeningCheck)
        m_OpeningCheck->cancel();
    endPageCheck();
    if (session->open()) {
        session->close();
        if (ports.docList)
            ports.docList->SubResetList();
    }

    m_ArchiveReadError.clear();
    m_OpeningFile = asked;
    // A refusal from here on brings the archive shown before back, and is
    // told once it is.
    if (!m_OpeningHeard && mayGoBackFrom(asked)) {
        m_OpeningHeard = std::make_shared<QList<Error>>();
        m_SwitchHeard = true;
    }
    if (refused) {
        tellRefusal(*refused);
        finishOpening(false, false, QString(), std::move(then));
        return;
    }
    QString file = asked;
    if (ArchiveNames::placeOf(file) == ArchiveNames::Place::Free) {
        // Created under the name asked for, never under another one.
        const bool usable = SubDBCreateNew(name);
        finishOpening(usable, false, ArchiveNames::fileName(name), std::move(then));
        return;
    }
    if (ArchiveNames::baseName(QFileInfo(file).fileName()).trimmed().isEmpty())
        file = giveRecoveryName(file);
    // A damaged file is refused before anything writes to it (the
    // upgrades, the folder table). The check reads every page: a large file
    // is checked beside the window, which goes on. One whose opening writes
    // nothing opens first, so its first rows come at once; its writes wait
    // for the check. So does one whose upgrade goes over its records: the
    // upgrade's run checks the pages before it writes, its progress window
    // shown meanwhile.
    session->setFile(file);
    if (QFileInfo(file).size() > OpeningCheck::inlineLimit() && !OpeningCheck::hasJournal(file)
        && (VersionCheck::opensWithoutWrite(file) || VersionCheck::rewritesRecords(file))) {
        openChecked(file, OpeningCheck::Checked::Pages, std::move(then), true);
        return;
    }
    // A journal may be another program's live one, waited for: off the
    // window's thread too.
    if (QFileInfo(file).size() > OpeningCheck::inlineLimit() || OpeningCheck::hasJournal(file)) {
        if (!m_OpeningCheck)
            m_OpeningCheck = new Worker(this);
        m_OpeningCheck->start([file](const Worker::Cancel &cancel) { return OpeningCheck::run(file, &cancel); },
                              [this, file, then = std::move(then)](const Result<OpeningCheck::Checked> &sound) mutable {
                                  openChecked(file, sound, std::move(then));
                              });
        return;
    }
    openChecked(file, checkedBefore ? *checkedBefore : OpeningCheck::run(file), std::move(then));
}

void ArchiveController::openListedArchive(const QString &fileName)
{
    // Gone since the menu was made: no archive is made in its place.
    if (!fileBusy() && ArchiveNames::placeOf(ArchiveNames::filePath(m_archiveFolder, fileName)) == ArchiveNames::Place::Free) {
        showFailure(shell.dialogOwner(), Result<void>(Error{Backup::causeText(FileOps::NotFound) + u'\r' + ArchiveNames::fileName(fileName),
                                       0, openErrorTitle()}));
        return;
    }
    SubDBOpen(fileName);
}

void ArchiveController::openChecked(const QString &file, const Result<OpeningCheck::Checked> &sound,
                                    std::function<void()> then, bool checkBeside)
{
    // Nothing writes to the file until its pages have passed.
    if (checkBeside) {
        m_CheckedFile = file;
        OpeningCheck::holdWrites(file);
    }
    if (!sound) {
        tellRefusal(sound.error());
    } else if (!session->open()) {
        // A refusal the user is not told of would pass for an opening.
        // A file that bears SQLite's header but cannot be read (one cut
        // short) is a damaged archive, not a foreign file: what SQLite's
        // check finds in it, which reads the whole file, is read on a worker.
        const QString fileName = QFileInfo(file).fileName();
        if (QFileInfo(file).size() > 0 && ArchiveSession::looksLikeArchive(file)) {
            // A newer opening drops it, as it drops a large file's check.
            if (!m_OpeningCheck)
                m_OpeningCheck = new Worker(this);
            m_OpeningCheck->start([file](const Worker::Cancel &cancel) { return QuickCheck::run(file, 8, &cancel); },
                         [this, fileName, then = std::move(then)](const QString &found) mutable {
                             tellRefusal(Error{ArchiveCheck::damagedText(fileName, found), 0,
                                               QStringLiteral("Open Database error:")});
                             finishOpening(false, false, QString(), std::move(then));
                         });
            return;
        }
        tellRefusal(Error{fileName, 0, Languages::text(ArchiveCheck::Cons_NotAnArchive)});
    } else {
        const QString shownName = QFileInfo(file).fileName();
        holdReadOnly(file);
        // An upgrade that goes over every record runs on a worker.
        if (!session->tableExists(QStringLiteral("Config"))) {
            upgradeAside(file, shownName, std::move(then));
            return;
        }
        SubDBCheckVersion(file, [this, shownName, then = std::move(then)](bool checked) mutable {
            finishOpening(checked, false, shownName, std::move(then));
        });
        return;
    }
    finishOpening(false, false, QString(), std::move(then));
}

void ArchiveController::beginUpgrade(const QString &file)
{
    // Nothing but the upgrade writes to the file until it ended: the user's
    // writes are refused, the commands that write are off (archiveBusy).
    m_UpgradedFile = file;
    m_UpgradeOfOpenArchive = sameFile(file, session->file());
    OpeningCheck::holdWrites(file);
    if (!m_Upgrade)
        m_Upgrade = new Worker(this);
    if (!m_UpgradeFollow) {
        m_UpgradeFollow = new QTimer(this);
        m_UpgradeFollow->setInterval(20);
        connect(m_UpgradeFollow, &QTimer::timeout, this, &ArchiveController::followUpgrade);
    }
    m_UpgradeFollow->start();
    m_UpgradeTrack = std::make_shared<UpgradeRun::Track>();
    m_UpgradeShown = false;
}

bool ArchiveController::pagesCheckedFirst(const Result<void> &sound)
{
    std::vector<std::function<void()>> after = std::move(m_AfterCheck);
    endPageCheck();
    if (!sound) {
        followUpgrade();
        if (m_UpgradeShown)
            progressPanel()->Finish();
        endUpgrade();
        tellRefusal(sound.error());
        return false;
    }
    for (const std::function<void()> &step : after)
        step();
    return true;
}

void ArchiveController::upgradeAside(const QString &file, const QString &shownName, std::function<void()> then)
{
    const bool checkPages = sameFile(m_CheckedFile, file);
    beginUpgrade(file);
    m_Upgrade->start(
        [file, totals = ports.navigation->Var_Total(), track = m_UpgradeTrack, checkPages](const Worker::Cancel &cancel) {
            return UpgradeRun::chain(file, totals, *track, &cancel, checkPages);
        },
        [this, file, shownName, track = m_UpgradeTrack, checkPages,
         then = std::move(then)](const UpgradeRun::Chained &chained) mutable {
            if (checkPages && !pagesCheckedFirst(chained.pages)) {
                finishOpening(false, false, QString(), std::move(then));
                return;
            }
            followUpgrade();
            // Each step's pass, as it went; a failed step is shown before
            // the progress window starts closing.
            for (const Maintenance::PassResult &pass : chained.passes)
                endOfUpgradePass(*this, pass);
            if (!chained.upgraded.end)
                tellRefusal(chained.upgraded.end.error());
            // A refusal before the chain's own steps closes the progress
            // window the page check showed.
            if (track->finished || (checkPages && !chained.upgraded.end))
                progressPanel()->Finish();
            // The version check follows at once: nothing comes between.
            endUpgrade();
            // A pass that met damage closed the file: nothing more is tried on it.
            if (session->file() != file) {
                finishOpening(false, false, shownName, std::move(then));
                return;
            }
            // A file a chain step made usable stays so.
            SubDBCheckVersion(file, [this, usable = chained.upgraded.usable, rebuildIndex = chained.upgraded.rebuildIndex,
                                     shownName, then = std::move(then)](bool checked) mutable {
                finishOpening(checked || usable, rebuildIndex, shownName, std::move(then));
            });
        });
}

void ArchiveController::checkVersionAside(const QString &file, std::function<void(bool usable)> then)
{
    const bool checkPages = sameFile(m_CheckedFile, file);
    beginUpgrade(file);
    m_Upgrade->start(
        [file, track = m_UpgradeTrack, checkPages](const Worker::Cancel &cancel) {
            return UpgradeRun::check(file, *track, &cancel, checkPages);
        },
        [this, file, track = m_UpgradeTrack, checkPages, then = std::move(then)](const UpgradeRun::Checked &checked) mutable {
            if (checkPages && !pagesCheckedFirst(checked.pages)) {
                then(false);
                return;
            }
            followUpgrade();
            // The rebuild's failure, the progress window's closing, then the
            // check's own failure. A check that found nothing to upgrade
            // closes the window the page check showed.
            if (checked.rebuildFailure)
                tellRefusal(*checked.rebuildFailure);
            if (track->finished || track->shown)
                progressPanel()->Finish();
            endUpgrade();
            then(settleVersionCheck(file, checked.checked));
        });
}

void ArchiveController::followUpgrade()
{
    if (!m_UpgradeTrack)
        return;
    const int maximum = m_UpgradeTrack->maximum.load();
    const int value = m_UpgradeTrack->value.load();
    if (maximum >= 0
        && (maximum != ports.intake->ThreadIndexMax() || value != ports.intake->ThreadIndexValue()))
        ports.intake->setIndexProgress(value, maximum);
    if (m_UpgradeTrack->shown && !m_UpgradeShown) {
        m_UpgradeShown = true;
        progressPanel()->show();
    }
}

BVUpdate *ArchiveController::progressPanel()
{
    // The panel is the window's child: it may outlive its controller.
    if (!m_ProgressPanel) {
        const QPointer<const ArchiveController> self(this);
        m_ProgressPanel = new BVUpdate(
            shell.dialogOwner(),
            {[self] { return self ? qint64(self->ports.intake->ThreadIndexMax()) : qint64(0); },
             [self] { return self ? qint64(self->ports.intake->ThreadIndexValue()) : qint64(0); }});
    }
    return m_ProgressPanel;
}

void ArchiveController::endUpgrade()
{
    if (m_UpgradeFollow)
        m_UpgradeFollow->stop();
    m_UpgradeTrack.reset();
    if (!m_UpgradedFile.isEmpty())
        OpeningCheck::releaseWrites(m_UpgradedFile);
    m_UpgradedFile.clear();
    m_UpgradeOfOpenArchive = false;
    // After what the ended one hands its result to (the chain's version
    // check first).
    if (!m_UpgradesWaiting.empty())
        QMetaObject::invokeMethod(this, &ArchiveController::startWaitingUpgrade, Qt::QueuedConnection);
}

void ArchiveController::startWaitingUpgrade()
{
    if (archiveUpgrading() || m_UpgradesWaiting.empty())
        return;
    const std::function<void()> next = std::move(m_UpgradesWaiting.front());
    m_UpgradesWaiting.erase(m_UpgradesWaiting.begin());
    next();
}

void ArchiveController::finishOpening(bool usable, bool rebuildIndex, const QString &shownName,
                                      std::function<void()> then)
{
    // The page check of a file opened before it starts once the caller's
    // reload has listed all its rows (at once when none come): its walk over
    // the whole file would take a processor from the list's batches.
    auto check = qScopeGuard([this] {
        if (archiveChecking())
            ports.docList->afterListComplete([this] { startPageCheck(); });
    });
    // The caller's next steps come after the opening, whatever its outcome.
    auto next = qScopeGuard([&then] {
        if (then)
            then();
    });
    // What a switch was refused with is told once the archive before is
    // back; an opening that goes on tells it now.
    QList<Error> heard;
    if (std::exchange(m_SwitchHeard, false) && m_OpeningHeard)
        heard = *std::exchange(m_OpeningHeard, nullptr);
    if (!usable || !session->open()) {
        const bool back = mayGoBackFrom(m_OpeningFile);
        forgetShown(m_OpeningFile);
        if (!back)
            for (const Error &refusal : heard)
                showFailure(shell.dialogOwner(), Result<void>(refusal));
        closeRefused();
        if (back) {
            check.dismiss();
            next.dismiss();
            goBack([this, heard, then = std::move(then)] {
                for (const Error &refusal : heard)
                    showFailure(shell.dialogOwner(), Result<void>(refusal));
                if (then)
                    then();
            });
        }
        return;
    }
    for (const Error &refusal : heard)
        showFailure(shell.dialogOwner(), Result<void>(refusal));
    if (ports.editor && shell.currentPage() == 0)
        ports.editor->enableAdd(true);
    // The name of the file opened, exactly, so that it is found again; the
    // settings file names it from now on, so that a start after a crash
    // opens the archive that was in use.
    m_settings.LastOpenDB = shownName;
    ports.app->SubOpenArchiveChanged();
    shell.setTitle(QStringLiteral("Brovik Kartovex: ") + ArchiveNames::baseName(m_settings.LastOpenDB));
    if (!archiveReadOnly() && !session->tableExists(QStringLiteral("Book")))
        SubDBCreateBook();
    ports.navigation->SubDBReadBook();
    // A tags branch shown before the names came is built again with them.
    ports.editor->SubDBReadTags();
    ports.docList->SubInit();
    refreshPreferencesArchivePage(*this);
    // Started once the opening is over, so the worker never meets the schema
    // check's own connection at work on the same file. A rebuild that an
    // earlier opening started but did not finish is started again. One of
    // an upgrade ends without a success message; one the user had started
    // says that it goes on, and reports its end.
    // The rebuild writes: it waits for the page check's answer.
    if (archiveChecking())
        m_RebuildAfterCheck = rebuildIndex;
    else
        resumeIndexRebuild(rebuildIndex);
    // Sound as far as it was checked: a later switch that is refused comes
    // back to it.
    if (!archiveChecking())
        keepShown();
    // Said once, before any write is refused in the same words; not again
    // when the same file opens again read only (after its backup).
    if (!archiveReadOnly()) {
        m_ReadOnlyTold.clear();
    } else if (std::exchange(m_ReadOnlyTold, session->file()) != session->file()) {
        BVMsg::Info(QFileInfo(session->file()).fileName(), Languages::text(QuickCheck::Cons_ReadOnlyArchive),
                    shell.dialogOwner());
    }
}

void ArchiveController::SubArchiveDamaged(const Error &error)
{
    // Closed before the message waits for its answer: nothing reads or
    // writes the file meanwhile, nor later (a write still in line included).
    const QString damaged = session->file();
    OpeningCheck::markDamaged(damaged);
    // An archive switched to, found damaged before its check ended: the one
    // shown before comes back, then the message says why.
    const bool back = mayGoBackFrom(damaged);
    forgetShown(damaged);
    closeRefused();
    if (back)
        goBack([this, error] { showFailure(shell.dialogOwner(), Result<void>(error)); });
    else
        showFailure(shell.dialogOwner(), Result<void>(error));
}

void ArchiveController::keepShown()
{
    m_Shown = Shown{session->file(), m_archiveFolder, m_settings.UseDefaultDBPath, m_settings.DBPath};
}

void ArchiveController::forgetShown(const QString &refused)
{
    // Refused itself, it is no longer one to come back to.
    if (m_Shown.file == refused)
        m_Shown = {};
}

bool ArchiveController::mayGoBackFrom(const QString &refused) const
{
    return !m_Shown.file.isEmpty() && m_Shown.file != refused && ArchiveNames::isArchiveFile(m_Shown.file);
}

void ArchiveController::putBackShownFolder()
{
    // A change of the archive folder refused with its archive goes back too.
    if (m_Shown.folder == m_archiveFolder)
        return;
    m_archiveFolder = m_Shown.folder;
    m_settings.UseDefaultDBPath = m_Shown.useDefaultFolder;
    m_settings.DBPath = m_Shown.folderSetting;
}

void ArchiveController::goBack(std::function<void()> then)
{
    putBackShownFolder();
    SubDBOpen(QFileInfo(m_Shown.file).fileName(), std::move(then));
}

void ArchiveController::closeRefused()
{
    endPageCheck();
    // A refused file is closed and forgotten, so nothing later writes to it.
    session->close();
    session->setFile(QString());
    if (ports.editor)
        ports.editor->enableAdd(false);
    m_settings.LastOpenDB.clear();
    shell.setTitle(QStringLiteral("Brovik Kartovex"));
    // Nothing of the archive closed above stays on screen.
    if (ports.docList) {
        ports.navigation->SubClearRows();
        ports.docList->SubReadItem();
        ports.viewer->SubReadPreview();
    }
}

void ArchiveController::resumeIndexRebuild(bool rebuildIndex)
{
    // The rebuild writes: a read-only archive keeps its index and its mark.
    if (archiveReadOnly())
        return;
    const std::optional<IndexPending::Origin> pending = IndexPending::pending(session->connection());
    if (!rebuildIndex && !pending)
        return;
    const bool userAsked = pending == IndexPending::Origin::User || pending == IndexPending::Origin::Asked;
    if (indexRebuildRunning())
        return;
    // Resumed only when it had begun; one the maintenance never reached is said so.
    if (userAsked)
        BVMsg::Info(Languages::text(Languages::Cons_DBIndexTitle),
                    Languages::text(pending == IndexPending::Origin::User ? IndexPending::Cons_Resumed
                                                                          : IndexPending::Cons_NotBegun),
                    shell.dialogOwner());
    if (ports.intake->ThreadDocIndex_Start())
        ports.intake->setNoMsg(!userAsked);
}

void ArchiveController::startPageCheck()
{
    if (m_CheckedFile.isEmpty() || m_CheckedFile != session->file() || (m_PageCheck && m_PageCheck->busy()))
        return;
    if (!m_PageCheck)
        m_PageCheck = new Worker(this);
    // The window goes on; the pointer says that work runs beside it.
    if (!m_BusyCursor) {
        shell.showWaitPointer(Qt::BusyCursor);
        m_BusyCursor = true;
    }
    // The check reads the whole file while the list's batches come in.
    m_PageCheck->start(
        [file = m_CheckedFile](const Worker::Cancel &cancel) {
            Worker::yieldToReaders();
            return OpeningCheck::pages(file, &cancel);
        },
        [this](const Result<void> &sound) { pageCheckAnswered(sound); });
}

void ArchiveController::pageCheckAnswered(const Result<void> &sound)
{
    const bool rebuild = m_RebuildAfterCheck;
    std::vector<std::function<void()>> after = std::move(m_AfterCheck);
    endPageCheck();
    if (!sound) {
        // As at any other opening of a damaged file: its message, the file
        // closed and forgotten, nothing written.
        SubArchiveDamaged(sound.error());
    } else {
        // A read that failed meanwhile was not for a damaged page: it is told now.
        if (const QString failed = std::exchange(m_ArchiveReadError, QString()); !failed.isEmpty())
            SubArchiveReadFailed(failed);
        keepShown();
        resumeIndexRebuild(rebuild);
        refreshPreferencesArchivePage(*this);
    }
    for (const std::function<void()> &step : after)
        step();
}

void ArchiveController::holdReadOnly(const QString &file)
{
    releaseReadOnly();
    // A file, a folder or a medium the system lets us read and not write:
    // a write would fail later, half-way through a command.
    if (!OpeningCheck::readOnly(file))
        return;
    m_ReadOnlyFile = file;
    OpeningCheck::holdWrites(file, OpeningCheck::Hold::ReadOnly);
}

void ArchiveController::releaseReadOnly()
{
    if (m_ReadOnlyFile.isEmpty())
        return;
    OpeningCheck::releaseWrites(m_ReadOnlyFile, OpeningCheck::Hold::ReadOnly);
    m_ReadOnlyFile.clear();
}

void ArchiveController::endPageCheck()
{
    if (m_PageCheck)
        m_PageCheck->cancel();
    if (!m_CheckedFile.isEmpty())
        OpeningCheck::releaseWrites(m_CheckedFile);
    m_CheckedFile.clear();
    m_RebuildAfterCheck = false;
    m_AfterCheck.clear();
    if (m_BusyCursor) {
        shell.endWaitPointer();
        m_BusyCursor = false;
    }
}

ArchiveController::ArchiveController(WindowShell &shell, ArchiveControls &ui, ArchiveSession &session, ControllerPorts &ports)
    : FolderController(shell, ui, session, ports), m_archiveFolder(App::DBPath)
{
    // A closed archive is no longer checked, and its writes no longer held.
    connect(&session, &ArchiveSession::closed, this, [this] {
        endPageCheck();
        releaseReadOnly();
        // An upgrade of the closed file stops at its statement under way,
        // its step rolled back; nothing of it arrives. Another file's goes on.
        if (archiveUpgrading() && m_UpgradeOfOpenArchive) {
            m_Upgrade->cancel();
            endUpgrade();
        }
    });
}

ArchiveController::~ArchiveController()
{
    endPageCheck();
    releaseReadOnly();
    stopWorkers();
}
