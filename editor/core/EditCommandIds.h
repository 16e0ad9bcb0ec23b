// The clipboard and undo commands' numbers, as the windows that take them see them.
#pragma once

#include "grid/core/CommandIds.h"

namespace editcmd {
inline constexpr int kCopy = cmd::kEditCopy;
inline constexpr int kCut = cmd::kEditCut;
inline constexpr int kPaste = cmd::kEditPaste;
inline constexpr int kSelectAll = cmd::kEditSelectAll;
inline constexpr int kUndo = cmd::kEditUndo;
inline constexpr int kRedo = cmd::kEditRedo;
} // namespace editcmd
