/*
 * Turns loaded sub-build drafts into timeline data: a tree of sub-builds, one flat list of steps,
 * hidden scene bricks, and for the steps their brick sets, view visibility and bags.
 * TimelineFactory fills a configuration, TimelineDataBuilderDirector runs the builder's phases in
 * a fixed order, and the result goes with its managers into a TimelineContext. The phases pass
 * their results on through the shared _timelineData, so each relies on what earlier ones left
 * there: step sets need BricksMap, visibility needs the step sets, bags need the disabled bricks.
 * A build that fails is cleaned up before null or the exception reaches the caller.
 */
#include "engine/scene/GameObject.h"

#include "platform/directing/Timeline/TimelineBuilder.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/io/Application.h"
#include "platform/agents-framework/Utils/BrickStepUtils.h"
#include "platform/directing/Rendering/VisibilityManager.h"

namespace ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding
{

namespace
{
using VEXO::QUIBLib::Brick;
using VEXO::QUIBLib::VisibilityRange;

// Walks depth first and lists a step after the steps of its child sub-builds: a step S whose child
// holds A and B gives A, B, S. Null sub-builds and null steps are skipped.
void AppendSteps(const DataModels::ISubBuildInfo* subBuild, std::vector<std::shared_ptr<KordlStep>>& steps)
{
    if (!subBuild)
        return;
    for (const auto& step : subBuild->Steps())
    {
        if (!step)
            continue;
        for (const auto& child : step->SubBuilds)
            AppendSteps(child.get(), steps);
        steps.push_back(step);
    }
}

// The pointers handed out own nothing. The shared pointers gathered here are released on return,
// so the steps have to be kept alive by the tree.
void AppendSteps(const DataModels::ISubBuildInfo* subBuild, std::vector<KordlStep*>& steps)
{
    std::vector<std::shared_ptr<KordlStep>> shared;
    AppendSteps(subBuild, shared);
    for (const auto& step : shared)
        steps.push_back(step.get());
}

// Declared ahead because the two overloads call each other, going from sub-build to step to child
// sub-build.
void AppendSubBuilds(const DataModels::BiStep& step, std::vector<DataModels::ISubBuildInfo*>& list);

void AppendSubBuilds(const DataModels::ISubBuildInfo* subBuild, std::vector<DataModels::ISubBuildInfo*>& list)
{
    if (!subBuild)
        return;
    for (const auto& step : subBuild->Steps())
    {
        if (step)
            AppendSubBuilds(*step, list);
    }
}

// Lists a child before the sub-builds nested in it, the reverse of AppendSteps: a child X that
// contains Y gives X, Y.
void AppendSubBuilds(const DataModels::BiStep& step, std::vector<DataModels::ISubBuildInfo*>& list)
{
    for (const auto& child : step.SubBuilds)
    {
        if (!child)
            continue;
        list.push_back(child.get());
        AppendSubBuilds(child.get(), list);
    }
}

}  // namespace

// ---- context ----------------------------------------------------------------------------------

TimelineContext::TimelineContext(std::shared_ptr<DataModels::TimelineData> timelineData)
    : TimelineData(std::move(timelineData))
{
}

// Shares ownership of the data and the managers with the builder that made them. A manager may be
// null, so the methods below test each one before use.
TimelineContext::TimelineContext(std::shared_ptr<DataModels::TimelineData> timelineData,
                                 std::shared_ptr<Directing::Timeline::IExplosionsManager> explosionsManager,
                                 std::shared_ptr<Directing::Timeline::IAlignmentLinesManager> alignmentLinesManager,
                                 std::shared_ptr<Directing::Timeline::IFunctionArrowsManager> functionArrowsManager,
                                 std::shared_ptr<Directing::Timeline::IStepCameraProcessor> stepCameraProcessor)
    : TimelineData(std::move(timelineData)),
      ExplosionsManager(std::move(explosionsManager)),
      AlignmentLinesManager(std::move(alignmentLinesManager)),
      FunctionArrowsManager(std::move(functionArrowsManager)),
      StepCameraProcessor(std::move(stepCameraProcessor))
{
}

// The defaulted destructor does not call Cleanup, so that call is up to whoever holds the context.
TimelineContext::~TimelineContext() = default;

// Measures one step and view and returns the result, where RecalculateCameraData goes over the
// whole timeline. Null means there is no processor or the context was already cleaned up.
std::shared_ptr<Directing::Timeline::StepCameraData> TimelineContext::ComputeCameraData(DataModels::BiStep& step,
                                                                                       DataModels::ViewInfo& view,
                                                                                       Engine::Vector4 padding,
                                                                                       int viewportWidth,
                                                                                       int viewportHeight)
{
    if (!StepCameraProcessor || _cleanedUp)
        return nullptr;
    return StepCameraProcessor->Compute(step, view, padding, viewportWidth, viewportHeight, false, std::nullopt);
}

// Unlike Cleanup, this leaves _cleanedUp alone, so later compute calls still go to the processor.
void TimelineContext::CleanupCameraProcessor()
{
    if (StepCameraProcessor)
        StepCameraProcessor->Cleanup();
}

// For a changed viewport size: runs the builder's camera pass again over the existing data. After
// Cleanup it does nothing.
void TimelineContext::RecalculateCameraData(int viewportWidth, int viewportHeight)
{
    if (TimelineData && StepCameraProcessor && !_cleanedUp)
        TimelineDataBuilder::ComputeCameraData(*TimelineData, *StepCameraProcessor, viewportWidth, viewportHeight);
}

void TimelineContext::Cleanup()
{
    // Set before anything is torn down, so camera requests made from here on return early instead
    // of reaching cleaned data.
    _cleanedUp = true;
    if (TimelineData)
        TimelineData->Cleanup();
    if (ExplosionsManager)
        ExplosionsManager->Cleanup();
    if (AlignmentLinesManager)
        AlignmentLinesManager->Cleanup();
    if (FunctionArrowsManager)
        FunctionArrowsManager->Cleanup();
    if (StepCameraProcessor)
        StepCameraProcessor->Cleanup();
}

// ---- utilities --------------------------------------------------------------------------------

std::vector<KordlStep*> TimelineDataUtils::GetAllSteps(const DataModels::ISubBuildInfo* subBuildInfo)
{
    std::vector<KordlStep*> steps;
    AppendSteps(subBuildInfo, steps);
    return steps;
}

// Covers the steps of the child sub-builds only; the step passed in is not part of the result.
std::vector<KordlStep*> TimelineDataUtils::GetAllSteps(const DataModels::BiStep& biStep)
{
    std::vector<KordlStep*> steps;
    for (const auto& child : biStep.SubBuilds)
        AppendSteps(child.get(), steps);
    return steps;
}

// The sub-build passed in is not in the list, only those nested below it at any depth. The
// pointers stay owned by the tree.
std::vector<DataModels::ISubBuildInfo*> TimelineDataUtils::GetAllSubBuilds(const DataModels::ISubBuildInfo* subBuildInfo)
{
    std::vector<DataModels::ISubBuildInfo*> list;
    AppendSubBuilds(subBuildInfo, list);
    return list;
}

std::vector<DataModels::ISubBuildInfo*> TimelineDataUtils::GetAllSubBuilds(const DataModels::BiStep& biStep)
{
    std::vector<DataModels::ISubBuildInfo*> list;
    AppendSubBuilds(biStep, list);
    return list;
}

// True for a root and for a sub-build that hangs on a step of a root. With root R, a child P of
// one of its steps and a child Q of one of P's steps, R and P are paths and Q is not.
bool TimelineDataUtils::SubBuildIsPath(const DataModels::ISubBuildInfo* subBuildInfo)
{
    if (!subBuildInfo)
        return false;
    if (subBuildInfo->IsRootSubBuild())
        return true;
    // A sub-build that is no root and has no parent step, or whose parent step belongs to no
    // sub-build, counts as no path.
    const KordlStep* parent = subBuildInfo->ParentStep();
    return parent && parent->ParentSubBuild && parent->ParentSubBuild->IsRootSubBuild();
}

// Logs one line per step and returns the same lines joined, in the order of GetAllSteps. Ids or
// names are used for both the step and its parent, depending on printIds. A null sub-build gives
// an empty text and writes no file.
std::string TimelineDataUtils::PrintAllSteps(const DataModels::ISubBuildInfo* subBuildInfo, bool printParent,
                                             bool printIds, bool writeToFile)
{
    std::string text;
    if (!subBuildInfo)
        return text;
    Engine::Debug::Log("Printing all steps for subbuild " + subBuildInfo->Name());
    for (const KordlStep* step : GetAllSteps(subBuildInfo))
    {
        std::string line = printIds ? step->Id : step->Name;
        if (printParent && step->ParentSubBuild)
            line += " " + (printIds ? step->ParentSubBuild->Id() : step->ParentSubBuild->Name());
        Engine::Debug::Log(line);
        text += line + "\n";
    }
    if (writeToFile)
    {
        const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm local{};
        // The re-entrant form fills the caller's struct, where plain localtime hands out a shared
        // static one.
        localtime_r(&now, &local);
        char stamp[32];
        // The stamp becomes part of a file name, hence dashes instead of colons. It takes 19
        // characters and the terminator, which fits the 32-byte buffer.
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
        const auto path = Engine::Application::persistentDataPath() / ("steps_" + std::string(stamp) + ".txt");
        Engine::Debug::Log("Writing steps to file " + path.string());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement.
        std::ofstream(path) << text;
    }
    return text;
}

// ---- builder ----------------------------------------------------------------------------------

TimelineDataBuilder::TimelineDataBuilder(TimelineBuilderConfiguration configuration)
    : _configuration(std::move(configuration)), _timelineData(std::make_shared<DataModels::TimelineData>())
{
    _timelineData->IsFourPlus = _configuration.IsFourPlus;
    _timelineData->DisableBags = _configuration.DisableBags;
    _femaleCLickElements = {80431, 48461, 48172, 5333, 48454, 48171, 48442, 48170, 48370, 48169,
                            47452, 1994,  99009, 79505, 77257, 65765, 46189, 71073, 35186};
    _maleClickElements = {47455, 4920, 99010, 88738, 80563, 77258, 71073, 32187};
    // The union of both lists. 71073 stands in both, so finding an element here does not say which
    // list it came from.
    _clickElements = _femaleCLickElements;
    _clickElements.insert(_maleClickElements.begin(), _maleClickElements.end());
}

// Translates model bricks into their scene bricks and throws at the first one that is null or
// unmapped, so callers never get a partial set. SetupSteps adds the step to the message;
// ComputeBricksVisibility passes in only bricks that ProcessVisibilityRanges found in the map.
SceneBrickSet TimelineDataBuilder::GetSceneBricks(const std::vector<Brick*>& bricks,
                                                  const DataModels::BricksMapType& bricksMap)
{
    SceneBrickSet set;
    for (Brick* brick : bricks)
    {
        // A null brick is turned into "not found", so both failures share one branch and only the
        // message tells them apart.
        const auto found = brick != nullptr ? bricksMap.find(brick) : bricksMap.end();
        if (found == bricksMap.end())
        {
            // The model file names a brick it does not define (its reader keeps such a reference
            // as no brick), or a brick was never built: say so rather than fail on a bare lookup.
            throw std::runtime_error(
                brick == nullptr ? std::string("it names a brick the model file does not define")
                                 : "brick " + brick->PersistentId.value_or("").Str() + " has no scene brick");
        }
        set.insert(found->second);
    }
    return set;
}

// Scans the list in build order and returns the first match, or null. Bricks without a persistent
// id never match. Each call walks the list, which is why SetupSteps builds an index for its many
// lookups.
SceneBrick* TimelineDataBuilder::GetSceneBrickByPersistentId(const std::string& persistentId) const
{
    for (SceneBrick* brick : _timelineData->SceneBricksList)
    {
        if (brick && brick->Brick && brick->Brick->PersistentId == persistentId)
            return brick;
    }
    return nullptr;
}

// Copies the caller's inputs into the timeline data and merges the drafts' brick lists per bag
// number. It comes before CreateBricks, which reads data.Bags to decide what counts as loose.
void TimelineDataBuilder::SaveExternalData()
{
    auto& data = *_timelineData;
    // With bags disabled an empty list is stored, which makes CreateBricks mark nothing as loose
    // and GetBagsForStep return no numbers.
    data.Bags = data.DisableBags ? std::vector<VEXO::QUIBLib::Bag*>{} : _configuration.Bags;
    std::map<int, std::vector<VEXO::ModelSDK::Model::BrickInfo>> merged;
    bool first = true;
    for (const auto& draft : _configuration.SubBuildDrafts)
    {
        if (!draft)
            continue;
        for (const auto& [number, infos] : draft->BagBricksMap)
        {
            auto& list = merged[static_cast<int>(number)];
            // The first non-null draft is the base and its lists are copied unfiltered. Later
            // drafts only add to them.
            if (first)
            {
                list.insert(list.end(), infos.begin(), infos.end());
                continue;
            }
            // The ids are collected once, before this draft's infos are added, so only repeats of
            // earlier drafts are dropped. With a and b in the list, a draft that brings b and c
            // leaves a, b, c.
            std::set<std::string> known;
            for (const auto& info : list)
            {
                if (info.brick && info.brick->PersistentId)
                    known.insert(*info.brick->PersistentId);
            }
            for (const auto& info : infos)
            {
                // An info without a brick or without a persistent id can't be compared, so it
                // counts as new and is appended.
                const bool repeated = info.brick && info.brick->PersistentId && known.count(*info.brick->PersistentId);
                if (!repeated)
                    list.push_back(info);
            }
        }
        first = false;
    }
    data.BagBricksInfoMap = std::move(merged);
    data.EnrichmentData = _configuration.EnrichmentData;
    data.LooseBricks = _configuration.LooseBricks;
    data.BuildingExperience = _configuration.BuildingExperience;
}

// Makes one parentless root per non-null draft. The order of the drafts becomes the order of the
// roots and so of the steps in CreateSteps.
void TimelineDataBuilder::CreateTree()
{
    for (const auto& draft : _configuration.SubBuildDrafts)
    {
        if (draft)
            _timelineData->RootSubBuilds.push_back(std::make_shared<DataModels::SubBuildInfo>(nullptr, draft->SubBuild, 0));
    }
}

// Joins the walks of all roots into one list. Its order matters later: GetBagsForStep searches
// backwards through it for the nearest earlier step with bags.
void TimelineDataBuilder::CreateSteps()
{
    for (const auto& root : _timelineData->RootSubBuilds)
        AppendSteps(root.get(), _timelineData->Steps);
}

// Builds one hidden scene brick per model brick and fills BricksMap and SceneBricksList. It
// returns false at the first brick that can't be built and leaves what exists so far in place; the
// director then calls Cleanup.
bool TimelineDataBuilder::CreateBricks()
{
    auto& data = *_timelineData;
    // A root of this timeline's own: cleaning up one sub-model's timeline leaves the bricks of the
    // others in place.
    Engine::GameObject* root = Engine::GameObject::Create(BRICKS_SCENE_ROOT_SCENODE_NAME);
    // Recorded before the first brick is made, so the data already knows the root if the loop
    // below gives up midway.
    data.BricksRoot = root;
    data.BricksMap.clear();
    int counter = 0;
    const bool hasBags = data.Bags && !data.Bags->empty();
    std::vector<SceneBrick*> ordered;
    for (const auto& draft : _configuration.SubBuildDrafts)
    {
        if (!draft)
            continue;
        for (Brick* brick : draft->Bricks())
        {
            const auto found = draft->BricksMap.find(brick);
            // A brick that several drafts share is built once, from the first draft that has it in
            // its map. One without a map entry is skipped here; if a step uses it and no draft
            // supplies it, GetSceneBricks throws later.
            if (!brick || found == draft->BricksMap.end() || data.BricksMap.count(brick))
                continue;
            const auto* bagEntry = _configuration.BagMapping.Find(brick);
            VEXO::QUIBLib::Bag* bag = bagEntry ? *bagEntry : nullptr;
            // The counter runs across all drafts and makes names unique: design 3001 built first
            // and third gives 3001-0 and 3001-2.
            const std::string name = std::to_string(brick->Design.Id) + "-" + std::to_string(counter++);
            SceneBrick* sceneBrick = VEXO::ModelSDK::Model::SceneBrickFactory::CreateBrick(
                found->second, brick, root->transform(), name, bag, true, false, false);
            if (!sceneBrick)
            {
                Engine::Debug::LogWarning("No scene brick could be built for brick " + std::to_string(brick->Design.Id) +
                                          " - " + brick->PersistentId.value_or("") + " (draft " +
                                          (found->second && found->second->IsComplete() ? "complete" : "incomplete") + ")");
                return false;
            }
            // A brick is loose only if the model has bags at all and this brick is in none of
            // them. Without bags no brick is loose.
            sceneBrick->IsLooseBrick = hasBags && bag == nullptr;
            data.BricksMap[brick] = sceneBrick;
            // Keeps the build order, which decides the brick that lookups by persistent id find
            // first.
            ordered.push_back(sceneBrick);
            ZORVPlatform::Rendering::VisibilityManager::SetVisibility(
                *sceneBrick, VEXO::ModelSDK::Model::SceneBrickVisibility::Hidden);
        }
    }
    data.SceneBricksList = std::move(ordered);
    // Registration waits until every brick exists, so a build that returned false above leaves
    // nothing in the builder's indexes.
    for (SceneBrick* brick : data.SceneBricksList)
        RegisterSceneBrick(*brick);
    return true;
}

// Enters a brick into the lookups from design id to scene bricks, from model part to scene part
// and from scene part back to its brick.
void TimelineDataBuilder::RegisterSceneBrick(SceneBrick& brick)
{
    _designIdToSceneBricks[brick.Id()].insert(&brick);
    // The map is created with the first registered brick and stays unset if there are none.
    if (!_partToScenePart)
        _partToScenePart.emplace();
    for (auto* part : brick.Parts)
    {
        _timelineData->MutableParts().insert(part);
        // emplace keeps an existing entry, so the first scene part registered for a model part
        // stays the one found.
        if (part && part->PartRef)
            _partToScenePart->emplace(part->PartRef, part);
        _scenePartToBrick.emplace(part, &brick);
    }
}

// Attaches the misc records to the steps they name. It needs the list from CreateSteps and must
// run before SetupSteps, which reads the animation records from MiscData.
void TimelineDataBuilder::SetupStepsMiscDataForSteps()
{
    const auto* misc = _configuration.MiscDataBuildingInstruction;
    if (!misc || !misc->paths)
        return;
    // The first step that a name matches (StepInfoExtensions::MatchesName), through two indexes
    // built once: a name of the unique format (or any name, for a step without a model id) is a
    // step's name; another is the model step's name. Misc documents are downloaded and may list
    // many steps.
    using Index = std::unordered_map<std::string, KordlStep*, VEXO::QUIBLib::IdHash>;
    Index byName;
    Index byModelName;
    for (const auto& step : _timelineData->Steps)
    {
        const std::string name = Utils::Detail::TextOf(step->Name);
        // emplace ignores a name that is already there, which is what makes the lookup return the
        // first step of that name.
        byName.emplace(name, step.get());
        byModelName.emplace(Utils::Detail::TextOf(step->KordlId).empty() ? name : Utils::Detail::TextOf(step->KordlName),
                            step.get());
    }
    auto firstNamed = [&](const std::string& name) -> KordlStep*
    {
        const Index& index = Utils::StepInfoExtensions::IsUniqueFormat(name) ? byName : byModelName;
        const auto found = index.find(name);
        return found == index.end() ? nullptr : found->second;
    };
    for (const auto& path : *misc->paths)
    {
        if (!path || !path->steps)
            continue;
        for (const auto& miscStep : *path->steps)
        {
            if (!miscStep || !miscStep->id)
                continue;
            // Records that name no step are skipped. If several name the same step, the last one
            // in document order stays.
            if (KordlStep* step = firstNamed(*miscStep->id))
                step->MiscData = miscStep;
        }
    }
}

// Resolves each step's model bricks to scene bricks and its animation records to the bricks they
// move. BricksMap and SceneBricksList must be complete, since a brick missing from the map ends
// the whole build.
void TimelineDataBuilder::SetupSteps()
{
    const auto& map = _timelineData->BricksMap;
    // The first scene brick of each persistent id, as GetSceneBrickByPersistentId finds it: built
    // once, when some step has animation records. The ids are the model's own texts, so they hash
    // with the seeded id hash.
    std::optional<std::unordered_map<std::string, SceneBrick*, VEXO::QUIBLib::IdHash>> byPersistentId;
    auto findByPersistentId = [&](const std::string& id) -> SceneBrick*
    {
        if (!byPersistentId)
        {
            byPersistentId.emplace();
            for (SceneBrick* brick : _timelineData->SceneBricksList)
            {
                if (brick && brick->Brick && brick->Brick->PersistentId.has_value())
                    byPersistentId->emplace(brick->Brick->PersistentId->Str(), brick);
            }
        }
        const auto found = byPersistentId->find(id);
        return found == byPersistentId->end() ? nullptr : found->second;
    };
    for (const auto& step : _timelineData->Steps)
    {
        try
        {
            step->Bricks = GetSceneBricks(step->GetInBricks(), map);
            step->BricksInSubBuilds = GetSceneBricks(step->GetSubBuildsBricks(), map);
            step->BricksInMultiBuilds = GetSceneBricks(step->GetMultiBuildsBricks(), map);
            step->ActualBricksInMultiBuilds = GetSceneBricks(step->GetMultiBuildActualBricks(), map);
        }
        catch (const std::runtime_error& e)
        {
            // GetSceneBricks knows only the brick, so the step is added here, where it is still
            // known. The new exception goes on to the director, which cleans up.
            throw std::runtime_error("Step " + step->KordlId + " (\"" + step->Name +
                                     "\") can't be shown: " + e.what());
        }
        if (step->MiscData && step->MiscData->brickAnimationData)
        {
            std::vector<DataModels::SceneBrickAnimationData> animations;
            for (const auto& record : *step->MiscData->brickAnimationData)
            {
                // A record whose brick is not in this timeline is dropped without a message.
                if (SceneBrick* brick = findByPersistentId(record.BrickId))
                    animations.push_back({brick, record.AnimationDirection, record.Distance});
            }
            // Assigned even if no record matched, so a step with records ends up with an empty
            // list instead of being left untouched.
            step->SceneBrickAnimationData = std::move(animations);
        }
    }
}

// Finds the tree node for a loaded sub-build, or null. Callers pass the result straight to
// GetAllSteps, which turns null into an empty step list.
DataModels::ISubBuildInfo* TimelineDataBuilder::FindSubBuild(const SubBuildAssetsAccessor& accessor) const
{
    const VEXO::QUIBLib::SubBuild* subBuild = accessor.Draft ? accessor.Draft->SubBuild : nullptr;
    if (!subBuild)
        return nullptr;
    // The tree holds every loaded sub-build; match it by identity first.
    for (DataModels::ISubBuildInfo* info : _timelineData->GetAllSubBuilds(true))
    {
        if (info->MatchesKordlSubBuild(subBuild))
            return info;
    }
    // A persistent id settles the search: if it finds nothing, the name is not tried. The name
    // serves only sub-builds without an id.
    if (subBuild->PersistentId)
        return _timelineData->GetSubBuildByIdFromRoot(*subBuild->PersistentId, -1);
    return subBuild->Name ? _timelineData->GetSubBuildByNameFromRootBF(*subBuild->Name, 0) : nullptr;
}

// Wraps the model's visibility ranges in infos tied to the steps of their own sub-build.
// ComputeBricksVisibility later finds each info by the address of its range.
void TimelineDataBuilder::ProcessVisibilityRanges()
{
    _visibilityRanges.clear();
    for (const auto& accessor : _configuration.SubBuildAssetsAccessors)
    {
        const auto steps = TimelineDataUtils::GetAllSteps(FindSubBuild(*accessor));
        for (VisibilityRange* range : accessor->VisibilityRanges)
        {
            // A range without a start step can't be placed on the timeline and gets no info.
            if (!range || !range->StartStep)
                continue;
            DataModels::InsertionOrderedSet<Brick*> pathBricks;
            for (Brick* brick : range->Bricks)
            {
                // Only bricks with a scene brick are kept. Otherwise the lookup in
                // ComputeBricksVisibility would throw for the whole build.
                if (_timelineData->BricksMap.count(brick))
                    pathBricks.insert(brick);
            }
            _visibilityRanges.push_back(std::make_shared<DataModels::VisibilityRangeInfo>(range, steps, std::move(pathBricks)));
        }
    }
}

// Makes one pass per loaded sub-build, with its steps and its own ranges, and then runs the passes
// in turn. The passes hold plain pointers into _visibilityRanges, so that list must not change
// until the last one is done.
void TimelineDataBuilder::ComputeBricksVisibility()
{
    std::vector<BricksVisibilityComputeData> passes;
    for (const auto& accessor : _configuration.SubBuildAssetsAccessors)
    {
        BricksVisibilityComputeData data;
        data.Steps = TimelineDataUtils::GetAllSteps(FindSubBuild(*accessor));
        for (VisibilityRange* range : accessor->VisibilityRanges)
        {
            auto it = std::find_if(_visibilityRanges.begin(), _visibilityRanges.end(),
                                   [&](const auto& info) { return info->VisibilityRange() == range; });
            // Ranges that ProcessVisibilityRanges dropped have no info and are left out of the
            // pass.
            if (it != _visibilityRanges.end())
                data.VisibilityRanges.push_back(it->get());
        }
        passes.push_back(std::move(data));
    }
    for (const auto& pass : passes)
        ComputeBricksVisibility(pass);
}

// Goes through the steps in list order, since each step's set of introduced bricks grows out of
// its previous sibling's. A sub-build without steps is left alone.
void TimelineDataBuilder::ComputeBricksVisibility(const BricksVisibilityComputeData& data)
{
    if (data.Steps.empty())
        return;
    // The lowest and highest index of the pass. ComputeBrickVisibility uses them only to accept
    // ranges that have no end step.
    int minStepIndex = data.Steps.front()->ChronologicalIndex;
    int maxStepIndex = minStepIndex;
    for (const KordlStep* step : data.Steps)
    {
        minStepIndex = std::min(minStepIndex, step->ChronologicalIndex);
        maxStepIndex = std::max(maxStepIndex, step->ChronologicalIndex);
    }
    // Whether a range starts on one of the pass's steps is asked per step and range: one set of
    // the steps, not a walk of them each time.
    const std::unordered_set<const KordlStep*> relevant(data.Steps.begin(), data.Steps.end());
    // Each range's scene bricks are looked up once per pass here, not again for every step.
    std::map<DataModels::VisibilityRangeInfo*, SceneBrickSet> vrToSceneBricks;
    for (auto* range : data.VisibilityRanges)
        vrToSceneBricks[range] = GetSceneBricks(range->Bricks.items(), _timelineData->BricksMap);

    // Each step's entry is made from its previous sibling's (as that one was made, before its own
    // ranges), used at once and dropped when the next sibling no longer needs it: the working sets
    // stay as large as one step's, not one per step.
    std::vector<DataModels::ISubBuildInfo*> parents;
    std::unordered_map<const KordlStep*, const KordlStep*> previousSibling;
    for (KordlStep* step : data.Steps)
    {
        auto* parent = step->ParentSubBuild;
        // Several steps share a parent, so each parent's list of siblings is walked once.
        if (!parent || std::find(parents.begin(), parents.end(), parent) != parents.end())
            continue;
        parents.push_back(parent);
        const KordlStep* before = nullptr;
        for (const auto& sibling : parent->Steps())
        {
            // The first step of a sub-build maps to null, which sends it to the full computation
            // below.
            previousSibling[sibling.get()] = before;
            before = sibling.get();
        }
    }
    for (KordlStep* step : data.Steps)
    {
        auto* parent = step->ParentSubBuild;
        BricksIntroducedBeforeAndAfter entry;
        const KordlStep* before = nullptr;
        if (parent)
        {
            if (auto found = previousSibling.find(step); found != previousSibling.end())
                before = found->second;
            auto previous = before ? _stepsToBeforeAndAfterBricks.find(before) : _stepsToBeforeAndAfterBricks.end();
            if (previous != _stepsToBeforeAndAfterBricks.end())
            {
                // The previous sibling's set is needed by this step only: taken over, not copied.
                entry.BricksAlreadyIntroducedInSubBuild = std::move(previous->second.BricksAlreadyIntroducedInSubBuild);
                // The set was moved out, so the entry has to go; a later lookup would otherwise
                // find a hollow one.
                _stepsToBeforeAndAfterBricks.erase(previous);
                // The set for a step includes the step's own bricks: with a and b taken over and c
                // introduced here, it becomes a, b, c.
                entry.BricksAlreadyIntroducedInSubBuild.insert_range(step->Bricks);
                entry.BricksAlreadyIntroducedInSubBuild.insert_range(step->BricksInSubBuilds);
                entry.BricksAlreadyIntroducedInSubBuild.insert_range(step->BricksInMultiBuilds);
            }
            else
            {
                // There is no entry to build on, as for the first step of a sub-build, so the set
                // is computed from scratch.
                entry.BricksAlreadyIntroducedInSubBuild = parent->GetSceneBricksAlreadyIntroduced(*step, nullptr);
            }
            // The bricks still to come are listed straight into the views (ComputeBrickVisibility).
        }
        // Has to be stored before the call, because ComputeBrickVisibility reads the entry back
        // from the map by step.
        _stepsToBeforeAndAfterBricks[step] = std::move(entry);
        ComputeBrickVisibility(*step, minStepIndex, maxStepIndex, vrToSceneBricks, data.Steps, relevant);
    }
    // Covers the sub-builds of the whole tree, not just those of this pass.
    for (DataModels::ISubBuildInfo* subBuild : _timelineData->GetAllSubBuilds(true))
        subBuild->ComputeStartImageVisibility(_timelineData->BricksMap);
    // Comes after the last step, because ComputeBrickVisibility calls GetSceneBricks on these
    // parents.
    for (DataModels::ISubBuildInfo* parent : parents)
        parent->ResetSceneBricks();
}

// Applies the visibility ranges to one step, filling its DisabledBricks and ExtraBricks, and then
// derives the active and inactive lists for its main views. The step's entry in
// _stepsToBeforeAndAfterBricks is read but not changed.
void TimelineDataBuilder::ComputeBrickVisibility(
    KordlStep& biStep, int minStepIndex, int maxStepIndex,
    const std::map<DataModels::VisibilityRangeInfo*, SceneBrickSet>& vrToSceneBricks,
    const std::vector<KordlStep*>& relevantSteps, const std::unordered_set<const KordlStep*>& relevant)
{
    const KordlStep* first = relevantSteps.front();
    const KordlStep* last = relevantSteps.back();
    const int index = biStep.ChronologicalIndex;
    for (const auto& record : _visibilityRanges)
    {
        if (!record->StartStep() || record->Bricks.empty())
            continue;
        // _visibilityRanges holds the ranges of all sub-builds; those that start outside this pass
        // are not applied here.
        if (!relevant.contains(record->StartBiStepInCurrentTimeline))
            continue;
        if (record->StartStep()->ChronologicalIndex > last->ChronologicalIndex)
            continue;
        const auto bricks = vrToSceneBricks.find(record.get());
        if (bricks == vrToSceneBricks.end())
            continue;
        const KordlStep* start = record->StartBiStepInCurrentTimeline;
        const KordlStep* end = record->EndBiStepInCurrentTimeline;
        // Says whether the end step itself is covered. A range with its own end step stops just
        // before it; one that is open or cut off at the last step covers that step too.
        bool inclusive = false;
        if (!end)
        {
            if (start->ChronologicalIndex < minStepIndex || start->ChronologicalIndex > maxStepIndex)
                continue;
            end = last;
            inclusive = true;
        }
        // The range is cut to the steps of this pass at both ends.
        if (start->ChronologicalIndex < first->ChronologicalIndex)
            start = first;
        if (end->ChronologicalIndex > last->ChronologicalIndex)
        {
            end = last;
            inclusive = true;
        }
        const int from = start->ChronologicalIndex;
        // stop is the first index no longer covered. Start 3 and end 6 give stop 6 and cover 3, 4
        // and 5; start 3 without an end and a last step 8 give stop 9 and cover 3 to 8.
        const int stop = inclusive ? end->ChronologicalIndex + 1 : end->ChronologicalIndex;
        const bool covered = from <= index && index < stop;
        switch (record->State())
        {
            case VisibilityRange::VisibilityState::Hidden:
                if (covered)
                    biStep.DisabledBricks.insert_range(bricks->second);
                break;
            // Out hides like Hidden, but also brings the bricks back as extras at the step where
            // the range stops. For start 3 and end 6 they are disabled at 3, 4 and 5 and extra at
            // 6.
            case VisibilityRange::VisibilityState::Out:
                if (covered)
                    biStep.DisabledBricks.insert_range(bricks->second);
                else if (index == stop)
                    biStep.ExtraBricks.insert_range(bricks->second);
                break;
        }
    }
    // Active: what is in place without the disabled bricks, then the extra bricks not among them
    // (the entry itself stays as it is: the next sibling builds on it).
    const auto& entry = _stepsToBeforeAndAfterBricks[&biStep];
    const SceneBrickSet& already = entry.BricksAlreadyIntroducedInSubBuild;
    std::vector<SceneBrick*> active;
    if (biStep.DisabledBricks.empty())
    {
        // With nothing disabled the list can be taken over whole, without testing each brick.
        active = already.items();
    }
    else
    {
        active.reserve(already.size() + biStep.ExtraBricks.size());
        for (SceneBrick* brick : already)
        {
            if (!biStep.DisabledBricks.contains(brick))
                active.push_back(brick);
        }
    }
    for (SceneBrick* brick : biStep.ExtraBricks)
    {
        // An extra brick is added if it is not yet in place or was filtered out above, so being
        // extra wins over being disabled and nothing is listed twice. With a and b in place, b
        // disabled, and b and c extra, the result is a, b, c.
        if (!already.contains(brick) || biStep.DisabledBricks.contains(brick))
            active.push_back(brick);
    }
    // Inactive: the sub-build's bricks not yet in place, in the sub-build's order.
    std::vector<SceneBrick*> inactive;
    if (biStep.ParentSubBuild)
    {
        const auto& all = biStep.ParentSubBuild->GetSceneBricks();
        // The sizes are unsigned, so the smaller one is subtracted: with 5 bricks in all and 7 in
        // place this reserves 0 instead of wrapping to a huge number.
        inactive.reserve(all.size() - std::min(all.size(), already.size()));
        for (SceneBrick* brick : all)
        {
            // Tests only what is in place. A brick that is in place but disabled, and not extra,
            // therefore ends up in neither list.
            if (!already.contains(brick))
                inactive.push_back(brick);
        }
    }
    for (const auto& view : biStep.AllMainViews())
        view->SetBricksState(active, inactive, _timelineData->BricksMap);
}

// Returns the bag numbers to show for a step, sorted and without repeats. It reads DisabledBricks,
// so the visibility passes must have run before.
std::vector<int> TimelineDataBuilder::GetBagsForStep(const std::vector<std::shared_ptr<KordlStep>>& steps,
                                                     std::size_t stepIndex, const DataModels::TimelineData& timelineData)
{
    std::set<int> bags;
    if (!timelineData.Bags || timelineData.Bags->empty() || stepIndex >= steps.size())
        return {};
    // -1 stands for no bag, and the callers below skip negative numbers.
    auto bagOf = [](const SceneBrick* brick) { return brick && brick->Bag ? static_cast<int>(brick->Bag->Number) : -1; };
    const auto& step = *steps[stepIndex];
    if (!step.ActualBricksInMultiBuilds.empty())
    {
        for (const SceneBrick* brick : step.ActualBricksInMultiBuilds)
        {
            if (const int bag = bagOf(brick); bag >= 0)
                bags.insert(bag);
        }
        // Multi-build bricks decide alone: even if none of them has a bag, earlier steps are not
        // searched.
        return {bags.begin(), bags.end()};
    }
    // The test comes before the decrement, so the body sees stepIndex down to 0 and the unsigned
    // counter never wraps inside it: for stepIndex 2 it runs with 2, 1, 0.
    for (std::size_t i = stepIndex + 1; i-- > 0;)
    {
        const auto& earlier = *steps[i];
        for (const SceneBrick* brick : *earlier.EopBricks())
        {
            // A brick hidden in that step does not count for its bags. The cast is there only
            // because the set holds non-const pointers; the brick is not changed.
            if (earlier.DisabledBricks.contains(const_cast<SceneBrick*>(brick)))
                continue;
            if (const int bag = bagOf(brick); bag >= 0)
                bags.insert(bag);
        }
        // Checked after a whole step, so all its bags are gathered. If step 5 has none and step 4
        // has bricks from bags 2 and 3, step 5 gets 2 and 3.
        if (!bags.empty())
            break;
    }
    return {bags.begin(), bags.end()};
}

void TimelineDataBuilder::SetupStepsBags()
{
    const auto& steps = _timelineData->Steps;
    // Each result comes from the bricks of the steps and not from Bags set earlier in this loop.
    for (std::size_t i = 0; i < steps.size(); ++i)
        steps[i]->Bags = GetBagsForStep(steps, i, *_timelineData);
}

// For builds that did not finish. A manager not created yet is null and skipped. After a
// successful build the returned context shares these objects, so calling this would clean them up
// under it.
void TimelineDataBuilder::Cleanup()
{
    _timelineData->Cleanup();
    if (_explosionsManager)
        _explosionsManager->Cleanup();
    if (_alignmentLinesManager)
        _alignmentLinesManager->Cleanup();
    if (_functionArrowsManager)
        _functionArrowsManager->Cleanup();
    // The measuring camera of a build that did not finish goes too.
    if (_stepCameraProcessor)
        _stepCameraProcessor->Cleanup();
}

// ---- director ---------------------------------------------------------------------------------

std::shared_ptr<TimelineContext> TimelineDataBuilderDirector::CreateTimelineContext()
{
    // Runs the phases in the order their data requires. Null comes back if a scene brick or the
    // explosion roots could not be made; other failures leave as exceptions.
    auto& builder = _timelineDataBuilder;
    try
    {
        builder.SaveExternalData();
        builder.CreateTree();
        builder.CreateSteps();
        if (!builder.CreateBricks())
        {
            builder.Cleanup();
            return nullptr;
        }
        builder.SetupStepsMiscDataForSteps();
        builder.SetupSteps();
        builder.SetupBrickConflicts();
        builder.SetupAlignmentConflicts();
        builder.SetupSpecialElements();
        if (!builder.CreateExplosionRoots())
        {
            builder.Cleanup();
            return nullptr;
        }
        builder.InitializeStepEnhancerManagers();
        // These three depend on each other: the infos must exist before the visibility passes look
        // them up, and the passes fill the DisabledBricks that the bag search reads.
        builder.ProcessVisibilityRanges();
        builder.ComputeBricksVisibility();
        builder.SetupStepsBags();
        builder.AddClickIconData();
        builder.ComputeCameraData();
    }
    catch (...)
    {
        // Nothing of a failed build stays in the scene: the hidden bricks, their root, the
        // explosion roots, the managers' objects and the measuring camera go.
        builder.Cleanup();
        // Passes on the original exception with its type and message.
        throw;
    }
    // The context shares ownership of the data and managers, so they outlive the builder, which is
    // a local of the factory.
    return std::make_shared<TimelineContext>(builder.TimelineData(), builder.ExplosionsManager(),
                                             builder.AlignmentLinesManager(), builder.FunctionArrowsManager(),
                                             builder.StepCameraProcessor());
}

}  // namespace ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding

