// "Customize toolbars" without a window: the toolbars' buttons and layouts from the command
// table, layouts read back from the settings made sound, and the dialog's edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/core/AppCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/core/EditorViewCommands.h"
#include "app/core/ExplorerCommandIds.h"
#include "app/core/ToolbarLayout.h"
#include "platform/Utf.h"

namespace {

constexpr int S = kToolbarSeparator;
constexpr LToolbar kMain = LToolbar::Main;

TEST(ToolbarLayout, TheTablesButtonsAndLayout) {
    const LToolbarLayout main = DefaultToolbarLayout(kMain);
    // New, Open, Save first; the rows' separators between the groups; Give Feedback last.
    ASSERT_GE(main.size(), 4u);
    EXPECT_EQ(main[0], cmd::kFileNew);
    EXPECT_EQ(main.back(), cmd::kGiveFeedback);
    EXPECT_NE(main.front(), S);
    EXPECT_EQ(main[main.size() - 2], S) << "Give Feedback stands apart";
    std::vector<int> buttons;
    for (int id : main)
        if (id != S)
            buttons.push_back(id);
    EXPECT_EQ(buttons, ToolbarCommands(kMain));
    EXPECT_EQ(DefaultToolbarLayout(LToolbar::Certificates), (LToolbarLayout{cmd::kCertificateSettings}));
    EXPECT_TRUE(ToolbarCommands(LToolbar::None).empty());
}

TEST(ToolbarLayout, StoredLayoutsAreMadeSound) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> stored;
        LToolbarLayout expected;
    };
    const Case cases[] = {
        {"never customised", {}, DefaultToolbarLayout(kMain)},
        {"another format", {2, cmd::kFileOpen}, DefaultToolbarLayout(kMain)},
        {"no button at all", {1}, {}},
        {"order kept", {1, cmd::kFileSave, S, cmd::kFileNew}, {cmd::kFileSave, S, cmd::kFileNew}},
        {"unknown and foreign commands go",
         {1, 4242, cmd::kFileOpen, cmd::kCertificateSettings},
         {cmd::kFileOpen}},
        {"repeats go", {1, cmd::kFileOpen, cmd::kFileOpen, cmd::kFileNew}, {cmd::kFileOpen, cmd::kFileNew}},
        {"menu commands stay",
         {1, cmd::kFileOpen, cmd::kValidate, S, cmd::kAppAbout},
         {cmd::kFileOpen, cmd::kValidate, S, cmd::kAppAbout}},
        {"separators neither at the ends nor doubled",
         {1, S, cmd::kFileOpen, S, S, cmd::kFileNew, S},
         {cmd::kFileOpen, S, cmd::kFileNew}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolbarLayoutFromStore(kMain, c.stored), c.expected) << c.what;
    // The table's layout is kept as nothing; any other with its format number, read back as it was.
    EXPECT_TRUE(ToolbarLayoutToStore(kMain, DefaultToolbarLayout(kMain)).empty());
    const LToolbarLayout mine{cmd::kFileSave, S, cmd::kSwitchToJSONSchemaView};
    EXPECT_EQ(ToolbarLayoutToStore(kMain, mine),
              (std::vector<std::int32_t>{1, cmd::kFileSave, S, cmd::kSwitchToJSONSchemaView}));
    EXPECT_EQ(ToolbarLayoutFromStore(kMain, ToolbarLayoutToStore(kMain, mine)), mine);
    EXPECT_EQ(ToolbarLayoutFromStore(kMain, ToolbarLayoutToStore(kMain, {})), LToolbarLayout{});
}

