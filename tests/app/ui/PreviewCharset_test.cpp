// The Preview pane's web view reads a preview file in the encoding the file is written in when
// the file does not name it (a stylesheet's HTML output without a head has no meta charset): a
// UTF-8 file is not shown as Latin-1, and a Latin-1 one is not shown as broken UTF-8. No Java:
// the preview file is written by the test where the transformation would put it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/ui/CMainFrame.h"
#include "app/ui/LAppGlue.h"
#include "editor/core/DocumentPreview.h"
#include "editor/ui/LPreviewWebModule.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinPreviewPane.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "platform/FileUrl.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
using qv::test::U16Path;

class PreviewCharset : public AppWindowTest {
protected:
    void SetUp() override {
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_GeneratePreviewOnOpen = false;
        ASSERT_TRUE(ShowMainWindow({.position = {20, 20}, .size = {1100, 700}}));
        m_frame->ShowPane(LPane::Preview, true);
        m_pane = m_glue.GetPreview().GetPane();
        ASSERT_NE(m_pane, nullptr);
        std::string why;
        ASSERT_NE(LoadPreviewWebModule(&why), nullptr) << PreviewWebModulePath() << ": " << why;
    }
    // The page's script answer once the web view has loaded the page titled title (the gate:
    // WebKit's own load, however long it takes).
    std::string ShownOnceLoaded(const std::string& title) {
        std::string shown;
        const bool loaded = RunUntil(
            [&] {
                wxString out;
                if (m_pane->IsWebBusy() ||
                    !m_pane->RunWebScript("document.readyState + '|' + document.title + '|' + "
                                          "(document.body ? document.body.innerText : '')",
                                          out))
                    return false;
                const std::string text = out.utf8_string();
                const std::string prefix = "complete|" + title + "|";
                if (text.rfind(prefix, 0) != 0)
                    return false;
                shown = text.substr(prefix.size());
                return true;
            },
            120s);
        EXPECT_TRUE(loaded) << title;
        return shown;
    }

    LQuorvinPreviewPane* m_pane = nullptr;
};

TEST_F(PreviewCharset, APreviewFileWithoutCharsetIsReadInItsOwnEncoding) {
    qv::test::WriteFileBytes(m_dir / "book.xml", "<book><title>L'\xC3\x89tranger</title></book>\n");
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(U16Path(m_dir / "book.xml"));
    ASSERT_NE(document, nullptr);
    Pump(50ms);
    const std::u16string preview = document->GetPreviewFile().path;
    ASSERT_FALSE(preview.empty());

    const struct {
        const char* title;
        std::string bytes;
        const char* shown;
    } cases[] = {
        {"utf8", "<html><body><p>L'\xC3\x89tranger</p></body></html>", "L'\xC3\x89tranger"},
        {"latin1", "<html><body><p>Caf\xE9 cr\xE8me</p></body></html>", "Caf\xC3\xA9 cr\xC3\xA8me"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::string bytes = c.bytes;
        bytes.insert(bytes.find("<body>"), std::string("<title>") + c.title + "</title>");
        qv::test::WriteFileBytes(qv::PathToNative(preview), bytes);
        ASSERT_TRUE(m_pane->ShowPreview(document));
        EXPECT_EQ(ShownOnceLoaded(c.title), c.shown);
        if (std::string(c.title) == "utf8") {
            WaitForSettledScreen(3s);
            SaveScreenshot("preview-utf8-without-charset");
        }
    }
}

} // namespace
