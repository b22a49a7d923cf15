#pragma once

#include <QDate>

#include "platform/clock.h"

// The program's clock (platform/clock.h) as a test sets it while this
// lives, the test moving it; the system's clock again once it goes.
//   TestClock day(QDate(2024, 3, 10));   // today; the milliseconds run on
//   TestClock clock(5000);               // the milliseconds; today is today
//   clock.now += 199;
class TestClock
{
public:
    explicit TestClock(QDate today) : day(today)
    {
        Clock::setToday([this] { return day; });
    }
    explicit TestClock(qint64 start) : now(start)
    {
        Clock::setMilliseconds([this] { return now; });
    }
    ~TestClock()
    {
        Clock::setMilliseconds({});
        Clock::setToday({});
    }
    TestClock(const TestClock &) = delete;
    TestClock &operator=(const TestClock &) = delete;

    qint64 now = 0;
    QDate day;
};
