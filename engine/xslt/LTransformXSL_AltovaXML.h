// The second XSLT engine of the settings: an installed AltovaXML reached over COM. There is no
// COM on this platform, so it is never available: every transformation fails with the text that
// says the engine could not be had. The settings that choose it fall back to Saxon.
#pragma once

#include "engine/xslt/LXSLEngine.h"

class LTransformXSL_AltovaXML : public LXSLEngine {
public:
    // False here: the settings that select this engine use Saxon instead.
    static bool IsAvailable() { return false; }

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
    // Not supported by this engine: false, no message.
    bool TransformStringWithStylesheetTextToFile(const std::u16string& stylesheetText,
                                                 const std::u16string& stylesheetBasePath,
                                                 const std::u16string& inputText,
                                                 const std::u16string& inputBasePath,
                                                 const std::u16string& outputPath,
                                                 LXSLMessageList& messages) override;

private:
    // Appends the failure to get the engine (messages are appended, never cleared).
    static bool Unavailable(LXSLMessageList& messages);
};
