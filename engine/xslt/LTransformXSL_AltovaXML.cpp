/*
 * Reports AltovaXML as unavailable: Transform silently rejects missing arguments, otherwise
 * appends one stylesheet error and returns false.
 */
#include "engine/xslt/LTransformXSL_AltovaXML.h"

bool LTransformXSL_AltovaXML::Unavailable(LXSLMessageList& messages) {
    LXSLMessage message;
    message.m_type = LXSLMessage::kError;
    message.m_text = u"Unable to get XSLT 2.0 engine from AltovaXML!";
    message.m_inStylesheet = true;
    messages.push_back(std::move(message));
    return false;
}

bool LTransformXSL_AltovaXML::Transform(const LXSLRequest& request, LXSLMessageList& messages) {
    if (request.stylesheet.Value().empty() || (!request.input.IsText() && request.input.Value().empty()))
        return false;
    // An empty output path, or a file output from a stylesheet text, fails without a message.
    if (request.outputPath.IsSet() && (request.outputPath.Get().empty() || request.stylesheet.IsText()))
        return false;
    return Unavailable(messages);
}
