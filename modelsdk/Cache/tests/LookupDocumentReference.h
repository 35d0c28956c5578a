#pragma once
// What a lookup document says read whole (the reader before it read events as they come): the
// reference for the one that keeps only the records, shared by the tests and the fuzz targets.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/io/Json.h"
#include "modelsdk/Cache/DiskCache.h"

namespace CacheTests
{
inline std::vector<Plodd::DiskCache::Detail::LookupRecord> ReadWhole(const std::string& text, bool& readable,
                                                                     std::size_t& unreadable)
{
    readable = false;
    unreadable = 0;
    std::vector<Plodd::DiskCache::Detail::LookupRecord> out;
    auto doc = Engine::TryParseJson(text);
    if (!doc)
        return out;
    const Engine::Json* list = nullptr;
    if (doc->is_array())
        list = &*doc;
    else if (doc->is_object())
    {
        auto it = doc->find("$values");
        if (it != doc->end() && it->is_array())
            list = &*it;
    }
    if (!list)
        return out;
    readable = true;
    for (const auto& item : *list)
    {
        if (!item.is_object())
            continue;
        auto k = item.find("Key");
        auto v = item.find("Value");
        if (k == item.end() || v == item.end() || !k->is_string() || !v->is_string())
            ++unreadable;
        else
            out.push_back({k->get<std::string>(), v->get<std::string>()});
    }
    return out;
}
}  // namespace CacheTests
