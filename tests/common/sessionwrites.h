#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

#include "archive/archivesession.h"
#include "archive/database.h"
#include "platform/result.h"

// A write run of the session as the program makes one (writeAside and its
// kin: off the window's thread, its news on the session's), waited for; the
// value is what its `done` was handed. The benchmarks use it too, so it
// needs no test framework.
namespace SessionWrites {

namespace Detail {

template <class T>
Result<T> waited(const std::function<void(QObject *receiver, std::function<void(const Result<T> &)> done)> &start)
{
    QObject receiver;
    std::optional<Result<T>> ended;
    start(&receiver, [&ended](const Result<T> &result) { ended = result; });
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!ended)
        return Error(QStringLiteral("the write run did not end"));
    return *ended;
}

} // namespace Detail

// The records `ids` written by `steps` (false: the run fails with the
// connection's error), their news once committed.
inline Result<void> write(ArchiveSession &session, const QList<qint64> &ids, const QDateTime &stamp,
                          std::function<bool(Database &)> steps)
{
    return Detail::waited<void>([&](QObject *receiver, std::function<void(const Result<void> &)> done) {
        session.writeAside(
            ArchiveSession::Records, stamp,
            [ids, steps](Database &db) -> Result<QList<qint64>> {
                if (!steps(db))
                    return ArchiveSession::errorOf(db);
                return ids;
            },
            receiver, std::move(done));
    });
}

inline Result<void> write(ArchiveSession &session, ArchiveSession::Changes changes, const QDateTime &stamp,
                          ArchiveSession::Steps steps)
{
    return Detail::waited<void>([&](QObject *receiver, std::function<void(const Result<void> &)> done) {
        session.writeAside(changes, stamp, std::move(steps), receiver, std::move(done));
    });
}

// A run that may find nothing to write: then no commit, stamp or news.
inline Result<QList<qint64>> writeFound(ArchiveSession &session, ArchiveSession::Changes changes,
                                        const QDateTime &stamp, ArchiveSession::Steps steps)
{
    return Detail::waited<QList<qint64>>(
        [&](QObject *receiver, std::function<void(const Result<QList<qint64>> &)> done) {
            session.writeFoundAside(changes, stamp, std::move(steps), receiver, std::move(done));
        });
}

// `steps` in a run that is always rolled back.
inline Result<void> tryOut(ArchiveSession &session, std::function<bool(Database &)> steps)
{
    return Detail::waited<void>([&](QObject *receiver, std::function<void(const Result<void> &)> done) {
        session.tryOutAside(std::move(steps), receiver, std::move(done));
    });
}

} // namespace SessionWrites
