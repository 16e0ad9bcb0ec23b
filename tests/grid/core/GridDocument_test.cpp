// The grid view of a document without a window: XML loaded into boxes and written back (checked
// by xmllint and, for a corpus, against the input's canonical form under the grid's layout rule),
// JSON written back (jq as the judge), paths both ways, clipboard texts, command states, find.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/dom/DOMDocuments.h"
#include "engine/validation/LXercesValidateResults.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LStringInputSource.h"
#include "grid/core/LGridBoxXMLDataAccessor.h"
#include "grid/core/LGridDocumentController.h"
#include "grid/core/LHeadlessGridView.h"
#include "platform/Utf.h"
#include "tests/grid/core/GridTestSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "json/convert/JSONToTree.h"

namespace {

using qv::U16;
using qv::U8;

class Clipboard : public LGridClipboard {
public:
    bool GetText(std::u16string& text) override {
        text = m_text;
        return m_has;
    }
    void SetText(const std::u16string& text) override {
        m_text = text;
        m_has = true;
        ++m_sets;
    }
    std::u16string m_text;
    bool m_has = false;
    int m_sets = 0;
};

class Host : public LGridDocumentHost {
public:
    void ShowStatusText(const std::u16string& text) override { m_status = text; }
    // In the status bar, as the window shows it.
    void ShowEditRefusal(const std::u16string& message) override { m_status = message; }
    const LJSONNode* GetJSONSchemaTop() override { return m_schema; }
    std::u16string m_status;
    const LJSONNode* m_schema = nullptr;
};

class GridDocument : public testing::Test {
protected:
    GridDocument() { m_doc.SetGrid(&m_grid); }

    bool Load(std::u16string_view text) { return m_doc.Load(text, true, &m_error); }
    // The boxes in the grid's own form.
    std::u16string Write() {
        std::u16string text;
        m_doc.WriteBoxes(text);
        return text;
    }
    // The text the document view takes back from the grid.
    std::u16string ViewText() {
        std::u16string text;
        m_doc.Write(text);
        return text;
    }
    // Every box below the document box, in document order.
    std::vector<LGridBox*> Boxes() {
        std::vector<LGridBox*> boxes;
        for (LGridBox* box = m_grid.GetRoot(); box != nullptr;) {
            if (box != m_grid.GetRoot())
                boxes.push_back(box);
            LGridBox* next = nullptr;
            if (!box->Children().empty())
                next = box->Children().front();
            else if (!m_grid.NextBoxAfterSubtree(box, next))
                next = nullptr;
            box = next;
        }
        return boxes;
    }
    void SelectOnly(LGridBox* box) { m_grid.SelectSingle(box); }

    Clipboard m_clipboard;
    Host m_host;
    LGridDocumentController m_doc{&m_clipboard, &m_host};
    LHeadlessGridView m_grid{&m_doc, &m_doc};
    std::u16string m_error;
};

// A headless grid laid out in a window's client area, for drags.
class MeasuredGridView : public LHeadlessGridView {
public:
    using LHeadlessGridView::LHeadlessGridView;
    void GetViewClientSize(int& width, int& height) const override {
        width = 800;
        height = 600;
    }

protected:
    std::unique_ptr<LTextMetrics> CreateMetrics() override {
        return std::make_unique<qv::test::grid::FixedMetrics>();
    }
};

std::string RunOutput(const std::vector<std::string>& argv, int* exitCode = nullptr) {
    const qv::test::ProgramRun run = qv::test::RunProgram(argv);
    if (exitCode != nullptr)
        *exitCode = run.exitCode;
    return run.out + run.err;
}

// xmllint's verdict on a text: empty when well-formed, else its messages.
std::string XmllintErrors(const std::u16string& text) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "t.xml", U8(text));
    int code = 0;
    const std::string out = RunOutput({"xmllint", "--noout", (dir / "t.xml").string()}, &code);
    return code == 0 ? std::string() : out;
}

// The program's own well-formedness check (namespaces on): empty when it takes the text, else
// its first message.
std::string OwnCheckErrors(const std::u16string& text) {
    std::unique_ptr<LXercesValidateResults> results;
    const LDOMDocumentPtr dom = ParseTaggedDocument(text, results, nullptr, true, false, true);
    if (results == nullptr)
        return "no results";
    if (results->GetCount() > 0)
        if (const LValidateResultRef first = results->GetResult(0))
            return U8(first->GetDescription());
    return U8(results->m_generalMessage);
}

std::string Python() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

TEST(XMLAccessor, NewTypesAndTypeList) {
    LGridBoxXMLDataAccessor accessor;
    EXPECT_EQ(accessor.GetValueType(), -1);
    EXPECT_EQ(std::u16string(accessor.GetValueTypeLabel()), u"");
    EXPECT_FALSE(accessor.HasValue());
    const std::vector<std::u16string> labels = {u"Attr",    u"Txt", u"PI",      u"CData",
                                                u"Comment", u"DTD", u"Notation"};
    const int types[] = {2, 3, 7, 4, 8, 10, 12};
    ASSERT_EQ(accessor.GetValueTypeCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(accessor.GetValueTypeLabelAt(i), labels[static_cast<std::size_t>(i)]);
        EXPECT_EQ(accessor.ValueTypeFromIndex(i), types[i]);
    }
    EXPECT_EQ(accessor.ValueTypeFromIndex(7), -1);
    EXPECT_EQ(accessor.ValueTypeFromIndex(-1), -1);
    accessor.SetValueTypeFromIndex(7);
    EXPECT_EQ(accessor.GetValueType(), -1);
    for (int type : {1, 100}) {
        accessor.SetValueType(type);
        EXPECT_EQ(std::u16string(accessor.GetValueTypeLabel()), u"") << type;
    }
}

// What the grid writes for an XML text: the structure it read, one tab a level between the
// elements of element-only content, character data as it was, references as they were, every
// other '&' escaped; each output well-formed and written again unchanged.
TEST_F(GridDocument, XMLLoadAndWriteTable) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"<a>t</a>", u"<a>t</a>"},
        {u"<a x=\"1\">t</a>", u"<a x=\"1\">t</a>"},
        {u"<a>  </a>", u"<a>  </a>"},
        {u"<r>\n  <a/>  <b/>\n</r>", u"<r>\n\t<a/>\n\t<b/>\n</r>"},
        {u"<a x=\"1\"/>", u"<a x=\"1\"/>"},
        {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>",
         u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>"},
        {u"<?xml version='1.0' standalone='yes'?><a/>", u"<?xml version=\"1.0\" standalone=\"yes\"?>\n<a/>"},
        {u"<a>x &lt; &amp; y</a>", u"<a>x &lt; &amp; y</a>"},
        {u"<a t='say \"hi\"'/>", u"<a t=\"say &quot;hi&quot;\"/>"},
        {u"<!DOCTYPE r PUBLIC \"p\" \"s\"><r/>", u"<!DOCTYPE r PUBLIC \"p\" \"s\">\n<r/>"},
        {u"<a><!--  w  --></a>", u"<a>\n\t<!--  w  -->\n</a>"},
        {u"<p>a<b>c</b>d</p>", u"<p>a<b>c</b>d</p>"},
        {u"<x:a xmlns:x=\"u\"><x:b x:c=\"1\"/></x:a>", u"<x:a xmlns:x=\"u\">\n\t<x:b x:c=\"1\"/>\n</x:a>"},
        {u"<a><![CDATA[<&>]]></a>", u"<a><![CDATA[<&>]]></a>"},
        {u"<?pi data?><a/><!--end-->", u"<?pi data?>\n<a/>\n<!--end-->"},
        // Entity references stay references; the text "&amp;" stays that text.
        {u"<!DOCTYPE a [<!ENTITY c \"x\">]><a>x &amp; y &lt; &c;</a>",
         u"<!DOCTYPE a [<!ENTITY c \"x\">]>\n<a>x &amp; y &lt; &c;</a>"},
        {u"<a>&amp;amp;</a>", u"<a>&amp;amp;</a>"},
        // Character references nobody edited stay as they were written.
        {u"<a t=\"&#10;&#9;x\">&#65;&#x263A;</a>", u"<a t=\"&#10;&#9;x\">&#65;&#x263A;</a>"},
        // The internal subset stays beside an external identifier; defaulted attributes are not
        // the document's.
        {u"<!DOCTYPE a SYSTEM \"a.dtd\" [<!ENTITY c \"x\">]><a>&c;</a>",
         u"<!DOCTYPE a SYSTEM \"a.dtd\" [<!ENTITY c \"x\">]>\n<a>&c;</a>"},
        {u"<!DOCTYPE a [<!ATTLIST a d CDATA \"z\">]><a e=\"1\"/>",
         u"<!DOCTYPE a [<!ATTLIST a d CDATA \"z\">]>\n<a e=\"1\"/>"},
        // Attributes in name order, a defaulted one among written ones left out.
        {u"<a z=\"1\" b=\"2\" xmlns:m=\"3\" m:b=\"4\"/>", u"<a b=\"2\" m:b=\"4\" xmlns:m=\"3\" z=\"1\"/>"},
        {u"<!DOCTYPE a [<!ATTLIST a d CDATA \"z\" c CDATA \"y\">]><a z=\"1\" d=\"2\" b=\"3\"/>",
         u"<!DOCTYPE a [<!ATTLIST a d CDATA \"z\" c CDATA \"y\">]>\n<a b=\"3\" d=\"2\" z=\"1\"/>"},
        // Character data read in pieces (references, after CDATA, an element or a comment) is
        // one text between the other nodes; mixed content is written as it was.
        {u"<p>x&#65;y<![CDATA[z]]>w<b/>v<!--c-->u&amp;t</p>",
         u"<p>x&#65;y<![CDATA[z]]>w<b/>v<!--c-->u&amp;t</p>"},
        // Blank texts of element-only content are layout; the only content of an element is not.
        {u"<p> <!--c--> <b/> </p>", u"<p>\n\t<!--c-->\n\t<b/>\n</p>"},
        {u"<r><a x=\"1\"> </a><b>&#32;</b><c><![CDATA[ ]]></c></r>",
         u"<r>\n\t<a x=\"1\"> </a>\n\t<b>&#32;</b>\n\t<c><![CDATA[ ]]></c>\n</r>"},
        // Comments and PIs on both sides of the DOCTYPE keep their places.
        {u"<!--a--><!DOCTYPE r [<!ENTITY e \"x\">]><?p d?><r>&e;<i/></r><!--z-->",
         u"<!--a-->\n<!DOCTYPE r [<!ENTITY e \"x\">]>\n<?p d?>\n<r>&e;<i/></r>\n<!--z-->"},
        // The internal subset as it was written: an entity value keeps its character references.
        {u"<!DOCTYPE d [\n<!ENTITY pub \"Ostrich &#38;#38; Co\">\n<!-- it's -->\n]>\n<d>&pub;</d>\n",
         u"<!DOCTYPE d [\n<!ENTITY pub \"Ostrich &#38;#38; Co\">\n<!-- it's -->\n]>\n<d>&pub;</d>\n"},
        {u"<!DOCTYPE d SYSTEM 'd.dtd'><d/>", u"<!DOCTYPE d SYSTEM 'd.dtd'>\n<d/>"},
        // The text's own line breaks, and its final one, come back; none is added.
        {u"<r>\r\n  <a>x\r\ny</a>\r\n</r>\r\n", u"<r>\r\n\t<a>x\r\ny</a>\r\n</r>\r\n"},
        {u"<r>\r\n  <a/>\r\n</r>", u"<r>\r\n\t<a/>\r\n</r>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.in));
        ASSERT_TRUE(Load(c.in)) << U8(m_error);
        EXPECT_EQ(m_doc.GetMode(), LGridMode::XML);
        const std::u16string out = Write();
        EXPECT_EQ(U8(out), U8(c.out));
        EXPECT_EQ(XmllintErrors(out), "");
        ASSERT_TRUE(Load(out));
        EXPECT_EQ(U8(Write()), U8(out)) << "second round trip";
    }
}

// xmllint's canonical form of a text (C14N 1.0 with comments).
std::string C14n(const std::u16string& text) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "t.xml", U8(text));
    int code = 0;
    const std::string out = RunOutput({"xmllint", "--c14n", (dir / "t.xml").string()}, &code);
    EXPECT_EQ(code, 0) << out;
    return out;
}

// Text view, grid, text view: character data comes back as it was. Mixed content, the content of
// xml:space="preserve", comments and CDATA sections keep every character; so does a document
// already laid out as the grid lays out element-only content. The text is the same, and so is
// xmllint's canonical form (no layout normaliser on either side).
TEST_F(GridDocument, TheSwitchKeepsCharacterData) {
    const char16_t* kept[] = {
        u"<doc>\n\t<p>Hello <b>world</b>!</p>\n</doc>\n",
        u"<p>\n  Text <b>\n    <i>x</i>\n  </b> tail\n</p>",
        u"<p>A <b>b</b> <i>i</i> z<br/>\n</p>",
        u"<doc>\n\t<pre xml:space=\"preserve\">\n  line one\n\t<b/>  <c> </c>\n</pre>\n</doc>",
        u"<p xml:space=\"preserve\"><b/> <c/></p>",
        u"<doc>\n\t<!--  spaced\n  comment  -->\n\t<c><![CDATA[\n  data <&>\n]]></c>\n\t<d>\n  "
        u"<![CDATA[x]]>\n</d>\n</doc>",
        u"<?pi data with trailing blanks  ?>\n<r a=\"x&#10;y\">it's \"quoted\" &amp; 1 &gt; 0</r>",
        u"<!DOCTYPE d [<!ENTITY e \"E\">]>\n<d>\n\t<p>&e; and &e;</p>\n</d>",
    };
    for (const char16_t* text : kept) {
        SCOPED_TRACE(U8(text));
        ASSERT_TRUE(Load(text)) << U8(m_error);
        const std::u16string out = Write();
        EXPECT_EQ(U8(out), U8(text));
        EXPECT_EQ(C14n(out), C14n(text));
    }
    // Layout of element-only content is made anew; everything else stays.
    ASSERT_TRUE(Load(u"<r>\n    <a>x</a>  <b/>\n</r>"));
    EXPECT_EQ(U8(Write()), "<r>\n\t<a>x</a>\n\t<b/>\n</r>");
}

