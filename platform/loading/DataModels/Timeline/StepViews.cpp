#include "platform/loading/DataModels/Timeline/StepViews.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace ZORVPlatform::DataModels
{

namespace
{
// Takes out the first occurrence of a brick once for each time it is listed in `removals` (none
// when the list holds none left): what those removals one at a time leave, in any order, as no
// brick joins the list between them. A few are made one at a time; many in one pass.
void RemoveFirstOccurrences(std::vector<SceneBrick*>& list, const std::vector<SceneBrick*>& removals)
{
    constexpr std::size_t kOneAtATime = 16;
    if (removals.size() <= kOneAtATime)
    {
        for (SceneBrick* brick : removals)
        {
            if (const auto it = std::find(list.begin(), list.end(), brick); it != list.end())
            {
                list.erase(it);
            }
        }
        return;
    }
    std::unordered_map<const SceneBrick*, std::size_t> counts;
    for (SceneBrick* brick : removals)
    {
        ++counts[brick];
    }
    std::size_t kept = 0;
    for (SceneBrick* brick : list)
    {
        const auto found = counts.find(brick);
        if (found != counts.end() && found->second > 0)
        {
            --found->second;
            continue;
        }
        list[kept++] = brick;
    }
    list.resize(kept);
}

SceneBrick* Lookup(const BricksMapType& bricksMap, const VEXO::QUIBLib::Brick* brick)
{
    const auto it = bricksMap.find(brick);
    if (it == bricksMap.end())
    {
        throw std::out_of_range("SetBricksState: the brick '" +
                                (brick && brick->PersistentId ? brick->PersistentId->Str() : std::string()) +
                                "' of the view has no scene brick");
    }
    return it->second;
}
}  // namespace

std::vector<VEXO::QUIBLib::FunctionArrow*> FunctionArrows::GetAllArrows() const
{
    std::vector<VEXO::QUIBLib::FunctionArrow*> all;
    all.insert(all.end(), Straight.begin(), Straight.end());
    all.insert(all.end(), Arc.begin(), Arc.end());
    all.insert(all.end(), Barrel.begin(), Barrel.end());
    return all;
}

BiViewInfo::BiViewInfo(VEXO::QUIBLib::View* view, ViewType viewType) : _view(view)
{
    Type = viewType;
    if (view == nullptr)
    {
        throw std::invalid_argument("BiViewInfo: no view");
    }
    _persistentId = view->PersistentId;
    _name = view->PersistentId;
    // Shared with the view: an aliasing pointer that owns nothing.
    Explosions = std::shared_ptr<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>>(std::shared_ptr<void>(),
                                                                                    &view->Explosions);
    _modelTransformation = view->ModelTransformation;
    _camera = view->Camera;
    _cameraFittings = std::make_shared<DataModels::CameraFittings>(
        view->InBricksCameraFitting, view->VisibleElementsCameraFitting, view->SubBuildElementsCameraFitting,
        view->CameraRangeFitting(), view->PreferredFitting);
    _functionArrows = std::make_shared<DataModels::FunctionArrows>(
        std::vector<VEXO::QUIBLib::StraightFunctionArrow*>(view->StraightFunctionArrows.begin(),
                                                           view->StraightFunctionArrows.end()),
        std::vector<VEXO::QUIBLib::ArcFunctionArrow*>(view->ArcFunctionArrows.begin(),
                                                      view->ArcFunctionArrows.end()),
        std::vector<VEXO::QUIBLib::BarrelFunctionArrow*>(view->BarrelFunctionArrows.begin(),
                                                         view->BarrelFunctionArrows.end()));
}

void BiViewInfo::SetBricksState(const std::vector<SceneBrick*>& subBuildActiveBricks,
                                const std::vector<SceneBrick*>& subBuildInactiveBricks, const BricksMapType& bricksMap)
{
    // Each brick the view adds, removes or ghosts goes to the end of its list and leaves the two
    // others (its first occurrence there). A list's removals between two of its appends are made in
    // one pass: active takes every append first (added bricks), inactive loses added bricks, then
    // takes removed ones, then loses ghosted ones, and ghostable is still empty when added and
    // removed bricks would leave it.
    std::vector<SceneBrick*> active(subBuildActiveBricks);
    std::vector<SceneBrick*> inactive(subBuildInactiveBricks);
    std::vector<SceneBrick*> ghostable;
    std::vector<SceneBrick*> fromActive;
    std::vector<SceneBrick*> fromInactive;
    for (const auto* added : _view->AddedBricks)
    {
        SceneBrick* brick = Lookup(bricksMap, added->Brick);
        active.push_back(brick);
        fromInactive.push_back(brick);
    }
    RemoveFirstOccurrences(inactive, fromInactive);
    fromInactive.clear();
    for (const auto* removed : _view->RemovedBricks)
    {
        SceneBrick* brick = Lookup(bricksMap, removed->Brick);
        inactive.push_back(brick);
        fromActive.push_back(brick);
    }
    for (const auto* ghosted : _view->GhostedBricks)
    {
        SceneBrick* brick = Lookup(bricksMap, ghosted->Brick);
        ghostable.push_back(brick);
        fromInactive.push_back(brick);
        fromActive.push_back(brick);
    }
    RemoveFirstOccurrences(inactive, fromInactive);
    RemoveFirstOccurrences(active, fromActive);
    _activeBricks = std::move(active);
    _inactiveBricks = std::move(inactive);
    _ghostableBricks = std::move(ghostable);
}

CustomViewInfo::CustomViewInfo(const std::vector<SceneBrick*>* activeBricks,
                               const std::vector<SceneBrick*>* inactiveBricks,
                               const std::vector<SceneBrick*>* ghostableBricks,
                               const std::vector<VEXO::QUIBLib::Explode*>* explosions,
                               std::shared_ptr<Directing::Timeline::StepCameraData> cameraData,
                               VEXO::QUIBLib::CameraInfo* camera,
                               std::shared_ptr<DataModels::CameraFittings> cameraFittings,
                               const VEXO::QUIBLib::Transformation& modelTransformation)
{
    _activeBricks = Clone(activeBricks);
    _inactiveBricks = Clone(inactiveBricks);
    _ghostableBricks = Clone(ghostableBricks);
    Explosions = explosions ? std::make_shared<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>>(
                                  explosions->begin(), explosions->end())
                            : std::make_shared<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>>();
    CameraData = std::move(cameraData);
    _camera = camera;
    _cameraFittings = std::move(cameraFittings);
    _modelTransformation = modelTransformation;
}

}  // namespace ZORVPlatform::DataModels
