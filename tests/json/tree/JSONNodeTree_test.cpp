/*
 * Exercises the node tree that ParseJSONToTree builds from JSON text: a document node holds one
 * top-level value, objects and arrays hold child nodes, and scalars keep their text as written.
 * The tests walk the tree with GetChild, FindChild and IndexOf, then check JSON Pointers both ways
 * with GetJSONPointerOfNode and ResolveJSONPointer, including the "#" form that climbs to the
 * document from any node. Later tests use the grid accessor interface the nodes implement (values,
 * names, type labels and change events) and ownership through Release, DetachChildren and the
 * deletion of a very deep tree.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"
#include "json/tree/JSONNodeTree.h"
#include "json/tree/LJSONNode.h"

namespace {

// When okOut is given, the caller gets the success flag and judges it; otherwise a failed parse is
// reported as a test failure showing the text in UTF-8. The tree is returned either way, because a
// failed parse can still leave a partial tree.
std::unique_ptr<LJSONNodeDoc> Parse(std::u16string_view text, bool strict = false, bool* okOut = nullptr) {
    bool ok = false;
    auto tree = ParseJSONToTree(text, strict, ok);
    if (okOut != nullptr) {
        *okOut = ok;
    } else {
        EXPECT_TRUE(ok) << qv::U8(text);
    }
    return tree;
}

// The marker is stored before the call, so a node whose GetValue leaves the string untouched reads
// back as "<unset>" rather than as an empty value; the containers in the table below do this.
std::u16string ValueOf(const LJSONNode* node) {
    std::u16string value = u"<unset>";
    node->GetValue(value);
    return value;
}

// Visits a node before its children, depth first, with one recursive call per level; it is used
// only on small trees.
void ForEachNode(LJSONNode* node, const std::function<void(LJSONNode*)>& visit) {
    visit(node);
    for (std::size_t i = 0; i < node->GetChildCount(); ++i) {
        ForEachNode(node->GetChild(i), visit);
    }
}

// One object holds every scalar kind, nested containers, escaped quotes and an empty member name;
// each node's kind, value type, name, value, parent and index are checked.
TEST(JSONNodeTree, BuildsKindsNamesAndValues) {
    auto tree =
        Parse(uR"({"list": [1, 2.5e1, "s\"q", true, false, null, {"o": 1}, [3]], "q\"": "", "x": {"": 0}})");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetNodeKind(), kJSONNodeDocument);
    ASSERT_EQ(tree->GetChildCount(), 1u);
    LJSONNode* top = tree->GetChild(0);
    EXPECT_EQ(top->GetNodeKind(), kJSONNodeObject);
    EXPECT_EQ(top->Name(), u"");
    EXPECT_EQ(top->GetParent(), tree.get());

    LJSONNode* list = top->FindChild(u"list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetNodeKind(), kJSONNodeArray);
    ASSERT_EQ(list->GetChildCount(), 8u);
    // Scalar items carry the array's name; container items have none.
    struct Item {
        int kind;
        int type;
        const char16_t* name;
        const char16_t* value;
    };
    const Item items[] = {
        {kJSONNodeValue, kJSONValueInteger, u"list", u"1"},
        {kJSONNodeValue, kJSONValueDouble, u"list", u"2.5e1"},
        {kJSONNodeValue, kJSONValueString, u"list", u"s\\\"q"}, // escapes as written
        {kJSONNodeValue, kJSONValueBoolean, u"list", u"true"},
        {kJSONNodeValue, kJSONValueBoolean, u"list", u"false"},
        {kJSONNodeValue, kJSONValueNull, u"list", u"null"},
        {kJSONNodeObject, kJSONValueNone, u"", u"<unset>"},
        {kJSONNodeArray, kJSONValueNone, u"", u"<unset>"},
    };
    // IndexOf must report each child's own position, so index and child order agree for all eight
    // items.
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        LJSONNode* n = list->GetChild(i);
        EXPECT_EQ(n->GetNodeKind(), items[i].kind);
        EXPECT_EQ(n->GetValueType(), items[i].type);
        EXPECT_EQ(n->Name(), items[i].name);
        EXPECT_EQ(ValueOf(n), items[i].value);
        EXPECT_EQ(n->GetParent(), list);
        EXPECT_EQ(list->IndexOf(n), static_cast<int>(i));
    }
    EXPECT_EQ(list->GetChild(7)->GetChild(0)->Name(), u""); // item of an unnamed array
    // Index 8 is one past the eight items; GetChild returns null there instead of failing.
    EXPECT_EQ(list->GetChild(8), nullptr);

    // A name ending in an escaped quote keeps it; an empty member name stays empty.
    ASSERT_NE(top->FindChild(u"q\\\""), nullptr);
    EXPECT_EQ(ValueOf(top->FindChild(u"q\\\"")), u"");
    LJSONNode* x = top->FindChild(u"x");
    ASSERT_EQ(x->GetChildCount(), 1u);
    EXPECT_EQ(x->GetChild(0)->Name(), u"");
    EXPECT_EQ(top->FindChild(u"missing"), nullptr);
    // IndexOf looks only at direct children, so a grandchild of top gives -1.
    EXPECT_EQ(top->IndexOf(list->GetChild(0)), -1);
}

// Whether the top-level value is an array or a bare string, the document node still gets exactly
// one child. Items of an unnamed array stay unnamed.
TEST(JSONNodeTree, TopLevelValues) {
    auto tree = Parse(u"[1, 2]");
    ASSERT_EQ(tree->GetChildCount(), 1u);
    LJSONNode* array = tree->GetChild(0);
    EXPECT_EQ(array->GetNodeKind(), kJSONNodeArray);
    EXPECT_EQ(array->Name(), u"");
    ASSERT_EQ(array->GetChildCount(), 2u);
    EXPECT_EQ(array->GetChild(1)->Name(), u"");
    EXPECT_EQ(array->GetChild(1)->GetValueType(), kJSONValueInteger);

    tree = Parse(u" \"only\" ");
    ASSERT_EQ(tree->GetChildCount(), 1u);
    EXPECT_EQ(ValueOf(tree->GetChild(0)), u"only");
}

// After a syntax error the flag turns false, but the parser still returns the tree of the prefix
// it read, so pointers into that prefix resolve.
TEST(JSONNodeTree, ErrorsAndStrictNumbers) {
    bool ok = true;
    auto tree = Parse(uR"({"a": [1, }, "b": 2})", false, &ok);
    EXPECT_FALSE(ok);
    ASSERT_NE(tree, nullptr); // what was recognised
    ASSERT_NE(ResolveJSONPointer(tree.get(), u"/a/0"), nullptr);

    // A character that the lexer drops fails the build, though the tree looks complete.
    ok = true;
    tree = Parse(u"[1 @, 2]", false, &ok);
    EXPECT_FALSE(ok);
    ASSERT_NE(tree, nullptr);
    // Both numbers still land in the array; only the flag reports the dropped character.
    EXPECT_EQ(tree->GetChild(0)->GetChildCount(), 2u);

    ok = true;
    // The strict flag decides leading zeros: [01] fails strict parsing and passes lax parsing,
    // which keeps the text 01 unchanged.
    tree = Parse(u"[01]", true, &ok);
    EXPECT_FALSE(ok);
    tree = Parse(u"[01]", false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ValueOf(tree->GetChild(0)->GetChild(0)), u"01");

    ok = true;
    // A default-constructed view has a null data pointer, and the parser returns no tree for it.
    tree = ParseJSONToTree(std::u16string_view(), false, ok);
    EXPECT_EQ(tree, nullptr);
    EXPECT_TRUE(ok); // a null text leaves ok alone
}

// Pointer segments escape "/" as ~1 and "~" as ~0, as in RFC 6901. An empty segment names an empty
// member, and "#", a quote and a digit-only name pass unescaped.
TEST(JSONNodeTree, PointersBothWays) {
    auto tree = Parse(uR"({"a": [10, {"b": [true]}], "x/y": {"~": 1, "": {"": 2}}, "0": "zero",
                         "e\u0041": 3, "q\"": [[4]], "#": {"#": 5}})");
    LJSONNode* doc = tree.get();
    struct Known {
        const char16_t* pointer;
        const char16_t* value;
    };
    const Known known[] = {
        {u"/a/0", u"10"}, {u"/a/1/b/0", u"true"}, {u"/x~1y/~0", u"1"}, {u"/x~1y//", u"2"},
        {u"/0", u"zero"}, {u"/eA", u"3"},         {u"/q\"/0/0", u"4"}, {u"/#/#", u"5"},
    };
    for (const Known& k : known) {
        SCOPED_TRACE(qv::U8(k.pointer));
        LJSONNode* n = ResolveJSONPointer(doc, k.pointer);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(ValueOf(n), k.value);
        std::u16string back;
        GetJSONPointerOfNode(n, back);
        EXPECT_EQ(back, k.pointer);
    }

    // Every node's pointer leads back to it, from the document and, with "#", from any node.
    std::vector<LJSONNode*> nodes;
    // The inner loop resolves every pointer from every node, which grows with the square of the
    // node count; that stays small here.
    ForEachNode(doc, [&](LJSONNode* n) { nodes.push_back(n); });
    for (LJSONNode* n : nodes) {
        if (n == doc) {
            continue;
        }
        std::u16string pointer;
        GetJSONPointerOfNode(n, pointer);
        SCOPED_TRACE(qv::U8(pointer));
        EXPECT_EQ(ResolveJSONPointer(doc, pointer), n);
        for (LJSONNode* from : nodes) {
            ASSERT_EQ(ResolveJSONPointer(from, u"#" + pointer), n);
        }
    }

    // The empty pointer names the whole value, which is the document's single child and not the
    // document node.
    EXPECT_EQ(ResolveJSONPointer(doc, u""), doc->GetChild(0));
    EXPECT_EQ(ResolveJSONPointer(doc, u"/a/x"), nullptr); // not an index of an array
    EXPECT_EQ(ResolveJSONPointer(doc, u"/a/2"), nullptr); // past the end
    EXPECT_EQ(ResolveJSONPointer(doc, u"/nope"), nullptr);
    EXPECT_EQ(ResolveJSONPointer(nullptr, u"/a"), nullptr);
    // A null view is not the same as the empty pointer above: it resolves to nothing.
    EXPECT_EQ(ResolveJSONPointer(doc, std::u16string_view()), nullptr);

    // "#" needs a document with exactly one top-level value.
    auto lone = LJSONNode::CreateNode(kJSONNodeObject);
    // A lone object has no document above it, so the "#" form cannot start anywhere.
    EXPECT_EQ(ResolveJSONPointer(lone.get(), u"#/a"), nullptr);
}

// A name given twice names its last member, as the schema validator judges it: the pointer of
// an earlier member leads there too.
TEST(JSONNodeTree, ADuplicateNameNamesItsLastMember) {
    auto tree = Parse(uR"({"a": {"d": [1]}, "b": 2, "\u0061": {"e": 3}})");
    LJSONNode* doc = tree.get();
    LJSONNode* top = doc->GetChild(0);
    LJSONNode* first = top->GetChild(0);
    LJSONNode* last = top->GetChild(2);
    EXPECT_EQ(ResolveJSONPointer(doc, u"/a"), last);
    EXPECT_EQ(ResolveJSONPointer(first, u"#/a/e"), last->GetChild(0));
    // Member d exists only in the first a, which the pointer never reaches, so /a/d resolves to
    // nothing.
    EXPECT_EQ(ResolveJSONPointer(doc, u"/a/d"), nullptr);
    std::u16string pointer;
    // The first member's own pointer is /a, and /a resolves to the last member, so this round trip
    // does not come back to first.
    GetJSONPointerOfNode(first, pointer);
    EXPECT_EQ(pointer, u"/a");
    EXPECT_EQ(ResolveJSONPointer(doc, pointer), last);
    // FindChild keeps its own rule: the first child of that name as written.
    EXPECT_EQ(top->FindChild(u"a"), first);
}

// Counts change notifications, so the test can see when SetValue notifies the attached events.
class CountingBox : public LGridBoxDataAccessorEvents {
public:
    void OnAccessorChanged() override { ++changes; }
    int changes = 0;
};

TEST(JSONNodeTree, AccessorSlots) {
    auto tree = Parse(uR"({"v": 1, "o": {}})");
    LJSON_XMLGridBoxDataAccessorInterface* value = tree->GetChild(0)->FindChild(u"v");
    LJSON_XMLGridBoxDataAccessorInterface* object = tree->GetChild(0)->FindChild(u"o");
    CountingBox box;

    EXPECT_EQ(value->GetAccessorKind(), 0);
    EXPECT_EQ(object->GetAccessorKind(), 0);
    EXPECT_EQ(value->GetNodeKind(), kJSONNodeValue);
    EXPECT_TRUE(value->HasValue());
    EXPECT_FALSE(object->HasValue());

    value->AttachEvents(&box);
    value->SetValue(u"2");
    std::u16string text;
    value->GetValue(text);
    EXPECT_EQ(text, u"2");
    EXPECT_EQ(box.changes, 1);
    // SetValue with null stores an empty value, and it still counts as a change.
    value->SetValue(nullptr);
    value->GetValue(text);
    EXPECT_EQ(text, u"");
    EXPECT_EQ(box.changes, 2);
    value->DetachEvents(nullptr); // forgets the box whatever the argument
    value->SetValue(u"3");
    EXPECT_EQ(box.changes, 2);

    object->AttachEvents(&box);
    // A container drops SetValue without notifying, and GetValue leaves the caller's string as it
    // was.
    object->SetValue(u"ignored");
    text = u"kept";
    object->GetValue(text);
    EXPECT_EQ(text, u"kept");
    EXPECT_EQ(box.changes, 2);

    value->SetName(u"w");
    EXPECT_EQ(value->GetName(), u"w");
    value->SetName(nullptr);
    EXPECT_EQ(value->GetName(), u"");

    // Type 7 is kept, while 9 reads back as 0.
    value->SetValueType(7);
    EXPECT_EQ(value->GetValueType(), 7);
    value->SetValueType(9);
    EXPECT_EQ(value->GetValueType(), 0);
    // Label for each type number from 0 to 7: types 2 and 3 share "#", and types 0, 6 and 7 have
    // an empty label.
    const char16_t* labels[] = {u"", u"T", u"#", u"#", u"B", u"0", u"", u""};
    for (int type = 0; type < 8; ++type) {
        value->SetValueType(type);
        EXPECT_EQ(std::u16string(value->GetValueTypeLabel()), labels[type]) << type;
    }
    EXPECT_EQ(value->GetValueTypeCount(), 4);
    // Indices 0 to 3 map to types 1, 2, 4 and 5, and indices -1 and 4 give type 0 and an empty
    // label. Type 3 has no index, and index 2 gives type 4, which the step below shows is
    // kJSONValueBoolean.
    const int fromIndex[] = {0, 1, 2, 4, 5, 0};
    const char16_t* labelAt[] = {u"", u"T", u"#", u"B", u"0", u""};
    for (int i = -1; i <= 4; ++i) {
        EXPECT_EQ(value->ValueTypeFromIndex(i), fromIndex[i + 1]) << i;
        EXPECT_EQ(std::u16string(value->GetValueTypeLabelAt(i)), labelAt[i + 1]) << i;
    }
    value->SetValueTypeFromIndex(2);
    EXPECT_EQ(value->GetValueType(), kJSONValueBoolean);

    // Release deletes a node and its subtree (the sanitizer build checks that nothing leaks).
    auto detached = LJSONNode::CreateNode(kJSONNodeArray);
    detached->AddChild(LJSONNode::CreateNode(kJSONNodeValue));
    // AddChild ignores null, so the array keeps its one child.
    detached->AddChild(nullptr);
    EXPECT_EQ(detached->GetChildCount(), 1u);
    // release() gives up the unique_ptr's ownership, so ReleaseAccessor deletes the node only
    // once; a null pointer is accepted too.
    ReleaseAccessor(detached.release());
    ReleaseAccessor(nullptr);
}

// CreateNode makes only kinds 1 to 4, each with value type 0 and no parent; kinds 0 and 5 give
// null.
TEST(JSONNodeTree, CreateAndDetach) {
    const int kinds[] = {0, 1, 2, 3, 4, 5};
    for (int kind : kinds) {
        auto node = LJSONNode::CreateNode(kind);
        if (kind >= 1 && kind <= 4) {
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->GetNodeKind(), kind);
            EXPECT_EQ(node->GetValueType(), 0);
            EXPECT_EQ(node->GetParent(), nullptr);
        } else {
            EXPECT_EQ(node, nullptr);
        }
    }
    auto doc = std::make_unique<LJSONNodeDoc>();
    doc->SetPath(u"/tmp/a.json");
    EXPECT_EQ(doc->GetPath(), u"/tmp/a.json");
    // A null path clears it to empty.
    doc->SetPath(nullptr);
    EXPECT_EQ(doc->GetPath(), u"");

    // The grid takes children over: detaching leaves them alive, unowned and without parent.
    auto tree = Parse(u"[1, [2]]");
    LJSONNode* array = tree->GetChild(0);
    std::vector<LJSONNode*> taken{array->GetChild(0), array->GetChild(1)};
    // Once detached, each former child must be released by whoever now holds it, here with Release
    // in the loop below.
    array->DetachChildren();
    EXPECT_EQ(array->GetChildCount(), 0u);
    EXPECT_EQ(ValueOf(taken[0]), u"1");
    for (LJSONNode* n : taken) {
        EXPECT_EQ(n->GetParent(), nullptr);
        n->Release();
    }

    // A very deep tree is deleted without deep recursion.
    auto deep = LJSONNode::CreateNode(kJSONNodeArray);
    LJSONNode* at = deep.get();
    for (int i = 0; i < 200000; ++i) {
        auto child = LJSONNode::CreateNode(kJSONNodeArray);
        LJSONNode* next = child.get();
        child->SetParent(at);
        at->AddChild(std::move(child));
        at = next;
    }
    deep.reset();
}

} // namespace
