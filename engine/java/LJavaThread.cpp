/*
 * Runs callers' work on one dedicated pthread with a chosen stack size, started on the first Run
 * and joined by Stop or the destructor. Run hands Loop a pointer to the work under m_mutex, waits
 * for m_done, then rethrows in the caller any exception the work threw. m_callers lets one caller
 * at a time use the single work slot.
 */
#include "engine/java/LJavaThread.h"

LJavaThread::LJavaThread(std::size_t stackSize) : m_stackSize(stackSize) {}

LJavaThread::~LJavaThread() {
    Stop();
}

bool LJavaThread::IsCurrent() const {
    return m_started && pthread_equal(pthread_self(), m_thread);
}

bool LJavaThread::EnsureStarted() {
    if (m_started)
        return true;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setstacksize(&attr, m_stackSize);
    m_quit = false;
    const bool ok = pthread_create(&m_thread, &attr, &LJavaThread::Main, this) == 0;
    pthread_attr_destroy(&attr);
    m_started = ok;
    return ok;
}

void* LJavaThread::Main(void* self) {
    static_cast<LJavaThread*>(self)->Loop();
    return nullptr;
}

void LJavaThread::Loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Pending work is taken before quitting, so a quit that comes while work waits still lets
        // that work run.
        m_cv.wait(lock, [this] { return m_quit || (m_work && !m_done); });
        if (m_work && !m_done) {
            const std::function<void()>* work = m_work;
            lock.unlock();
            std::exception_ptr error;
            try {
                (*work)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            m_error = error;
            m_done = true;
            m_cv.notify_all();
            continue;
        }
        if (m_quit)
            return;
    }
}

bool LJavaThread::Run(const std::function<void()>& work) {
    // On the thread itself, handing the work over would wait forever for the thread's own loop.
    if (IsCurrent()) {
        work();
        return true;
    }
    std::lock_guard callers(m_callers);
    std::unique_lock lock(m_mutex);
    if (!EnsureStarted())
        return false;
    // The pointer stays valid because Run does not return before m_done.
    m_work = &work;
    m_done = false;
    m_error = nullptr;
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return m_done; });
    m_work = nullptr;
    std::exception_ptr error = m_error;
    m_error = nullptr;
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
    return true;
}

void LJavaThread::Stop() {
    // Joining itself would never return.
    if (IsCurrent())
        return;
    std::lock_guard callers(m_callers);
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
        m_quit = true;
        m_cv.notify_all();
    }
    // The join happens outside m_mutex, which Loop must take to see m_quit.
    pthread_join(m_thread, nullptr);
    m_started = false;
}
