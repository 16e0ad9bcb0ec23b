// The library reads schema documents with a parser of its own and checks their content models
// in time growing fast with their size. A schema nested past the depth limit (60,000 levels
// crashed the library's traversal) or with a content model of more than 2000 distinct elements
// (a choice of 10,000 took 70 seconds) is refused before the library gets there, on every road
// a schema document takes: an external schema, a hint, an include, the schema file itself.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <xercesc/framework/MemBufInputSource.hpp>

#include "engine/validation/LXercesValidator.h"
#include "engine/validation/SchemaDocumentCheck.h"
#include "engine/xml/LNestingDepthGuard.h"
#include "platform/LargeStack.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

using qv::test::U16Path;

constexpr std::size_t kDepthLimit = LNestingDepthGuard::kMaxDepth;
constexpr std::string_view kSchemaHead =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:annotation><xs:appinfo>";

// A schema declaring <doc/> whose annotation reaches `depth` levels.
std::string DeepSchema(std::size_t depth) {
    const std::size_t inner = depth - 3; // schema, annotation, appinfo
    std::string text(kSchemaHead);
    for (std::size_t i = 0; i < inner; ++i)
        text += "<a>";
    for (std::size_t i = 0; i < inner; ++i)
        text += "</a>";
    return text + "</xs:appinfo></xs:annotation><xs:element name='doc'/></xs:schema>";
}

// A schema whose <doc> holds a repeated choice of `count` elements, one per line from line 3,
// then `after` in the choice.
std::string WideSchema(std::size_t count, const std::string& after = "") {
    std::string text =
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
        "<xs:element name='doc'><xs:complexType><xs:choice minOccurs='0' maxOccurs='unbounded'>\n";
    for (std::size_t i = 0; i < count; ++i)
        text += "<xs:element name='e" + std::to_string(i) + "' type='xs:string'/>\n";
    return text + after + "</xs:choice></xs:complexType></xs:element></xs:schema>\n";
}

// A wildcard keeps a large model from attributing its particles uniquely by construction.
const std::string kWildcard = "<xs:any namespace='##other' processContents='skip'/>\n";

std::string WithHint(const std::string& schema) {
    return "<doc xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:noNamespaceSchemaLocation='" +
           schema + "'/>";
}

struct Refusal {
    const char* kind;
    std::string refused; // the schema past the limit
    std::string atLimit; // the same at the limit itself: read as usual
    std::u16string message;
    std::uint32_t line;
    std::uint32_t column;
};

