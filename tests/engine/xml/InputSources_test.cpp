/*
 * Tests the in-memory input sources and the output target used around the Xerces parser.
 * LStringInputSource serves UTF-16 text as raw bytes, and LXercesValidationInputSource wraps such
 * a source together with a path. LStringInputSource_Encoded re-encodes its text into the encoding
 * its own declaration names and rewrites line ends. LStringXMLFormatTarget gathers a serializer's
 * output into a chunked buffer. Sources are checked two ways: ReadAll drains their byte streams in
 * pieces of a chosen size, and Parse feeds them to LSAXParser with a Collector that records the
 * attribute "a", the character data and the first error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include "engine/xml/LSAXParser.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LStringInputSource_Encoded.h"
#include "engine/xml/LStringXMLFormatTarget.h"
#include "engine/xml/LXercesValidationInputSource.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

XERCES_CPP_NAMESPACE_USE
using qv::U16;
using qv::U8;

namespace {

// Collects the root's attribute "a", all character data and the first fatal error.
class Collector : public DefaultHandler {
public:
    // Any element carrying "a" overwrites the stored value; the tests' documents put it only on
    // the root.
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const Attributes& attrs) override {
        if (const XMLCh* a = attrs.getValue(u"a"))
            m_attribute = a;
    }
    // Character data may arrive over several calls, so pieces are appended rather than assigned.
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        m_text.append(chars, length);
    }
    // Only the first message is kept, so later errors that follow from it do not hide the cause.
    void fatalError(const SAXParseException& e) override {
        if (m_error.empty())
            m_error = e.getMessage();
    }
    // Non-fatal errors are routed to the same slot, so a validity error also counts as a failed
    // parse.
    void error(const SAXParseException& e) override { fatalError(e); }

    std::u16string m_attribute, m_text, m_error;
};

// The parser holds the collector only as its handlers without owning it; errors reach the
// collector, while exceptions thrown by the source still propagate to the caller.
void Parse(const InputSource& source, Collector& collector) {
    LSAXParser parser;
    parser.setContentHandler(&collector);
    parser.setErrorHandler(&collector);
    parser.parse(source);
}

// Reads until readBytes returns 0; a piece of 1 or 3 bytes splits two-byte code units across
// calls, which the stream must handle without losing or reordering bytes.
std::string ReadAll(BinInputStream& stream, XMLSize_t piece) {
    std::string out;
    std::string buffer(piece, '\0');
    while (XMLSize_t n = stream.readBytes(reinterpret_cast<XMLByte*>(buffer.data()), piece))
        out.append(buffer.data(), n);
    return out;
}

} // namespace

// The stream's bytes must equal the string's memory exactly, so they follow the host's byte order;
// U+1D11E is two char16_t units, and each unit gives 2 bytes.
TEST(StringInputSource, ServesTheWholeTextInAnyPieceSize) {
    const std::u16string text = u"<r a=\"\u00e9\U0001D11E\">caf\u00e9 \u65e5\u672c</r>";
    LStringInputSource source(text);
    EXPECT_EQ(std::u16string(source.getEncoding()), u"UTF-16");
    for (XMLSize_t piece : {1, 3, 4096}) {
        std::unique_ptr<BinInputStream> stream(source.makeStream());
        const std::string bytes = ReadAll(*stream, piece);
        ASSERT_EQ(bytes.size(), text.size() * 2);
        EXPECT_EQ(std::memcmp(bytes.data(), text.data(), bytes.size()), 0);
        EXPECT_EQ(stream->curPos(), text.size() * 2);
        XMLByte b;
        // A zero-length read after the end must return 0 and not fail.
        EXPECT_EQ(stream->readBytes(&b, 0), 0u);
    }
    Collector c;
    Parse(source, c);
    EXPECT_TRUE(c.m_error.empty()) << U8(c.m_error);
    EXPECT_EQ(c.m_attribute, u"\u00e9\U0001D11E");
    EXPECT_EQ(c.m_text, u"caf\u00e9 \u65e5\u672c");

    // Empty text yields a stream that ends on the first read.
    LStringInputSource empty(u"");
    std::unique_ptr<BinInputStream> stream(empty.makeStream());
    XMLByte buffer[8];
    EXPECT_EQ(stream->readBytes(buffer, sizeof buffer), 0u);
}

TEST(StringInputSource, WrapperParsesTheSameTextTwiceUnderThePath) {
    LStringInputSource source(u"<r>one</r>");
    source.setPublicId(u"-//P");
    LXercesValidationInputSource wrapper(source, u"/docs/doc.xml");
    EXPECT_EQ(std::u16string(wrapper.getPublicId()), u"-//P");
    // An empty system identifier falls back to the path, for relative references.
    EXPECT_EQ(std::u16string(wrapper.getSystemId()), u"/docs/doc.xml");
    // Changing the source after wrapping shows in the wrapper, so the wrapper reads the source's
    // identifier when asked instead of copying it at construction.
    source.SetSystemIdText(u"/other/doc.xml");
    EXPECT_EQ(std::u16string(wrapper.getSystemId()), u"/other/doc.xml");
    // Two parses of one wrapper must each get the full text, so every parse takes a fresh stream.
    for (int i = 0; i < 2; ++i) {
        Collector c;
        Parse(wrapper, c);
        EXPECT_EQ(c.m_text, u"one");
        EXPECT_TRUE(c.m_error.empty());
    }
    // The source itself also serves a second parse rather than a stream it gave away.
    Collector first, second;
    Parse(source, first);
    Parse(source, second);
    EXPECT_EQ(second.m_text, u"one");
}

// FindDeclaredEncoding returns the name in lower case, matches the keyword in any case, takes an
// unquoted value up to the space, and returns empty without a declaration, for an unclosed one, or
// for empty text.
TEST(EncodedInputSource, DeclaredEncodingFound) {
    struct Case {
        const char16_t* text;
        const char16_t* encoding;
    } cases[] = {
        {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", u"utf-8"},
        {u"<?xml version='1.0' encoding='ISO-8859-1'?><r/>", u"iso-8859-1"},
        {u"<?xml version=\"1.0\" ENCODING=\"Windows-1252\" standalone=\"yes\"?><r/>", u"windows-1252"},
        {u"<?xml version=\"1.0\" encoding=Big5 ?><r/>", u"big5"},
        {u"<?xml version=\"1.0\"?><r/>", u""},
        {u"<r/>", u""},
        {u"<?xml version=\"1.0\" encoding=\"UTF-8\"", u""}, // never closed
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LStringInputSource_Encoded::FindDeclaredEncoding(c.text), c.encoding) << U8(c.text);
    // Without a declaration, the encoded source reports UTF-8.
    EXPECT_EQ(std::u16string(LStringInputSource_Encoded(u"<r/>", kLineEndLF).getEncoding()), u"UTF-8");
}

// Every encoding of the text-encodings module, by the names it accepts, parsed back by Xerces.
TEST(EncodedInputSource, EachEncodingRoundTripsThroughTheParser) {
    struct Case {
        const char* name;
        const char16_t* sample;
    } cases[] = {
        {"UTF-8", u"Gr\u00fc\u00dfe \u20ac \u65e5\u672c \U0001D11E"},
        {"UTF_8", u"Gr\u00fc\u00dfe"},
        {"UTF-16", u"Gr\u00fc\u00dfe \u20ac \u65e5\u672c \U0001D11E"},
        {"UTF_16", u"\u65e5\u672c"},
        {"UTF-7", u"Gr\u00fc\u00dfe \u65e5\u672c"},
        {"Shift-Jis", u"\u65e5\u672c\u8a9e"},
        {"Shift_Jis", u"\u65e5\u672c\u8a9e"},
        {"Big5", u"\u4e2d\u6587"},
        {"Windows-1250", u"\u0141\u00f3d\u017a"},
        {"Windows-1251", u"\u041f\u0440\u0438\u0432\u0435\u0442"},
        {"Windows-1252", u"caf\u00e9 \u20ac"},
        {"Windows-1253", u"\u0393\u03b5\u03b9\u03ac"},
        {"Windows-1254", u"\u0130\u015f"},
        {"Windows-1255", u"\u05e9\u05dc\u05d5\u05dd"},
        {"Windows-1256", u"\u0645\u0631\u062d\u0628\u0627"},
        {"Windows-1257", u"\u0104 \u0117"},
        {"Windows-1258", u"\u0111\u01b0"},
        {"ISO-8859-1", u"caf\u00e9 \u00fc\u00df"},
        {"ISO-8859-2", u"\u0141\u00f3d\u017a"},
        {"ISO-8859-3", u"\u0126\u011d"},
        {"ISO-8859-4", u"\u0100\u0112"},
        {"ISO-8859-5", u"\u041f\u0440\u0438\u0432\u0435\u0442"},
        {"ISO-8859-6", u"\u0645\u0631\u062d\u0628\u0627"},
        {"ISO-8859-7", u"\u0393\u03b5\u03b9\u03ac"},
        {"ISO-8859-8", u"\u05e9\u05dc\u05d5\u05dd"},
        {"ISO-8859-9", u"\u0130\u015f"},
        {"ASCII", u"plain text"},
    };
    // Each name, including the underscore spellings, goes into the declaration; the source
    // converts the text into that encoding, and the parser must return the sample unchanged in
    // both the attribute and the content.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string text = u"<?xml version=\"1.0\" encoding=\"" + U16(c.name) + u"\"?>\r\n<r a=\"" +
                                    c.sample + u"\">" + c.sample + u"</r>";
        LStringInputSource_Encoded source(text, kLineEndCRLF);
        std::unique_ptr<BinInputStream> stream(source.makeStream());
        // The stream must yield bytes before the same source is parsed, showing a stream can be
        // read and the source still parsed afterwards.
        EXPECT_FALSE(ReadAll(*stream, 4096).empty());
        Collector collector;
        Parse(source, collector);
        EXPECT_TRUE(collector.m_error.empty()) << U8(collector.m_error);
        EXPECT_EQ(collector.m_attribute, c.sample);
        EXPECT_EQ(collector.m_text, c.sample);
    }
}

TEST(EncodedInputSource, ServesTheDeclaredBytes) {
    const std::u16string latin = u"<?xml version='1.0' encoding='ISO-8859-1'?><r>\u00e9</r>";
    LStringInputSource_Encoded latinSource(latin, kLineEndLF);
    std::unique_ptr<BinInputStream> stream(latinSource.makeStream());
    // Under ISO-8859-1, é becomes the single byte 0xE9; with no declaration, the same character
    // becomes the two UTF-8 bytes C3 A9. Pieces of 7 bytes cut the output at odd places.
    EXPECT_EQ(ReadAll(*stream, 7), "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xe9</r>");

    LStringInputSource_Encoded undeclared(u"<r>\u00e9</r>", kLineEndLF);
    stream.reset(undeclared.makeStream());
    EXPECT_EQ(ReadAll(*stream, 4096), "<r>\xc3\xa9</r>");
}

// CRLF mode turns every break into CR LF, CR mode into CR, and LF mode into LF; an unknown mode
// such as 5 drops breaks. In LF mode, "\n\r" counts as one break, while "\r\n\r\n" in CR mode
// gives two.
TEST(EncodedInputSource, LineEndModes) {
    struct Case {
        const char16_t* text;
        std::int32_t mode;
        const char* bytes;
    } cases[] = {
        {u"a\r\nb\rc", kLineEndCRLF, "a\r\nb\r\nc"},
        {u"a\r\nb\rc", kLineEndCR, "a\rb\rc"},
        {u"a\r\nb\rc", kLineEndLF, "a\nb\nc"},
        {u"a\r\nb\rc", 5, "abc"},
        {u"a\n\rb\n\nc", kLineEndLF, "a\nb\n\nc"},
        {u"a\r\n\r\nb", kLineEndCR, "a\r\rb"},
        {u"\n", kLineEndCRLF, "\r\n"},
    };
    for (const Case& c : cases) {
        LStringInputSource_Encoded source(c.text, c.mode);
        std::unique_ptr<BinInputStream> stream(source.makeStream());
        EXPECT_EQ(ReadAll(*stream, 2), c.bytes) << U8(c.text) << " mode " << c.mode;
    }
    // The parser sees one line end per break in every mode that keeps them.
    for (std::int32_t mode : {kLineEndCRLF, kLineEndCR, kLineEndLF, 9}) {
        LStringInputSource_Encoded source(u"<?xml version='1.0' encoding='UTF-16'?>\r\n<r>x\r\ny\rz</r>",
                                          mode);
        Collector collector;
        Parse(source, collector);
        EXPECT_TRUE(collector.m_error.empty()) << U8(collector.m_error);
        EXPECT_EQ(collector.m_text, mode == 9 ? u"xyz" : u"x\ny\nz") << mode;
    }
}

// A character that the declared encoding cannot hold, or an unknown encoding, must end up as an
// error, either reported to the handler or thrown as an XMLException and caught here.
TEST(EncodedInputSource, UnservableTextIsAParseErrorNotAnEmptyDocument) {
    struct Case {
        const char16_t* text;
        const char* why;
    } cases[] = {
        {u"<?xml version='1.0' encoding='ISO-8859-1'?><r>\u65e5</r>", "character outside the encoding"},
        {u"<?xml version='1.0' encoding='x-no-such-encoding'?><r/>", "unknown encoding"},
    };
    for (const Case& c : cases) {
        LStringInputSource_Encoded source(c.text, kLineEndLF);
        Collector collector;
        try {
            Parse(source, collector);
        } catch (const XMLException& e) {
            collector.m_error = e.getMessage();
        }
        EXPECT_FALSE(collector.m_error.empty()) << c.why;
    }
}

namespace {

// Serializes a small document into the target; the serializer's own verdict is returned.
bool Serialize(XMLFormatTarget& target, int elements) {
    // "LS" asks the registry for an implementation that offers load and save, which
    // createLSSerializer and createLSOutput need.
    static const XMLCh ls[] = u"LS";
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(ls);
    DOMDocument* doc = impl->createDocument(nullptr, u"root", nullptr);
    for (int i = 0; i < elements; ++i) {
        DOMElement* e = doc->createElement(u"item");
        e->setTextContent(u"some text to fill the output");
        doc->getDocumentElement()->appendChild(e);
    }
    DOMLSSerializer* serializer = impl->createLSSerializer();
    DOMLSOutput* output = impl->createLSOutput();
    // The target receives the serializer's bytes through the output object, which does not own it.
    output->setByteStream(&target);
    const bool ok = serializer->write(doc, output);
    // Everything the implementation created is released here, so repeated calls leave nothing
    // behind.
    output->release();
    serializer->release();
    doc->release();
    return ok;
}

} // namespace

TEST(StringFormatTarget, CollectsPiecesInOrder) {
    LStringXMLFormatTarget target;
    const std::string pieces[] = {"<a>", "", "text", "</a>"};
    for (const std::string& p : pieces)
        target.writeChars(reinterpret_cast<const XMLByte*>(p.data()), p.size(), nullptr);
    // A null pointer with a nonzero length is ignored without setting an error, just as the empty
    // piece before it.
    target.writeChars(nullptr, 5, nullptr);
    EXPECT_FALSE(target.HasError());
    // A piece beyond what the buffer can take is an error, never a silent truncation; the first
    // error stays and nothing more is collected.
    LStringXMLFormatTarget refused;
    const XMLByte byte = 'x';
    // 2^33 bytes is more than the buffer accepts, so the call must fail before reading past the
    // one real byte.
    refused.writeChars(&byte, XMLSize_t{1} << 33, nullptr);
    EXPECT_TRUE(refused.HasError());
    const std::u16string first = refused.GetErrorText();
    // After the first error, later writes change neither the error text nor the buffer.
    refused.writeChars(&byte, 1, nullptr);
    EXPECT_EQ(refused.GetErrorText(), first);
    EXPECT_FALSE(refused.GetBuffer().HasData());
    std::uint64_t size = 0;
    // CopyToBlock joins the chunks into one block and reports its length through size; the block
    // is released with std::free.
    std::uint8_t* block = target.GetBuffer().CopyToBlock(false, size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), size), "<a>text</a>");
    std::free(block);

    // A whole serialisation, large enough to span many of the buffer's chunks.
    LStringXMLFormatTarget big;
    ASSERT_TRUE(Serialize(big, 5000));
    EXPECT_FALSE(big.HasError());
    block = big.GetBuffer().CopyToBlock(false, size);
    ASSERT_NE(block, nullptr);
    const std::string text(reinterpret_cast<const char*>(block), size);
    std::free(block);
    EXPECT_GT(big.GetBuffer().Chunks().size(), 10u);
    // The first item must directly follow the root's start tag, with nothing inserted between
    // them.
    EXPECT_EQ(text.find("<root><item>"), text.find("<root>"));
    // The output must end exactly at the root's end tag, with no trailing line end.
    EXPECT_EQ(text.substr(text.size() - 7), "</root>");
}
