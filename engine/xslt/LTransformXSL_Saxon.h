// The XSLT engine that runs Saxon in the process's Java VM. Each call transforms with a new
// transformer and listener; a stylesheet file's compiled form is kept for the next calls while
// the file and its modules stay unchanged on disk, and one transformer factory serves every call.
#pragma once

#include "engine/xslt/LSaxonJavaVM.h"
#include "engine/xslt/LXSLEngine.h"

class LTransformXSL_Saxon : public LXSLEngine {
public:
    explicit LTransformXSL_Saxon(LJavaRuntime* runtime);

    bool TransformFile(const std::u16string& stylesheetPath, const std::u16string& inputPath,
                       const std::u16string& outputPath, LXSLMessageList& messages) override;
    bool TransformFileToString(const std::u16string& stylesheetPath, const std::u16string& inputPath,
                               std::u16string& result, LXSLMessageList& messages) override;
    bool TransformStringToString(const std::u16string& stylesheetPath, const std::u16string& inputText,
                                 std::u16string& result, LXSLMessageList& messages) override;
    bool TransformFileWithStylesheetText(const std::u16string& stylesheetText,
                                         const std::u16string& stylesheetBasePath,
                                         const std::u16string& inputPath, std::u16string& result,
                                         LXSLMessageList& messages) override;
    bool TransformStringWithStylesheetText(const std::u16string& stylesheetText,
                                           const std::u16string& stylesheetBasePath,
                                           const std::u16string& inputText,
                                           const std::u16string& inputBasePath, std::u16string& result,
                                           LXSLMessageList& messages) override;
    bool TransformStringWithStylesheetTextToFile(const std::u16string& stylesheetText,
                                                 const std::u16string& stylesheetBasePath,
                                                 const std::u16string& inputText,
                                                 const std::u16string& inputBasePath,
                                                 const std::u16string& outputPath,
                                                 LXSLMessageList& messages) override;
    // Compiles the files on background Java threads, side by side.
    void PrepareStylesheets(const std::vector<std::u16string>& paths) override;

    // Why the engine cannot run (no VM, a class missing, not Saxon); empty when it can.
    std::u16string GetProblem() const;
    // How many stylesheets this engine compiled so far (kept ones are not compiled again).
    int GetCompileCount() const { return m_vm.GetCompileCount(); }

private:
    struct Job {
        bool stylesheetIsText = false;
        const std::u16string* stylesheet = nullptr; // a path or a text
        const std::u16string* stylesheetBase = nullptr;
        bool inputIsText = false;
        const std::u16string* input = nullptr; // a path or a text
        const std::u16string* inputBase = nullptr;
        bool inputRequired = true;
        const std::u16string* outputPath = nullptr; // null: a text result
        std::u16string* result = nullptr;
    };
    bool Run(const Job& job, LXSLMessageList& messages);
    bool Execute(JNIEnv* env, const Job& job, LXSLMessageList& messages);

    LSaxonJavaVM m_vm;
};
