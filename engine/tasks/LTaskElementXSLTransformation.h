// Transforms one input document with an XSLT stylesheet into an output file. An empty output is
// asked for (interactive) or derived from the input: in the output folder (or the input's), named
// after the input with another extension or with a numbered output name. Before the stylesheet
// runs, the output is refused as a batch log is (LOutputTarget): when it is no regular file, the
// input, the stylesheet, a guarded file (the task file, a batch's settings) or a file the
// caller's judge names (a batch's inputs), also through a link; the engine refuses a module of
// the stylesheet once it is compiled, and every secondary output by the same rules.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/tasks/LTaskElement.h"

class LXSLEngine;
struct LOutputTarget;

class LTaskElementXSLTransformation : public LTaskElement {
public:
    LTaskElementXSLTransformation() : LTaskElement(kTaskTransformXSL) {}

    bool Read(const xercesc::DOMElement* container) override;
    bool Run() override;
    void Write(xercesc::DOMDocument* document, xercesc::DOMElement* task) const override;

    std::u16string m_input;
    std::u16string m_stylesheet;
    std::u16string m_output; // empty: asked for or derived by Run, which leaves the result here
    bool m_interactive = false;
    bool m_askForOutput = false;    // with m_interactive: a save dialog instead of a derived name
    void* m_parentWindow = nullptr; // owner of that dialog
    std::u16string m_outputFolder;  // of derived outputs; empty: the input's folder
    std::u16string m_outputName;    // numbered with m_counter when the input's name is not taken
    std::int32_t m_counter = 0;     // Run never changes it
    bool m_createFolders = false;   // one subfolder per input, named after it
    bool m_takeInputName = false;   // the input's name with m_outputExtension
    std::u16string m_outputExtension;
    LXSLEngine* m_engine = nullptr; // not owned

    // A file the output must never replace, and why ("it is the task file").
    void GuardFile(std::u16string path, std::u16string reason) {
        m_guardedFiles.push_back({std::move(path), std::move(reason)});
    }
    // Judges an output before the run: why it must not be written, or empty.
    std::function<std::u16string(const LOutputTarget& output)> m_outputJudge;

private:
    // Why the resolved output must not be written, or empty.
    std::u16string RefuseOutput(const std::u16string& stylesheet, const std::u16string& output) const;
    // Why an output is one of the guarded files or the judge's, or empty.
    std::u16string GuardReason(const LOutputTarget& target) const;

    struct GuardedFile {
        std::u16string path;
        std::u16string reason;
    };
    std::vector<GuardedFile> m_guardedFiles;
    std::u16string DeriveOutput(std::u16string& createFolder) const;
};
