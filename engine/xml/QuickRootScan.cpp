// The root scan of a document held in memory, without a parser, for the plain documents that
// make up most of a folder: an XML declaration, comments and the root start tag in ASCII, with
// attribute values free of references. Everything else (a DOCTYPE, a processing instruction,
// non-ASCII text, a reference, anything the parser would call an error) is left to the parser's
// scan. What it finds goes through the scan's own handler, so both fill the information alike.
#include "engine/xml/ScanXMLInfo.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <xercesc/sax2/Attributes.hpp>

#include "engine/xml/LXMLInfo.h"
#include "engine/xml/LXMLInfoSAXDocumentHandler.h"

XERCES_CPP_NAMESPACE_USE

namespace {

constexpr std::u16string_view kXMLNamespace = u"http://www.w3.org/XML/1998/namespace";
constexpr std::u16string_view kXMLNSNamespace = u"http://www.w3.org/2000/xmlns/";
constexpr std::u16string_view kSchemaInstanceNamespace = u"http://www.w3.org/2001/XMLSchema-instance";

// The root's attributes as the parser's reader hands them to the handler.
class RootAttributes : public Attributes {
public:
    struct Attribute {
        std::u16string qname;
        std::u16string localName;
        std::u16string uri;
        std::u16string value;
    };
    std::vector<Attribute> m_list;

    XMLSize_t getLength() const override { return m_list.size(); }
    const XMLCh* getURI(const XMLSize_t index) const override { return Field(index, &Attribute::uri); }
    const XMLCh* getLocalName(const XMLSize_t index) const override {
        return Field(index, &Attribute::localName);
    }
    const XMLCh* getQName(const XMLSize_t index) const override { return Field(index, &Attribute::qname); }
    const XMLCh* getType(const XMLSize_t index) const override {
        return index < m_list.size() ? u"CDATA" : nullptr;
    }
    const XMLCh* getValue(const XMLSize_t index) const override { return Field(index, &Attribute::value); }
    bool getIndex(const XMLCh* const uri, const XMLCh* const localPart, XMLSize_t& index) const override {
        for (index = 0; index < m_list.size(); ++index)
            if (m_list[index].uri == Text(uri) && m_list[index].localName == Text(localPart))
                return true;
        return false;
    }
    int getIndex(const XMLCh* const uri, const XMLCh* const localPart) const override {
        XMLSize_t index;
        return getIndex(uri, localPart, index) ? static_cast<int>(index) : -1;
    }
    bool getIndex(const XMLCh* const qName, XMLSize_t& index) const override {
        for (index = 0; index < m_list.size(); ++index)
            if (m_list[index].qname == Text(qName))
                return true;
        return false;
    }
    int getIndex(const XMLCh* const qName) const override {
        XMLSize_t index;
        return getIndex(qName, index) ? static_cast<int>(index) : -1;
    }
    const XMLCh* getType(const XMLCh* const uri, const XMLCh* const localPart) const override {
        return getIndex(uri, localPart) >= 0 ? u"CDATA" : nullptr;
    }
    const XMLCh* getType(const XMLCh* const qName) const override {
        return getIndex(qName) >= 0 ? u"CDATA" : nullptr;
    }
    const XMLCh* getValue(const XMLCh* const uri, const XMLCh* const localPart) const override {
        const int index = getIndex(uri, localPart);
        return index >= 0 ? m_list[index].value.c_str() : nullptr;
    }
    const XMLCh* getValue(const XMLCh* const qName) const override {
        const int index = getIndex(qName);
        return index >= 0 ? m_list[index].value.c_str() : nullptr;
    }

private:
    static std::u16string_view Text(const XMLCh* text) { return text ? std::u16string_view(text) : u""; }
    const XMLCh* Field(XMLSize_t index, std::u16string Attribute::*field) const {
        return index < m_list.size() ? (m_list[index].*field).c_str() : nullptr;
    }
};

// A reader of the plain subset; every method answers false where the text leaves it.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_text(bytes) {}