namespace ZORVPlatform::Directing::Timeline
{

// Gathers everything the builder needs into one configuration and runs the director. It throws if
// the list is empty or its first entry is null, and passes on the null or exception of a failed
// build.
std::shared_ptr<Loaders::SubBuildLoader::TimelineBuilding::TimelineContext> TimelineFactory::CreateTimelineContext(
    const std::vector<std::shared_ptr<Accessor>>& subBuildAccessors, std::shared_ptr<ElementsData> additionalBrickData,
    MiscDataBuildingInstruction* miscDataForBuildingInstruction, VEXO::QUIBLib::BuildingExperience* buildingExperience,
    Engine::Vector4 cameraProcessorPadding, Enrichment::EnrichmentDataModel* enrichmentData,
    std::vector<VEXO::ModelSDK::Model::BrickInfo> looseBrickInfos, bool isFourPlus)
{
    using namespace Loaders::SubBuildLoader::TimelineBuilding;
    if (subBuildAccessors.empty() || !subBuildAccessors.front())
        throw std::invalid_argument("A timeline needs at least one loaded sub-build");
    TimelineBuilderConfiguration configuration;
    const auto& first = *subBuildAccessors.front();
    // The version, fitting and bag flags come from the first sub-build alone and hold for the
    // whole timeline.
    configuration.IsOldVersion = first.IsOldVersion();
    configuration.HasPreferredFitting = first.HasPreferredFitting();
    configuration.DisableBags = first.DisableBags;
    std::vector<VEXO::QUIBLib::Brick*> keys;
    for (const auto& accessor : subBuildAccessors)
    {
        // Only the bricks are collected from the accessors. Which bag each one belongs to comes
        // from the building experience below.
        for (const auto& [brick, bag] : accessor->BagMapping)
            keys.push_back(brick);
        configuration.SubBuildDrafts.push_back(accessor->Draft);
    }
    // Without a building experience the bag mapping and the bag list keep their defaults.
    if (buildingExperience)
    {
        configuration.BagMapping = VEXO::QUIBLib::BuildingExperienceExtensions::GetBrickBagMapping(*buildingExperience, keys);
        configuration.Bags = VEXO::QUIBLib::BuildingExperienceExtensions::GetBags(*buildingExperience);
    }
    configuration.BuildingExperience = buildingExperience;
    configuration.SubBuildAssetsAccessors = subBuildAccessors;
    configuration.MiscDataBuildingInstruction = miscDataForBuildingInstruction;
    configuration.AdditionalBrickData = std::move(additionalBrickData);
    configuration.EnrichmentData = enrichmentData;
    configuration.CameraProcessorPadding = cameraProcessorPadding;
    configuration.LooseBricks = std::move(looseBrickInfos);
    configuration.IsFourPlus = isFourPlus;
    TimelineDataBuilder builder(std::move(configuration));
    TimelineDataBuilderDirector director(builder);
    return director.CreateTimelineContext();
}

// Wraps the single accessor in a list; a null one is rejected by the other overload.
std::shared_ptr<Loaders::SubBuildLoader::TimelineBuilding::TimelineContext> TimelineFactory::CreateTimelineContext(
    const std::shared_ptr<Accessor>& subBuildAccessor, std::shared_ptr<ElementsData> additionalBrickData,
    MiscDataBuildingInstruction* miscDataForBuildingInstruction, VEXO::QUIBLib::BuildingExperience* buildingExperience,
    Engine::Vector4 cameraProcessorPadding, Enrichment::EnrichmentDataModel* enrichmentData,
    std::vector<VEXO::ModelSDK::Model::BrickInfo> looseBrickInfos, bool isFourPlus)
{
    return CreateTimelineContext(std::vector<std::shared_ptr<Accessor>>{subBuildAccessor}, std::move(additionalBrickData),
                                 miscDataForBuildingInstruction, buildingExperience, cameraProcessorPadding,
                                 enrichmentData, std::move(looseBrickInfos), isFourPlus);
}

std::shared_ptr<DataModels::ITimelineContext> TimelineFactory::CreateFromRequest(const TimelineContextRequest& request)
{
    std::vector<std::shared_ptr<Accessor>> accessors;
    for (const auto& accessor : request.SubBuildAccessors)
    {
        // A null entry fails the cast too, so one bad accessor rejects the whole request before
        // anything is built.
        auto loaded = std::dynamic_pointer_cast<Accessor>(accessor);
        if (!loaded)
            throw std::invalid_argument("A timeline is built from loaded sub-builds only");
        accessors.push_back(std::move(loaded));
    }
    // Misc data is passed as a plain pointer that the request still owns, so the request must stay
    // alive during the call.
    return CreateTimelineContext(accessors, request.AdditionalBrickData, request.MiscData.get(),
                                 request.BuildingExperience, request.CameraPadding, request.EnrichmentData,
                                 request.LooseBricks, request.IsFourPlus);
}

}  // namespace ZORVPlatform::Directing::Timeline
