/*
 * Checks that SessionBus::settleMissing leaves DBUS_SESSION_BUS_ADDRESS alone, or unset, whenever
 * a bus can be reached, and sets it to "disabled:" only when there is no address, no "bus" socket
 * under XDG_RUNTIME_DIR and no dbus-launch on PATH. Each case builds a fresh runtime folder and
 * programs folder, then swaps in the three variables through ScopedVariable, which puts them back
 * at the end of that loop pass.
 */
#include "platform/sessionbus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable
{
public:
    // The old state is read in the initializer list, before the body changes it. The destructor
    // can then tell a variable that was unset from one that was set to empty. A null value unsets
    // the variable instead of setting it to empty.
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

struct BusCase
{
    const char *name;
    QByteArray address;    // null: unset
    bool userSocket;       // "$XDG_RUNTIME_DIR/bus" is there
    bool launcher;         // an executable dbus-launch is on PATH
    QByteArray expected;   // null: still unset
};

} // namespace

TEST(SessionBus, OnlyASessionWithNoWayToABusIsToldThereIsNone)
{
    const BusCase cases[] = {
        {"an address given", "unix:path=/run/user/1000/bus", false, false, "unix:path=/run/user/1000/bus"},
        {"the user's socket", QByteArray(), true, false, QByteArray()},
        {"a launcher to start one", QByteArray(), false, true, QByteArray()},
        {"nothing at all", QByteArray(), false, false, "disabled:"},
    };
    // Destruction runs in reverse order of declaration, so the three variables are restored before
    // the two temporary folders they point at are removed.
    for (const BusCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir runtime;
        QTemporaryDir programs;
        ASSERT_TRUE(runtime.isValid() && programs.isValid());
        if (c.userSocket) {
            QFile bus(QDir(runtime.path()).filePath(QStringLiteral("bus")));
            ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
        }
        if (c.launcher) {
            QFile launcher(QDir(programs.path()).filePath(QStringLiteral("dbus-launch")));
            ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
            launcher.write("#!/bin/sh\n");
            launcher.close();
            // The file only has to exist and be executable by its owner; its one shebang line is
            // never run by the test.
            ASSERT_TRUE(launcher.setPermissions(launcher.permissions() | QFileDevice::ExeOwner));
        }
        const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", c.address);
        const ScopedVariable runtimeDir("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        // PATH holds only the temporary folder, so a dbus-launch installed on the machine cannot
        // be found.
        const ScopedVariable path("PATH", programs.path().toLocal8Bit());

        SessionBus::settleMissing();

        // qgetenv alone returns an empty array both for an unset variable and for one set to
        // empty, so this line checks set against unset.
        EXPECT_EQ(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), !c.expected.isNull());
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), c.expected.isNull() ? QByteArray() : c.expected);
    }
}
