/*
 * Keeps each open document's preview file in a map keyed by the document's address, and builds
 * previews in two steps. PlanPreview runs where the documents live: it settles the answer at once,
 * or it resolves and reads the stylesheet and copies what the transform needs. RunPreviewPlan then
 * runs the XSLT engine on those copies, so it needs nothing from the document. MakePreview chains
 * the two steps. The rest reads a finished preview file back for the text mode, picks the charset
 * the web view reads it in, and tells which pane tools are enabled or checked.
 */
#include "editor/core/DocumentPreview.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

#include "editor/core/QuickAssociations.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/util/PathUtils.h"
#include "engine/util/TextFiles.h"
#include "engine/validation/LDocumentLoader.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"
#include "engine/xslt/LXSLEngine.h"
#include "platform/AbsolutePath.h"
#include "platform/AsciiText.h"
#include "platform/Utf.h"
#include "json/convert/JSONToXML.h"

LPreviewFiles::LPreviewFiles(std::u16string folder) : m_folder(std::move(folder)) {}

LPreviewFiles::~LPreviewFiles() = default;

std::u16string LPreviewFiles::FolderIn(const std::u16string& dataFolder) {
    std::u16string folder = dataFolder;
    while (!folder.empty() && (folder.back() == u'/' || folder.back() == u'\\'))
        folder.pop_back();
    return folder + u"/Preview";
}

void LPreviewFiles::CreatePreviewFile(const LDocumentInterface* document, std::u16string& path,
                                      LPreviewFileEntry& entry) {
    // An existing entry wins over the caller's path: both outputs are overwritten with what was
    // recorded, so a document keeps the same file across calls even when a later call passes
    // another path.
    if (const LPreviewFileEntry* known = Find(document)) {
        entry = *known;
        path = known->path;
        return;
    }
    // Only an empty path makes a generated file. The folder is created here on first need, and the
    // GUID name keeps the files of different documents apart.
    entry.generated = path.empty();
    if (entry.generated) {
        CreateFolderTree(m_folder);
        path = m_folder + u"/" + NewGuidText() + u".html";
    }
    entry.path = path;
    m_entries.emplace(document, entry);
}

const LPreviewFileEntry* LPreviewFiles::Find(const LDocumentInterface* document) const {
    const auto it = m_entries.find(document);
    return it == m_entries.end() ? nullptr : &it->second;
}

void LPreviewFiles::Forget(const LDocumentInterface* document) {
    const auto it = m_entries.find(document);
    if (it == m_entries.end())
        return;
    // A document's own file is never deleted, only a generated one.
    if (it->second.generated)
        DeletePathSilently(it->second.path);
    m_entries.erase(it);
}

void LPreviewFiles::ForgetAll() {
    // Forget erases the entry it is given, so taking begin() afresh each round never uses an
    // iterator across the erase.
    while (!m_entries.empty())
        Forget(m_entries.begin()->first);
}

std::u16string NewGuidText() {
    unsigned char b[16];
    // With flags 0, getrandom may fail or return fewer bytes; anything short of all 16 falls back
    // to the seeded generator below.
    if (getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) {
        // Without the kernel's entropy the name need only be unlikely to be taken.
        std::mt19937_64 generator(static_cast<std::uint64_t>(std::time(nullptr)) ^
                                  (static_cast<std::uint64_t>(getpid()) << 32));
        for (auto& x : b)
            x = static_cast<unsigned char>(generator());
    }
    // These two lines set the version nibble to 4 and the top variant bits to 10, which mark a
    // random GUID in the RFC 4122 layout; the other 122 bits stay random.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    // The 32 hex digits, four hyphens and the terminating null fit the 37-byte buffer exactly.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return qv::Utf8ToUtf16(text);
}

bool IsHTMLDisplayName(const std::u16string& displayName) {
    std::u16string extension;
    // The extension is lowercased before the search, so both "Page.HTML" and "a.xhtml" hold "htm";
    // any extension containing it counts.
    SplitExtension(displayName, extension);
    for (char16_t& c : extension)
        c = qv::AsciiToLower(c);
    return extension.find(u"htm") != std::u16string::npos;
}

