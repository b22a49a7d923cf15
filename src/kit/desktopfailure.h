#pragma once

#include <QString>

class QObject;

#include "kit/dialogowner.h"
#include "platform/desktop.h"

// What the user is told when no application of the desktop took an
// opening or a new e-mail message (Desktop).
namespace DesktopFailure {

struct Message
{
    QString title;
    QString text;
};
// The warning for a failure, naming the file or folder by its name and an
// address as it is:
//   {"/tmp/Caches/UserGuide.pdf", OpenFailed} -> "Aucune application n'a pu ouvrir « UserGuide.pdf »."
//   {"https://example.org", OpenFailed}        -> "Aucune application n'a pu ouvrir « https://example.org »."
//   {"", MailFailed}                           -> "Aucune application de messagerie n'a pu préparer le message."
Message message(const Error &failure, const QString &lang = {});

// From now on the desktop's failures that their caller left to the report
// are shown as warnings over `owner` while `window` lives, as windows of
// their own after it.
void install(const QObject *window, const DialogOwner &owner);

} // namespace DesktopFailure
