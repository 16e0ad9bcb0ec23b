/*
 * Checks LSchematronSettings in three ways: the values a new object holds, reading a
 * schematron_settings element, and writing one under a parent and reading it back. Reading is
 * expected to touch only the schema, pi_name and engine attributes. The tests build their DOM
 * input from literal markup through the Parse helper, and each test element is the document
 * element.
 */
#include <gtest/gtest.h>

#include <memory>

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>

#include "engine/dom/DOMDocuments.h"
#include "engine/schematron/LSchematronSettings.h"
#include "tests/support/XercesTestEnv.h"

using namespace xercesc;

namespace {

// Parses the text into a DOM document and discards the parse results holder; the flags are passed
// as the tests need them.
LDOMDocumentPtr Parse(std::u16string_view text) {
    std::unique_ptr<LXercesValidateResults> results;
    return ParseTaggedDocument(text, results, nullptr, true, false, true);
}

} // namespace

TEST(LSchematronSettings, DefaultsAfterConstruction) {
    const LSchematronSettings s;
    EXPECT_TRUE(s.m_doPreProcess);
    EXPECT_TRUE(s.m_doAbstract);
    EXPECT_FALSE(s.m_inclPreProcessAlways);
    EXPECT_TRUE(s.m_transformFromDisk);
    EXPECT_TRUE(s.m_useSVRL);
    EXPECT_EQ(s.m_errorSeparator, 0);
    EXPECT_EQ(s.m_engine, LSchematronSettings::kEngineNone);
    EXPECT_TRUE(s.m_isoSkeletonPath.empty() && s.m_piName.empty() && s.m_schemaPath.empty());
}

TEST(LSchematronSettings, ReadsTheThreeAttributesOnly) {
    struct Case {
        const char16_t* xml;
        const char16_t* schema;
        const char16_t* pi;
        int engine;
    };
    // "saxon" and "SAXON" both read as 1, so the engine name is matched without regard to case.
    // "AltovaXML" reads as 0. A missing engine attribute reads as 2, the same as "msxml". A
    // missing schema or pi_name attribute clears the field instead of leaving "old".
    const Case cases[] = {
        {u"<schematron_settings schema='/r/a b.sch' pi_name='t' engine='saxon'/>", u"/r/a b.sch", u"t", 1},
        {u"<schematron_settings engine='AltovaXML'/>", u"", u"", 0},
        {u"<schematron_settings engine='SAXON'/>", u"", u"", 1},
        {u"<schematron_settings engine='msxml' schema='é.sch'/>", u"é.sch", u"", 2},
        {u"<schematron_settings/>", u"", u"", 2},
    };
    for (const auto& c : cases) {
        auto doc = Parse(c.xml);
        ASSERT_TRUE(doc);
        // Every field Read may set is preset to a value the cases never expect, so each
        // expectation proves Read wrote it. m_preProcessXSL must keep "kept" because Read handles
        // only three attributes.
        LSchematronSettings s;
        s.m_schemaPath = u"old";
        s.m_piName = u"old";
        s.m_engine = 1;
        s.m_preProcessXSL = u"kept";
        EXPECT_TRUE(s.Read(doc->getDocumentElement()));
        EXPECT_EQ(s.m_schemaPath, c.schema);
        EXPECT_EQ(s.m_piName, c.pi);
        EXPECT_EQ(s.m_engine, c.engine);
        EXPECT_EQ(s.m_preProcessXSL, u"kept");
    }
    LSchematronSettings s;
    // A null element is refused with false.
    EXPECT_FALSE(s.Read(nullptr));
}

TEST(LSchematronSettings, WritesAnElementThatReadsBack) {
    auto doc = Parse(u"<batch_unit/>");
    ASSERT_TRUE(doc);
    DOMElement* unit = doc->getDocumentElement();
    for (int engine : {0, 1, 2}) {
        LSchematronSettings s;
        // The path holds a non-ASCII letter, an ampersand and double quotes, so the round trip
        // also covers attribute escaping.
        s.m_schemaPath = u"rules/é & \"x\".sch";
        s.m_piName = u"my-pi";
        s.m_engine = engine;
        DOMElement* element = s.Write(unit);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->getParentNode(), unit);
        EXPECT_EQ(std::u16string(element->getTagName()), u"schematron_settings");
        // Engine 2 is written by leaving the attribute out, and Read turns that absence back into
        // 2.
        EXPECT_EQ(element->hasAttribute(u"engine"), engine != 2);
        LSchematronSettings back;
        // Starting from 1 proves that engine 2 comes from reading the missing attribute, not from
        // a leftover value.
        back.m_engine = 1;
        ASSERT_TRUE(back.Read(element));
        EXPECT_EQ(back.m_schemaPath, s.m_schemaPath);
        EXPECT_EQ(back.m_piName, u"my-pi");
        EXPECT_EQ(back.m_engine, engine);
    }
    // With no parent element, Write creates nothing and returns null.
    EXPECT_EQ(LSchematronSettings().Write(nullptr), nullptr);
}
