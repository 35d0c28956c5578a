#pragma once
// Eviction policies: from all entries and the capacity, the entries to evict. Every policy
// orders the entries (stable), keeps the longest prefix that fits the capacity (and, for the
// time policies, passes the age test), and returns every other entry in input order.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "engine/io/DateTime.h"
#include "modelsdk/Cache/CacheClock.h"
#include "modelsdk/Cache/CacheEntry.h"
#include "modelsdk/Cache/CacheExceptions.h"
#include "modelsdk/Cache/KeyTraits.h"

namespace Plodd::DiskCache
{
template <class TKey>
using EntryList = std::vector<std::shared_ptr<ICacheEntry<TKey>>>;

// The statistic an ordering policy ranks entries by, in a form that changes only when the
// entry itself changes (it is stored or read), never with the clock: the steady-timer instant
// of the last access, the access count, the creation time.
enum class EntryRank
{
    LastAccess,
    AccessCount,
    CreationTime,
};

// How a policy orders entries, for a cache that keeps its entries ranked as they change and
// evicts from the end of that order instead of ordering every entry on every pass.
struct EvictionOrder
{
    EntryRank rank;
    bool keepLargestFirst;  // true: the smallest rank is evicted first
};

template <class TKey>
class ICachePolicy
{
public:
    virtual ~ICachePolicy() = default;
    virtual EntryList<TKey> GetExpiredEntries(const EntryList<TKey>& entries,
                                              std::uint64_t maximumStorageCapacity) = 0;
    // True when the policy evicts nothing while all entries together fit the capacity, so a
    // cache may skip a pass then (the result would be empty).
    virtual bool EvictsOnlyOverCapacity() const { return false; }
};

// The common scheme of the ordering policies.
template <class TKey>
class OrderedCachePolicy : public ICachePolicy<TKey>
{
public:
    explicit OrderedCachePolicy(std::shared_ptr<const IEqualityComparer<TKey>> keyComparer)
        : _keyComparer(keyComparer ? std::move(keyComparer) : DefaultEqualityComparer<TKey>::Instance())
    {
    }

    const std::shared_ptr<const IEqualityComparer<TKey>>& KeyComparer() const { return _keyComparer; }

    EntryList<TKey> GetExpiredEntries(const EntryList<TKey>& entries, std::uint64_t maximumStorageCapacity) override
    {
        if (maximumStorageCapacity == 0)
            throw ArgumentOutOfRangeException("maximumStorageCapacity", "The maximum storage capacity must be non-zero.");
        const std::int64_t now = PassNow();
        struct Item
        {
            std::int64_t sortValue;
            std::size_t index;
        };
        std::vector<Item> items;
        items.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i])
                items.push_back(Item{SortValue(*entries[i]), i});
        const bool descending = LatestFirst();
        std::stable_sort(items.begin(), items.end(),
                         [descending](const Item& a, const Item& b)
                         { return descending ? a.sortValue > b.sortValue : a.sortValue < b.sortValue; });

