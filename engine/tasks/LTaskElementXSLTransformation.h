// Transforms one input document with an XSLT stylesheet into an output file. An empty output is
// asked for (interactive) or derived from the input: in the output folder (or the input's), named
// after the input with another extension or with a numbered output name. The input and the
// stylesheet enter the run's ledger (m_ledger), and before the stylesheet runs the output is
// refused when the ledger refuses it (no regular file, a file the run reads, also through a
// link); the engine refuses a module of the stylesheet once it is compiled, and every secondary
// output by the same ledger.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/tasks/LTaskElement.h"

class LXSLEngine;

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

private:
    std::u16string DeriveOutput(std::u16string& createFolder) const;
};
