#pragma once
// The two faces of a disk cache: synchronous operations and tasks. Values go in as
// readable streams (which the caller keeps and closes) and come out as files opened for
// shared reading (which the caller closes by dropping them).
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <utility>

#include "engine/core/ThreadPool.h"
#include "engine/io/FileStream.h"
#include "modelsdk/Cache/CachePolicies.h"

namespace Plodd::DiskCache
{
enum class SetStatus
{
    Success = 0,
    DataTooLarge = 1,
};

template <class TKey>
class IDiskCache
{
public:
    virtual ~IDiskCache() = default;
    virtual std::uint64_t MaximumStorageCapacity() const = 0;
    virtual const std::shared_ptr<ICachePolicy<TKey>>& Policy() const = 0;
    virtual void Clear(bool clearFiles) = 0;
    virtual bool ContainsKey(const TKey& key) const = 0;
    virtual Engine::ReadStream GetValue(const TKey& key) = 0;
    virtual std::optional<Engine::ReadStream> TryGetValue(const TKey& key) = 0;
    virtual void SetValue(const TKey& key, std::istream& value) = 0;
    virtual bool TrySetValue(const TKey& key, std::istream& value) = 0;
    virtual void Dispose() = 0;
};

// The tasks run on the engine's pool and never need the calling thread, so a caller may block
// on them (Wait, Result) from any thread, or await them from a main-thread task. A value
// stream must stay alive until its task has finished.
template <class TKey>
class IDiskCacheAsync
{
public:
    virtual ~IDiskCacheAsync() = default;
    virtual std::uint64_t MaximumStorageCapacity() const = 0;
    virtual const std::shared_ptr<ICachePolicy<TKey>>& Policy() const = 0;
    virtual Engine::PoolTask<void> ClearAsync(bool clearFiles) = 0;
    virtual Engine::PoolTask<bool> ContainsKeyAsync(const TKey& key) = 0;
    virtual Engine::PoolTask<std::shared_ptr<Engine::ReadStream>> GetValueAsync(const TKey& key) = 0;
    // (found, stream); no stream when the key is absent.
    virtual Engine::PoolTask<std::pair<bool, std::shared_ptr<Engine::ReadStream>>> TryGetValueAsync(
        const TKey& key) = 0;
    virtual Engine::PoolTask<void> SetValueAsync(const TKey& key, std::istream& value) = 0;
    virtual Engine::PoolTask<bool> TrySetValueAsync(const TKey& key, std::istream& value) = 0;
    virtual void Dispose() = 0;
};
}  // namespace Plodd::DiskCache
