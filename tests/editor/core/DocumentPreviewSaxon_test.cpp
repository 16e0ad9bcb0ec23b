// The preview through Saxon in the process's VM, compared byte for byte with Saxon's own command
// line on the same input: an XML document through its stylesheet (the edited text, a relative
// stylesheet, its unsaved text in the editor), a JSON document through its XML form, a W3C XML
// Schema through the schema documentation stylesheet; the failures and an HTML document whose
// stylesheet output must not go over its own file.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "editor/core/DocumentPreview.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/validation/LDocumentLoader.h"
#include "platform/Utf.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "json/convert/JSONToXML.h"

namespace {

namespace fs = std::filesystem;
using qv::test::ReadFileBytes;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

// An XSLT 2.0 stylesheet with HTML output that lists each item or key in upper case. "té" becomes
// "TÉ" (C3 89), which the first test looks for.
constexpr const char* kStylesheet =
    "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
    "<xsl:output method='html' encoding='UTF-8' indent='yes'/>\n"
    "<xsl:template match='/'><html><body><h1>Caf\xC3\xA9 list</h1><ul>"
    "<xsl:for-each select='//item|//key'><li><xsl:value-of select='upper-case(.)'/></li></xsl:for-each>"
    "</ul></body></html></xsl:template>\n</xsl:stylesheet>\n";

// Open documents' texts first, then the disk.
class Loader : public LDocumentLoader {
public:
    // Serves the text of an open document when one is listed under the exact path; otherwise it
    // reads the disk, unless only open documents may be used. Its error text for a missing file is
    // what the failure test expects. The last parameter is ignored.
    bool LoadDocumentText(const std::u16string& path, std::u16string& text, std::u16string& errorText,
                          bool openDocumentsOnly, std::int32_t) override {
        if (const auto it = open.find(path); it != open.end()) {
            text = it->second;
            return true;
        }
        if (openDocumentsOnly || !fs::exists(qv::Utf16ToUtf8(path))) {
            errorText = u"File does not exist: " + path;
            return false;
        }
        text = qv::Utf8ToUtf16(ReadFileBytes(qv::Utf16ToUtf8(path)));
        return true;
    }
    // Maps a full path to the unsaved text of a document open in the editor.
    std::map<std::u16string, std::u16string> open;
};

// The fixture comes from SaxonTest and uses its m_saxon. Each test gets its own temporary folder
// and an empty Loader.
class PreviewSaxon : public qv::test::SaxonTest {
protected:
    // Saxon's command line on files: the output's bytes.
    std::string SaxonOutput(const fs::path& input, const fs::path& stylesheet) {
        // Runs Saxon's command-line transform from a fixed jar path into cli-output.html. The
        // output's bytes are the reference the preview must match.
        const fs::path out = m_dir / "cli-output.html";
        const qv::test::ProgramRun run = qv::test::RunProgram(
            {"java", "-cp", "/usr/share/java/Saxon-HE.jar", "net.sf.saxon.Transform", "-s:" + input.string(),
             "-xsl:" + stylesheet.string(), "-o:" + out.string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ReadFileBytes(out);
    }
    // Every preview is written to Preview/0A1B.html with the flag set to true, so each test must
    // create the Preview folder first. An empty document path makes an unsaved document called
    // untitled.xml.
    LPreviewRequest Request(const fs::path& document, const std::string& text,
                            const std::u16string& stylesheet) {
        LPreviewRequest request;
        request.file = {U16Path(m_dir / "Preview/0A1B.html"), true};
        request.path = document.empty() ? std::u16string() : U16Path(document);
        request.displayName = document.empty() ? u"untitled.xml" : U16Path(document.filename());
        request.text = qv::Utf8ToUtf16(text);
        request.stylesheet = stylesheet;
        return request;
    }
    std::string Generated() { return ReadFileBytes(m_dir / "Preview/0A1B.html"); }

    qv::test::TempDir m_dir;
    Loader m_loader;
};

// The editor's text differs from what is on disk in list.xml. The reference runs on edited.xml,
// which holds the editor's text, and list.xml must stay untouched.
TEST_F(PreviewSaxon, XMLThroughItsStylesheetAsSaxonsCommandLine) {
    fs::create_directories(m_dir / "Preview");
    WriteFileBytes(m_dir / "list.xsl", kStylesheet);
    const std::string edited = "<list><item>one</item><item>t\xC3\xA9</item></list>\n";
    WriteFileBytes(m_dir / "list.xml", "<list><item>on disk</item></list>\n");
    WriteFileBytes(m_dir / "edited.xml", edited);

    // The edited text, a relative stylesheet from the document's folder.
    LPreviewOutcome outcome =
        MakePreview(m_saxon.get(), &m_loader, Request(m_dir / "list.xml", edited, u"list.xsl"));
    ASSERT_EQ(outcome.kind, LPreviewOutcome::Kind::File) << qv::Utf16ToUtf8(outcome.error);
    EXPECT_EQ(outcome.stylesheetPath, U16Path(m_dir / "list.xsl"));
    const std::string expected = SaxonOutput(m_dir / "edited.xml", m_dir / "list.xsl");
    EXPECT_NE(expected.find("T\xC3\x89"), std::string::npos);
    EXPECT_EQ(Generated(), expected);
    EXPECT_EQ(ReadFileBytes(m_dir / "list.xml"), "<list><item>on disk</item></list>\n");

    // The stylesheet open in the editor with unsaved edits: those are applied.
    std::string changed = kStylesheet;
    // Replaces the four letters "list" in the heading, giving "Café LIST". The same text is
    // written to changed.xsl for the command line, while the loader serves it under list.xsl's
    // path.
    changed.replace(changed.find("list</h1>"), 4, "LIST");
    WriteFileBytes(m_dir / "changed.xsl", changed);
    m_loader.open[U16Path(m_dir / "list.xsl")] = qv::Utf8ToUtf16(changed);
    outcome = MakePreview(m_saxon.get(), &m_loader, Request(m_dir / "list.xml", edited, u"list.xsl"));
    ASSERT_EQ(outcome.kind, LPreviewOutcome::Kind::File);
    EXPECT_NE(Generated().find("Caf\xC3\xA9 LIST"), std::string::npos);
    EXPECT_EQ(Generated(), SaxonOutput(m_dir / "edited.xml", m_dir / "changed.xsl"));
    // Cleared so that later previews read list.xsl from disk again.
    m_loader.open.clear();

    // JSON: through its XML form.
    const std::string json = "{\"items\": [{\"key\": \"a\"}, {\"key\": \"b\"}]}";
    // The test converts the JSON with the same converter and writes the result to disk, so that
    // the command line gets the same XML input. The stylesheet is given here as an absolute path.
    LMemChunkBuffer xml;
    ASSERT_TRUE(ConvertJSONToXML(qv::Utf8ToUtf16(json), u"", xml));
    std::u16string xmlText;
    ASSERT_TRUE(xml.GetText(xmlText, true));
    WriteFileBytes(m_dir / "converted.xml", qv::Utf16ToUtf8(xmlText));
    LPreviewRequest jsonRequest = Request(m_dir / "data.json", json, U16Path(m_dir / "list.xsl"));
    jsonRequest.format = LContentFormat::JSON;
    outcome = MakePreview(m_saxon.get(), &m_loader, jsonRequest);
    ASSERT_EQ(outcome.kind, LPreviewOutcome::Kind::File) << qv::Utf16ToUtf8(outcome.error);
    // The key "b" comes out upper-cased as an item of the list.
    EXPECT_NE(Generated().find("<li>B</li>"), std::string::npos) << Generated();
    EXPECT_EQ(Generated(), SaxonOutput(m_dir / "converted.xml", m_dir / "list.xsl"));
}

TEST_F(PreviewSaxon, SchemaThroughTheDocumentationStylesheet) {
    fs::create_directories(m_dir / "Preview");
    // The documentation stylesheet must be present in the build folder.
    const fs::path xs3p = qv::test::BuildDir() / "share/quorvin/xs3p/xs3p.xsl";
    ASSERT_TRUE(fs::exists(xs3p));
    const std::string schema = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                               "<xs:element name='order'><xs:complexType><xs:sequence>"
                               "<xs:element name='item' type='xs:string'/></xs:sequence></xs:complexType>"
                               "</xs:element></xs:schema>\n";
    WriteFileBytes(m_dir / "order.xsd", schema);
    // With no stylesheet given but schemaDocStylesheet set, the .xsd document is run through the
    // documentation stylesheet, and that stylesheet is reported as the one used.
    LPreviewRequest request = Request(m_dir / "order.xsd", schema, u"");
    request.schemaDocStylesheet = U16Path(xs3p);
    const LPreviewOutcome outcome = MakePreview(m_saxon.get(), &m_loader, request);
    ASSERT_EQ(outcome.kind, LPreviewOutcome::Kind::File) << qv::Utf16ToUtf8(outcome.error);
    EXPECT_EQ(outcome.stylesheetPath, U16Path(xs3p));
    EXPECT_NE(Generated().find("order"), std::string::npos);
    EXPECT_EQ(Generated(), SaxonOutput(m_dir / "order.xsd", xs3p));

    // A stylesheet declares the schema namespace too: it is no schema to document.
    request = Request(m_dir / "list.xsl", kStylesheet, u"");
    // This text declares the schema namespace but is a stylesheet, so the preview must report that
    // there is no stylesheet.
    request.text =
        qv::Utf8ToUtf16(std::string(kStylesheet).insert(16, " xmlns:xs='http://www.w3.org/2001/XMLSchema'"));
    request.schemaDocStylesheet = U16Path(xs3p);
    EXPECT_EQ(MakePreview(m_saxon.get(), &m_loader, request).error, kPreviewNoStylesheetMessage);
}

TEST_F(PreviewSaxon, FailuresAndAnHTMLDocumentsOwnFile) {
    fs::create_directories(m_dir / "Preview");
    WriteFileBytes(m_dir / "list.xsl", kStylesheet);
    WriteFileBytes(m_dir / "broken.xsl",
                   "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                   "<xsl:template match='/'><xsl:value-of select='1 +* ('/></xsl:template>"
                   "</xsl:stylesheet>");
    const std::string doc = "<list><item>x</item></list>";

    // The broken stylesheet's XPath does not parse. The error starts with a fixed line naming the
    // stylesheet's full path, and Saxon's own text follows it.
    LPreviewOutcome outcome =
        MakePreview(m_saxon.get(), &m_loader, Request(m_dir / "a.xml", doc, u"broken.xsl"));
    EXPECT_EQ(outcome.kind, LPreviewOutcome::Kind::Failed);
    const std::u16string head = u"Error on applying the stylesheet " + U16Path(m_dir / "broken.xsl") + u"\n";
    ASSERT_GT(outcome.error.size(), head.size());
    EXPECT_EQ(outcome.error.substr(0, head.size()), head);

    // The missing stylesheet's error is the loader's text, unchanged.
    outcome = MakePreview(m_saxon.get(), &m_loader, Request(m_dir / "a.xml", doc, u"missing.xsl"));
    EXPECT_EQ(outcome.kind, LPreviewOutcome::Kind::Failed);
    EXPECT_EQ(outcome.error, u"File does not exist: " + U16Path(m_dir / "missing.xsl"));

    // An unsaved document has no folder for a relative stylesheet: nothing to tell.
    outcome = MakePreview(m_saxon.get(), &m_loader, Request({}, doc, u"list.xsl"));
    EXPECT_EQ(outcome.kind, LPreviewOutcome::Kind::Failed);
    EXPECT_EQ(outcome.error, u"");

    // An XHTML document with a stylesheet: the output is shown, its own file stays as it was.
    const fs::path page = m_dir / "page.xhtml";
    WriteFileBytes(page, doc);
    const auto stamp = fs::last_write_time(page);
    LPreviewRequest own = Request(page, "<list><item>edited</item></list>", u"list.xsl");
    own.file = {U16Path(page), false};
    outcome = MakePreview(m_saxon.get(), &m_loader, own);
    ASSERT_EQ(outcome.kind, LPreviewOutcome::Kind::Page) << qv::Utf16ToUtf8(outcome.error);
    EXPECT_NE(outcome.page.find(u"EDITED"), std::u16string::npos);
    EXPECT_EQ(ReadFileBytes(page), doc);
    EXPECT_EQ(fs::last_write_time(page), stamp);
}

} // namespace
