// Elements nested deeper than 10000 levels are refused on every parse path of the engine: an
// error at the refused start tag, and the parse ends there instead of taking time quadratic in
// the depth (a million levels took hours).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/catalog/LXMLCatalog.h"
#include "engine/dom/DOMDocuments.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LNestingDepthGuard.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/PrettyPrintXML.h"
#include "engine/xml/ScanXMLInfo.h"

#include "platform/Utf.h"
#include "tests/engine/xml/ParsePaths.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include <xercesc/dom/DOMElement.hpp>

namespace {

const auto* g_env = testing::AddGlobalTestEnvironment(new XercesTestEnv);

using qv::test::U16Path;

constexpr std::size_t kLimit = LNestingDepthGuard::kMaxDepth;

// <a> nested `depth` levels on one line, with a DOCTYPE that declares it (so the validator has
// a DTD to validate against); the innermost element is empty when `emptyInnermost` is set.
std::string Nested(std::size_t depth, bool emptyInnermost = false) {
    std::string text = "<!DOCTYPE a [<!ELEMENT a ANY>]>\n";
    text.reserve(text.size() + depth * 7);
    for (std::size_t i = 1; i < depth; ++i)
        text += "<a>";
    text += emptyInnermost ? "<a/>" : "<a></a>";
    for (std::size_t i = 1; i < depth; ++i)
        text += "</a>";
    return text;
}

// The column just after the refused start tag on line 2: the parser reports the place where it
// stands after the tag, as for its own errors about a tag.
constexpr std::uint32_t kRefusedColumn = (kLimit + 1) * 3 + 1;

TEST(NestingDepth, RefusedBeyondTheLimitOnEveryPath) {
    qv::test::TempDir dir;
    struct Depth {
        std::size_t depth;
        bool emptyInnermost;
        bool accepted;
    };
    // The limit itself passes; one more level fails, also as an empty element; a million
    // levels end as soon as the limit is passed.
    for (const Depth& d :
         {Depth{kLimit, false, true}, Depth{kLimit, true, true}, Depth{kLimit + 1, false, false},
          Depth{kLimit + 1, true, false}, Depth{1000000, false, false}}) {
        const std::string bytes = Nested(d.depth, d.emptyInnermost);
        const auto file = dir / ("nested-" + std::to_string(d.depth) + ".xml");
        qv::test::WriteFileBytes(file, bytes);
        const std::u16string text = qv::Utf8ToUtf16(bytes);
        for (const ParsePath& path : ParsePaths()) {
            SCOPED_TRACE(std::string(path.name) + ", depth " + std::to_string(d.depth) +
                         (d.emptyInnermost ? " (empty innermost)" : ""));
            std::unique_ptr<LValidateResults> keep;
            if (d.accepted && !path.atTheLimit)
                continue;
            const ParseOutcome outcome = path.run(file, text, keep);
            EXPECT_EQ(outcome.accepted, d.accepted);
            if (d.accepted || !path.keepsRecords)
                continue;
            ASSERT_NE(outcome.results, nullptr);
            ASSERT_EQ(outcome.results->GetCount(), 1u);
            const auto record = outcome.results->GetResult(0);
            EXPECT_EQ(record->GetDescription(), u"Nesting depth exceeds the maximum of 10000 levels");
            EXPECT_EQ(record->m_type, kResultError);
            EXPECT_EQ(record->m_line, 2u);
            EXPECT_EQ(record->m_column, kRefusedColumn + (d.emptyInnermost ? 1 : 0));
        }
    }
}

TEST(NestingDepth, CatalogFileBeyondTheLimitIsNotLoaded) {
    qv::test::TempDir dir;
    std::string deep = "<catalog>";
    for (std::size_t i = 0; i < kLimit + 1; ++i)
        deep += "<x>";
    qv::test::WriteFileBytes(dir / "catalog.xml", deep);
    LXMLCatalog catalog;
    catalog.SetUserCatalogPath(U16Path(dir / "catalog.xml"));
    EXPECT_FALSE(catalog.Load());
}

// The refusal ends one parse only: the same validator checks the next document normally.
TEST(NestingDepth, ValidatorWorksAfterARefusal) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "deep.xml", Nested(kLimit + 1));
    qv::test::WriteFileBytes(dir / "flat.xml", Nested(3));
    for (bool sax : {true, false}) {
        LXercesValidator validator;
        validator.SetSAXMode(sax);
        ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
        EXPECT_FALSE(validator.ValidateFile(U16Path(dir / "deep.xml"))->m_valid);
        EXPECT_TRUE(validator.ValidateFile(U16Path(dir / "flat.xml"))->m_valid);
        EXPECT_FALSE(validator.CheckWellFormedFile(U16Path(dir / "deep.xml"))->m_wellFormed);
        EXPECT_TRUE(validator.CheckWellFormedFile(U16Path(dir / "flat.xml"))->m_wellFormed);
    }
}

} // namespace