        // Walk the order and keep the prefix that fits.
        std::vector<char> kept(entries.size(), 0);
        std::uint64_t total = 0;
        std::size_t keptCount = 0;
        for (const auto& item : items)
        {
            const auto& entry = *entries[item.index];
            if (!PassesAgeTest(item.sortValue, now))
                break;
            const std::uint64_t size = entry.Size();
            if (size > maximumStorageCapacity - std::min(total, maximumStorageCapacity))
                break;
            total += size;
            kept[item.index] = 1;
            ++keptCount;
        }
        EntryList<TKey> expired;
        if (keptCount == items.size())
            return expired;
        // An entry is evicted unless its key is a kept key (several entries may share a key):
        // compare only the keys of the candidates, so a pass over many kept entries allocates
        // nothing per entry.
        std::unordered_set<TKey, ComparerHash<TKey>, ComparerEqual<TKey>> candidates(
            0, ComparerHash<TKey>{_keyComparer}, ComparerEqual<TKey>{_keyComparer});
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] && !kept[i])
                candidates.insert(entries[i]->Key());
        std::unordered_set<TKey, ComparerHash<TKey>, ComparerEqual<TKey>> keptCandidates(
            0, ComparerHash<TKey>{_keyComparer}, ComparerEqual<TKey>{_keyComparer});
        if (keptCount > 0)
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (kept[i] && candidates.count(entries[i]->Key()))
                    keptCandidates.insert(entries[i]->Key());
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] && !kept[i] && !keptCandidates.count(entries[i]->Key()))
                expired.push_back(entries[i]);
        return expired;
    }

    // Set for the built-in policies, whose order is one of the entry ranks: a cache that keeps
    // its entries in that order (ties: the entry ranked earlier counts as less recent, so it
    // is evicted first by the policies that keep the largest rank, last by the others) may
    // run a pass with ExpiredInEvictionOrder instead of GetExpiredEntries.
    virtual std::optional<EvictionOrder> IncrementalOrder() const { return std::nullopt; }

    // The pass of GetExpiredEntries over entries already in order, worst first (the reverse
    // of the keep order), with `total` the size of all of them and unique keys: the entries
    // to evict, worst first. `next` yields the next entry (a pointer to its shared pointer)
    // or null at the end; only the evicted entries and the first kept one are visited. The
    // kept prefix is the same as GetExpiredEntries keeps, since sizes are non-zero and the
    // age test is monotone along the order.
    template <class Next>
    EntryList<TKey> ExpiredInEvictionOrder(Next&& next, std::uint64_t total, std::uint64_t maximumStorageCapacity) const
    {
        if (maximumStorageCapacity == 0)
            throw ArgumentOutOfRangeException("maximumStorageCapacity", "The maximum storage capacity must be non-zero.");
        const std::int64_t now = PassNow();
        EntryList<TKey> expired;
        while (const std::shared_ptr<ICacheEntry<TKey>>* entry = next())
        {
            if (total <= maximumStorageCapacity && PassesAgeTest(SortValue(**entry), now))
                break;
            expired.push_back(*entry);
            total -= std::min(total, (*entry)->Size());
        }
        return expired;
    }

protected:
    virtual std::int64_t SortValue(const ICacheEntry<TKey>& entry) const = 0;
    // True: the largest sort value is kept first.
    virtual bool LatestFirst() const = 0;
    // The clock reading of one pass (read once per call; policies keep no state between calls).
    virtual std::int64_t PassNow() const { return 0; }
    virtual bool PassesAgeTest(std::int64_t /*sortValue*/, std::int64_t /*now*/) const { return true; }

    static std::int64_t Clamp(std::uint64_t v)
    {
        return v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v);
    }

private:
    std::shared_ptr<const IEqualityComparer<TKey>> _keyComparer;
};

namespace Detail
{
template <class TKey, bool Latest>
class ByLastAccess : public OrderedCachePolicy<TKey>
{
public:
    explicit ByLastAccess(std::shared_ptr<const IEqualityComparer<TKey>> keyComparer = nullptr)
        : OrderedCachePolicy<TKey>(std::move(keyComparer))
    {
    }
    bool EvictsOnlyOverCapacity() const override { return true; }
    std::optional<EvictionOrder> IncrementalOrder() const override
    {
        return EvictionOrder{EntryRank::LastAccess, Latest};
    }

protected:
    // The later the last access, the larger the value.
    std::int64_t SortValue(const ICacheEntry<TKey>& e) const override { return -e.TimeSinceLastAccess().ticks; }
    bool LatestFirst() const override { return Latest; }
};

template <class TKey, bool Highest>
class ByAccessCount : public OrderedCachePolicy<TKey>
{
public:
    explicit ByAccessCount(std::shared_ptr<const IEqualityComparer<TKey>> keyComparer = nullptr)
        : OrderedCachePolicy<TKey>(std::move(keyComparer))
    {
    }
    bool EvictsOnlyOverCapacity() const override { return true; }
    std::optional<EvictionOrder> IncrementalOrder() const override
    {
        return EvictionOrder{EntryRank::AccessCount, Highest};
    }

protected:
    std::int64_t SortValue(const ICacheEntry<TKey>& e) const override { return this->Clamp(e.AccessCount()); }
    bool LatestFirst() const override { return Highest; }
};

template <class TKey, bool Newest>
class ByCreation : public OrderedCachePolicy<TKey>
{
public:
    explicit ByCreation(std::shared_ptr<const IEqualityComparer<TKey>> keyComparer = nullptr)
        : OrderedCachePolicy<TKey>(std::move(keyComparer))
    {
    }
    bool EvictsOnlyOverCapacity() const override { return true; }
    std::optional<EvictionOrder> IncrementalOrder() const override
    {
        return EvictionOrder{EntryRank::CreationTime, Newest};
    }

protected:
    std::int64_t SortValue(const ICacheEntry<TKey>& e) const override { return this->Clamp(e.CreationTime()); }
    bool LatestFirst() const override { return Newest; }
};

inline Engine::TimeSpan CheckedSpan(Engine::TimeSpan span)
{
    if (span.ticks <= 0)
        throw ArgumentOutOfRangeException(
            "timeSpan",
            "Expiration time spans must be non-negative and non-zero. The given timespan was instead " +
                FormatTimeSpan(span));
    return span;
}
}  // namespace Detail

