/*
 * Reads and writes the transformation's parameters as attributes of a `parameters` element, and
 * runs it. Run first settles the output path, through a save dialog or DeriveOutput, and resolves
 * all three paths against the base folder. It then refuses a stylesheet that is no regular file,
 * enters the stylesheet and the input in the ledger, and lets the ledger refuse the output. Next
 * it makes a per-input subfolder when asked and calls the XSL engine. On failure, a subfolder this
 * run made is removed again if empty, and the engine's first failure message becomes m_message.
 */
#include "engine/tasks/LTaskElementXSLTransformation.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/util/PathUtils.h"
#include "engine/util/RunLedger.h"
#include "engine/util/TextFiles.h"
#include "engine/xslt/LXSLEngine.h"
#include "platform/FileKind.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// A path handed on: relative ones are joined to the base folder, when there is one.
std::u16string Resolve(const std::u16string& baseFolder, const std::u16string& path) {
    // Absolute paths, and every path when no base folder is set, pass through unchanged.
    if (baseFolder.empty() || !IsRelativePath(path))
        return path;
    return ResolveRelativePath(baseFolder, path);
}

std::filesystem::path FsPath(std::u16string path) {
    // Backslashes become slashes first, so a path kept with '\' separators names the same place to
    // std::filesystem.
    std::replace(path.begin(), path.end(), u'\\', u'/');
    return std::filesystem::path(qv::PathToNative(path));
}

} // namespace

bool LTaskElementXSLTransformation::Read(const DOMElement* container) {
    const DOMElement* parameters = FindParameters(container);
    if (!parameters)
        return false;
    m_input = AttributeText(parameters, u"input");
    m_stylesheet = AttributeText(parameters, u"stylesheet");
    m_output = AttributeText(parameters, u"output");
    m_outputExtension = AttributeText(parameters, u"output_fileext");
    // A missing or empty attribute leaves these flags at whatever the object held before Read.
    ParseBoolAttribute(parameters, u"output_create_folders", m_createFolders);
    ParseBoolAttribute(parameters, u"output_take_inputname", m_takeInputName);
    return true;
}

void LTaskElementXSLTransformation::Write(DOMDocument* document, DOMElement* task) const {
    if (!task || !document)
        return;
    task->setAttribute(u"type", u"transformxsl");
    DOMElement* parameters = document->createElement(u"parameters");
    parameters->setAttribute(u"input", m_input.c_str());
    parameters->setAttribute(u"stylesheet", m_stylesheet.c_str());
    parameters->setAttribute(u"output", m_output.c_str());
    parameters->setAttribute(u"output_fileext", m_outputExtension.c_str());
    parameters->setAttribute(u"output_create_folders", BoolAttributeText(m_createFolders));
    parameters->setAttribute(u"output_take_inputname", BoolAttributeText(m_takeInputName));
    task->appendChild(parameters);
}

std::u16string LTaskElementXSLTransformation::DeriveOutput(std::u16string& createFolder) const {
    std::u16string inputFolder;
    const std::u16string inputName = SplitPath(m_input, inputFolder);
    std::u16string base = m_outputFolder.empty() ? inputFolder : m_outputFolder;
    // An input without a folder keeps its output relative (never in the root folder).
    const bool hasBase = !base.empty();
    // Trailing separators are trimmed so that each join with '/' below gives exactly one.
    while (!base.empty() && IsSeparator(base.back()))
        base.pop_back();
    std::u16string ignored;
    const std::u16string inputTitle = SplitExtension(inputName, ignored);
    // Example: m_input "docs/a.xml" with no m_outputFolder, m_createFolders and m_takeInputName
    // set, and m_outputExtension "html". Here base "docs" becomes "docs/a", createFolder is
    // "docs/a", and the result is "docs/a/a.html".
    if (m_createFolders && !inputName.empty()) {
        base += hasBase ? u"/" + inputTitle : inputTitle;
        createFolder = base;
    }
    // With neither a folder nor a subfolder the result stays a bare relative name; createFolder is
    // filled only by the branch above, and then base is not empty.
    const std::u16string prefix = hasBase || !createFolder.empty() ? base + u'/' : std::u16string();
    if (!m_takeInputName || inputName.empty()) {
        std::u16string extension;
        const std::u16string title = SplitExtension(m_outputName, extension);
        char digits[16];
        // Example: m_outputName "out.xml" with m_counter 7 gives "out0007.xml"; the counter is
        // padded to at least four digits.
        std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(m_counter));
        return prefix + title + qv::U16(digits) + u'.' + extension;
    }
    if (!m_outputExtension.empty())
        return prefix + inputTitle + (m_outputExtension.front() == u'.' ? u"" : u".") + m_outputExtension;
    return prefix + inputName;
}

bool LTaskElementXSLTransformation::Run() {
    if (!m_engine) {
        m_message = u"No XSL engine is available.";
        return false;
    }
    std::u16string createFolder;
    if (m_output.empty()) {
        // A cancelled dialog leaves m_output empty, which the check below reports; no derived name
        // is tried in this mode and no subfolder is made.
        if (m_interactive && m_askForOutput) {
            std::u16string chosen;
            if (ShowSaveFileDialog(chosen, u"Save output file", {u"All files (*.*)"}, {u"*.*"}, u"", true))
                m_output = chosen;
        } else {
            // The derived name stays in m_output, so a second Run on the same object writes the
            // same output again.
            m_output = DeriveOutput(createFolder);
        }
    }
    if (m_output.empty()) {
        m_message = u"No output file specified.";
        return false;
    }
    qv::WaitCursor wait;
    const std::u16string stylesheet = Resolve(m_baseFolder, m_stylesheet);
    const std::u16string input = Resolve(m_baseFolder, m_input);
    const std::u16string output = Resolve(m_baseFolder, m_output);
    // A stylesheet the task names is read from a regular file only: a FIFO would block the run.
    if (const std::u16string refused = qv::NotRegularFileReason(qv::PathToNative(stylesheet));
        !refused.empty()) {
        m_message = stylesheet + u": " + refused;
        return false;
    }
    LRunLedger* const run = RunLedger();
    if (!run)
        return false;
    LRunLedger& ledger = *run;
    // Both are entered before Refusal is asked, so an output that names the input or the
    // stylesheet is refused rather than overwritten.
    ledger.Add(stylesheet, u"it is the transformation's stylesheet");
    ledger.Add(input, u"it is the transformation's input");
    if (const std::u16string refusal = ledger.Refusal(output); !refusal.empty()) {
        m_message = refusal;
        return false;
    }
    std::u16string createdFolder; // made for this output: removed again when it stays empty
    if (!createFolder.empty()) {
        const std::u16string folder = Resolve(m_baseFolder, createFolder);
        // Taken before creation, so only a folder this run made is removed after a failed
        // transform; a folder that already existed stays even when empty.
        const bool existed = PathExists(folder);
        if (!CreateFolderTree(folder)) {
            m_message = u"Error on creating output folder " + folder;
            return false;
        }
        if (!existed)
            createdFolder = folder;
    }
    LXSLMessageList messages;
    if (m_engine->Transform({.stylesheet = {.path = stylesheet},
                             .input = {.path = input},
                             .outputPath = output,
                             .ledger = &ledger},
                            messages))
        return true;
    if (!createdFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove(FsPath(createdFolder), ignored); // only an empty folder goes
    }
    if (const LXSLMessage* failure = FindFirstFailureMessage(messages))
        m_message = failure->m_text;
    return false;
}
