/*
 * Counts starts and stops of Xerces and the XML signature library behind one mutex. Only the first
 * Initialize actually starts them, and only the Terminate matching the last Initialize stops them,
 * in the reverse order.
 */
#include "engine/dsig/LDSIGPlatform.h"

#include <mutex>

#include <xsec/framework/XSECException.hpp>
#include <xsec/utils/XSECPlatformUtils.hpp>

#include "engine/xml/LXercesPlatform.h"

namespace {

std::mutex g_mutex;
// The number of successful Initialize calls not yet matched by Terminate; zero means both
// libraries are stopped.
int g_count = 0;

} // namespace

bool LDSIGPlatform::Initialize(std::u16string* errorText) {
    std::lock_guard lock(g_mutex);
    if (g_count > 0) {
        ++g_count;
        return true;
    }
    if (!LXercesPlatform::Initialize(errorText))
        return false;
    try {
        // The default provider is OpenSSL's, made once here and kept until the end.
        XSECPlatformUtils::Initialise();
    } catch (const XSECException& e) {
        if (errorText)
            *errorText = e.getMsg() ? std::u16string(e.getMsg()) : u"The signature library cannot start.";
        // Xerces, started just above, is stopped again, so a failed start leaves its count where
        // it was.
        LXercesPlatform::Terminate();
        return false;
    } catch (...) {
        if (errorText)
            *errorText = u"The signature library cannot start.";
        LXercesPlatform::Terminate();
        return false;
    }
    g_count = 1;
    return true;
}

void LDSIGPlatform::Terminate() {
    std::lock_guard lock(g_mutex);
    if (g_count == 0 || --g_count > 0)
        return;
    XSECPlatformUtils::Terminate();
    LXercesPlatform::Terminate();
}

bool LDSIGPlatform::IsInitialized() {
    std::lock_guard lock(g_mutex);
    return g_count > 0;
}
