/*
 * Turns UTF-16 JSON text into an LJSONDocument in two passes. A scan first refuses text nested
 * beyond kJSONMaxNesting and counts commas, colons, containers and string units to size the
 * builder's pools. The JSON parser then runs and feeds an LJSONValueBuilder. A failure in either
 * pass returns null with the message and, when asked, the line and column.
 */
#include <string>

#include "json/parser/JSONParser.h"
#include "json/schema/LJSONValueBuilder.h"

namespace {

// The parser refuses documents nested deeper than this itself; the scan finds them before the
// parse, with the parser's message.
constexpr std::uint32_t kMaxNesting = kJSONMaxNesting;

// Also counts what the tree will hold, so that its pools are allocated once.
bool NestingWithinLimit(std::u16string_view text, std::uint32_t& line, std::int32_t& column,
                        LJSONValueSizes& sizes) {
    // Quotes switch on a string state in which commas, colons, brackets and newlines are not
    // counted. A backslash skips the unit after it, so \" does not end the string.
    std::uint32_t depth = 0;
    std::size_t commas = 0, colons = 0, containers = 0, stringUnits = 0;
    bool inString = false;
    line = 1;
    std::size_t lineStart = 0;
    const char16_t* data = text.data();
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        char16_t c = data[i];
        if (inString) {
            // Runs of plain string content in one tight loop.
            std::size_t run = i;
            while (run < size && data[run] != u'"' && data[run] != u'\\')
                ++run;
            stringUnits += run - i;
            i = run;
            if (i >= size)
                break;
            if (data[i] == u'\\')
                ++i;
            else
                inString = false;
            continue;
        }
        switch (c) {
        case u'"':
            inString = true;
            break;
        case u'\n':
            ++line;
            lineStart = i + 1;
            break;
        case u',':
            ++commas;
            break;
        case u':':
            ++colons;
            break;
        case u'[':
        case u'{':
            ++containers;
            if (++depth > kMaxNesting) {
                // The column is 1-based in UTF-16 units from the last newline: a { at index 7
                // after a newline at index 2 gives column 5.
                column = static_cast<std::int32_t>(i - lineStart + 1);
                return false;
            }
            break;
        case u']':
        case u'}':
            // A close at depth 0 is left for the parser to report.
            if (depth)
                --depth;
            break;
        default:
            break;
        }
    }
    // Every value but the root either follows a comma or is the first entry of a container, so
    // nodes number at most commas + containers + 1. [1,2,{"a":3}] has 2 commas and 2 containers,
    // giving 5, its exact node count. Colons bound the members, and 16 extra chars are slack.
    sizes.nodes = commas + containers + 1;
    sizes.members = colons;
    sizes.items = commas + containers + 1;
    sizes.chars = stringUnits + 16;
    return true;
}

// With keptText, the text is moved into the document first and parsed there.
std::unique_ptr<LJSONDocument> ParseDocument(std::u16string_view text, std::u16string* keptText,
                                             std::u16string& errorText, std::uint32_t* errorLine,
                                             std::int32_t* errorColumn) {
    std::uint32_t line = 0;
    std::int32_t column = 0;
    LJSONValueSizes sizes;
    if (!NestingWithinLimit(text, line, column, sizes)) {
        std::string limit = std::to_string(kMaxNesting), l = std::to_string(line), c = std::to_string(column);
        errorText = u"Nesting depth exceeds the maximum of " + std::u16string(limit.begin(), limit.end()) +
                    u" levels at line " + std::u16string(l.begin(), l.end()) + u", column " +
                    std::u16string(c.begin(), c.end());
        if (errorLine)
            *errorLine = line;
        if (errorColumn)
            *errorColumn = column;
        return nullptr;
    }
    // Plain strings will be read from the kept text, so m_chars only needs room for the escaped
    // ones.
    if (keptText)
        sizes.chars = 16; // only strings with escapes are copied
    LJSONValueBuilder builder(sizes);
    if (keptText)
        builder.KeepStringsInSource(*keptText);
    // After KeepStringsInSource the text has been moved into the document, so the parse must read
    // SourceText(); DecodeString measures its in-source offsets against that buffer.
    bool ran =
        RunJSONParser(keptText ? std::u16string_view(builder.SourceText()) : text, builder, true, true);
    auto doc = builder.TakeDocument();
    // With no document and no recorded error, the parse either saw no value or could not start;
    // the line and column are then the builder's initial 0. On success errorText is left
    // untouched.
    if (!doc) {
        if (builder.HasError())
            errorText = builder.GetErrorText();
        else
            errorText = ran ? u"No JSON value" : u"The JSON parser could not be set up";
        if (errorLine)
            *errorLine = builder.GetErrorLine();
        if (errorColumn)
            *errorColumn = builder.GetErrorColumn();
    }
    return doc;
}

} // namespace

std::unique_ptr<LJSONDocument> ParseJSONValueDocument(std::u16string_view text, std::u16string& errorText,
                                                      std::uint32_t* errorLine, std::int32_t* errorColumn) {
    return ParseDocument(text, nullptr, errorText, errorLine, errorColumn);
}

std::unique_ptr<LJSONDocument> ParseJSONValueDocumentKeepingText(std::u16string&& text,
                                                                 std::u16string& errorText,
                                                                 std::uint32_t* errorLine,
                                                                 std::int32_t* errorColumn) {
    // The view of text is used only by the scan, which runs before ParseDocument moves text into
    // the builder.
    return ParseDocument(text, &text, errorText, errorLine, errorColumn);
}
