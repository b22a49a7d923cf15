#include "kit/desktopfailure.h"

#include <QFileInfo>
#include <QUrl>

#include "kit/bvmsg.h"
#include "kit/languages.h"

namespace DesktopFailure {

Message message(const Desktop::Failure &failure, const QString &lang)
{
    if (failure.mail)
        return {Languages::text(Languages::Cons_NoMailApplication, lang),
                Languages::text(Languages::Cons_NoApplicationInfo, lang)};
    const QUrl address(failure.target);
    const bool path = address.scheme().isEmpty() || address.isLocalFile();
    const QString name = path ? QFileInfo(failure.target).fileName() : failure.target;
    return {Languages::fillFirst(Languages::text(Languages::Cons_NoApplication, lang), u"$$",
                                 name.isEmpty() ? failure.target : name),
            Languages::text(Languages::Cons_NoApplicationInfo, lang)};
}

void install()
{
    Desktop::setFailureReport([](const Desktop::Failure &failure) {
        const Message shown = message(failure);
        BVMsg::Warning(shown.title, shown.text);
    });
}

} // namespace DesktopFailure
