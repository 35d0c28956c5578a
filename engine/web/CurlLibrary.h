#pragma once

// libcurl, bound when the first transfer needs it instead of when the process starts. A process
// that makes no request (the tool's offline commands, most test programs) then never maps curl and
// the libraries it brings (TLS, HTTP/2, IDN, SSH, LDAP, Kerberos: 26 of them), whose loading and
// set-up took about 6 ms of every start. Only the functions the web layer calls are bound, with
// curl's own signatures; the headers are curl's.

#include <curl/curl.h>

namespace Engine::Curl
{

struct Api
{
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL* easy, CURLoption option, ...);
    CURLcode (*easy_getinfo)(CURL* easy, CURLINFO info, ...);
    void (*easy_cleanup)(CURL* easy);
    const char* (*easy_strerror)(CURLcode code);
    curl_slist* (*slist_append)(curl_slist* list, const char* line);
    void (*slist_free_all)(curl_slist* list);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM* multi, CURL* easy);
    CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* easy);
    CURLMcode (*multi_perform)(CURLM* multi, int* running);
    CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd extra[], unsigned int extraCount, int timeoutMs,
                            int* ready);
    CURLMsg* (*multi_info_read)(CURLM* multi, int* left);
    CURLMcode (*multi_cleanup)(CURLM* multi);
};

// The names tried, in order: the build the project links against, then the other builds Debian
// ships of the same interface (the soname has been 4 since 2006).
inline constexpr const char* kLibraryNames[] = {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl-nss.so.4"};

// The bound functions, loaded (and curl_global_init run) once per process, from any thread.
// Throws std::runtime_error, naming what is missing, when the library cannot be loaded or lacks one
// of them; a later call tries again.
const Api& Library();

}  // namespace Engine::Curl
