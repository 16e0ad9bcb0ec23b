/*
 * Counts the library matcher's steps per thread and ends a match by throwing OutOfMemoryException.
 * Each thread's Thread record measures its own stack once. A Scope installs a check's stop flag,
 * deadline and reporter and clears the last trip. Step and CountMatch feed the count into
 * CheckLimits, which calls End for the first limit it finds. End records why, reports a step
 * failure through the scope's reporter, zeroes the count and throws. OnLargeStack lets another
 * thread count into the caller's State.
 */
#include "engine/validation/LPatternMatchGuard.h"

#include <pthread.h>

#include <algorithm>
#include <exception>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "engine/xml/ParseRefusal.h"
#include "engine/xml/XercesMessages.h"
#include "platform/LargeStack.h"

using namespace xercesc;

// When the attributes or the stack cannot be read, stackFloor and usable stay 0 and every stack
// check is skipped.
LPatternMatchGuard::Thread::Thread() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void* low = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0 && low && size > 0) {
        // Example: an 8 MiB stack gives max(256 KiB, 1 MiB) = 1 MiB, so the floor sits 1 MiB above
        // the stack's low end. A stack no larger than the reserve keeps its lower half instead.
        const std::size_t reserve = std::max(kStackReserve, size / 8);
        if (reserve < size)
            stackFloor = reinterpret_cast<std::uintptr_t>(low) + reserve;
        else
            stackFloor = reinterpret_cast<std::uintptr_t>(low) + size / 2;
        // Measured from the floor up to the stack's top end, low + size.
        usable = reinterpret_cast<std::uintptr_t>(low) + size - stackFloor;
    }
    pthread_attr_destroy(&attr);
}

LPatternMatchGuard::Scope::Scope(const std::atomic<bool>* stop,
                                 const std::chrono::steady_clock::time_point* deadline,
                                 XMLErrorReporter* reporter, const Locator* locator)
    : m_outer(GetState().scope), m_stop(stop), m_hasDeadline(deadline != nullptr),
      m_deadline(deadline ? *deadline : std::chrono::steady_clock::time_point()), m_reporter(reporter),
      m_locator(locator) {
    // m_outer has already captured the previous scope, so the destructor can put it back. The
    // counters and record start afresh for this scope.
    State& state = GetState();
    state.scope = this;
    state.trip = Trip::None;
    state.trippedPattern.clear();
    state.trippedText.clear();
    state.steps = 0;
    state.modelSteps = 0;
    ++state.scopes;
}

std::uint64_t LPatternMatchGuard::AddModelSteps(std::uint64_t steps) {
    State& state = GetState();
    if (!state.scope)
        return steps;
    // Saturates instead of wrapping: a count near UINT64_MAX stays at UINT64_MAX.
    state.modelSteps = state.modelSteps > UINT64_MAX - steps ? UINT64_MAX : state.modelSteps + steps;
    return state.modelSteps;
}

void LPatternMatchGuard::CountMatch(const XMLCh* pattern, std::size_t length, bool matched) {
    State& state = GetState();
    if (!state.scope)
        return;
    const std::uint64_t before = state.steps;
    // Example: a failed match of a 100-character value adds 1 + 6 + 256 = 263 steps.
    state.steps += 1 + length / 16 + (matched ? 0 : kFailedMatchSteps);
    if (state.steps > kStepLimit) {
        static const std::u16string kTooMany = FormatXercesMessage(
            u"the document's values took more than %s steps of pattern matching (a value of a union is "
            u"tried against the patterns of its member types in turn, each try counted): the document is "
            u"not checked",
            {DecimalText(static_cast<long long>(kStepLimit))});
        state.pattern = pattern;
        End(state, Trip::Steps, &kTooMany);
    }
    // This call adds many steps at once and can jump over the exact multiple of 4096 that Step
    // tests for. Checking whether the bits above kCheckEvery changed catches every crossing.
    if ((before & ~kCheckEvery) != (state.steps & ~kCheckEvery))
        CheckLimits(state);
}

LPatternMatchGuard::Scope::~Scope() {
    // Only the scope pointer is restored; the trip, count and record stay as this scope left them.
    GetState().scope = m_outer;
}