TEST_F(GridDocument, XMLElementWithTextAndAttributeBoxes) {
    ASSERT_TRUE(Load(u"<a>t</a>"));
    LGridBox* a = m_grid.GetRoot()->Children().front();
    EXPECT_EQ(a->GetValue(), u"t");
    EXPECT_TRUE(a->Children().empty());
    ASSERT_TRUE(Load(u"<a x=\"1\">t</a>"));
    a = m_grid.GetRoot()->Children().front();
    ASSERT_EQ(a->Children().size(), 2u);
    EXPECT_EQ(a->Children()[0]->GetData()->GetValueType(), kXMLTypeAttribute);
    EXPECT_EQ(a->Children()[1]->GetData()->GetValueType(), kXMLTypeText);
    // The text "&c;" where no reference was is text; a reference stays one through edits.
    ASSERT_TRUE(Load(u"<!DOCTYPE a [<!ENTITY c \"x\">]><a>&amp;c; &c;</a>"));
    a = m_grid.GetRoot()->Children()[1];
    EXPECT_EQ(a->GetValue(), u"&c; &c;");
    m_grid.SetPartText(a, u"&c; &c; more", kGridPartValue);
    EXPECT_NE(U8(Write()).find("<a>&c; &c; more</a>"), std::string::npos)
        << "both read as references after an edit";
    m_grid.Undo();
    EXPECT_NE(U8(Write()).find("<a>&amp;c; &c;</a>"), std::string::npos);
}

// Values typed into boxes that cannot stand literally in their construct.
TEST_F(GridDocument, XMLEditedValuesStayWellFormed) {
    ASSERT_TRUE(Load(u"<r><![CDATA[x]]><!--c--><?p d?><e a=\"v\">t</e></r>"));
    LGridBox* r = m_grid.GetRoot()->Children().front();
    ASSERT_EQ(r->Children().size(), 4u);
    const std::u16string values[] = {u"a]]>b", u"a--b-", u"x?>y", u"say \"&amp;\"\r\nnext\t"};
    m_grid.SetPartText(r->Children()[0], values[0], kGridPartValue);
    m_grid.SetPartText(r->Children()[1], values[1], kGridPartValue);
    m_grid.SetPartText(r->Children()[2], values[2], kGridPartValue);
    m_grid.SetPartText(r->Children()[3]->Children()[0], values[3], kGridPartValue);
    m_grid.SetPartText(r->Children()[3], u"1 < 2 & \"3\"", kGridPartValue);
    const std::u16string out = Write();
    ASSERT_EQ(XmllintErrors(out), "") << U8(out);
    ASSERT_TRUE(Load(out));
    r = m_grid.GetRoot()->Children().front();
    EXPECT_EQ(r->Children()[0]->GetValue(), u"a]]");
    EXPECT_EQ(r->Children()[1]->GetValue(), u">b");
    EXPECT_EQ(r->Children()[2]->GetValue(), u"a- -b- ");
    EXPECT_EQ(r->Children()[3]->GetValue(), u"x? >y");
    LGridBox* e = r->Children()[4];
    EXPECT_EQ(e->Children()[0]->GetValue(), values[3]) << "the attribute keeps its quote, '&' and line break";
    // The element's own value stands before its content: nothing of either is lost.
    EXPECT_EQ(e->Children()[1]->GetValue(), u"1 < 2 & \"3\"t");
}

// A number, boolean or null takes only its literal at the end of an edit: other typed text
// makes it a string, a type change that its text does not fit is refused with the reason.
// Whatever the grid holds, jq reads what it writes.
TEST_F(GridDocument, JSONEditsEndInLiterals) {
    ASSERT_TRUE(Load(uR"({"n": 1, "b": true, "s": "C:\\temp", "z": null, "t": "12"})"));
    auto box = [&](const char16_t* pointer) { return m_doc.LocateBoxByJSONPointer(pointer); };
    auto edit = [&](const char16_t* pointer, const char16_t* typed) {
        ASSERT_TRUE(m_grid.BeginEdit(box(pointer), kGridPartValue));
        m_grid.Type(typed);
        m_grid.EndEdit(false);
    };
    EXPECT_EQ(box(u"/s")->GetValue(), u"C:\\temp") << "the decoded value";
    struct Case {
        const char16_t* pointer;
        const char16_t* typed;
        int type;              // after the edit
        const char16_t* value; // after the edit
    } cases[] = {
        {u"/n", u" 2.5e3 ", kJSONValueInteger, u"2.5e3"},
        {u"/n", u"abc", kJSONValueString, u"abc"},
        {u"/b", u"maybe", kJSONValueString, u"maybe"},
        {u"/t", u"false", kJSONValueString, u"false"},
        {u"/s", u"C:\\temp\\new", kJSONValueString, u"C:\\temp\\new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.pointer));
        edit(c.pointer, c.typed);
        EXPECT_EQ(box(c.pointer)->GetData()->GetValueType(), c.type);
        EXPECT_EQ(box(c.pointer)->GetValue(), c.value);
    }
    // One undo takes back the text and the type it brought.
    m_grid.Undo();
    m_grid.Undo();
    m_grid.Undo();
    EXPECT_EQ(box(u"/b")->GetData()->GetValueType(), kJSONValueBoolean);
    EXPECT_EQ(box(u"/b")->GetValue(), u"true");
    m_grid.Redo();
    m_grid.Redo();
    m_grid.Redo();
    // Type changes: the text must be a literal of the new type.
    const std::size_t refusals = m_doc.GetRefusalCount();
    EXPECT_FALSE(m_grid.CommitValueTypeFromIndex(box(u"/b"), 2));
    EXPECT_EQ(m_doc.GetRefusalCount(), refusals + 1);
    EXPECT_EQ(U8(m_doc.GetLastRefusal()),
              "\"maybe\" is neither true nor false: the type was left as it was.");
    EXPECT_FALSE(m_grid.CommitValueTypeFromIndex(box(u"/s"), 1));
    EXPECT_EQ(box(u"/s")->GetData()->GetValueType(), kJSONValueString);
    ASSERT_TRUE(m_grid.CommitValueTypeFromIndex(box(u"/t"), 2)) << "\"false\" is a boolean";
    EXPECT_EQ(box(u"/t")->GetData()->GetValueType(), kJSONValueBoolean);
    ASSERT_TRUE(m_grid.CommitValueTypeFromIndex(box(u"/n"), 3));
    EXPECT_EQ(box(u"/n")->GetValue(), u"null") << "a null shows what is written";
    auto jq = [&](const std::u16string& text) {
        qv::test::TempDir dir;
        qv::test::WriteFileBytes(dir / "out.json", U8(text));
        int code = 0;
        const std::string read = RunOutput({"jq", "-c", ".", (dir / "out.json").string()}, &code);
        EXPECT_EQ(code, 0) << U8(text);
        return read;
    };
    EXPECT_EQ(jq(Write()),
              "{\"n\":null,\"b\":\"maybe\",\"s\":\"C:\\\\temp\\\\new\",\"z\":null,\"t\":false}\n");
    // Enter on a number makes a new member of that type after it; Esc, with no name given,
    // takes it away again.
    ASSERT_TRUE(Load(uR"({"a": 1, "b": "x"})"));
    ASSERT_TRUE(m_grid.BeginEdit(box(u"/a"), kGridPartValue));
    m_grid.Type(u"2");
    m_grid.OnEnter();
    ASSERT_TRUE(m_grid.IsEditing());
    EXPECT_EQ(m_grid.GetEditPart(), kGridPartName);
    EXPECT_EQ(m_grid.GetEditedBox()->GetData()->GetValueType(), kJSONValueInteger);
    m_grid.CancelEdit();
    EXPECT_EQ(jq(Write()), "{\"a\":2,\"b\":\"x\"}\n");
}

// Every name the XML grid writes is one a reader takes: a nameless attribute or processing
// instruction gets the stand-in name, an edit that would leave a name empty or give an element
// a second attribute of a name is refused, an attribute cannot leave its element for the
// document level.
TEST_F(GridDocument, XMLNamesAreNeverEmptyOrTwice) {
    ASSERT_TRUE(Load(u"<!--c--><p id=\"1\" n=\"2\">text<!--x--></p>"));
    LGridBox* p = m_doc.LocateBoxByPath(u"p");
    // "Append child value here", then Esc: twice; the attributes never named go again.
    for (int i = 0; i < 2; ++i) {
        SelectOnly(p);
        ASSERT_TRUE(m_doc.OnViewCommand(gridcmd::kAppendChildValue));
        ASSERT_TRUE(m_grid.IsEditing());
        m_grid.CancelEdit();
    }
    EXPECT_EQ(U8(Write()), "<!--c-->\n<p id=\"1\" n=\"2\">text<!--x--></p>");
    // Named ones stay.
    for (const char16_t* name : {u"u", u"v"}) {
        SelectOnly(p);
        ASSERT_TRUE(m_doc.OnViewCommand(gridcmd::kAppendChildValue));
        m_grid.Type(name);
        m_grid.EndEdit(false);
    }
    EXPECT_EQ(U8(Write()), "<!--c-->\n<p id=\"1\" n=\"2\" u=\"\" v=\"\">text<!--x--></p>");
    // Renaming to a name the element has, or to nothing, is refused.
    LGridBox* n = m_doc.LocateBoxByPath(u"p/@n");
    struct Case {
        const char16_t* typed;
        const char* refusal;
    } cases[] = {
        {u"id", "The element already has an attribute \"id\": the name was left as it was."},
        {u"", "A name is needed here: the name was left as it was."},
        {u"  ", "A name is needed here: the name was left as it was."},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_grid.BeginEdit(n, kGridPartName));
        m_grid.Type(c.typed);
        m_grid.EndEdit(false);
        EXPECT_EQ(n->GetName(), u"n");
        EXPECT_EQ(U8(m_doc.GetLastRefusal()), c.refusal);
    }
    // A text turned into a processing instruction gets a target; a PI cannot be named "xml".
    LGridBox* text = p->Children()[2];
    ASSERT_EQ(text->GetData()->GetValueType(), kXMLTypeText);
    ASSERT_TRUE(m_grid.CommitValueTypeFromIndex(text, 2));
    EXPECT_EQ(text->GetName(), u"unnamed");
    ASSERT_TRUE(m_grid.BeginEdit(text, kGridPartName));
    m_grid.Type(u"XmL");
    m_grid.EndEdit(false);
    EXPECT_EQ(text->GetName(), u"unnamed");
    // A comment turned into an attribute gets a name; at the document level it may not become
    // one, nor may an attribute be pasted there.
    LGridBox* comment = p->Children()[3];
    ASSERT_EQ(comment->GetData()->GetValueType(), kXMLTypeComment);
    ASSERT_TRUE(m_grid.CommitValueTypeFromIndex(comment, 0));
    EXPECT_EQ(comment->GetName(), u"unnamed");
    LGridBox* topComment = m_grid.GetRoot()->Children().front();
    EXPECT_FALSE(m_grid.CommitValueTypeFromIndex(topComment, 0));
    EXPECT_FALSE(m_grid.CommitValueTypeFromIndex(topComment, 1)) << "no text outside the root";
    EXPECT_EQ(topComment->GetData()->GetValueType(), kXMLTypeComment);
    m_clipboard.SetText(u"<clipboard k=\"v\"/>");
    SelectOnly(topComment);
    m_doc.Paste();
    EXPECT_EQ(m_grid.GetRoot()->Children().size(), 2u);
    // "Insert value before" the root makes a processing instruction, not an attribute.
    SelectOnly(p);
    ASSERT_TRUE(m_doc.OnViewCommand(gridcmd::kInsertValueBefore));
    m_grid.Type(u"t");
    m_grid.EndEdit(false);
    EXPECT_EQ(m_grid.GetRoot()->Children()[1]->GetData()->GetValueType(), kXMLTypeProcessingInstruction);
    // Two attributes of one name (as only a raw edit can make them) are still written apart.
    m_grid.SetPartText(n, u"id", kGridPartName);
    const std::u16string out = Write();
    EXPECT_EQ(U8(out), "<!--c-->\n<?t?>\n<p id=\"1\" id2=\"2\" unnamed=\"x\" u=\"\" v=\"\">\n\t<?unnamed "
                       "text?>\n</p>");
    EXPECT_EQ(XmllintErrors(out), "");
}

