// One element of many namespace declarations and attributes: every parse path gives the verdict
// and the records the library's own prefix look-ups and duplicate checks give, the DOM holds the
// same attributes in the same order, and the look-ups stay linear in the attributes (counted,
// not timed).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMTreeWalker.hpp>
#include <xercesc/internal/ElemStack.hpp>

#include "engine/dom/DOMDocuments.h"
#include "engine/validation/XercesNamespaceHooks.h"
#include "platform/Utf.h"
#include "tests/engine/xml/ParsePaths.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

using qv::U8;

// count declarations xmlns:pI="<stem>I", each with pI:a="1", from first on.
std::string Bindings(int count, const std::string& stem = "urn:x", int first = 0, bool reversed = false) {
    std::string text;
    for (int n = 0; n < count; ++n) {
        const std::string i = std::to_string(reversed ? first + count - 1 - n : first + n);
        text += " xmlns:p" + i + "=\"" + stem + i + "\" p" + i + ":a=\"1\"";
    }
    return text;
}

std::string Plain(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return text;
}

struct Case {
    const char* name;
    std::string xml;
    bool accepted;
    const char16_t* message; // part of a record's text where not accepted
};

// Elements past the library's pair-by-pair check (100 attributes) and its unindexed bindings
// (64 on one element).
std::vector<Case> Cases() {
    const std::string big = Bindings(150);
    const char16_t* duplicate = u"already specified";
    return {
        {"distinct names", "<e" + big + "/>", true, nullptr},
        {"two prefixes of one namespace, one local name", "<e" + big + " xmlns:q=\"urn:x3\" q:a=\"2\"/>",
         false, duplicate},
        {"the same name twice", "<e" + big + " p5:a=\"2\"/>", false, duplicate},
        {"a prefix declared twice", "<e" + big + " xmlns:p7=\"urn:y\"/>", false, duplicate},
        {"an undeclared prefix", "<e" + big + " zz:a=\"1\"/>", false, u"can not be resolved"},
        {"a child using the bindings of its parent",
         "<e" + big + "><c p3:b=\"1\" p149:a=\"2\" p0:a=\"3\"/><p77:d/></e>", true, nullptr},
        {"a child duplicating a name through its parent's binding",
         "<e" + big + "><c p149:a=\"2\" xmlns:r=\"urn:x149\" r:a=\"3\"/></e>", false, duplicate},
        {"a default namespace and a redeclared prefix on a child",
         "<e xmlns=\"urn:d\"" + big + "><f xmlns:p3=\"urn:other\" p3:a=\"1\" p4:a=\"2\"/></e>", true,
         nullptr},
        // The second element takes the first one's place on the element stack with other bindings.
        {"siblings binding a prefix to other namespaces",
         "<r><e" + big + "/><e" + Bindings(150, "urn:y") + " xmlns:q=\"urn:x5\" q:a=\"1\"/></r>", true,
         nullptr},
        {"siblings, the second duplicating a name",
         "<r><e" + big + "/><e" + Bindings(150, "urn:y") + " xmlns:q=\"urn:y5\" q:a=\"1\"/></r>", false,
         duplicate},
        {"a sibling's prefix is not bound after it", "<r><e" + big + "/><e p1:a=\"1\"/></r>", false,
         u"can not be resolved"},
        {"names in reverse order", "<e" + Bindings(150, "urn:x", 0, true) + " z=\"1\" b=\"2\"/>", true,
         nullptr},
        {"names without prefixes", "<e" + Plain(300) + "/>", true, nullptr},
        {"names without prefixes, one twice", "<e" + Plain(300) + " a17=\"x\"/>", false, duplicate},
        {"attributes a DTD gives defaults",
         "<!DOCTYPE e [<!ATTLIST e d1 CDATA 'x' p5:a CDATA 'd' zz CDATA 'y'>]><e" + big + "/>", true,
         nullptr},
    };
}

struct Record {
    std::string text;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    bool operator==(const Record& other) const = default;
};

