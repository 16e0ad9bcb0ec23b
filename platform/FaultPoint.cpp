/*
 * Holds one process-wide arming in atomics. Arming sets the error, clears the kill flag and the
 * counter, and loads the countdown before switching it on. FileOperationFails counts down once at
 * each guarded call.
 */
#include "platform/FaultPoint.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace qv {

namespace {

std::atomic<bool> g_armed{false};
std::atomic<long> g_remaining{0};
std::atomic<long> g_seen{0};
std::atomic<int> g_error{EIO};
std::atomic<bool> g_kill{false};

} // namespace

bool FileOperationFails() {
    if (!g_armed.load(std::memory_order_relaxed))
        return false;
    g_seen.fetch_add(1, std::memory_order_relaxed);
    // fetch_sub returns the value before the decrement, so only the call that finds 1 fails. Armed
    // with 2, the first call sees 2 and passes, the second sees 1 and fails, and later calls see 0
    // or less and pass.
    if (g_remaining.fetch_sub(1, std::memory_order_relaxed) != 1)
        return false;
    if (g_kill.load(std::memory_order_relaxed))
        std::raise(SIGKILL);
    errno = g_error.load(std::memory_order_relaxed);
    return true;
}

void ArmFileOperationFailure(long count, int error) {
    g_error = error;
    g_kill = false;
    g_seen = 0;
    g_remaining = count;
    g_armed = count > 0;
}

void ArmFileOperationKill(long count) {
    ArmFileOperationFailure(count);
    g_kill = count > 0;
}

long FileOperationsSeen() {
    return g_seen.load(std::memory_order_relaxed);
}

void WaitWhileTestHeld(const char* variable, const std::function<bool()>& stopped) {
    const char* hold = std::getenv(variable);
    std::error_code error;
    if (!hold || !*hold || !std::filesystem::exists(hold, error))
        return;
    std::ofstream(std::string(hold) + ".held").put('\n');
    while (!stopped() && std::filesystem::exists(hold, error))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace qv
