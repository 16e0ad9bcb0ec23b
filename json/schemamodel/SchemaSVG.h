// The SVG elements of the schema diagram. Each writer appends one element (or a fixed group)
// to the text being built; numbers are written as decimal integers, colours as their bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/schemamodel/LJSONSchemaNode.h"

struct LSVGColor {
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
};

// The diagram's measures.
constexpr int kSchemaBoxWidth = 280;
constexpr int kSchemaColumnWidth = 320;
constexpr int kSchemaLineHeight = 20;
constexpr int kSchemaKeywordLineHeight = 18;
// Long texts are drawn in pieces of this many characters, one piece a line.
constexpr std::size_t kSchemaTextPiece = 25;

// The number of characters of a text (a surrogate pair is one).
std::size_t CountSchemaTextChars(std::u16string_view text);

// A filled rectangle given by its edges.
void WriteSVGRect(std::u16string& out, int left, int top, int right, int bottom, LSVGColor fill);
// An outlined rectangle given by its edges, dashed or solid.
void WriteSVGFrame(std::u16string& out, int left, int top, int right, int bottom, int strokeWidth,
                   LSVGColor stroke, bool dashed);
void WriteSVGLine(std::u16string& out, int x1, int y1, int x2, int y2, int strokeWidth, LSVGColor stroke);
// The text is escaped ('&', '<', and the '>' of "]]>"); characters XML cannot hold become U+FFFD.
// A font size of 0 or less leaves the size out.
void WriteSVGText(std::u16string& out, int x, int y, std::u16string_view text, int fontSize, LSVGColor fill,
                  bool centred);
// A filled box with a shadow line below and to the right.
void WriteSVGBox(std::u16string& out, int x, int y, int width, int height, LSVGColor fill);
// The seven type cells in two rows, the node's types marked.
void WriteSVGTypeGrid(std::u16string& out, int x, int y, std::uint32_t typeBits);
void WriteSVGTypeCell(std::u16string& out, int x, int y, std::uint32_t typeBits, std::uint32_t bit);
// One line per piece of each keyword's value, the name beside the first.
void WriteSVGKeywords(std::u16string& out, int x, int y, int width, int lineHeight,
                      const LJSONSchemaNode::KeywordMap& keywords);
