// The regular-expression Unicode tables of a statically linked Xerces-C, built when a schema
// first needs them rather than while the library starts. Building them costs three quarters of
// the instructions of a console check of a small file, which most runs (well-formedness checks,
// DTDs, schemas without patterns) never use. The program links with
//   --wrap=<XMLInitializer::initializeRangeTokenMap>, --wrap=<...initializeRegularExpression>,
//   --wrap=<XMLInitializer::terminateRangeTokenMap>, --wrap=<TokenFactory::staticGetRange>
// so the start skips the two initializers, and the one function through which the library
// reaches the tables (every pattern that names a character class, and the word range of the
// regular expressions themselves) runs them first. Linked only into programs that link Xerces
// statically (engine/CMakeLists.txt); the shared library builds its tables at start as before.
#include <atomic>
#include <mutex>

#include <xercesc/util/XercesDefs.hpp>

namespace xercesc_3_2 {
class RangeToken;
}

extern "C" {
void __real__ZN11xercesc_3_214XMLInitializer23initializeRangeTokenMapEv();
void __real__ZN11xercesc_3_214XMLInitializer27initializeRegularExpressionEv();
void __real__ZN11xercesc_3_214XMLInitializer22terminateRangeTokenMapEv();
xercesc_3_2::RangeToken* __real__ZN11xercesc_3_212TokenFactory14staticGetRangeEPKDsb(const XMLCh* name,
                                                                                     bool complement);
}

namespace {

// Whether the tables of the running library are built; they go with its termination. Set before
// the regular expressions' word range is made, which asks for a table itself.
std::atomic<bool> g_built{false};
std::mutex g_mutex;

void BuildTables() {
    std::lock_guard lock(g_mutex);
    if (g_built.load(std::memory_order_relaxed))
        return;
    __real__ZN11xercesc_3_214XMLInitializer23initializeRangeTokenMapEv();
    g_built.store(true, std::memory_order_release);
    __real__ZN11xercesc_3_214XMLInitializer27initializeRegularExpressionEv();
}

} // namespace

extern "C" {

void __wrap__ZN11xercesc_3_214XMLInitializer23initializeRangeTokenMapEv() {}

void __wrap__ZN11xercesc_3_214XMLInitializer27initializeRegularExpressionEv() {}

void __wrap__ZN11xercesc_3_214XMLInitializer22terminateRangeTokenMapEv() {
    std::lock_guard lock(g_mutex);
    __real__ZN11xercesc_3_214XMLInitializer22terminateRangeTokenMapEv();
    g_built.store(false, std::memory_order_release);
}

xercesc_3_2::RangeToken* __wrap__ZN11xercesc_3_212TokenFactory14staticGetRangeEPKDsb(const XMLCh* name,
                                                                                     bool complement) {
    if (!g_built.load(std::memory_order_acquire))
        BuildTables();
    return __real__ZN11xercesc_3_212TokenFactory14staticGetRangeEPKDsb(name, complement);
}
}
