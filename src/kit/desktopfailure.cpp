/*
 * Turns a failed desktop request into a message title and text in the given language, and installs
 * a report that shows them as a warning.
 */
#include "kit/desktopfailure.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include "kit/bvmsg.h"
#include "kit/languages.h"

namespace DesktopFailure {

Message message(const Error &failure, const QString &lang)
{
    if (failure.code == Desktop::MailFailed)
        return {Languages::text(Languages::Cons_NoMailApplication, lang),
                Languages::text(Languages::Cons_NoApplicationInfo, lang)};
    const QString &target = failure.text;
    const QUrl address(target);
    // A target with no scheme, or a local-file URL, is named by its file name alone, so a full
    // path shows as just "a.pdf". Other addresses are shown whole, and an empty file name, as from
    // a path ending in a slash, falls back to the whole target.
    const bool path = address.scheme().isEmpty() || address.isLocalFile();
    const QString name = path ? QFileInfo(target).fileName() : target;
    return {Languages::fillFirst(Languages::text(Languages::Cons_NoApplication, lang), u"$$",
                                 name.isEmpty() ? target : name),
            Languages::text(Languages::Cons_NoApplicationInfo, lang)};
}

void install(const QObject *window, const DialogOwner &owner)
{
    // The QPointer turns null once the window is destroyed; the warning then goes out with a
    // default DialogOwner instead of the stored one.
    Desktop::setFailureReport([window = QPointer<const QObject>(window), owner](const Error &failure) {
        const Message shown = message(failure);
        BVMsg::Warning(shown.title, shown.text, window ? owner : DialogOwner());
    });
}

} // namespace DesktopFailure
