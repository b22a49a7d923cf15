#include "platform/displayqueue.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

// Without a display to ask (the tests' platform), the answer is the next
// turn of the event loop: never before the call returns, once, and not at
// all for a context that went first.
TEST(DisplayQueue, WhenCaughtUpRunsLaterOnceAndNeverAfterItsContext)
{
    struct Case
    {
        const char *name;
        bool contextGoes;
        int runs;
    };
    for (const Case &c : {Case{"context kept", false, 1}, Case{"context gone first", true, 0}}) {
        SCOPED_TRACE(c.name);
        auto context = std::make_unique<QObject>();
        int runs = 0;
        DisplayQueue::whenCaughtUp(context.get(), [&runs] { ++runs; });
        EXPECT_EQ(runs, 0);
        if (c.contextGoes)
            context.reset();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(runs, c.runs);
    }
}
