/*
 * Opens the first libcurl build the loader accepts, resolves each function by name into a table of
 * pointers, then initialises curl. The first call of Library() runs these steps through Load();
 * once they succeed, later calls return the same table.
 */
#include "engine/web/CurlLibrary.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Engine::Curl
{

namespace
{

Api Load()
{
    void* library = nullptr;
    std::string errors;
    for (const char* name : kLibraryNames)
    {
        // RTLD_NOW resolves undefined functions here, so a build with an unmet one fails now and
        // the next name is tried, instead of failing in mid-transfer.
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library)
        {
            break;
        }
        const char* error = dlerror();
        errors += std::string(errors.empty() ? "" : "; ") + (error ? error : name);
    }
    if (!library)
    {
        throw std::runtime_error("libcurl could not be loaded: " + errors);
    }
    // Kept for the rest of the process (handles and callbacks of curl live as long).
    Api api{};
    auto bind = [&](auto& function, const char* symbol)
    {
        void* address = dlsym(library, symbol);
        if (!address)
        {
            throw std::runtime_error(std::string("libcurl lacks ") + symbol);
        }
        // dlsym returns an object pointer, which C++ need not let a cast turn into a function
        // pointer; copying the bytes needs equal sizes.
        static_assert(sizeof(function) == sizeof(address));
        std::memcpy(&function, &address, sizeof(address));
    };
    bind(api.global_init, "curl_global_init");
    bind(api.easy_init, "curl_easy_init");
    bind(api.easy_setopt, "curl_easy_setopt");
    bind(api.easy_getinfo, "curl_easy_getinfo");
    bind(api.easy_cleanup, "curl_easy_cleanup");
    bind(api.easy_strerror, "curl_easy_strerror");
    bind(api.slist_append, "curl_slist_append");
    bind(api.slist_free_all, "curl_slist_free_all");
    bind(api.multi_init, "curl_multi_init");
    bind(api.multi_add_handle, "curl_multi_add_handle");
    bind(api.multi_remove_handle, "curl_multi_remove_handle");
    bind(api.multi_perform, "curl_multi_perform");
    bind(api.multi_poll, "curl_multi_poll");
    bind(api.multi_info_read, "curl_multi_info_read");
    bind(api.multi_cleanup, "curl_multi_cleanup");
    // Comes after every bind, so a missing symbol throws before curl sets up its global state.
    api.global_init(CURL_GLOBAL_DEFAULT);
    return api;
}

}  // namespace

const Api& Library()
{
    // A throwing initialisation leaves the static unset, so the next call loads again.
    static const Api api = Load();
    return api;
}

}  // namespace Engine::Curl
