// JSON to XML in one pass: an element for every member and every array item, as the parser
// reports them (LJSON_ANTLR_InterfaceImpl in text mode).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LMemChunkBuffer;
class LJSONTextWriter;

// Member names that are no XML names, renamed in the output: each distinct renaming once.
struct JSONNameRenames {
    struct Rename {
        std::u16string original; // as written in the JSON, escapes included
        std::u16string written;
        bool suffixed = false; // the plain form names another member of its object
    };
    static constexpr std::size_t kShown = 20;
    std::vector<Rename> shown; // the first kShown
    std::uint64_t count = 0;   // every distinct renaming
    bool countIsLowerBound = false;

    bool Empty() const { return count == 0; }
    // One sentence per shown renaming, then one that counts the others.
    std::vector<std::u16string> Messages() const;
};

// Converts the text, or the file at the path when the text is empty, appending UTF-16 XML to the
// output. False on a syntax error, a character the lexer could not read, an unreadable file (or
// one with bytes that form no character: errorText, when given, says why) or an output that
// could not be stored; what was converted stays in the output.
// A member whose name is no XML name is written under MakeValidXMLName's name; where that name
// is another member's of the same object (or another renamed one's), it takes the first of
// "_2", "_3", ... that no member of the object has, so no two members meet under one element
// name. renames, when given, receive what was renamed.
bool ConvertJSONToXML(std::u16string_view text, std::u16string_view path, LMemChunkBuffer& output,
                      std::u16string* errorText = nullptr, JSONNameRenames* renames = nullptr);

// The text when it is an XML name; "tag" for the empty text; else the text with the characters
// dropped that cannot stand where they are ("tag_" in front when nothing is left).
std::u16string MakeValidXMLName(std::u16string_view text);
// Keeps each character that leaves the result a valid name when appended.
std::u16string FilterXMLNameChars(std::u16string_view text);
std::u16string StartTag(std::u16string_view name);
std::u16string EndTag(std::u16string_view name);

// Writes the body of a JSON string (without its quotes, escapes as written) as XML character
// data: its characters and \" by LXMLEscape::JSONStringText (markup characters and quotes as
// entities, tab, line feed and carriage return as references), \uXXXX escapes (a surrogate pair
// as one) as character references. A character that XML 1.0 does not allow becomes U+FFFD.
// Other escapes stay as written.
void WriteXMLEscapedJSONString(std::u16string_view body, LJSONTextWriter& out);