    bool AtEnd() const { return m_at >= m_text.size(); }
    bool Next(std::string_view literal) const { return m_text.substr(m_at).starts_with(literal); }
    bool Take(std::string_view literal) {
        if (!Next(literal))
            return false;
        m_at += literal.size();
        return true;
    }
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // True when at least one blank was skipped.
    bool SkipSpaces() {
        const std::size_t start = m_at;
        while (!AtEnd() && IsSpace(m_text[m_at]))
            ++m_at;
        return m_at > start;
    }
    // An ASCII name without a colon.
    bool NCName(std::u16string& name) {
        auto start = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
        auto more = [&](char c) { return start(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; };
        if (AtEnd() || !start(m_text[m_at]))
            return false;
        name.clear();
        while (!AtEnd() && more(m_text[m_at]))
            name += static_cast<char16_t>(m_text[m_at++]);
        return true;
    }
    // prefix:local or local (prefix then empty).
    bool QName(std::u16string& prefix, std::u16string& local) {
        prefix.clear();
        if (!NCName(local))
            return false;
        if (!Take(":"))
            return true;
        prefix = local;
        return NCName(local);
    }
    // A quoted value of printable ASCII without references or '<'; tabs and line feeds become
    // blanks as the parser normalizes them. A carriage return is left to the parser.
    bool Quoted(std::u16string& value) {
        if (AtEnd() || (m_text[m_at] != '"' && m_text[m_at] != '\''))
            return false;
        const char quote = m_text[m_at++];
        value.clear();
        for (;;) {
            if (AtEnd())
                return false;
            const char c = m_text[m_at++];
            if (c == quote)
                return true;
            if (c == '\t' || c == '\n')
                value += u' ';
            else if (c >= 0x20 && c < 0x7f && c != '<' && c != '&')
                value += static_cast<char16_t>(c);
            else
                return false;
        }
    }
    bool Eq() {
        SkipSpaces();
        if (!Take("="))
            return false;
        SkipSpaces();
        return true;
    }
    // A comment after its "<!--", with its "-->": ASCII text without "--".
    bool Comment() {
        const std::size_t end = m_text.find("--", m_at);
        if (end == std::string_view::npos || m_text.substr(end, 3) != "-->")
            return false;
        for (; m_at < end; ++m_at) {
            const char c = m_text[m_at];
            if (!((c >= 0x20 && c < 0x7f) || IsSpace(c)))
                return false;
        }
        m_at = end + 3;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

bool EqualsNoCase(std::u16string_view text, std::u16string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// The XML declaration after its "<?xml" and a blank: version 1.0, UTF-8 if an encoding is named.
bool Declaration(Reader& reader, LXMLInfo& info) {
    reader.SkipSpaces();
    std::u16string name;
    if (!reader.Take("version") || !reader.Eq() || !reader.Quoted(info.m_version) || info.m_version != u"1.0")
        return false;
    bool blank = reader.SkipSpaces();
    if (blank && reader.Take("encoding")) {
        if (!reader.Eq() || !reader.Quoted(info.m_encoding) || !EqualsNoCase(info.m_encoding, u"utf-8"))
            return false;
        blank = reader.SkipSpaces();
    }
    if (blank && reader.Take("standalone")) {
        if (!reader.Eq() || !reader.Quoted(info.m_standalone) ||
            (info.m_standalone != u"yes" && info.m_standalone != u"no"))
            return false;
        reader.SkipSpaces();
    }
    return reader.Take("?>");
}

// Well-formed UTF-8 throughout (no overlong form, surrogate or code point past U+10FFFF): the
// parser's reader decodes ahead of its scan, and a bad sequence further on can end its scan of
// the root too.
bool IsUtf8(std::string_view bytes) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = at + bytes.size();
    while (at < end) {
        const unsigned char c = *at;
        if (c < 0x80) {
            ++at;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF; // of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - at) < length || at[1] < low || at[1] > high)
            return false;
        for (std::size_t i = 2; i < length; ++i)
            if (at[i] < 0x80 || at[i] > 0xBF)
                return false;
        at += length;
    }
    return true;
}

} // namespace

bool ScanXMLRootQuickly(std::string_view bytes, LXMLInfo& info) {
    info.Reset();
    if (!IsUtf8(bytes))
        return false;
    Reader reader(bytes);
    reader.Take("\xEF\xBB\xBF");
    if (reader.Next("<?xml")) {
        reader.Take("<?xml");
        if (!reader.SkipSpaces() || !Declaration(reader, info))
            return false;
        info.m_hasXMLDeclaration = true;
    }
    for (;;) {
        reader.SkipSpaces();
        if (reader.Take("<!--")) {
            if (!reader.Comment())
                return false;
            continue;
        }
        if (reader.Next("<?") || reader.Next("<!") || !reader.Take("<"))
            return false;
        break;
    }

    std::u16string elementPrefix, elementLocal;
    if (!reader.QName(elementPrefix, elementLocal))
        return false;
    RootAttributes attributes;
    std::vector<std::u16string> prefixes; // of the attributes
    std::unordered_set<std::u16string> qnames;
    for (;;) {
        const bool blank = reader.SkipSpaces();
        if (reader.Take(">"))
            break;
        if (reader.Take("/>")) {
            // The root ends here, and the parser's scan reads on to the end of the document:
            // only blanks and comments may follow.
            for (;;) {
                reader.SkipSpaces();
                if (reader.AtEnd())
                    break;
                if (!reader.Take("<!--") || !reader.Comment())
                    return false;
            }
            break;
        }
        RootAttributes::Attribute attribute;
        std::u16string prefix;
        if (!blank || !reader.QName(prefix, attribute.localName) || !reader.Eq() ||
            !reader.Quoted(attribute.value))
            return false;
        attribute.qname = prefix.empty() ? attribute.localName : prefix + u':' + attribute.localName;
        if (!qnames.insert(attribute.qname).second)
            return false;
        prefixes.push_back(std::move(prefix));
        attributes.m_list.push_back(std::move(attribute));
    }

    // The root's own declarations, as the parser checks them (each prefix once: the names are
    // distinct), looked up by prefix: a root may declare many.
    std::unordered_map<std::u16string_view, const std::u16string*> declarations;
    for (std::size_t i = 0; i < attributes.m_list.size(); ++i)
        if (prefixes[i] == u"xmlns")
            declarations.emplace(attributes.m_list[i].localName, &attributes.m_list[i].value);
    auto declared = [&](const std::u16string& prefix) -> const std::u16string* {
        const auto found = declarations.find(prefix);
        return found == declarations.end() ? nullptr : found->second;
    };
    for (std::size_t i = 0; i < attributes.m_list.size(); ++i) {
        RootAttributes::Attribute& attribute = attributes.m_list[i];
        const std::u16string& prefix = prefixes[i];
        const bool declaration = prefix == u"xmlns" || (prefix.empty() && attribute.localName == u"xmlns");
        if (declaration) {
            if (attribute.value == kXMLNamespace || attribute.value == kXMLNSNamespace)
                return false;
            if (prefix == u"xmlns" &&
                (attribute.value.empty() || attribute.localName == u"xml" || attribute.localName == u"xmlns"))
                return false;
            attribute.uri = kXMLNSNamespace;
        } else if (!prefix.empty()) {
            const std::u16string* uri = declared(prefix);
            if (!uri)
                return false; // "xml:" attributes and undeclared prefixes go to the parser
            attribute.uri = *uri;
        }
    }
    // The parser reads the schema-instance attributes itself: it holds an odd number of
    // schema-location tokens for an error, and others (a type) depend on more.
    for (const RootAttributes::Attribute& attribute : attributes.m_list) {
        if (attribute.uri != kSchemaInstanceNamespace)
            continue;
        if (attribute.localName == u"noNamespaceSchemaLocation")
            continue;
        if (attribute.localName != u"schemaLocation")
            return false;
        std::size_t tokens = 0;
        for (std::size_t at = 0; at < attribute.value.size(); ++at)
            if (attribute.value[at] != u' ' && (at == 0 || attribute.value[at - 1] == u' '))
                ++tokens;
        if (tokens % 2 != 0)
            return false;
    }
    // Two attributes with one expanded name are an error.
    std::unordered_set<std::u16string> expandedNames;
    for (std::size_t i = 0; i < attributes.m_list.size(); ++i)
        if (!prefixes[i].empty() &&
            !expandedNames.insert(attributes.m_list[i].uri + u'\0' + attributes.m_list[i].localName).second)
            return false;
    std::u16string elementURI;
    if (!elementPrefix.empty()) {
        const std::u16string* uri = declared(elementPrefix);
        if (!uri)
            return false;
        elementURI = *uri;
    } else {
        for (const RootAttributes::Attribute& attribute : attributes.m_list)
            if (attribute.qname == u"xmlns")
                elementURI = attribute.value;
    }
    const std::u16string qname = elementPrefix.empty() ? elementLocal : elementPrefix + u':' + elementLocal;

    LXMLInfoSAXDocumentHandler handler(info, std::u16string());
    handler.startElement(elementURI.c_str(), elementLocal.c_str(), qname.c_str(), attributes);
    return true;
}
