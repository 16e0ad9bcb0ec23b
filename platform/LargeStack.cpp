/*
 * Runs callables on a pthread whose stack size is set explicitly. RunWithLargeStack makes one
 * thread per call and joins it. LargeStackWorker makes its thread on the first Run, hands it a
 * pointer to each callable under a mutex, and waits on a condition variable for finished. In both,
 * an exception is captured as an exception_ptr on the worker and rethrown on the caller. If the
 * thread cannot be made, the work runs on the caller.
 */
#include "platform/LargeStack.h"

#include <condition_variable>
#include <exception>
#include <mutex>

#include <pthread.h>

namespace qv {

namespace {

// Job lives on the caller's stack and stays valid because the caller joins before returning.
struct Job {
    const std::function<void()>* work;
    std::exception_ptr error;
};

void* RunJob(void* arg) {
    auto* job = static_cast<Job*>(arg);
    try {
        (*job->work)();
    } catch (...) {
        job->error = std::current_exception();
    }
    return nullptr;
}

} // namespace

void RunWithLargeStack(const std::function<void()>& work, std::size_t stackBytes) {
    Job job{&work, nullptr};
    pthread_attr_t attr;
    pthread_t thread;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        started = pthread_attr_setstacksize(&attr, stackBytes) == 0 &&
                  pthread_create(&thread, &attr, &RunJob, &job) == 0;
        pthread_attr_destroy(&attr);
    }
    // When the stack size cannot be set or the thread cannot be made, exceptions from work reach
    // the caller directly.
    if (!started) {
        work();
        return;
    }
    pthread_join(thread, nullptr);
    if (job.error)
        std::rethrow_exception(job.error);
}

// A non-null work means a piece is pending, finished is set by Loop when it is done, and quit is
// set only by the destructor.
struct LargeStackWorker::State {
    std::size_t stackBytes;
    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void()>* work = nullptr;
    std::exception_ptr error;
    bool finished = false, quit = false, started = false;
    pthread_t thread{};

    static void* Loop(void* arg) {
        auto* state = static_cast<State*>(arg);
        std::unique_lock<std::mutex> lock(state->mutex);
        for (;;) {
            // The loop exits only when no work is pending, so quit never drops a handed-over
            // piece.
            state->wake.wait(lock, [state] { return state->quit || state->work; });
            if (!state->work)
                return nullptr;
            const std::function<void()>* work = state->work;
            // The mutex is released while work runs; Run is meanwhile blocked in done.wait.
            lock.unlock();
            std::exception_ptr error;
            try {
                (*work)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            state->work = nullptr;
            state->error = error;
            state->finished = true;
            state->done.notify_all();
        }
    }
};

LargeStackWorker::LargeStackWorker(std::size_t stackBytes) : m(std::make_unique<State>()) {
    m->stackBytes = stackBytes;
}

// No thread was made, so there is nothing to join.
LargeStackWorker::~LargeStackWorker() {
    if (!m->started)
        return;
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        m->quit = true;
    }
    m->wake.notify_all();
    pthread_join(m->thread, nullptr);
}

void LargeStackWorker::Run(const std::function<void()>& work) {
    if (!m->started) {
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) == 0) {
            // If this fails, started stays false and each later Run tries again.
            m->started = pthread_attr_setstacksize(&attr, m->stackBytes) == 0 &&
                         pthread_create(&m->thread, &attr, &State::Loop, m.get()) == 0;
            pthread_attr_destroy(&attr);
        }
        if (!m->started) {
            work();
            return;
        }
    }
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(m->mutex);
        // The pointer to the caller's callable stays valid because Run does not return before
        // finished is set.
        m->work = &work;
        m->finished = false;
        m->wake.notify_all();
        m->done.wait(lock, [this] { return m->finished; });
        error = m->error;
        // Reset so the state keeps no reference to the exception once Run returns.
        m->error = nullptr;
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace qv
