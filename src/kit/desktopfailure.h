#pragma once

#include <QString>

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
//   {open, "/tmp/Caches/UserGuide.pdf"} -> "Aucune application n'a pu ouvrir « UserGuide.pdf »."
//   {open, "https://example.org"}        -> "Aucune application n'a pu ouvrir « https://example.org »."
//   {mail}                               -> "Aucune application de messagerie n'a pu préparer le message."
Message message(const Desktop::Failure &failure, const QString &lang = {});

// From now on the desktop's failures that their caller left to the report
// are shown as warnings.
void install();

} // namespace DesktopFailure
