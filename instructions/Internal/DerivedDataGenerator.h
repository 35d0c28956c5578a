#pragma once
// Completes a building experience after a reader has filled it: step numbering in
// building order, cameras, orientations and model transformations of every view,
// fitting boxes, arrow defaults, and the bags of older files.
#include <cstddef>
#include <cstdint>
#include <span>

#include "instructions/Internal/CurrentBones.h"
#include "instructions/Internal/KordlVersion.h"
#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib
{
// Flags of BuildingExperienceFactory.Create.
enum class BuildingExperienceOptions : int32_t
{
    None = 0,
    // Expand repeated sub-builds into copies.
    DuplicateMultibuildMaster = 1,
};

inline bool HasOption(BuildingExperienceOptions options, BuildingExperienceOptions flag)
{
    return (static_cast<int32_t>(options) & static_cast<int32_t>(flag)) != 0;
}
}  // namespace VEXO::QUIBLib

namespace VEXO::QUIBLib::Internal
{
class DerivedDataGenerator
{
public:
    // Runs once per read, after the reader and before the experience is handed out.
    static void Finish(BuildingExperience& experience, const KordlVersion& version,
                       BuildingExperienceOptions options);

    // The explode of `explosions` (searched depth first) one of whose exploded parts
    // holds the bone among its part's current bones; null when none does.
    // With `currentBones`, a part's bones are looked at once for all the questions asked of it.
    static Explode* GetContainingExplode(const Bone* bone, std::span<Explode* const> explosions,
                                         CurrentBones* currentBones = nullptr);
    // World matrices of an explode in its assembled and its exploded position.
    static void ExplodeWorldSpace(const Explode& explode, Matrix4x4& rig, Matrix4x4& exploded);
    // The model matrix of an orientation: p -> (p - Pivot) * R + Pivot + Translation.
    static Matrix4x4 OrientationMatrix(const BIOrientation& orientation);
    // The standard camera made for a view that names no camera of the file.
    static CameraInfo* MakeStandardCamera(const BICamera& camera, ModelArena& arena);

private:
    // `objectsRead`: the objects of the experience's arena before the first instruction was
    // finished (the copies of the multi-build expansion are bounded from there).
    static void FinishInstruction(BuildingExperience& experience, BuildingInstruction& bi,
                                  const KordlVersion& version, BuildingExperienceOptions options,
                                  size_t objectsRead);
    static void ConvertBags(BuildingExperience& experience);
};
}  // namespace VEXO::QUIBLib::Internal
