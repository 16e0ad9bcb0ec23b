// One step of the path from a JSON document's top down to the editor's caret. The editor scans
// backwards from the caret, so steps are stored innermost first and the characters of a scanned
// name last character first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LCaretPathStep {
    // The opening '{' or '[' of the step; 0 or less: none.
    std::int32_t m_bracket = 0;
    // One element per character holding its UTF-8 bytes, the first byte in the lowest byte.
    std::vector<std::uint32_t> m_scannedChars;
    // A name given as text (used when no characters were scanned).
    std::u16string m_nameText;
    // The depth the scan was at after passing the bracket (below 0; -1 for the innermost level).
    std::int32_t m_depth = 0;
};
