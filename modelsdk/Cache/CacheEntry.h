#pragma once
// One stored value's statistics: key, size, creation time, access count and last access,
// with the one-line text form kept in "entrylookups.json".
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/DateTime.h"
#include "modelsdk/Cache/CacheClock.h"
#include "modelsdk/Cache/CacheExceptions.h"
#include "modelsdk/Cache/KeyTraits.h"

namespace Plodd::DiskCache
{
// The view of an entry that policies and event handlers get.
template <class TKey>
class ICacheEntry
{
public:
    virtual ~ICacheEntry() = default;
    virtual const TKey& Key() const = 0;
    virtual std::uint64_t Size() const = 0;
    // Local time of the last access (creation, load or last read).
    virtual Engine::DateTime LastAccessed() const = 0;
    // Whole seconds since 1970-01-01 00:00:00 UTC at the entry's creation.
    virtual std::uint64_t CreationTime() const = 0;
    virtual std::uint64_t AccessCount() const = 0;
    // Counts one read: the count goes up by one and the last access becomes now.
    virtual void Refresh() = 0;
    // Time since the last access (local now minus LastAccessed); entries with a steady
    // timer answer without reading the wall clock.
    virtual Engine::TimeSpan TimeSinceLastAccess() const { return CacheClock::LocalNow() - LastAccessed(); }
};

namespace Detail
{
// The longest span the cache works with, in 100 ns ticks: a century. Longer spans (an interval
// meant as "never", an age from a damaged file) are taken as it, so that no arithmetic on them
// overflows.
inline constexpr std::int64_t CenturyTicks = std::int64_t{100} * 365 * 24 * 3600 * 10'000'000;

// Fields of the text form are joined by '|'. In the key, '\' and '|' are written as "\\" and
// "\|", so any key reads back; a backslash before any other character stays as it is.
std::string EscapeKeyField(std::string_view key);
// Splits at unescaped '|' and unescapes the first field. Fields keep empty parts.
std::vector<std::string> SplitEntryText(std::string_view text);

template <class T>
T ParseNumberField(const std::string& field)
{
    T value{};
    const char* begin = field.data();
    const char* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc::result_out_of_range)
        throw NumberFormatException("Value was either too large or too small for its field: '" + field + "'.");
    if (ec != std::errc() || ptr != end || field.empty())
        throw NumberFormatException("Input string was not in a correct format: '" + field + "'.");
    return value;
}

// The entries of one cache refreshed through a view it handed out (ICacheEntry::Refresh) since it
// last looked: a cache that keeps its entries in its policy's order puts just these back in it
// before a pass. The entries are keys only (never read through): one that left the cache meanwhile
// is not found, or, where another entry was made at its address, told apart by the number the
// cache gave it. Past `limit` the list is dropped and the cache ranks every entry anew.
struct OutsideRefreshes
{
    std::mutex mutex;
    std::vector<std::pair<const void*, std::uint64_t>> entries;  // address and the entry's number
    std::atomic<std::uint64_t> next{1};  // numbers the entries made for the cache
    bool overflow = false;
    std::atomic<bool> any{false};
    std::atomic<std::size_t> limit{64};

    void Add(const void* entry, std::uint64_t number)
    {
        {
            std::lock_guard lock(mutex);
            if (entries.size() >= limit.load(std::memory_order_relaxed))
            {
                entries.clear();
                overflow = true;
            }
            else
                entries.emplace_back(entry, number);
        }
        any.store(true, std::memory_order_release);
    }
};
}  // namespace Detail

template <class TKey>
class CacheEntry final : public ICacheEntry<TKey>
{
public:
    CacheEntry(TKey key, std::uint64_t size)
        : _key(std::move(key)), _size(size), _creationTime(CacheClock::UtcNowUnixSeconds())
    {
        if (size == 0)
            throw Engine::ArgumentException("The file size must be non-zero.", "size");
        _timerStart.store(CacheClock::SteadyTicks());
    }

    // For entries read back from text; `creationTimeSeconds` carries seconds like CreationTime.
    CacheEntry(TKey key, std::uint64_t size, std::int64_t lastAccessedOffsetTicks, std::int64_t accessCount,
               std::uint64_t creationTimeSeconds)
        : CacheEntry(std::move(key), size)
    {
        _creationTime = creationTimeSeconds;
        _accessCount.store(accessCount < 0 ? 0 : accessCount);
        _lastAccessedOffsetTicks.store(lastAccessedOffsetTicks);
    }