// A name is taken as typed or refused with the reason: never changed into another, and what the
// grid writes passes the program's own check, namespaces included.
TEST_F(GridDocument, XMLNamesAreTakenAsTypedOrRefused) {
    const std::u16string fixture = u"<r xmlns:p=\"urn:p\"><a x=\"1\" y=\"\"/><?t d?></r>";
    struct Case {
        const char16_t* path; // of the box; "r/?" is the processing instruction
        int part;
        const char16_t* typed;
        const char* refusal; // empty: taken as typed
    } cases[] = {
        {u"r/a", kGridPartName, u"q:z",
         "The prefix \"q\" of \"q:z\" is not declared here: the name was left as it was."},
        {u"r/a", kGridPartName, u"1bad",
         "\"1bad\" is not an XML name (\"1\" cannot start one): the name was left as it was."},
        {u"r/a", kGridPartName, u"a b",
         "\"a b\" is not an XML name (\" \" cannot stand in one): the name was left as it was."},
        {u"r/a", kGridPartName, u"a:b:c",
         "\"a:b:c\" is not a prefixed name (one \":\" between two names): the name was left as it was."},
        {u"r/a", kGridPartName, u"xmlns:z",
         "The prefix \"xmlns\" only declares namespaces: the name was left as it was."},
        {u"r/a", kGridPartName, u"p:z", ""},
        {u"r/a", kGridPartName, u"\u00e9l\u00e9ment", ""},
        {u"r/a/@x", kGridPartName, u"a:b",
         "The prefix \"a\" of \"a:b\" is not declared here: the name was left as it was."},
        {u"r/a/@x", kGridPartName, u"p:x", ""},
        {u"r/a/@x", kGridPartName, u"xml:lang", ""},
        {u"r/a/@y", kGridPartName, u"xmlns:q",
         "\"xmlns:q\" needs a namespace name (a value) in XML 1.0: the name was left as it was."},
        {u"r/a/@x", kGridPartName, u"xmlns:q", ""},
        {u"r/a/@x", kGridPartName, u"xmlns:xmlns",
         "The prefix \"xmlns\" is never declared: the name was left as it was."},
        {u"r/@xmlns:p", kGridPartValue, u"",
         "\"xmlns:p\" needs a namespace name (a value) in XML 1.0: the value was left as it was."},
        {u"r/?", kGridPartName, u"a:b",
         "\"a:b\" holds a \":\", which only element and attribute names may: the name was left as it was."},
        {u"r/?", kGridPartName, u"t2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.path) + " " + U8(c.typed));
        ASSERT_TRUE(Load(fixture));
        const std::u16string path = c.path;
        LGridBox* box =
            path == u"r/?" ? m_doc.LocateBoxByPath(u"r")->Children().back() : m_doc.LocateBoxByPath(path);
        ASSERT_NE(box, nullptr);
        const std::u16string before = c.part == kGridPartName ? box->GetName() : box->GetValue();
        const std::size_t refusals = m_doc.GetRefusalCount();
        ASSERT_TRUE(m_grid.BeginEdit(box, c.part));
        m_grid.Type(c.typed);
        m_grid.EndEdit(false);
        const std::u16string after = c.part == kGridPartName ? box->GetName() : box->GetValue();
        if (*c.refusal == '\0') {
            EXPECT_EQ(m_doc.GetRefusalCount(), refusals);
            EXPECT_EQ(U8(after), U8(c.typed)) << "taken as typed";
        } else {
            EXPECT_EQ(m_doc.GetRefusalCount(), refusals + 1);
            EXPECT_EQ(U8(m_doc.GetLastRefusal()), c.refusal);
            EXPECT_EQ(U8(m_host.m_status), c.refusal) << "the reason in the status bar";
            EXPECT_EQ(U8(after), U8(before)) << "left as it was";
        }
        EXPECT_EQ(OwnCheckErrors(Write()), "") << U8(Write());
    }
    // XML 1.1 may undeclare a prefix; its names take characters 1.0 names do not.
    ASSERT_TRUE(Load(u"<?xml version=\"1.1\"?><r y=\"\"><a/></r>"));
    ASSERT_TRUE(m_grid.BeginEdit(m_doc.LocateBoxByPath(u"r/@y"), kGridPartName));
    m_grid.Type(u"xmlns:q");
    m_grid.EndEdit(false);
    ASSERT_TRUE(m_grid.BeginEdit(m_doc.LocateBoxByPath(u"r/a"), kGridPartName));
    m_grid.Type(u"a\u0d80");
    m_grid.EndEdit(false);
    EXPECT_EQ(U8(Write()), U8(u"<?xml version=\"1.1\"?>\n<r xmlns:q=\"\">\n\t<a\u0d80/>\n</r>"));
    EXPECT_EQ(OwnCheckErrors(Write()), "");
}

// A member name is given once in an object: a name the object holds already is refused at the
// end of the edit, and a member left without a name beside a nameless one takes a name of its
// own, so that a reader, which keeps one member of a name, loses no value.
TEST_F(GridDocument, JSONMemberNamesAreNeverTwice) {
    struct Case {
        const char16_t* json;
        const char16_t* pointer;
        const char16_t* typed;
        const char* refusal; // empty: taken as typed
    } cases[] = {
        {uR"({"num": 1, "quote": "q"})", u"/num", u"quote",
         "The object already has a member \"quote\": the name was left as it was."},
        {uR"({"l": [{"a": 1, "b": 2}]})", u"/l/0/a", u"b",
         "The object already has a member \"b\": the name was left as it was."},
        {uR"({"": 0, "num": 1})", u"/num", u"",
         "The object already has a member without a name: the name was left as it was."},
        {uR"({"num": 1, "quote": "q"})", u"/num", u"Quote", ""},
        {uR"({"num": 1, "quote": "q"})", u"/num", u"num", ""},
        {uR"({"num": 1, "quote": "q"})", u"/num", u"", ""},
        {uR"({"o": {"num": 1}, "num": 2})", u"/o/num", u"num", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.json) + " " + U8(c.pointer) + "=" + U8(c.typed));
        ASSERT_TRUE(Load(c.json));
        LGridBox* box = m_doc.LocateBoxByJSONPointer(c.pointer);
        ASSERT_NE(box, nullptr);
        const std::u16string before = box->GetName();
        const std::size_t refusals = m_doc.GetRefusalCount();
        ASSERT_TRUE(m_grid.BeginEdit(box, kGridPartName));
        m_grid.Type(c.typed);
        m_grid.EndEdit(false);
        if (*c.refusal == '\0') {
            EXPECT_EQ(m_doc.GetRefusalCount(), refusals);
            EXPECT_EQ(U8(box->GetName()), U8(c.typed));
        } else {
            EXPECT_EQ(m_doc.GetRefusalCount(), refusals + 1);
            EXPECT_EQ(U8(m_doc.GetLastRefusal()), c.refusal);
            EXPECT_EQ(U8(m_host.m_status), c.refusal);
            EXPECT_EQ(U8(box->GetName()), U8(before));
        }
    }
    // New members (Enter after a value) left without a name, by Esc or by an Enter that typed
    // nothing, go again: nothing is named for the user, nothing refused.
    ASSERT_TRUE(Load(uR"({"a": 1})"));
    LGridBox* a = m_doc.LocateBoxByJSONPointer(u"/a");
    auto newMember = [&](const char16_t* value) {
        ASSERT_TRUE(m_grid.BeginEdit(a, kGridPartValue));
        m_grid.Type(value);
        m_grid.OnEnter();
        ASSERT_TRUE(m_grid.IsEditing());
        ASSERT_EQ(m_grid.GetEditPart(), kGridPartName);
    };
    const std::size_t refusals = m_doc.GetRefusalCount();
    newMember(u"2");
    m_grid.CancelEdit();
    newMember(u"3");
    m_grid.CancelEdit();
    newMember(u"4");
    m_grid.OnEnter(); // the name left untyped; on to the type
    m_grid.CancelEdit();
    EXPECT_EQ(m_doc.GetRefusalCount(), refusals);
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "out.json", U8(Write()));
    EXPECT_EQ(RunOutput({"jq", "-c", ".", (dir / "out.json").string()}), "{\"a\":4}\n");
    m_grid.Undo();
    EXPECT_EQ(U8(a->GetValue()), "3") << "the value typed before is the last step";
}

// A pasted or dropped member whose name its new object holds already takes a free name, as a
// second nameless member does, and the status says so: every value stays readable, and a member
// can still be copied beside itself. One undo takes the paste (or the drop) back whole.
TEST_F(GridDocument, PastedAndDroppedMembersTakeFreeNames) {
    struct Case {
        const char* name;
        const char16_t* json;
        const char16_t* selected;
        int position;
        const char16_t* clipboard; // null: the selected member copied
        const char* written;       // jq -c of the result
        const char* told;          // empty: no name given
    } cases[] = {
        {"a name held", uR"({"num": 1, "quote": "q"})", u"/num", kGridMarkAfter, uR"({"quote": "p"})",
         R"({"num":1,"quote2":"p","quote":"q"})",
         "The object already has a member \"quote\": this one was named \"quote2\"."},
        {"a member copied beside itself", uR"({"num": 1})", u"/num", kGridMarkAfter, nullptr,
         R"({"num":1,"num2":1})", "The object already has a member \"num\": this one was named \"num2\"."},
        {"the free name passes over the pasted ones", uR"({"a": 1, "a2": 2})", u"/a2", kGridMarkAfter,
         uR"({"a": 3, "a3": 4})", R"({"a":1,"a2":2,"a4":3,"a3":4})",
         "The object already has a member \"a\": this one was named \"a4\"."},
        {"without a name", uR"({"": 1})", u"/", kGridMarkBefore, uR"({"": 2})", R"({"unnamed":2,"":1})",
         "The object already has a member without a name: this one was named \"unnamed\"."},
        {"pasted onto a member, beside it", uR"({"num": 1, "quote": "q"})", u"/quote", kGridMarkOn,
         uR"({"quote": "p"})", R"({"num":1,"quote":"q","quote2":"p"})",
         "The object already has a member \"quote\": this one was named \"quote2\"."},
        {"another object's name", uR"({"o": {"quote": 1}, "num": 2})", u"/num", kGridMarkAfter,
         uR"({"quote": "p"})", R"({"o":{"quote":1},"num":2,"quote":"p"})", ""},
        {"an array holds no names", uR"({"l": [1]})", u"/l/0", kGridMarkAfter, uR"([2])", R"({"l":[1,2]})",
         ""},
    };
    qv::test::TempDir dir;
    const auto readBack = [&](const std::u16string& text) {
        qv::test::WriteFileBytes(dir / "out.json", U8(text));
        return RunOutput({"jq", "-c", ".", (dir / "out.json").string()});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(c.json));
        const std::u16string before = Write();
        LGridBox* selected = m_doc.LocateBoxByJSONPointer(c.selected);
        ASSERT_NE(selected, nullptr);
        SelectOnly(selected);
        if (c.clipboard != nullptr)
            m_clipboard.SetText(c.clipboard);
        else
            m_doc.Copy();
        m_grid.SetSelectionPosition(c.position);
        const std::size_t refusals = m_doc.GetRefusalCount();
        m_host.m_status.clear();
        m_doc.Paste();
        EXPECT_EQ(readBack(Write()), std::string(c.written) + "\n");
        if (*c.told == '\0') {
            EXPECT_EQ(m_doc.GetRefusalCount(), refusals);
        } else {
            EXPECT_EQ(m_doc.GetRefusalCount(), refusals + 1);
            EXPECT_EQ(U8(m_doc.GetLastRefusal()), c.told);
            EXPECT_EQ(U8(m_host.m_status), c.told) << "said in the status bar";
        }
        if (*c.told == '\0')
            continue;
        m_grid.Undo();
        EXPECT_EQ(U8(Write()), U8(before)) << "one undo";
        m_grid.Redo();
        EXPECT_EQ(readBack(Write()), std::string(c.written) + "\n") << "redone with the name given";
    }

    // Dragged into another object that has the name: renamed with the drop, one undo for both.
    // The drag needs boxes laid out in a client area to aim at.
    LGridDocumentController doc{&m_clipboard, &m_host};
    MeasuredGridView grid{&doc, &doc};
    doc.SetGrid(&grid);
    ASSERT_TRUE(doc.Load(uR"({"o": {"k": 1, "x": 0}, "k": 2})", true, &m_error));
    const auto written = [&] {
        std::u16string text;
        doc.Write(text);
        return readBack(text);
    };
    grid.Relayout();
    LGridBox* k = doc.LocateBoxByJSONPointer(u"/k");
    LGridBox* x = doc.LocateBoxByJSONPointer(u"/o/x");
    grid.SelectSingle(k);
    grid.OnLeftButtonDown(500, k->GetY() + 9);
    grid.OnMouseMove(500, x->GetY() + 1, true, 0);
    ASSERT_EQ(grid.GetDropTargetBox(), x);
    ASSERT_EQ(grid.GetDropPosition(), kGridMarkBefore);
    grid.OnLeftButtonUp(500, x->GetY() + 1, false, false);
    EXPECT_EQ(written(), "{\"o\":{\"k\":1,\"k2\":2,\"x\":0}}\n");
    EXPECT_EQ(U8(m_host.m_status), "The object already has a member \"k\": this one was named \"k2\".");
    grid.Undo();
    EXPECT_EQ(written(), "{\"o\":{\"k\":1,\"x\":0},\"k\":2}\n");
    grid.Redo();
    EXPECT_EQ(written(), "{\"o\":{\"k\":1,\"k2\":2,\"x\":0}}\n");
}

