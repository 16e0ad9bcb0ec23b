// QuorvinApp as a user on a desktop meets it: started with files under the window manager, as a
// file manager or a terminal starts it, and judged by what is on the screen and by where the
// typed keys went. Every start also fails on a GTK complaint it prints (ChildProcess).
#include <csignal>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "engine/settings/SettingsRegistry.h"
#include "platform/RegistryStore.h"
#include "tests/app/ui/AppProcessFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;

class AppAsAUser : public AppProcessTest {
protected:
    void TearDown() override {
        EXPECT_TRUE(m_x.HasWindowManager()) << "these tests are about a desktop with a window manager";
        AppProcessTest::TearDown();
    }

    // The widest run of one colour in a row of the window's part of the screenshot.
    int WidestRun(const fs::path& screenshot, unsigned long window, unsigned char red, unsigned char green,
                  unsigned char blue) {
        wxImage image;
        if (!image.LoadFile(screenshot.string(), wxBITMAP_TYPE_PNG))
            return -1;
        const XConnection::Area area = m_x.WindowArea(window);
        int widest = 0;
        for (int y = std::max(0, area.y); y < std::min(image.GetHeight(), area.y + area.height); ++y) {
            int run = 0;
            for (int x = std::max(0, area.x); x < std::min(image.GetWidth(), area.x + area.width); ++x) {
                const bool same =
                    image.GetRed(x, y) == red && image.GetGreen(x, y) == green && image.GetBlue(x, y) == blue;
                run = same ? run + 1 : 0;
                widest = std::max(widest, run);
            }
        }
        return widest;
    }

    // Types into whatever has the keyboard focus, as a user does right after the window came, then
    // ends the session: the recovery copy holds the text when it went into the document.
    std::string TypeAndKeep(ChildProcess& app, const std::string& label) {
        EXPECT_TRUE(m_x.TypeText("typed here"));
        EXPECT_TRUE(app.WaitUntilIdle());
        SaveScreenshot(label);
        EXPECT_TRUE(app.Signal(SIGTERM));
        EXPECT_EQ(app.WaitForExit(), std::optional<int>(0)) << app.Output();
        const std::vector<fs::path> copies = RecoveryCopies();
        return copies.size() == 1 ? qv::test::ReadFileBytes(copies[0]) : std::string();
    }

    void WriteDocument(const std::string& name, const std::string& text) {
        fs::create_directories(m_root / "work");
        qv::test::WriteFileBytes(m_root / "work" / name, text);
    }

    // The .xml files of the profile open in the grid (their extension's record asks for it).
    void OpenXMLInTheGrid() {
        SkipExamplesOffer();
        qv::RegistryStore hive(HivePath());
        const std::u16string table = u"Software\\Ostrelin\\FileExtensions";
        const std::u16string entry = table + u"\\" + RegistryEntryKeyName(0);
        ASSERT_TRUE(hive.CreateKey(entry));
        ASSERT_TRUE(hive.SetValue(table, u"Version", qv::RegistryValue::FromDword(0)));
        ASSERT_TRUE(hive.SetValue(entry, u"Extension", qv::RegistryValue::FromString(u"xml")));
        ASSERT_TRUE(hive.SetValue(entry, u"Description", qv::RegistryValue::FromString(u"XML in the grid")));
        for (const char16_t* name : {u"Format", u"Type"})
            ASSERT_TRUE(hive.SetValue(entry, name, qv::RegistryValue::FromDword(0)));
        ASSERT_TRUE(hive.SetValue(entry, u"DefaultView", qv::RegistryValue::FromDword(1)));
    }

    // Where the grid shows the header of its top object or element (its colour, light sky blue,
    // across the name column) in the window's coordinates; x negative when none shows.
    XConnection::Area TopBoxHeader(const fs::path& screenshot, unsigned long window) {
        wxImage image;
        XConnection::Area found{-1, -1, 0, 0};
        if (!image.LoadFile(screenshot.string(), wxBITMAP_TYPE_PNG))
            return found;
        const XConnection::Area area = m_x.WindowArea(window);
        for (int y = std::max(0, area.y); y < std::min(image.GetHeight(), area.y + area.height); ++y) {
            int run = 0;
            for (int x = std::max(0, area.x); x < std::min(image.GetWidth(), area.x + area.width); ++x) {
                const bool same =
                    image.GetRed(x, y) == 0x87 && image.GetGreen(x, y) == 0xCE && image.GetBlue(x, y) == 0xFA;
                run = same ? run + 1 : 0;
                if (run == 200)
                    return {x - 199 - area.x, y - area.y, run, 1};
            }
        }
        return found;
    }
};

