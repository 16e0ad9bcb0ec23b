// The libcurl functions that a statically linked Xerces-C refers to (its own net accessor, which
// the engine replaces as soon as Xerces starts), forwarded to the libcurl that LCurlLibrary
// loads on first use. Linked only into programs that link Xerces statically; with these the
// program needs no libcurl at start-up. curl_global_init and curl_global_cleanup load nothing:
// Xerces calls them while it starts and ends, and LCurlLibrary initialises the library it loads.
#include <cstdarg>

#include <curl/curl.h>

#include "engine/xml/LCurlLibrary.h"

#undef curl_easy_setopt
#undef curl_easy_getinfo

namespace {

const LCurlLibrary* Curl() {
    return LCurlLibrary::Get();
}

} // namespace

extern "C" {

CURLcode curl_global_init(long) {
    return CURLE_OK;
}

void curl_global_cleanup(void) {}

CURL* curl_easy_init(void) {
    const LCurlLibrary* curl = Curl();
    return curl ? curl->easy_init() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    if (const LCurlLibrary* curl = Curl())
        curl->easy_cleanup(handle);
}

// The argument's type follows from the option's number range, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    const LCurlLibrary* curl = Curl();
    if (!curl)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = curl->easy_setopt(handle, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = curl->easy_setopt(handle, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = curl->easy_setopt(handle, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = curl->easy_setopt(handle, option, va_arg(args, curl_off_t));
    else
        result = curl->easy_setopt(handle, option, va_arg(args, void*));
    va_end(args);
    return result;
}

// Every kind of information is returned through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    const LCurlLibrary* curl = Curl();
    if (!curl)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    const CURLcode result = curl->easy_getinfo(handle, info, va_arg(args, void*));
    va_end(args);
    return result;
}

CURLM* curl_multi_init(void) {
    const LCurlLibrary* curl = Curl();
    return curl ? curl->multi_init() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    const LCurlLibrary* curl = Curl();
    return curl ? curl->multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    const LCurlLibrary* curl = Curl();
    return curl ? curl->multi_add_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    const LCurlLibrary* curl = Curl();
    return curl ? curl->multi_remove_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    const LCurlLibrary* curl = Curl();
    return curl ? curl->multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_fdset(CURLM* multi, fd_set* readFds, fd_set* writeFds, fd_set* errorFds, int* maxFd) {
    const LCurlLibrary* curl = Curl();
    return curl ? curl->multi_fdset(multi, readFds, writeFds, errorFds, maxFd) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_timeout(CURLM* multi, long* milliseconds) {
    const LCurlLibrary* curl = Curl();
    return curl ? curl->multi_timeout(multi, milliseconds) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    const LCurlLibrary* curl = Curl();
    return curl ? curl->multi_info_read(multi, queued) : nullptr;
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    const LCurlLibrary* curl = Curl();
    return curl ? curl->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (const LCurlLibrary* curl = Curl())
        curl->slist_free_all(list);
}

} // extern "C"
