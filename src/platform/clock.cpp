#include "platform/clock.h"

#include <QElapsedTimer>

#include <utility>

namespace Clock {
namespace {

std::function<qint64()> &millisecondsStandIn()
{
    static std::function<qint64()> clock;
    return clock;
}

std::function<QDate()> &todayStandIn()
{
    static std::function<QDate()> clock;
    return clock;
}

} // namespace

qint64 milliseconds()
{
    if (millisecondsStandIn())
        return millisecondsStandIn()();
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QDate today() { return todayStandIn() ? todayStandIn()() : QDate::currentDate(); }

void setMilliseconds(std::function<qint64()> clock) { millisecondsStandIn() = std::move(clock); }

void setToday(std::function<QDate()> clock) { todayStandIn() = std::move(clock); }

} // namespace Clock