// A document that opens straight into the grid: a .json on a fresh profile (JSON's default view),
// an .xml when its extension's record asks for the grid. The grid shows the names: the header of
// the top object or element is filled in its colour across the name column.
struct GridCase {
    const char* name;
    const char* file;
    const char* text;
    bool xmlGridRecord;
};

class AppAsAUserGrid : public AppAsAUser, public testing::WithParamInterface<GridCase> {};

TEST_P(AppAsAUserGrid, ADocumentOpenedAtTheStartIntoTheGridShowsItsNames) {
    const GridCase& c = GetParam();
    if (c.xmlGridRecord)
        OpenXMLInTheGrid();
    WriteDocument(c.file, c.text);
    auto app = StartIn(m_root / "work", c.file, "output.txt");
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app->WaitUntilIdle());
    EXPECT_TRUE(WaitForSettledScreen());
    const fs::path shot = SaveScreenshot(c.name);
    // The object colour of the grid (light sky blue); the name column is 400 pixels wide, less
    // its square, unless the window is narrower.
    const int header = WidestRun(shot, window, 0x87, 0xCE, 0xFA);
    EXPECT_GT(header, 200) << "the grid's name column is " << header << " pixels wide (see " << shot << ")";
    ASSERT_TRUE(m_x.RequestClose(window));
    EXPECT_EQ(app->WaitForExit(), std::optional<int>(0)) << app->Output();
}

INSTANTIATE_TEST_SUITE_P(
    Documents, AppAsAUserGrid,
    testing::Values(
        GridCase{"json", "person.json",
                 R"({"first_name": "Ada", "languages": ["en", "fr"], "address": {"city": "Paris"}})", false},
        GridCase{"xml", "person.xml",
                 "<person>\n  <first_name>Ada</first_name>\n  <city>Paris</city>\n</person>\n", true}),
    [](const testing::TestParamInfo<GridCase>& param) { return param.param.name; });

// The keys typed right after an insertion's key name the new box, Tab goes on to its value,
// Enter ends that (and offers a next box, which Escape takes away again); Ctrl+S saves what was
// typed, in the document's own layout. The top object or element is clicked first.
struct InsertCase {
    const char* name;
    const char* file;
    const char* text;
    const char* key; // with Ctrl, and Shift and Alt as given
    bool shift;
    bool alt;
    const char* saved;
};

class AppAsAUserGridInsert : public AppAsAUser, public testing::WithParamInterface<InsertCase> {};

TEST_P(AppAsAUserGridInsert, KeysTypedRightAfterAnInsertionGoIntoTheNewBox) {
    const InsertCase& c = GetParam();
    if (std::string(c.file).ends_with(".xml"))
        OpenXMLInTheGrid();
    WriteDocument(c.file, c.text);
    auto app = StartIn(m_root / "work", c.file, "output.txt");
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app->WaitUntilIdle());
    EXPECT_TRUE(WaitForSettledScreen());
    const XConnection::Area header = TopBoxHeader(SaveScreenshot(std::string(c.name) + "-opened"), window);
    ASSERT_GE(header.x, 0) << "the grid shows no top box";
    ASSERT_TRUE(m_x.ClickAt(window, header.x + 60, header.y + 2));
    EXPECT_TRUE(app->WaitUntilIdle());
    ASSERT_TRUE(m_x.PressKey(c.key, true, c.shift, c.alt));
    ASSERT_TRUE(m_x.TypeText("phone"));
    ASSERT_TRUE(m_x.PressKey("Tab"));
    ASSERT_TRUE(m_x.TypeText("555-1234"));
    ASSERT_TRUE(m_x.PressKey("Return"));
    EXPECT_TRUE(app->WaitUntilIdle());
    SaveScreenshot(std::string(c.name) + "-typed");
    ASSERT_TRUE(m_x.PressKey("Escape"));
    ASSERT_TRUE(m_x.PressKey("s", true));
    EXPECT_TRUE(app->WaitUntilIdle());
    EXPECT_TRUE(RunUntil([&] { return qv::test::ReadFileBytes(m_root / "work" / c.file) != c.text; }));
    EXPECT_EQ(qv::test::ReadFileBytes(m_root / "work" / c.file), c.saved);
    ASSERT_TRUE(m_x.RequestClose(window));
    EXPECT_EQ(app->WaitForExit(), std::optional<int>(0)) << app->Output();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AppAsAUserGridInsert,
    testing::Values(
        InsertCase{"json_insert_value", "person.json", "{\n  \"name\": \"Ada\",\n  \"zip\": \"90952\"\n}\n",
                   "u", false, false,
                   "{\n  \"phone\": \"555-1234\",\n  \"name\": \"Ada\",\n  \"zip\": \"90952\"\n}\n"},
        InsertCase{"json_append_value", "person.json", "{\n  \"name\": \"Ada\",\n  \"zip\": \"90952\"\n}\n",
                   "u", false, true,
                   "{\n  \"name\": \"Ada\",\n  \"zip\": \"90952\",\n  \"phone\": \"555-1234\"\n}\n"},
        InsertCase{
            "xml_append_child_element", "person.xml",
            "<person>\n  <name>Ada</name>\n  <zip>90952</zip>\n</person>\n", "e", false, true,
            "<person>\n  <name>Ada</name>\n  <zip>90952</zip>\n  <phone>555-1234</phone>\n</person>\n"}),
    [](const testing::TestParamInfo<InsertCase>& param) { return param.param.name; });