TEST(ToolbarLayout, TheDialogsEdits) {
    LToolbarCustomization model({cmd::kFileNew, cmd::kFileOpen, S, cmd::kFileSave}, {});
    EXPECT_TRUE(model.Layout(LToolbar::Certificates).empty());
    const std::vector<int> hidden = model.Hidden(kMain);
    EXPECT_EQ(hidden.size(), ToolbarChoices(kMain).size() - 3);
    EXPECT_FALSE(model.Show(kMain, cmd::kFileOpen, 0)) << "already shown";
    EXPECT_FALSE(model.Show(kMain, cmd::kCertificateSettings, 0)) << "another toolbar's";

    EXPECT_TRUE(model.Show(kMain, cmd::kGiveFeedback, 1));
    EXPECT_EQ(model.Layout(kMain),
              (LToolbarLayout{cmd::kFileNew, cmd::kGiveFeedback, cmd::kFileOpen, S, cmd::kFileSave}));
    EXPECT_TRUE(model.Show(kMain, cmd::kEditCopy, 99)); // past the end: at the end
    EXPECT_EQ(model.Layout(kMain).back(), cmd::kEditCopy);

    EXPECT_TRUE(model.Move(kMain, 0, 1));
    EXPECT_EQ(model.Layout(kMain)[1], cmd::kFileNew);
    EXPECT_FALSE(model.Move(kMain, 0, -1)) << "nothing above the first";
    EXPECT_FALSE(model.Move(kMain, 5, 1)) << "nothing below the last";
    EXPECT_FALSE(model.AddSeparator(kMain, 0)) << "not first";
    EXPECT_FALSE(model.AddSeparator(kMain, 3)) << "not beside one";
    EXPECT_FALSE(model.AddSeparator(kMain, 99)) << "not last";
    EXPECT_TRUE(model.AddSeparator(kMain, 1));
    EXPECT_EQ(model.Layout(kMain), (LToolbarLayout{cmd::kGiveFeedback, S, cmd::kFileNew, cmd::kFileOpen, S,
                                                   cmd::kFileSave, cmd::kEditCopy}));
    EXPECT_FALSE(model.Move(kMain, 0, 1)) << "the separator would stand first";

    // Taking Open away leaves one separator between New and Save; taking the first button away
    // takes the separator after it along.
    EXPECT_TRUE(model.Remove(kMain, 3));
    EXPECT_TRUE(model.Remove(kMain, 0));
    EXPECT_EQ(model.Layout(kMain), (LToolbarLayout{cmd::kFileNew, S, cmd::kFileSave, cmd::kEditCopy}));
    EXPECT_FALSE(model.Remove(kMain, 4));
    EXPECT_FALSE(model.IsDefault(kMain));
    model.Reset(kMain);
    EXPECT_TRUE(model.IsDefault(kMain));
    // Every own button is back; what stays offered is the menu commands.
    const std::vector<int> choices = ToolbarChoices(kMain);
    EXPECT_EQ(model.Hidden(kMain),
              std::vector<int>(choices.begin() + static_cast<std::ptrdiff_t>(ToolbarCommands(kMain).size()),
                               choices.end()));

    // A menu command goes on either toolbar and off again.
    EXPECT_TRUE(model.Show(kMain, cmd::kValidate, 0));
    EXPECT_EQ(model.Layout(kMain).front(), cmd::kValidate);
    EXPECT_TRUE(model.Show(LToolbar::Certificates, cmd::kFileOpen, 0));
    EXPECT_EQ(model.Layout(LToolbar::Certificates).front(), cmd::kFileOpen);
    EXPECT_TRUE(model.Remove(kMain, 0));
    EXPECT_TRUE(model.IsDefault(kMain));
}

