// The HTML preview of documents without a window: which file each document's preview is
// (generated files in the data folder's "Preview" folder, named by a random GUID), what a
// preview is made of (the document through its stylesheet, or an HTML document's own text) and
// how a preview file is read for the pane's text mode. An HTML document's preview never writes
// its file: its current text is shown as it stands.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "editor/core/DocumentKinds.h"
#include "grid/core/CommandIds.h"

class LDocumentInterface;
class LDocumentLoader;
class LXSLEngine;

// The text mode reads at most this many bytes of a preview file.
inline constexpr std::uint32_t kPreviewTextSizeLimit = 10'000'000;

inline constexpr char16_t kPreviewNoStylesheetMessage[] =
    u"Unable to resolve path to stylesheet to generate preview.\nPlease use the Quick Association window "
    u"and set a stylesheet path for the document.";

// Whether a document's preview is made again at once when its stylesheet association changed
// from before to after: when it was taken away, or once the new path names a file (a path typed
// key by key in the Quick Associations pane names none until it is whole). A relative path is
// read from the document's folder.
bool PreviewFollowsAssociation(const std::u16string& before, const std::u16string& after,
                               const std::u16string& documentPath);

struct LPreviewFileEntry {
    std::u16string path;
    bool generated = false; // named here in the preview folder, not the document's own file
};

// The preview files of the open documents. A document keeps the entry it got first until it is
// forgotten; forgetting deletes a generated file, so a document that comes later (even at the
// same address) never finds another's preview.
class LPreviewFiles {
public:
    // folder: where generated files go (created when first needed).
    explicit LPreviewFiles(std::u16string folder);
    ~LPreviewFiles();
    LPreviewFiles(const LPreviewFiles&) = delete;
    LPreviewFiles& operator=(const LPreviewFiles&) = delete;

    // The data folder's "Preview" folder (trailing separators of the data folder dropped).
    static std::u16string FolderIn(const std::u16string& dataFolder);
    const std::u16string& GetFolder() const { return m_folder; }

    // A non-empty path is the document's own file (generated false); an empty one becomes a new
    // "<GUID>.html" in the folder. A document that has an entry keeps it, and path and entry
    // come back as recorded.
    void CreatePreviewFile(const LDocumentInterface* document, std::u16string& path,
                           LPreviewFileEntry& entry);
    // Null when the document has none.
    const LPreviewFileEntry* Find(const LDocumentInterface* document) const;
    // Drops the entry and deletes its file when it was generated.
    void Forget(const LDocumentInterface* document);
    void ForgetAll();
    std::size_t GetCount() const { return m_entries.size(); }

private:
    std::u16string m_folder;
    std::map<const LDocumentInterface*, LPreviewFileEntry> m_entries;
};

// A GUID in its registry text form without braces: 36 characters, upper-case hexadecimal.
std::u16string NewGuidText();
// The display name's extension holds "htm" (".htm", ".html", ".xhtml", any case).
bool IsHTMLDisplayName(const std::u16string& displayName);

// What a preview is made of.
struct LPreviewRequest {
    LPreviewFileEntry file; // where a transformed document goes
    std::u16string path;    // the document's file; empty: not saved
    std::u16string displayName;
    LContentFormat format = LContentFormat::XML;
    std::u16string text;                // as the active view holds it
    std::u16string stylesheet;          // the associated one; empty: none
    std::u16string schemaDocStylesheet; // for W3C XML Schemas without one (the XS3P setting)
};

struct LPreviewOutcome {
    enum class Kind {
        Failed, // error says why (empty: nothing to tell)
        File,   // the transformed document is in the preview file
        Page,   // page is the HTML to show, from the document's own location
    };
    Kind kind = Kind::Failed;
    std::u16string page;
    std::u16string error;
    std::u16string stylesheetPath; // as resolved
};

// A preview in two steps: what can be decided at once (the stylesheet found and read, or the
// answer itself) where the documents live, and the transformation, which may run on any thread.
struct LPreviewPlan {
    bool decided = true;      // outcome is the answer: nothing to transform
    bool needsEngine = false; // a stylesheet is there and nothing was tried without an engine
    LPreviewOutcome outcome;  // stylesheetPath is set when a transformation follows
    bool toFile = false;      // the output goes to a file; else it becomes the page
    std::u16string stylesheetText;
    std::u16string path; // the document's, the transformation's base
    LContentFormat format = LContentFormat::XML;
    std::u16string text;
};
// The stylesheet is read through the loader (an open document's unsaved text first; null: from
// disk). Without an engine (hasEngine false) nothing is tried: Failed, no text, needsEngine. A generated file
// of a document without a stylesheet is deleted.
LPreviewPlan PlanPreview(bool hasEngine, LDocumentLoader* loader, const LPreviewRequest& request);
// The transformation of an undecided plan; a file output goes to outputPath.
LPreviewOutcome RunPreviewPlan(LXSLEngine* engine, const LPreviewPlan& plan,
                               const std::u16string& outputPath);

// The document through its stylesheet into the preview file; an HTML document without one is
// shown from its text (PlanPreview, then RunPreviewPlan into the preview file).
LPreviewOutcome MakePreview(LXSLEngine* engine, LDocumentLoader* loader, const LPreviewRequest& request);

// The text of a preview file for the text mode: in the encoding its XML declaration names, else
// UTF-8 for ".json" files and for bytes that are valid UTF-8, else ASCII. False (text empty)
// when it cannot be read or is larger than kPreviewTextSizeLimit.
bool ReadPreviewText(const std::u16string& path, std::u16string& text);

// The encoding the web view is to read a preview file in where the file names none of its own
// (an HTML meta charset overrides it there): the one its XML declaration names, else UTF-8 when
// its bytes are UTF-8 (a stylesheet's output is, unless it names another encoding), else
// ISO-8859-1. A file that cannot be read gives UTF-8.
std::string PreviewFileCharset(const std::u16string& path);

// The pane's tools. Refresh works on the Editor's active document (enabled while there is
// one); the two modes show the current document's preview and are checked while chosen.
struct LPreviewToolState {
    bool hasActiveDocument = false;
    int mode = 0; // 0 HTML, 1 text
};
bool IsPreviewToolEnabled(int id, const LPreviewToolState& state);
bool IsPreviewToolChecked(int id, const LPreviewToolState& state);
