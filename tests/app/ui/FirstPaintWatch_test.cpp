// The watch that lets the main window's first paint go before the Java VM's start.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "app/ui/LFirstPaintWatch.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

class FirstPaintWatch : public GuiTest {};

TEST_F(FirstPaintWatch, CallsBackOnceAtTheIdleTimeAfterTheWindowWasFirstPainted) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "first paint");
    auto* panel = new wxPanel(frame);
    int paints = 0, calls = 0, paintsWhenCalled = -1;
    panel->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    // Its time-out for a window never painted (the next test) lies past anything a busy machine
    // may take here.
    LFirstPaintWatch watch(
        frame,
        [&] {
            ++calls;
            paintsWhenCalled = paints;
        },
        kHangBound);
    // Idle times come and go, but nothing was painted.
    Pump(300ms);
    EXPECT_EQ(calls, 0);
    // Another window's paint is not this one's.
    auto* other = new wxFrame(nullptr, wxID_ANY, "another window");
    other->Show();
    Pump(300ms);
    EXPECT_EQ(calls, 0);

    frame->Show();
    ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
    EXPECT_GE(paintsWhenCalled, 1);
    EXPECT_TRUE(watch.HasFired());
    panel->Refresh();
    EXPECT_TRUE(RunUntil([&] { return paints > paintsWhenCalled; }));
    EXPECT_EQ(calls, 1);
    other->Destroy();
    frame->Destroy();
}

TEST_F(FirstPaintWatch, AWindowNeverPaintedGetsTheCallAfterTheTimeOut) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "never shown");
    int calls = 0;
    const auto begun = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration after{};
    LFirstPaintWatch watch(
        frame,
        [&] {
            ++calls;
            after = std::chrono::steady_clock::now() - begun;
        },
        400ms);
    ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
    EXPECT_GE(after, 400ms);
    Pump(200ms);
    EXPECT_EQ(calls, 1);
    frame->Destroy();
}

// Gone before the window was drawn (the window closed early): nothing is called later.
TEST_F(FirstPaintWatch, AWatchThatIsGoneCallsNothing) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "closed early");
    int calls = 0;
    {
        LFirstPaintWatch watch(
            frame, [&] { ++calls; }, 100ms);
        frame->Show();
    }
    Pump(400ms);
    EXPECT_EQ(calls, 0);
    frame->Destroy();
}

} // namespace
