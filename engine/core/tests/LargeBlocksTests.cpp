/*
 * Tests the allocator for large blocks: alignment, zero filling, rounding to whole units and the
 * running count of bytes in use. Each case that allocates or tries to compares that count before
 * and after, so a block that is not given back shows up as a difference. The last case covers the
 * array type built on top, including its moves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "engine/core/LargeBlocks.h"

using namespace Engine;

namespace
{
bool AllZero(const unsigned char* p, std::size_t n)
{
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}
}  // namespace

TEST(LargeBlocksTest, BlocksAreAlignedZeroAndCountedUntilFreed)
{
    // Used as a baseline instead of zero, as other code in the process may hold blocks.
    const std::size_t before = LargeBlocks::BytesInUse();
    // Sizes below, at and past one unit, and one that is not a multiple of it.
    for (std::size_t size : {std::size_t{1}, LargeBlocks::Unit, LargeBlocks::Unit + 1, 3 * LargeBlocks::Unit - 4096})
    {
        SCOPED_TRACE(size);
        auto* block = static_cast<unsigned char*>(LargeBlocks::Allocate(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % LargeBlocks::Unit, 0u);
        // Rounds up to whole units: a size of 1 gives one unit, and Unit + 1 gives 2 * Unit /
        // Unit, so two.
        const std::size_t rounded = (size + LargeBlocks::Unit - 1) / LargeBlocks::Unit * LargeBlocks::Unit;
        EXPECT_EQ(LargeBlocks::BytesInUse() - before, rounded);
        // The whole rounded length is ours: zero, and writable to its last byte.
        EXPECT_TRUE(AllZero(block, rounded));
        block[0] = 1;
        block[rounded - 1] = 2;
        // Free takes the size that was asked for, not the rounded one, yet the count must fall by
        // the rounded length.
        LargeBlocks::Free(block, size);
        EXPECT_EQ(LargeBlocks::BytesInUse(), before);
    }
    LargeBlocks::Free(nullptr, LargeBlocks::Unit);
    EXPECT_EQ(LargeBlocks::BytesInUse(), before);
}

TEST(LargeBlocksTest, SizesNoMappingCanHoldAreRefused)
{
    // Sizes whose rounding to whole units would wrap around to a small block.
    const std::size_t before = LargeBlocks::BytesInUse();
    // With the usual rounding, SIZE_MAX + Unit - 1 wraps to Unit - 2, which divides down to zero
    // units.
    for (std::size_t size : {SIZE_MAX, SIZE_MAX - 10, SIZE_MAX - LargeBlocks::Unit})
    {
        SCOPED_TRACE(size);
        EXPECT_THROW(LargeBlocks::Allocate(size), std::bad_alloc);
    }
    // A refused request must leave the count as it was.
    EXPECT_EQ(LargeBlocks::BytesInUse(), before);
}

TEST(LargeBlocksTest, AdviceLeavesTheCallersBytesAlone)
{
    // Over a buffer holding whole units and over ones too small or misplaced to hold any.
    std::string text(3 * LargeBlocks::Unit, 'x');
    // One odd byte in the middle, so that moved or overwritten contents cannot pass for the
    // original.
    text[text.size() / 2] = 'y';
    const std::string copy = text;
    LargeBlocks::Advise(text.data(), text.size());
    LargeBlocks::Advise(text.data() + 1, 100);
    LargeBlocks::Advise(text.data(), 0);
    EXPECT_EQ(text, copy);
}

TEST(LargeBlocksTest, ZeroedArraysOfEverySizeStartZeroAndMove)
{
    struct Slot
    {
        void* value;
        uint32_t a;
        uint32_t b;
    };
    const std::size_t before = LargeBlocks::BytesInUse();
    const std::size_t perUnit = LargeBlocks::Unit / sizeof(Slot);
    // Covers an empty array, a small one, one slot less than fits in a unit, as many as fit, and
    // several units with some slots left over.
    for (std::size_t size : {std::size_t{0}, std::size_t{16}, perUnit - 1, perUnit, 3 * perUnit + 5})
    {
        SCOPED_TRACE(size);
        LargeBlocks::ZeroedArray<Slot> slots(size);
        ASSERT_EQ(slots.size(), size);
        EXPECT_TRUE(std::all_of(slots.begin(), slots.end(),
                                [](const Slot& s) { return s.value == nullptr && s.a == 0 && s.b == 0; }));
        // An empty array has no last slot, and size - 1 would wrap around.
        if (size > 0)
        {
            slots[size - 1].a = 7;
            LargeBlocks::ZeroedArray<Slot> moved(std::move(slots));
            EXPECT_EQ(moved.size(), size);
            EXPECT_EQ(moved[size - 1].a, 7u);
            // The move takes the contents along and leaves the source empty.
            EXPECT_TRUE(slots.empty());
            LargeBlocks::ZeroedArray<Slot> other(2);
            // The target already holds two slots, so the assignment has to let those go as well as
            // take over the new ones.
            other = std::move(moved);
            EXPECT_EQ(other[size - 1].a, 7u);
        }
    }
    // The arrays have all gone out of scope by now, so a counted block lost in a move would still
    // show here.
    EXPECT_EQ(LargeBlocks::BytesInUse(), before);
}
