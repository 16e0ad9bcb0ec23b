#include "engine/xslt/LTransformXSL_AltovaXML.h"

bool LTransformXSL_AltovaXML::Unavailable(LXSLMessageList& messages) {
    LXSLMessage message;
    message.m_type = LXSLMessage::kError;
    message.m_text = u"Unable to get XSLT 2.0 engine from AltovaXML!";
    message.m_inStylesheet = true;
    messages.push_back(std::move(message));
    return false;
}

bool LTransformXSL_AltovaXML::TransformFile(const std::u16string& stylesheetPath,
                                            const std::u16string& inputPath, const std::u16string& outputPath,
                                            LXSLMessageList& messages) {
    if (stylesheetPath.empty() || inputPath.empty() || outputPath.empty())
        return false;
    return Unavailable(messages);
}

bool LTransformXSL_AltovaXML::TransformFileToString(const std::u16string& stylesheetPath,
                                                    const std::u16string& inputPath, std::u16string&,
                                                    LXSLMessageList& messages) {
    if (stylesheetPath.empty() || inputPath.empty())
        return false;
    return Unavailable(messages);
}

bool LTransformXSL_AltovaXML::TransformStringToString(const std::u16string& stylesheetPath,
                                                      const std::u16string&, std::u16string&,
                                                      LXSLMessageList& messages) {
    if (stylesheetPath.empty())
        return false;
    return Unavailable(messages);
}

bool LTransformXSL_AltovaXML::TransformFileWithStylesheetText(const std::u16string& stylesheetText,
                                                              const std::u16string&,
                                                              const std::u16string& inputPath,
                                                              std::u16string&, LXSLMessageList& messages) {
    if (stylesheetText.empty() || inputPath.empty())
        return false;
    return Unavailable(messages);
}

bool LTransformXSL_AltovaXML::TransformStringWithStylesheetText(const std::u16string& stylesheetText,
                                                                const std::u16string&, const std::u16string&,
                                                                const std::u16string&, std::u16string&,
                                                                LXSLMessageList& messages) {
    if (stylesheetText.empty())
        return false;
    return Unavailable(messages);
}

bool LTransformXSL_AltovaXML::TransformStringWithStylesheetTextToFile(
    const std::u16string&, const std::u16string&, const std::u16string&, const std::u16string&,
    const std::u16string&, LXSLMessageList&) {
    return false;
}
