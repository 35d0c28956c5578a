/*
 * Builds the entries of an element overview, either from one brick, whose group type and view are
 * derived here, or from a ready list of bricks with values taken as given.
 */
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include "platform/loading/DataModels/Timeline/SnapshotData.h"

#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Model/SceneBrick.h"

namespace ZORVPlatform::DataModels
{

namespace
{
// A null brick counts as carrying none, so the caller need not check it.
bool CarriesSkinnedRenderer(SceneBrick* brick)
{
    if (brick == nullptr)
        return false;
    // Inactive children do not count: a flexible element shows its skinned shape only when active.
    return !brick->gameObject()->GetComponentsInChildren<Engine::SkinnedMeshRenderer>(false).empty();
}
}  // namespace

ElementOverviewGroupEntry::ElementOverviewGroupEntry(BiStep* biStep, SceneBrick* brick, int count)
    : _biStep(biStep), _bricks{brick}, _count(count)
{
    // A null brick is typed as a single brick and still held as the one element of the group.
    _groupType = brick != nullptr && brick->IsStickerBrick ? ElementOverviewGroupType::Sticker
                                                           : ElementOverviewGroupType::SingleBrick;
    // The step's main view is kept for a brick with an active skinned renderer; without a step
    // there is no view to take.
    if (biStep != nullptr && CarriesSkinnedRenderer(brick))
        _viewInfo = biStep->MainView;
}

ElementOverviewGroupEntry::ElementOverviewGroupEntry(std::vector<SceneBrick*> bricks, int count,
                                                     ElementOverviewGroupType groupType,
                                                     std::shared_ptr<ViewInfo> viewInfo, BiStep* biStep)
    : _biStep(biStep), _viewInfo(std::move(viewInfo)), _bricks(std::move(bricks)), _count(count), _groupType(groupType)
{
}

}  // namespace ZORVPlatform::DataModels
