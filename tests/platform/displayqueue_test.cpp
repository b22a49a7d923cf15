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

// The toolkit's first resource, told from the numbers given out around it.
TEST(DisplayQueue, FirstMadeBetweenTellsOnlyWhatTheNumbersShowForSure)
{
    struct Case
    {
        const char *name;
        unsigned int before, last, after;
        unsigned int first;
    };
    const unsigned int base = 0x400000;
    for (const Case &c : {
             Case{"one made", base + 1, base + 2, base + 4, base + 3},
             Case{"two made", base + 1, base + 2, base + 5, base + 3},
             Case{"a step of two", base + 2, base + 4, base + 10, base + 6},
             Case{"none made", base + 1, base + 2, base + 3, 0},
             Case{"too many to be sure", base + 1, base + 2, base + 40, 0},
             Case{"a new range meanwhile", base + 0x1ffffe, base + 0x1fffff, base + 5, 0},
             Case{"a new range between the first two", base + 9, base + 1, base + 3, 0},
             Case{"a step that is no power of two", base + 1, base + 4, base + 10, 0},
             Case{"off the step", base + 2, base + 4, base + 9, 0},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayQueue::firstMadeBetween(c.before, c.last, c.after), c.first);
    }
}

// Without a display nothing is numbered; the work runs all the same.
TEST(DisplayQueue, WithoutADisplayTheWorkRunsAndNothingIsNumbered)
{
    bool ran = false;
    EXPECT_EQ(DisplayQueue::firstMadeDuring([&ran] { ran = true; }), 0u);
    EXPECT_TRUE(ran);
}
