// The XML grid's name suggestions from the entry helpers' schema: the children or attributes the
// schema allows in the edited box's parent element, else the names the document uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/LEntryHelperSchema.h"
#include "editor/core/XMLCompletion.h"
#include "grid/core/LGridDocumentController.h"
#include "grid/core/LHeadlessGridView.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

// Answers from the schema when it has one, as the grid document view does.
class SchemaHost : public LGridDocumentHost {
public:
    bool GetXMLSchemaNames(const std::vector<LGridXMLElementTag>& elements, bool attributes,
                           std::vector<std::u16string>& names) override {
        ++m_asked;
        return m_schema != nullptr &&
               LookupGridSchemaNames(m_schema->GetSource(nullptr), elements, attributes, names);
    }
    const LEntryHelperSchema* m_schema = nullptr;
    int m_asked = 0;
};

class GridSchemaNames : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_schema = new LEntryHelperSchema;
        ASSERT_TRUE(
            s_schema->LoadSchema(qv::test::U16Path(qv::test::DataPath("entryhelpers/orders.xsd")), nullptr));
    }
    static void TearDownTestSuite() {
        delete s_schema;
        s_schema = nullptr;
    }
    GridSchemaNames() { m_doc.SetGrid(&m_grid); }

    // Opens the name edit of the box at path and returns the suggestions it brings.
    std::vector<std::u16string> NamesWhileEditing(const char16_t* path) {
        std::vector<std::u16string> names;
        LGridBox* box = m_doc.LocateBoxByPath(path);
        EXPECT_NE(box, nullptr) << qv::U8(path);
        if (box == nullptr || !m_grid.BeginEdit(box, kGridPartName))
            return names;
        m_grid.FilterKey(LGridKey::Other, 1);
        for (const LSuggestionItem& item : m_grid.GetSuggestions()->GetHistory())
            names.push_back(item.text);
        m_grid.EndEdit(false);
        return names;
    }

    static LEntryHelperSchema* s_schema;
    SchemaHost m_host;
    LGridDocumentController m_doc{nullptr, &m_host};
    LHeadlessGridView m_grid{&m_doc, &m_doc};
};
LEntryHelperSchema* GridSchemaNames::s_schema = nullptr;

TEST_F(GridSchemaNames, OfferWhatTheSchemaAllowsInTheParentElementElseTheDocumentsNames) {
    const char16_t* prefixed = u"<o:order xmlns:o=\"urn:orders\" id=\"o1\"><o:customer><o:name>Ann</o:name>"
                               u"</o:customer><o:item/><o:misc><o:odd/></o:misc></o:order>";
    const char16_t* unprefixed = u"<order xmlns=\"urn:orders\" id=\"o1\"><item/></order>";
    struct Case {
        const char* name;
        const char16_t* text;
        const char16_t* path;
        bool schema;
        std::vector<std::u16string> names;
    };
    const Case cases[] = {
        // Sorted, each name once, with the prefix the document declares for the namespace.
        {"children of the parent",
         prefixed,
         u"o:order/o:item",
         true,
         {u"o:address", u"o:card", u"o:cash", u"o:customer", u"o:item", u"o:state", u"o:voucher"}},
        {"children in the default namespace",
         unprefixed,
         u"order/item",
         true,
         {u"address", u"card", u"cash", u"customer", u"item", u"state", u"voucher"}},
        {"attributes of the parent", prefixed, u"o:order/@id", true, {u"channel", u"id"}},
        {"a deeper parent", prefixed, u"o:order/o:customer/o:name", true, {u"o:name"}},
        // The schema says nothing: the document's own names, the edited box's left out.
        {"root element",
         prefixed,
         u"o:order",
         true,
         {u"o:customer", u"o:item", u"o:misc", u"o:name", u"o:odd"}},
        {"undeclared parent",
         prefixed,
         u"o:order/o:misc/o:odd",
         true,
         {u"o:customer", u"o:item", u"o:misc", u"o:name", u"o:order"}},
        {"no schema",
         prefixed,
         u"o:order/o:item",
         false,
         {u"o:customer", u"o:misc", u"o:name", u"o:odd", u"o:order"}},
        {"no schema, attributes", prefixed, u"o:order/@id", false, {u"xmlns:o"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.m_schema = c.schema ? s_schema : nullptr;
        ASSERT_TRUE(m_doc.Load(c.text, true));
        EXPECT_EQ(NamesWhileEditing(c.path), c.names);
    }
    // Element names carry icon 0, attribute names icon 1.
    m_host.m_schema = s_schema;
    ASSERT_TRUE(m_doc.Load(prefixed, true));
    ASSERT_TRUE(m_grid.BeginEdit(m_doc.LocateBoxByPath(u"o:order/@id"), kGridPartName));
    m_grid.FilterKey(LGridKey::Other, 1);
    ASSERT_FALSE(m_grid.GetSuggestions()->GetHistory().empty());
    EXPECT_EQ(m_grid.GetSuggestions()->GetHistory().front().iconIndex, 1);
}

} // namespace
