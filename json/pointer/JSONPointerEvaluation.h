// The XPath Evaluator pane on a JSON document: the expression is a JSON Pointer, located in the
// text; the answer comes as the pane's rows and the place to select.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/xpath/LXPathResult.h"

struct LJSONPointerEvaluation {
    LXPathResults m_rows;
    bool m_located = false;
    // 1-based; 0 when the pointer names the whole document.
    std::uint32_t m_line = 0;
    std::uint32_t m_column = 0;
};

// Locates pointer in text: one Info row "JSON Pointer located at Line %d, Pos %d" (or "JSON
// Pointer located" without a place), or one Error row with the locator's message.
LJSONPointerEvaluation EvaluateJSONPointer(std::u16string_view pointer, std::u16string_view text);
// The row of a pointer located elsewhere (the grid view selects it itself: line and column 0).
void AddJSONPointerRow(bool located, std::uint32_t line, std::uint32_t column, std::u16string_view errorText,
                       LXPathResults& rows);
