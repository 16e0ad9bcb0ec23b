#include "engine/xml/LXercesPlatform.h"

#include <mutex>

#include <malloc.h>

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMLSParser.hpp>
#include <xercesc/parsers/AbstractDOMParser.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/validation/XercesNamespaceHooks.h"
#include "engine/xml/LXercesFileMgr.h"
#include "engine/xml/WinInetNetAccessor.h"
#include "platform/Utf.h"

XERCES_CPP_NAMESPACE_USE

namespace {

std::mutex g_mutex;
int g_initCount = 0;

} // namespace

bool LXercesPlatform::Initialize(std::u16string* errorText) {
    LinkXercesNamespaceHooks();
    std::lock_guard lock(g_mutex);
    if (g_initCount == 0) {
        // Every entity the parser expands gets a reader of some 170 KB, freed at its end. With
        // the C library's adaptive thresholds each one went to the kernel and back (brk or mmap,
        // then trim): a document of a few thousand entity references took 12 s instead of 0.7.
        // Blocks below 4 MB come from the heap, which keeps up to 16 MB it no longer needs.
        mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
        try {
            XMLPlatformUtils::Initialize();
            // Local files keep the bytes of their names, and only regular files are read as
            // entities, DTDs and schemas: a FIFO or a device would block or never end.
            delete XMLPlatformUtils::fgFileMgr;
            XMLPlatformUtils::fgFileMgr = new LXercesFileMgr();
            // The library's own accessor has no time-outs: one dead server would hang a batch.
            // Ours checks certificates, allows http and https only and gives up on a stall.
            delete XMLPlatformUtils::fgNetAccessor;
            XMLPlatformUtils::fgNetAccessor = new WinInetNetAccessor();
        } catch (const XMLException& e) {
            if (errorText)
                *errorText = e.getMessage() ? e.getMessage() : u"Xerces-C could not be initialized";
            return false;
        } catch (...) {
            if (errorText)
                *errorText = u"Xerces-C could not be initialized";
            return false;
        }
    }
    ++g_initCount;
    return true;
}

void LXercesPlatform::Terminate() {
    std::lock_guard lock(g_mutex);
    if (g_initCount == 0)
        return;
    if (--g_initCount == 0)
        XMLPlatformUtils::Terminate();
}

bool LXercesPlatform::IsInitialized() {
    std::lock_guard lock(g_mutex);
    return g_initCount > 0;
}

SecurityManager* LXercesPlatform::GetSecurityManager() {
    // Static storage rather than the library's heap: valid whoever initialized the library, and
    // never left behind at its termination. Parsers only read it.
    struct LimitedManager : SecurityManager {
        LimitedManager() { setEntityExpansionLimit(kEntityExpansionLimit); }
    };
    static LimitedManager manager;
    return &manager;
}

void LXercesPlatform::ConfigureForOutsideInput(SAX2XMLReader& reader) {
    reader.setProperty(XMLUni::fgXercesSecurityManager, GetSecurityManager());
}

void LXercesPlatform::ConfigureForOutsideInput(AbstractDOMParser& parser) {
    parser.setSecurityManager(GetSecurityManager());
}

void LXercesPlatform::ConfigureForOutsideInput(DOMLSParser& parser) {
    parser.getDomConfig()->setParameter(XMLUni::fgXercesSecurityManager, GetSecurityManager());
}

void LXercesPlatform::InstallNetAccessor(std::unique_ptr<XMLNetAccessor> accessor) {
    if (!accessor)
        accessor = std::make_unique<WinInetNetAccessor>();
    std::lock_guard lock(g_mutex);
    delete XMLPlatformUtils::fgNetAccessor;
    XMLPlatformUtils::fgNetAccessor = accessor.release();
}
