// Every command number the program hands out, read from the one list (grid/core/CommandNumbers.def,
// which grid/core/CommandIds.h turns into the cmd::k... constants): the compiler refuses a list out
// of order, one where two numbers or ranges meet or where their window ids (CommandWindowId) would
// meet or leave their bounds, and a span whose bounds do not gather exactly the lines between them.
#pragma once

#include <span>

#include "app/core/AppCommands.h"
#include "grid/core/CommandIds.h"

// One number (first == last), or a range handed out whole (one command per item).
struct LCommandNumbers {
    int first;
    int last;
};

// A line of the list as written: numbers handed out, or a span's bound.
enum class LCommandLineKind { Numbers, SpanBegins, SpanEnds };
struct LCommandLine {
    LCommandLineKind kind;
    LCommandNumbers numbers;
};

namespace commandnumbers {

constexpr LCommandNumbers One(int number) {
    return {number, number};
}

// In order, apart, and apart as window ids, which run from 1 to 32766 clear of the toolkit's
// own (4999-5999).
constexpr bool Apart(std::span<const LCommandNumbers> list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].first > list[i].last || (i > 0 && list[i - 1].last >= list[i].first))
            return false;
        const int low = CommandWindowId(list[i].first);
        const int high = CommandWindowId(list[i].last);
        if (low < 1 || high > 32766 || (low <= 5999 && high >= 4999))
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (CommandWindowId(list[j].first) <= CommandWindowId(list[i].last) &&
                CommandWindowId(list[i].first) <= CommandWindowId(list[j].last))
                return false;
    }
    return true;
}

inline constexpr LCommandNumbers kList[] = {
#define QV_COMMAND(ns, name, number) One(ns::name),
#define QV_COMMAND_RANGE(ns, firstName, lastName, first, last) {ns::firstName, ns::lastName},
#define QV_COMMAND_SPAN_BEGIN(ns, name, number)
#define QV_COMMAND_SPAN_END(ns, name, number)
#include "grid/core/CommandNumbers.def"
#undef QV_COMMAND
#undef QV_COMMAND_RANGE
#undef QV_COMMAND_SPAN_BEGIN
#undef QV_COMMAND_SPAN_END
};
static_assert(Apart(kList), "two command numbers meet: take one free in the list");

// Each span begins before it ends, nests in no other, and holds the numbers of the lines between
// its bounds and no others: a window that takes its whole span takes only its own commands.
constexpr bool SpansGather(std::span<const LCommandLine> lines) {
    bool open = false;
    int begin = 0;
    int low = 0; // the next line starts above it: the last number before, or a span's end
    for (const LCommandLine& line : lines) {
        const LCommandNumbers& numbers = line.numbers;
        switch (line.kind) {
        case LCommandLineKind::SpanBegins:
            if (open || numbers.first <= low)
                return false;
            open = true;
            begin = numbers.first;
            low = begin - 1;
            break;
        case LCommandLineKind::SpanEnds:
            if (!open || numbers.first < begin || numbers.first < low)
                return false;
            open = false;
            low = numbers.first;
            break;
        case LCommandLineKind::Numbers:
            if (numbers.first <= low)
                return false;
            low = numbers.last;
            break;
        }
    }
    return !open;
}

inline constexpr LCommandLine kLines[] = {
#define QV_COMMAND(ns, name, number) {LCommandLineKind::Numbers, One(ns::name)},
#define QV_COMMAND_RANGE(ns, firstName, lastName, first, last)                                               \
    {LCommandLineKind::Numbers, {ns::firstName, ns::lastName}},
#define QV_COMMAND_SPAN_BEGIN(ns, name, number) {LCommandLineKind::SpanBegins, One(ns::name)},
#define QV_COMMAND_SPAN_END(ns, name, number) {LCommandLineKind::SpanEnds, One(ns::name)},
#include "grid/core/CommandNumbers.def"
#undef QV_COMMAND
#undef QV_COMMAND_RANGE
#undef QV_COMMAND_SPAN_BEGIN
#undef QV_COMMAND_SPAN_END
};
static_assert(SpansGather(kLines),
              "a span of command numbers does not gather exactly the lines between its bounds");

} // namespace commandnumbers

// Whether the list hands out this number.
constexpr bool IsHandedOutCommandNumber(int number) {
    for (const LCommandNumbers& numbers : commandnumbers::kList)
        if (number >= numbers.first && number <= numbers.last)
            return true;
    return false;
}
