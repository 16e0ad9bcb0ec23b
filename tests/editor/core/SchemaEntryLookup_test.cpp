/*
 * Checks LEntryHelperSchema against a fixture orders schema. Lookup takes the open elements,
 * innermost first, with their attributes, and resolves the innermost element's namespace from the
 * nearest xmlns declaration. It then fills in the element's documentation, type, facets and
 * compositor, the children it allows with their occurrences, and its attributes. A suite fixture
 * loads the schema once for all TEST_F cases, and Path builds the lookup input. Further tests
 * cover the call-tip text, documentation taken from an annotation through a Xerces SAX2 reader,
 * and Reload choosing a schema from a scanned document's reference or the built-in schemas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>

#include "editor/core/LEntryHelperSchema.h"
#include "editor/core/LXSAnnotationHandler.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

// Returns the UTF-16 path of a file under the entryhelpers test data folder.
std::u16string Fixture(const char* name) {
    return qv::test::U16Path(qv::test::DataPath(std::string("entryhelpers/") + name));
}

// Keeps the children's order, so the comparisons also check the order Lookup gives them in.
std::vector<std::u16string> Names(const std::vector<LSchemaElementInfo>& children) {
    std::vector<std::u16string> names;
    for (const auto& child : children)
        names.push_back(child.m_name);
    return names;
}

// The orders schema, loaded once per test program.
class SchemaLookupTest : public testing::Test {
protected:
    // s_schema is shared by every TEST_F in the suite; it is created before the first one runs and
    // deleted after the last.
    static void SetUpTestSuite() {
        s_schema = new LEntryHelperSchema;
        ASSERT_TRUE(s_schema->LoadSchema(Fixture("orders.xsd"), nullptr));
    }
    static void TearDownTestSuite() {
        delete s_schema;
        s_schema = nullptr;
    }
    // Open elements innermost first; the outermost declares the prefix o.
    static LSchemaLookup Path(std::vector<const char16_t*> names, bool declarePrefix = true) {
        LSchemaLookup lookup;
        for (const char16_t* name : names)
            lookup.m_openElements.push_back({name, {}});
        // The list is innermost first, so back() is the outermost element. The attribute values
        // keep their quotes, as they are written in a document.
        if (declarePrefix)
            lookup.m_openElements.back().m_attributes = {{u"id", u"\"o1\""}, {u"xmlns:o", u"\"urn:orders\""}};
        return lookup;
    }
    static LEntryHelperSchema* s_schema;
};
LEntryHelperSchema* SchemaLookupTest::s_schema = nullptr;

// The defaults describe a lookup that finds nothing: compositor -1 and every list and text empty.
struct LookupCase {
    const char* name = "";
    std::vector<const char16_t*> path = {}; // innermost first
    bool found = false;
    std::u16string documentation = {};
    std::u16string typeName = {};
    std::vector<std::u16string> enumeration = {};
    std::vector<std::u16string> patterns = {};
    // In the cases, 3 goes with xs:all, 1 with the other elements that have children, and -1 with
    // elements that have none or are not found.
    std::int32_t compositor = -1;
    std::vector<std::u16string> children = {};
    std::vector<std::u16string> attributes = {};
};

TEST_F(SchemaLookupTest, FindsTheDeclarationOfTheInnermostElementAndWhatItAllows) {
    const LookupCase cases[] = {
        {.name = "global root",
         .path = {u"o:order"},
         .found = true,
         .documentation = u"An order.",
         .compositor = 1,
         // The abstract head stands for its members, the member of a member included.
         .children = {u"o:customer", u"o:item", u"o:card", u"o:cash", u"o:voucher", u"o:address", u"o:state"},
         .attributes = {u"id", u"channel"}},
        {.name = "ref= to a global element, documentation around a reference",
         .path = {u"o:customer", u"o:order"},
         .found = true,
         .documentation = u"Buyer & payer",
         .compositor = 1,
         .children = {u"o:name"}},
        {.name = "local name inside customer",
         .path = {u"o:name", u"o:customer", u"o:order"},
         .found = true,
         .enumeration = {u"Ann", u"Bo"},
         .compositor = -1},
        {.name = "local name inside item",
         .path = {u"o:name", u"o:item", u"o:order"},
         .found = true,
         .typeName = u"skuNameType",
         .patterns = {u"[A-Z]{3}-[0-9]+"},
         .compositor = -1},
        {.name = "extension: the base's content and attributes first",
         .path = {u"o:item", u"o:order"},
         .found = true,
         .compositor = 1,
         .children = {u"o:sku", u"o:name", u"o:qty"},
         .attributes = {u"line", u"gift"}},
        {.name = "xs:all",
         .path = {u"o:address", u"o:order"},
         .found = true,
         .compositor = 3,
         .children = {u"o:street", u"o:city"}},
        {.name = "substitution group member, a built-in type",
         .path = {u"o:voucher", u"o:order"},
         .found = true,
         .typeName = u"string"},
        {.name = "undeclared element", .path = {u"o:nothing", u"o:order"}},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        LSchemaLookup lookup = Path(c.path);
        // Setting 7 first shows that every lookup overwrites the compositor, including one that
        // finds nothing.
        lookup.m_compositor = 7; // reset by every lookup
        // A null first argument makes Lookup use the schema loaded by this object.
        ASSERT_EQ(s_schema->Lookup(nullptr, lookup), c.found);
        EXPECT_EQ(lookup.m_compositor, c.compositor);
        EXPECT_EQ(lookup.m_element.m_documentation, c.documentation);
        EXPECT_EQ(lookup.m_element.m_typeName, c.typeName);
        EXPECT_EQ(lookup.m_element.m_enumeration, c.enumeration);
        EXPECT_EQ(lookup.m_element.m_patterns, c.patterns);
        EXPECT_EQ(Names(lookup.m_children), c.children);
        std::vector<std::u16string> attributes;
        for (const auto& attribute : lookup.m_attributes)
            attributes.push_back(attribute.m_name);
        EXPECT_EQ(attributes, c.attributes);
        // The namespace and the prefix map are checked only for declarations that were found.
        if (c.found) {
            EXPECT_EQ(lookup.m_element.m_namespaceURI, u"urn:orders");
            // m_prefixes maps a namespace URI to the prefix the document uses for it.
            EXPECT_EQ(lookup.m_prefixes.at(u"urn:orders"), u"o");
        }
    }
}

TEST_F(SchemaLookupTest, ChildrenCarryTheirOccurrenceAndAttributesTheirValues) {
    LSchemaLookup lookup = Path({u"o:order"});
    ASSERT_TRUE(s_schema->Lookup(nullptr, lookup));
    // The iterator from find_if is dereferenced without a check, so every name passed to child
    // must be among the children.
    const auto child = [&](std::u16string_view name) {
        return *std::find_if(lookup.m_children.begin(), lookup.m_children.end(),
                             [&](const LSchemaElementInfo& info) { return info.m_name == name; });
    };
    EXPECT_EQ(child(u"o:customer").m_minOccurs, 1);
    EXPECT_EQ(child(u"o:customer").m_maxOccurs, 1);
    // item and state show two kinds of upper bound: -1 for item and a count of 3 for state.
    EXPECT_EQ(child(u"o:item").m_maxOccurs, -1);
    EXPECT_EQ(child(u"o:voucher").m_minOccurs, 0);
    EXPECT_EQ(child(u"o:state").m_maxOccurs, 3);
    EXPECT_EQ(child(u"o:state").m_typeName, u"stateType");
    // The attributes come in declaration order, id then channel: id is required, and channel
    // carries an enumeration.
    ASSERT_EQ(lookup.m_attributes.size(), 2u);
    EXPECT_TRUE(lookup.m_attributes[0].m_required);
    EXPECT_FALSE(lookup.m_attributes[1].m_required);
    EXPECT_EQ(lookup.m_attributes[1].m_typeEnumeration, (std::vector<std::u16string>{u"web", u"phone"}));
    // An attribute's documentation is its annotation as written.
    EXPECT_NE(lookup.m_attributes[1].m_documentation.find(u"<xs:documentation>Where it came from"),
              std::u16string::npos);
    // The location must name the loaded file; on failure it is printed as UTF-8.
    EXPECT_NE(lookup.m_schemaLocation.find(u"orders.xsd"), std::u16string::npos)
        << qv::U8(lookup.m_schemaLocation);
}

TEST_F(SchemaLookupTest, NamespaceFromTheNearestDeclarationOrTheSchemasTarget) {
    // A default namespace: the children need no prefix.
    LSchemaLookup byDefault;
    // The outer element declares a default namespace with single quotes. Children then resolve
    // without a prefix, and the empty prefix is recorded.
    byDefault.m_openElements = {{u"item", {}}, {u"order", {{u"xmlns", u"'urn:orders'"}}}};
    ASSERT_TRUE(s_schema->Lookup(nullptr, byDefault));
    EXPECT_EQ(Names(byDefault.m_children), (std::vector<std::u16string>{u"sku", u"name", u"qty"}));
    EXPECT_EQ(byDefault.m_prefixes.at(u"urn:orders"), u"");

    // Nothing declared yet (a document being typed): the schema's target namespace.
    LSchemaLookup undeclared = Path({u"order"}, false);
    ASSERT_TRUE(s_schema->Lookup(nullptr, undeclared));
    EXPECT_EQ(undeclared.m_element.m_name, u"order");

    // The innermost declaration of a prefix wins over an outer one; a namespace without a
    // grammar has no declarations.
    LSchemaLookup inner;
    // The innermost entry binds p to urn:orders, so the lookup succeeds. After the swap below it
    // binds p to urn:other, which has no grammar, and the lookup fails.
    inner.m_openElements = {{u"p:order", {{u"xmlns:p", u"\"urn:orders\""}}},
                            {u"p:wrap", {{u"xmlns:p", u"\"urn:other\""}}}};
    EXPECT_TRUE(s_schema->Lookup(nullptr, inner));
    std::swap(inner.m_openElements[0].m_attributes, inner.m_openElements[1].m_attributes);
    EXPECT_FALSE(s_schema->Lookup(nullptr, inner));
}

// The call tip puts the element's name, prefixed by its namespace and a colon when it has one, on
// the first line. The type goes on the next line, then a blank line, the documentation and another
// blank line, then the "Enumeration:" and "Pattern:" blocks.
TEST(CallTip, ShowsNamespaceNameTypeDocumentationValuesAndPatterns) {
    LSchemaElementInfo plain;
    plain.m_name = u"note";
    EXPECT_EQ(FormatElementCallTip(plain), u"note\n\n");

    LSchemaElementInfo full;
    full.m_name = u"state";
    full.m_namespaceURI = u"urn:orders";
    full.m_typeName = u"stateType";
    full.m_documentation = u"Where it is";
    for (int i = 1; i <= 11; ++i)
        full.m_enumeration.push_back(u"s" + qv::U16(std::to_string(i)));
    full.m_patterns = {u"s[0-9]+"};
    // The values are joined with ", " and a line break follows every tenth value, so s11 starts a
    // new line after "s10, ".
    EXPECT_EQ(FormatElementCallTip(full), u"urn:orders:state\nstateType\n\nWhere it is\n\n"
                                          u"Enumeration:\ns1, s2, s3, s4, s5, s6, s7, s8, s9, s10, \ns11\n"
                                          u"Pattern:\ns[0-9]+\n");
}

// The first documentation is overwritten by the second. The whitespace-only third one and the
// appinfo leave it alone. In the second, the text chunks, including the one inside b, are joined
// with entities decoded and the outer whitespace trimmed.
TEST(AnnotationHandler, TheLastDocumentationWithTextWinsItsChunksJoined) {
    const char* annotation = "<xs:annotation xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                             "<xs:documentation>first</xs:documentation>"
                             "<xs:documentation>\n  A &amp; <b>B</b> &lt;C&gt;\n</xs:documentation>"
                             "<xs:appinfo>not documentation</xs:appinfo>"
                             "<xs:documentation>   </xs:documentation>"
                             "</xs:annotation>";
    LSchemaItemInfo info;
    LXSAnnotationHandler handler(&info);
    // The unique_ptr owns the reader; the handler writes into info as the reader parses.
    std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    reader->setContentHandler(&handler);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(annotation), std::strlen(annotation),
                                      u"annotation");
    reader->parse(source);
    EXPECT_EQ(info.m_documentation, u"A & B <C>");
}

// Scans in-memory text, with the system id /doc.xml, into an LXMLInfo that Reload can read.
LXMLInfo ScanText(const std::u16string& text) {
    LStringInputSource source(text);
    source.setSystemId(u"/doc.xml");
    LXMLInfo info;
    ScanXMLInfo(&source, u"/doc.xml", info, nullptr, true);
    return info;
}

TEST(EntryHelperSchema, ReloadFollowsTheRootsReferenceOrTheBuiltInSchemas) {
    const std::u16string folder = qv::test::U16Path(qv::test::DataPath("entryhelpers"));
    LEntryHelperSchema schema;

    // A namespace-location pair over two lines: the location, from the document's folder.
    schema.Reload(ScanText(u"<o:order xmlns:o='urn:orders' "
                           u"xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                           u"xsi:schemaLocation='urn:orders\n   orders.xsd'/>"),
                  LDocumentType::Plain, folder + u"/order.xml", nullptr);
    // The line break and spaces between the namespace and the location count as a separator, and
    // the relative location is resolved against the document's folder.
    EXPECT_EQ(schema.GetSchemaPath(), folder + u"/orders.xsd");
    EXPECT_EQ(schema.GetTargetNamespace(), u"urn:orders");
    EXPECT_FALSE(schema.UsesBuiltInSchemas());
    LSchemaLookup lookup;
    lookup.m_openElements = {{u"order", {}}};
    // The unprefixed order is found through the loaded schema's target namespace.
    EXPECT_TRUE(schema.Lookup(nullptr, lookup));

    // A schema without a reference gets the built-in schemas (none here).
    schema.Reload(ScanText(u"<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'/>"), LDocumentType::Plain,
                  folder + u"/new.xsd", nullptr);
    // A schema document without a reference falls back to the built-in schemas; none exist here,
    // so the path is empty and nothing is found.
    EXPECT_TRUE(schema.UsesBuiltInSchemas());
    EXPECT_TRUE(schema.GetSchemaPath().empty());
    EXPECT_FALSE(schema.Lookup(nullptr, lookup));
    // ...and looks in the application's grammars when there are some.
    LEntryHelperSchema application;
    ASSERT_TRUE(application.LoadSchema(folder + u"/orders.xsd", nullptr));
    LSchemaLookup declared;
    declared.m_openElements = {{u"o:order", {{u"xmlns:o", u"\"urn:orders\""}}}};
    // Passing another schema's validator as the first argument lets the lookup use that
    // validator's grammars.
    EXPECT_TRUE(schema.Lookup(application.GetSource(nullptr).m_validator, declared));

    // A plain document without a reference, and one whose schema is missing: nothing.
    for (const char16_t* text : {u"<order/>", u"<order xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                              u"xsi:noNamespaceSchemaLocation='missing.xsd'/>"}) {
        // Neither a plain document without a reference nor a reference to a missing file brings in
        // the built-in schemas, and both leave nothing to look up.
        schema.Reload(ScanText(text), LDocumentType::Plain, folder + u"/order.xml", nullptr);
        EXPECT_FALSE(schema.UsesBuiltInSchemas());
        EXPECT_FALSE(schema.Lookup(nullptr, lookup));
    }
}

} // namespace