namespace {

// A W3C XML Schema that is no XSLT stylesheet (whose root may declare the schema namespace too).
bool IsSchemaDocument(const LPreviewRequest& request) {
    if (request.format != LContentFormat::XML)
        return false;
    // The text is scanned from memory, so unsaved edits decide; the system identifier is the path,
    // or the display name for an unsaved document.
    LStringInputSource source(request.text);
    const std::u16string id = request.path.empty() ? request.displayName : request.path;
    source.setSystemId(id.c_str());
    LXMLInfo info;
    // What the scan found up to a failure counts: the root's declarations come first.
    ScanXMLInfo(&source, id, info, nullptr, true);
    return info.m_declaresXMLSchema && !info.m_declaresXSLT;
}

LPreviewOutcome Fail(std::u16string error = {}) {
    LPreviewOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

} // namespace

bool PreviewFollowsAssociation(const std::u16string& before, const std::u16string& after,
                               const std::u16string& documentPath) {
    if (after == before)
        return false;
    if (after.empty())
        return true;
    // A relative path of an unsaved document has no folder to resolve against, so it is taken as
    // naming no file yet.
    if (qv::IsRelativePath(after) && documentPath.empty())
        return false;
    const std::u16string path = ResolveAssociatedPath(after, documentPath);
    struct stat status {};
    // Only a regular file counts, so a folder named by a partly typed path does not remake the
    // preview.
    return ::stat(qv::Utf16ToUtf8(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

LPreviewPlan PlanPreview(bool hasEngine, LDocumentLoader* loader, const LPreviewRequest& request) {
    LPreviewPlan plan;
    // Without a preview file there is nowhere to put a result; the default plan is decided and
    // Failed with no error.
    if (request.file.path.empty())
        return plan;
    std::u16string stylesheet = request.stylesheet;
    // The schema-documentation stylesheet applies only when none is associated, and the scan for a
    // W3C XML Schema runs only then.
    if (stylesheet.empty() && !request.schemaDocStylesheet.empty() && IsSchemaDocument(request))
        stylesheet = request.schemaDocStylesheet;
    if (stylesheet.empty()) {
        // An HTML document is shown from its own text before the engine is looked at, so this
        // preview works without an XSLT engine.
        if (IsHTMLDisplayName(request.displayName)) {
            plan.outcome.kind = LPreviewOutcome::Kind::Page;
            plan.outcome.page = request.text;
            return plan;
        }
        // The generated file was made for a transform that will not happen. Deleting it leaves no
        // stale page behind, and a document's own file is left alone.
        if (request.file.generated)
            DeletePathSilently(request.file.path);
        plan.outcome = Fail(kPreviewNoStylesheetMessage);
        return plan;
    }
    // This is checked only once a stylesheet is known, so needsEngine is set only when a transform
    // would really be tried; the plan stays decided.
    if (!hasEngine) {
        plan.needsEngine = true;
        return plan;
    }
    // A relative stylesheet needs the document's folder.
    if (qv::IsRelativePath(stylesheet) && request.path.empty())
        return plan;
    // The resolved path is kept in the outcome: it is the transform's stylesheet base and the path
    // named in error messages.
    plan.outcome.stylesheetPath = ResolveAssociatedPath(stylesheet, request.path);
    std::u16string errorText;
    bool read = false;
    if (loader) {
        read =
            loader->LoadDocumentText(plan.outcome.stylesheetPath, plan.stylesheetText, errorText, false, 0);
    } else {
        int code = 0;
        LTextEncoding encoding = kEncodingDetect;
        read = ReadTextFile(plan.outcome.stylesheetPath, plan.stylesheetText, errorText, code, encoding, 0);
    }
    if (!read) {
        plan.outcome.error = errorText;
        return plan;
    }
    // From here on the plan carries copies of everything the transform needs, so RunPreviewPlan
    // can run on another thread while the document changes.
    plan.decided = false;
    plan.toFile = request.file.generated;
    plan.path = request.path;
    plan.format = request.format;
    plan.text = request.text;
    return plan;
}

LPreviewOutcome RunPreviewPlan(LXSLEngine* engine, const LPreviewPlan& plan,
                               const std::u16string& outputPath) {
    if (plan.decided)
        return plan.outcome;
    LPreviewOutcome outcome;
    outcome.stylesheetPath = plan.outcome.stylesheetPath;
    // Without an engine, the outcome is Failed with an empty error.
    if (!engine)
        return outcome;
    std::u16string converted;
    if (plan.format == LContentFormat::JSON) {
        LMemChunkBuffer xml;
        // A text that does not convert goes as it is: the stylesheet's run tells what is wrong.
        if (!ConvertJSONToXML(plan.text, u"", xml) || !xml.GetText(converted, true))
            converted.clear();
    }
    // An empty conversion result also falls back to the original text.
    const std::u16string& input = converted.empty() ? plan.text : converted;
    LXSLMessageList messages;
    bool ok = false;
    if (plan.toFile) {
        ok = engine->Transform({.stylesheet = {.text = plan.stylesheetText, .base = outcome.stylesheetPath},
                                .input = {.text = input, .base = plan.path},
                                .outputPath = outputPath},
                               messages);
        outcome.kind = ok ? LPreviewOutcome::Kind::File : LPreviewOutcome::Kind::Failed;
    } else {
        // The preview of an HTML document is its own file: the output is shown, never written there.
        ok = engine->Transform({.stylesheet = {.text = plan.stylesheetText, .base = outcome.stylesheetPath},
                                .input = {.text = input, .base = plan.path},
                                .result = &outcome.page},
                               messages);
        outcome.kind = ok ? LPreviewOutcome::Kind::Page : LPreviewOutcome::Kind::Failed;
    }
    if (ok)
        return outcome;
    // On failure the page is cleared, so a partial result is never shown.
    outcome.page.clear();
    outcome.error = u"Error on applying the stylesheet " + outcome.stylesheetPath + u"\n";
    // The first message marked as a failure is preferred, else the first message of any kind; with
    // no messages, the error names only the stylesheet.
    const LXSLMessage* first = FindFirstFailureMessage(messages);
    if (!first && !messages.empty())
        first = &messages.front();
    if (first)
        outcome.error += first->m_text;
    return outcome;
}

LPreviewOutcome MakePreview(LXSLEngine* engine, LDocumentLoader* loader, const LPreviewRequest& request) {
    // hasEngine comes from the engine pointer itself, and a file output always goes to the
    // request's preview file.
    return RunPreviewPlan(engine, PlanPreview(engine != nullptr, loader, request), request.file.path);
}

bool ReadPreviewText(const std::u16string& path, std::u16string& text) {
    text.clear();
    std::u16string errorText;
    int errorCode = 0;
    LXMLInfo info;
    // Only the XML declaration's encoding is wanted; a failed scan leaves it empty, which means
    // detection.
    ScanXMLInfo(nullptr, path, info, nullptr, true);
    LTextEncoding encoding = info.m_encoding.empty() ? kEncodingDetect : EncodingFromName(info.m_encoding);
    if (encoding == kEncodingDetect || encoding == kEncodingNone) {
        // A ".json" file skips the strict attempt and goes straight to the plain UTF-8 read below.
        encoding = kEncodingUtf8;
        // Undeclared: UTF-8 where the bytes are UTF-8 (a stylesheet's HTML output mostly is), else
        // one byte per character.
        if (!HasFileExtension(path, u"json")) {
            if (ReadTextFileStrict(path, text, errorText, errorCode, encoding, kPreviewTextSizeLimit))
                return true;
            // Only bytes that are not UTF-8 move on to the one-byte reading; any other read error
            // ends here with false.
            if (errorCode != kReadInvalidBytes)
                return false;
            encoding = kEncodingAscii;
        }
    }
    if (ReadTextFile(path, text, errorText, errorCode, encoding, kPreviewTextSizeLimit))
        return true;
    // A failed read may have filled part of the text; emptying it means false always comes with
    // empty text.
    text.clear();
    return false;
}

std::string PreviewFileCharset(const std::u16string& path) {
    LXMLInfo info;
    // The declared name is used only when every character is printable ASCII other than space, so
    // it can serve as a charset unchanged.
    if (ScanXMLInfo(nullptr, path, info, nullptr, true) && !info.m_encoding.empty() &&
        std::all_of(info.m_encoding.begin(), info.m_encoding.end(),
                    [](char16_t c) { return c > u' ' && c < 0x7F; }))
        return qv::Utf16ToUtf8(info.m_encoding);
    const int fd = open(qv::PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return "UTF-8";
    // Read in pieces; a sequence cut by a piece's end is completed by the next.
    std::string data;
    char piece[1 << 16];
    bool utf8 = true;
    // The loop stops at end of file, on a read error (ReadFully not above zero), or once the bytes
    // are known not to be UTF-8.
    for (ssize_t got; utf8 && (got = ReadFully(fd, piece, sizeof piece)) > 0;) {
        data.append(piece, static_cast<std::size_t>(got));
        std::size_t offset = 0, length = 0;
        // All bytes so far are valid, so none need carrying into the next piece.
        if (!FindInvalidUtf8(data, offset, length)) {
            data.clear();
            continue;
        }
        // At the end, fewer than four bytes may be the start of a sequence the next piece ends.
        utf8 = offset + length == data.size() && data.size() - offset < 4;
        data.erase(0, offset);
    }
    close(fd);
    // A sequence still open at the end of the file is no character.
    return utf8 && data.empty() ? "UTF-8" : "ISO-8859-1";
}

bool IsPreviewToolEnabled(int id, const LPreviewToolState& state) {
    // Ids not listed here are never enabled.
    switch (id) {
    case cmd::kRefreshPreview:
        return state.hasActiveDocument;
    case cmd::kPreviewAsHTML:
    case cmd::kPreviewAsText:
        return true;
    default:
        return false;
    }
}

bool IsPreviewToolChecked(int id, const LPreviewToolState& state) {
    // Mode 0 checks the HTML tool and mode 1 the text tool; any other mode checks neither.
    return (id == cmd::kPreviewAsHTML && state.mode == 0) || (id == cmd::kPreviewAsText && state.mode == 1);
}
