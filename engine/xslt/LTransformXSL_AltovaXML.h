// The second XSLT engine of the settings: an installed AltovaXML reached over COM. There is no
// COM on this platform, so it is never available: every transformation fails with the text that
// says the engine could not be had. The settings that choose it fall back to Saxon.
#pragma once

#include "engine/xslt/LXSLEngine.h"

class LTransformXSL_AltovaXML : public LXSLEngine {
public:
    // False here: the settings that select this engine use Saxon instead.
    static bool IsAvailable() { return false; }

    // Fails with the text that says the engine could not be had; a file output is not
    // supported from a stylesheet text (false, no message).
    bool Transform(const LXSLRequest& request, LXSLMessageList& messages) override;

private:
    // Appends the failure to get the engine (messages are appended, never cleared).
    static bool Unavailable(LXSLMessageList& messages);
};
