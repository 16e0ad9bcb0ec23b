// The editor's font, kept beside the settings record under "Fonts\StandardScintilla".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The start-up font when none is stored: a Unicode face every Debian desktop has
// (fonts-dejavu-core).
inline constexpr std::u16string_view kDefaultEditorFontName = u"DejaVu Sans";
inline constexpr std::int32_t kDefaultEditorFontSize = 10;

struct LEditorFont {
    std::u16string m_name;   // empty until loaded or given the start-up default
    std::int32_t m_size = 8; // points
    bool m_bold = false;

    bool operator==(const LEditorFont&) const = default;
};

// Start-up: a font without a name becomes the default face, size 10, not bold; a stored font
// stays as it is.
inline void ApplyDefaultEditorFont(LEditorFont& font) {
    if (font.m_name.empty())
        font = {std::u16string(kDefaultEditorFontName), kDefaultEditorFontSize, false};
}