namespace {

// Deep documents keep their namespaces: the guard restates the bindings in scope every few
// levels so that lookups stay short, which must change no element's namespace.
TEST(NestingDepth, DeepNamespacesResolveAsDeclared) {
    constexpr int kDepth = 400;
    std::string text = "<e0 xmlns:p='urn:p'>";
    for (int i = 1; i < kDepth; ++i) {
        std::string tag = "<e" + std::to_string(i);
        if (i == 100)
            tag += " xmlns='urn:d'";
        if (i == 150)
            tag += " xmlns=''";
        if (i == 200)
            tag += " xmlns:p='urn:q'";
        text += tag + "><p:leaf/>";
    }
    for (int i = kDepth - 1; i >= 0; --i)
        text += "</e" + std::to_string(i) + ">";
    std::unique_ptr<LXercesValidateResults> results;
    auto document = ParseTaggedDocument(qv::Utf8ToUtf16(text), results, nullptr, true, false, true);
    ASSERT_TRUE(document);
    ASSERT_EQ(results->GetCount(), 0u);
    const xercesc::DOMElement* element = document->getDocumentElement();
    for (int i = 0; i < kDepth && element; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        const XMLCh* uri = element->getNamespaceURI();
        const std::u16string expectedDefault = i >= 100 && i < 150 ? u"urn:d" : u"";
        EXPECT_EQ(std::u16string(uri ? uri : u""), expectedDefault);
        const xercesc::DOMElement* leaf = element->getFirstElementChild();
        if (i > 0) {
            ASSERT_NE(leaf, nullptr);
            EXPECT_EQ(std::u16string(leaf->getNamespaceURI()), i >= 200 ? u"urn:q" : u"urn:p");
            element = leaf->getNextElementSibling();
        } else {
            element = leaf;
        }
    }
}

// A prefix bound deep down is not carried past the element that binds it, restated or not.
TEST(NestingDepth, RestatedBindingsEndWithTheirElement) {
    std::string text = "<r>";
    for (int i = 1; i < 70; ++i)
        text += "<a>";
    text += "<b xmlns:q='urn:q'>";
    for (int i = 0; i < 200; ++i)
        text += "<q:c>";
    for (int i = 0; i < 200; ++i)
        text += "</q:c>";
    text += "</b><q:after/>";
    for (int i = 1; i < 70; ++i)
        text += "</a>";
    text += "</r>";
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "scoped.xml", text);
    LXercesValidator validator;
    ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
    auto results = validator.CheckWellFormedFile(U16Path(dir / "scoped.xml"));
    EXPECT_FALSE(results->m_wellFormed);
    ASSERT_EQ(results->GetCount(), 1u);
    EXPECT_NE(results->GetResult(0)->GetDescription().find(u"'q'"), std::u16string::npos)
        << qv::U8(results->GetResult(0)->GetDescription());
}

} // namespace