std::vector<Record> Records(const ParseOutcome& outcome) {
    std::vector<Record> records;
    if (!outcome.results)
        return records;
    for (std::size_t i = 0; i < outcome.results->GetCount(); ++i) {
        const auto record = outcome.results->GetResult(i);
        records.push_back({U8(record->GetDescription()), record->m_line, record->m_column});
    }
    return records;
}

TEST(ManyNamespaces, EveryPathGivesTheLibrarysVerdictAndRecords) {
    qv::test::TempDir dir;
    for (const Case& c : Cases()) {
        const auto file = dir / "case.xml";
        qv::test::WriteFileBytes(file, c.xml);
        const std::u16string text = qv::Utf8ToUtf16(c.xml);
        for (const ParsePath& path : ParsePaths()) {
            SCOPED_TRACE(std::string(c.name) + ", " + path.name);
            std::unique_ptr<LValidateResults> keepLibrary, keep;
            std::uint64_t held = xercesnamespaces::HeldAttributeChecks();
            ParseOutcome library;
            {
                xercesnamespaces::LibraryOnly libraryOnly;
                library = path.run(file, text, keepLibrary);
            }
            // Else the comparison would compare the program with itself.
            EXPECT_EQ(xercesnamespaces::HeldAttributeChecks(), held);
            held = xercesnamespaces::HeldAttributeChecks();
            const ParseOutcome outcome = path.run(file, text, keep);
            EXPECT_GT(xercesnamespaces::HeldAttributeChecks(), held);
            EXPECT_EQ(outcome.accepted, library.accepted);
            // The validation paths find no schema: neither accepts; they check the names all the same.
            if (path.name != std::string("SAX validation") && path.name != std::string("DOM validation"))
                EXPECT_EQ(outcome.accepted, c.accepted);
            if (!path.keepsRecords)
                continue;
            const std::vector<Record> records = Records(outcome);
            EXPECT_EQ(records, Records(library));
            if (c.message) {
                bool found = false;
                for (const Record& record : records)
                    found = found || record.text.find(U8(c.message)) != std::string::npos;
                EXPECT_TRUE(found) << "no record says \"" << U8(c.message) << "\"";
            }
        }
    }
}

// Every element's attributes in the order of its map: qualified name, namespace and value.
std::string Attributes(const xercesc::DOMDocument* document) {
    std::string out;
    if (!document)
        return "no document";
    std::vector<const xercesc::DOMElement*> stack{document->getDocumentElement()};
    while (!stack.empty()) {
        const xercesc::DOMElement* element = stack.back();
        stack.pop_back();
        if (!element)
            continue;
        out += "<" + U8(element->getTagName()) + ">";
        const xercesc::DOMNamedNodeMap* map = element->getAttributes();
        for (XMLSize_t i = 0; i < map->getLength(); ++i) {
            const auto* attribute = static_cast<const xercesc::DOMAttr*>(map->item(i));
            const XMLCh* uri = attribute->getNamespaceURI();
            out += " " + U8(attribute->getName()) + "{" + (uri ? U8(uri) : "") +
                   "}=" + U8(attribute->getValue()) + (attribute->getSpecified() ? "" : "(default)");
            // Found by its names as the map finds it.
            if (map->getNamedItemNS(uri, attribute->getLocalName()) == nullptr ||
                map->getNamedItem(attribute->getName()) != attribute)
                out += "(not found)";
        }
        for (const xercesc::DOMElement* child = element->getLastElementChild(); child;
             child = child->getPreviousElementSibling())
            stack.push_back(child);
    }
    return out;
}

