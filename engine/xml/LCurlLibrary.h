// libcurl, loaded when the first resource is fetched rather than when a program starts: with
// its TLS, HTTP/2, IDN, LDAP and Kerberos libraries it is most of what a start-up would map,
// and most runs fetch nothing. Thread-safe; loaded once and kept for the process.
#pragma once

#include <string>

#include <curl/curl.h>

class LCurlLibrary {
public:
    // The loaded library with curl_global_init done, or null with the reason in error.
    static const LCurlLibrary* Get(std::string* error = nullptr);

    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_strerror) multi_strerror = nullptr;
    decltype(&curl_multi_fdset) multi_fdset = nullptr;
    decltype(&curl_multi_timeout) multi_timeout = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;

private:
    LCurlLibrary() = default;
    bool Load(std::string& error);
};
