// The JSON Schema view's own commands (its context menu; the view takes them through
// LQuorvinView::OnViewCommand).
#pragma once

namespace cmd {
inline constexpr int kGenerateJSONSchemaDocumentation = 33066;
inline constexpr int kSchemaExpandAll = 33077;
inline constexpr int kSchemaCollapseAll = 33078;
// The grid and JSON Schema views' command range.
inline constexpr int kFirstGridViewCommand = 33049;
inline constexpr int kLastGridViewCommand = 33100;
} // namespace cmd
