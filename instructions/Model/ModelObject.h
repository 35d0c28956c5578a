#pragma once
// Base of the reference objects of the instruction model and the arena that owns them.
// Every object made by one read belongs to the root object (`BuildingExperience` or
// `Model`) through its arena; the links between objects are plain non-owning pointers.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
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
// Memory for the model's texts, list buffers and other parts its objects own: from the arena
// of the thread's ListScope when one is open and the block is small (then `inArena` is set),
// else from the heap (freed with ::operator delete). Arena memory is released with the arena.
void* AllocateScoped(size_t bytes, size_t alignment, bool& inArena);
// The same for an owner that keeps no flag of its own: the block starts with a word that says
// which, so that FreeListBuffer needs no arena at hand.
void* AllocateListBuffer(size_t bytes);
void FreeListBuffer(void* buffer) noexcept;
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

    // A hint that the arena will come to hold at least about `bytes` (a reader's estimate from
    // the size of its document). When that is past the small-block range, blocks go large from
    // the next one on once the arena holds what released arenas keep for the next one
    // (SmallBlocksBeforeLarge): such a model ends in a partly filled unit either way, and its
    // first megabytes then fault in by the 2 MiB page instead of the 4 KiB one. A smaller
    // estimate changes nothing.
    void Expect(size_t bytes) noexcept
    {
        if (bytes >= SmallBlocksUpTo)
            _smallUpTo = SmallBlocksBeforeLarge;
    }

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
    friend void* Internal::AllocateScoped(size_t bytes, size_t alignment, bool& inArena);

    // Blocks of 64 KiB until the arena holds 8 MiB (a product's usual model stays in them, and
    // touches only the pages it fills), or 2 MiB for an arena expected to hold more (Expect);
    // from then on each block is one large-page unit (see Engine::LargeBlocks), so that a large
    // model's objects fault in and translate by the 2 MiB page, at the cost of at most one
    // partly filled unit.
    static constexpr size_t SmallBlockSize = 64 * 1024;
    static constexpr size_t SmallBlocksUpTo = size_t{8} << 20;
    static constexpr size_t LargeBlockSize = size_t{2} << 20;
    // For an arena expected to outgrow the small blocks (see Expect): as many as the cache of
    // released blocks holds (already touched pages, on a read after another).
    static constexpr size_t SmallBlocksBeforeLarge = size_t{2} << 20;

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
    size_t _smallUpTo = SmallBlocksUpTo;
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

