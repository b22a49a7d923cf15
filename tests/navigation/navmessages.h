#pragma once

#include <QString>
#include <QVector>

#include <utility>

#include "kit/bvmsg.h"

namespace NavFixture {

// Answers every message with `answer` and keeps what was shown.
class Messages
{
public:
    explicit Messages(QString answer = QStringLiteral("yes")) : m_answer(std::move(answer))
    {
        BVMsg::setScript([this](const BVMsg::Shown &m) {
            shown.append(m);
            return m_answer;
        });
    }
    ~Messages() { BVMsg::setScript({}); }
    Messages(const Messages &) = delete;
    Messages &operator=(const Messages &) = delete;

    QVector<BVMsg::Shown> shown;

private:
    QString m_answer;
};

} // namespace NavFixture