// The keys typed right after a file opened go into the document, the caret there: a file named
// at the start, and a file handed to the running start by a second one.
TEST_F(AppAsAUser, TypingRightAfterAStartWithAFileGoesIntoTheDocument) {
    WriteDocument("doc.xml", "<doc/>\n");
    auto app = StartIn(m_root / "work", "doc.xml", "output.txt");
    ASSERT_NE(WaitForWindow(*app), 0u);
    EXPECT_TRUE(app->WaitUntilIdle());
    const std::string kept = TypeAndKeep(*app, "typed");
    EXPECT_NE(kept.find("typed here<doc/>"), std::string::npos) << "the typed text went elsewhere:\n" << kept;
}

TEST_F(AppAsAUser, TypingRightAfterAHandOverGoesIntoTheHandedDocument) {
    auto first = Start();
    ASSERT_NE(WaitForWindow(*first), 0u);
    EXPECT_TRUE(first->WaitUntilIdle());
    WriteDocument("doc.xml", "<handed/>\n");
    auto second = StartIn(m_root / "work", "doc.xml", "second.txt");
    EXPECT_EQ(second->WaitForExit(), std::optional<int>(0)) << second->Output();
    EXPECT_TRUE(first->WaitUntilIdle());
    const std::string kept = TypeAndKeep(*first, "typed");
    EXPECT_NE(kept.find("typed here<handed/>"), std::string::npos) << "the typed text went elsewhere:\n"
                                                                   << kept;
}

// A first start offers the example files above the main window, with the keys: Return takes the
// offer (the purchase order files open), and the window stays the user's to close.
TEST_F(AppAsAUser, TheFirstStartsExampleFilesDialogTakesTheKeys) {
    m_offerExamples = true;
    auto app = Start();
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    const unsigned long examples = m_x.WaitForMappedWindow("Example files");
    ASSERT_NE(examples, 0u) << "no \"Example files\" dialog; the program wrote:\n" << app->Output();
    EXPECT_EQ(m_x.TransientFor(examples), window);
    EXPECT_TRUE(app->WaitUntilIdle());
    EXPECT_TRUE(RunUntil([&] { return m_x.HasFocusWithin(examples); })) << "the dialog has not got the keys";
    SaveScreenshot("offered");
    ASSERT_TRUE(m_x.PressKey("Return"));
    ASSERT_TRUE(RunUntil([&] { return m_x.FindMappedWindow("Example files") == 0; }));
    EXPECT_TRUE(app->WaitUntilIdle());
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot("opened");
    ASSERT_TRUE(m_x.RequestClose(window));
    EXPECT_EQ(app->WaitForExit(), std::optional<int>(0)) << app->Output();
    // The examples opened as documents: the newest recent file is one of them.
    qv::RegistryStore hive(HivePath());
    qv::RegistryValue recent;
    ASSERT_TRUE(hive.GetValue(u"Software\\Tolvane\\Recent File List", u"File1", recent));
    EXPECT_NE(recent.text.find(u"PurchaseOrder/purchaseOrder."), std::u16string::npos) << qv::U8(recent.text);
}

} // namespace
