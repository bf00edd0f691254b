// The program's only definitions of libcurl's functions: the executable does not link
// libcurl, so a curl function that is not forwarded here fails to link. To call another one,
// add its pointer to Api, its bind() in Api's constructor, and a forwarding definition below.
//
// libcurl is loaded when the program first uses it, not at start: with its TLS, LDAP and
// PKCS#11 dependencies it makes up a fifth of the work before the main window's first frame,
// and most runs fetch nothing until later. These are the entry points the program calls; each
// forwards to the library, which the first call opens. Without the library every call fails
// the way libcurl reports failures, so a fetch fails and the program carries on.

#include "CurlTransfer.h"

#include <curl/curl.h>
#include <cstdarg>
#include <dlfcn.h>

// The signatures are curl.h's, with va_start after an enum parameter; libcurl's own definitions
// (C, where an enum is an int) do the same, and the calling convention passes it as an int.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

namespace {

struct Api
{
    void* library = nullptr;
    CURLcode (*global_init)(long);
    void (*global_cleanup)();
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_pause)(CURL*, int);
    const char* (*easy_strerror)(CURLcode);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*);
    CURLMcode (*multi_fdset)(CURLM*, fd_set*, fd_set*, fd_set*, int*);
    CURLMcode (*multi_timeout)(CURLM*, long*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    const char* (*multi_strerror)(CURLMcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);

    template<typename F> bool bind(F& function, const char* name)
    {
        function = reinterpret_cast<F>(dlsym(library, name));
        return function != nullptr;
    }

    Api()
    {
        library = dlopen(Curl::kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        const bool complete = bind(global_init, "curl_global_init") && bind(global_cleanup, "curl_global_cleanup")
            && bind(easy_init, "curl_easy_init") && bind(easy_cleanup, "curl_easy_cleanup")
            && bind(easy_setopt, "curl_easy_setopt") && bind(easy_getinfo, "curl_easy_getinfo")
            && bind(easy_perform, "curl_easy_perform") && bind(easy_pause, "curl_easy_pause")
            && bind(easy_strerror, "curl_easy_strerror") && bind(multi_init, "curl_multi_init")
            && bind(multi_cleanup, "curl_multi_cleanup") && bind(multi_add_handle, "curl_multi_add_handle")
            && bind(multi_remove_handle, "curl_multi_remove_handle")
            && bind(multi_perform, "curl_multi_perform") && bind(multi_poll, "curl_multi_poll")
            && bind(multi_fdset, "curl_multi_fdset") && bind(multi_timeout, "curl_multi_timeout")
            && bind(multi_info_read, "curl_multi_info_read") && bind(multi_strerror, "curl_multi_strerror")
            && bind(slist_append, "curl_slist_append") && bind(slist_free_all, "curl_slist_free_all");
        if (!complete) {
            dlclose(library);
            library = nullptr;
        }
    }
};

// Opened once, by whichever thread comes first; kept until the process ends.
const Api* api()
{
    static const Api loaded;
    return loaded.library ? &loaded : nullptr;
}

} // namespace

extern "C" {

CURLcode(curl_global_init)(long flags)
{
    return api() ? api()->global_init(flags) : CURLE_FAILED_INIT;
}

void(curl_global_cleanup)()
{
    if (api())
        api()->global_cleanup();
}

CURL*(curl_easy_init)()
{
    return api() ? api()->easy_init() : nullptr;
}

void(curl_easy_cleanup)(CURL* handle)
{
    if (api() && handle)
        api()->easy_cleanup(handle);
}

// The option's number says the type of its one argument.
CURLcode(curl_easy_setopt)(CURL* handle, CURLoption option, ...)
{
    if (!api())
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = api()->easy_setopt(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = api()->easy_setopt(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = api()->easy_setopt(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = api()->easy_setopt(handle, option, va_arg(arguments, curl_off_t));
    else
        result = api()->easy_setopt(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

// Every piece of information is written through a pointer.
CURLcode(curl_easy_getinfo)(CURL* handle, CURLINFO info, ...)
{
    if (!api())
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    const CURLcode result = api()->easy_getinfo(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

CURLcode(curl_easy_perform)(CURL* handle)
{
    return api() ? api()->easy_perform(handle) : CURLE_FAILED_INIT;
}

CURLcode(curl_easy_pause)(CURL* handle, int bitmask)
{
    return api() ? api()->easy_pause(handle, bitmask) : CURLE_FAILED_INIT;
}

const char*(curl_easy_strerror)(CURLcode code)
{
    return api() ? api()->easy_strerror(code) : "The network library (libcurl.so.4) cannot be loaded";
}

CURLM*(curl_multi_init)()
{
    return api() ? api()->multi_init() : nullptr;
}

CURLMcode(curl_multi_cleanup)(CURLM* handle)
{
    return api() ? api()->multi_cleanup(handle) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_add_handle)(CURLM* multi, CURL* easy)
{
    return api() ? api()->multi_add_handle(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_remove_handle)(CURLM* multi, CURL* easy)
{
    return api() ? api()->multi_remove_handle(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_perform)(CURLM* multi, int* running)
{
    return api() ? api()->multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_poll)(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeoutMs, int* ready)
{
    return api() ? api()->multi_poll(multi, extra, count, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_fdset)(CURLM* multi, fd_set* read, fd_set* write, fd_set* error, int* maxFd)
{
    return api() ? api()->multi_fdset(multi, read, write, error, maxFd) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_timeout)(CURLM* multi, long* timeoutMs)
{
    return api() ? api()->multi_timeout(multi, timeoutMs) : CURLM_BAD_HANDLE;
}

CURLMsg*(curl_multi_info_read)(CURLM* multi, int* queued)
{
    return api() ? api()->multi_info_read(multi, queued) : nullptr;
}

const char*(curl_multi_strerror)(CURLMcode code)
{
    return api() ? api()->multi_strerror(code) : "The network library (libcurl.so.4) cannot be loaded";
}

curl_slist*(curl_slist_append)(curl_slist* list, const char* line)
{
    return api() ? api()->slist_append(list, line) : nullptr;
}

void(curl_slist_free_all)(curl_slist* list)
{
    if (api() && list)
        api()->slist_free_all(list);
}

} // extern "C"
