// The command numbers as constants (namespace cmd; the grid view's own in gridcmd), defined from
// the one list, grid/core/CommandNumbers.def. On the grid floor so that every feature's core can
// name them.
#pragma once

#define QV_COMMAND(ns, name, number)                                                                         \
    namespace ns {                                                                                           \
    inline constexpr int name = number;                                                                      \
    }
#define QV_COMMAND_RANGE(ns, firstName, lastName, first, last)                                               \
    namespace ns {                                                                                           \
    inline constexpr int firstName = first;                                                                  \
    inline constexpr int lastName = last;                                                                    \
    }
#define QV_COMMAND_SPAN_BEGIN(ns, name, number) QV_COMMAND(ns, name, number)
#define QV_COMMAND_SPAN_END(ns, name, number) QV_COMMAND(ns, name, number)
#include "grid/core/CommandNumbers.def"
#undef QV_COMMAND
#undef QV_COMMAND_RANGE
#undef QV_COMMAND_SPAN_BEGIN
#undef QV_COMMAND_SPAN_END
