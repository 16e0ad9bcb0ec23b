// The rows of one XPath or JSON Pointer evaluation, as the XPath Evaluator pane lists them, and
// the rules of the list that shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class LXPathResultKind : std::int32_t { Node = 0, Value = 1, Function = 2, Error = 3, Info = 4 };

struct LXPathResult {
    LXPathResultKind m_kind = LXPathResultKind::Info;
    std::u16string m_value;     // the Value column
    std::u16string m_errorType; // an Error row's error code ("XPST0003"), else empty
    std::u16string m_xpath;     // a Node row's location path, to go to the node; else empty
};

struct LXPathResults {
    std::vector<LXPathResult> m_rows;
    // The document the rows were computed on, by the serial number its owner gave it (0: none):
    // a row outlives nothing it could point into.
    std::uint64_t m_documentSerial = 0;
    // Reading stopped at the item cap: more items may have followed.
    bool m_capped = false;

    void Add(LXPathResultKind kind, std::u16string value, std::u16string errorType = {},
             std::u16string xpath = {}) {
        m_rows.push_back({kind, std::move(value), std::move(errorType), std::move(xpath)});
    }
};

// At most this many items of a result are read: one more than the list shows after the
// context row, so that it can tell the rest was left out.
inline constexpr std::int32_t kXPathItemCap = 8002;
// Values are cut to this many UTF-16 code units and "..." added.
inline constexpr std::size_t kXPathValueLimit = 1000;
// The list shows at most this many rows, and the message below when there were more.
inline constexpr std::size_t kXPathRowsShown = 8001;
inline constexpr std::u16string_view kXPathTooManyRowsMessage =
    u"Reached maximal number of XPath results that can be displayed!";

// "Node", "Value", "Function", "Error" or "Info".
std::u16string_view XPathResultKindWord(LXPathResultKind kind);
// The row's image in the list: 0 node, 1 value or function, 2 error, -1 none (info).
int XPathResultImage(LXPathResultKind kind);
// How many of rowCount rows the list shows; tooMany when it leaves some out.
std::size_t XPathRowsShown(std::size_t rowCount, bool& tooMany);
// A value longer than the limit: its first kXPathValueLimit code units (a surrogate pair is
// never split) and "...".
std::u16string CutXPathValue(std::u16string value);
// An error message up to " [err:" or "[err:" when that marker comes after its first character.
std::u16string XPathErrorText(std::u16string message);
