#include "kit/afterpaint.h"
#include "common/testwait.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A window that notes each of its paints in the shared log.
class LoggedWindow : public QWidget
{
public:
    explicit LoggedWindow(QStringList &log) : m_log(log) { resize(200, 100); }

protected:
    void paintEvent(QPaintEvent *) override { m_log << QStringLiteral("paint"); }

private:
    QStringList &m_log;
};

} // namespace

// The step waits for the paint the same handler asked for, whether the
// paint was asked for before the step was posted or after.
TEST(AfterPaint, StepRunsAfterThePaintAskedForInTheSameHandler)
{
    for (const bool paintFirst : {true, false}) {
        SCOPED_TRACE(paintFirst ? "update, then post" : "post, then update");
        QStringList log;
        LoggedWindow window(log);
        window.show();
        ASSERT_TRUE(TestWait::until([&] { return log.contains(QStringLiteral("paint")); }, 5000));
        QCoreApplication::processEvents();
        log.clear();
        AfterPaint after(&window);
        const auto post = [&] { after.post([&] { log << QStringLiteral("step"); }); };
        if (paintFirst) {
            window.update();
            post();
        } else {
            post();
            window.update();
        }
        EXPECT_FALSE(log.contains(QStringLiteral("step"))) << "the step waits for the event loop";
        ASSERT_TRUE(TestWait::until([&] { return log.contains(QStringLiteral("step")); }, 5000));
        EXPECT_EQ(log, (QStringList{QStringLiteral("paint"), QStringLiteral("step")}));
    }
}

// With nothing to paint the step still runs, and steps keep their order;
// steps still waiting when their object goes never run.
TEST(AfterPaint, StepsRunInOrderAndDieWithTheirObject)
{
    QStringList log;
    AfterPaint after(nullptr);
    after.post([&] { log << QStringLiteral("1"); });
    after.post([&] { log << QStringLiteral("2"); });
    ASSERT_TRUE(TestWait::until([&] { return log.size() >= 2; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    bool ran = false;
    auto gone = std::make_unique<AfterPaint>(nullptr);
    gone->post([&] { ran = true; });
    gone.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
