#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>

#include "engine/core/LargeBlocks.h"
#include "instructions/Model/ModelObject.h"

namespace VEXO::QUIBLib
{
static_assert(Engine::LargeBlocks::Unit % alignof(std::max_align_t) == 0);

namespace
{
// Small blocks of released arenas, kept for the next arena (up to 2 MiB): a model read after
// another one was released fills pages already touched, where the heap would have trimmed
// them and the kernel would fault them in again. Constant-initialised and never destroyed, so
// that it needs no heap of its own and an arena released during the exit still finds it.
class SmallBlockCache
{
public:
    static constexpr size_t MaxBlocks = 32;

    std::byte* Take()
    {
        std::lock_guard lock(_mutex);
        if (_size == 0)
            return nullptr;
        std::byte* block = _blocks[--_size];
        _count.store(_size, std::memory_order_relaxed);
        return block;
    }
    // False when the cache is full (the caller frees the block).
    bool Keep(std::byte* block) noexcept
    {
        std::lock_guard lock(_mutex);
        if (_size == MaxBlocks)
            return false;
        _blocks[_size++] = block;
        _count.store(_size, std::memory_order_relaxed);
        return true;
    }
    // Without the lock (memory figures read it at every allocation).
    size_t Count() const { return _count.load(std::memory_order_relaxed); }

private:
    std::mutex _mutex;
    std::byte* _blocks[MaxBlocks] = {};
    size_t _size = 0;
    std::atomic<size_t> _count{0};
};
static_assert(std::is_trivially_destructible_v<SmallBlockCache>);

constinit SmallBlockCache g_smallBlocks;

SmallBlockCache& SmallBlocks()
{
    return g_smallBlocks;
}
}  // namespace

void ModelArena::AddBlock(size_t need)
{
    static_assert(SmallBlockCache::MaxBlocks * SmallBlockSize == SmallBlocksBeforeLarge);
    const bool large = _smallBytes >= _smallUpTo || need > SmallBlockSize;
    const size_t size = std::max(large ? LargeBlockSize : SmallBlockSize, need);
    // Room for the entry first, so that nothing can throw between taking the block and keeping it.
    if (_blocks.size() == _blocks.capacity())
        _blocks.reserve(std::max<size_t>(16, _blocks.capacity() * 2));
    std::byte* data = nullptr;
    if (large)
        data = static_cast<std::byte*>(Engine::LargeBlocks::Allocate(size));
    else if (!(data = SmallBlocks().Take()))
        data = static_cast<std::byte*>(::operator new(size));
    _blocks.push_back({data, size});
    if (!large)
        _smallBytes += size;
}

namespace
{
thread_local ModelArena* t_listArena = nullptr;

// The word in front of a list buffer.
constexpr uint64_t InArena = 0;
constexpr uint64_t OnHeap = 1;
constexpr size_t Header = sizeof(uint64_t);
// Larger buffers go to the heap even in a scope: the arena never reuses a buffer a list grew
// out of, and lists this long are few.
constexpr size_t LargestArenaBuffer = 1024;
}  // namespace

size_t ModelArena::CachedBlockBytes()
{
    return SmallBlocks().Count() * SmallBlockSize;
}

ModelArena::ListScope::ListScope(ModelArena& arena) noexcept : _previous(t_listArena)
{
    t_listArena = &arena;
}

ModelArena::ListScope::~ListScope()
{
    t_listArena = _previous;
}

namespace Internal
{
void* AllocateScoped(size_t bytes, size_t alignment, bool& inArena)
{
    inArena = t_listArena && bytes <= LargestArenaBuffer;
    if (inArena)
        return t_listArena->Allocate(bytes, alignment);
    return ::operator new(bytes);
}

void* AllocateListBuffer(size_t bytes)
{
    if (bytes > SIZE_MAX - Header)
        throw std::bad_array_new_length();
    bool inArena = false;
    auto* word = static_cast<uint64_t*>(AllocateScoped(Header + bytes, alignof(uint64_t), inArena));
    *word = inArena ? InArena : OnHeap;
    return word + 1;
}

void FreeListBuffer(void* buffer) noexcept
{
    if (!buffer)
        return;
    uint64_t* word = static_cast<uint64_t*>(buffer) - 1;
    if (*word == OnHeap)
        ::operator delete(word);
}
}  // namespace Internal

void ModelArena::FreeBlocks() noexcept
{
    for (const Block& block : _blocks)
    {
        if (block.Size > SmallBlockSize)
            Engine::LargeBlocks::Free(block.Data, block.Size);
        else if (!SmallBlocks().Keep(block.Data))
            ::operator delete(block.Data);
    }
    _blocks.clear();
}
}  // namespace VEXO::QUIBLib
