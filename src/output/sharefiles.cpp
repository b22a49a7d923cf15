/*
 * Builds the share menu and carries out the chosen row once the copies lie in the share folder.
 * The expected order is pack, then intoShareFolder, then act. pack may run `zip` over the share
 * folder within a limit that grows with the copies' size. intoShareFolder empties the share folder
 * and moves the zip into it. act, on the window's thread, shows the folder or mails one copy or
 * the zip. Mail goes either to the sendEmail callback or to a mail program started without
 * waiting, whose later failure reaches `told`. Warnings are returned for the caller to show.
 */
#include "output/sharefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include "kit/languages.h"
#include "platform/desktop.h"
#include "platform/fileops.h"
#include "platform/processrunner.h"

namespace ShareFiles {

namespace {

// QFileInfo::exists() follows links and is false for a dangling one; isSymLink() catches that
// case, so zipPath never picks a name a broken link holds.
bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

std::optional<Warning> mail(const QString &file, const Settings &settings,
                            const std::function<void(const QString &file)> &sendEmail,
                            const std::function<void(const Warning &warning)> &told)
{
    // With the desktop's share, only an existing regular file is passed on, and nothing is
    // reported otherwise.
    if (settings.useSystemShare) {
        if (QFileInfo(file).isFile() && sendEmail)
            sendEmail(file);
        return std::nullopt;
    }
    const auto command = mailClientCommand(settings.mailClient, file);
    // A mail program value other than 0, 1 or 2 sends nothing and gives no warning.
    if (!command)
        return std::nullopt;
    // LeaveRunning lets the mail program stay open after MailProgramWaitMs; the callback reports
    // only a failed result.
    ProcessRunner::start(command->program, command->arguments, MailProgramWaitMs, ProcessRunner::AtLimit::LeaveRunning,
                         [program = command->program, told](const ProcessRunner::Result &result) {
                             if (!result.ok() && told)
                                 told(Warning{result.message(program), Languages::text(Languages::Cons_MailError)});
                         });
    return std::nullopt;
}

bool needsZip(const QString &tag, const QStringList &copies)
{
    // "ShowZip" always zips, even a single copy; "Email" zips only more than one copy; any other
    // tag never does.
    if (tag.compare(QLatin1String("ShowZip"), Qt::CaseInsensitive) == 0)
        return true;
    return copies.size() > 1 && tag.compare(QLatin1String("Email"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString folderName() { return QStringLiteral("KartovexFiles"); }

QVector<MenuRow> menuRows(bool useSystemShare, int mailClient)
{
    QVector<MenuRow> rows;
    if (useSystemShare || (mailClient >= 0 && mailClient <= 2)) {
        rows.append({Languages::text(Languages::Cons_SendByMail), QStringLiteral("Email")});
        rows.append({QStringLiteral("-"), QString()});
    }
    rows.append({Languages::text(Languages::Cons_ShowDoc), QStringLiteral("ShowDoc")});
    rows.append({Languages::text(Languages::Cons_ShowZip), QStringLiteral("ShowZip")});
    return rows;
}

QString zipPath(const QString &cachesFolder, qint64 copies)
{
    const QDir dir(cachesFolder);
    const QString stem = QStringLiteral("Kartovex_") + QString::number(copies) + QStringLiteral("_Files");
    QString path = dir.filePath(stem + QStringLiteral(".zip"));
    // A taken name gets "_1", "_2", … before ".zip", counting up until a free one is found.
    for (qint64 k = 1; exists(path); ++k)
        path = dir.filePath(stem + QLatin1Char('_') + QString::number(k) + QStringLiteral(".zip"));
    return path;
}

Command zipCommand(const QString &zipFile, const QString &folder)
{
    // -r recurses into the folder, -j stores bare file names without their folders, and -X leaves
    // out extra file attributes.
    return {QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-j"), QStringLiteral("-X"), zipFile, folder}};
}

std::optional<Command> mailClientCommand(int mailClient, const QString &file)
{
    switch (mailClient) {
    case 0:
        return Command{QStringLiteral("xdg-email"), {QStringLiteral("--attach"), file}};
    case 1:
        return Command{QStringLiteral("evolution"),
                       {QStringLiteral("mailto:?attach=") + QString::fromLatin1(QUrl::toPercentEncoding(file, "/"))}};
    case 2: {
        // An apostrophe or comma in the path is encoded too, so the quoted attachment value below
        // stays in one piece.
        const QString url = QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(file, "/"));
        return Command{QStringLiteral("thunderbird"),
                       {QStringLiteral("-compose"), QStringLiteral("attachment='") + url + QLatin1Char('\'')}};
    }
    default:
        return std::nullopt;
    }
}

QString emailBody() { return QStringLiteral("\n\n\n"); }

Command composerCommand(const QString &subject, const QString &file)
{
    Command command{QStringLiteral("xdg-email"),
                    {QStringLiteral("--subject"), subject, QStringLiteral("--body"), emailBody()}};
    // With no file, the message is opened with only a subject and a body.
    if (!file.isEmpty())
        command.arguments << QStringLiteral("--attach") << file;
    return command;
}

void showFolder(const QString &folder) { Desktop::openFolder(folder); }

// For 100 MB of copies: 100,000,000 / 10,000 = 10,000 ms, plus 60,000, gives 70,000 ms. The limit
// is capped at one hour before the cast, so it fits in an int.
int zipLimitMs(qint64 copiedBytes) { return int(std::min<qint64>(60000 + copiedBytes / 10000, 3600000)); }

Packed pack(const QString &tag, const QStringList &copies, const QString &cachesFolder, const std::atomic<bool> *cancel)
{
    Packed packed;
    if (!needsZip(tag, copies))
        return packed;
    packed.needed = true;
    qint64 bytes = 0;
    // The sizes are summed only to set the zip's time limit; a missing file adds 0.
    for (const QString &copy : copies)
        bytes += QFileInfo(copy).size();
    const QString zipFile = zipPath(cachesFolder, copies.size());
    // The whole share folder is zipped, not the `copies` list, which only sets the name's count
    // and the limit; the zip itself lies in the caches folder, outside what it packs.
    const Command zip = zipCommand(zipFile, QDir(cachesFolder).filePath(folderName()));
    const ProcessRunner::Result result =
        ProcessRunner::run(zip.program, zip.arguments, zipLimitMs(bytes), ProcessRunner::AtLimit::Stop, cancel);
    if (result.ok()) {
        packed.file = zipFile;
        return packed;
    }
    // What a stopped zip left is not shared.
    if (result.timedOut || result.cancelled)
        QFile::remove(zipFile);
    // A timeout gives the ZipSilent words, a cancel gives no warning, and any other failure gives
    // the program's own message.
    if (result.timedOut)
        packed.warning = Warning{Languages::text(Languages::Cons_Error),
                                 Languages::fillEvery(Languages::text(Cons_ZipSilent), u"$$", zip.program)};
    else if (!result.cancelled)
        packed.warning = Warning{Languages::text(Languages::Cons_Error), result.message(zip.program)};
    return packed;
}

Packed intoShareFolder(const Packed &packed, const QString &cachesFolder, const std::function<void()> &emptyShareFolder)
{
    // Without a zip, emptyShareFolder is not called, so the copies stay in the share folder.
    if (packed.file.isEmpty())
        return packed;
    // The folder is emptied first, so the zip is then the only thing in it.
    if (emptyShareFolder)
        emptyShareFolder();
    Packed moved = packed;
    // The new place keeps the zip's file name, inside the share folder.
    moved.file = QDir(QDir(cachesFolder).filePath(folderName())).filePath(QFileInfo(packed.file).fileName());
    FileOps::move(packed.file, moved.file);
    return moved;
}

std::optional<Warning> act(const QString &tag, const QStringList &copies, const Packed &packed,
                           const QString &cachesFolder, const Settings &settings,
                           const std::function<void(const QString &file)> &sendEmail,
                           const std::function<void(const Warning &warning)> &told)
{
    const QString shareFolder = QDir(cachesFolder).filePath(folderName());
    const bool showZip = tag.compare(QLatin1String("ShowZip"), Qt::CaseInsensitive) == 0;
    // "ShowDoc" is handled before looking at `packed`, so it works whether or not a zip was made.
    if (tag.compare(QLatin1String("ShowDoc"), Qt::CaseInsensitive) == 0) {
        showFolder(shareFolder);
        return std::nullopt;
    }
    // With no zip needed, only "Email" with exactly one copy mails anything; zero copies do
    // nothing.
    if (!packed.needed) {
        if (copies.size() == 1 && tag.compare(QLatin1String("Email"), Qt::CaseInsensitive) == 0)
            return mail(copies.first(), settings, sendEmail, told);
        return std::nullopt;
    }
    // A zip that was needed but not made returns its warning, which is nullopt after a cancel.
    if (packed.file.isEmpty())
        return packed.warning;
    if (showZip) {
        showFolder(shareFolder);
        return std::nullopt;
    }
    // Before mailing, the zip is checked at its place in the share folder, where intoShareFolder
    // moved it.
    if (!exists(packed.file))
        return Warning{Languages::text(Languages::Cons_Error),
                       QStringLiteral("No Zip file in App.CachesPath.Child(KartovexFiles)!")};
    return mail(packed.file, settings, sendEmail, told);
}

} // namespace ShareFiles
