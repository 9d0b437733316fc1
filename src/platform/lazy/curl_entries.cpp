// libcurl's entry points the HTTP client uses (lazy_library.h). Without the library no transfer
// starts, and every request completes as failed.
#include <curl/curl.h>

#include <cstdarg>

#include "platform/lazy/lazy_library.h"

// curl.h names these two as macros of themselves in C++.
#undef curl_easy_setopt
#undef curl_easy_getinfo

ZK_LAZY_VOID(curl, curl_easy_cleanup, (CURL *curl), (curl))
ZK_LAZY_ENTRY(curl, char*, curl_easy_escape, (CURL *handle, const char *string, int length), (handle, string, length), nullptr)
ZK_LAZY_ENTRY(curl, CURL*, curl_easy_init, (), (), nullptr)
ZK_LAZY_ENTRY(curl, const char*, curl_easy_strerror, (CURLcode code), (code), "libcurl could not be loaded")
ZK_LAZY_VOID(curl, curl_free, (void *p), (p))
ZK_LAZY_ENTRY(curl, time_t, curl_getdate, (const char *p, const time_t *unused), (p, unused), -1)
ZK_LAZY_ENTRY(curl, CURLcode, curl_global_init, (long flags), (flags), CURLE_FAILED_INIT)
ZK_LAZY_ENTRY(curl, CURLMcode, curl_multi_add_handle, (CURLM *multi_handle, CURL *curl_handle), (multi_handle, curl_handle), CURLM_BAD_HANDLE)
ZK_LAZY_ENTRY(curl, CURLMcode, curl_multi_cleanup, (CURLM *multi_handle), (multi_handle), CURLM_BAD_HANDLE)
ZK_LAZY_ENTRY(curl, CURLMsg*, curl_multi_info_read, (CURLM *multi_handle, int *msgs_in_queue), (multi_handle, msgs_in_queue), nullptr)
ZK_LAZY_ENTRY(curl, CURLM*, curl_multi_init, (), (), nullptr)
ZK_LAZY_ENTRY(curl, CURLMcode, curl_multi_perform, (CURLM *multi_handle, int *running_handles), (multi_handle, running_handles), CURLM_BAD_HANDLE)
ZK_LAZY_ENTRY(curl, CURLMcode, curl_multi_remove_handle, (CURLM *multi_handle, CURL *curl_handle), (multi_handle, curl_handle), CURLM_BAD_HANDLE)

// The two variadic entry points take exactly one argument after the option, of the type the
// option's number range says (curl.h's CURLOPTTYPE_ and CURLINFO_ ranges).
extern "C" CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    static const auto fn = reinterpret_cast<decltype(&::curl_easy_setopt)>(zk::lazy::find(zk::lazy::curl, "curl_easy_setopt"));
    if (!fn) return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, option);
    CURLcode r;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        r = fn(curl, option, va_arg(ap, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT || option >= CURLOPTTYPE_BLOB) {
        r = fn(curl, option, va_arg(ap, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        using AnyFunction = void (*)();
        r = fn(curl, option, va_arg(ap, AnyFunction));
    } else {
        r = fn(curl, option, va_arg(ap, curl_off_t));
    }
    va_end(ap);
    return r;
}

extern "C" CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    static const auto fn = reinterpret_cast<decltype(&::curl_easy_getinfo)>(zk::lazy::find(zk::lazy::curl, "curl_easy_getinfo"));
    if (!fn) return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, info);
    void* out = va_arg(ap, void*);  // every CURLINFO_ kind is read into a pointer the caller gives
    va_end(ap);
    return fn(curl, info, out);
}
