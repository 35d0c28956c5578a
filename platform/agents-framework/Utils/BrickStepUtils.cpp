/*
 * Answers identity questions about bricks, timeline steps and sub-builds. Bricks are compared by
 * persistent id or grouped by a 32-bit key, which mixes numbers and text hashes in a fixed order.
 * Steps and sub-builds are matched by the form of their id text.
 */
#include "platform/agents-framework/Utils/BrickStepUtils.h"

#include <functional>

namespace ZORVPlatform::Utils
{

namespace
{
// Wrap-around signed 32-bit arithmetic, done on unsigned values.
std::int32_t Combine(std::int32_t hash, std::int32_t value)
{
    // Multiplying before adding makes the order count: from 17, the values 5 then 7 give 396 and
    // 9115, while 7 then 5 give 398 and 9159.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(hash) * 23u +
                                     static_cast<std::uint32_t>(value));
}
}  // namespace

std::int32_t SceneBrickExtensions::TextHash(const std::optional<std::string>& text)
{
    // The upper half is folded into the lower so that both affect the result: 0x0000000100000002
    // becomes 3.
    const std::size_t h = std::hash<std::string>{}(text.value_or(std::string()));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(h ^ (h >> 32)));
}

bool SceneBrickExtensions::IsGlowInTheDark(const VEXO::QUIBLib::Brick* brick)
{
    if (brick == nullptr)
    {
        return false;
    }
    for (const auto* part : brick->Parts)
    {
        if (part == nullptr)
        {
            continue;
        }
        for (const auto& surface : part->Surfaces)
        {
            if (surface.ColorId == GlowInTheDarkColorId)
            {
                return true;
            }
        }
    }
    return false;
}

std::int32_t SceneBrickExtensions::GetGroupKey(const VEXO::QUIBLib::Brick& brick, bool isSticker,
                                               std::optional<std::int32_t> stickerNumber)
{
    std::int32_t hash = 17;
    if (isSticker)
    {
        // Stickers are told apart by their sheet and, when given, their number; other bricks by
        // colour instead. As a hash, the key can coincide for different elements.
        const VEXO::QUIBLib::Identifier sheet = VEXO::QUIBLib::BrickExtensions::GetStickerSheet(brick);
        hash = Combine(hash, sheet.Id);
        hash = Combine(hash, TextHash(sheet.Revision));
        if (stickerNumber)
        {
            hash = Combine(hash, *stickerNumber);
        }
    }
    else
    {
        hash = Combine(hash, TextHash(VEXO::QUIBLib::BrickExtensions::GetColorIdentifier(brick)));
    }
    hash = Combine(hash, brick.Design.Id);
    hash = Combine(hash, TextHash(brick.Design.Revision));
    hash = Combine(hash, brick.DecorationBrief.Id);
    hash = Combine(hash, TextHash(brick.DecorationBrief.Revision));
    return hash;
}

bool SceneBrickEqualityComparer::Equals(const VEXO::QUIBLib::Brick* x, const VEXO::QUIBLib::Brick* y) const
{
    // Two null bricks are unequal as well, although GetHashCode gives both 0.
    if (x == nullptr || y == nullptr)
    {
        return false;
    }
    return x->PersistentId == y->PersistentId;
}

std::int32_t SceneBrickEqualityComparer::GetHashCode(const VEXO::QUIBLib::Brick* obj) const
{
    return obj == nullptr ? 0 : SceneBrickExtensions::TextHash(obj->PersistentId);
}

bool StepInfoExtensions::IsUniqueFormat(std::string_view input)
{
    // Only the last marker counts: "A_M12" passes, "A_M" and "A_M1_M2x" do not. MatchesId and
    // MatchesName use the result to choose which field to compare.
    const auto marker = input.rfind("_M");
    if (marker == std::string_view::npos)
    {
        return false;
    }
    const std::string_view digits = input.substr(marker + 2);
    if (digits.empty())
    {
        return false;
    }
    for (const char c : digits)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
    }
    return true;
}

bool SubBuildInfoExtensions::IsSameMultiBuild(std::string_view subBuildId, std::string_view otherId)
{
    // Without "_", find returns npos and substr keeps the whole id. So "12_3" matches both "12_7"
    // and "12", but not "123_7".
    auto head = [](std::string_view id) { return id.substr(0, id.find('_')); };
    return head(subBuildId) == head(otherId);
}

}  // namespace ZORVPlatform::Utils
