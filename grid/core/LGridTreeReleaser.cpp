/*
 * Hands each released tree to a thread of its own that deletes it. When a worker ends, it records
 * its id in m_done under the mutex, and the next Release or WaitForEnd joins and drops it, so
 * m_threads holds only workers not yet joined. m_pending counts trees not yet deleted and wakes
 * WaitForEnd through m_ended.
 */
#include "grid/core/LGridTreeReleaser.h"

#include <algorithm>
#include <system_error>

#include "grid/core/LGridBox.h"

LGridTreeReleaser::~LGridTreeReleaser() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The threads are taken out under the lock and joined after it is let go: each ending
        // worker locks the mutex to report itself.
        threads.swap(m_threads);
    }
    for (std::thread& thread : threads)
        thread.join();
}

LGridTreeReleaser& LGridTreeReleaser::Shared() {
    static LGridTreeReleaser releaser;
    return releaser;
}

void LGridTreeReleaser::JoinEnded() {
    for (const std::thread::id id : m_done) {
        auto found = std::find_if(m_threads.begin(), m_threads.end(),
                                  [&](const std::thread& thread) { return thread.get_id() == id; });
        if (found != m_threads.end()) {
            found->join();
            m_threads.erase(found);
        }
    }
    m_done.clear();
}

void LGridTreeReleaser::Release(LGridBox* root) {
    if (root == nullptr)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    JoinEnded();
    ++m_pending;
    try {
        m_threads.emplace_back([this, root] {
            DeleteGridBox(root);
            std::lock_guard<std::mutex> ended(m_mutex);
            m_done.push_back(std::this_thread::get_id());
            --m_pending;
            m_ended.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread could start: the count is undone, and the tree is deleted here, outside the
        // lock.
        --m_pending;
        lock.unlock();
        DeleteGridBox(root);
    }
}

bool LGridTreeReleaser::WaitForEnd(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool none = m_ended.wait_for(lock, timeout, [this] { return m_pending == 0; });
    JoinEnded();
    return none;
}

std::size_t LGridTreeReleaser::GetPending() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending;
}
