#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "instructions/BrickExtensions.h"
#include "instructions/Model/Model.h"

namespace ZORVPlatform::Utils
{

/// Identity questions about bricks. A scene brick answers them through the model brick it wraps
/// (and, for the group key, its sticker flag and sticker draft number).
struct SceneBrickExtensions
{
    static constexpr int GlowInTheDarkColorId = 329;

    /// A part with a surface of colour 329; false without a brick or parts.
    static bool IsGlowInTheDark(const VEXO::QUIBLib::Brick* brick);
    /// The key under which identical elements are counted once (meaningful within one run).
    /// `stickerNumber` is the sticker draft's number when the scene brick's draft is a sticker draft.
    static std::int32_t GetGroupKey(const VEXO::QUIBLib::Brick& brick, bool isSticker,
                                    std::optional<std::int32_t> stickerNumber = std::nullopt);
    /// The run's text hash (a missing text hashes as the empty one).
    static std::int32_t TextHash(const std::optional<std::string>& text);
};

/// Two scene bricks are the same when their model bricks' persistent ids are equal; a missing one
/// equals nothing.
class SceneBrickEqualityComparer
{
public:
    bool Equals(const VEXO::QUIBLib::Brick* x, const VEXO::QUIBLib::Brick* y) const;
    std::int32_t GetHashCode(const VEXO::QUIBLib::Brick* obj) const;
};

namespace Detail
{
inline std::string TextOf(const std::string& text)
{
    return text;
}
inline std::string TextOf(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}
}  // namespace Detail

/// Matching timeline steps by id and name. `TStep` is a timeline step with the text fields `Id`,
/// `KordlId`, `Name` and `KordlName`.
struct StepInfoExtensions
{
    /// Contains "_M" and the part after the last "_M" is one or more decimal digits.
    static bool IsUniqueFormat(std::string_view input);

    template <class TStep>
    static bool MatchesId(const TStep& step, const std::string& id)
    {
        const std::string kordlId = Detail::TextOf(step.KordlId);
        if (IsUniqueFormat(id) || kordlId.empty())
        {
            return id == Detail::TextOf(step.Id);
        }
        return id == kordlId;
    }

    template <class TStep>
    static bool MatchesName(const TStep& step, const std::string& name)
    {
        if (IsUniqueFormat(name) || Detail::TextOf(step.KordlId).empty())
        {
            return name == Detail::TextOf(step.Name);
        }
        return name == Detail::TextOf(step.KordlName);
    }

    /// True when `stepInfo` is of the custom step type `TCustomStep`; false for a missing step.
    template <class TCustomStep, class TStep>
    static bool IsCustomStep(const TStep* stepInfo)
    {
        return dynamic_cast<const TCustomStep*>(stepInfo) != nullptr;
    }

    /// The sub-build itself when it is a root; otherwise the root of its first step. `TSubBuild`
    /// has `IsRootSubBuild()` and `FirstBiStep()`; steps have `ParentSubBuild` and sub-builds
    /// `ParentStep()` (pointers).
    template <class TSubBuild>
    static const TSubBuild* GetRootSubBuild(const TSubBuild* subBuildInfo)
    {
        if (subBuildInfo == nullptr)
        {
            return nullptr;
        }
        if (subBuildInfo->IsRootSubBuild())
        {
            return subBuildInfo;
        }
        const auto* first = subBuildInfo->FirstBiStep();
        return first ? GetRootSubBuildOfStep<TSubBuild>(first) : nullptr;
    }

    /// Climbs from the step's sub-build while that sub-build's parent step has a sub-build.
    template <class TSubBuild, class TStep>
    static const TSubBuild* GetRootSubBuildOfStep(const TStep* biStep)
    {
        if (biStep == nullptr)
        {
            return nullptr;
        }
        const TSubBuild* current = biStep->ParentSubBuild;
        for (int guard = 0; current != nullptr && guard < 4096; ++guard)
        {
            const auto* parentStep = current->ParentStep();
            if (parentStep == nullptr || parentStep->ParentSubBuild == nullptr)
            {
                break;
            }
            current = parentStep->ParentSubBuild;
        }
        return current;
    }
};

struct SubBuildInfoExtensions
{
    /// The ids are equal up to their first "_" (the whole id when there is none).
    static bool IsSameMultiBuild(std::string_view subBuildId, std::string_view otherId);
};

/// Look-alike bricks of a step: `TStep` has the map `BrickConflicts` keyed by brick id.
struct SpecialElementsUtils
{
    template <class TStep>
    static bool HasConflictingBricks(const TStep& biStep)
    {
        return !biStep.BrickConflicts.empty();
    }
    template <class TStep>
    static bool HasConflictingBrick(const TStep& biStep, const std::string& brickId)
    {
        return biStep.BrickConflicts.find(brickId) != biStep.BrickConflicts.end();
    }
};

}  // namespace ZORVPlatform::Utils
