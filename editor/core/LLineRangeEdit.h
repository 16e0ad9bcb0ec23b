// Typed edits that stand for a range of a file's lines and are not a document's own text: the
// buffer of a large-file view in edit mode. They are kept when the session ends on a signal and
// put back into edit mode at the next start while the file is as it was.
#pragma once

#include <cstdint>
#include <string>

#include "engine/util/LFileStamp.h"

struct LLineRangeEdit {
    std::uint64_t firstLine = 0;  // 0-based
    std::uint64_t lineCount = 0;  // the file's lines the text stands for
    std::uint64_t byteOffset = 0; // where those lines lie in the file
    std::uint64_t byteLength = 0;
    std::uint32_t codePage = 0; // the text's code page in the file
    LFileStamp fileStamp;       // the file when edit mode began
    std::u16string text;        // the buffer, line ends as typed
};