// Besides its own buttons a toolbar offers every menu command once, menu by menu in the menu
// bar's order, but not the placeholder that stands for the tools; the lists name a menu command
// by its place in the menus.
TEST(ToolbarLayout, MenuCommandsAreOfferedToo) {
    for (const LToolbar which : kCustomizableToolbars) {
        const std::vector<int> own = ToolbarCommands(which);
        const std::vector<int> choices = ToolbarChoices(which);
        ASSERT_GE(choices.size(), own.size());
        EXPECT_TRUE(std::equal(own.begin(), own.end(), choices.begin())) << "own buttons first";
        std::vector<int> sorted = choices;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each once";
        for (const LCommandInfo& info : GetCommandTable()) {
            const bool offered = std::find(choices.begin(), choices.end(), info.id) != choices.end();
            EXPECT_EQ(offered, (info.menu != LMenu::None && info.id != cmd::kRunToolPlaceholder) ||
                                   info.toolbar == which)
                << info.id;
        }
        const auto place = [&](int id) {
            return std::find(choices.begin(), choices.end(), id) - choices.begin();
        };
        EXPECT_LT(place(cmd::kFileClose), place(cmd::kValidate)) << "File before XML";
        EXPECT_LT(place(cmd::kValidate), place(cmd::kAppAbout)) << "XML before Help";
    }
    const std::vector<int> certificates = ToolbarChoices(LToolbar::Certificates);
    EXPECT_EQ(std::count(certificates.begin(), certificates.end(), cmd::kFileNew), 0)
        << "another toolbar's own button that is no menu command";
    const struct {
        LToolbar toolbar;
        int id;
        const char16_t* label;
    } labels[] = {
        {kMain, cmd::kFileOpen, u"Open..."},
        {LToolbar::Certificates, cmd::kFileOpen, u"File > Open..."},
        {kMain, cmd::kValidate, u"XML > Validate"},
        {kMain, cmd::kFileNewXML, u"File > New > XML Document"},
        {LToolbar::Certificates, cmd::kCertificateSettings, u"Certificates setup..."},
    };
    for (const auto& l : labels)
        EXPECT_EQ(ToolbarChoiceLabel(l.toolbar, l.id), l.label) << l.id;
}

CTool Tool(const char16_t* title) {
    CTool tool;
    tool.m_Title = title;
    tool.m_Command = u"/bin/true";
    return tool;
}

// The user's tools are offered by title where "Run with Tool..." stands among the menu commands;
// a layout keeps a tool by its title, so that it finds the tool again after the list changed
// order, and a tool gone from the list leaves no button behind; a layout kept with the old
// placeholder loses it.
// The settings keep a layout by the rows' names: every row has its own, and a layout (its tools
// by their titles' places) reads back as it was; unknown names and malformed entries go.
TEST(ToolbarLayout, KeptByTheCommandsNames) {
    std::set<std::u16string_view> names;
    for (const LCommandInfo& row : GetCommandTable()) {
        EXPECT_FALSE(row.name.empty()) << row.id;
        EXPECT_TRUE(names.insert(row.name).second) << qv::U8(std::u16string(row.name)) << " twice";
        EXPECT_EQ(FindCommandByName(row.name), &row);
    }
    EXPECT_EQ(FindCommandByName(u""), nullptr);

    constexpr int T = cmd::kFirstToolbarTool;
    const LToolList tools{Tool(u"Tidy"), Tool(u"Count")};
    const LToolbarLayout mine{cmd::kFileSave, S, T + 1, cmd::kValidate};
    std::vector<std::u16string> titles;
    const std::vector<std::u16string> kept = ToolbarLayoutToNames(kMain, mine, tools, &titles);
    EXPECT_EQ(kept, (std::vector<std::u16string>{u"1", u"FileSave", u"-", u"tool:0", u"Validate"}));
    EXPECT_EQ(titles, std::vector<std::u16string>{u"Count"});
    EXPECT_EQ(ToolbarLayoutFromStore(kMain, kept, tools, titles), mine);
    EXPECT_TRUE(ToolbarLayoutToNames(kMain, DefaultToolbarLayout(kMain)).empty());
    EXPECT_EQ(ToolbarLayoutFromStore(kMain, std::vector<std::u16string>{}), DefaultToolbarLayout(kMain));
    EXPECT_EQ(ToolbarLayoutFromStore(kMain, std::vector<std::u16string>{u"1"}), LToolbarLayout{});
    EXPECT_EQ(ToolbarLayoutFromStore(kMain, std::vector<std::u16string>{u"1", u"FileOpen", u"NoSuchCommand",
                                                                        u"tool:x", u"tool:", u"tool:99999",
                                                                        u"-", u"FileNew"}),
              (LToolbarLayout{cmd::kFileOpen, S, cmd::kFileNew}));
}

