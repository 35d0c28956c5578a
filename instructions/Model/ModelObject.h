#pragma once
// Base of the reference objects of the instruction model and the arena that owns them.
// Every object made by one read belongs to the root object (`BuildingExperience` or
// `Model`) through its arena; the links between objects are plain non-owning pointers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VEXO::QUIBLib
{
class CloneContext;

class ModelObject
{
public:
    virtual ~ModelObject() = default;

    // Deep copy of this object within one copy run (see ObjectExtensions). Types that
    // are never copied (bricks, parts, bones, builds, configurations) answer themselves.
    virtual ModelObject* CloneObject(CloneContext& context) const;

protected:
    ModelObject() = default;
    ModelObject(const ModelObject&) = default;
    ModelObject& operator=(const ModelObject&) = default;
};

namespace Internal
{
// Buffers of ModelList: from the arena of the thread's ListScope (small buffers only), else
// from the heap. Each buffer starts with a word that says which, so that freeing needs no
// arena at hand.
void* AllocateListBuffer(size_t bytes);
void FreeListBuffer(void* buffer) noexcept;
char* AllocateText(size_t bytes, bool& inArena);
}  // namespace Internal

// Owns the objects of one model. Objects are placed in large blocks and released
// together with the arena (in reverse order of creation).
class ModelArena
{
public:
    ModelArena() = default;
    ModelArena(const ModelArena&) = delete;
    ModelArena& operator=(const ModelArena&) = delete;
    ~ModelArena()
    {
        for (size_t c = _chunks.size(); c-- > 0;)
        {
            const uintptr_t* chunk = _chunks[c];
            for (size_t i = c + 1 == _chunks.size() ? _lastChunkUsed : ChunkEntries; i-- > 0;)
                ObjectOf(chunk[i])->~ModelObject();
        }
        FreeBlocks();
    }

    template <class T, class... Args>
    T* Make(Args&&... args)
    {
        static_assert(std::is_base_of_v<ModelObject, T>);
        static_assert(alignof(T) > MarkBits);
        void* memory = Allocate(sizeof(T), alignof(T));
        T* object = new (memory) T(std::forward<Args>(args)...);
        // After the constructor, which may make objects of its own.
        if (_chunks.empty() || _lastChunkUsed == ChunkEntries)
        {
            try
            {
                AddChunk();
            }
            catch (...)
            {
                object->~T();
                throw;
            }
        }
        _chunks.back()[_lastChunkUsed++] = reinterpret_cast<uintptr_t>(static_cast<ModelObject*>(object)) | MarkOf<T>();
        return object;
    }

    size_t Count() const { return _chunks.empty() ? 0 : (_chunks.size() - 1) * ChunkEntries + _lastChunkUsed; }

    // Calls f(T&) for every object of type T, in creation order (for tools and dumps). For a
    // final type only the objects that carry its mark are read (an object of a final type was
    // made as that type), and one comparison of the dynamic type each does (no cast search).
    template <class T, class F>
    void ForEach(F&& f) const
    {
        [[maybe_unused]] const uintptr_t mark = MarkOf<T>();
        for (size_t c = 0; c < _chunks.size(); ++c)
        {
            const uintptr_t* chunk = _chunks[c];
            const size_t used = c + 1 == _chunks.size() ? _lastChunkUsed : ChunkEntries;
            for (size_t i = 0; i < used; ++i)
            {
                const uintptr_t entry = chunk[i];
                if constexpr (std::is_final_v<T>)
                {
                    if ((entry & MarkBits) != mark)
                        continue;
                    ModelObject* object = ObjectOf(entry);
                    if (typeid(*object) == typeid(T))
                        f(static_cast<T&>(*object));
                }
                else if (auto* typed = dynamic_cast<T*>(ObjectOf(entry)))
                {
                    f(*typed);
                }
            }
        }
    }

    // Heap bytes held in small blocks that released arenas left for the next one (up to 2 MiB;
    // for memory figures, which count them as free).
    static size_t CachedBlockBytes();

    // While one is alive, ModelList buffers made on this thread come from `arena` (scopes
    // nest). A reader opens one for the arena it fills, for the whole read.
    class ListScope
    {
    public:
        explicit ListScope(ModelArena& arena) noexcept;
        ~ListScope();
        ListScope(const ListScope&) = delete;
        ListScope& operator=(const ListScope&) = delete;

    private:
        ModelArena* _previous;
    };

private:
    friend void* Internal::AllocateListBuffer(size_t bytes);
    friend char* Internal::AllocateText(size_t bytes, bool& inArena);

    // Blocks of 64 KiB until the arena holds 8 MiB (a product's usual model stays in them, and
    // touches only the pages it fills); from then on each block is one large-page unit (see
    // Engine::LargeBlocks), so that a large model's objects fault in and translate by the 2 MiB
    // page, at the cost of at most one partly filled unit.
    static constexpr size_t SmallBlockSize = 64 * 1024;
    static constexpr size_t SmallBlocksUpTo = size_t{8} << 20;
    static constexpr size_t LargeBlockSize = size_t{2} << 20;

    struct Block
    {
        std::byte* Data;
        size_t Size;
    };

    void* Allocate(size_t size, size_t alignment)
    {
        size_t offset = (_used + alignment - 1) & ~(alignment - 1);
        if (_blocks.empty() || offset + size > _blocks.back().Size)
        {
            AddBlock(size + alignment);
            offset = 0;
        }
        _used = offset + size;
        return _blocks.back().Data + offset;
    }
    // A new block of at least `need` bytes (not zero-filled: every object is constructed in
    // place, and a block is touched only as far as objects are placed in it). Blocks are
    // aligned for any fundamental type.
    void AddBlock(size_t need);
    void FreeBlocks() noexcept;

    std::vector<Block> _blocks;
    size_t _used = 0;
    size_t _smallBytes = 0;  // held in small blocks
    // Every object made, in order. Objects are aligned to 8 bytes at least, so the low bits of
    // each entry hold a mark of the object's type, from its name (the same wherever the program
    // computes it): a walk over the objects of one type passes over most others without reading
    // them, where reading each would wait for memory once per object.
    static constexpr uintptr_t MarkBits = 7;
    template <class T>
    static uintptr_t MarkOf()
    {
        static const uintptr_t mark = MarkOfName(typeid(T).name());
        return mark;
    }
    static uintptr_t MarkOfName(const char* name) noexcept
    {
        uint32_t hash = 2166136261u;
        for (; *name; ++name)
            hash = (hash ^ static_cast<unsigned char>(*name)) * 16777619u;
        return (hash ^ (hash >> 16)) & MarkBits;
    }
    static ModelObject* ObjectOf(uintptr_t entry)
    {
        return reinterpret_cast<ModelObject*>(entry & ~MarkBits);
    }

    // The entries lie in chunks of the arena's own blocks: the register grows by a chunk, never
    // copies itself, and wastes at most one chunk's tail (a vector of a large model's entries
    // would hold up to twice their bytes, and three times while it grows).
    static constexpr size_t ChunkEntries = 1024;
    void AddChunk()
    {
        if (_chunks.size() == _chunks.capacity())
            _chunks.reserve(std::max<size_t>(16, _chunks.capacity() * 2));
        _chunks.push_back(static_cast<uintptr_t*>(Allocate(ChunkEntries * sizeof(uintptr_t), alignof(uintptr_t))));
        _lastChunkUsed = 0;
    }

    std::vector<uintptr_t*> _chunks;
    size_t _lastChunkUsed = 0;
};

// The allocator of ModelList. Stateless: every instance is equal, so lists move and swap
// their buffers whatever scope they were made in.
template <class T>
struct ModelListAllocator
{
    using value_type = T;
    static_assert(alignof(T) <= alignof(uint64_t), "list buffers are aligned for 8 bytes");

    ModelListAllocator() noexcept = default;
    template <class U>
    ModelListAllocator(const ModelListAllocator<U>&) noexcept  // NOLINT: converting, as allocators are
    {
    }

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(Internal::AllocateListBuffer(count * sizeof(T)));
    }
    void deallocate(T* buffer, size_t) noexcept { Internal::FreeListBuffer(buffer); }

    template <class U>
    bool operator==(const ModelListAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A list member of a model object. Filled by a read, its buffer lies in the model's arena (no
// heap block per element; released with the arena's blocks); made or grown past the read, it
// is an ordinary heap list.
template <class T>
using ModelList = std::vector<T, ModelListAllocator<T>>;

// A dictionary keyed by object identity that keeps the insertion order.
template <class K, class V>
class IdentityMap
{
public:
    // Adds key -> value; false when the key is already present (nothing replaced).
    bool TryAdd(K* key, V value)
    {
        if (!_index.emplace(key, _entries.size()).second)
            return false;
        _entries.emplace_back(key, std::move(value));
        return true;
    }
    const V* Find(const K* key) const
    {
        auto it = _index.find(const_cast<K*>(key));
        return it == _index.end() ? nullptr : &_entries[it->second].second;
    }
    bool Contains(const K* key) const { return Find(key) != nullptr; }
    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }
    auto begin() { return _entries.begin(); }
    auto end() { return _entries.end(); }
    void Reserve(size_t count)
    {
        _entries.reserve(count);
        _index.reserve(count);
    }

private:
    std::vector<std::pair<K*, V>> _entries;
    std::unordered_map<K*, size_t> _index;
};
}  // namespace VEXO::QUIBLib
