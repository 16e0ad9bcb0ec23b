// The document type declaration as it stands in the text: the DOM keeps its internal subset only
// as the parser rebuilt it (entity values with their character references expanded), which is
// not the markup the author wrote and may not even be well-formed when written back.
#pragma once

#include <cstddef>
#include <string_view>

struct LDocumentTypeText {
    std::size_t start = 0;     // the '<' of "<!DOCTYPE"
    std::size_t end = 0;       // just after its closing '>'
    std::size_t tailStart = 0; // what follows the name: external identifier, internal subset
    std::size_t tailEnd = 0;   // up to the closing '>', without the white space before it
};

// Finds the declaration in the prolog of a well-formed text (after the XML declaration,
// comments and processing instructions); false when the prolog has none.
bool FindDocumentTypeText(std::u16string_view text, LDocumentTypeText& found);
