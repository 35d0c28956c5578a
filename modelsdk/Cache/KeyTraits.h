#pragma once
// How a key type is written as text in the lookup files and read back, and how keys are
// compared. Text keys are taken unchanged; integral keys use plain decimal.
#include <charconv>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "instructions/Model/Values.h"
#include "modelsdk/Cache/CacheExceptions.h"

namespace Plodd::DiskCache
{
template <class TKey>
struct KeyTraits;

template <>
struct KeyTraits<std::string>
{
    static std::string ToText(const std::string& key) { return key; }
    static std::string FromText(const std::string& text) { return text; }
};

template <std::integral TKey>
struct KeyTraits<TKey>
{
    static std::string ToText(TKey key) { return std::to_string(key); }
    static TKey FromText(const std::string& text)
    {
        TKey value{};
        const auto* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (ec != std::errc() || ptr != end)
            throw NumberFormatException("The key '" + text + "' is not a number of the key type.");
        return value;
    }
};

// Key equality of the tables and of the policies' sets. The default is the key type's own
// equality and hash.
template <class TKey>
class IEqualityComparer
{
public:
    virtual ~IEqualityComparer() = default;
    virtual bool Equals(const TKey& a, const TKey& b) const = 0;
    virtual std::size_t GetHashCode(const TKey& key) const = 0;
};

template <class TKey>
class DefaultEqualityComparer : public IEqualityComparer<TKey>
{
public:
    bool Equals(const TKey& a, const TKey& b) const override { return a == b; }
    // Text keys come from downloaded content (addresses, paths): hashed with the process's seed,
    // so that no list of keys can be written ahead whose hashes all agree.
    std::size_t GetHashCode(const TKey& key) const override
    {
        if constexpr (std::is_same_v<TKey, std::string>)
            return VEXO::QUIBLib::HashText(key);
        else
            return std::hash<TKey>{}(key);
    }

    static std::shared_ptr<const IEqualityComparer<TKey>> Instance()
    {
        static const auto instance = std::make_shared<const DefaultEqualityComparer<TKey>>();
        return instance;
    }
};

// Adapters that let standard containers use a comparer.
template <class TKey>
struct ComparerHash
{
    std::shared_ptr<const IEqualityComparer<TKey>> comparer;
    std::size_t operator()(const TKey& k) const { return comparer->GetHashCode(k); }
};
template <class TKey>
struct ComparerEqual
{
    std::shared_ptr<const IEqualityComparer<TKey>> comparer;
    bool operator()(const TKey& a, const TKey& b) const { return comparer->Equals(a, b); }
};
}  // namespace Plodd::DiskCache
