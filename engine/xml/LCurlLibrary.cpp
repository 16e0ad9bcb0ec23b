/*
 * Loads libcurl by name at run time and fills the function pointers of LCurlLibrary from it. Get
 * runs Load once per process under a once flag and keeps the one instance and the failure message
 * in statics, so every later call returns the same pointer or the same reason without loading
 * again. Load resolves the entry points in order, stops at the first one missing, and only then
 * runs curl_global_init.
 */
#include "engine/xml/LCurlLibrary.h"

#include <mutex>

#include <dlfcn.h>

namespace {

// The soname of Debian's libcurl4 (OpenSSL); the one the headers were built against.
constexpr const char* kLibraryName = "libcurl.so.4";

// Casts the symbol to the field's pointer type. For a missing symbol, error names it and the
// result is false.
template <typename F> bool Resolve(void* library, const char* name, F& function, std::string& error) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    if (!function)
        error = std::string(kLibraryName) + " lacks " + name;
    return function != nullptr;
}

} // namespace

bool LCurlLibrary::Load(std::string& error) {
    // Local: its symbols never stand in for those of another libcurl in the process.
    void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = ::dlerror();
        error = reason ? reason : std::string(kLibraryName) + " cannot be loaded";
        return false;
    }
    // curl_global_init is needed only during loading, so it is held in a local rather than a
    // member.
    decltype(&curl_global_init) global_init = nullptr;
    const bool resolved = Resolve(library, "curl_global_init", global_init, error) &&
                          Resolve(library, "curl_easy_init", easy_init, error) &&
                          Resolve(library, "curl_easy_cleanup", easy_cleanup, error) &&
                          Resolve(library, "curl_easy_setopt", easy_setopt, error) &&
                          Resolve(library, "curl_easy_getinfo", easy_getinfo, error) &&
                          Resolve(library, "curl_easy_strerror", easy_strerror, error) &&
                          Resolve(library, "curl_multi_init", multi_init, error) &&
                          Resolve(library, "curl_multi_cleanup", multi_cleanup, error) &&
                          Resolve(library, "curl_multi_add_handle", multi_add_handle, error) &&
                          Resolve(library, "curl_multi_remove_handle", multi_remove_handle, error) &&
                          Resolve(library, "curl_multi_perform", multi_perform, error) &&
                          Resolve(library, "curl_multi_poll", multi_poll, error) &&
                          Resolve(library, "curl_multi_info_read", multi_info_read, error) &&
                          Resolve(library, "curl_multi_strerror", multi_strerror, error) &&
                          Resolve(library, "curl_multi_fdset", multi_fdset, error) &&
                          Resolve(library, "curl_multi_timeout", multi_timeout, error) &&
                          Resolve(library, "curl_slist_append", slist_append, error) &&
                          Resolve(library, "curl_slist_free_all", slist_free_all, error);
    if (!resolved)
        return false; // the library stays loaded: unloading it buys nothing
    // This runs only after every pointer has resolved, so easy_strerror is available to describe a
    // failed initialisation.
    const CURLcode init = global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) {
        error = std::string("curl_global_init failed: ") + easy_strerror(init);
        return false;
    }
    return true;
}

const LCurlLibrary* LCurlLibrary::Get(std::string* error) {
    static std::once_flag once;
    static LCurlLibrary* library = nullptr;
    static std::string failure;
    // call_once makes concurrent first callers wait for the single load. A failed load still
    // completes the once flag, so it is never retried.
    std::call_once(once, [] {
        static LCurlLibrary loaded;
        if (loaded.Load(failure))
            library = &loaded;
    });
    // The reason is copied only on failure, and only when the caller passed somewhere to put it.
    if (!library && error)
        *error = failure;
    return library;
}