void LPatternMatchGuard::StartMatch(const XMLCh* pattern) {
    State& state = GetState();
    // Within a check the count runs on: many values of a document share one bound.
    if (!state.scope)
        state.steps = 0;
    state.pattern = pattern;
}

void LPatternMatchGuard::GiveUp(const XMLCh* pattern, const std::u16string& reason) {
    State& state = GetState();
    state.pattern = pattern;
    End(state, Trip::Steps, &reason);
}

void LPatternMatchGuard::Refuse(const std::u16string& text) {
    State& state = GetState();
    state.trip = Trip::Steps;
    // The trip is set before anything that can throw. Any failure while building or reporting the
    // record is swallowed, so the OutOfMemoryException is always the exception that leaves.
    try {
        state.trippedPattern.clear();
        state.trippedText = text;
        if (state.scope && state.scope->m_reporter)
            ReportRefusal(state.scope->m_reporter, state.scope->m_locator, state.trippedText.c_str());
    } catch (...) {
    }
    throw OutOfMemoryException();
}

std::u16string LPatternMatchGuard::GiveUpText(const std::u16string& pattern, const std::u16string& reason) {
    return FormatXercesMessage(std::u16string(kMessagePrefix) + u"%s\" was given up: %s", {pattern, reason});
}

std::u16string LPatternMatchGuard::StepLimitText(const std::u16string& pattern) {
    return FormatXercesMessage(std::u16string(kMessagePrefix) +
                                   u"%s\" took more than %s steps: the matching was given up",
                               {pattern, DecimalText(static_cast<long long>(kStepLimit))});
}

void LPatternMatchGuard::End(State& state, Trip why, const std::u16string* reason) {
    state.trip = why;
    if (why == Trip::Steps) {
        // The error handler may end the parse itself (its records full): the match ends either way.
        try {
            state.trippedPattern = state.pattern ? state.pattern : u"";
            state.trippedText =
                reason ? GiveUpText(state.trippedPattern, *reason) : StepLimitText(state.trippedPattern);
            if (state.scope && state.scope->m_reporter)
                ReportRefusal(state.scope->m_reporter, state.scope->m_locator, state.trippedText.c_str());
        } catch (...) {
        }
    }
    // Zeroed so a later match on this thread, or a later scope, does not start already past the
    // bound.
    state.steps = 0;
    throw OutOfMemoryException();
}

void LPatternMatchGuard::CheckLimits(State& state) {
    // A match that ends while the library unwinds an exception would end the process.
    if (std::uncaught_exceptions() > 0)
        return;
    if (state.steps > kStepLimit)
        End(state, Trip::Steps);
    // stackFloor is 0 where the stack is unknown, so this never fires there.
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < GetThread().stackFloor) {
        static const std::u16string kTooDeep =
            u"the library's matcher goes one level deeper for each character of the value and each "
            u"level of the pattern's nesting, and this value would take it past the stack it may use";
        End(state, Trip::Steps, &kTooDeep);
    }
    const Scope* scope = state.scope;
    if (!scope)
        return;
    // The stop flag is looked at before the deadline, so a check with both set reports Stopped.
    if (scope->m_stop && scope->m_stop->load(std::memory_order_relaxed))
        End(state, Trip::Stopped);
    if (scope->m_hasDeadline && std::chrono::steady_clock::now() >= scope->m_deadline)
        End(state, Trip::TimedOut);
}

bool LPatternMatchGuard::OnLargeStack(bool (*match)(void*), void* context) {
    // Taken on the calling thread, before the switch.
    State* caller = &GetState();
    bool result = false;
    qv::RunWithLargeStack(
        [&] {
            // On the large-stack thread, GetThread returns that thread's own record. Only its
            // state pointer is redirected, so steps count into the caller's count, scope and
            // record. The stack floor stays that thread's own.
            Thread& thread = GetThread();
            State* own = thread.state;
            thread.state = caller;
            struct Restore {
                Thread& thread;
                State* state;
                // Puts the record's own State back even when match throws.
                ~Restore() { thread.state = state; }
            } restore{thread, own};
            result = match(context);
        },
        kLargeStackBytes);
    return result;
}