// The tagged DOM reads on past errors: a duplicate name reaches the map too.
TEST(ManyNamespaces, DOMHoldsTheLibrarysAttributesInItsOrder) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::u16string text = qv::Utf8ToUtf16(c.xml);
        std::unique_ptr<LXercesValidateResults> libraryResults, results;
        LDOMDocumentPtr library;
        {
            xercesnamespaces::LibraryOnly libraryOnly;
            library = ParseTaggedDocument(text, libraryResults, nullptr, true, false, false);
        }
        const LDOMDocumentPtr document = ParseTaggedDocument(text, results, nullptr, true, false, false);
        const std::string attributes = Attributes(document.get());
        EXPECT_EQ(attributes, Attributes(library.get()));
        // A duplicate takes the place of the first (out of order), and a DTD's default of a
        // prefixed name is made without namespaces: the library's map misses some of those.
        if (c.accepted && c.xml.find("<!DOCTYPE") == std::string::npos)
            EXPECT_EQ(attributes.find("(not found)"), std::string::npos);
    }
}

// The look-ups of one element of N bindings and 2N attributes: the library compared some N * N / 2
// bindings and walked as many entries of its duplicate tables.
TEST(ManyNamespaces, LookUpsOfOneLargeElementAreLinear) {
    constexpr int kCount = 20000;
    qv::test::TempDir dir;
    const std::string xml = "<e" + Bindings(kCount) + "><c p9:a=\"1\"/></e>";
    qv::test::WriteFileBytes(dir / "big.xml", xml);
    const std::u16string text = qv::Utf8ToUtf16(xml);
    for (const ParsePath& path : ParsePaths()) {
        SCOPED_TRACE(path.name);
        const std::uint64_t steps = xercesnamespaces::BindingSteps();
        const std::uint64_t held = xercesnamespaces::HeldAttributeChecks();
        std::unique_ptr<LValidateResults> keep;
        const ParseOutcome outcome = path.run(dir / "big.xml", text, keep);
        if (path.name != std::string("SAX validation") && path.name != std::string("DOM validation"))
            EXPECT_TRUE(outcome.accepted);
        EXPECT_LE(xercesnamespaces::BindingSteps() - steps, 4u * kCount);
        EXPECT_GE(xercesnamespaces::HeldAttributeChecks() - held, 2u * kCount);
    }
}

// The program's prefix look-up against the library's, on element stacks of few and many bindings
// per element, elements ending and others taking their place.
TEST(ManyNamespaces, PrefixLookUpAnswersAsTheLibrarys) {
    using xercesc::ElemStack;
    std::mt19937 random(85);
    ElemStack stack;
    stack.reset(1, 2, 3, 4);
    std::vector<std::u16string> prefixes{u"", u"xml", u"xmlns", u"never"};
    for (int i = 0; i < 300; ++i)
        prefixes.push_back(u"p" + qv::Utf8ToUtf16(std::to_string(i)));
    stack.addGlobalPrefix(u"p299", 77);
    std::size_t depth = 0, compared = 0;
    for (int round = 0; round < 400; ++round) {
        if (depth > 0 && (depth >= 6 || random() % 3 == 0)) {
            stack.popTop();
            --depth;
        } else {
            stack.addLevel();
            ++depth;
            const std::size_t bindings = random() % 2 ? random() % 8 : 60 + random() % 200;
            for (std::size_t b = 0; b < bindings; ++b)
                stack.addPrefix(prefixes[3 + random() % 290].c_str(),
                                10 + static_cast<unsigned int>(random() % 5000));
        }
        for (int i = 0; i < 40; ++i) {
            const std::u16string& prefix = prefixes[random() % prefixes.size()];
            bool unknown = true, libraryUnknown = false;
            const unsigned int uri = stack.mapPrefixToURI(prefix.c_str(), unknown);
            const unsigned int libraryUri =
                xercesnamespaces::LibraryMapPrefixToURI(stack, prefix.c_str(), libraryUnknown);
            ASSERT_EQ(uri, libraryUri) << U8(prefix) << " at depth " << depth << ", round " << round;
            ASSERT_EQ(unknown, libraryUnknown) << U8(prefix);
            ++compared;
        }
    }
    EXPECT_EQ(compared, 400u * 40u);
}

} // namespace
