/*
 * Test helper that swaps in a BVMsg script for its lifetime. Copying is deleted so only one
 * destructor clears the script, and titles() lists the recorded titles in the order they were
 * shown.
 */
#pragma once

#include <QStringList>
#include <QVector>

#include "kit/bvmsg.h"

namespace ArchiveTesting {

// Records every message shown while it lives; answers "yes".
class MessageLog
{
public:
    MessageLog()
    {
        BVMsg::setScript([this](const BVMsg::Shown &m) {
            shown.append(m);
            return QStringLiteral("yes");
        });
    }
    ~MessageLog() { BVMsg::setScript({}); }
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    QStringList titles() const
    {
        QStringList list;
        for (const auto &m : shown)
            list.append(m.title);
        return list;
    }

    QVector<BVMsg::Shown> shown;
};

} // namespace ArchiveTesting
