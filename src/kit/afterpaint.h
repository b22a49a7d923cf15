#pragma once

#include <QObject>

#include <functional>

// Steps that can wait until the window has drawn what the user asked for,
// so the reads they start on other threads do not take the processor from
// that paint on a machine with few cores.
//
// The widgets' paint request is a low-priority posted event, and posted
// events of one priority keep their order. A step goes to the back of the
// low-priority queue twice: whether the paint was asked for before the step
// or later in the same handler, it comes first. With no paint pending, the
// step runs within the event loop's next turns. Steps still waiting die with
// the object.
class AfterPaint : public QObject
{
public:
    explicit AfterPaint(QObject *parent);

    void post(std::function<void()> step);

protected:
    bool event(QEvent *event) override;
};
