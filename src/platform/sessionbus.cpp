/*
 * Sets DBUS_SESSION_BUS_ADDRESS to "disabled:" only after the set address, the runtime socket and
 * dbus-launch, checked in that order, each come up empty.
 */
#include "platform/sessionbus.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

namespace SessionBus {

void settleMissing()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An empty runtime dir is skipped rather than resolved as a relative "bus" path.
    if (!runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus"))))
        return;
    if (!QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty())
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

} // namespace SessionBus
