// An XSLT engine for tests: records every call and answers with a scripted result, messages and
// output text; TransformFile writes the output text to the output path on success.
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
        std::string slot;
        std::u16string stylesheet; // path or text
        std::u16string stylesheetBase;
        std::u16string input; // path or text
        std::u16string inputBase;
        std::u16string output; // path, TransformFile only
    };

    bool TransformFile(const std::u16string& stylesheetPath, const std::u16string& inputPath,
                       const std::u16string& outputPath, LXSLMessageList& messages) override {
        calls.push_back({"TransformFile", stylesheetPath, u"", inputPath, u"", outputPath});
        const bool ok = Answer(messages, nullptr);
        if (ok && writeOutput)
            std::ofstream(qv::U8(outputPath), std::ios::binary) << qv::U8(output);
        return ok;
    }
    bool TransformFileToString(const std::u16string& stylesheetPath, const std::u16string& inputPath,
                               std::u16string& result, LXSLMessageList& messages) override {
        calls.push_back({"TransformFileToString", stylesheetPath, u"", inputPath, u"", u""});
        return Answer(messages, &result);
    }
    bool TransformStringToString(const std::u16string& stylesheetPath, const std::u16string& inputText,
                                 std::u16string& result, LXSLMessageList& messages) override {
        calls.push_back({"TransformStringToString", stylesheetPath, u"", inputText, u"", u""});
        return Answer(messages, &result);
    }
    bool TransformFileWithStylesheetText(const std::u16string& stylesheetText,
                                         const std::u16string& stylesheetBasePath,
                                         const std::u16string& inputPath, std::u16string& result,
                                         LXSLMessageList& messages) override {
        calls.push_back(
            {"TransformFileWithStylesheetText", stylesheetText, stylesheetBasePath, inputPath, u"", u""});
        return Answer(messages, &result);
    }
    bool TransformStringWithStylesheetText(const std::u16string& stylesheetText,
                                           const std::u16string& stylesheetBasePath,
                                           const std::u16string& inputText,
                                           const std::u16string& inputBasePath, std::u16string& result,
                                           LXSLMessageList& messages) override {
        calls.push_back({"TransformStringWithStylesheetText", stylesheetText, stylesheetBasePath, inputText,
                         inputBasePath, u""});
        return Answer(messages, &result);
    }
    bool TransformStringWithStylesheetTextToFile(const std::u16string& stylesheetText,
                                                 const std::u16string& stylesheetBasePath,
                                                 const std::u16string& inputText,
                                                 const std::u16string& inputBasePath,
                                                 const std::u16string& outputPath,
                                                 LXSLMessageList& messages) override {
        calls.push_back({"TransformStringWithStylesheetTextToFile", stylesheetText, stylesheetBasePath,
                         inputText, inputBasePath, outputPath});
        return Answer(messages, nullptr);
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
