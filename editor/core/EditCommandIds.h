// The clipboard and undo commands' numbers, as the windows that take them see them.
#pragma once

namespace editcmd {
inline constexpr int kCopy = 57634;
inline constexpr int kCut = 57635;
inline constexpr int kPaste = 57637;
inline constexpr int kSelectAll = 57642;
inline constexpr int kUndo = 57643;
inline constexpr int kRedo = 57644;
} // namespace editcmd
