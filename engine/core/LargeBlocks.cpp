/*
 * Maps 2 MiB-aligned blocks straight from the kernel and keeps a running total of their rounded
 * sizes. Allocate and Free each derive the mapped length from the requested size, so both must be
 * given the same size or the unmapping and the total go wrong. Advise and ReserveText only hint
 * about memory owned elsewhere and leave the total alone.
 */
#include "engine/core/LargeBlocks.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace Engine::LargeBlocks
{
namespace
{
std::size_t Rounded(std::size_t size) { return (size + Unit - 1) / Unit * Unit; }
std::atomic<std::size_t> g_inUse{0};
}  // namespace

void* Allocate(std::size_t size)
{
    // Rounding up and the extra unit must not wrap around to a small mapping.
    if (size > SIZE_MAX - 2 * Unit)
        throw std::bad_alloc();
    const std::size_t length = Rounded(size == 0 ? 1 : size);
    // One unit more than asked, so that an aligned start lies inside; the ends are given back.
    void* mapped = ::mmap(nullptr, length + Unit, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    // With length 2 MiB and start at 3 MiB, the mapping spans 3 to 7 MiB; aligned is 4 MiB, so 3
    // to 4 and 6 to 7 are unmapped.
    const std::uintptr_t aligned = (start + Unit - 1) / Unit * Unit;
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const std::uintptr_t end = start + length + Unit; end > aligned + length)
        ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(block, length, MADV_HUGEPAGE);
#endif
    g_inUse.fetch_add(length, std::memory_order_relaxed);
    return block;
}

void Free(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    const std::size_t length = Rounded(size == 0 ? 1 : size);
    ::munmap(block, length);
    g_inUse.fetch_sub(length, std::memory_order_relaxed);
}

void Advise(void* data, std::size_t size) noexcept
{
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + Unit - 1) / Unit * Unit;
    // The end rounds down while the start rounds up: 1 to 4 MiB advises 2 to 4, and 1 to 3 MiB
    // advises nothing.
    const std::uintptr_t last = (start + size) / Unit * Unit;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}
void ReserveText(std::string& text, std::size_t capacity)
{
    text.reserve(capacity);
    Advise(text.data(), text.capacity());
}

std::size_t BytesInUse() noexcept { return g_inUse.load(std::memory_order_relaxed); }
}  // namespace Engine::LargeBlocks