TEST(SchemaDocumentCheck, SchemasPastALimitAreRefusedOnEveryRoad) {
    const std::string lastElement = "<xs:element name='e2000' type='xs:string'/>";
    const Refusal refusals[] = {
        {"deep", DeepSchema(kDepthLimit + 1), DeepSchema(kDepthLimit), LNestingDepthGuard::kMessage, 1,
         static_cast<std::uint32_t>(kSchemaHead.size() + (kDepthLimit - 2) * 3 + 1)},
        {"wide", WideSchema(kMaxContentModelElements + 1, kWildcard), WideSchema(kMaxContentModelElements),
         kContentModelTooLargeText, static_cast<std::uint32_t>(kMaxContentModelElements + 3),
         static_cast<std::uint32_t>(lastElement.size() + 1)},
    };
    for (const Refusal& r : refusals) {
        qv::test::TempDir dir;
        qv::test::WriteFileBytes(dir / "refused.xsd", r.refused);
        qv::test::WriteFileBytes(dir / "limit.xsd", r.atLimit);
        qv::test::WriteFileBytes(dir / "including.xsd",
                                 "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                                 "<xs:include schemaLocation='refused.xsd'/></xs:schema>");
        qv::test::WriteFileBytes(dir / "bare.xml", "<doc/>");
        qv::test::WriteFileBytes(dir / "hint.xml", WithHint("refused.xsd"));
        qv::test::WriteFileBytes(dir / "hint-limit.xml", WithHint("limit.xsd"));
        const std::u16string refusedSchema = U16Path(dir / "refused.xsd");
        struct Road {
            const char* name;
            bool sax;
            const char* document;
            const char* externalSchema;
            bool recordNamesTheSchema; // the refused file is not the one checked
        };
        for (const Road& c : {Road{"external schema", true, "bare.xml", "refused.xsd", true},
                              Road{"hint, SAX", true, "hint.xml", nullptr, true},
                              Road{"hint, DOM", false, "hint.xml", nullptr, true},
                              Road{"included schema", true, "bare.xml", "including.xsd", true},
                              Road{"schema file itself", true, "refused.xsd", nullptr, false}}) {
            SCOPED_TRACE(std::string(r.kind) + ", " + c.name);
            LXercesValidator validator;
            validator.SetSAXMode(c.sax);
            ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
            auto results = validator.ValidateFile(U16Path(dir / c.document), 0,
                                                  c.externalSchema ? U16Path(dir / c.externalSchema) : u"");
            // The refused content model leaves the document not checked, never "invalid"; a schema
            // too deep is a fault of the schema.
            const bool wide = r.message == kContentModelTooLargeText;
            EXPECT_EQ(results->m_done, !wide);
            EXPECT_FALSE(results->m_valid);
            if (wide) {
                const std::u16string refused =
                    c.recordNamesTheSchema ? refusedSchema : U16Path(dir / c.document);
                EXPECT_EQ(qv::U8(results->m_generalMessage),
                          "Not checked: " + qv::U8(kContentModelTooLargeText) + " (" + qv::U8(refused) +
                              ", line " + std::to_string(r.line) + ", column " + std::to_string(r.column) +
                              ")");
            }
            ASSERT_EQ(results->GetCount(), 1u);
            const auto record = results->GetResult(0);
            EXPECT_EQ(record->GetDescription(), r.message);
            EXPECT_EQ(record->m_type, kResultError);
            EXPECT_EQ(record->m_line, r.line);
            EXPECT_EQ(record->m_column, r.column);
            if (c.recordNamesTheSchema) {
                EXPECT_EQ(record->m_file, refusedSchema);
            }
        }
        // A validator that refused one then reads a schema at the limit itself.
        LXercesValidator validator;
        validator.SetSAXMode(true);
        ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
        EXPECT_FALSE(validator.ValidateFile(U16Path(dir / "hint.xml"))->m_valid);
        auto atLimit = validator.ValidateFile(U16Path(dir / "hint-limit.xml"));
        EXPECT_TRUE(atLimit->m_valid)
            << (atLimit->GetCount() ? qv::U8(atLimit->GetResult(0)->GetDescription()) : "");
    }
}

// Elements of nested local types count for their own model; the same element named twice (a
// sequence repeating it) counts once; a model group definition is a model of its own.
TEST(SchemaDocumentCheck, WhatCountsAsOneContentModel) {
    auto schema = [](std::size_t outer, std::size_t inner, bool repeatOuter) {
        std::string text = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                           "<xs:element name='doc'><xs:complexType><xs:sequence>";
        for (std::size_t i = 0; i < outer; ++i)
            text += "<xs:element name='o" + std::to_string(repeatOuter ? 0 : i) + "' minOccurs='0'/>";
        text += "<xs:element name='nested'><xs:complexType><xs:sequence>";
        for (std::size_t i = 0; i < inner; ++i)
            text += "<xs:element name='i" + std::to_string(i) + "' minOccurs='0'/>";
        return text +
               "</xs:sequence></xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>"
               "</xs:schema>";
    };
    constexpr std::size_t kMax = kMaxContentModelElements;
    struct Case {
        const char* name;
        std::string text;
        bool refused;
    };
    const Case cases[] = {
        {"both models at the limit", schema(kMax - 1, kMax, false), false},
        {"outer past it", schema(kMax, 1, false), true},
        {"inner past it", schema(1, kMax + 1, false), true},
        {"one element many times", schema(kMax * 2, 1, true), false},
        {"a group past it",
         "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:group name='g'><xs:choice>" +
             [&] {
                 std::string particles;
                 for (std::size_t i = 0; i <= kMax; ++i)
                     particles += "<xs:element name='g" + std::to_string(i) + "'/>";
                 return particles;
             }() +
             "</xs:choice></xs:group></xs:schema>",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(c.text.data()), c.text.size(),
                                          u"schema.xsd");
        auto refusal = FindSchemaRefusal(source);
        EXPECT_EQ(refusal != nullptr, c.refused);
        if (refusal) {
            EXPECT_EQ(std::u16string(refusal->getMessage()), kContentModelTooLargeText);
        }
    }
}

// A large model of local elements of distinct names attributes every particle uniquely by
// construction: it is compiled without the library's full checking, on every road a schema
// document takes, and full checking is back for the next check. Any other large model, and one
// past the larger bound, still leaves the document not checked.
TEST(SchemaDocumentCheck, LargeModelsOfDistinctLocalElementsAreCompiled) {
    constexpr std::size_t kLarge = kMaxContentModelElements + 1000;
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "large.xsd", WideSchema(kLarge));
    qv::test::WriteFileBytes(dir / "including.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                                                    "<xs:include schemaLocation='large.xsd'/></xs:schema>");
    qv::test::WriteFileBytes(dir / "bare.xml", "<doc><e7/><e2999/><e7/></doc>");
    qv::test::WriteFileBytes(dir / "bare-invalid.xml", "<doc><e7/><f/></doc>");
    qv::test::WriteFileBytes(dir / "hint.xml", "<doc xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                               "xsi:noNamespaceSchemaLocation='large.xsd'><e1/></doc>");
    // Two particles of one name in a small type: full checking reports it.
    qv::test::WriteFileBytes(
        dir / "upa.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='doc'>"
                         "<xs:complexType><xs:sequence><xs:element name='a' minOccurs='0'/>"
                         "<xs:element name='a'/></xs:sequence></xs:complexType></xs:element></xs:schema>");
    qv::test::WriteFileBytes(dir / "upa.xml", "<doc><a/></doc>");
    struct Road {
        const char* name;
        bool sax;
        const char* document;
        const char* externalSchema;
        bool valid;
    };
    for (const Road& c :
         {Road{"external schema", true, "bare.xml", "large.xsd", true},
          Road{"external schema, invalid document", true, "bare-invalid.xml", "large.xsd", false},
          Road{"hint, SAX", true, "hint.xml", nullptr, true},
          Road{"hint, DOM", false, "hint.xml", nullptr, true},
          Road{"included schema", true, "bare.xml", "including.xsd", true},
          Road{"schema file itself", true, "large.xsd", nullptr, true}}) {
        SCOPED_TRACE(c.name);
        LXercesValidator validator;
        validator.SetSAXMode(c.sax);
        ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
        auto results = validator.ValidateFile(U16Path(dir / c.document), 0,
                                              c.externalSchema ? U16Path(dir / c.externalSchema) : u"");
        EXPECT_TRUE(results->m_done) << qv::U8(results->m_generalMessage);
        EXPECT_EQ(results->m_valid, c.valid)
            << (results->GetCount() ? qv::U8(results->GetResult(0)->GetDescription()) : "");
        auto upa = validator.ValidateFile(U16Path(dir / "upa.xml"), 0, U16Path(dir / "upa.xsd"));
        EXPECT_FALSE(upa->m_valid) << "full checking is back";
    }

    auto schema = [](const std::string& head, const std::string& particles, const std::string& tail) {
        return "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>" + head + particles + tail +
               "</xs:schema>";
    };
    std::string distinct;
    for (std::size_t i = 0; i < kLarge; ++i)
        distinct += "<xs:element name='e" + std::to_string(i) + "'/>";
    const std::string anonymous = "<xs:element name='doc'><xs:complexType><xs:sequence>";
    const std::string anonymousEnd = "</xs:sequence></xs:complexType></xs:element>";
    struct Model {
        const char* name;
        std::string text;
        const char16_t* refusal; // null: compiled
    };
    const Model models[] = {
        {"anonymous type", schema(anonymous, distinct, anonymousEnd), nullptr},
        {"named type",
         schema("<xs:complexType name='t'><xs:sequence>", distinct, "</xs:sequence></xs:complexType>"),
         nullptr},
        {"a wildcard", schema(anonymous, distinct + "<xs:any/>", anonymousEnd), kContentModelTooLargeText},
        {"an element reference", schema(anonymous, distinct + "<xs:element ref='x'/>", anonymousEnd),
         kContentModelTooLargeText},
        {"a group reference", schema(anonymous, distinct + "<xs:group ref='g'/>", anonymousEnd),
         kContentModelTooLargeText},
        {"a name twice", schema(anonymous, distinct + "<xs:element name='e5'/>", anonymousEnd),
         kContentModelTooLargeText},
        {"an extension",
         schema("<xs:complexType name='t'><xs:complexContent><xs:extension base='b'><xs:sequence>", distinct,
                "</xs:sequence></xs:extension></xs:complexContent></xs:complexType>"),
         kContentModelTooLargeText},
        {"a type derived from it",
         schema("<xs:complexType name='t'><xs:sequence>", distinct,
                "</xs:sequence></xs:complexType><xs:complexType name='u'><xs:complexContent>"
                "<xs:extension base='t'/></xs:complexContent></xs:complexType>"),
         kContentModelTooLargeText},
        {"a model group", schema("<xs:group name='g'><xs:sequence>", distinct, "</xs:sequence></xs:group>"),
         kContentModelTooLargeText},
        {"past the larger bound", WideSchema(kMaxLargeContentModelElements + 1),
         kContentModelFarTooLargeText},
    };
    for (const Model& m : models) {
        SCOPED_TRACE(m.name);
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(m.text.data()), m.text.size(),
                                          u"schema.xsd");
        const LSchemaDocumentCheck check = CheckSchemaDocument(source);
        ASSERT_EQ(check.refusal != nullptr, m.refusal != nullptr);
        if (m.refusal) {
            EXPECT_EQ(std::u16string(check.refusal->getMessage()), m.refusal);
        } else {
            ASSERT_NE(check.largeModel, nullptr);
        }
    }
    // The document of a schema past the larger bound is not checked.
    qv::test::WriteFileBytes(dir / "larger.xsd", WideSchema(kMaxLargeContentModelElements + 1));
    LXercesValidator validator;
    validator.SetSAXMode(true);
    ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
    auto results = validator.ValidateFile(U16Path(dir / "bare.xml"), 0, U16Path(dir / "larger.xsd"));
    EXPECT_FALSE(results->m_done);
    EXPECT_EQ(
        qv::U8(results->m_generalMessage).rfind("Not checked: " + qv::U8(kContentModelFarTooLargeText), 0),
        0u)
        << qv::U8(results->m_generalMessage);
}

} // namespace

