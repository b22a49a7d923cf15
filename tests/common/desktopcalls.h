#pragma once

#include <QStringList>

#include "platform/processrunner.h"

// Receives what the program hands to the desktop: "xdg-open <path>", the
// desktop answering that it took it.
class DesktopCalls
{
public:
    DesktopCalls()
    {
        ProcessRunner::setFake([this](const ProcessRunner::Call &call) {
            opened.append(call.program + u' ' + call.arguments.join(u' '));
            return ProcessRunner::Result{true, 0, false, {}};
        });
    }
    ~DesktopCalls() { ProcessRunner::setFake({}); }
    DesktopCalls(const DesktopCalls &) = delete;
    DesktopCalls &operator=(const DesktopCalls &) = delete;

    QStringList opened;
};
