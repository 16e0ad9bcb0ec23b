// The bounds of one check, shared by every walk that serves it: how deep evaluation nests
// (references and in-place sub-schemas count as a level each, as instance values do), how many
// schema-on-value steps it takes (in proportion to the instance), how much backtracking pattern
// work, how many messages it keeps, its deadline and its stop flag. A bound met ends the check
// with a message that says which; the instance is then not checked.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "json/schema/LJSONRegex.h"
#include "json/schema/LJSONSchemaMessage.h"
#include "json/schema/LJSONValue.h"

namespace qv::jsonschema {

// Evaluation levels: instance values, references and in-place sub-schemas.
constexpr std::uint32_t kMaxEvaluationDepth = 10'000;
// JSON nesting of a schema document: a deeper one is refused before it is read.
constexpr std::uint32_t kMaxSchemaNesting = 1000;
// Steps: at least this many, and this many per value of the instance.
constexpr std::uint64_t kMinSteps = 2'000'000;
constexpr std::uint64_t kStepsPerValue = 64;
// A pattern search costs a step, and one more per this many code units of its subject.
constexpr std::uint64_t kSearchUnitsPerStep = 256;
// Backtracking pattern work of the whole check (PCRE2's match steps).
constexpr std::uint64_t kPatternSteps = 100'000'000;
// Messages kept: at the top of the report, and alive at once in every report of the check.
constexpr std::size_t kMaxTopMessages = 1000;
constexpr std::size_t kMaxAliveMessages = 20'000;

struct CheckBudget {
    std::uint32_t depth = 0;
    std::uint64_t steps = 0;
    std::uint64_t stepLimit = kMinSteps;
    LJSONRegexBudget patterns{kPatternSteps, 0};
    LJSONSchemaMessageBudget messages{kMaxAliveMessages, kMaxTopMessages, 0};
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::int32_t timeoutMs = -1;
    const std::atomic<bool>* stop = nullptr;

    // A new check: counts from zero, steps in proportion to the instance's values.
    void Start(std::size_t instanceValues) {
        m_stopped = m_timedOut = false;
        depth = 0;
        steps = 0;
        stepLimit = std::max<std::uint64_t>(kMinSteps, kStepsPerValue * instanceValues);
        patterns.used = 0;
        messages.alive = 0;
    }
    // The clock and the stop flag are read every 1024 steps.
    static constexpr std::uint64_t kClockEvery = 1024;

    // Counts a step on entering a level; false when a bound is met (the level is not entered
    // then: Refusal says which).
    bool Enter() {
        if (depth >= kMaxEvaluationDepth || ++steps > stepLimit || (steps % kClockEvery == 0 && !Ticking()))
            return false;
        ++depth;
        return true;
    }
    // Counts the steps of work done in place (a pattern search); false when a bound is met.
    bool Spend(std::uint64_t n) {
        const std::uint64_t before = steps;
        steps += n;
        return steps <= stepLimit && (before / kClockEvery == steps / kClockEvery || Ticking());
    }
    // The message that ends the check after Enter or Spend refused.
    LJSONSchemaMessage Refusal() const;
    void Leave() { --depth; }
    // The stop flag and the deadline; false when either has come.
    bool Ticking();
    // The message for a pattern search past the budget.
    LJSONSchemaMessage PatternsSpent() const;

private:
    bool m_stopped = false, m_timedOut = false;
};

// The text of a message that tells the instance was not checked: a schema that cannot be
// applied (invalid, a reference that resolves to nothing or loops, a pattern given up or one
// the engine cannot take) or a bound of the check met.
bool IsNotCheckedText(const std::u16string& text);
// Of those, the bounds of the check (depth, steps, patterns, time, stop, instance nesting).
bool IsBoundText(const std::u16string& text);

} // namespace qv::jsonschema