    const TKey& Key() const override { return _key; }
    std::uint64_t Size() const override { return _size; }
    std::uint64_t CreationTime() const override { return _creationTime; }
    std::uint64_t AccessCount() const override { return static_cast<std::uint64_t>(_accessCount.load()); }
    std::int64_t LastAccessedOffsetTicks() const { return _lastAccessedOffsetTicks.load(); }

    // Time since the last access, in 100 ns ticks: the timer's elapsed time plus the offset
    // carried over from the lookup file.
    std::int64_t AgeTicks() const
    {
        const std::int64_t elapsed = CacheClock::SteadyTicks() - _timerStart.load();
        return (elapsed < 0 ? 0 : elapsed) + _lastAccessedOffsetTicks.load();
    }

    // The steady-timer instant of the last access (later accesses give larger values); unlike
    // the age it does not change with the clock, so a cache can keep entries ordered by it.
    std::int64_t LastAccessStamp() const { return _timerStart.load() - _lastAccessedOffsetTicks.load(); }

    Engine::DateTime LastAccessed() const override
    {
        return CacheClock::LocalNow() - Engine::TimeSpan::FromTicks(AgeTicks());
    }
    Engine::TimeSpan TimeSinceLastAccess() const override { return Engine::TimeSpan::FromTicks(AgeTicks()); }

    // A read counted by anything but the cache that holds the entry (a handler, a user of the
    // entry table): as the cache's own count, and noted in that cache's list, so that its next
    // pass puts the entry back in the policy's order.
    void Refresh() override
    {
        RefreshByOwner();
        if (_outside)
            _outside->Add(this, _outsideNumber);
    }
    // The list of the cache that holds the entry, set before the entry is handed out.
    // The number tells this entry from a later one made at the same address once this one is gone.
    void SetOutsideRefreshes(std::shared_ptr<Detail::OutsideRefreshes> outside)
    {
        _outsideNumber = outside ? outside->next.fetch_add(1, std::memory_order_relaxed) : 0;
        _outside = std::move(outside);
    }
    std::uint64_t OutsideNumber() const { return _outsideNumber; }
    // The cache's own count of a read (it puts the entry back in its order itself).
    void RefreshByOwner()
    {
        _accessCount.fetch_add(1);
        _timerStart.store(CacheClock::SteadyTicks());
        _lastAccessedOffsetTicks.store(0);
    }

    // "key|size|age|count|creation": the age is the time since the last access at the moment
    // of writing, so the order of last accesses survives a restart.
    std::string SaveToString() const
    {
        std::string s = Detail::EscapeKeyField(KeyTraits<TKey>::ToText(_key));
        s += '|';
        s += std::to_string(_size);
        s += '|';
        s += std::to_string(AgeTicks());
        s += '|';
        s += std::to_string(_accessCount.load());
        s += '|';
        s += std::to_string(_creationTime);
        return s;
    }

    static std::shared_ptr<CacheEntry> GenerateFromString(std::string_view data)
    {
        if (data.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos)
            throw Engine::ArgumentNullException("data");
        const auto fields = Detail::SplitEntryText(data);
        if (fields.size() != 5)
            throw Engine::ArgumentException("The data string is not in the correct format.", "data");
        TKey key = KeyTraits<TKey>::FromText(fields[0]);
        const auto size = Detail::ParseNumberField<std::uint64_t>(fields[1]);
        // An age from a damaged file is kept within none and a century, so that the age and the
        // access order worked out from it stay in range.
        const auto offset = std::clamp<std::int64_t>(Detail::ParseNumberField<std::int64_t>(fields[2]), 0,
                                                     Detail::CenturyTicks);
        const auto count = Detail::ParseNumberField<std::int64_t>(fields[3]);
        const auto creation = Detail::ParseNumberField<std::uint64_t>(fields[4]);
        return std::make_shared<CacheEntry>(std::move(key), size, offset, count, creation);
    }

private:
    TKey _key;
    std::uint64_t _size;
    std::uint64_t _creationTime;
    std::atomic<std::int64_t> _lastAccessedOffsetTicks{0};
    std::atomic<std::int64_t> _accessCount{0};
    std::atomic<std::int64_t> _timerStart{0};
    std::shared_ptr<Detail::OutsideRefreshes> _outside;
    std::uint64_t _outsideNumber = 0;
};
}  // namespace Plodd::DiskCache
