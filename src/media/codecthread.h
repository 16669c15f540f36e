#pragma once

#include <QThread>

#include <atomic>
#include <functional>

namespace media {

// A worker thread for codec jobs. Jobs run one at a time in the order posted; a job hands its
// results back by QMetaObject::invokeMethod on an object of the main thread, which therefore
// must outlive this thread (destroy the CodecThread first: it finishes the running job and drops
// the queued ones).
class CodecThread {
public:
    explicit CodecThread(const QString &name);
    ~CodecThread();
    CodecThread(const CodecThread &) = delete;
    CodecThread &operator=(const CodecThread &) = delete;

    // False, and the job dropped, while maxPending jobs are already waiting: a worker that
    // cannot keep up loses frames instead of memory.
    bool post(std::function<void()> job, int maxPending = 1000);
    int pending() const { return m_pending.load(); }

private:
    QThread m_thread;
    QObject *m_context;
    std::atomic<int> m_pending{0};
};

} // namespace media
