// The one thread on which every JNI call of the process runs. HotSpot wants a thread with a
// large stack that it owns from creation to destruction of the VM; a GUI program's main thread
// is a poor place for it. Callers hand work over and wait for it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>

#include <pthread.h>

class LJavaThread {
public:
    explicit LJavaThread(std::size_t stackSize = 64u << 20);
    ~LJavaThread();
    LJavaThread(const LJavaThread&) = delete;
    LJavaThread& operator=(const LJavaThread&) = delete;

    // Runs work on the thread and waits for it; runs it at once when called on the thread
    // itself. An exception thrown by work is rethrown to the caller. False when the thread could
    // not be started.
    bool Run(const std::function<void()>& work);
    bool IsCurrent() const;
    // Ends the thread after the work in hand; later Run calls start a new one.
    void Stop();

private:
    bool EnsureStarted();
    static void* Main(void* self);
    void Loop();

    std::size_t m_stackSize;
    std::mutex m_callers; // one caller at a time
    std::mutex m_mutex;
    std::condition_variable m_cv;
    const std::function<void()>* m_work = nullptr;
    std::exception_ptr m_error;
    bool m_done = false;
    bool m_quit = false;
    bool m_started = false;
    pthread_t m_thread{};
};
