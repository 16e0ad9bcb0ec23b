/*
 * Checks how the engine's Xerces parsers handle nested entity expansion and how parser setup
 * behaves. ParseWith runs one text through one of three parsers: the engine's LSAXParser, a
 * XercesDOMParser, or a DOMLSParser set up by LXercesPlatform::ConfigureForOutsideInput. It copies
 * every message into the caller's LValidateResults, so each test reads the same records whatever
 * parser ran. Other tests check that platform scopes nest, that LSAXParser keeps the declaration
 * and DOCTYPE fields, and that the RelaxNG validator reports itself unavailable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include "engine/validation/LRelaxNGValidator.h"
#include "engine/validation/LXercesValidateResult.h"
#include "engine/validation/LXercesValidateResults.h"
#include "engine/xml/LSAXParser.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"
#include "tests/support/XercesTestEnv.h"

// Brings the Xerces namespace into scope, so names such as ErrorHandler, DefaultHandler and XMLUni
// need no qualifier in this file.
XERCES_CPP_NAMESPACE_USE

namespace {

// Turns parser messages into result records, as the validator's handlers do.
class RecordingErrorHandler : public ErrorHandler {
public:
    // Holds only a reference, so the results must outlive the handler; in ParseWith the caller
    // owns them.
    explicit RecordingErrorHandler(LValidateResults& results) : m_results(results) {}
    void warning(const SAXParseException& e) override { Add(e, kResultWarning); }
    void error(const SAXParseException& e) override { Add(e, kResultError); }
    // Fatal errors are stored with the same type as errors, so a test asking for kResultError
    // matches both.
    void fatalError(const SAXParseException& e) override { Add(e, kResultError); }
    // Nothing is cleared here, so records from earlier messages stay in the results.
    void resetErrors() override {}

private:
    // The exception's line and column are narrowed to 32 bits to fit the record's fields.
    void Add(const SAXParseException& e, std::int32_t type) {
        auto r = std::make_unique<LXercesValidateResult>();
        r->m_type = type;
        r->m_line = static_cast<std::uint32_t>(e.getLineNumber());
        r->m_column = static_cast<std::uint32_t>(e.getColumnNumber());
        r->SetDescription(e.getMessage());
        m_results.AddResult(std::move(r));
    }
    LValidateResults& m_results;
};

// Builds a DTD with entities lol, lol1 … lol9, where each level holds ten references to the level
// below. A full expansion of &lol9; would give 10^9 copies of "lol", about 3×10^9 characters.
std::string BillionLaughs() {
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
    std::string prev = "lol";
    // Level i is named "lol" + i and refers ten times to the one before it, so lol1 is ten "lol",
    // lol2 is a hundred, and so on.
    for (int i = 1; i <= 9; ++i) {
        const std::string name = "lol" + std::to_string(i);
        xml += " <!ENTITY " + name + " \"";
        for (int k = 0; k < 10; ++k)
            xml += "&" + prev + ";";
        xml += "\">\n";
        prev = name;
    }
    xml += "]>\n<lolz>&lol9;</lolz>\n";
    return xml;
}

enum class ParserKind { Sax2, Dom, DomLS };

// Parses with each kind of parser the engine creates; returns the recorded messages.
void ParseWith(ParserKind kind, const std::string& xml, LValidateResults& results) {
    RecordingErrorHandler handler(results);
    // Wraps the string's bytes without taking them over, so xml must stay alive until the parse
    // ends; "laughs.xml" is only the name that messages carry.
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "laughs.xml");
    switch (kind) {
    case ParserKind::Sax2: {
        LSAXParser parser;
        // A do-nothing content handler; only the error records matter to these tests.
        DefaultHandler content;
        parser.setContentHandler(&content);
        parser.setErrorHandler(&handler);
        parser.parse(source);
        break;
    }
    case ParserKind::Dom: {
        XercesDOMParser parser;
        LXercesPlatform::ConfigureForOutsideInput(parser);
        parser.setErrorHandler(&handler);
        parser.parse(source);
        break;
    }
    case ParserKind::DomLS: {
        static const XMLCh ls[] = u"LS";
        DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(ls);
        // The LS parser is created by the implementation and must be released by hand, which is
        // why both the normal path and the catch path call release.
        DOMLSParser* parser = impl->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
        LXercesPlatform::ConfigureForOutsideInput(*parser);
        struct LSErrors : DOMErrorHandler {
            LValidateResults* results;
            // Unlike the SAX handler, this one also stores the byte offset. Returning false asks
            // the LS parser to stop at the first reported error.
            bool handleError(const DOMError& e) override {
                auto r = std::make_unique<LXercesValidateResult>();
                r->m_type = kResultError;
                r->m_line = static_cast<std::uint32_t>(e.getLocation()->getLineNumber());
                r->m_column = static_cast<std::uint32_t>(e.getLocation()->getColumnNumber());
                r->m_byteOffset = static_cast<std::int64_t>(e.getLocation()->getByteOffset());
                r->SetDescription(e.getMessage());
                results->AddResult(std::move(r));
                return false;
            }
        } lsErrors;
        lsErrors.results = &results;
        // The parser keeps only a pointer to lsErrors, which lives on this stack frame until the
        // parser is released below.
        parser->getDomConfig()->setParameter(XMLUni::fgDOMErrorHandler, &lsErrors);
        DOMLSInput* input = impl->createLSInput();
        input->setByteStream(&source);
        // If parse throws, the input and the parser are released before the exception goes on, so
        // they are not leaked.
        try {
            parser->parse(input);
        } catch (...) {
            input->release();
            parser->release();
            throw;
        }
        input->release();
        parser->release();
        break;
    }
    }
}

} // namespace

// Runs the nested-entity text through all three parsers. Each must report an error about an entity
// on the line of the &lol9; reference, rather than expanding it.
TEST(ParserSetup, BillionLaughsIsAnErrorWithItsPosition) {
#if defined(__SANITIZE_ADDRESS__)
    // Each expansion allocates a reader of about 100 KB: under the sanitizer's allocator the
    // 50000 allowed ones take minutes, and none of that memory is ours.
    GTEST_SKIP() << "too slow under AddressSanitizer";
#endif
    const std::string xml = BillionLaughs();
    for (ParserKind kind : {ParserKind::Sax2, ParserKind::Dom, ParserKind::DomLS}) {
        // The trace shows the kind as its enum position: 0 is Sax2, 1 is Dom, 2 is DomLS.
        SCOPED_TRACE(static_cast<int>(kind));
        LXercesValidateResults results;
        const auto start = std::chrono::steady_clock::now();
        ParseWith(kind, xml, results);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_GE(results.GetCount(), 1u);
        // Only the first record is checked, because the parser may report more once it stops.
        LValidateResultRef first = results.GetResult(0);
        EXPECT_EQ(first->m_type, kResultError);
        EXPECT_EQ(first->m_line, 14u) << qv::U8(first->GetDescription());
        EXPECT_GT(first->m_column, 0u);
        EXPECT_NE(first->GetDescription().find(u"entity"), std::u16string::npos)
            << qv::U8(first->GetDescription());
        // A hang guard, not a benchmark: the limit stops the expansion in milliseconds.
        EXPECT_LT(seconds, 120.0);
    }
}

// 5000 references to a one-character entity expand to only 5000 characters. The SAX parser must
// accept this with no record at all, so a limit that refuses ordinary entity use fails here.
TEST(ParserSetup, ModerateEntityUseStaysAllowed) {
    std::string xml = "<!DOCTYPE r [<!ENTITY e \"x\">]><r>";
    for (int i = 0; i < 5000; ++i)
        xml += "&e;";
    xml += "</r>";
    LXercesValidateResults results;
    ParseWith(ParserKind::Sax2, xml, results);
    EXPECT_EQ(results.GetCount(), 0u);
}

TEST(ParserSetup, InitializeIsCounted) {
    // Relies on the test environment having initialized the platform before any test runs.
    ASSERT_TRUE(LXercesPlatform::IsInitialized());
    {
        // Opening a second scope while one is already open must still succeed and give a security
        // manager.
        LXercesPlatform::Scope inner;
        ASSERT_TRUE(inner.ok());
        EXPECT_NE(LXercesPlatform::GetSecurityManager(), nullptr);
    }
    // The outer scope still holds the library.
    EXPECT_TRUE(LXercesPlatform::IsInitialized());
    EXPECT_NE(LXercesPlatform::GetSecurityManager(), nullptr);
}

// Fields left out of a case keep their empty defaults. The plain "<r/>" case therefore expects no
// DOCTYPE and empty strings everywhere, which shows the fields are not filled when the text has no
// declaration.
TEST(SAXParser, KeepsDeclarationAndDoctype) {
    struct Case {
        const char16_t* xml;
        bool hasDoctype = false;
        const char16_t* version = u"";
        const char16_t* encoding = u"";
        const char16_t* standalone = u"";
        const char16_t* prefix = u"";
        const char16_t* name = u"";
        const char16_t* publicId = u"";
        const char16_t* systemId = u"";
    } cases[] = {
        {.xml = u"<r/>"},
        {.xml =
             u"<?xml version='1.0' encoding='UTF-16' standalone='yes'?><!DOCTYPE r [<!ELEMENT r EMPTY>]><r/>",
         .hasDoctype = true,
         .version = u"1.0",
         .encoding = u"UTF-16",
         .standalone = u"yes",
         .name = u"r"},
        {.xml = u"<?xml version='1.1'?><!DOCTYPE a:r SYSTEM 'none.dtd'><a:r xmlns:a='urn:a'/>",
         .hasDoctype = true,
         .version = u"1.1",
         .prefix = u"a",
         .name = u"r",
         .systemId = u"none.dtd"},
    };
    for (const Case& c : cases) {
        LSAXParser parser;
        DefaultHandler handler;
        parser.setContentHandler(&handler);
        parser.setErrorHandler(&handler);
        // External DTD loading is off, so the SYSTEM 'none.dtd' in the third case is recorded but
        // never fetched.
        parser.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        // The text is handed over as UTF-16 in memory, which matches the encoding='UTF-16' its
        // declaration names.
        LStringInputSource source(c.xml);
        ASSERT_NO_THROW(parser.parse(source)) << qv::U8(c.xml);
        EXPECT_EQ(parser.m_hasDOCTYPE, c.hasDoctype);
        EXPECT_EQ(parser.m_version, c.version);
        EXPECT_EQ(parser.m_encoding, c.encoding);
        EXPECT_EQ(parser.m_standalone, c.standalone);
        EXPECT_EQ(parser.m_doctypePrefix, c.prefix);
        EXPECT_EQ(parser.m_doctypeName, c.name);
        EXPECT_EQ(parser.m_publicId, c.publicId);
        EXPECT_EQ(parser.m_systemId, c.systemId);
    }
}

// Init succeeds, but Validate returns results that are not done, with a summary that starts with
// the item's path.
TEST(RelaxNGValidator, SaysItIsNotAvailable) {
    LRelaxNGValidator validator;
    EXPECT_TRUE(validator.Init(nullptr, nullptr, false));
    LValidateItem item;
    item.m_path = u"/data/doc.xml";
    std::unique_ptr<LValidateResults> results = validator.Validate(item);
    ASSERT_TRUE(results);
    EXPECT_FALSE(results->m_done);
    std::u16string summary;
    results->GetSummaryText(summary);
    EXPECT_EQ(summary, u"/data/doc.xml: RelaxNG validation is not available in this program");
}
