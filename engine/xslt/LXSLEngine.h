// The interface of an XSLT engine: a stylesheet and an input, each a file or an in-memory text,
// to an output file or text. A base path gives an in-memory text its location, so that its
// relative references (includes, imports, document()) resolve as from that file; empty for none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/xslt/LXSLMessage.h"

namespace qv {
class AtomicFileGroup;
}

class LXSLEngine {
public:
    virtual ~LXSLEngine() = default;

    virtual bool TransformFile(const std::u16string& stylesheetPath, const std::u16string& inputPath,
                               const std::u16string& outputPath, LXSLMessageList& messages) = 0;
    virtual bool TransformFileToString(const std::u16string& stylesheetPath, const std::u16string& inputPath,
                                       std::u16string& result, LXSLMessageList& messages) = 0;
    virtual bool TransformStringToString(const std::u16string& stylesheetPath,
                                         const std::u16string& inputText, std::u16string& result,
                                         LXSLMessageList& messages) = 0;
    virtual bool TransformFileWithStylesheetText(const std::u16string& stylesheetText,
                                                 const std::u16string& stylesheetBasePath,
                                                 const std::u16string& inputPath, std::u16string& result,
                                                 LXSLMessageList& messages) = 0;
    virtual bool TransformStringWithStylesheetText(const std::u16string& stylesheetText,
                                                   const std::u16string& stylesheetBasePath,
                                                   const std::u16string& inputText,
                                                   const std::u16string& inputBasePath,
                                                   std::u16string& result, LXSLMessageList& messages) = 0;
    virtual bool TransformStringWithStylesheetTextToFile(const std::u16string& stylesheetText,
                                                         const std::u16string& stylesheetBasePath,
                                                         const std::u16string& inputText,
                                                         const std::u16string& inputBasePath,
                                                         const std::u16string& outputPath,
                                                         LXSLMessageList& messages) = 0;
    // A hint: these stylesheet files will be applied soon. An engine may start compiling them
    // meanwhile; results and messages are the same either way.
    virtual void PrepareStylesheets(const std::vector<std::u16string>& paths) { (void)paths; }

    // A time limit for the calls that follow, from now on, until the next SetTimeout (0 or less:
    // none): a call still running when it passes ends with the one message "The time-out of N ms
    // was reached.". An engine that cannot end its work early ignores it.
    virtual void SetTimeout(std::int32_t milliseconds) { (void)milliseconds; }

    // While a group is set (not owned), an engine may let file outputs join it instead of taking
    // their place at once (one wait for the disk for many files); the caller commits it and
    // reports what failed there. An engine that does not group ignores it.
    virtual void SetOutputGroup(qv::AtomicFileGroup* group) { (void)group; }

    // For callers that keep a result between runs, keyed by what it was made of: the engine and
    // its version (empty when it cannot say), and the files the calls between StartReadLog and
    // StopReadLog read (stylesheets with their modules, inputs, documents they load). Stop gives
    // false when the engine cannot tell them all (it does not record, or one was not a local
    // file).
    virtual std::u16string GetIdentity() const { return {}; }
    virtual void StartReadLog() {}
    virtual bool StopReadLog(std::vector<std::u16string>& paths) {
        paths.clear();
        return false;
    }
};
