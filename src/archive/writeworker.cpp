#include "archive/writeworker.h"

#include <QMetaObject>
#include <QObject>

#include "archive/database.h"

WriteWorker::~WriteWorker()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool WriteWorker::start(const QString &file, QObject *receiver, Job job)
{
    if (m_running->load())
        return false;
    // The thread of the last write has delivered and is ending.
    if (m_thread.joinable())
        m_thread.join();
    m_running->store(true);
    m_thread = std::thread([file, receiver, job = std::move(job), running = m_running] {
        Delivery delivery;
        {
            Database db(file);
            delivery = job(db);
        }
        if (!delivery || !receiver) {
            running->store(false);
            return;
        }
        // A receiver destroyed meanwhile drops the call with its other events.
        QMetaObject::invokeMethod(
            receiver,
            [running, delivery = std::move(delivery)] {
                running->store(false);
                delivery();
            },
            Qt::QueuedConnection);
    });
    return true;
}
