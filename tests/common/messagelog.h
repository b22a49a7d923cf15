#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

#include "kit/bvmsg.h"

// Records every message shown while it lives and answers each with
// `answer`, which a test may change between its steps.
class MessageLog
{
public:
    explicit MessageLog(QString answerWith = QStringLiteral("yes")) : answer(std::move(answerWith))
    {
        BVMsg::setScript([this](const BVMsg::Shown &m) {
            shown.append(m);
            return answer;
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
    QString answer;
};
