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

// A schema whose <doc> holds a repeated choice of `count` elements, one per line from line 3.
std::string WideSchema(std::size_t count) {
    std::string text =
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
        "<xs:element name='doc'><xs:complexType><xs:choice minOccurs='0' maxOccurs='unbounded'>\n";
    for (std::size_t i = 0; i < count; ++i)
        text += "<xs:element name='e" + std::to_string(i) + "' type='xs:string'/>\n";
    return text + "</xs:choice></xs:complexType></xs:element></xs:schema>\n";
}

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
        {"wide", WideSchema(kMaxContentModelElements + 1), WideSchema(kMaxContentModelElements),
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

} // namespace
