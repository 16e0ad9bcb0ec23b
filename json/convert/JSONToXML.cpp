#include "json/convert/JSONToXML.h"
#include "engine/xml/LNestingDepthGuard.h"
#include "platform/AsciiText.h"
#include "platform/MessageTemplate.h"
#include "platform/Utf.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <xercesc/util/XMLChar.hpp>

#include "engine/xml/XMLEscape.h"
#include "json/convert/JSONInputText.h"
#include "json/convert/LJSON_ANTLR_InterfaceImpl.h"
#include "json/format/LJSONTextWriter.h"
#include "json/parser/JSONParser.h"

namespace {

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The characters that an XML 1.0 document may hold, as text or as a reference.
bool IsXML10Char(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}
// The value of the four hex digits after "\u" at body[i], or -1.
int ReadUnicodeEscape(std::u16string_view body, std::size_t i) {
    if (i + 6 > body.size() || body[i] != u'\\' || body[i + 1] != u'u') {
        return -1;
    }
    int value = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        int h = qv::HexDigitValue(body[k]);
        if (h < 0) {
            return -1;
        }
        value = value * 16 + h;
    }
    return value;
}

constexpr char16_t kReplacement = 0xFFFD;

bool IsXMLName(std::u16string_view text) {
    return !text.empty() && xercesc::XMLChar1_0::isValidName(text.data(), text.size());
}

} // namespace

// The JSON escapes are read here (a \u escape's digits kept as written); the characters between
// them, and the quotation mark of \", go through the shared escaper.
void WriteXMLEscapedJSONString(std::u16string_view body, LJSONTextWriter& out) {
    auto escaped = [&out](std::u16string_view text) {
        if (!text.empty())
            out.PutAppended(
                [text](std::u16string& stage) { AppendEscapedXML(stage, text, LXMLEscape::JSONStringText); });
    };
    const std::size_t n = body.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t stop = std::min(body.find_first_of(u"\\\"", i), n);
        escaped(body.substr(i, stop - i));
        i = stop;
        if (i == n)
            break;
        if (body[i] == u'"' || i + 1 == n) {
            // A quotation mark the lexer never leaves in a string, or a reverse solidus at its end:
            // as written.
            out.Put(body[i]);
            ++i;
            continue;
        }
        const char16_t e = body[i + 1];
        if (e == u'"') {
            escaped(u"\"");
            i += 2;
            continue;
        }
        if (e != u'u') {
            // \\ \/ \b \f \n \r \t stay as written; taking both characters keeps an escaped
            // reverse solidus from starting an escape of its own.
            out.Put(body.substr(i, 2));
            i += 2;
            continue;
        }
        const int value = ReadUnicodeEscape(body, i);
        if (value < 0) {
            out.Put(body[i]);
            ++i;
            continue;
        }
        char32_t code = static_cast<char32_t>(value);
        std::size_t used = 6;
        if (IsHighSurrogate(code)) {
            const int low = ReadUnicodeEscape(body, i + 6);
            if (low >= 0 && IsLowSurrogate(static_cast<char32_t>(low))) {
                code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
                used = 12;
            }
        }
        if (!IsXML10Char(code)) {
            out.Put(kReplacement);
        } else if (used == 6) {
            // The digits as written.
            out.Put(u"&#x");
            out.Put(body.substr(i + 2, 4));
            out.Put(u';');
        } else {
            out.PutAppended([code](std::u16string& stage) { AppendXMLCharReference(stage, code, true, 4); });
        }
        i += used;
    }
}

std::u16string FilterXMLNameChars(std::u16string_view text) {
    using xercesc::XMLChar1_0;
    std::u16string result;
    for (std::size_t i = 0; i < text.size();) {
        char16_t c = text[i];
        char16_t c2 = 0;
        std::size_t units = 1;
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            c2 = text[i + 1];
            units = 2;
        }
        // A name is a start character followed by name characters: appending keeps the result
        // a name exactly when the character may stand at its place.
        bool fits = result.empty() ? XMLChar1_0::isFirstNameChar(c, c2) : XMLChar1_0::isNameChar(c, c2);
        if (fits && (c2 != 0 || !IsHighSurrogate(c)) && !IsLowSurrogate(c)) {
            result.append(text.substr(i, units));
        }
        i += units;
    }
    return result;
}