TEST(ToolbarLayout, ToolsAreOfferedByTitleAndKeptByTitle) {
    constexpr int T = cmd::kFirstToolbarTool;
    const LToolList tools{Tool(u"Tidy"), Tool(u"Count"), Tool(u"Tidy")};
    const std::vector<int> choices = ToolbarChoices(kMain, tools);
    const auto at = std::find(choices.begin(), choices.end(), T);
    ASSERT_NE(at, choices.end());
    EXPECT_EQ(std::vector<int>(at, at + 3), (std::vector<int>{T, T + 1, T + 2}));
    EXPECT_EQ(std::count(choices.begin(), choices.end(), cmd::kRunToolPlaceholder), 0);
    EXPECT_EQ(std::count(choices.begin(), choices.end(), T + 3), 0) << "no more than the tools";
    EXPECT_EQ(ToolbarChoiceLabel(kMain, T + 1, tools), u"Tools > Run with Tool... > Count");
    EXPECT_EQ(ToolbarChoiceLabel(LToolbar::Certificates, T, tools), u"Tools > Run with Tool... > Tidy");
    EXPECT_EQ(FindToolbarTool(tools, T + 1), &tools[1]);
    EXPECT_EQ(FindToolbarTool(tools, T + 3), nullptr);
    EXPECT_EQ(FindToolbarTool(tools, cmd::kFileOpen), nullptr);
    EXPECT_TRUE(ToolbarChoices(kMain, LToolList(100, Tool(u"x"))).back() <= cmd::kLastToolbarTool);

    // The second "Tidy", then Count.
    const LToolbarLayout mine{cmd::kFileOpen, T + 2, S, T + 1};
    std::vector<std::u16string> titles;
    const std::vector<std::int32_t> stored = ToolbarLayoutToStore(kMain, mine, tools, &titles);
    EXPECT_EQ(stored, (std::vector<std::int32_t>{1, cmd::kFileOpen, T, S, T + 1}));
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"Tidy", u"Count"}));
    struct Case {
        const char* what;
        LToolList tools;
        LToolbarLayout expected;
    };
    const Case cases[] = {
        {"the same list: the first Tidy", tools, {cmd::kFileOpen, T, S, T + 1}},
        {"another order", {Tool(u"Count"), Tool(u"Tidy")}, {cmd::kFileOpen, T + 1, S, T}},
        {"Count gone", {Tool(u"Tidy")}, {cmd::kFileOpen, T}},
        {"every tool gone", {}, {cmd::kFileOpen}},
        {"renamed", {Tool(u"Tidy up"), Tool(u"Count")}, {cmd::kFileOpen, S, T + 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolbarLayoutFromStore(kMain, stored, c.tools, titles), c.expected) << c.what;
    EXPECT_EQ(ToolbarLayoutFromStore(kMain, {1, T, T, T + 5}, tools, {u"Tidy"}), (LToolbarLayout{T, T + 2}))
        << "two buttons of a title are its two tools; a number past the titles goes";
    EXPECT_EQ(ToolbarLayoutFromStore(kMain, {1, cmd::kFileNew, cmd::kRunToolPlaceholder}, tools, {}),
              (LToolbarLayout{cmd::kFileNew}))
        << "a layout kept with the placeholder";

    // The dialog offers them and takes them as any command.
    LToolbarCustomization model(DefaultToolbarLayout(kMain), {}, tools);
    const std::vector<int> hidden = model.Hidden(kMain);
    EXPECT_EQ(std::count(hidden.begin(), hidden.end(), T + 1), 1);
    EXPECT_TRUE(model.Show(kMain, T + 1, 0));
    EXPECT_EQ(model.Layout(kMain).front(), T + 1);
    EXPECT_FALSE(model.Show(kMain, T + 3, 0)) << "no such tool";
}

} // namespace