// Definitions chained past what the validator follows (the library recurses once per link:
// 20,000 group references or 30,000 derived simple types crashed it), and a content model whose
// expanded occurrence counts would take the library's automaton build past its steps (16 nested
// repeated choices ran for minutes), leave the document not checked at once, on a small stack
// too, and never end the process; shorter ones are read as usual.
TEST(SchemaDocumentCheck, ChainsAndModelsPastWhatTheValidatorFollowsAreNotChecked) {
    auto groupChain = [](std::size_t n) {
        std::string text = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>";
        for (std::size_t i = 0; i < n; ++i)
            text += "<xs:group name='g" + std::to_string(i) + "'><xs:sequence><xs:group ref='g" +
                    std::to_string(i + 1) + "'/></xs:sequence></xs:group>";
        return text + "<xs:group name='g" + std::to_string(n) +
               "'><xs:sequence><xs:element name='a'/></xs:sequence></xs:group>"
               "<xs:element name='doc'><xs:complexType><xs:group ref='g0'/></xs:complexType></xs:element>"
               "</xs:schema>";
    };
    auto typeChain = [](std::size_t n) {
        std::string text = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                           "<xs:simpleType name='t0'><xs:restriction base='xs:string'/></xs:simpleType>";
        for (std::size_t i = 1; i <= n; ++i)
            text += "<xs:simpleType name='t" + std::to_string(i) + "'><xs:restriction base='t" +
                    std::to_string(i - 1) + "'/></xs:simpleType>";
        return text + "<xs:element name='doc'><xs:complexType><xs:sequence><xs:element name='a' type='t" +
               std::to_string(n) + "'/></xs:sequence></xs:complexType></xs:element></xs:schema>";
    };
    auto nestedRepeats = [](std::size_t depth) {
        std::string text = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                           "<xs:element name='doc'><xs:complexType>";
        for (std::size_t i = 0; i < depth; ++i)
            text += "<xs:sequence maxOccurs='2'><xs:choice>";
        text += "<xs:element name='a' type='xs:string'/>";
        for (std::size_t i = 0; i < depth; ++i)
            text += "</xs:choice></xs:sequence>";
        return text + "</xs:complexType></xs:element></xs:schema>";
    };
    // A chain of extensions, each adding an optional element: the check of unique particle
    // attribution compares every pair of each type's elements (400 ran for minutes; its refusal
    // comes after the steps it counts, some seconds, so the console tool's run is its test).
    auto extensions = [](std::size_t n) {
        std::string text = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:complexType name='t0'>"
                           "<xs:sequence><xs:element name='a' minOccurs='0'/></xs:sequence></xs:complexType>";
        for (std::size_t i = 1; i <= n; ++i)
            text += "<xs:complexType name='t" + std::to_string(i) +
                    "'><xs:complexContent><xs:extension base='t" + std::to_string(i - 1) +
                    "'><xs:sequence><xs:element name='a" + std::to_string(i) +
                    "' minOccurs='0'/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>";
        return text +
               "<xs:element name='doc'><xs:complexType><xs:sequence><xs:element name='a' "
               "type='xs:string'/></xs:sequence></xs:complexType></xs:element><xs:element name='r' "
               "type='t" +
               std::to_string(n) + "'/></xs:schema>";
    };
    const struct {
        const char* name;
        std::string schema;
        bool followed;
        std::string says; // in the general message when not followed
    } kCases[] = {
        {"200 group references", groupChain(200), true, ""},
        {"20000 group references", groupChain(20000), false,
         "deeper than the validator follows within its stack"},
        {"derived types at the limit", typeChain(kMaxDerivationDepth - 2), true, ""},
        {"30000 derived types", typeChain(30000), false,
         "The simple type \"t999\" is derived from more than 1000 simple types in a row"},
        {"10 nested repeated choices", nestedRepeats(10), true, ""},
        {"14 nested repeated choices", nestedRepeats(14), false,
         "would take more than 20000000000 steps to build and check (the last expands its occurrence counts "
         "to 16384 particle positions, 16383 of them copies)"},
        {"40 extensions", extensions(40), true, ""},
        {"200 nested repeated choices", nestedRepeats(200), false,
         "more than 4611686018427387903 particle positions, nearly all of them copies"},
    };
    for (const auto& c : kCases) {
        qv::test::TempDir dir;
        qv::test::WriteFileBytes(dir / "chain.xsd", c.schema);
        qv::test::WriteFileBytes(dir / "doc.xml",
                                 "<doc xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                 "xsi:noNamespaceSchemaLocation='chain.xsd'><a>x</a></doc>");
        for (const bool sax : {true, false}) {
            for (const std::size_t stack : {std::size_t{0}, std::size_t{2} << 20}) {
                SCOPED_TRACE(std::string(c.name) + (sax ? ", SAX" : ", DOM") +
                             (stack ? ", 2 MB stack" : ", test thread"));
                std::unique_ptr<LXercesValidateResults> results;
                auto run = [&] {
                    LXercesValidator validator;
                    validator.SetSAXMode(sax);
                    ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
                    results = validator.ValidateFile(U16Path(dir / "doc.xml"));
                };
                if (stack)
                    qv::RunWithLargeStack(run, stack);
                else
                    run();
                ASSERT_NE(results, nullptr);
                EXPECT_EQ(results->m_valid, c.followed) << qv::U8(results->m_generalMessage);
                if (!c.followed) {
                    EXPECT_FALSE(results->m_done);
                    EXPECT_EQ(results->m_generalMessage.rfind(u"Not checked: ", 0), 0u)
                        << qv::U8(results->m_generalMessage);
                    EXPECT_NE(qv::U8(results->m_generalMessage).find(c.says), std::string::npos)
                        << qv::U8(results->m_generalMessage);
                }
            }
        }
    }
}
