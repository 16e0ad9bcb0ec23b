// The bound on matching a value against the pattern facets of XML Schema types: the library's
// matcher backtracks without a limit, and a pattern such as "(a+)+b" took hours on 40 characters.
// LBoundedRegularExpression counts the matcher's steps here, per thread. A match past
// kStepLimit steps, or one that runs while the check on this thread is asked to stop or is past
// its deadline, ends with the library's OutOfMemoryException, which every layer of the library
// passes on untouched; Tripped() then says why, and a match given up for its steps has been
// reported as an error at the value's place.
// Not bounded: the values the library matches while it builds a grammar (an enumeration value
// against its base type's pattern, default and fixed values), before the grammar's facets can be
// bounded (PatternFacets.h).
#pragma once

#include <atomic>
#include <chrono>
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
    // One step of the matcher.
    static void Step() {
        State& state = GetState();
        if (++state.steps > kStepLimit || (state.steps & kCheckEvery) == 0)
            CheckLimits(state);
    }

    // Why the last match on this thread was ended, since the innermost scope began.
    static Trip Tripped() { return GetState().trip; }
    // The pattern of the last match given up for its steps on this thread, since the innermost
    // scope began (kept as text: its expression may be gone with the parse that failed).
    static const std::u16string& TrippedPattern() { return GetState().trippedPattern; }
    // The record's text of a match given up for its steps.
    static std::u16string StepLimitText(const std::u16string& pattern);

private:
    static constexpr std::uint64_t kCheckEvery = 4095; // the stop and the clock, every 4096 steps

    struct State {
        std::uint64_t steps = 0;
        const XMLCh* pattern = nullptr;
        Trip trip = Trip::None;
        std::u16string trippedPattern;
        const Scope* scope = nullptr;
    };
    static State& GetState() {
        thread_local State state;
        return state;
    }
    [[noreturn]] static void End(State& state, Trip why);
    static void CheckLimits(State& state);
};