// A list member of a model object, used as a std::vector is. Filled by a read, its buffer lies
// in the model's arena (no heap block per element; released with the arena's blocks); made or
// grown past the read, it is an ordinary heap list. 16 bytes: the buffer, the size, and the
// capacity with bits that say where the buffer lies. A model holds hundreds of thousands of
// lists, most of them with one element: a list of pointers (or of other small plain values)
// keeps a single element in place of the buffer's address, and has no buffer at all.
//
// As with std::vector, growing the list moves its elements; unlike it, moving or swapping a
// list of one element in place moves that element too (the list's own address stays where it
// is while its owner lives).
template <class T>
class ModelList
{
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    ModelList() noexcept {}  // NOLINT: user-provided, for const lists
    ModelList(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
    explicit ModelList(size_t count) { resize(count); }
    ModelList(size_t count, const T& value) { assign(count, value); }
    template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
    ModelList(It first, It last)
    {
        assign(first, last);
    }
    ModelList(const ModelList& other) { assign(other.begin(), other.end()); }
    ModelList(ModelList&& other) noexcept { TakeFrom(other); }
    ~ModelList()
    {
        clear();
        FreeBuffer();
    }

    ModelList& operator=(const ModelList& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    ModelList& operator=(ModelList&& other) noexcept
    {
        if (this != &other)
        {
            clear();
            FreeBuffer();
            TakeFrom(other);
        }
        return *this;
    }
    ModelList& operator=(std::initializer_list<T> items)
    {
        assign(items.begin(), items.end());
        return *this;
    }

    template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
    void assign(It first, It last)
    {
        // Into a list of its own first, so that a range out of this list stays readable.
        ModelList next;
        if constexpr (std::is_base_of_v<std::forward_iterator_tag, typename std::iterator_traits<It>::iterator_category>)
            next.reserve(static_cast<size_t>(std::distance(first, last)));
        for (; first != last; ++first)
            next.emplace_back(*first);
        swap(next);
    }
    void assign(size_t count, const T& value)
    {
        ModelList next;
        next.reserve(count);
        for (size_t i = 0; i < count; ++i)
            next.push_back(value);
        swap(next);
    }
    void assign(std::initializer_list<T> items) { assign(items.begin(), items.end()); }

    iterator begin() noexcept { return Data(); }
    iterator end() noexcept { return Data() + _size; }
    const_iterator begin() const noexcept { return Data(); }
    const_iterator end() const noexcept { return Data() + _size; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    size_t size() const noexcept { return _size; }
    bool empty() const noexcept { return _size == 0; }
    size_t capacity() const noexcept { return _capacity & CapacityMask; }
    size_t max_size() const noexcept { return std::min<size_t>(CapacityMask, SIZE_MAX / sizeof(T)); }
    T* data() noexcept { return Data(); }
    const T* data() const noexcept { return Data(); }

    T& operator[](size_t i) noexcept { return Data()[i]; }
    const T& operator[](size_t i) const noexcept { return Data()[i]; }
    T& at(size_t i)
    {
        if (i >= _size)
            throw std::out_of_range("ModelList::at");
        return Data()[i];
    }
    const T& at(size_t i) const
    {
        if (i >= _size)
            throw std::out_of_range("ModelList::at");
        return Data()[i];
    }
    T& front() noexcept { return Data()[0]; }
    const T& front() const noexcept { return Data()[0]; }
    T& back() noexcept { return Data()[_size - 1]; }
    const T& back() const noexcept { return Data()[_size - 1]; }

    void reserve(size_t count)
    {
        if (count > capacity())
            Reallocate(count);
    }
    void shrink_to_fit()
    {
        if (_size < capacity())
            Reallocate(_size);
    }
    void clear() noexcept
    {
        std::destroy(Data(), Data() + _size);
        _size = 0;
    }
    void resize(size_t count)
    {
        if (count < _size)
        {
            std::destroy(Data() + count, Data() + _size);
            _size = static_cast<uint32_t>(count);
            return;
        }
        reserve(count);
        std::uninitialized_value_construct(Data() + _size, Data() + count);
        _size = static_cast<uint32_t>(count);
    }
    void resize(size_t count, const T& value)
    {
        if (count < _size)
        {
            resize(count);
            return;
        }
        const T copy = value;  // `value` may be one of the elements
        reserve(count);
        std::uninitialized_fill(Data() + _size, Data() + count, copy);
        _size = static_cast<uint32_t>(count);
    }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        if (_size == capacity())
        {
            // Made before the elements move, as `args` may refer to one of them.
            T value(std::forward<Args>(args)...);
            Reallocate(Grown(_size + 1));
            new (Data() + _size) T(std::move(value));
        }
        else
        {
            new (Data() + _size) T(std::forward<Args>(args)...);
        }
        return Data()[_size++];
    }
    void pop_back() noexcept
    {
        --_size;
        std::destroy_at(Data() + _size);
    }

    template <class... Args>
    iterator emplace(const_iterator position, Args&&... args)
    {
        const size_t at = static_cast<size_t>(position - Data());
        T value(std::forward<Args>(args)...);
        emplace_back(std::move(value));
        std::rotate(Data() + at, Data() + _size - 1, Data() + _size);
        return Data() + at;
    }
    iterator insert(const_iterator position, const T& value) { return emplace(position, value); }
    iterator insert(const_iterator position, T&& value) { return emplace(position, std::move(value)); }
    template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
    iterator insert(const_iterator position, It first, It last)
    {
        const size_t at = static_cast<size_t>(position - Data());
        const size_t before = _size;
        ModelList added(first, last);  // the range may lie in this list
        reserve(_size + added.size());
        for (T& item : added)
            emplace_back(std::move(item));
        std::rotate(Data() + at, Data() + before, Data() + _size);
        return Data() + at;
    }
    iterator insert(const_iterator position, std::initializer_list<T> items)
    {
        return insert(position, items.begin(), items.end());
    }
    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        T* data = Data();
        T* from = data + (first - data);
        T* to = data + (last - data);
        if (from != to)
        {
            T* end = std::move(to, data + _size, from);
            std::destroy(end, data + _size);
            _size = static_cast<uint32_t>(end - data);
        }
        return from;
    }

    void swap(ModelList& other) noexcept
    {
        ModelList held(std::move(other));
        other.TakeFrom(*this);
        TakeFrom(held);
    }
    friend void swap(ModelList& a, ModelList& b) noexcept { a.swap(b); }

private:
    static_assert(alignof(T) <= alignof(uint64_t), "list buffers are aligned for 8 bytes");
    // One element in place of the buffer's address: plain values that fit in it.
    static constexpr bool OneInPlace = sizeof(T) <= sizeof(void*) && alignof(T) <= alignof(void*) &&
                                       std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;
    static constexpr uint32_t InArena = 0x80000000u;
    static constexpr uint32_t InPlace = 0x40000000u;
    static constexpr uint32_t CapacityMask = 0x3FFFFFFFu;

    bool IsInPlace() const noexcept { return OneInPlace && (_capacity & InPlace); }
    T* Data() noexcept { return IsInPlace() ? std::launder(reinterpret_cast<T*>(_place)) : _data; }
    const T* Data() const noexcept
    {
        return IsInPlace() ? std::launder(reinterpret_cast<const T*>(_place)) : _data;
    }

    static size_t Grown(size_t need)
    {
        return std::max<size_t>(need, std::min<size_t>(size_t{CapacityMask}, std::max<size_t>(1, 2 * need - 2)));
    }
    // Takes the other's elements (a plain copy of the 16 bytes: an element in place is plain
    // too), leaving it empty.
    void TakeFrom(ModelList& other) noexcept
    {
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(ModelList));
        other._data = nullptr;
        other._size = 0;
        other._capacity = 0;
    }
    void FreeBuffer() noexcept
    {
        if (!IsInPlace() && _data && !(_capacity & InArena))
            ::operator delete(static_cast<void*>(_data));
    }
    // Moves the elements to room for `count` (at least the size).
    void Reallocate(size_t count)
    {
        if (count > max_size())
            throw std::length_error("ModelList too long");
        if (count == 0)
        {
            FreeBuffer();
            _data = nullptr;
            _capacity = 0;
            return;
        }
        if (OneInPlace && count == 1)
        {
            if (IsInPlace())
                return;
            T* old = _data;
            const uint32_t oldCapacity = _capacity;
            if (_size)
                new (_place) T(*old);
            else
                new (_place) T();  // a value for the bytes, overwritten by the first element
            _capacity = 1 | InPlace;
            if (old && !(oldCapacity & InArena))
                ::operator delete(static_cast<void*>(old));
            return;
        }
        bool inArena = false;
        T* data = static_cast<T*>(Internal::AllocateScoped(count * sizeof(T), alignof(uint64_t), inArena));
        T* from = Data();
        if constexpr (std::is_nothrow_move_constructible_v<T>)
        {
            std::uninitialized_move(from, from + _size, data);
        }
        else
        {
            try
            {
                std::uninitialized_copy(from, from + _size, data);
            }
            catch (...)
            {
                if (!inArena)
                    ::operator delete(static_cast<void*>(data));
                throw;
            }
        }
        std::destroy(from, from + _size);
        FreeBuffer();
        _data = data;
        _capacity = static_cast<uint32_t>(count) | (inArena ? InArena : 0);
    }

    union
    {
        T* _data = nullptr;
        alignas(void*) unsigned char _place[sizeof(void*)];
    };
    uint32_t _size = 0;
    uint32_t _capacity = 0;  // the capacity, InArena and InPlace
};

template <class T>
bool operator==(const ModelList<T>& a, const ModelList<T>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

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