// Least recently read evicted first.
template <class TKey>
class LruCachePolicy : public Detail::ByLastAccess<TKey, true>
{
    using Detail::ByLastAccess<TKey, true>::ByLastAccess;
};
// Most recently read evicted first.
template <class TKey>
class MruCachePolicy : public Detail::ByLastAccess<TKey, false>
{
    using Detail::ByLastAccess<TKey, false>::ByLastAccess;
};
// Least often read evicted first.
template <class TKey>
class LfuCachePolicy : public Detail::ByAccessCount<TKey, true>
{
    using Detail::ByAccessCount<TKey, true>::ByAccessCount;
};
// Most often read evicted first.
template <class TKey>
class MfuCachePolicy : public Detail::ByAccessCount<TKey, false>
{
    using Detail::ByAccessCount<TKey, false>::ByAccessCount;
};
// Oldest evicted first.
template <class TKey>
class FifoCachePolicy : public Detail::ByCreation<TKey, true>
{
    using Detail::ByCreation<TKey, true>::ByCreation;
};
// Newest evicted first.
template <class TKey>
class LifoCachePolicy : public Detail::ByCreation<TKey, false>
{
    using Detail::ByCreation<TKey, false>::ByCreation;
};

// Evicts every entry created longer ago than the span, then the oldest beyond the capacity.
// A creation time ahead of the clock (the clock was set back) counts as age 0.
template <class TKey>
class FixedTimespanCachePolicy : public OrderedCachePolicy<TKey>
{
public:
    explicit FixedTimespanCachePolicy(Engine::TimeSpan timeSpan,
                                      std::shared_ptr<const IEqualityComparer<TKey>> keyComparer = nullptr)
        : OrderedCachePolicy<TKey>(std::move(keyComparer)), ExpirationTimespan(Detail::CheckedSpan(timeSpan))
    {
    }
    const Engine::TimeSpan ExpirationTimespan;
    std::optional<EvictionOrder> IncrementalOrder() const override
    {
        return EvictionOrder{EntryRank::CreationTime, true};
    }

protected:
    std::int64_t SortValue(const ICacheEntry<TKey>& e) const override { return this->Clamp(e.CreationTime()); }
    bool LatestFirst() const override { return true; }
    std::int64_t PassNow() const override { return this->Clamp(CacheClock::UtcNowUnixSeconds()); }
    bool PassesAgeTest(std::int64_t creation, std::int64_t now) const override
    {
        const std::int64_t age = now >= creation ? now - creation : 0;
        return static_cast<double>(age) <= ExpirationTimespan.TotalSeconds();
    }
};

// Evicts every entry not read within the span, then the least recently read beyond the
// capacity.
template <class TKey>
class SlidingTimespanCachePolicy : public OrderedCachePolicy<TKey>
{
public:
    explicit SlidingTimespanCachePolicy(Engine::TimeSpan timeSpan,
                                        std::shared_ptr<const IEqualityComparer<TKey>> keyComparer = nullptr)
        : OrderedCachePolicy<TKey>(std::move(keyComparer)), ExpirationTimespan(Detail::CheckedSpan(timeSpan))
    {
    }
    const Engine::TimeSpan ExpirationTimespan;
    std::optional<EvictionOrder> IncrementalOrder() const override
    {
        return EvictionOrder{EntryRank::LastAccess, true};
    }

protected:
    std::int64_t SortValue(const ICacheEntry<TKey>& e) const override { return -e.TimeSinceLastAccess().ticks; }
    bool LatestFirst() const override { return true; }
    bool PassesAgeTest(std::int64_t negativeIdle, std::int64_t) const override
    {
        return -negativeIdle <= ExpirationTimespan.ticks;
    }
};
}  // namespace Plodd::DiskCache

namespace VEXO::ModelSDK
{
// Never reports an entry as expired.
template <class TKey>
class NeverExpireCachePolicy : public Plodd::DiskCache::ICachePolicy<TKey>
{
public:
    Plodd::DiskCache::EntryList<TKey> GetExpiredEntries(const Plodd::DiskCache::EntryList<TKey>&,
                                                        std::uint64_t) override
    {
        return {};
    }
    bool EvictsOnlyOverCapacity() const override { return true; }
};
}  // namespace VEXO::ModelSDK
