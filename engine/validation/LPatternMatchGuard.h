// The bound on matching values against the pattern facets of XML Schema types with the library's
// own matcher, which backtracks without a limit ("(a+)+b" took hours on 40 characters); most
// patterns never reach it (XSDPatternMatcher.h). LBoundedRegularExpression counts the matcher's
// steps here, per thread: within a check's scope the count runs over all the matches of the
// document and of its schemas' reading, outside one per match. A count past
// kStepLimit steps, or one that runs while the check on this thread is asked to stop or is past
// its deadline, ends with the library's OutOfMemoryException, which every layer of the library
// passes on untouched; Tripped() then says why, and a match given up for its steps has been
// reported as an error at the value's place.
// A pattern that the library's matcher cannot take at all (GiveUp) ends the same way, with its
// reason in the record. The matcher also recurses once per character and level of the pattern's
// nesting: a step taken deeper in the thread's stack than kStackReserve from its end ends the
// match the same way (the depth bound scales with the value and the nesting by measuring both at
// once).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class Locator;
class XMLErrorReporter;
XERCES_CPP_NAMESPACE_END

class LPatternMatchGuard {
public:
    // Far beyond what a value of several megabytes needs with a pattern that does not backtrack
    // (a few steps a character), and reached within a second or two by one that does.
    static constexpr std::uint64_t kStepLimit = 100'000'000;
    // The part of the thread's stack kept for the record, the unwinding and the caller's frames;
    // at least this, and an eighth of a larger stack.
    static constexpr std::size_t kStackReserve = 256 * 1024;
    // The record of a match given up, with the pattern and the limit.
    static constexpr const char16_t* kMessagePrefix = u"Matching a value against the pattern \"";

    enum class Trip { None, Steps, Stopped, TimedOut };

    // The check running on this thread, for its duration: its stop flag and deadline (either may
    // be null) end a match too, and a match given up for its steps is reported through reporter
    // at the place of locator (both may be null). Clears the last trip. Scopes nest.
    class Scope {
    public:
        Scope(const std::atomic<bool>* stop, const std::chrono::steady_clock::time_point* deadline,
              xercesc::XMLErrorReporter* reporter = nullptr, const xercesc::Locator* locator = nullptr);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const Scope* m_outer;
        friend class LPatternMatchGuard;
        const std::atomic<bool>* m_stop;
        bool m_hasDeadline;
        std::chrono::steady_clock::time_point m_deadline;
        xercesc::XMLErrorReporter* m_reporter;
        const xercesc::Locator* m_locator;
    };

    // A match of pattern begins on this thread.
    static void StartMatch(const XMLCh* pattern);
    // Ends the match of pattern now, as one past the bound, with reason in the record.
    [[noreturn]] static void GiveUp(const XMLCh* pattern, const std::u16string& reason);
    // Ends the check now as GiveUp does, with text (ending with kNotComparedWholeEnding) the record:
    // a value holds a number the library would read wrapped around.
    [[noreturn]] static void Refuse(const std::u16string& text);
    static constexpr const char16_t* kNotComparedWholeEnding =
        u", more than the validator compares whole: the document is not checked";
    // One step of the matcher.
    static void Step() {
        Thread& thread = GetThread();
        State& state = *thread.state;
        if (++state.steps > kStepLimit || (state.steps & kCheckEvery) == 0 ||
            reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < thread.stackFloor)
            CheckLimits(state);
    }

    // A match RE2 made of a value of length characters against pattern, counted within a check:
    // a step for every 16 characters, and kFailedMatchSteps more where it failed (the library
    // then makes and catches an exception, some microseconds: a value of a union of thousands of
    // member types fails that many matches). Past the check's count it ends as a step past it.
    static constexpr std::uint64_t kFailedMatchSteps = 256;
    static void CountMatch(const XMLCh* pattern, std::size_t length, bool matched);

    // The stack this thread has left above the bound (none where it is not known).
    static std::size_t StackLeft() {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        const std::uintptr_t floor = GetThread().stackFloor;
        return floor && here > floor ? here - floor : 0;
    }
    // Adds the estimated steps of building and checking a content model to the check's count
    // (outside a scope, to nothing) and returns the count.
    static std::uint64_t AddModelSteps(std::uint64_t steps);
    // Changes when a scope begins: what a check counts beside its steps starts afresh.
    static std::uint64_t ScopeNumber() { return GetState().scopes; }
    // Whether the caller stands deeper in this thread's stack than the bound (never where the
    // stack is not known): the schema reader's recursions stop there too (LBudgetMemoryManager).
    static bool PastStackFloor() {
        const std::uintptr_t floor = GetThread().stackFloor;
        return floor && reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < floor;
    }
    // What this thread's stack holds above the bound, in bytes (0 where it is not known).
    static std::size_t UsableStack() { return GetThread().usable; }
    // The stack a deep match runs on (OnLargeStack); only the pages it reaches are used.
    static constexpr std::size_t kLargeStackBytes = 256u * 1024u * 1024u;
    // Runs match on a thread of its own with kLargeStackBytes of stack, counted and bounded as on
    // this thread (its count, scope and record); what match throws passes on here.
    static bool OnLargeStack(bool (*match)(void*), void* context);

    // Why the last match on this thread was ended, since the innermost scope began.
    static Trip Tripped() { return GetState().trip; }
    // The record's text of a match given up for its steps.
    static std::u16string StepLimitText(const std::u16string& pattern);
    // The record's text of a match given up for reason.
    static std::u16string GiveUpText(const std::u16string& pattern, const std::u16string& reason);
    // The record's text of the last match given up on this thread, since the innermost scope.
    static const std::u16string& TrippedText() { return GetState().trippedText; }

private:
    static constexpr std::uint64_t kCheckEvery = 4095; // the stop and the clock, every 4096 steps

    struct State {
        std::uint64_t steps = 0;
        std::uint64_t modelSteps = 0;
        std::uint64_t scopes = 0; // scopes begun on this thread
        const XMLCh* pattern = nullptr;
        Trip trip = Trip::None;
        std::u16string trippedPattern;
        std::u16string trippedText;
        const Scope* scope = nullptr;
    };
    struct Thread {
        Thread();
        State own;
        State* state = &own; // another thread's, while this one matches for it
        // The lowest address a step may stand at on this thread (the stack grows down).
        std::uintptr_t stackFloor = 0;
        std::size_t usable = 0;
    };
    static Thread& GetThread() {
        thread_local Thread thread;
        return thread;
    }
    static State& GetState() { return *GetThread().state; }
    [[noreturn]] static void End(State& state, Trip why, const std::u16string* reason = nullptr);
    static void CheckLimits(State& state);
};