// The root element stays: Delete and Cut refuse it with the reason (the clipboard as it was), a
// paste or a drop may put another element in its place but nothing else.
TEST_F(GridDocument, TheRootElementIsKeptFromDeletion) {
    ASSERT_TRUE(Load(u"<!--c--><r><a/></r>"));
    const std::u16string text = Write();
    const char* reason = "The root element cannot be deleted: an XML document needs one.";
    LGridBox* doc = m_grid.GetRoot();
    LGridBox* comment = doc->Children()[0];
    LGridBox* r = doc->Children()[1];
    SelectOnly(r);
    EXPECT_FALSE(m_grid.DeleteSelection(true));
    EXPECT_EQ(U8(m_doc.GetLastRefusal()), reason);
    EXPECT_EQ(U8(m_host.m_status), reason);
    EXPECT_EQ(Write(), text);
    EXPECT_FALSE(m_grid.IsModified());
    // With the comment beside it, nothing goes.
    SelectOnly(comment);
    ASSERT_TRUE(m_grid.ExtendSelection(r));
    EXPECT_FALSE(m_grid.DeleteSelection(true));
    m_clipboard.SetText(u"kept");
    m_doc.Cut();
    EXPECT_EQ(m_clipboard.m_text, u"kept");
    EXPECT_EQ(Write(), text);
    // The reason stays while the root is selected; another box shows its path again.
    SelectOnly(r->Children().front());
    EXPECT_EQ(U8(m_host.m_status), "r/a");
    // Pasted onto it, a comment goes beside it; an element, which cannot, takes its place.
    m_clipboard.SetText(u"<clipboard><!--x--></clipboard>");
    SelectOnly(r);
    m_doc.Paste();
    EXPECT_EQ(U8(Write()), "<!--c-->\n<r>\n\t<a/>\n</r>\n<!--x-->");
    m_grid.Undo();
    EXPECT_EQ(Write(), text);
    m_clipboard.SetText(u"<clipboard><n/></clipboard>");
    SelectOnly(r);
    m_doc.Paste();
    EXPECT_EQ(U8(Write()), "<!--c-->\n<n/>");
    // What stands beside the root may go.
    SelectOnly(m_grid.GetRoot()->Children()[0]);
    EXPECT_TRUE(m_grid.DeleteSelection(true));
    EXPECT_EQ(U8(Write()), "<n/>");
    m_grid.Undo();
    m_grid.Undo();
    EXPECT_EQ(Write(), text) << "the paste over the root undone at once: never two roots";
}

// A new box whose name is never given goes when its edits end (Esc, a refused name, another
// box's edit, Enter past its value), its insertion forgotten: one Undo then takes back the change
// made before it. One whose name is typed, or which needs none, stays.
TEST_F(GridDocument, NewBoxesWithoutANameGo) {
    // Enter after a value typed into "/a" makes a new member and edits its name.
    auto newMember = [this] {
        ASSERT_TRUE(m_grid.BeginEdit(m_doc.LocateBoxByJSONPointer(u"/a"), kGridPartValue));
        m_grid.Type(u"2");
        m_grid.OnEnter();
        ASSERT_TRUE(m_grid.IsEditing());
        ASSERT_EQ(m_grid.GetEditPart(), kGridPartName);
    };
    auto command = [this](int id) {
        ASSERT_TRUE(m_doc.OnViewCommand(id));
        ASSERT_TRUE(m_grid.IsEditing());
    };
    const char16_t* json = uR"({"a": 1, "b": [1]})";
    const char* jsonAfter = R"({"a": 2, "b": [1]})";
    const char16_t* xml = u"<r><a/></r>";
    const char* xmlAfter = "<r><a>2</a></r>";
    struct Case {
        const char* label;
        const char16_t* text;
        const char16_t* selected;   // where the new box is made (path or pointer)
        std::function<void()> make; // makes the new box and ends its edits
        bool stays;
        std::string written;
    };
    const Case cases[] = {
        {"JSON, Esc", json, u"/b",
         [&] {
             newMember();
             m_grid.CancelEdit();
         },
         false, jsonAfter},
        {"JSON, Enter untyped, on to the type list, Esc", json, u"/b",
         [&] {
             newMember();
             m_grid.OnEnter();
             m_grid.CancelEdit();
         },
         false, jsonAfter},
        {"JSON, Tab untyped, a value typed, Enter", json, u"/b",
         [&] {
             newMember();
             m_grid.OnTab();
             m_grid.Type(u"3");
             m_grid.OnEnter();
         },
         false, jsonAfter},
        {"JSON, a name refused", json, u"/b",
         [&] {
             newMember();
             m_grid.Type(u"b");
             m_grid.EndEdit(false);
         },
         false, jsonAfter},
        {"JSON, another box's edit", json, u"/b",
         [&] {
             newMember();
             ASSERT_TRUE(m_grid.BeginEdit(m_doc.LocateBoxByJSONPointer(u"/b/0"), kGridPartValue));
             m_grid.CancelEdit();
         },
         false, jsonAfter},
        {"JSON, a name typed", json, u"/b",
         [&] {
             newMember();
             m_grid.Type(u"c");
             m_grid.OnEnter();
             m_grid.CancelEdit();
         },
         true, R"({"a": 2, "c": "", "b": [1]})"},
        {"JSON, an array item needs none", json, u"/b/0",
         [&] {
             command(gridcmd::kInsertValue);
             m_grid.CancelEdit();
         },
         true, R"({"a": 1, "b": ["", 1]})"},
        {"XML, an attribute by Esc", xml, u"r",
         [&] {
             command(gridcmd::kAppendChildValue);
             m_grid.CancelEdit();
         },
         false, xmlAfter},
        {"XML, an element by Esc", xml, u"r/a",
         [&] {
             command(gridcmd::kInsertElementAfter);
             m_grid.CancelEdit();
         },
         false, xmlAfter},
        {"XML, an element named", xml, u"r/a",
         [&] {
             command(gridcmd::kInsertElementAfter);
             m_grid.Type(u"n");
             m_grid.EndEdit(false);
         },
         true, "<r><a>2</a><n/></r>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(Load(c.text));
        const bool isJSON = m_doc.GetMode() == LGridMode::JSON;
        // The change before (for JSON the value typed before Enter).
        if (!isJSON)
            m_grid.SetPartText(m_doc.LocateBoxByPath(u"r/a"), u"2", kGridPartValue);
        LGridBox* selected =
            isJSON ? m_doc.LocateBoxByJSONPointer(c.selected) : m_doc.LocateBoxByPath(c.selected);
        ASSERT_NE(selected, nullptr);
        SelectOnly(selected);
        c.make();
        EXPECT_FALSE(m_grid.IsEditing());
        EXPECT_EQ(U8(ViewText()), c.written);
        if (c.stays)
            continue;
        EXPECT_FALSE(m_grid.CanRedo());
        m_grid.Undo();
        EXPECT_EQ(U8(ViewText()), U8(c.text)) << "nothing of the new box left to undo";
    }
}

// Enter after a value makes the next box beside it, but never a second root element.
TEST_F(GridDocument, EnterNeverMakesASiblingOfTheRoot) {
    ASSERT_TRUE(Load(u"<!--c--><r/>"));
    ASSERT_TRUE(m_grid.BeginEdit(m_doc.LocateBoxByPath(u"r"), kGridPartValue));
    m_grid.Type(u"v");
    m_grid.OnEnter();
    EXPECT_FALSE(m_grid.IsEditing());
    EXPECT_EQ(m_grid.GetRoot()->Children().size(), 2u);
    EXPECT_EQ(U8(ViewText()), "<!--c--><r>v</r>");
}

// A character the document's XML version cannot hold is refused at the end of the edit with the
// reason, in every kind of value; XML 1.1 holds the C0 controls but NUL (written as references).
TEST_F(GridDocument, CharactersTheVersionCannotHoldAreRefused) {
    const char16_t* v10 = u"<r a=\"1\">t<!--c--><?p d?></r>";
    const char16_t* v11 = u"<?xml version=\"1.1\"?><r a=\"1\"/>";
    struct Case {
        const char16_t* text;
        int type; // the first box of the type inside r
        std::u16string typed;
        const char* refusal; // empty: taken
    } cases[] = {
        {v10, kXMLTypeAttribute, u"x\u0002y",
         "The character U+0002 cannot stand in an XML 1.0 document: the value was left as it was."},
        {v10, kXMLTypeText, u"\u001f",
         "The character U+001F cannot stand in an XML 1.0 document: the value was left as it was."},
        {v10, kXMLTypeComment, u"a\uFFFE",
         "The character U+FFFE cannot stand in an XML 1.0 document: the value was left as it was."},
        {v10, kXMLTypeProcessingInstruction, std::u16string(1, char16_t(0xD800)),
         "The character U+D800 cannot stand in an XML 1.0 document: the value was left as it was."},
        {v10, kXMLTypeAttribute, u"x\ty\nz\r", ""},
        {v10, kXMLTypeText, u"caf\u00e9 \U0001F600", ""},
        {v11, kXMLTypeAttribute, u"x\u0002y\u007f", ""},
        {v11, kXMLTypeAttribute, std::u16string(u"x\0y", 3),
         "The character U+0000 cannot stand in an XML 1.1 document: the value was left as it was."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.text) + " " + std::to_string(c.type) + " " + U8(c.typed));
        ASSERT_TRUE(Load(c.text));
        LGridBox* r = m_doc.LocateBoxByPath(u"r");
        ASSERT_NE(r, nullptr);
        LGridBox* box = nullptr;
        for (LGridBox* child : r->Children())
            if (box == nullptr && child->GetData()->GetValueType() == c.type)
                box = child;
        ASSERT_NE(box, nullptr);
        const std::u16string before = box->GetValue();
        const std::size_t refusals = m_doc.GetRefusalCount();
        ASSERT_TRUE(m_grid.BeginEdit(box, kGridPartValue));
        m_grid.Type(c.typed);
        m_grid.EndEdit(false);
        if (*c.refusal == '\0') {
            EXPECT_EQ(m_doc.GetRefusalCount(), refusals);
            EXPECT_EQ(box->GetValue(), c.typed);
            EXPECT_EQ(OwnCheckErrors(ViewText()), "") << U8(ViewText());
        } else {
            EXPECT_EQ(U8(m_doc.GetLastRefusal()), c.refusal);
            EXPECT_EQ(U8(m_host.m_status), c.refusal) << "said in the status bar";
            EXPECT_EQ(box->GetValue(), before);
        }
    }
}

