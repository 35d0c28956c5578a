/*
 * Keeps string pairs in a vector, so enumeration follows the order in which keys were first added.
 * Lookups scan from the front, which makes their cost grow with the number of entries. Keys stay
 * unique because both inserting methods search before they append.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace VEXO::ModelSDK
{

// A string-to-string map that enumerates in insertion order (query parameters
// and headers keep the order in which they were added).
class OrderedStringMap
{
public:
    using Entry = std::pair<std::string, std::string>;

    OrderedStringMap() = default;
    OrderedStringMap(std::initializer_list<Entry> entries)
    {
        // Going through Set means a repeated key keeps its first position and takes its last
        // value.
        for (const auto& e : entries)
            Set(e.first, e.second);
    }

    // Adds the key at the end, or replaces its value in place.
    void Set(const std::string& key, std::string value)
    {
        for (auto& e : _entries)
        {
            if (e.first == key)
            {
                e.second = std::move(value);
                return;
            }
        }
        _entries.emplace_back(key, std::move(value));
    }
    std::string& operator[](const std::string& key)
    {
        for (auto& e : _entries)
        {
            if (e.first == key)
                return e.second;
        }
        // A missing key is added with an empty value; the returned reference can dangle once
        // another entry is added or removed.
        _entries.emplace_back(key, std::string());
        return _entries.back().second;
    }
    const std::string* Find(const std::string& key) const
    {
        for (const auto& e : _entries)
        {
            if (e.first == key)
                return &e.second;
        }
        // Null means the key is absent, which differs from a pointer to an empty value.
        return nullptr;
    }
    bool Remove(const std::string& key)
    {
        for (auto it = _entries.begin(); it != _entries.end(); ++it)
        {
            if (it->first == key)
            {
                // Later entries shift down, so the remaining order is kept.
                _entries.erase(it);
                return true;
            }
        }
        return false;
    }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

private:
    std::vector<Entry> _entries;
};

}  // namespace VEXO::ModelSDK
