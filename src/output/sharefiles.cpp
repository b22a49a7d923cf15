#include "output/sharefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "kit/languages.h"
#include "platform/desktop.h"
#include "platform/fileops.h"
#include "platform/processrunner.h"

namespace ShareFiles {

namespace {

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

std::optional<Warning> mail(const QString &file, const Settings &settings,
                            const std::function<void(const QString &file)> &sendEmail)
{
    if (settings.useSystemShare) {
        if (QFileInfo(file).isFile() && sendEmail)
            sendEmail(file);
        return std::nullopt;
    }
    const auto command = mailClientCommand(settings.mailClient, file);
    if (!command)
        return std::nullopt;
    const ProcessRunner::Result result =
        ProcessRunner::run(command->program, command->arguments, MailProgramWaitMs);
    if (result.ok())
        return std::nullopt;
    return Warning{result.message(command->program), Languages::text(Languages::Cons_MailError)};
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
    for (qint64 k = 1; exists(path); ++k)
        path = dir.filePath(stem + QLatin1Char('_') + QString::number(k) + QStringLiteral(".zip"));
    return path;
}

Command zipCommand(const QString &zipFile, const QString &folder)
{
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
    if (!file.isEmpty())
        command.arguments << QStringLiteral("--attach") << file;
    return command;
}

void showFolder(const QString &folder) { Desktop::openFolder(folder); }

std::optional<Warning> act(const QString &tag, const QStringList &copies, const QString &cachesFolder,
                           const Settings &settings, const std::function<void()> &emptyShareFolder,
                           const std::function<void(const QString &file)> &sendEmail)
{
    const QString shareFolder = QDir(cachesFolder).filePath(folderName());
    const bool email = tag.compare(QLatin1String("Email"), Qt::CaseInsensitive) == 0;
    const bool showZip = tag.compare(QLatin1String("ShowZip"), Qt::CaseInsensitive) == 0;
    if (tag.compare(QLatin1String("ShowDoc"), Qt::CaseInsensitive) == 0) {
        showFolder(shareFolder);
        return std::nullopt;
    }
    if (copies.size() == 1 && email)
        return mail(copies.first(), settings, sendEmail);
    if (copies.size() <= 1 && !showZip)
        return std::nullopt;

    const QString zipFile = zipPath(cachesFolder, copies.size());
    const Command zip = zipCommand(zipFile, shareFolder);
    const ProcessRunner::Result result = ProcessRunner::run(zip.program, zip.arguments);
    if (!result.ok())
        return Warning{Languages::text(Languages::Cons_Error), result.message(zip.program)};
    if (emptyShareFolder)
        emptyShareFolder();
    const QString moved = QDir(shareFolder).filePath(QFileInfo(zipFile).fileName());
    FileOps::move(zipFile, moved);
    if (showZip) {
        showFolder(shareFolder);
        return std::nullopt;
    }
    if (!exists(moved))
        return Warning{Languages::text(Languages::Cons_Error),
                       QStringLiteral("No Zip file in App.CachesPath.Child(KartovexFiles)!")};
    return mail(moved, settings, sendEmail);
}

} // namespace ShareFiles
