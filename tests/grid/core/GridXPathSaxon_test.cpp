// The grid's location paths in the program's own XPath evaluation (Saxon in the process's VM):
// each element's and attribute's path selects that node, beside a document type, processing
// instructions and comments that bear the names of elements.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "engine/java/LJavaRuntime.h"
#include "engine/xpath/LXPathEvaluator.h"
#include "grid/core/LGridBoxXMLDataAccessor.h"
#include "grid/core/LGridDocumentController.h"
#include "grid/core/LHeadlessGridView.h"
#include "platform/Utf.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/XercesTestEnv.h"

namespace {

using qv::U8;

class GridXPathSaxon : public qv::test::SaxonTest {
protected:
    GridXPathSaxon() { m_controller.SetGrid(&m_grid); }

    LGridDocumentController m_controller{nullptr, nullptr};
    LHeadlessGridView m_grid{&m_controller, &m_controller};
};

TEST_F(GridXPathSaxon, EveryElementAndAttributePathSelectsItsNode) {
    const std::u16string text = u"<?xml version=\"1.0\"?>\n"
                                u"<!DOCTYPE doc [<!ENTITY e \"x\"><!ATTLIST p k CDATA \"d\">]>\n"
                                u"<?doc first?><!--doc-->\n"
                                u"<doc xmlns:q=\"urn:q\"><p k=\"1\">&e;</p><?p pi?><!--p--><q:p/>"
                                u"<p><doc q:k=\"2\"/><doc/></p>t<p/></doc>\n";
    ASSERT_TRUE(m_controller.Load(text, true));
    LXPathDocument document;
    ASSERT_TRUE(document.Parse(text, false));
    // The DOM's elements in document order, as the boxes of elements come.
    const xercesc::DOMNodeList* elements = document.GetDocument()->getElementsByTagName(u"*");
    ASSERT_NE(elements, nullptr);
    LXPathEvaluator evaluator(&GetJavaRuntime());
    XMLSize_t element = 0;
    int attributes = 0;
    for (LGridBox* box = m_grid.GetRoot(); box != nullptr;) {
        std::u16string path;
        ASSERT_TRUE(LGridDocumentController::GetXPath(box, path));
        const int type = box->GetData() != nullptr ? box->GetData()->GetValueType() : kXMLTypeNone;
        if (box != m_grid.GetRoot() && type == kXMLTypeElement) {
            SCOPED_TRACE(U8(path));
            ASSERT_LT(element, elements->getLength());
            std::u16string error;
            EXPECT_EQ(evaluator.FirstNode(document, nullptr, path, error), elements->item(element))
                << U8(error);
            ++element;
        } else if (type == kXMLTypeAttribute && path != u"/") {
            SCOPED_TRACE(U8(path));
            // The evaluation gives an attribute's owner (a namespace declaration is no attribute
            // there); the attribute itself by the DOM's walk, as the XPath pane finds its context.
            if (box->GetName().substr(0, 5) != u"xmlns") {
                std::u16string error;
                EXPECT_EQ(evaluator.FirstNode(document, nullptr, path, error), elements->item(element - 1))
                    << U8(error);
            }
            const xercesc::DOMNode* attribute = document.NodeAtPath(path);
            ASSERT_NE(attribute, nullptr);
            EXPECT_EQ(U8(attribute->getNodeName()), U8(box->GetName()));
            ++attributes;
        }
        LGridBox* next = nullptr;
        if (!box->Children().empty())
            next = box->Children().front();
        else if (!m_grid.NextBoxAfterSubtree(box, next))
            next = nullptr;
        box = next;
    }
    EXPECT_EQ(element, elements->getLength()) << "every element met";
    EXPECT_EQ(attributes, 3);
}

} // namespace
