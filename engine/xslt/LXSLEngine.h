// The interface of an XSLT engine: a stylesheet and an input, each a file or an in-memory text,
// to an output file or text. A base path gives an in-memory text its location, so that its
// relative references (includes, imports, document()) resolve as from that file; empty for none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/xslt/LXSLMessage.h"

namespace qv {
class AtomicFileGroup;
}
class LJavaStop;
class LRunLedger;

// A string of the caller's, named or a temporary of the call's own expression: it must outlive
// the call, and is never copied. Unset: none (Get gives an empty string).
class LXSLString {
public:
    LXSLString() = default;
    LXSLString(const std::u16string& string) : m_string(&string) {}

    bool IsSet() const { return m_string != nullptr; }
    const std::u16string& Get() const { return m_string ? *m_string : Empty(); }

private:
    static const std::u16string& Empty() {
        static const std::u16string empty;
        return empty;
    }
    const std::u16string* m_string = nullptr;
};

// A stylesheet or an input: a file (path), or a text in memory (text) whose relative references
// resolve as from base (unset: none).
struct LXSLSource {
    LXSLString path = {};
    LXSLString text = {};
    LXSLString base = {};

    bool IsText() const { return text.IsSet(); }
    // The text, else the path.
    const std::u16string& Value() const { return text.IsSet() ? text.Get() : path.Get(); }
    const std::u16string& Base() const { return base.Get(); }
};

// One transformation, built with designated initialisers, e.g.
// {.stylesheet = {.path = xsl}, .input = {.text = xml, .base = xmlPath}, .result = &out}.
// The output is a file (outputPath) or a text (result). ledger (not owned; null: the engine's,
// else one of the call's own) is the run's ledger of files the call's outputs are checked
// against and its reads enter.
struct LXSLRequest {
    LXSLSource stylesheet = {};
    LXSLSource input = {};
    LXSLString outputPath = {};
    std::u16string* result = nullptr;
    LRunLedger* ledger = nullptr;
};

class LXSLEngine {
public:
    virtual ~LXSLEngine() = default;

    // Runs one transformation. Required parts that are missing or empty (the stylesheet, an
    // input file's path, an output file's path) fail without a message. The stylesheet, its
    // modules, the input and every document the transformation loads enter the run's ledger;
    // every file it would write (the output, each xsl:result-document) is refused, with "Unable
    // to write output file to PATH" and the reason, when the ledger refuses it (LRunLedger); a
    // refused output leaves the file as it was, a refused main output before the stylesheet
    // runs (and once more before it is put in place, with what the run read meanwhile).
    virtual bool Transform(const LXSLRequest& request, LXSLMessageList& messages) = 0;

    // The run's ledger for every call from now on that names none (and for the engine's
    // workers); null: each call keeps one of its own. Not owned. An engine that writes no files
    // ignores it.
    virtual void SetRunLedger(LRunLedger* ledger) { (void)ledger; }

    // A hint: these stylesheet files will be applied soon. An engine may start compiling them
    // meanwhile; results and messages are the same either way.
    virtual void PrepareStylesheets(const std::vector<std::u16string>& paths) { (void)paths; }

    // A time limit for the calls that follow, from now on, until the next SetTimeout (0 or less:
    // none): a call still running when it passes ends with the one message "The time-out of N ms
    // was reached.". An engine that cannot end its work early ignores it.
    virtual void SetTimeout(std::int32_t milliseconds) { (void)milliseconds; }
    // A stop for the calls that follow (not owned; null: none): a call it ends fails with the one
    // message "The transformation was stopped.". An engine that cannot end its work early
    // ignores it.
    virtual void SetStop(LJavaStop* stop) { (void)stop; }

    // While a group is set (not owned), an engine may let file outputs join it instead of taking
    // their place at once (one wait for the disk for many files); the caller commits it and
    // reports what failed there. An engine that does not group ignores it.
    virtual void SetOutputGroup(qv::AtomicFileGroup* group) { (void)group; }

    // Runs work, whose calls of this engine then cost less: an engine that hands every call over
    // to a thread of its own runs the whole of work there, so that its calls are no hand-overs.
    // Work must not wait for another thread's use of this engine. Exceptions reach the caller.
    virtual void RunGrouped(const std::function<void()>& work) { work(); }

    // An engine for another thread, beside this one (documents checked side by side): its calls
    // share this engine's compiled stylesheets and run under its own time-out and stop. Null when
    // the engine cannot work so. This engine must outlive it.
    virtual std::unique_ptr<LXSLEngine> NewWorker() { return nullptr; }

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
