/*
 * Runs jobs on one worker thread by queueing them to an object that lives there: the thread's
 * event loop gives the order, an atomic counter the limit.
 */
#include "codecthread.h"

namespace media {

CodecThread::CodecThread(const QString &name)
    : m_context(new QObject) {
    m_thread.setObjectName(name);
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

CodecThread::~CodecThread() {
    m_thread.quit();
    m_thread.wait();
    // The thread has ended by now, so no job can still be using its object.
    delete m_context;
}

bool CodecThread::post(std::function<void()> job, int maxPending) {
    if (m_pending.load() >= maxPending)
        return false;
    ++m_pending;
    QMetaObject::invokeMethod(
        m_context,
        [this, job = std::move(job)] {
            job();
            // Counted down only after the job returns, so the running job counts as pending too.
            --m_pending;
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace media
