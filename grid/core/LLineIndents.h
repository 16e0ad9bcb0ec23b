// The indent (blanks and tabs) that begins the line holding a place of a text: where the grid
// layouts write a box anew, it takes the indent of the line its source stood on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LLineIndents {
public:
    // text must outlive this object.
    explicit LLineIndents(std::u16string_view text) : m_text(text) {}

    std::u16string At(std::uint32_t pos);

private:
    std::u16string_view m_text;
    std::vector<std::uint32_t> m_lineFeeds; // made when first needed
    bool m_lineFeedsMade = false;
};
