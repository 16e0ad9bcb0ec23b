// The Saxon engine of a batch, whose Java VM starts when a task or a Schematron unit first
// transforms: batches without stylesheets never pay for starting Java.
#pragma once

#include <memory>
#include <string>

#include "engine/xslt/LTransformXSL_Saxon.h"

class LDeferredSaxonEngine : public LXSLEngine {
public:
    // javaRuntimePath: the setting (empty: looked for); classPath as the VM gets it.
    LDeferredSaxonEngine(std::u16string javaRuntimePath, std::u16string classPath)
        : m_javaRuntimePath(std::move(javaRuntimePath)), m_classPath(std::move(classPath)) {}

    bool TransformFile(const std::u16string& stylesheetPath, const std::u16string& inputPath,
                       const std::u16string& outputPath, LXSLMessageList& messages) override {
        return Engine().TransformFile(stylesheetPath, inputPath, outputPath, messages);
    }
    bool TransformFileToString(const std::u16string& stylesheetPath, const std::u16string& inputPath,
                               std::u16string& result, LXSLMessageList& messages) override {
        return Engine().TransformFileToString(stylesheetPath, inputPath, result, messages);
    }
    bool TransformStringToString(const std::u16string& stylesheetPath, const std::u16string& inputText,
                                 std::u16string& result, LXSLMessageList& messages) override {
        return Engine().TransformStringToString(stylesheetPath, inputText, result, messages);
    }
    bool TransformFileWithStylesheetText(const std::u16string& stylesheetText,
                                         const std::u16string& stylesheetBasePath,
                                         const std::u16string& inputPath, std::u16string& result,
                                         LXSLMessageList& messages) override {
        return Engine().TransformFileWithStylesheetText(stylesheetText, stylesheetBasePath, inputPath, result,
                                                        messages);
    }
    bool TransformStringWithStylesheetText(const std::u16string& stylesheetText,
                                           const std::u16string& stylesheetBasePath,
                                           const std::u16string& inputText,
                                           const std::u16string& inputBasePath, std::u16string& result,
                                           LXSLMessageList& messages) override {
        return Engine().TransformStringWithStylesheetText(stylesheetText, stylesheetBasePath, inputText,
                                                          inputBasePath, result, messages);
    }
    bool TransformStringWithStylesheetTextToFile(const std::u16string& stylesheetText,
                                                 const std::u16string& stylesheetBasePath,
                                                 const std::u16string& inputText,
                                                 const std::u16string& inputBasePath,
                                                 const std::u16string& outputPath,
                                                 LXSLMessageList& messages) override {
        return Engine().TransformStringWithStylesheetTextToFile(stylesheetText, stylesheetBasePath, inputText,
                                                                inputBasePath, outputPath, messages);
    }

    // Compiling ahead is only worth it once Java runs.
    void PrepareStylesheets(const std::vector<std::u16string>& paths) override {
        if (m_engine)
            m_engine->PrepareStylesheets(paths);
    }
    // What a kept result depends on: Saxon's identity needs the VM, which the work it is asked
    // for (a Schematron check) starts anyway.
    std::u16string GetIdentity() const override { return Engine().GetIdentity(); }
    void StartReadLog() override { Engine().StartReadLog(); }
    bool StopReadLog(std::vector<std::u16string>& paths) override { return Engine().StopReadLog(paths); }

    // Java's start does not count: a limit set before it runs from the engine's start.
    void SetTimeout(std::int32_t milliseconds) override {
        m_timeoutMs = milliseconds;
        if (m_engine)
            m_engine->SetTimeout(milliseconds);
    }

    bool IsStarted() const { return m_engine != nullptr; }

private:
    // Starts Java once; an engine without a VM answers every call with its problem.
    LTransformXSL_Saxon& Engine() const;

    std::u16string m_javaRuntimePath;
    std::u16string m_classPath;
    mutable std::unique_ptr<LTransformXSL_Saxon> m_engine;
    std::int32_t m_timeoutMs = 0;
};
