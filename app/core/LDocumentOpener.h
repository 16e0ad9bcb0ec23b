// The one way a file reaches the editor (OpenDocument), closing one document with the save
// question (CloseDocument), and the queue of documents changed on disk with its prompt. The
// decisions live here; the editor, the dialogs and the panes are reached through services.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/DocumentKinds.h"
#include "engine/validation/LDocumentLoader.h"

class LAppSettingsData;
class LOpenDocuments;
class LDocumentInterface;
class LValidateResults;

// Files of this size or more ask about large files and are not checked on open.
inline constexpr std::uint64_t kLargeFileInfoSize = 5'000'000;

class LDocumentOpenServices {
public:
    virtual ~LDocumentOpenServices() = default;

    // The Editor page exists.
    virtual bool HasEditor() = 0;
    // The open document with exactly this path, or null.
    virtual LDocumentInterface* FindDocumentByPath(const std::u16string& path) = 0;
    virtual bool QueryFileSize(const std::u16string& path, std::uint64_t& size) = 0;
    // The large-file information dialog; true when "Don't show this dialog again" was ticked.
    virtual bool ShowLargeFileInfoDialog() = 0;
    // The editor opens the file under a wait cursor (it reports its own errors); null on failure.
    virtual LDocumentInterface* OpenInEditor(const std::u16string& path, const LValidateResults* results) = 0;
    virtual void ReloadEntryHelpers(LDocumentInterface* document) = 0;
    virtual void AddToRecentFiles(const std::u16string& path) = 0;
    // The Editor page selected, the document active with the focus.
    virtual void ShowDocument(LDocumentInterface* document) = 0;
    // The results pane (nothing selected) and the quick associations pane follow the document.
    virtual void RefreshPanes() = 0;
    // The caret to the start of the line in the document's active view; nothing without one.
    virtual void MoveCaretToLine(LDocumentInterface* document, int line) = 0;
    // The content format the document's file-extension record gives (ContentFormatFromRecord);
    // none without a record or when the content decides.
    virtual std::optional<LContentFormat> GetExtensionFormat(LDocumentInterface* document) = 0;
    virtual LContentFormat GetContentFormat(LDocumentInterface* document) = 0;
    // The first characters of the document's text (up to length).
    virtual std::u16string GetTextStart(LDocumentInterface* document, std::size_t length) = 0;
    // The size of the document's file when it was read.
    virtual std::uint64_t GetDocumentSize(LDocumentInterface* document) = 0;
    virtual bool HasResults(LDocumentInterface* document) = 0;
    virtual void GoToResult(LDocumentInterface* document, int index) = 0;
    // The checks on open: JSON on the active document; XML on the document, the results pane
    // then showing its first result.
    virtual void CheckJSONOnOpen() = 0;
    virtual void CheckXMLOnOpen(LDocumentInterface* document) = 0;
};

// Opens the file in the editor, or activates it when it is open already: asks once about large
// files, records the path in the recent files, puts the caret at the start (line 2 for JSON
// extension records), goes to the given result or runs the configured check on open.
// results may be null; resultIndex < 0: no result to go to. Null when nothing opened.
LDocumentInterface* OpenDocument(LDocumentOpenServices& services, LAppSettingsData& settings,
                                 const std::u16string& path, const LValidateResults* results,
                                 int resultIndex);

// Whether a check's results bring the Results pane to the front of the panes it shares its place
// with (LResultsForward::WhenTheySaySomething, the checks on open among them): when they have
// something to say (a message, or a check that did not pass). A clean file leaves the panes as
// the user arranged them.
bool ResultsSaySomething(const LValidateResults* results);

// Closes one document; unless noPrompt, a modified one is asked about first (Yes saves, a failed
// save or Cancel keeps it open). False when it stays open.
bool CloseDocument(LOpenDocuments& documents, LDocumentInterface* document, bool noPrompt);

// The text of the open document with the path, when there is one.
using LOpenDocumentText = std::function<bool(const std::u16string& path, std::u16string& text)>;

// How the validators read a file: an open document's current text first; else, unless
// openDocumentsOnly, the file as the editor would read it, refused above sizeLimit millions of
// bytes (below 1: the LargeFileViewSize setting). errorText says why it failed.
bool LoadDocumentText(const LOpenDocumentText& openText, const LAppSettingsData& settings,
                      const std::u16string& path, std::u16string& text, std::u16string& errorText,
                      bool openDocumentsOnly, std::int32_t sizeLimit);

// The validators' loader in the program: LoadDocumentText over the editor's open documents.
class LAppDocumentLoader : public LDocumentLoader {
public:
    LAppDocumentLoader(const LAppSettingsData& settings, LOpenDocumentText openText)
        : m_settings(settings), m_openText(std::move(openText)) {}

    bool LoadDocumentText(const std::u16string& path, std::u16string& text, std::u16string& errorText,
                          bool openDocumentsOnly, std::int32_t sizeLimit) override {
        return ::LoadDocumentText(m_openText, m_settings, path, text, errorText, openDocumentsOnly,
                                  sizeLimit);
    }

private:
    const LAppSettingsData& m_settings;
    LOpenDocumentText m_openText;
};

// A loader for a worker: the open documents' texts taken beforehand on the GUI thread (as UTF-8
// bytes, a plain copy; each is converted on the worker when a check asks for it), any other file
// as LAppDocumentLoader reads it, with a copy of the settings.
class LSnapshotDocumentLoader : public LDocumentLoader {
public:
    struct Text {
        std::u16string path;
        std::shared_ptr<const std::string> utf8;
    };
    LSnapshotDocumentLoader(const LAppSettingsData& settings, std::vector<Text> texts);
    ~LSnapshotDocumentLoader() override;

    bool LoadDocumentText(const std::u16string& path, std::u16string& text, std::u16string& errorText,
                          bool openDocumentsOnly, std::int32_t sizeLimit) override;

private:
    std::unique_ptr<LAppSettingsData> m_settings;
    std::vector<Text> m_texts;
};

inline constexpr std::u16string_view kReloadChangedQuestion =
    u"%s\n\nThe document has been modified outside of the editor.\nReload active document?";

class LChangedDocumentsServices {
public:
    virtual ~LChangedDocumentsServices() = default;
    virtual LDocumentInterface* FindDocumentByPath(const std::u16string& path) = 0;
    // Yes or No to the question about the path.
    virtual bool AskReload(const std::u16string& question) = 0;
    virtual void Reload(LDocumentInterface* document) = 0;
    // No to the question: the document stays as it shows its file.
    virtual void KeepAsShown(LDocumentInterface*) {}
    // Whether the file is still changed when its turn comes (a save meanwhile wrote it).
    virtual bool StillChanged(LDocumentInterface*) { return true; }
};

// Paths of open documents whose files changed on disk, asked about when the prompt runs.
class LChangedDocuments {
public:
    // Appends the path unless it waits already (paths compared exactly); true when appended.
    bool Add(const std::u16string& path);
    bool IsEmpty() const { return m_queue.empty(); }
    const std::vector<std::u16string>& GetQueue() const { return m_queue; }
    // Takes the queue, then asks about each path still open, in order; paths queued while
    // asking are asked about before it returns. A call made while it asks (from a message
    // box's event loop) does nothing.
    void PromptReload(LChangedDocumentsServices& services);

private:
    std::vector<std::u16string> m_queue;
    bool m_prompting = false;
};
