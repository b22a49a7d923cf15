/*
 * Holds a step back until pending paint requests have run. It does this by posting the step as a
 * low-priority event that requeues itself once before it runs.
 */
#include "kit/afterpaint.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Registered once at start-up, so step events cannot collide with any other event type.
const QEvent::Type StepEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct StepEvent : QEvent
{
    StepEvent(std::function<void()> step, int queued) : QEvent(StepEventType), step(std::move(step)), queued(queued) {}
    std::function<void()> step;
    int queued; // times it went to the back of the queue
};

void queue(QObject *to, std::function<void()> step, int queued)
{
    // The priority of the widgets' paint request.
    QCoreApplication::postEvent(to, new StepEvent(std::move(step), queued), Qt::LowEventPriority);
}

} // namespace

AfterPaint::AfterPaint(QObject *parent) : QObject(parent) {}

void AfterPaint::post(std::function<void()> step) { queue(this, std::move(step), 1); }

bool AfterPaint::event(QEvent *event)
{
    if (event->type() != StepEventType)
        return QObject::event(event);
    auto *posted = static_cast<StepEvent *>(event);
    // post starts the count at 1, so the first delivery requeues the step with 2 and the second
    // delivery runs it.
    if (posted->queued < 2) {
        queue(this, std::move(posted->step), posted->queued + 1);
        return true;
    }
    posted->step();
    return true;
}
