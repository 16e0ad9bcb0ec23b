// An XSLT engine for tests: records every call with the form of its request and answers
// with a scripted result, messages and output text; a stylesheet file to an output file writes
// the output text there on success.
#pragma once

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "engine/xslt/LXSLEngine.h"
#include "platform/Utf.h"

namespace qv::test {

class FakeXSLEngine : public LXSLEngine {
public:
    struct Call {
        std::string form;
        std::u16string stylesheet; // path or text
        std::u16string stylesheetBase;
        std::u16string input; // path or text
        std::u16string inputBase;
        std::u16string output; // the output file's path, if any
    };

    bool Transform(const LXSLRequest& request, LXSLMessageList& messages) override {
        calls.push_back({Form(request), request.stylesheet.Value(), request.stylesheet.Base(),
                         request.input.Value(), request.input.Base(), request.outputPath.Get()});
        const bool ok = Answer(messages, request.result);
        if (ok && writeOutput && request.outputPath.IsSet() && !request.stylesheet.IsText())
            std::ofstream(qv::U8(request.outputPath.Get()), std::ios::binary) << qv::U8(output);
        return ok;
    }

    // The script: one answer per call in order, the last one repeated.
    struct Reply {
        bool ok = true;
        std::u16string output;
        LXSLMessageList messages;
    };
    std::deque<Reply> replies{Reply{}};
    bool writeOutput = true;
    std::u16string output; // of the last answered call
    std::vector<Call> calls;

private:
    // The form of a request, e.g. "stylesheet file, input text, result text".
    static std::string Form(const LXSLRequest& request) {
        return std::string("stylesheet ") + (request.stylesheet.IsText() ? "text" : "file") + ", input " +
               (request.input.IsText() ? "text" : "file") + ", result " +
               (request.outputPath.IsSet() ? "file" : "text");
    }

    bool Answer(LXSLMessageList& messages, std::u16string* result) {
        const Reply reply = replies.empty() ? Reply{} : replies.front();
        if (replies.size() > 1)
            replies.pop_front();
        messages = reply.messages;
        output = reply.output;
        if (reply.ok && result)
            *result = reply.output;
        return reply.ok;
    }
};

} // namespace qv::test
