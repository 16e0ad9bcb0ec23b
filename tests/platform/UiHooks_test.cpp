/*
 * Checks the console UI hooks and the process-wide hooks switch. The first test writes messages
 * and questions to a temporary file and compares the exact text read back. It also checks that
 * both file dialogs report a cancel and leave the path alone. The second test shows that
 * GetUiHooks serves the console hooks until a FakeUiHooks lives, routes every call to the fake
 * while it does, and serves the console again after it is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/ConsoleUiHooks.h"
#include "platform/UiHooks.h"
#include "tests/support/FakeUiHooks.h"

namespace {

std::string Written(std::FILE* f) {
    // The hooks left the position at the end of what they wrote, so the stream is rewound before
    // it is read back whole.
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

TEST(ConsoleUiHooks, MessagesGoToTheStreamAndQuestionsGetTheirDefault) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    qv::ConsoleUiHooks hooks(out);
    hooks.ShowMessage(u"Disk \u00fcberf\u00fcllt", u"Save", qv::MessageKind::Error);
    hooks.ShowMessage(u"Moved aside", u"Settings", qv::MessageKind::Warning);
    hooks.ShowMessage(u"Done", u"", qv::MessageKind::Information);
    EXPECT_TRUE(hooks.AskYesNo(u"Overwrite?", u"Save", true));
    EXPECT_FALSE(hooks.AskYesNo(u"Delete?", u"", false));
    // The format: a caption and colon only when the caption is non-empty ("Done" has none), an
    // "error:" or "warning:" label but none for information, and a question answered with its
    // default, shown in brackets.
    EXPECT_EQ(Written(out), "Save: error: Disk \xc3\xbc"
                            "berf\xc3\xbcllt\nSettings: warning: Moved aside\nDone\n"
                            "Save: Overwrite? [yes]\nDelete? [no]\n");

    std::u16string path = u"/proposed.xml";
    qv::FileDialogRequest request;
    EXPECT_FALSE(hooks.ShowOpenFileDialog(request, path));
    EXPECT_FALSE(hooks.ShowSaveFileDialog(request, path));
    // A refused dialog must leave the proposed path as it was.
    EXPECT_EQ(path, u"/proposed.xml");
    std::fclose(out);
}

TEST(UiHooks, TheConsoleServesUntilOtherHooksAreInstalled) {
    EXPECT_NE(dynamic_cast<qv::ConsoleUiHooks*>(&qv::GetUiHooks()), nullptr);
    {
        qv::test::FakeUiHooks fake;
        EXPECT_EQ(&qv::GetUiHooks(), &fake);
        fake.answers = {false};
        EXPECT_FALSE(qv::GetUiHooks().AskYesNo(u"q", u"c", true));
        EXPECT_TRUE(qv::GetUiHooks().AskYesNo(u"q", u"c", true)); // script used up: the default
        {
            // WaitCursor begins the wait cursor when made and ends it when destroyed, as the depth
            // of 1 and then 0 shows.
            qv::WaitCursor wait;
            EXPECT_EQ(fake.waitDepth, 1);
        }
        EXPECT_EQ(fake.waitDepth, 0);
        // Both questions are recorded, the one with a scripted answer and the one that fell back
        // to its default.
        EXPECT_EQ(fake.questions.size(), 2u);
    }
    EXPECT_NE(dynamic_cast<qv::ConsoleUiHooks*>(&qv::GetUiHooks()), nullptr);
}

} // namespace
