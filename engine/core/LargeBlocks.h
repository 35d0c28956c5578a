#pragma once
// Memory for large buffers that a reader fills front to back and keeps whole (a model's
// arena, a file's text): mapped in units of the processor's large page (2 MiB on x86-64 and
// ARM64 Linux), aligned to it, and marked for transparent huge pages where the kernel offers
// them on request. A large model touches hundreds of megabytes once; in large pages that is
// one fault per 2 MiB instead of one per 4 KiB, and fewer address-translation misses after.
// Where the kernel has no such pages (or refuses the hint) the blocks are ordinary memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace Engine::LargeBlocks
{
// The unit of a block: 2 MiB.
inline constexpr std::size_t Unit = std::size_t{2} << 20;

// A block of `size` bytes (rounded up to a whole number of units), not zero-filled until
// touched (fresh pages read as zero). Throws std::bad_alloc when the mapping fails.
void* Allocate(std::size_t size);
// Releases a block from Allocate with the size it was asked for.
void Free(void* block, std::size_t size) noexcept;
// Asks for large pages over the whole units inside [data, data + size) of memory the caller
// owns (for example a large string's buffer before it is filled). A hint: nothing happens
// where the range holds no whole unit or the kernel declines.
void Advise(void* data, std::size_t size) noexcept;
// Room for `capacity` bytes in an empty `text`, with large pages asked for over its buffer
// before the first write: for the text of a large document that a reader parses in place and
// keeps for its whole read (a model file's bytes, as read from a file or received).
void ReserveText(std::string& text, std::size_t capacity);
// Bytes of blocks from Allocate not yet freed, over all threads (for memory measurements:
// these blocks are not on the heap that operator new and malloc hooks see).
std::size_t BytesInUse() noexcept;

// A zero-filled array of a fixed length (a hash table's slots): a large block when it takes a
// unit or more (no zeros written: fresh pages read as zero), below that a heap block from
// operator new, zero-filled (so that the heap figures that count operator new see it).
template <class T>
class ZeroedArray
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t size) : _size(size)
    {
        if (size == 0)
            return;
        if (size > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = size * sizeof(T);
        if (bytes >= Unit)
        {
            _data = static_cast<T*>(Allocate(bytes));
        }
        else
        {
            _data = static_cast<T*>(::operator new(bytes));
            std::memset(static_cast<void*>(_data), 0, bytes);
        }
    }
    ZeroedArray(ZeroedArray&& other) noexcept
        : _data(std::exchange(other._data, nullptr)), _size(std::exchange(other._size, 0))
    {
    }
    ZeroedArray& operator=(ZeroedArray&& other) noexcept
    {
        ZeroedArray(std::move(other)).swap(*this);
        return *this;
    }
    ~ZeroedArray()
    {
        if (!_data)
            return;
        if (_size * sizeof(T) >= Unit)
            Free(_data, _size * sizeof(T));
        else
            ::operator delete(static_cast<void*>(_data));
    }
    void swap(ZeroedArray& other) noexcept
    {
        std::swap(_data, other._data);
        std::swap(_size, other._size);
    }

    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    T& operator[](std::size_t i) { return _data[i]; }
    const T& operator[](std::size_t i) const { return _data[i]; }
    T* begin() { return _data; }
    T* end() { return _data + _size; }
    const T* begin() const { return _data; }
    const T* end() const { return _data + _size; }

private:
    T* _data = nullptr;
    std::size_t _size = 0;
};
}  // namespace Engine::LargeBlocks