// Paste puts the clipboard's boxes beside the selection (before it with the marker above it,
// else after it), never in its place, and one Undo takes them away.
TEST_F(GridDocument, PasteGoesBesideTheSelectionInOneStep) {
    struct Case {
        const char16_t* text;
        const char16_t* selected;
        int position;
        const char16_t* clipboard;
        const char* written;
    } cases[] = {
        {uR"({"name": "n", "note": "x", "city": "c"})", u"/note", kGridMarkOn, uR"({"address2": "a"})",
         R"({"name": "n", "note": "x", "address2": "a", "city": "c"})"},
        {uR"({"name": "n", "note": "x"})", u"/note", kGridMarkBefore, uR"({"a": 1, "b": 2})",
         R"({"name": "n", "a": 1, "b": 2, "note": "x"})"},
        {u"[1, 2]", u"/0", kGridMarkOn, u"[7]", "[1, 7, 2]"},
        {u"<r><a/><b/></r>", u"r/a", kGridMarkOn, u"<clipboard><n/></clipboard>", "<r><a/><n/><b/></r>"},
        {u"<r x=\"1\"><a/></r>", u"r/@x", kGridMarkOn, u"<clipboard y=\"2\"/>",
         "<r x=\"1\" y=\"2\"><a/></r>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.text));
        ASSERT_TRUE(Load(c.text));
        LGridBox* selected = m_doc.GetMode() == LGridMode::JSON ? m_doc.LocateBoxByJSONPointer(c.selected)
                                                                : m_doc.LocateBoxByPath(c.selected);
        ASSERT_NE(selected, nullptr);
        SelectOnly(selected);
        m_grid.SetSelectionPosition(c.position);
        m_clipboard.SetText(c.clipboard);
        m_doc.Paste();
        EXPECT_EQ(U8(ViewText()), c.written);
        m_grid.Undo();
        EXPECT_EQ(U8(ViewText()), U8(c.text)) << "one undo";
        EXPECT_FALSE(m_grid.IsModified());
    }
}

// Looking at a document in the grid rewrites nothing: while the grid holds what it loaded (no
// change, or every change undone) it gives back the loaded text itself, so the switch back to
// the text leaves the document as it was; after a change it writes its own form.
TEST_F(GridDocument, AnUnchangedGridGivesBackTheLoadedText) {
    struct Case {
        const char16_t* text;
        const char16_t* renamed; // a box renamed "z" for a change
    } cases[] = {
        {u"<?xml version=\"1.0\"?><a/>", u"a"},
        {u"<r>\r\n  <x y='1'/><!-- c -->\r\n</r>\r\n", u"r/x"},
        {uR"({"a": [1, 2.50, 1e2],   "b": "\u00e9\/"})", u"/b"},
        {u"{\r\n  \"k\": true\r\n}\r\n", u"/k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.text));
        ASSERT_TRUE(Load(c.text));
        EXPECT_EQ(U8(ViewText()), U8(c.text));
        LGridBox* box = m_doc.GetMode() == LGridMode::JSON ? m_doc.LocateBoxByJSONPointer(c.renamed)
                                                           : m_doc.LocateBoxByPath(c.renamed);
        ASSERT_NE(box, nullptr);
        m_grid.SetPartText(box, u"z", kGridPartName);
        const std::u16string changed = ViewText();
        EXPECT_NE(changed.find(u'z'), std::u16string::npos) << U8(changed);
        m_grid.Undo();
        EXPECT_EQ(U8(ViewText()), U8(c.text)) << "every change undone";
        m_grid.Redo();
        EXPECT_EQ(ViewText(), changed);
    }
}

// A JSON grid writes back what nobody edited as the text had it: an edit changes the lines of
// what was edited, new members take the document's own indentation and line breaks, escapes and
// one-line lists stay.
TEST_F(GridDocument, JSONEditsKeepTheDocumentsLayout) {
    const std::u16string text =
        u"{\n  \"name\": \"Caf\\u00e9\",\n  \"tags\": [\"a\", \"b\"],\n  \"n\": 1.50,\n"
        u"  \"o\": {}\n}\n";
    auto at = [&](const char16_t* pointer) { return m_doc.LocateBoxByJSONPointer(pointer); };
    auto add = [&](const char16_t* parent, std::size_t index, const char16_t* name, const char16_t* value) {
        LGridBox* box = m_grid.InsertNewBoxAt(at(parent), index, kGridBoxValue, false);
        ASSERT_NE(box, nullptr);
        if (name != nullptr)
            m_grid.SetPartText(box, name, kGridPartName);
        m_grid.SetPartText(box, value, kGridPartValue);
    };
    struct Case {
        const char* label;
        std::function<void()> edit;
        const char16_t* written;
    } cases[] = {
        {"a value", [&] { m_grid.SetPartText(at(u"/n"), u"2", kGridPartValue); },
         u"{\n  \"name\": \"Caf\\u00e9\",\n  \"tags\": [\"a\", \"b\"],\n  \"n\": 2,\n  \"o\": {}\n}\n"},
        {"a name", [&] { m_grid.SetPartText(at(u"/n"), u"m", kGridPartName); },
         u"{\n  \"name\": \"Caf\\u00e9\",\n  \"tags\": [\"a\", \"b\"],\n  \"m\": 1.50,\n  \"o\": {}\n}\n"},
        {"a new member", [&] { add(u"", 2, u"phone", u"555"); },
         u"{\n  \"name\": \"Caf\\u00e9\",\n  \"tags\": [\"a\", \"b\"],\n  \"phone\": \"555\",\n  \"n\": "
         u"1.50,\n"
         u"  \"o\": {}\n}\n"},
        {"a new last member", [&] { add(u"", 4, u"z", u"1"); },
         u"{\n  \"name\": \"Caf\\u00e9\",\n  \"tags\": [\"a\", \"b\"],\n  \"n\": 1.50,\n  \"o\": {},\n"
         u"  \"z\": \"1\"\n}\n"},
        {"an item of a one-line list", [&] { add(u"/tags", 1, nullptr, u"c"); },
         u"{\n  \"name\": \"Caf\\u00e9\",\n  \"tags\": [\"a\", \"c\", \"b\"],\n  \"n\": 1.50,\n  \"o\": "
         u"{}\n}\n"},
        {"a member of an empty object", [&] { add(u"/o", 0, u"k", u"v"); },
         u"{\n  \"name\": \"Caf\\u00e9\",\n  \"tags\": [\"a\", \"b\"],\n  \"n\": 1.50,\n"
         u"  \"o\": {\n    \"k\": \"v\"\n  }\n}\n"},
        {"a member deleted",
         [&] {
             SelectOnly(at(u"/n"));
             ASSERT_TRUE(m_grid.DeleteSelection(false));
         },
         u"{\n  \"name\": \"Caf\\u00e9\",\n  \"tags\": [\"a\", \"b\"],\n  \"o\": {}\n}\n"},
        {"the last member deleted",
         [&] {
             SelectOnly(at(u"/o"));
             ASSERT_TRUE(m_grid.DeleteSelection(false));
         },
         u"{\n  \"name\": \"Caf\\u00e9\",\n  \"tags\": [\"a\", \"b\"],\n  \"n\": 1.50\n}\n"},
        {"a new object",
         [&] {
             LGridBox* object = m_grid.InsertNewBoxAt(at(u""), 1, kGridBoxObject, false);
             ASSERT_NE(object, nullptr);
             m_grid.SetPartText(object, u"p", kGridPartName);
             LGridBox* inner = m_grid.InsertNewBoxAt(object, 0, kGridBoxValue, false);
             ASSERT_NE(inner, nullptr);
             m_grid.SetPartText(inner, u"q", kGridPartName);
             m_grid.SetPartText(inner, u"r", kGridPartValue);
         },
         u"{\n  \"name\": \"Caf\\u00e9\",\n  \"p\": {\n    \"q\": \"r\"\n  },\n  \"tags\": [\"a\", \"b\"],\n"
         u"  \"n\": 1.50,\n  \"o\": {}\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(Load(text));
        c.edit();
        EXPECT_EQ(U8(ViewText()), U8(c.written));
    }
    // Tabs and CR LF: a new member takes them too.
    ASSERT_TRUE(Load(u"{\r\n\t\"a\": [\r\n\t\t1\r\n\t]\r\n}"));
    add(u"/a", 1, nullptr, u"2");
    EXPECT_EQ(U8(ViewText()), "{\r\n\t\"a\": [\r\n\t\t1,\r\n\t\t\"2\"\r\n\t]\r\n}");
    // One line: what is added stays on it.
    ASSERT_TRUE(Load(uR"({"a":1,"b":2})"));
    add(u"", 1, u"c", u"3");
    EXPECT_EQ(U8(ViewText()), R"({"a":1,"c":"3","b":2})");
}

// Whatever is deleted or added, the text in the document's layout reads back as the same boxes
// (the grid's own form of both the same), for every box of the fixtures and an indented copy.
TEST_F(GridDocument, JSONLayoutTextReadsBackAsTheBoxes) {
    std::vector<std::u16string> texts;
    for (const char* name : {"escapes.json", "scalars.json", "empty.json", "top-string.json"})
        texts.push_back(U16(qv::test::ReadFileBytes(qv::test::DataPath(std::string("grid/") + name))));
    texts.push_back(
        u"{\r\n    \"a\" : [ 1 , [ ] , { } , {\"b\":null} ],\r\n    \"c\":{ \"d\" : \"\\u00e9\" }\r\n}");
    for (const std::u16string& text : texts) {
        ASSERT_TRUE(Load(text));
        const std::size_t count = Boxes().size();
        for (std::size_t k = 0; k < count; ++k) {
            for (const bool add : {false, true}) {
                SCOPED_TRACE(U8(text).substr(0, 40) + (add ? " add at " : " delete ") + std::to_string(k));
                ASSERT_TRUE(Load(text));
                LGridBox* box = Boxes()[k];
                if (add) {
                    LGridBox* parent = box->IsContainer() ? box : box->GetParent();
                    LGridBox* made =
                        m_grid.InsertNewBoxAt(parent, box->IsContainer() ? 0 : box->IndexInParent() + 1,
                                              k % 2 == 0 ? kGridBoxValue : kGridBoxObject, false);
                    if (made == nullptr)
                        continue;
                    if (parent->GetKind() == kGridBoxObject)
                        m_grid.SetPartText(made, u"n\u00e9w", kGridPartName);
                } else {
                    SelectOnly(box);
                    // The top value gone leaves no JSON to read back, in any form.
                    if (!m_grid.DeleteSelection(false) || m_grid.GetRoot()->Children().empty())
                        continue;
                }
                const std::u16string written = ViewText();
                const std::u16string boxes = Write();
                LGridDocumentController again{&m_clipboard, &m_host};
                LHeadlessGridView grid{&again, &again};
                again.SetGrid(&grid);
                ASSERT_TRUE(again.Load(written, true)) << U8(written);
                std::u16string reread;
                again.WriteBoxes(reread);
                // Line breaks as the text's first one says: a text cut to one line has none.
                auto lineFeeds = [](std::u16string t) {
                    t.erase(std::remove(t.begin(), t.end(), u'\r'), t.end());
                    return U8(t);
                };
                EXPECT_EQ(lineFeeds(reread), lineFeeds(boxes)) << U8(written);
            }
        }
    }
}

// An XML grid's text after an edit: indented with the document's own unit, and the character
// data and attribute values nobody edited as they were read (character references kept); an
// edited one is written as the grid writes it.
TEST_F(GridDocument, XMLEditsKeepTheIndentUnitAndTheReferences) {
    const std::u16string text = u"<person title=\"Caf&#233;\">\n  <name>Ren&#xE9;e &amp; co</name>\n"
                                u"  <zip>90952</zip>\n</person>\n";
    ASSERT_TRUE(Load(text));
    m_grid.SetPartText(m_doc.LocateBoxByPath(u"person/zip"), u"90953", kGridPartValue);
    EXPECT_EQ(U8(ViewText()), "<person title=\"Caf&#233;\">\n  <name>Ren&#xE9;e &amp; co</name>\n"
                              "  <zip>90953</zip>\n</person>\n");
    m_grid.SetPartText(m_doc.LocateBoxByPath(u"person/name"), u"Ren\u00e9e & Co", kGridPartValue);
    EXPECT_EQ(U8(ViewText()), "<person title=\"Caf&#233;\">\n  <name>Ren\u00e9e &amp; Co</name>\n"
                              "  <zip>90953</zip>\n</person>\n");
    m_grid.Undo();
    EXPECT_NE(U8(ViewText()).find("Ren&#xE9;e &amp; co"), std::string::npos) << "the value as read again";
    // Tabs stay tabs; a document without indentation gets the grid's tab.
    ASSERT_TRUE(Load(u"<r>\n\t<a>1</a>\n</r>"));
    m_grid.SetPartText(m_doc.LocateBoxByPath(u"r/a"), u"2", kGridPartValue);
    EXPECT_EQ(U8(ViewText()), "<r>\n\t<a>2</a>\n</r>");
}

// An XML grid writes back what nobody edited as the text had it, whatever its layout: an edit
// changes the edited value, name or node in its place; the declaration, comments, processing
// instructions, the document type, references, quotes and the order of attributes stay; what is
// added takes the document's indentation and line breaks.
TEST_F(GridDocument, XMLEditsKeepTheDocumentsLayout) {
    const std::u16string text = u"<?xml version='1.0'  encoding=\"UTF-8\"?>\n"
                                u"<!-- head\n  comment -->\n"
                                u"<?style  href=\"a.css\"?>\n"
                                u"<!DOCTYPE doc [\n  <!ENTITY e \"E\">\n]>\n"
                                u"<doc   b='2' a = \"1&#x41;\" >\n"
                                u"   <name  lang=\"fr\">Ren&#xE9;e &amp; co</name>\n"
                                u"      <zip>90952</zip><empty  />\n"
                                u"   <p>mixed <b>bold</b> &e; tail</p>\n"
                                u"   <c><![CDATA[ <x> ]]></c>\n"
                                u"</doc  >\n"
                                u"<!-- end -->\n";
    auto at = [&](const char16_t* path) {
        LGridBox* box = m_doc.LocateBoxByPath(path);
        EXPECT_NE(box, nullptr) << U8(path);
        return box;
    };
    auto replaced = [&](std::u16string_view from, std::u16string_view to) {
        std::u16string expected = text;
        const std::size_t where = expected.find(from);
        EXPECT_NE(where, std::u16string::npos) << U8(from);
        return U8(expected.replace(where, from.size(), to));
    };
    auto removeBox = [&](LGridBox* box) {
        SelectOnly(box);
        ASSERT_TRUE(m_grid.DeleteSelection(false));
    };
    auto addAttribute = [&](const char16_t* element, const char16_t* name, const char16_t* value) {
        LGridBox* box = m_grid.InsertNewBoxAt(at(element), 0, kGridBoxValue, false);
        ASSERT_NE(box, nullptr);
        box->GetData()->SetValueType(kXMLTypeAttribute);
        m_grid.SetPartText(box, name, kGridPartName);
        m_grid.SetPartText(box, value, kGridPartValue);
    };
    auto addElement = [&](const char16_t* parent, std::size_t index, const char16_t* name,
                          const char16_t* value) {
        LGridBox* box = m_grid.InsertNewBoxAt(at(parent), index, kGridBoxObject, false);
        ASSERT_NE(box, nullptr);
        m_grid.SetPartText(box, name, kGridPartName);
        if (value != nullptr)
            m_grid.SetPartText(box, value, kGridPartValue);
    };
    struct Case {
        const char* label;
        std::function<void()> edit;
        std::string written;
    } cases[] = {
        {"element text", [&] { m_grid.SetPartText(at(u"doc/zip"), u"Zo\u00eb <3", kGridPartValue); },
         replaced(u"90952", u"Zo\u00eb &lt;3")},
        {"text beside an attribute",
         [&] { m_grid.SetPartText(at(u"doc/name")->Children()[1], u"Zo\u00eb <3", kGridPartValue); },
         replaced(u"Ren&#xE9;e &amp; co", u"Zo\u00eb &lt;3")},
        {"attribute value in double quotes",
         [&] { m_grid.SetPartText(at(u"doc/@a"), u"x'y", kGridPartValue); },
         replaced(u"\"1&#x41;\"", u"\"x'y\"")},
        {"attribute value in single quotes",
         [&] { m_grid.SetPartText(at(u"doc/@b"), u"it's", kGridPartValue); },
         replaced(u"'2'", u"'it&apos;s'")},
        {"element name", [&] { m_grid.SetPartText(at(u"doc/zip"), u"postcode", kGridPartName); },
         replaced(u"<zip>90952</zip>", u"<postcode>90952</postcode>")},
        {"comment", [&] { m_grid.SetPartText(m_grid.GetRoot()->Children()[1], u" new ", kGridPartValue); },
         replaced(u"<!-- head\n  comment -->", u"<!-- new -->")},
        {"declaration's encoding",
         [&] { m_grid.SetPartText(at(u"/")->Children()[0]->Children()[1], u"latin1", kGridPartValue); },
         replaced(u"\"UTF-8\"", u"\"latin1\"")},
        {"text in mixed content",
         [&] { m_grid.SetPartText(at(u"doc/p")->Children()[2], u" & more", kGridPartValue); },
         replaced(u" &e; tail", u" &amp; more")},
        {"element inserted", [&] { addElement(u"doc", 4, u"phone", u"555"); },
         replaced(u"<zip>90952</zip>", u"<zip>90952</zip><phone>555</phone>")},
        {"element with a child inserted last",
         [&] {
             addElement(u"doc", 7, u"z", nullptr);
             addElement(u"doc/z", 0, u"y", u"1");
         },
         replaced(u"</c>\n</doc  >", u"</c>\n   <z>\n     <y>1</y>\n   </z>\n</doc  >")},
        {"child given to an empty-element tag", [&] { addElement(u"doc/empty", 0, u"k", nullptr); },
         replaced(u"<empty  />", u"<empty>\n        <k/>\n      </empty>")},
        {"element deleted", [&] { removeBox(at(u"doc/zip")); }, replaced(u"<zip>90952</zip>", u"")},
        {"element in mixed content deleted", [&] { removeBox(at(u"doc/p/b")); },
         replaced(u"<b>bold</b>", u"")},
        {"the only child deleted", [&] { removeBox(at(u"doc/c")->Children()[0]); },
         replaced(u"<![CDATA[ <x> ]]>", u"")},
        {"last element deleted", [&] { removeBox(at(u"doc/c")); },
         replaced(u"\n   <c><![CDATA[ <x> ]]></c>", u"")},
        {"attribute deleted", [&] { removeBox(at(u"doc/@b")); }, replaced(u"   b='2' a", u" a")},
        {"attribute added", [&] { addAttribute(u"doc/name", u"n", u"v\"w"); },
         replaced(u"lang=\"fr\">", u"lang=\"fr\" n=\"v&quot;w\">")},
        {"comment after the root deleted", [&] { removeBox(m_grid.GetRoot()->Children().back()); },
         replaced(u"\n<!-- end -->", u"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(Load(text)) << U8(m_error);
        c.edit();
        const std::u16string written = ViewText();
        EXPECT_EQ(U8(written), c.written);
        EXPECT_EQ(XmllintErrors(written), "");
    }
    // Whatever else the text holds, an edit of one value changes that value only.
    const char16_t* others[] = {
        u"<!DOCTYPE r [<!ATTLIST r t NMTOKENS #IMPLIED d CDATA 'x'>]>\n<r t=\"  a   b \">\n <v>1</v>\n</r>",
        u"<r a=\"x\ny\tz\r\n\">\r\n <v>1</v> <!-- c\r\n --><?p  x\r\n?>\r\n</r>",
        u"\ufeff<?xml version=\"1.1\"?>\n<r a=\"&#x85;\u0085\">\u2028 <v>1</v>\u0085</r>",
    };
    for (const char16_t* other : others) {
        SCOPED_TRACE(U8(other));
        ASSERT_TRUE(Load(other)) << U8(m_error);
        m_grid.SetPartText(at(u"r/v"), u"2", kGridPartValue);
        std::u16string expected = other;
        expected.replace(expected.find(u"<v>1</v>"), 8, u"<v>2</v>");
        EXPECT_EQ(U8(ViewText()), U8(expected));
    }
    // A declaration added to a text that starts with its root goes on a line of its own.
    ASSERT_TRUE(Load(u"<r>\n  <a/>\n</r>\n"));
    m_doc.OnViewCommand(gridcmd::kAddXMLDeclaration);
    EXPECT_EQ(U8(ViewText()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n  <a/>\n</r>\n");
    // CR LF and tabs: what is added takes them too; a value's line break becomes one.
    ASSERT_TRUE(Load(u"<r>\r\n\t<a>1</a>\r\n</r>\r\n"));
    addElement(u"r", 1, u"b", u"x\ny");
    EXPECT_EQ(U8(ViewText()), "<r>\r\n\t<a>1</a>\r\n\t<b>x\r\ny</b>\r\n</r>\r\n");
    // Added between neighbours the text holds on one line: on that line, with the blanks that
    // stood between them; after the last of such a line: on a line of its own.
    const char16_t* run = u"<r>\n  <a>1</a><b>2</b>\n  <c>3</c>\n</r>\n";
    struct OneLine {
        const char16_t* text;
        std::vector<std::size_t> at; // where z elements go, one after another
        const char* written;
    } oneLine[] = {
        {run, {1}, "<r>\n  <a>1</a><z>9</z><b>2</b>\n  <c>3</c>\n</r>\n"},
        {run, {1, 2}, "<r>\n  <a>1</a><z>9</z><z>9</z><b>2</b>\n  <c>3</c>\n</r>\n"},
        {run, {2}, "<r>\n  <a>1</a><b>2</b>\n  <z>9</z>\n  <c>3</c>\n</r>\n"},
        {run, {0}, "<r>\n  <z>9</z>\n  <a>1</a><b>2</b>\n  <c>3</c>\n</r>\n"},
        {u"<r>\r\n\t<n>0</n><m/>\r\n</r>\r\n", {1}, "<r>\r\n\t<n>0</n><z>9</z><m/>\r\n</r>\r\n"},
        {u"<r><a/> <b/></r>", {1}, "<r><a/> <z>9</z> <b/></r>"},
        {u"<r><a/> <b/></r>", {2}, "<r><a/> <b/> <z>9</z></r>"},
        {u"<r><a/> <b/></r>", {0}, "<r><z>9</z> <a/> <b/></r>"},
    };
    for (const OneLine& c : oneLine) {
        SCOPED_TRACE(U8(c.text) + " at " + std::to_string(c.at.front()));
        ASSERT_TRUE(Load(c.text));
        for (std::size_t index : c.at)
            addElement(u"r", index, u"z", u"9");
        EXPECT_EQ(U8(ViewText()), c.written);
    }
}

// Whatever is deleted or added, the text in the document's layout reads back as the same boxes
// (the grid's own form of both the same), for every box of the fixtures.
TEST_F(GridDocument, XMLLayoutTextReadsBackAsTheBoxes) {
    const std::u16string texts[] = {
        u"<?xml version=\"1.0\"?>\n<!--c--><r a='1'  b=\"&lt;\">\n  <p>x <i>y</i>&#65; </p>\n  <q/>"
        u"<s xml:space='preserve'> <t/> </s>\n  <u><![CDATA[z]]></u><?pi d?>\n</r>\n",
        u"<!DOCTYPE d [<!ENTITY e \"E\">]><d><e1>&e;</e1><e2 x=\"&e;\">\r\n\t<f/>\r\n</e2></d>",
    };
    for (const std::u16string& text : texts) {
        ASSERT_TRUE(Load(text)) << U8(m_error);
        const std::size_t count = Boxes().size();
        for (std::size_t k = 0; k < count; ++k) {
            for (const bool add : {false, true}) {
                SCOPED_TRACE(U8(text).substr(0, 30) + (add ? " add at " : " delete ") + std::to_string(k));
                ASSERT_TRUE(Load(text));
                LGridBox* box = Boxes()[k];
                if (add) {
                    const bool element =
                        box->GetKind() == kGridBoxObject && box->GetData()->GetValueType() == kXMLTypeElement;
                    LGridBox* parent = element ? box : box->GetParent();
                    LGridBox* made =
                        m_grid.InsertNewBoxAt(parent, element ? 0 : box->IndexInParent() + 1,
                                              k % 2 == 0 ? kGridBoxValue : kGridBoxObject, false);
                    // Attributes are read in name order: one added stands elsewhere in a reread.
                    if (made == nullptr || made->GetData()->GetNodeKind() == kXMLTypeAttribute)
                        continue;
                    m_grid.SetPartText(made, u"n\u00e9w",
                                       made->GetKind() == kGridBoxObject ? kGridPartName : kGridPartValue);
                } else {
                    // Without xml:space="preserve" blanks read otherwise, in any form.
                    if (box->GetName() == u"xml:space")
                        continue;
                    SelectOnly(box);
                    if (!m_grid.DeleteSelection(false))
                        continue;
                }
                const std::u16string written = ViewText();
                const std::u16string boxes = Write();
                LGridDocumentController again{&m_clipboard, &m_host};
                LHeadlessGridView grid{&again, &again};
                again.SetGrid(&grid);
                std::u16string error;
                if (!again.Load(written, true, &error)) {
                    // Only what the grid's own form cannot read either (two roots, none).
                    LGridDocumentController own{&m_clipboard, &m_host};
                    LHeadlessGridView ownGrid{&own, &own};
                    own.SetGrid(&ownGrid);
                    EXPECT_FALSE(own.Load(boxes, true)) << U8(written) << "\n" << U8(error);
                    continue;
                }
                std::u16string reread;
                again.WriteBoxes(reread);
                // Line breaks as the text's first one says: a text cut to one line has none.
                auto lineFeeds = [](std::u16string t) {
                    t.erase(std::remove(t.begin(), t.end(), u'\r'), t.end());
                    return U8(t);
                };
                EXPECT_EQ(lineFeeds(reread), lineFeeds(boxes)) << U8(written);
            }
        }
    }
}

// A one-value edit of a 5 MB document changes that value's line and nothing else.
TEST_F(GridDocument, XMLOneValueEditOfALargeDocumentChangesOneLine) {
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<items>\n";
    constexpr int kItems = 60000;
    for (int i = 0; i < kItems; ++i) {
        const std::u16string n = U16(std::to_string(i));
        text += u"  <item id=\"" + n + u"\" note='a &amp; b'>\n    <name>Caf&#233; " + n +
                u"</name>\n    <v>" + n + u"</v>\n  </item>\n";
    }
    text += u"</items>\n";
    ASSERT_GT(text.size(), 5u * 1000 * 1000);
    ASSERT_TRUE(Load(text));
    m_grid.SetPartText(m_doc.LocateBoxByPath(u"items/item[20000]/v"), u"edited", kGridPartValue);
    const std::u16string written = ViewText();
    std::u16string expected = text;
    const std::u16string before = u"<v>19999</v>";
    expected.replace(expected.find(before), before.size(), u"<v>edited</v>");
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
    // As a diff sees it: one line differs.
    auto lines = [](std::u16string_view t) {
        std::vector<std::u16string_view> split;
        for (std::size_t start = 0; start < t.size();) {
            const std::size_t end = std::min(t.find(u'\n', start), t.size());
            split.push_back(t.substr(start, end - start));
            start = end + 1;
        }
        return split;
    };
    const std::vector<std::u16string_view> was = lines(text);
    const std::vector<std::u16string_view> is = lines(written);
    ASSERT_EQ(was.size(), is.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < was.size(); ++i)
        differing += was[i] != is[i] ? 1 : 0;
    EXPECT_EQ(differing, 1u);
}

// Only elements count in a location path, so that the path selects its node in the program's
// XPath evaluation: a document type, processing instruction or comment of the same name is no
// step, and neither stands anywhere but where its element (or, outside the root, the document
// node "/") stands.
TEST_F(GridDocument, XPathsCountOnlyElements) {
    struct Case {
        const char16_t* xml;
        const char* paths; // of every box in document order
    } cases[] = {
        {u"<!DOCTYPE doc [<!ENTITY e \"x\">]><doc><p>&e;</p><doc/></doc>", "/ doc doc/p doc/doc"},
        {u"<?xml version=\"1.0\"?><?doc x?><!--c--><doc><?p d?><p/><?p e?><p k=\"1\"/>t</doc>",
         "/ / / / doc doc doc/p doc doc/p[2] doc/p[2]/@k doc"},
        {u"<!DOCTYPE r SYSTEM \"r.dtd\"><r><a/><b/><a><a/></a></r>", "/ r r/a r/b r/a[2] r/a[2]/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.xml));
        ASSERT_TRUE(Load(c.xml)) << U8(m_error);
        std::string paths;
        for (LGridBox* box : Boxes()) {
            std::u16string path;
            ASSERT_TRUE(LGridDocumentController::GetXPath(box, path));
            paths += (paths.empty() ? "" : " ") + U8(path);
            const int type = box->GetData()->GetValueType();
            if (type == kXMLTypeElement || (type == kXMLTypeAttribute && path != u"/")) {
                EXPECT_EQ(m_doc.LocateBoxByPath(path), box) << U8(path);
                EXPECT_TRUE(m_doc.SelectXPath(path));
                EXPECT_EQ(m_host.m_status, path) << "the status bar";
            }
        }
        EXPECT_EQ(paths, c.paths);
    }
}

TEST_F(GridDocument, EntityReferencesSurviveManyRoundTrips) {
    std::u16string text = u"<!DOCTYPE a [<!ENTITY c \"x\">]><a t=\"&c;&amp;amp;\">&c; &amp;amp;</a>";
    ASSERT_TRUE(Load(text));
    const std::u16string first = Write();
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(Load(Write()));
        EXPECT_EQ(Write(), first);
    }
    EXPECT_NE(U8(first).find("t=\"&c;&amp;amp;\">&c; &amp;amp;</a>"), std::string::npos) << U8(first);
}

// The engine's own well-formedness check of a text: empty when well-formed, else its messages.
std::string EngineCheckErrors(const std::u16string& text) {
    LStringInputSource source(text);
    source.setSystemId(u"grid.xml");
    LXercesValidator validator(&source);
    if (!validator.Init(nullptr, nullptr, false))
        return "no validator";
    LValidateItem item;
    item.m_path = u"grid.xml";
    const std::unique_ptr<LXercesValidateResults> results = validator.CheckWellFormed(item);
    if (!results)
        return "no results";
    if (results->m_wellFormed)
        return {};
    std::string messages = U8(results->m_generalMessage);
    for (std::uint32_t i = 0; i < results->GetCount(); ++i)
        messages += U8(results->GetResult(i)->GetDescription()) + "\n";
    return messages;
}

// XML 1.1 holds its C0 controls and U+007F to U+009F only as references: the grid writes them so,
// read from references or typed into a box, and the engine's own check takes what it writes.
TEST_F(GridDocument, XML11ControlsStayReferences) {
    ASSERT_TRUE(Load(u"<?xml version=\"1.1\"?><a b=\"x&#1;y\">t&#1;u&#x7F;&#x85;&#x9F;</a>"));
    std::u16string out = Write();
    EXPECT_EQ(U8(out), "<?xml version=\"1.1\"?>\n<a b=\"x&#1;y\">t&#1;u&#x7F;&#x85;&#x9F;</a>")
        << "as written";
    EXPECT_EQ(EngineCheckErrors(out), "");
    LGridBox* a = m_grid.GetRoot()->Children()[1];
    m_grid.SetPartText(a->Children()[0], u"p\x02q\x1F", kGridPartValue);
    m_grid.SetPartText(a->Children()[1], u"\x0B\x80", kGridPartValue);
    out = Write();
    EXPECT_EQ(U8(out), "<?xml version=\"1.1\"?>\n<a b=\"p&#2;q&#31;\">&#11;&#128;</a>");
    EXPECT_EQ(EngineCheckErrors(out), "");
    ASSERT_TRUE(Load(out));
    a = m_grid.GetRoot()->Children()[1];
    EXPECT_EQ(a->Children()[0]->GetValue(), u"p\x02q\x1F");
    EXPECT_EQ(a->Children()[1]->GetValue(), u"\x0B\x80");
}

// U+2028 and U+0085, line ends to an XML 1.1 reader, stay references in an XML 1.1 document's
// text and attribute values, loaded or typed, and read back (through Xerces-C) as they were; the
// references read stay as they were written in any version.
TEST_F(GridDocument, XML11LineEndsStayReferences) {
    struct Case {
        const char* name;
        const char16_t* text;
        const char16_t* written;
    } cases[] = {
        {"XML 1.1", u"<?xml version=\"1.1\"?><a b=\"x&#8232;y&#x85;\">t&#x2028;u&#133;</a>",
         u"<?xml version=\"1.1\"?>\n<a b=\"x&#8232;y&#x85;\">t&#x2028;u&#133;</a>"},
        {"XML 1.0", u"<?xml version=\"1.0\"?><a b=\"x&#8232;y&#x85;\">t&#x2028;u&#133;</a>",
         u"<?xml version=\"1.0\"?>\n<a b=\"x&#8232;y&#x85;\">t&#x2028;u&#133;</a>"},
        {"no declaration", u"<a b=\"x&#8232;y&#x85;\">t&#x2028;u&#133;</a>",
         u"<a b=\"x&#8232;y&#x85;\">t&#x2028;u&#133;</a>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(c.text));
        std::u16string out = Write();
        EXPECT_EQ(U8(out), U8(c.written));
        EXPECT_EQ(EngineCheckErrors(out), "");
        // Typed in, then read back from what was written.
        LGridBox* a = m_grid.GetRoot()->Children().back();
        m_grid.SetPartText(a->Children()[0], u"p\u2028q\x85", kGridPartValue);
        m_grid.SetPartText(a->Children()[1], u"\u2028r\u2028", kGridPartValue);
        out = Write();
        EXPECT_EQ(EngineCheckErrors(out), "");
        ASSERT_TRUE(Load(out)) << U8(out);
        a = m_grid.GetRoot()->Children().back();
        EXPECT_EQ(U8(a->Children()[0]->GetValue()), U8(u"p\u2028q\x85"));
        EXPECT_EQ(U8(a->Children()[1]->GetValue()), U8(u"\u2028r\u2028"));
    }
}

TEST_F(GridDocument, XMLDocumentKeepsOneRootElement) {
    ASSERT_TRUE(Load(u"<!--c--><a><b/></a>"));
    LGridBox* doc = m_grid.GetRoot();
    LGridBox* comment = doc->Children()[0];
    LGridBox* a = doc->Children()[1];
    EXPECT_EQ(m_grid.InsertNewBoxAt(doc, 2, kGridBoxObject, false), nullptr);
    SelectOnly(a);
    EXPECT_FALSE(m_doc.OnViewCommand(gridcmd::kInsertElementAfter));
    EXPECT_EQ(doc->Children().size(), 2u);
    // A comment beside the root is fine.
    EXPECT_TRUE(m_doc.OnViewCommand(gridcmd::kInsertValueBefore));
    EXPECT_EQ(doc->Children().size(), 3u);
    m_grid.EndEdit(false);
    m_grid.Undo();
    // Pasting an element over the comment would make two.
    m_clipboard.SetText(u"<clipboard><c/></clipboard>");
    SelectOnly(comment);
    m_doc.Paste();
    EXPECT_EQ(U8(Write()), "<!--c-->\n<a>\n\t<b/>\n</a>");
    // Inside the root it goes in.
    SelectOnly(a->Children().front());
    m_doc.Paste();
    EXPECT_EQ(U8(Write()), "<!--c-->\n<a>\n\t<b/>\n\t<c/>\n</a>");
}

// JSON comes back equal under jq -S, for the fixtures of the grid and a generated mix.
TEST_F(GridDocument, JSONFixturesEqualUnderJq) {
    qv::test::TempDir dir;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(qv::test::DataDir() / "grid"))
        if (entry.path().extension() == ".json")
            files.push_back(entry.path());
    qv::test::WriteFileBytes(
        dir / "mix.json", R"({"a/b": 1, "~": [true, {"0": null, "x\"y": -1.5e3}], "": "\u00e9\t", "n": []})");
    files.push_back(dir / "mix.json");
    ASSERT_GE(files.size(), 5u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(Load(U16(qv::test::ReadFileBytes(file))));
        EXPECT_EQ(m_doc.GetMode(), LGridMode::JSON);
        qv::test::WriteFileBytes(dir / "out.json", U8(Write()));
        int code = 0;
        const std::string expected = RunOutput({"jq", "-S", ".", file.string()}, &code);
        ASSERT_EQ(code, 0) << expected;
        EXPECT_EQ(RunOutput({"jq", "-S", ".", (dir / "out.json").string()}), expected);
    }
}

// The corpus written back has the input's canonical form once the grid's layout rule is applied
// to both; a second round trip gives the same bytes.
TEST_F(GridDocument, XMLCorpusKeepsItsCanonicalForm) {
    const std::filesystem::path normaliser =
        qv::test::DataDir().parent_path() / "grid" / "xml_grid_layout.py";
    qv::test::TempDir dir;
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(qv::test::DataDir() / "grid" / "xml")) {
        SCOPED_TRACE(entry.path().string());
        ++seen;
        ASSERT_TRUE(Load(U16(qv::test::ReadFileBytes(entry.path())))) << U8(m_error);
        const std::u16string out = Write();
        qv::test::WriteFileBytes(dir / "out.xml", U8(out));
        int code = 0;
        const std::string expected = RunOutput({Python(), normaliser.string(), entry.path().string()}, &code);
        ASSERT_EQ(code, 0) << expected;
        EXPECT_EQ(RunOutput({Python(), normaliser.string(), (dir / "out.xml").string()}), expected)
            << U8(out);
        EXPECT_EQ(RunOutput({"xmllint", "--noout", (dir / "out.xml").string()}, &code), "");
        ASSERT_TRUE(Load(out));
        EXPECT_EQ(U8(Write()), U8(out));
    }
    EXPECT_GE(seen, 4);
}

TEST_F(GridDocument, JSONPointersLocateTheirBoxes) {
    ASSERT_TRUE(Load(uR"({"a/b": 1, "~": [true, {"0": null, "x\"y": 2}], "items": [{"name": "n"}]})"));
    std::vector<std::u16string> pointers;
    for (LGridBox* box : Boxes()) {
        std::u16string pointer;
        ASSERT_TRUE(LGridDocumentController::GetJSONPointer(box, pointer));
        EXPECT_EQ(m_doc.LocateBoxByJSONPointer(pointer), box) << U8(pointer);
        pointers.push_back(pointer);
    }
    const std::vector<std::u16string> expected = {u"",         u"/a~1b",        u"/~0",        u"/~0/0",
                                                  u"/~0/1",    u"/~0/1/0",      u"/~0/1/x\"y", u"/items",
                                                  u"/items/0", u"/items/0/name"};
    EXPECT_EQ(pointers, expected);
    EXPECT_EQ(m_doc.LocateBoxByJSONPointer(u"#/items/0"), m_doc.LocateBoxByJSONPointer(u"/items/0"));
    EXPECT_EQ(m_doc.LocateBoxByJSONPointer(u"/items/1"), nullptr);
    EXPECT_EQ(m_doc.LocateBoxByJSONPointer(u"/nothing"), nullptr);
    EXPECT_TRUE(m_doc.SelectJSONPointer(u"/~0/1/0"));
    EXPECT_EQ(m_doc.GetFocusBox(), m_doc.LocateBoxByJSONPointer(u"/~0/1/0"));
    EXPECT_EQ(m_host.m_status, u"/~0/1/0");
    EXPECT_FALSE(m_doc.SelectXPath(u"a")) << "JSON mode";
}

TEST_F(GridDocument, XPathsLocateTheirBoxes) {
    ASSERT_TRUE(Load(u"<root><item id=\"1\"/><item id=\"2\"><id>x</id>text<!--c--></item><other/></root>"));
    int located = 0;
    for (LGridBox* box : Boxes()) {
        std::u16string path;
        ASSERT_TRUE(LGridDocumentController::GetXPath(box, path));
        if (box->GetName().empty())
            continue; // a text or comment is found as its element
        EXPECT_EQ(m_doc.LocateBoxByPath(path), box) << U8(path);
        ++located;
    }
    EXPECT_EQ(located, 7);
    LGridBox* second = m_doc.LocateBoxByPath(u"root/item[2]");
    std::u16string path;
    LGridDocumentController::GetXPath(second->Children()[0], path);
    EXPECT_EQ(path, u"root/item[2]/@id");
    LGridDocumentController::GetXPath(second->Children()[1], path);
    EXPECT_EQ(path, u"root/item[2]/id") << "an element named like an attribute";
    EXPECT_EQ(m_doc.LocateBoxByPath(u"/root[1]/item[2]/id"), second->Children()[1]);
    for (const char16_t* first : {u"root/item[0]", u"root/item[x]", u"root/item"})
        EXPECT_EQ(m_doc.LocateBoxByPath(first), m_doc.LocateBoxByPath(u"root/item[1]")) << U8(first);
    EXPECT_EQ(m_doc.LocateBoxByPath(u"root/item[3]"), nullptr);
    EXPECT_TRUE(m_doc.SelectXPath(u"root/item[2]"));
    EXPECT_EQ(m_doc.GetFocusBox(), second);
    EXPECT_EQ(m_host.m_status, u"root/item[2]");
    EXPECT_FALSE(m_doc.SelectJSONPointer(u"")) << "XML mode";
}

TEST_F(GridDocument, ClipboardTexts) {
    ASSERT_TRUE(Load(u"{\"o\": {\"a\": 1, \"b\": [2, 3], \"c\": null}}"));
    LGridBox* a = m_doc.LocateBoxByJSONPointer(u"/o/a");
    LGridBox* b = m_doc.LocateBoxByJSONPointer(u"/o/b");
    SelectOnly(a);
    m_grid.ExtendSelection(b);
    m_doc.Copy();
    EXPECT_EQ(U8(m_clipboard.m_text), "{\n\t\"a\": 1,\n\t\"b\": \n\t[\n\t\t2,\n\t\t3\n\t]\n}");
    m_doc.OnViewCommand(gridcmd::kCopyMinimizedJSON);
    EXPECT_EQ(U8(m_clipboard.m_text), "\"a\":1,\"b\":[2,3]");
    SelectOnly(m_doc.LocateBoxByJSONPointer(u"/o/b/0"));
    m_grid.ExtendSelection(m_doc.LocateBoxByJSONPointer(u"/o/b/1"));
    m_doc.OnViewCommand(gridcmd::kCopyMinimizedJSON);
    EXPECT_EQ(U8(m_clipboard.m_text), "2,3");
    m_doc.Copy();
    EXPECT_EQ(U8(m_clipboard.m_text), "[\n\t2,\n\t3\n]");
    // The top value is copied as its own text.
    SelectOnly(m_doc.LocateBoxByJSONPointer(u""));
    m_doc.Copy();
    EXPECT_EQ(U8(m_clipboard.m_text).substr(0, 8), "{\n\t\"o\": ");
    // Nothing selected: nothing copied.
    const int sets = m_clipboard.m_sets;
    m_grid.ClearSelection();
    m_doc.Copy();
    EXPECT_EQ(m_clipboard.m_sets, sets);
    // Cut, paste back, undo.
    SelectOnly(m_doc.LocateBoxByJSONPointer(u"/o/a"));
    m_doc.Cut();
    EXPECT_EQ(U8(m_clipboard.m_text), "{\n\t\"a\": 1\n}");
    EXPECT_EQ(m_doc.LocateBoxByJSONPointer(u"/o/a"), nullptr);
    SelectOnly(m_doc.LocateBoxByJSONPointer(u"/o/c"));
    m_grid.SetSelectionPosition(kGridMarkAfter);
    m_doc.Paste();
    EXPECT_NE(m_doc.LocateBoxByJSONPointer(u"/o/a"), nullptr);
    m_grid.Undo();
    m_grid.Undo();
    EXPECT_EQ(m_doc.LocateBoxByJSONPointer(u"/o/a"), a) << "undo brings the cut box back";

    ASSERT_TRUE(Load(u"<r><e k=\"v\">t</e></r>"));
    LGridBox* e = m_doc.LocateBoxByPath(u"r/e");
    SelectOnly(e->Children().front());
    m_doc.Copy();
    EXPECT_EQ(U8(m_clipboard.m_text), "<clipboard k=\"v\"/>");
    SelectOnly(e);
    m_doc.Copy();
    EXPECT_EQ(U8(m_clipboard.m_text), "<clipboard>\n\t<e k=\"v\">t</e>\n</clipboard>")
        << "an element written as content of the wrapper";
    m_grid.SetSelectionPosition(kGridMarkAfter);
    m_doc.Paste();
    EXPECT_EQ(U8(Write()), "<r>\n\t<e k=\"v\">t</e>\n\t<e k=\"v\">t</e>\n</r>");
    // Not XML: nothing is pasted.
    m_clipboard.SetText(u"<broken>");
    m_doc.Paste();
    EXPECT_EQ(U8(Write()), "<r>\n\t<e k=\"v\">t</e>\n\t<e k=\"v\">t</e>\n</r>");
}

TEST_F(GridDocument, CommandStatesByMode) {
    struct Case {
        int id;
        bool json;
        bool xmlWithElementSelected;
    };
    const Case cases[] = {
        {gridcmd::kInsertObject, true, false},        {gridcmd::kAppendArray, true, false},
        {gridcmd::kCopyMinimizedJSON, true, false},   {gridcmd::kAddXMLDeclaration, false, true},
        {gridcmd::kInsertElementBefore, false, true}, {gridcmd::kAppendChildElement, false, true},
        {gridcmd::kAppendChildValue, false, true},
    };
    ASSERT_TRUE(Load(u"{\"a\": 1}"));
    for (const Case& c : cases) {
        bool enabled = !c.json;
        EXPECT_TRUE(m_doc.OnUpdateViewCommand(c.id, enabled));
        EXPECT_EQ(enabled, c.json) << c.id;
    }
    ASSERT_TRUE(Load(u"<a><b/></a>"));
    SelectOnly(m_doc.LocateBoxByPath(u"a"));
    for (const Case& c : cases) {
        bool enabled = !c.xmlWithElementSelected;
        EXPECT_TRUE(m_doc.OnUpdateViewCommand(c.id, enabled));
        EXPECT_EQ(enabled, c.xmlWithElementSelected) << c.id;
    }
    bool enabled = false;
    EXPECT_FALSE(m_doc.OnUpdateViewCommand(33048, enabled));
    EXPECT_FALSE(m_doc.OnViewCommand(33101));
    // The declaration goes first, once, undoably.
    m_doc.OnViewCommand(gridcmd::kAddXMLDeclaration);
    EXPECT_EQ(U8(Write()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n\t<b/>\n</a>");
    m_doc.OnUpdateViewCommand(gridcmd::kAddXMLDeclaration, enabled);
    EXPECT_FALSE(enabled);
    m_grid.Undo();
    EXPECT_EQ(U8(Write()), "<a>\n\t<b/>\n</a>");
}

// XML insertions: an appended value starts as an attribute; an element's own text becomes a text
// child first; one undo takes the whole action back.
TEST_F(GridDocument, XMLInsertEditUndo) {
    ASSERT_TRUE(Load(u"<a>t</a>"));
    SelectOnly(m_doc.LocateBoxByPath(u"a"));
    EXPECT_TRUE(m_doc.OnViewCommand(gridcmd::kAppendChildValue));
    ASSERT_TRUE(m_grid.IsEditing());
    EXPECT_EQ(m_grid.GetEditPart(), kGridPartName);
    m_grid.Type(u"n1");
    m_grid.EndEdit(false);
    EXPECT_EQ(U8(Write()), "<a n1=\"\">t</a>");
    m_grid.Undo(); // the typed name
    m_grid.Undo(); // the whole append
    EXPECT_EQ(U8(Write()), "<a>t</a>");
    SelectOnly(m_doc.LocateBoxByPath(u"a"));
    EXPECT_TRUE(m_doc.OnViewCommand(gridcmd::kAppendChildElement));
    m_grid.Type(u"b");
    m_grid.EndEdit(false);
    EXPECT_EQ(U8(Write()), "<a>t<b/></a>") << "mixed content: no line breaks added";
    EXPECT_FALSE(m_doc.CanEdit(m_doc.LocateBoxByPath(u"a"), kGridPartValue)) << "an element with children";
    // A new element whose name edit ends untyped goes again.
    SelectOnly(m_doc.LocateBoxByPath(u"a/b"));
    EXPECT_TRUE(m_doc.OnViewCommand(gridcmd::kAppendChildElement));
    m_grid.EndEdit(false);
    EXPECT_TRUE(m_doc.LocateBoxByPath(u"a/b")->Children().empty());
    // An element without a name all the same (made without an edit) is written under a stand-in
    // name: well-formed, its content kept.
    LGridBox* nameless = m_grid.InsertNewBoxAt(m_doc.LocateBoxByPath(u"a/b"), 0, kGridBoxObject, false);
    ASSERT_NE(nameless, nullptr);
    ASSERT_EQ(nameless->GetName(), u"");
    ASSERT_NE(m_grid.InsertNewBoxAt(nameless, 0, kGridBoxValue, false), nullptr);
    nameless->Children().front()->GetData()->SetValueType(kXMLTypeText);
    nameless->Children().front()->GetData()->SetValue(u"v");
    EXPECT_EQ(U8(Write()), "<a>t<b><unnamed>v</unnamed></b></a>");
    EXPECT_EQ(XmllintErrors(Write()), "");
    m_grid.ClearSelection();
    EXPECT_FALSE(m_doc.OnViewCommand(gridcmd::kInsertElementBefore)) << "no selection";
}

// "Remove Whitespace from JSON" in the grid: the values of the selected boxes and all below
// them, as one undo step; a selection with nothing to trim leaves no undo entry and the document
// unmodified; a value being typed is trimmed with the rest. An XML grid is left alone.
TEST_F(GridDocument, TrimSelectedValuesIsOneUndoStep) {
    const std::u16string text =
        u"{\n\t\"o\": \n\t{\n\t\t\"a\": \" x \",\n\t\t\"l\": \n\t\t[\n\t\t\t\" 1  \"\n\t\t]\n\t},"
        u"\n\t\"b\": \" y\",\n\t\"n\": 5\n}";
    ASSERT_TRUE(Load(text));
    ASSERT_EQ(Write(), text);
    m_doc.TrimSelectedValues(); // nothing selected
    EXPECT_FALSE(m_grid.CanUndo());
    SelectOnly(m_doc.LocateBoxByJSONPointer(u"/o"));
    m_doc.TrimSelectedValues();
    EXPECT_EQ(U8(Write()),
              "{\n\t\"o\": \n\t{\n\t\t\"a\": \"x\",\n\t\t\"l\": \n\t\t[\n\t\t\t\"1\"\n\t\t]\n\t},"
              "\n\t\"b\": \" y\",\n\t\"n\": 5\n}")
        << "the selected member's values only";
    EXPECT_TRUE(m_grid.IsModified());
    m_grid.Undo();
    EXPECT_EQ(Write(), text) << "one undo takes the whole trim back";
    EXPECT_FALSE(m_grid.IsModified());
    EXPECT_FALSE(m_grid.CanUndo());

    // Nothing to trim there: no entry, still unmodified.
    SelectOnly(m_doc.LocateBoxByJSONPointer(u"/n"));
    m_doc.TrimSelectedValues();
    EXPECT_FALSE(m_grid.CanUndo());
    EXPECT_FALSE(m_grid.IsModified());

    // A value being typed goes in first, and is trimmed with the rest.
    LGridBox* b = m_doc.LocateBoxByJSONPointer(u"/b");
    ASSERT_TRUE(m_grid.BeginEdit(b, kGridPartValue));
    m_grid.Type(u"  typed\t");
    SelectOnly(b);
    ASSERT_TRUE(m_grid.IsEditing());
    m_doc.TrimSelectedValues();
    EXPECT_FALSE(m_grid.IsEditing());
    EXPECT_EQ(b->GetValue(), u"typed");

    // An XML grid's text and attribute values are character data: nothing is trimmed.
    ASSERT_TRUE(Load(u"<r a=\" x \"><t xml:space=\"preserve\"> y </t><u> z </u></r>"));
    const std::u16string xml = Write();
    SelectOnly(m_doc.LocateBoxByPath(u"r"));
    m_doc.TrimSelectedValues();
    EXPECT_EQ(Write(), xml);
    EXPECT_FALSE(m_grid.CanUndo());
}

TEST_F(GridDocument, EditRulesAndColours) {
    ASSERT_TRUE(Load(u"{\"n\": null, \"o\": {}}"));
    EXPECT_FALSE(m_doc.CanEdit(m_doc.LocateBoxByJSONPointer(u"/n"), kGridPartValue));
    EXPECT_TRUE(m_doc.CanEdit(m_doc.LocateBoxByJSONPointer(u"/n"), kGridPartType));
    EXPECT_FALSE(m_doc.CanEdit(m_doc.LocateBoxByJSONPointer(u"/o"), kGridPartType));
    std::uint32_t colour = 0;
    EXPECT_TRUE(m_doc.GetValueTypeColor(5, colour));
    EXPECT_EQ(colour, 0xF03C6Eu);
    ASSERT_TRUE(Load(u"<a><![CDATA[c]]>t<!--x--></a>"));
    for (LGridBox* box : m_doc.LocateBoxByPath(u"a")->Children()) {
        EXPECT_FALSE(m_doc.CanEdit(box, kGridPartName));
        EXPECT_FALSE(m_doc.ShowsNamePart(box->GetData()->GetValueType()));
    }
    EXPECT_TRUE(m_doc.GetValueTypeColor(8, colour));
    EXPECT_EQ(colour, 0x008200u);
    EXPECT_FALSE(m_doc.GetValueTypeColor(3, colour));
}

TEST_F(GridDocument, FindGoesInDocumentOrderWithoutWrapping) {
    ASSERT_TRUE(Load(u"{\"first\": \"xxabcxx ABC\", \"second\": {\"abc\": 1}}"));
    EXPECT_FALSE(m_doc.Find(u"", false, false, false));
    ASSERT_TRUE(m_doc.Find(u"ABC", false, false, false));
    EXPECT_EQ(m_grid.GetEditedBox(), m_doc.LocateBoxByJSONPointer(u"/first"));
    EXPECT_EQ(m_grid.GetEditPart(), kGridPartValue);
    EXPECT_EQ(m_grid.SelectionStart(), 2);
    ASSERT_TRUE(m_doc.Find(u"ABC", false, false, true));
    EXPECT_EQ(m_grid.SelectionStart(), 8) << "behind the first hit inside the open edit";
    ASSERT_TRUE(m_doc.Find(u"ABC", false, false, true));
    EXPECT_EQ(m_grid.GetEditedBox(), m_doc.LocateBoxByJSONPointer(u"/second/abc"));
    EXPECT_EQ(m_grid.GetEditPart(), kGridPartName);
    EXPECT_FALSE(m_doc.Find(u"ABC", false, false, true)) << "no wrap to the top";
    ASSERT_TRUE(m_doc.Find(u"ABC", true, false, false));
    EXPECT_EQ(m_grid.SelectionStart(), 8);
    // Replace the hit, then the next one is found.
    bool found = m_doc.ReplaceAndFindNext(u"abc", u"Z", false, false);
    EXPECT_TRUE(found);
    m_grid.EndEdit(false);
    EXPECT_EQ(m_doc.LocateBoxByJSONPointer(u"/first")->GetValue(), u"xxabcxx Z");
}

TEST_F(GridDocument, RefusesTextThatIsNeitherJSONNorXML) {
    ASSERT_TRUE(Load(u"{\"keep\": 1}"));
    EXPECT_FALSE(Load(u"<a><b></a>"));
    EXPECT_FALSE(m_error.empty());
    EXPECT_EQ(m_doc.GetMode(), LGridMode::JSON);
    EXPECT_EQ(U8(Write()), "{\n\t\"keep\": 1\n}") << "a refused load changes nothing";
    EXPECT_FALSE(Load(u"[1] [2]"));
}

TEST_F(GridDocument, SchemaNamesForTheSelectedMember) {
    bool ok = false;
    std::unique_ptr<LJSONNodeDoc> schema = ParseJSONToTree(
        uR"({"type": "object", "properties": {"zeta": {}, "alpha": {"type": "object", "properties": {"inner": {}, "b": {}}}}})",
        false, ok);
    ASSERT_TRUE(ok);
    m_host.m_schema = schema->GetChild(0);
    ASSERT_TRUE(Load(u"{\"alpha\": {\"b\": 1}, \"zeta\": 2}"));
    SelectOnly(m_doc.LocateBoxByJSONPointer(u"/zeta"));
    EXPECT_EQ(m_doc.SchemaPropertyNames(), (std::vector<std::u16string>{u"alpha", u"zeta"}));
    SelectOnly(m_doc.LocateBoxByJSONPointer(u"/alpha/b"));
    EXPECT_EQ(m_doc.SchemaPropertyNames(), (std::vector<std::u16string>{u"b", u"inner"}));
}

} // namespace