std::u16string MakeValidXMLName(std::u16string_view text) {
    if (IsXMLName(text)) {
        return std::u16string(text);
    }
    if (text.empty()) {
        return u"tag";
    }
    std::u16string name = FilterXMLNameChars(text);
    if (name.empty()) {
        std::u16string prefixed = u"tag_";
        prefixed.append(text);
        name = FilterXMLNameChars(prefixed);
    }
    return name;
}

std::u16string StartTag(std::u16string_view name) {
    return u"<" + MakeValidXMLName(name) + u">";
}

std::u16string EndTag(std::u16string_view name) {
    return u"</" + MakeValidXMLName(name) + u">";
}

namespace {

// A name in a message: its first characters when it is long.
std::u16string Shown(std::u16string_view name) {
    constexpr std::size_t kLength = 100;
    if (name.size() <= kLength)
        return std::u16string(name);
    std::size_t cut = kLength;
    if (IsLowSurrogate(name[cut]))
        --cut;
    return std::u16string(name.substr(0, cut)) + u"...";
}

} // namespace

std::vector<std::u16string> JSONNameRenames::Messages() const {
    std::vector<std::u16string> messages;
    for (const Rename& rename : shown) {
        std::u16string text = u"The member name \"" + Shown(rename.original) +
                              u"\" is not an XML name: its elements are named \"" + rename.written + u"\"";
        if (rename.suffixed)
            text += u" (\"" + MakeValidXMLName(rename.original) + u"\" is the name of another member)";
        messages.push_back(text + u".");
    }
    if (count > shown.size())
        messages.push_back(qv::FillTemplate(
            u"%s%s more member names were renamed.",
            {countIsLowerBound ? u"More than " : u"", qv::U16(std::to_string(count - shown.size()))}));
    return messages;
}

bool ConvertJSONToXML(std::u16string_view text, std::u16string_view path, LMemChunkBuffer& output,
                      std::u16string* errorText, JSONNameRenames* renames) {
    std::u16string fileText;
    if (text.empty()) {
        std::u16string reason;
        if (!ReadJSONFileText(path, fileText, reason)) {
            if (errorText)
                *errorText = std::move(reason);
            return false;
        }
        text = fileText;
    }
    // Written apart, so that a second pass can start afresh.
    const bool declare = !output.HasData();
    LMemChunkBuffer written;
    auto listener = std::make_unique<LJSON_ANTLR_InterfaceImpl>(&written);
    listener->SetDeclaration(declare);
    bool ran = RunJSONParser(text, *listener, false, true);
    listener->Flush();
    if (ran && !listener->HasError() && !listener->CollidedObjects().empty()) {
        // Renamed members met others of their objects: their names are chosen knowing every
        // member of those objects, and the text is written again.
        LJSON_ANTLR_InterfaceImpl names(nullptr);
        names.CollectNamesOf(listener->CollidedObjects());
        RunJSONParser(text, names, false, true);
        written.Clear();
        listener = std::make_unique<LJSON_ANTLR_InterfaceImpl>(&written);
        listener->SetDeclaration(declare);
        listener->SetAssignments(names.TakeAssignments());
        ran = RunJSONParser(text, *listener, false, true);
        listener->Flush();
    }
    output.AppendBuffer(written, false);
    if (renames)
        *renames = std::move(listener->Renames());
    if (listener->TooDeep() && errorText)
        *errorText = qv::FillTemplate(u"Not converted: the XML would nest elements more than %s levels deep, "
                                      u"past the limit of the XML parser (the root element and each "
                                      u"value's element add a level to the JSON's own nesting).",
                                      {qv::U16(std::to_string(LNestingDepthGuard::kMaxDepth))});
    else if (listener->JSONTooDeep() && errorText)
        *errorText = u"Not converted: " + std::u16string(JSONNestingErrorText()) + u".";
    return ran && !listener->HasError() && !listener->WriteFailed();
}
