#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <optional>

#include "kit/languages.h"

// The share menu of the toolbar: its rows, and what a chosen row does with
// the copies of the selected pages once they lie in the share folder
// ("KartovexFiles" of the caches folder). Programs run through
// ProcessRunner; messages are returned, not shown.
namespace ShareFiles {

QString folderName(); // "KartovexFiles"

struct MenuRow
{
    QString text; // "-" for the separator
    QString tag;  // "Email", "ShowDoc", "ShowZip"; "" for the separator
};
// The rows of the menu: the mail row and a separator only when mail is set
// up (the desktop's composer, or a mail program 0, 1 or 2), then the two
// rows that show the documents and that show a zip file of them.
QVector<MenuRow> menuRows(bool useSystemShare, int mailClient);

// The first free zip name in the caches folder for n copies:
//   "Kartovex_3_Files.zip", then "Kartovex_3_Files_1.zip", "..._2.zip", ...
QString zipPath(const QString &cachesFolder, qint64 copies);

struct Command
{
    QString program;
    QStringList arguments;
};
// zip -r -j -X <zip file> <share folder>: the copies under their bare names.
Command zipCommand(const QString &zipFile, const QString &folder);
// The mail program of the settings with the file to attach; nullopt for
// none (any value but 0, 1, 2). Where the path goes into a text of the
// program's own, every character but letters, digits and "-._~/" is
// percent-encoded, so that text stays whole:
//   0 the desktop's mail program: xdg-email --attach "/tmp/a b.pdf"
//   1 evolution mailto:?attach=/tmp/a%20b.pdf
//   2 thunderbird -compose "attachment='file:///tmp/a%20b.pdf'"
std::optional<Command> mailClientCommand(int mailClient, const QString &file);
// A new message in the desktop's mail composer: the subject, a body of three
// line ends and, when a file is given, the file attached.
Command composerCommand(const QString &subject, const QString &file);
QString emailBody(); // "\n\n\n"

// How long a mail program may take before it counts as open with its
// message; a failure comes back within that time.
constexpr int MailProgramWaitMs = 5000;
// How long `zip` may run: a minute, and a second more for every 10 MB of
// copies; one still running then is stopped and told.
int zipLimitMs(qint64 copiedBytes);

// Opens a folder in the desktop's file manager; a failure goes to the
// desktop's failure report (Desktop::openFolder).
void showFolder(const QString &folder);

struct Settings
{
    bool useSystemShare = true;
    int mailClient = 0;
};

struct Warning
{
    QString title;
    QString text;
};

// The zip of a row that needs one (more than one copy for "Email", any
// number for "ShowZip"), made in the share run's job once the copies are
// written: `zip` into the caches folder (zipPath) within zipLimitMs. Without
// a zip to make, `needed` is false and nothing runs. A zip that failed, was
// stopped at its limit or cancelled leaves `file` empty; the first two say
// why in `warning`.
struct Packed
{
    bool needed = false;
    QString file;
    std::optional<Warning> warning;
};
Packed pack(const QString &tag, const QStringList &copies, const QString &cachesFolder,
            const std::atomic<bool> *cancel = nullptr);

// A zip made, moved into the share folder of `cachesFolder` once
// emptyShareFolder() let go of the copies it holds: `packed` with its file
// at its new place. In the share run's job, as pack: the copies may be a
// hundred megabytes each. A zip not made leaves the copies.
Packed intoShareFolder(const Packed &packed, const QString &cachesFolder, const std::function<void()> &emptyShareFolder);

// What a chosen row does after the copying and its `packed` zip, on the
// window's thread, `copies` being the copies written, in the share folder of
// `cachesFolder`:
//   "ShowDoc": the share folder is shown.
//   "Email" with one copy: that copy is mailed.
//   a zip made (moved into the share folder by intoShareFolder): "ShowZip"
//     shows the folder while "Email" mails the zip file. A failed zip
//     returns its warning.
//   "Email" without a copy: nothing.
// Mailing goes to sendEmail when useSystemShare is on (for an existing
// file), else to the mail program, started without waiting for it: its
// failure comes back later to `told`, titled with its output.
std::optional<Warning> act(const QString &tag, const QStringList &copies, const Packed &packed,
                           const QString &cachesFolder, const Settings &settings,
                           const std::function<void(const QString &file)> &sendEmail,
                           const std::function<void(const Warning &warning)> &told = {});

// The words of a zip stopped at its limit: "Le programme « zip » ne
// répond pas : il a été arrêté et rien n'a été partagé."
inline constexpr Languages::Text Cons_ZipSilent{u"ShareFiles.Cons_ZipSilent",
    u"Le programme «\u00a0$$\u00a0» ne répond pas : il a été arrêté et rien n'a été partagé."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_ZipSilent};

} // namespace ShareFiles
