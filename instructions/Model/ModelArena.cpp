#include <algorithm>
#include <new>

#include "engine/core/LargeBlocks.h"
#include "instructions/Model/ModelObject.h"

namespace VEXO::QUIBLib
{
static_assert(Engine::LargeBlocks::Unit % alignof(std::max_align_t) == 0);

void ModelArena::AddBlock(size_t need)
{
    const bool large = _smallBytes >= SmallBlocksUpTo || need > SmallBlockSize;
    const size_t size = std::max(large ? LargeBlockSize : SmallBlockSize, need);
    // Room for the entry first, so that nothing can throw between taking the block and keeping it.
    if (_blocks.size() == _blocks.capacity())
        _blocks.reserve(std::max<size_t>(16, _blocks.capacity() * 2));
    std::byte* data = large ? static_cast<std::byte*>(Engine::LargeBlocks::Allocate(size))
                            : static_cast<std::byte*>(::operator new(size));
    _blocks.push_back({data, size});
    if (!large)
        _smallBytes += size;
}

void ModelArena::FreeBlocks() noexcept
{
    for (const Block& block : _blocks)
    {
        if (block.Size > SmallBlockSize)
            Engine::LargeBlocks::Free(block.Data, block.Size);
        else
            ::operator delete(block.Data);
    }
    _blocks.clear();
}
}  // namespace VEXO::QUIBLib
