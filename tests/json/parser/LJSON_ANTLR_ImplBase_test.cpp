/*
 * Tests the frame stack of LJSON_ANTLR_ImplBase: how a pending member name becomes a frame's name,
 * how CurrentPointer builds a JSON Pointer from the frames, and how WriteIndent writes tabs to an
 * optional output buffer. Base exposes the last frame's array index, so a test can set array
 * positions directly instead of parsing a document.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/parser/LJSON_ANTLR_ImplBase.h"

namespace {

class Base : public LJSON_ANTLR_ImplBase {
public:
    explicit Base(LMemChunkBuffer* output = nullptr) : LJSON_ANTLR_ImplBase(output) {}
    // Writes the index of the last frame. The stack must not be empty, since back() on an empty
    // vector is undefined.
    void SetIndex(std::int32_t index) { m_stack.back().index = index; }
};

// Only its address matters. Passing it as CurrentPointer's second argument adds the pending name
// as the final step, as the /a/b against /a expectations below show.
const int kMarker = 0;

TEST(LJSON_ANTLR_ImplBase, FrameNames) {
    Base base;
    base.PushArrayFrame();
    EXPECT_EQ(base.Stack().back().name, u"array_element");
    base.PopFrame();

    base.SetPendingName(u"rows");
    base.PushArrayFrame();
    EXPECT_TRUE(base.PendingName().empty());
    // With no pending name left, the object frame pushed inside the array frame is named "rows" as
    // well.
    base.PushObjectFrame();
    EXPECT_EQ(base.Stack().back().name, u"rows");

    std::u16string name;
    // With no pending name, TakeValueName yields the name of the current frame. A pending name
    // takes priority and is cleared once taken.
    base.TakeValueName(name);
    EXPECT_EQ(name, u"rows");
    base.SetPendingName(u"x");
    base.TakeValueName(name);
    EXPECT_EQ(name, u"x");
    EXPECT_TRUE(base.PendingName().empty());

    base.PopFrame();
    base.PopFrame();
    base.PopFrame(); // nothing left: no effect
    base.TakeValueName(name);
    // With the stack empty and no pending name, the value name comes out empty.
    EXPECT_EQ(name, u"");
}

TEST(LJSON_ANTLR_ImplBase, CurrentPointer) {
    Base base;
    EXPECT_EQ(base.CurrentPointer(nullptr, nullptr), u"");

    base.PushObjectFrame();
    EXPECT_EQ(base.CurrentPointer(nullptr, nullptr), u"");
    base.SetPendingName(u"x");
    EXPECT_EQ(base.CurrentPointer(nullptr, &kMarker), u"/x");
    std::u16string member = u"m";
    // A member name passed directly replaces the pending name as the final step.
    EXPECT_EQ(base.CurrentPointer(&member, &kMarker), u"/m");

    // /a/b: the value of b in the object that is the value of a.
    base.SetPendingName(u"a");
    base.PushObjectFrame();
    base.SetPendingName(u"b");
    EXPECT_EQ(base.CurrentPointer(nullptr, &kMarker), u"/a/b");
    // Without the marker only the frames contribute steps, so the pending "b" is left out.
    EXPECT_EQ(base.CurrentPointer(nullptr, nullptr), u"/a");
    base.PopFrame();

    // /a/1 and /a/0/b.
    base.SetPendingName(u"a");
    base.PushArrayFrame();
    base.SetIndex(1);
    EXPECT_EQ(base.CurrentPointer(nullptr, &kMarker), u"/a/1");
    base.SetIndex(0);
    base.PushObjectFrame();
    base.SetPendingName(u"b");
    EXPECT_EQ(base.CurrentPointer(nullptr, &kMarker), u"/a/0/b");
}

TEST(LJSON_ANTLR_ImplBase, PointerOfTopLevelArrayItem) {
    Base base;
    base.PushArrayFrame();
    base.SetIndex(2);
    EXPECT_EQ(base.CurrentPointer(nullptr, &kMarker), u"/2");
    // After an array step no name is appended.
    std::u16string member = u"m";
    EXPECT_EQ(base.CurrentPointer(&member, nullptr), u"/2");
}

TEST(LJSON_ANTLR_ImplBase, PointerStepsAreEscaped) {
    Base base;
    base.PushObjectFrame();
    base.SetPendingName(u"a/b");
    base.PushObjectFrame();
    base.SetPendingName(u"~c");
    // Within a step, "/" becomes "~1" and "~" becomes "~0", as in RFC 6901, so "a/b" and "~c" give
    // "/a~1b/~0c".
    EXPECT_EQ(base.CurrentPointer(nullptr, &kMarker), u"/a~1b/~0c");
}

TEST(LJSON_ANTLR_ImplBase, ArrayUnderEmptyNameIsNoStep) {
    Base base;
    base.PushObjectFrame();
    base.PushArrayFrame(); // the member name is empty
    base.SetIndex(0);
    EXPECT_EQ(base.Stack().back().name, u"array_element");
    // The object frame contributes an empty step, so the pointer is "/" + "" + "/0", which puts
    // two slashes in a row.
    EXPECT_EQ(base.CurrentPointer(nullptr, &kMarker), u"//0");
}

TEST(LJSON_ANTLR_ImplBase, WriteIndent) {
    LMemChunkBuffer buffer;
    Base base(&buffer);
    base.WriteIndent(3);
    base.WriteIndent(0);
    base.WriteIndent(-2);
    std::u16string text;
    ASSERT_TRUE(buffer.GetText(text, false));
    // Three tabs in all: a positive count writes that many, while 0 and -2 write nothing.
    EXPECT_EQ(text, u"\t\t\t");
    Base none;
    none.WriteIndent(2); // no buffer: nothing to write to
}

} // namespace
