/*
 * Fills an InstructionsTimeline with the steps to play. TimelineFactory picks a builder from the
 * flags and TimelineBuilderDirector runs its stages, where later stages work on the list that
 * earlier ones left. The deep and shallow builders start from existing steps and add to them, the
 * swap builder replaces a range of steps with custom copies, and the modular and end-on-a-high
 * builders start empty and fill the list in AddCustomSteps. Steps are shared pointers into the
 * timeline data, so cameras recomputed for a shared view are handed to the list instead of being
 * written into that view. After the stages, the factory marks the assembly steps.
 */
#include "platform/directing/PlayLists/TimelineBuilders.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "instructions/Queries/BrickQueries.h"
#include "platform/agents-framework/Utils/BrickStepUtils.h"
#include "platform/directing/Timeline/TimelineBuilder.h"

namespace ZORVPlatform::Directing::Timeline
{

namespace
{
using DataModels::BiStep;
using DataModels::CustomBiStep;
using DataModels::ISubBuildInfo;
using DataModels::MediaStep;
using DataModels::MultiBuildOverviewStep;
using TimelineDataUtils = Loaders::SubBuildLoader::TimelineBuilding::TimelineDataUtils;

// Keeps the view's explosions that have no arrows, in their order, and drops null entries. A view
// without an explosion list gives an empty result. The pointers are passed on, the Explode objects
// are not copied.
std::vector<VEXO::QUIBLib::Explode*> WithoutArrows(const DataModels::ViewInfo& view)
{
    std::vector<VEXO::QUIBLib::Explode*> list;
    if (view.Explosions)
    {
        for (auto* explode : *view.Explosions)
        {
            if (explode && !VEXO::ModelSDK::ExplodeExtension::HasArrows(*explode))
            {
                list.push_back(explode);
            }
        }
    }
    return list;
}

// A null view or a missing explosion list counts as no arrows, so callers may pass a view that was
// never set.
bool HasArrowExplosion(const DataModels::ViewInfo* view)
{
    return view && view->Explosions &&
           std::any_of(view->Explosions->begin(), view->Explosions->end(), [](const VEXO::QUIBLib::Explode* explode)
                       { return explode && VEXO::ModelSDK::ExplodeExtension::HasArrows(*explode); });
}

/// The step places sub-builds or bricks or shows an explosion with arrows in the view.
bool PlacesSomething(const BiStep& step, const DataModels::ViewInfo* view)
{
    return !step.SubBuilds.empty() || !step.Bricks.empty() || HasArrowExplosion(view);
}

/// Per step in order: the steps of its child sub-builds (recursively), then the step.
void AppendAllSteps(const ISubBuildInfo* subBuild, std::vector<TimelineStepPtr>& steps, int depth = 0)
{
    // The depth limit ends the recursion even if sub-builds refer back to each other. A null
    // sub-build simply adds nothing.
    if (subBuild == nullptr || depth > 4096)
    {
        return;
    }
    for (const auto& step : subBuild->Steps())
    {
        if (!step)
        {
            continue;
        }
        // Children go first because a sub-build has to be finished before the step that places it.
        // If step 1 places a sub-build with steps A and B, the result is A, B, 1.
        for (const auto& child : step->SubBuilds)
        {
            AppendAllSteps(child.get(), steps, depth + 1);
        }
        steps.push_back(step);
    }
}

// Flattens the whole tree below the sub-build. Null steps are left out, so callers can dereference
// the entries, and a null sub-build gives an empty list.
std::vector<TimelineStepPtr> AllSteps(const ISubBuildInfo* subBuild)
{
    std::vector<TimelineStepPtr> steps;
    AppendAllSteps(subBuild, steps);
    return steps;
}

// Searches from the back and passes over entries that are not a BiStep, such as media steps.
// Returns null when the list holds no BiStep.
std::shared_ptr<BiStep> LastBiStep(const std::vector<TimelineStepPtr>& steps)
{
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
    {
        if (auto bi = std::dynamic_pointer_cast<BiStep>(*it))
        {
            return bi;
        }
    }
    return nullptr;
}

/// The sub-build or one of the sub-builds above it is `ancestor`.
bool LiesIn(const ISubBuildInfo* subBuild, const ISubBuildInfo* ancestor)
{
    // Climbs from a sub-build to the step that places it and on to the sub-build owning that step.
    // The start itself counts, so a sub-build lies in itself. The guard bounds the climb if the
    // parent links form a loop.
    for (int guard = 0; subBuild != nullptr && guard < 4096; ++guard)
    {
        if (subBuild == ancestor)
        {
            return true;
        }
        const auto* parentStep = subBuild->ParentStep();
        subBuild = parentStep ? parentStep->ParentSubBuild : nullptr;
    }
    return false;
}

// Both parts may stand anywhere in the name, so "Swap_Config_A_Start" matches while
// "Swap_Config_A" does not.
bool IsSwapRangeStartStep(const DataModels::TimelineStep& step)
{
    return step.Name.find("Swap_Config") != std::string::npos && step.Name.find("_Start") != std::string::npos;
}
}  // namespace

// Computes the normal camera first and then the enlarged one, which depends on it. Without a
// processor the view keeps the cameras it has.
void TimelineBuilder::RecomputeCameras(BiStep& step, DataModels::ViewInfo& view)
{
    if (_stepCameraProcessor == nullptr)
    {
        return;
    }
    auto camera = _stepCameraProcessor->Compute(step, view, 0, 0, false, std::nullopt, nullptr);
    std::optional<float> zoom;
    if (camera)
    {
        // The normal camera's referenceZ is passed to the enlarged computation. If no normal
        // camera came back, zoom stays empty and the second call gets no reference.
        zoom = camera->referenceZ;
    }
    auto enlarged = _stepCameraProcessor->Compute(step, view, 0, 0, true, zoom, nullptr);
    _stepCameraProcessor->Cleanup();
    if (dynamic_cast<CustomBiStep*>(&step) != nullptr)
    {
        // The list's own step: nobody else shows it.
        view.CameraData = std::move(camera);
        view.EnlargedCameraData = std::move(enlarged);
        return;
    }
    // This view may also belong to other lists, so the cameras are stored with this list and the
    // view's own fields are not assigned here.
    _instructionTimeline.SetRecomputedCameras(view, std::move(camera), std::move(enlarged));
}

// Builds the closing step from the view's bricks, camera and transformation, leaving out the
// explosions with arrows. The copy keeps the source step's ParentSubBuild, so it still belongs to
// the same sub-build.
std::shared_ptr<CustomBiStep> TimelineBuilder::CopyWithoutArrows(const BiStep& step, const DataModels::ViewInfo& view)
{
    return AssemblyPathUtils::CreateCustomStep(view.ActiveBricks(), view.InactiveBricks(), view.GhostableBricks(),
                                               WithoutArrows(view), view.CameraData, step.ParentSubBuild, view.Camera(),
                                               view.CameraFittings(), view.ModelTransformation());
}

// ---- deep ------------------------------------------------------------------------------------

void DeepTimelineBuilder::SetTimeline()
{
    // With a sub-build, the list is its flattened tree. Without one, it is the timeline data's
    // full step list, taken in the order given there.
    if (_subBuildInfo != nullptr)
    {
        _instructionTimeline.SetTimeline(AllSteps(_subBuildInfo));
        return;
    }
    std::vector<TimelineStepPtr> steps;
    for (const auto& step : _timelineData.GetAllSteps())
    {
        steps.push_back(step);
    }
    _instructionTimeline.SetTimeline(std::move(steps));
}

// The order matters. Overview and closing steps must exist before AddMediaSteps, which rebuilds
// the list from the story's ranges. Ignored steps go after that, so they can still mark where a
// range starts or ends, and the same pass removes steps that overlapping ranges brought in twice.
void DeepTimelineBuilder::AddCustomSteps()
{
    AddMultiBuildOverviewSteps();
    AddClosingStep();
    if (!_skipMedia)
    {
        AddMediaSteps();
    }
    RemoveIgnoredSteps();
    if (_shouldCreateAssemblySteps)
    {
        auto steps = _instructionTimeline.Timeline();
        // The end video is added after the media pass and does not depend on _skipMedia. It is
        // stored in the timeline before AddAssemblySteps runs, because that call works on the
        // timeline and not on this local copy.
        if (!_secondaryVideoUrl.empty())
        {
            auto video = std::make_shared<Enrichment::VideoMediaData>();
            video->Url = _secondaryVideoUrl;
            video->ShouldLoop = false;
            video->Windowed = true;
            steps.push_back(std::make_shared<MediaStep>("pathEndVideo", video));
            _instructionTimeline.SetTimeline(std::move(steps));
        }
        if (_subBuildInfo != nullptr)
        {
            AssemblyPathUtils::AddAssemblySteps(_subBuildInfo, _instructionTimeline);
        }
    }
}

// Adds an overview step where the list leaves the last copy of a multi-build. Only neighbouring
// KordlSteps are compared, so steps of other types in between do not hide the change, and a list
// that ends inside a multi-build gets no overview here.
void DeepTimelineBuilder::AddMultiBuildOverviewSteps()
{
    const auto& list = _instructionTimeline.Timeline();
    std::vector<std::shared_ptr<DataModels::KordlStep>> kordl;
    for (const auto& step : list)
    {
        if (auto k = std::dynamic_pointer_cast<DataModels::KordlStep>(step))
        {
            kordl.push_back(k);
        }
    }
    struct Insert
    {
        DataModels::KordlStep* Leaving;
        ISubBuildInfo* MultiBuild;
        std::size_t Before;
    };
    // The places are collected first and applied to a copy afterwards, so the list is not changed
    // while the pairs are being compared.
    std::vector<Insert> inserts;
    for (std::size_t i = 1; i < kordl.size(); ++i)
    {
        ISubBuildInfo* a = kordl[i]->FindParentMultiBuild();
        ISubBuildInfo* b = kordl[i - 1]->FindParentMultiBuild();
        // The multi-build stayed the same, or the earlier step was in none, so nothing is being
        // left.
        if (a == b || b == nullptr)
        {
            continue;
        }
        // Entering a multi-build nested in B does not leave B.
        if (a != nullptr && a->ParentStep() != nullptr && LiesIn(a->ParentStep()->ParentSubBuild, b))
        {
            continue;
        }
        // MultibuildIndex counts from zero, and only the last copy gets the overview. With a
        // Multiplier of 3, the copy with index 2 passes because 3 equals 2 + 1, while index 0
        // gives 1 and is skipped.
        if (b->Multiplier() != b->MultibuildIndex() + 1)
        {
            continue;
        }
        inserts.push_back(Insert{kordl[i - 1].get(), b, i});
    }
    if (inserts.empty())
    {
        return;
    }
    auto steps = list;
    for (std::size_t k = 0; k < inserts.size(); ++k)
    {
        auto* leaving = inserts[k].Leaving;
        auto overview = std::make_shared<MultiBuildOverviewStep>(inserts[k].MultiBuild);
        overview->Name = leaving->Name + "_MBO";
        // Directly before the step that follows the last copy.
        const auto before = std::find(steps.begin(), steps.end(), kordl[inserts[k].Before]);
        // Inserting invalidates iterators into the vector, so the position is searched again for
        // each overview instead of being remembered from the first loop.
        steps.insert(before, overview);
    }
    _instructionTimeline.SetTimeline(std::move(steps));
}

// Appends a copy of the last BiStep without its arrow explosions, so the list ends on a plain view
// of the result. This happens only if that step belongs to a path, has a main view, and places
// something or shows arrows there. Otherwise the copy would add nothing new to see.
void DeepTimelineBuilder::AddClosingStep()
{
    auto last = LastBiStep(_instructionTimeline.Timeline());
    if (last == nullptr || !TimelineDataUtils::SubBuildIsPath(last->ParentSubBuild) || !last->MainView ||
        !PlacesSomething(*last, last->MainView.get()))
    {
        return;
    }
    auto steps = _instructionTimeline.Timeline();
    steps.push_back(CopyWithoutArrows(*last, *last->MainView));
    _instructionTimeline.SetTimeline(std::move(steps));
}

// Replaces the list with the story whose Name equals the sub-build's name. Ranges are expanded
// into the building steps they span and other items become media steps, in story order. Building
// steps outside the ranges are dropped.
void DeepTimelineBuilder::AddMediaSteps()
{
    const auto* enrichment = _timelineData.EnrichmentData;
    if (enrichment == nullptr)
    {
        return;
    }
    const std::string name = _subBuildInfo ? _subBuildInfo->Name() : std::string();
    const auto story = std::find_if(enrichment->Paths.begin(), enrichment->Paths.end(),
                                    [&](const Enrichment::StoryData& path) { return path.Name == name; });
    if (story == enrichment->Paths.end())
    {
        return;
    }
    const auto isRange = [](const std::shared_ptr<Enrichment::StoryItemData>& item)
    { return dynamic_cast<const Enrichment::StepRangesData*>(item.get()) != nullptr; };
    // A story without ranges would leave only media steps and lose the building steps, so the
    // existing list is kept.
    if (std::none_of(story->Story.begin(), story->Story.end(), isRange))
    {
        return;
    }
    const auto& list = _instructionTimeline.Timeline();
    std::vector<TimelineStepPtr> composed;
    for (const auto& item : story->Story)
    {
        if (!item)
        {
            continue;
        }
        if (const auto* range = dynamic_cast<const Enrichment::StepRangesData*>(item.get()))
        {
            std::string startId;
            std::string endId;
            try
            {
                startId = range->GetStartStepUuid();
                endId = range->GetEndStepUuid();
            }
            catch (const std::out_of_range&)
            {
                // The getters throw when the range cannot supply a step. Only this range is
                // skipped, and the rest of the story is still composed.
                continue;
            }
            // An empty id names no step; it would match the steps without an id of their own
            // (overview and closing steps) and take them and everything between into the story.
            if (startId.empty() || endId.empty())
            {
                continue;
            }
            const auto start = std::find_if(list.begin(), list.end(), [&](const TimelineStepPtr& step)
                                            { return step && Utils::StepInfoExtensions::MatchesId(*step, startId); });
            // The end is searched from the back, so if several steps match the end id, the range
            // reaches to the last of them.
            const auto endReverse = std::find_if(list.rbegin(), list.rend(), [&](const TimelineStepPtr& step)
                                                 { return step && Utils::StepInfoExtensions::MatchesId(*step, endId); });
            if (start == list.end() || endReverse == list.rend())
            {
                continue;
            }
            // base() of a reverse iterator points one past the element it found. For a match at
            // index 4 it points to index 5, and prev brings it back to 4.
            auto end = std::prev(endReverse.base());
            // Takes in a custom step right behind the range's end. Otherwise the closing step,
            // which no range names, would be lost when the list is rebuilt.
            if (std::next(end) != list.end() && dynamic_cast<const CustomBiStep*>(std::next(end)->get()) != nullptr)
            {
                ++end;
            }
            // A range whose end lies before its start, for example start index 7 and end index 3,
            // contributes no steps.
            if (end < start)
            {
                continue;
            }
            // The end is inclusive while insert takes a half-open range, hence next. Start 2 and
            // end 4 copy the steps at 2, 3 and 4.
            composed.insert(composed.end(), start, std::next(end));
            continue;
        }
        const auto trackingId = item->GetTrackingId();
        composed.push_back(std::make_shared<MediaStep>(trackingId.value_or(""), item));
    }
    // Themes: from each themed item's first step on.
    for (const auto& item : story->Story)
    {
        if (!item || !item->FranchiseData)
        {
            continue;
        }
        // The list size stands for "not found". The search loop runs while first still has that
        // value, and the loop that sets the theme then has nothing to do.
        std::size_t first = composed.size();
        const auto* range = dynamic_cast<const Enrichment::StepRangesData*>(item.get());
        // A range's first step is the one its start names, by id or by position in the range's
        // step list. An empty id would match every step without one (media and custom steps).
        std::string rangeStartId;
        if (range != nullptr)
        {
            try
            {
                rangeStartId = range->GetStartStepUuid();
            }
            catch (const std::out_of_range&)
            {
                continue;
            }
            if (rangeStartId.empty())
            {
                continue;
            }
        }
        for (std::size_t i = 0; i < composed.size() && first == composed.size(); ++i)
        {
            const auto* step = composed[i].get();
            if (range != nullptr)
            {
                if (Utils::StepInfoExtensions::MatchesId(*step, rangeStartId))
                {
                    first = i;
                }
            }
            else if (const auto* media = dynamic_cast<const MediaStep*>(step);
                     media && media->StoryItem == item)
            {
                // The item's own step: tracking ids repeat (videos without a tracking name,
                // images of one folder), so a name would find an earlier item's step.
                first = i;
            }
        }
        for (std::size_t i = first; i < composed.size(); ++i)
        {
            // Later themed items overwrite earlier ones from their own start on. With 9 steps and
            // themes starting at 0 and 5, steps 0 to 4 keep the first theme and 5 to 8 get the
            // second. The override is set on the step object itself, which the list shares with
            // the sub-build.
            composed[i]->StyledThemeOverride = item->FranchiseData;
        }
    }
    _instructionTimeline.SetTimeline(std::move(composed));
}

// Keeps the order while dropping null steps, steps flagged shouldIgnoreStep and repeats of the
// same step object.
void DeepTimelineBuilder::RemoveIgnoredSteps()
{
    std::vector<TimelineStepPtr> kept;
    std::set<const DataModels::TimelineStep*> seen;
    for (const auto& step : _instructionTimeline.Timeline())
    {
        const auto* bi = dynamic_cast<const BiStep*>(step.get());
        if (bi && bi->MiscData && bi->MiscData->shouldIgnoreStep)
        {
            continue;
        }
        // insert reports false when the pointer is already in the set, so the first occurrence
        // stays. Steps are compared by address, and two different steps with equal names are both
        // kept.
        if (!step || !seen.insert(step.get()).second)
        {
            continue;
        }
        kept.push_back(step);
    }
    _instructionTimeline.SetTimeline(std::move(kept));
}

// Acts only if the very last entry is a custom step with a main view, such as the closing step.
// When a media step comes after it, no camera is recomputed.
void DeepTimelineBuilder::RecomputeLastStepCameraData()
{
    const auto& list = _instructionTimeline.Timeline();
    if (list.empty())
    {
        return;
    }
    auto* custom = dynamic_cast<CustomBiStep*>(list.back().get());
    if (custom == nullptr || !custom->MainView)
    {
        return;
    }
    RecomputeCameras(*custom, *custom->MainView);
}

// ---- shallow -----------------------------------------------------------------------------------

void ShallowTimelineBuilder::SetTimeline()
{
    // Takes only the sub-build's own steps and does not descend into its children as AllSteps
    // does. A null sub-build results in an empty list.
    std::vector<TimelineStepPtr> steps;
    if (_subBuildInfo != nullptr)
    {
        for (const auto& step : _subBuildInfo->Steps())
        {
            steps.push_back(step);
        }
    }
    _instructionTimeline.SetTimeline(std::move(steps));
}

// Ends the list with one extra step: the multi-build overview if this is the last copy of a
// multi-build, otherwise a copy of the last step without arrows. Nothing is added if the last
// BiStep is not a KordlStep or its current view places nothing.
void ShallowTimelineBuilder::AddCustomSteps()
{
    auto last = std::dynamic_pointer_cast<DataModels::KordlStep>(LastBiStep(_instructionTimeline.Timeline()));
    if (last == nullptr)
    {
        return;
    }
    // The step is shared: while another list plays, its current view may be one that list chose.
    const auto current = _instructionTimeline.CurrentViewOf(*last);
    if (!PlacesSomething(*last, current.get()))
    {
        return;
    }
    auto steps = _instructionTimeline.Timeline();
    ISubBuildInfo* multiBuild = last->FindParentMultiBuild();
    // The multi-build must be the step's own sub-build. A sub-build merely nested in a multi-build
    // gets the normal closing copy, and so do the earlier copies.
    if (multiBuild != nullptr && multiBuild == last->ParentSubBuild &&
        multiBuild->Multiplier() == multiBuild->MultibuildIndex() + 1)
    {
        auto overview = std::make_shared<MultiBuildOverviewStep>(last->ParentSubBuild);
        // The overview takes over both name and id of the last step, whereas the deep builder sets
        // only a name ending in "_MBO".
        overview->Name = last->Name;
        overview->Id = last->Id;
        steps.push_back(overview);
        _instructionTimeline.SetTimeline(std::move(steps));
        return;
    }
    // A step with a special EOP closes on its first extra view if that exists. In the other cases
    // the list's current view of the step is used.
    const auto& view = last->HasSpecialEop && !last->ExtraViews.empty() && last->ExtraViews.front()
                           ? last->ExtraViews.front()
                           : current;
    if (!view)
    {
        return;
    }
    auto custom = CopyWithoutArrows(*last, *view);
    if (last->HasSpecialEop)
    {
        // The copy needs the flag and the extra views as well, since CopyWithoutArrows transfers
        // only the contents of one view.
        custom->HasSpecialEop = true;
        custom->ExtraViews = last->ExtraViews;
    }
    steps.push_back(custom);
    _instructionTimeline.SetTimeline(std::move(steps));
}

void ShallowTimelineBuilder::RecomputeLastStepCameraData()
{
    // Unlike the deep builder, this accepts the last BiStep of whatever kind. If it is not a
    // custom step, RecomputeCameras stores the cameras with the list.
    auto last = LastBiStep(_instructionTimeline.Timeline());
    if (last != nullptr && last->MainView)
    {
        RecomputeCameras(*last, *last->MainView);
    }
}

// ---- modular -----------------------------------------------------------------------------------

void AssemblyTimelineBuilder::SetTimeline()
{
    // Clears the list, because the walk is produced entirely in AddCustomSteps.
    _instructionTimeline.SetTimeline({});
}

void AssemblyTimelineBuilder::AddCustomSteps()
{
    // The walk starts at the first root sub-build of the timeline data, not at the sub-build the
    // builder was given.
    AssemblyPathUtils::AddAssemblySteps(_timelineData.FirstRootSubBuild(), _instructionTimeline);
}

// ---- swap --------------------------------------------------------------------------------------

void SwapConfigurationTimelineBuilder::SetTimeline()
{
    // Narrows the flattened tree to one swap range, from the nearest start marker up to the named
    // step, and then replaces each step that has a main view with a custom copy. A null sub-build
    // gives no steps and ends in the first exception.
    auto all = AllSteps(_subBuildInfo);
    const auto named = std::find_if(all.begin(), all.end(), [&](const TimelineStepPtr& step)
                                    { return step->Name == _swapConfigurationStartStepName; });
    if (named == all.end())
    {
        throw std::runtime_error("No step named " + _swapConfigurationStartStepName + " for the swap configuration");
    }
    // Cutting off what follows the named step makes it the last entry, so the backward search
    // finds the nearest marker at or before it. The named step may itself be the marker, which
    // leaves a range of one step.
    all.erase(std::next(named), all.end());
    const auto start = std::find_if(all.rbegin(), all.rend(),
                                    [](const TimelineStepPtr& step) { return IsSwapRangeStartStep(*step); });
    if (start == all.rend())
    {
        throw std::runtime_error("No swap range starts before step " + _swapConfigurationStartStepName);
    }
    std::vector<DataModels::KordlStep*> kept;
    for (auto it = std::prev(start.base()); it != all.end(); ++it)
    {
        // The cast is unchecked and relies on the steps of the sub-build tree being KordlSteps.
        kept.push_back(static_cast<DataModels::KordlStep*>(it->get()));
    }
    const DataModels::KordlStep* last = kept.back();
    // kept holds at least the marker step, so back() is valid. If the last step has no main view,
    // the brick list is empty and no copy gets inactive bricks.
    const auto& lastActive = last->MainView ? last->MainView->ActiveBricks() : std::vector<SceneBrick*>();
    std::vector<TimelineStepPtr> steps;
    for (DataModels::KordlStep* step : kept)
    {
        if (!step->MainView)
        {
            continue;
        }
        const auto& view = *step->MainView;
        // Inactive are the bricks of the range's final view that this step does not show as
        // active. If the final view has a, b and c and this step only a, then b and c are
        // inactive. The last step itself gets none.
        std::vector<SceneBrick*> inactive;
        for (SceneBrick* brick : lastActive)
        {
            if (std::find(view.ActiveBricks().begin(), view.ActiveBricks().end(), brick) == view.ActiveBricks().end())
            {
                inactive.push_back(brick);
            }
        }
        // Explosions are copied with their arrows here, unlike in the closing steps made by
        // CopyWithoutArrows.
        std::vector<VEXO::QUIBLib::Explode*> explosions;
        if (view.Explosions)
        {
            explosions.assign(view.Explosions->begin(), view.Explosions->end());
        }
        auto custom = AssemblyPathUtils::CreateCustomStep(view.ActiveBricks(), inactive, view.GhostableBricks(),
                                                          explosions, view.CameraData, step->ParentSubBuild,
                                                          view.Camera(), view.CameraFittings(), view.ModelTransformation());
        // CreateCustomStep is not given the function arrows, so they are set on the new view
        // afterwards.
        if (auto* customView = dynamic_cast<DataModels::CustomViewInfo*>(custom->MainView.get()))
        {
            customView->SetFunctionArrows(view.FunctionArrows());
        }
        steps.push_back(custom);
    }
    _instructionTimeline.SetTimeline(std::move(steps));
}

// ---- end on a high -----------------------------------------------------------------------------

void EndOnAHighTimelineBuilder::SetTimeline()
{
    _instructionTimeline.SetTimeline({});
}

// Builds the single step of this list. The first end-on-a-high view is used if there is one, else
// the step's main view, and with neither the list stays empty. The camera is computed here because
// this builder does not override RecomputeLastStepCameraData.
void EndOnAHighTimelineBuilder::AddCustomSteps()
{
    DataModels::KordlStep* step = _timelineData.GetEoahStep();
    const auto& view =
        !step->EndOnHighViews.empty() && step->EndOnHighViews.front() ? step->EndOnHighViews.front() : step->MainView;
    if (!view)
    {
        return;
    }
    const auto explosions = WithoutArrows(*view);
    // The view is shared with the other lists of the timeline data: the recomputed camera is kept
    // with this list and shows in the view only while it plays.
    auto enlarged = view->EnlargedCameraData;
    if (_stepCameraProcessor != nullptr)
    {
        // The reference zoom comes from the main view's camera, even when another view is shown.
        // Without that camera the processor gets no reference.
        std::optional<float> zoom;
        if (step->MainView && step->MainView->CameraData)
        {
            zoom = step->MainView->CameraData->referenceZ;
        }
        enlarged = _stepCameraProcessor->Compute(*step, *view, 0, 0, true, zoom, nullptr);
        // Only the enlarged camera is new. The view's normal camera is passed back unchanged
        // because both are set together.
        _instructionTimeline.SetRecomputedCameras(*view, view->CameraData, enlarged);
    }
    std::vector<SceneBrick*> active;
    std::vector<SceneBrick*> inactive;
    const auto& shown = view->ActiveBricks();
    // Active bricks follow the order of SceneBricksList, not that of the view. With a scene list
    // of a, b, c and a view showing c, a, x, active becomes a, c and inactive becomes x.
    for (SceneBrick* brick : _timelineData.SceneBricksList)
    {
        if (std::find(shown.begin(), shown.end(), brick) != shown.end())
        {
            active.push_back(brick);
        }
    }
    for (SceneBrick* brick : shown)
    {
        if (std::find(active.begin(), active.end(), brick) == active.end())
        {
            inactive.push_back(brick);
        }
    }
    // The enlarged camera is used as the custom step's camera. The bricks missing from
    // SceneBricksList are passed twice, as inactive and as ghostable.
    auto custom = AssemblyPathUtils::CreateCustomStep(active, inactive, inactive, explosions, enlarged,
                                                      step->ParentSubBuild, view->Camera(),
                                                      view->CameraFittings(), view->ModelTransformation());
    auto steps = _instructionTimeline.Timeline();
    steps.push_back(custom);
    _instructionTimeline.SetTimeline(std::move(steps));
}

std::shared_ptr<InstructionsTimeline> EndOnAHighTimelineBuilder::CreateInstructionTimeline(
    DataModels::TimelineData& timelineData, IStepCameraProcessor* stepCameraProcessor)
{
    // Uses the same constructor argument that the factory passes for lists that are not deep. The
    // builder only refers to the timeline, so the timeline can be returned after the builder is
    // gone.
    auto timeline = std::make_shared<InstructionsTimeline>(true);
    EndOnAHighTimelineBuilder builder(*timeline, timelineData, stepCameraProcessor);
    TimelineBuilderDirector(builder).SetupTimeline();
    return timeline;
}

void TimelineBuilderDirector::SetupTimeline()
{
    // Indices come after the custom steps so that added steps are numbered too. The camera stage
    // is last because it looks at the end of the finished list.
    _builder.SetTimeline();
    _builder.AddCustomSteps();
    _builder.SetTimelineStepsIndices();
    _builder.RecomputeLastStepCameraData();
}

// ---- factory -----------------------------------------------------------------------------------

std::shared_ptr<InstructionsTimeline> TimelineFactory::CreateInstructionTimeline(
    ISubBuildInfo* subBuildInfo, const TimelineSelectionFlags& flags, DataModels::TimelineData& timelineData,
    const BuildingInstructionInfoMap* subModelToBuildingInstructionInfos, IStepCameraProcessor* stepCameraProcessor,
    bool createAssemblySteps, const std::string& secondaryVideoUrl, bool skipMedia)
{
    auto timeline = std::make_shared<InstructionsTimeline>(flags.Type != TimelineType::Deep);
    std::unique_ptr<ITimelineBuilder> builder;
    switch (flags.Type)
    {
    case TimelineType::Modular:
        builder = std::make_unique<AssemblyTimelineBuilder>(*timeline, subBuildInfo, timelineData, stepCameraProcessor);
        break;
    case TimelineType::Deep:
        builder = std::make_unique<DeepTimelineBuilder>(*timeline, subBuildInfo, timelineData, stepCameraProcessor,
                                                        createAssemblySteps, secondaryVideoUrl, skipMedia);
        break;
    case TimelineType::Swap:
    {
        // dynamic_cast returns null for missing options as well as for options of another type.
        // The configuration name is then left empty.
        const auto* options = dynamic_cast<const SwapTimelineSelectionOptions*>(flags.Options.get());
        builder = std::make_unique<SwapConfigurationTimelineBuilder>(
            *timeline, subBuildInfo, timelineData, stepCameraProcessor,
            options ? options->SwapConfigurationName : std::string());
        break;
    }
    // Types without a case of their own get the shallow list.
    default:
        builder = std::make_unique<ShallowTimelineBuilder>(*timeline, subBuildInfo, timelineData, stepCameraProcessor);
        break;
    }
    // An exception from the swap builder passes through to the caller, and no timeline is
    // returned. The classification below runs only on a finished list.
    TimelineBuilderDirector(*builder).SetupTimeline();
    const auto result = AssemblyNodeClassificationUtils::ClassifyNodeAndStepsAssembly(
        subBuildInfo, timelineData.BuildingExperience, subModelToBuildingInstructionInfos, flags.SubBuildId);
    // Only an assembly node's mapped steps are assembly steps: the parts panel of an assembly step
    // lists its predecessor bricks, and marking the steps of another instruction would empty it.
    if (!result.IsAssemblyNode)
    {
        return timeline;
    }
    for (const auto& step : timeline->Timeline())
    {
        auto* kordl = dynamic_cast<DataModels::KordlStep*>(step.get());
        if (kordl && result.AssemblySteps.count(kordl))
        {
            // The mark and the replaced EOP bricks are written to the shared step, so they are
            // also visible wherever else that step is used.
            kordl->IsAssemblyStep = true;
            kordl->OverrideEopBricks(AssemblyNodeClassificationUtils::GetEopBricks(*kordl, result));
        }
    }
    return timeline;
}

}  // namespace ZORVPlatform::Directing::Timeline
