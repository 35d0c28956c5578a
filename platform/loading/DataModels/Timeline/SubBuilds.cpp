/*
 * Turns the instruction model's sub-builds into a tree of steps, with one separate branch for each
 * copy of a multi-build. A `SubBuildInfo` makes a `KordlStep` for each of its model steps, and
 * that step makes a `SubBuildInfo` for each child or copy, so building the root builds the whole
 * tree. The list of enclosing multi-builds travels down with the construction, innermost first,
 * and gives names and ids their copy suffix. Scene bricks are not assigned by the constructors
 * here, so the brick queries are of use only once the steps' brick sets are filled.
 * `VisibilityRangeInfo` later finds steps of the finished tree by their ids.
 */
#include "platform/loading/DataModels/Timeline/SubBuilds.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "instructions/Queries/StepQueries.h"
#include "modelsdk/Model/SceneBrick.h"

namespace ZORVPlatform::DataModels
{

using VEXO::ModelSDK::SubBuildExtensions;
using VEXO::QUIBLib::StepExtensions;

namespace
{
std::string TextOf(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}

// Entries without a view are left out, so the result can be shorter than the model's list, or
// empty when that list is not.
std::vector<std::shared_ptr<BiViewInfo>> ViewsOf(const auto& namedViews, ViewType type)
{
    std::vector<std::shared_ptr<BiViewInfo>> views;
    for (const auto* named : namedViews)
    {
        if (named != nullptr && named->View != nullptr)
        {
            views.push_back(std::make_shared<BiViewInfo>(named->View, type));
        }
    }
    return views;
}

// Copies the pointers, not the views: a brick state set through one list shows in the other.
std::vector<std::shared_ptr<ViewInfo>> AsViews(const std::vector<std::shared_ptr<BiViewInfo>>& views)
{
    return {views.begin(), views.end()};
}

// Steps are compared by address and the given step is in neither half: for A, B, C and the step B,
// `before` gives A and otherwise C. A step that is not in the list gives an empty result, not the
// whole list.
std::vector<KordlStep*> Slice(const KordlStepList& steps, const BiStep* biStep, bool before)
{
    const auto it = std::find_if(steps.begin(), steps.end(), [&](const auto& s) { return s.get() == biStep; });
    std::vector<KordlStep*> result;
    if (it == steps.end())
    {
        return result;
    }
    const auto first = before ? steps.begin() : it + 1;
    const auto last = before ? it : steps.end();
    for (auto s = first; s != last; ++s)
    {
        result.push_back(s->get());
    }
    return result;
}

/// The step-id rule: against the Kordl id unless the id carries a copy suffix ("_M" and digits
/// only after the last one) or the step has no Kordl id.
bool IsUniqueFormat(const std::string& id)
{
    // Only the last suffix is checked: "v7_M1_M0" passes on its "0", while "v7_Mx" fails. "v7_M"
    // has to be refused by the size test below, as `all_of` is true for an empty range.
    const auto at = id.rfind("_M");
    if (at == std::string::npos || at + 2 == id.size())
    {
        return false;
    }
    return std::all_of(id.begin() + static_cast<std::ptrdiff_t>(at) + 2, id.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

/// The steps of a sub-build's tree once every multi-build copy is made, counted up to `cap`: a
/// count that would pass it stops there. Copies inside copies multiply, so a small model file
/// can ask for more steps than memory holds.
std::size_t ExpandedStepCount(const VEXO::QUIBLib::SubBuild& subBuild, std::size_t cap)
{
    std::size_t count = 0;
    for (const VEXO::QUIBLib::Step* step : subBuild.Steps)
    {
        if (step == nullptr)
        {
            continue;
        }
        if (++count >= cap)
        {
            return cap;
        }
        for (const VEXO::QUIBLib::SubBuild* child : step->SubBuilds)
        {
            if (child == nullptr)
            {
                continue;
            }
            // A multiplier below 1 counts as one copy, the same as in the `KordlStep` constructor,
            // which makes one sub-build for it.
            const auto copies = static_cast<std::size_t>(std::max(child->Multiplier(), 1));
            const std::size_t each = ExpandedStepCount(*child, cap);
            // Dividing the room that is left avoids a product that could overflow, and the zero
            // test guards the division. With a cap of 101, a count of 1 and 30 steps for each
            // copy, 100 / 30 gives 3: three copies bring the count to 91, a fourth returns the
            // cap.
            if (each != 0 && copies > (cap - count) / each)
            {
                return cap;
            }
            count += each * copies;
        }
    }
    return count;
}

// A suffixed id names one copy, a plain id fits each copy of the step: "v7_M1" matches only a step
// whose `Id` is just that, "v7" matches both "v7_M0" and "v7_M1" through their shared `KordlId`. A
// step outside any multi-build has equal ids, so either comparison gives the same answer for it.
bool MatchesStepId(const KordlStep& step, const std::string& id)
{
    if (IsUniqueFormat(id) || step.KordlId.empty())
    {
        return id == step.Id;
    }
    return id == step.KordlId;
}
}  // namespace

// The list runs from the innermost multi-build outwards and is read backwards, so the outermost
// index comes first: copy 2 inside copy 0 gives "_M0_M2". Without enclosing multi-builds the
// suffix is empty and ids stay as in the model.
std::string MultiBuildSuffix(const MultiBuildInfoList& parentMultiBuilds)
{
    std::string suffix;
    for (auto it = parentMultiBuilds.rbegin(); it != parentMultiBuilds.rend(); ++it)
    {
        suffix += "_M" + std::to_string((*it)->MultiBuildIndex());
    }
    return suffix;
}

// ---- SubBuildInfo -------------------------------------------------------------------------------

SubBuildInfo::SubBuildInfo(KordlStep* parent, VEXO::QUIBLib::SubBuild* subBuild, int multiBuildIndex,
                           const MultiBuildInfoList& parentMultiBuilds)
    : _parentStep(parent), _multibuildIndex(multiBuildIndex), _subBuild(subBuild)
{
    if (subBuild == nullptr)
    {
        throw std::invalid_argument("SubBuildInfo: no sub-build");
    }
    // Only the root is counted, before any step is made, because its count already covers the
    // nested copies. The cap of `MaxSteps + 1` lets the counting stop early and still tells
    // exactly `MaxSteps`, which is accepted, from more.
    if (parent == nullptr && ExpandedStepCount(*subBuild, MaxSteps + 1) > MaxSteps)
    {
        throw std::invalid_argument("SubBuildInfo: the sub-build '" + TextOf(subBuild->Name) +
                                    "' makes more than " + std::to_string(MaxSteps) +
                                    " steps with its multi-build copies");
    }
    _multiplier = subBuild->Multiplier();
    // For a copy the list already starts with the copy's own entry, so copies of one sub-build
    // differ in `_name` and `_id` while sharing `_kordlId`.
    const std::string suffix = MultiBuildSuffix(parentMultiBuilds);
    _name = TextOf(subBuild->Name) + suffix;
    _kordlId = TextOf(subBuild->PersistentId);
    _id = _kordlId + suffix;
    for (VEXO::QUIBLib::Step* step : subBuild->Steps)
    {
        // The step keeps `this` as a plain pointer while this object is still being built. The
        // constructors below only store it; one that read the steps through it would find the list
        // half filled.
        _steps.push_back(std::make_shared<KordlStep>(this, step, parentMultiBuilds));
    }
    // These views hold no brick lists until `ComputeStartImageVisibility` is called.
    _startImageViewInfos = ViewsOf(subBuild->StartImageViews, ViewType::StartImage);
}

std::vector<VEXO::QUIBLib::Part*> SubBuildInfo::Parts() const
{
    return SubBuildExtensions::GetParts(_subBuild);
}

// Climbs two parent links at a time, from a sub-build to the one around it, and overwrites the
// name on each level. What remains is the name of the parent directly inside the outermost
// sub-build. A sub-build that is itself outermost, or an empty name, falls back to the name of its
// own first step, and to an empty string without steps.
std::string SubBuildInfo::RootSubBuildName() const
{
    std::optional<std::string> name;
    const VEXO::QUIBLib::SubBuild* current = _subBuild;
    std::unordered_set<const VEXO::QUIBLib::SubBuild*> seen;
    // Remembering the visited sub-builds ends the climb if the parent links form a circle.
    while (current != nullptr && current->Parent != nullptr && current->Parent->Parent != nullptr &&
           seen.insert(current).second)
    {
        name = TextOf(current->Parent->Name);
        current = current->Parent->Parent;
    }
    if (name && !name->empty())
    {
        return *name;
    }
    const KordlStep* first = FirstBiStep();
    return first ? first->Name : std::string();
}

// Each design id is listed once, at the place where it is first met: bricks of designs 5, 3, 5
// give "5", "3".
std::vector<std::string> SubBuildInfo::GetBricksDesignIds() const
{
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    for (const VEXO::QUIBLib::Brick* brick : SubBuildExtensions::GetBricks(_subBuild))
    {
        std::string id = std::to_string(brick->Design.Id);
        if (seen.insert(id).second)
        {
            ids.push_back(std::move(id));
        }
    }
    return ids;
}

// Joins, over the steps, their own bricks with those of their sub-builds and multi-builds; a brick
// found in several of them is held once.
SceneBrickSet SubBuildInfo::MakeSceneBricks() const
{
    SceneBrickSet bricks;
    for (const auto& step : _steps)
    {
        bricks.insert_range(step->Bricks);
        bricks.insert_range(step->BricksInSubBuilds);
        bricks.insert_range(step->BricksInMultiBuilds);
    }
    return bricks;
}

// Made on the first call and kept. Bricks given to a step after that do not appear until
// `ResetSceneBricks` is called.
const SceneBrickSet& SubBuildInfo::GetSceneBricks()
{
    if (!_sceneBricks)
    {
        _sceneBricks = MakeSceneBricks();
    }
    return *_sceneBricks;
}

// Rebuilds the set at once, so call it after the steps' brick sets have changed, not before.
void SubBuildInfo::ResetSceneBricks()
{
    _sceneBricks = MakeSceneBricks();
}

// The given set alone decides what counts as introduced. With scene bricks a, b, c, d and a, b, c
// already introduced, the result is d. The call may fill the cached set as a side effect, so the
// steps need their bricks first.
SceneBrickSet SubBuildInfo::GetSceneBricksToBeIntroducedFromNowOn(const BiStep*,
                                                                  const SceneBrickSet& bricksAlreadyIntroducedInSubBuild)
{
    SceneBrickSet result;
    for (SceneBrick* brick : GetSceneBricks())
    {
        if (!bricksAlreadyIntroducedInSubBuild.contains(brick))
        {
            result.insert(brick);
        }
    }
    return result;
}

// Meant to be chained through the steps: pass the result for the previous step, or null to begin.
// If step 1 brings a and b and step 2 brings c, the results are {a, b} and then {a, b, c}. The
// given set is copied and stays unchanged.
SceneBrickSet SubBuildInfo::GetSceneBricksAlreadyIntroduced(
    const BiStep& biStep, const SceneBrickSet* bricksAlreadyIntroducedInPreviousStepOfSubBuild) const
{
    SceneBrickSet result = bricksAlreadyIntroducedInPreviousStepOfSubBuild ? *bricksAlreadyIntroducedInPreviousStepOfSubBuild
                                                                           : SceneBrickSet();
    result.insert_range(biStep.Bricks);
    result.insert_range(biStep.BricksInSubBuilds);
    result.insert_range(biStep.BricksInMultiBuilds);
    return result;
}

std::vector<KordlStep*> SubBuildInfo::GetPreviousSteps(const BiStep* biStep) const
{
    return Slice(_steps, biStep, true);
}

std::vector<KordlStep*> SubBuildInfo::GetNextSteps(const BiStep* biStep) const
{
    return Slice(_steps, biStep, false);
}

// Start images begin from the state at the end of the sub-build: the lists of the last step's main
// view. That view must have had its own `SetBricksState` before, or the start images begin from
// empty lists. A brick missing from the map makes the call throw.
void SubBuildInfo::ComputeStartImageVisibility(const BricksMapType& timelineDataBricksMap)
{
    const KordlStep* last = LastBiStep();
    if (last == nullptr)
    {
        return;
    }
    // A named empty list lets both branches of the conditionals below yield references, so the
    // main view's lists are not copied for the choice.
    static const std::vector<SceneBrick*> none;
    const ViewInfo* main = last->MainView.get();
    for (const auto& view : _startImageViewInfos)
    {
        // Each view starts from the same lists, so what one start image adds or removes does not
        // carry over to the next.
        view->SetBricksState(main ? main->ActiveBricks() : none, main ? main->InactiveBricks() : none,
                             timelineDataBricksMap);
    }
}

// ---- MultiBuildInfo -----------------------------------------------------------------------------

MultiBuildInfo::MultiBuildInfo(std::vector<VEXO::QUIBLib::Brick*> bricks, int multiBuildIndex, int multiBuildCount)
    : _bricks(std::move(bricks)), _multiBuildIndex(multiBuildIndex), _multiBuildCount(multiBuildCount)
{
    // The first copy is the sub-build itself, so each brick maps to itself and lookups can treat
    // it like the other copies. A repeated brick gets one map entry but stays repeated in
    // `_bricks`.
    std::unordered_set<VEXO::QUIBLib::Brick*> seen;
    for (VEXO::QUIBLib::Brick* brick : _bricks)
    {
        if (seen.insert(brick).second)
        {
            _brickMap.emplace_back(brick, brick);
        }
    }
}

MultiBuildInfo::MultiBuildInfo(VEXO::QUIBLib::MultiBuild* multiBuild, int multiBuildIndex, int multiBuildCount)
    : _multiBuild(multiBuild), _multiBuildIndex(multiBuildIndex), _multiBuildCount(multiBuildCount)
{
    if (multiBuild == nullptr)
    {
        throw std::invalid_argument("MultiBuildInfo: no multi-build");
    }
    _bricks = multiBuild->Bricks;
    // The direction matters: the key is the copy's brick, the value the master's brick.
    // `GetMultiBuildActualBricks` follows these pairs from value to key.
    for (const auto& [copy, master] : multiBuild->BrickMap)
    {
        _brickMap.emplace_back(copy, master);
    }
}

// ---- KordlStep ----------------------------------------------------------------------------------

KordlStep::KordlStep(ISubBuildInfo* parentSubBuild, VEXO::QUIBLib::Step* biStep,
                     const MultiBuildInfoList& parentMultiBuilds)
{
    if (biStep == nullptr)
    {
        throw std::invalid_argument("KordlStep: no step");
    }
    this->BiStep = biStep;
    ParentSubBuild = parentSubBuild;
    ChronologicalIndex = biStep->ChronologicalIndex;

    const VEXO::QUIBLib::Step& step = *biStep;
    _hasDontShootInEye = StepExtensions::HasBehaviour(step, "dontShootInTheEye");
    HasClickIcon = StepExtensions::HasBehaviour(step, "click");
    HasCallout = StepExtensions::HasBehaviour(step, "callout");
    HasAlignmentValidation = !step.RealSizeViews.empty();
    // The comparison needs at least two extra views; customization and the special case below need
    // just one. A step marked for it with a single extra view is treated as unmarked.
    HasRightVsWrong = step.RightVsWrong() && step.ExtraViews.size() > 1;
    _hasCustomization = step.Customization() && !step.ExtraViews.empty();
    _dontShowEop = StepExtensions::DontShowEopStep(step);
    HasSpecialEop = StepExtensions::SpecialEopStep(step) && !step.ExtraViews.empty();
    IsMiniBuild = StepExtensions::MinibuildEopStep(step);
    HasSticker = StepExtensions::StepHasSticker(step);
    _skipCameraTransition = StepExtensions::SkipCameraTransition(step);
    _skipSubBuildTransition = StepExtensions::SkipSubBuildTransition(step);
    _skipAllTransition = StepExtensions::SkipAllTransition(step);

    std::shared_ptr<BiViewInfo> main =
        step.View != nullptr ? std::make_shared<BiViewInfo>(step.View, ViewType::Main) : nullptr;
    const auto endOnHigh = ViewsOf(step.EndOnHighViews, ViewType::EndOnHigh);
    const auto realSize = ViewsOf(step.RealSizeViews, ViewType::RealSize);
    const auto extra = ViewsOf(step.ExtraViews, ViewType::Extra);
    EndOnHighViews = AsViews(endOnHigh);
    RealSizeViews = AsViews(realSize);
    ExtraViews = AsViews(extra);
    // The flag comes from the model's list, whose entries may all lack a view, so the built list
    // is checked as well before its first element is taken.
    if (HasAlignmentValidation && !realSize.empty())
    {
        // The main view and the first real-size view are now one object, so a brick state set on
        // either is set on both.
        main = realSize.front();
    }
    MainView = main;
    // The main view, if there is one, comes first, then the extra views, then the end-on-high
    // ones. Real-size views join only by having replaced the main view.
    if (main)
    {
        _allMainViews.push_back(main);
    }
    _allMainViews.insert(_allMainViews.end(), extra.begin(), extra.end());
    _allMainViews.insert(_allMainViews.end(), endOnHigh.begin(), endOnHigh.end());
    CurrentView = MainView;

    _parentMultiBuilds.insert(_parentMultiBuilds.end(), parentMultiBuilds.begin(), parentMultiBuilds.end());

    const std::string suffix = MultiBuildSuffix(_parentMultiBuilds);
    // Ids come from the step's own view even when a real-size view has become `MainView`. Without
    // a view `KordlId` is empty and `Id` is only the suffix, which is why `MatchesStepId` falls
    // back to `Id`.
    const std::string viewId = step.View != nullptr ? TextOf(step.View->PersistentId) : std::string();
    Name = TextOf(step.Name) + suffix;
    Id = viewId + suffix;
    KordlId = viewId;
    KordlName = TextOf(step.Name);

    for (VEXO::QUIBLib::SubBuild* subBuild : step.SubBuilds)
    {
        if (subBuild == nullptr)
        {
            continue;
        }
        const int n = subBuild->Multiplier();
        if (n <= 1)
        {
            // A single build gets index 0 and the enclosing list unchanged, so its ids gain no
            // suffix of their own.
            SubBuilds.push_back(std::make_shared<SubBuildInfo>(this, subBuild, 0, _parentMultiBuilds));
            continue;
        }
        // The step lists the repetitions of every multi-build it mounts; a copy takes those of its
        // own sub-build, in the step's order (one that names no master counts for any).
        std::vector<VEXO::QUIBLib::MultiBuild*> repetitions;
        for (VEXO::QUIBLib::MultiBuild* repetition : step.MultiBuilds)
        {
            if (repetition != nullptr && (repetition->Master == nullptr || repetition->Master == subBuild))
            {
                repetitions.push_back(repetition);
            }
        }
        // The first copy is the master and needs no repetition: three copies need two. Repetitions
        // beyond that number are left alone.
        if (repetitions.size() < static_cast<size_t>(n - 1))
        {
            throw std::invalid_argument("KordlStep: step '" + KordlName + "' mounts " + std::to_string(n) +
                                        " copies of a multi-build but lists only " +
                                        std::to_string(repetitions.size()) + " repetitions");
        }
        MultiBuildInfoList copies;
        copies.push_back(std::make_shared<MultiBuildInfo>(SubBuildExtensions::GetBricks(subBuild), 0, n));
        for (int k = 1; k < n; ++k)
        {
            // Copy 0 took its bricks from the sub-build itself, so copy k uses repetition k - 1.
            copies.push_back(std::make_shared<MultiBuildInfo>(repetitions[static_cast<size_t>(k - 1)], k, n));
        }
        for (int k = 0; k < n; ++k)
        {
            // The copy's own entry goes to the front. `MultiBuildSuffix` and
            // `FindParentMultiBuild` rely on this innermost-first order.
            MultiBuildInfoList enclosing{copies[static_cast<size_t>(k)]};
            enclosing.insert(enclosing.end(), _parentMultiBuilds.begin(), _parentMultiBuilds.end());
            auto copy = std::make_shared<SubBuildInfo>(this, subBuild, k, enclosing);
            // `Master` can be set only after the copy is complete, though the steps inside it
            // already share this entry. `FindParentMultiBuild` must therefore not be used on them
            // during construction. The pointer does not own the copy; `SubBuilds` does.
            copies[static_cast<size_t>(k)]->Master = copy.get();
            SubBuilds.push_back(std::move(copy));
        }
    }
}

// The front entry is the nearest multi-build, and its `Master` is the very copy this step lies in,
// not the first copy.
ISubBuildInfo* KordlStep::FindParentMultiBuild() const
{
    return _parentMultiBuilds.empty() ? nullptr : _parentMultiBuilds.front()->Master;
}

int KordlStep::GetFirstAncestorMultiBuildIndex() const
{
    const ISubBuildInfo* parent = FindParentMultiBuild();
    // Index 0 is a real copy, so -1 marks a step outside any multi-build.
    return parent ? parent->MultibuildIndex() : -1;
}

// Made on the first call from the step's bricks followed by the extra ones, then kept and shared
// with callers. Later changes to `Bricks` or `ExtraBricks` do not reach it, and `HasEopContent`
// can be that first call, so fill both before asking either.
std::shared_ptr<std::vector<SceneBrick*>> KordlStep::EopBricks() const
{
    if (!_eopMade)
    {
        auto list = std::make_shared<std::vector<SceneBrick*>>(Bricks.items());
        list->insert(list->end(), ExtraBricks.begin(), ExtraBricks.end());
        _eopBricks = std::move(list);
        _eopMade = true;
    }
    return _eopBricks;
}

void KordlStep::OverrideEopBricks(std::vector<SceneBrick*> eopBricksOverride)
{
    if (_eopMade && _eopBricks)
    {
        // Callers may still hold the earlier list; it is emptied so that they do not go on showing
        // bricks that were replaced. The new bricks arrive by value, so the clearing cannot touch
        // them even when they were copied from that list.
        _eopBricks->clear();
    }
    _eopBricks = std::make_shared<std::vector<SceneBrick*>>(std::move(eopBricksOverride));
    _eopMade = true;
}

bool KordlStep::HasEopContent() const
{
    if (DontShowEop())
    {
        return false;
    }
    // A step without bricks of its own still has content when it mounts a sub-build.
    return !EopBricks()->empty() || !SubBuilds.empty();
}

bool KordlStep::ArePartsExploded(const std::vector<VEXO::QUIBLib::Part*>& parts) const
{
    // The explosions are read from the step's own model view, which need not be the one in
    // `MainView`. One exploded part is enough; an empty part list gives false.
    if (BiStep == nullptr || BiStep->View == nullptr)
    {
        return false;
    }
    const auto exploded = StepExtensions::GetExplodedPartsList(BiStep->View->Explosions);
    return std::any_of(parts.begin(), parts.end(), [&](const VEXO::QUIBLib::Part* part) {
        return std::find(exploded.begin(), exploded.end(), part) != exploded.end();
    });
}

// This and the next two getters return bricks of the instruction model, not scene bricks, and are
// empty without a model step.
std::vector<VEXO::QUIBLib::Brick*> KordlStep::GetInBricks() const
{
    return BiStep ? StepExtensions::GetBricksFromInBricks(*BiStep) : std::vector<VEXO::QUIBLib::Brick*>();
}

std::vector<VEXO::QUIBLib::Brick*> KordlStep::GetSubBuildsBricks() const
{
    return BiStep ? StepExtensions::GetBricksFromSubbuilds(*BiStep) : std::vector<VEXO::QUIBLib::Brick*>();
}

std::vector<VEXO::QUIBLib::Brick*> KordlStep::GetMultiBuildsBricks() const
{
    return BiStep ? StepExtensions::GetBricksFromMultibuilds(*BiStep) : std::vector<VEXO::QUIBLib::Brick*>();
}

// Finds, for each scene brick of the step, the model brick that stands for it in the outermost
// copy. If the inner map has c to m and the outer one o to c, a scene brick of m leads to c and
// then to o. Bricks that no map mentions are left out, so results cannot be paired with `Bricks`
// by position.
std::vector<VEXO::QUIBLib::Brick*> KordlStep::GetMultiBuildActualBricks() const
{
    using VEXO::QUIBLib::Brick;
    std::vector<Brick*> result;
    if (_parentMultiBuilds.empty())
    {
        return result;
    }
    // The merged map (first value of a key wins), indexed by value: the keys that lead to each
    // brick, in map order.
    std::unordered_set<Brick*> keys;
    std::unordered_map<Brick*, std::vector<Brick*>> keysByValue;
    for (const auto& copy : _parentMultiBuilds)
    {
        for (const auto& [key, value] : copy->GetBrickMap())
        {
            // The lists run innermost first, so when two maps hold the same key the inner one
            // decides.
            if (keys.insert(key).second)
            {
                keysByValue[value].push_back(key);
            }
        }
    }
    // A master copy maps bricks to themselves. The first lookup accepts such a pair, as it shows
    // that the brick belongs to a multi-build; later ones skip it, or the search would stop there.
    // With m to m and o to m, the first gives m, the next o.
    auto firstKeyLeadingTo = [&](Brick* value, bool skipSelf) -> Brick* {
        const auto it = keysByValue.find(value);
        if (it == keysByValue.end())
        {
            return nullptr;
        }
        for (Brick* key : it->second)
        {
            if (!skipSelf || key != value)
            {
                return key;
            }
        }
        return nullptr;
    };
    for (const SceneBrick* sceneBrick : Bricks)
    {
        Brick* actual = sceneBrick ? firstKeyLeadingTo(sceneBrick->Brick, false) : nullptr;
        // Follow the maps while they lead further; a brick met again closes a circle and ends it.
        std::unordered_set<Brick*> visited{actual};
        while (actual != nullptr)
        {
            Brick* next = firstKeyLeadingTo(actual, true);
            if (next == nullptr || !visited.insert(next).second)
            {
                break;
            }
            actual = next;
        }
        if (actual != nullptr)
        {
            result.push_back(actual);
        }
    }
    return result;
}

// ---- VisibilityRangeInfo ------------------------------------------------------------------------

VisibilityRangeInfo::VisibilityRangeInfo(VEXO::QUIBLib::VisibilityRange* visibilityRange,
                                         const std::vector<KordlStep*>& relevantSteps,
                                         InsertionOrderedSet<VEXO::QUIBLib::Brick*> pathBricks)
    : Bricks(std::move(pathBricks)), _visibilityRange(visibilityRange)
{
    if (visibilityRange == nullptr)
    {
        throw std::invalid_argument("VisibilityRangeInfo: no visibility range");
    }
    auto viewIdOf = [](const VEXO::QUIBLib::Step* step) {
        return step && step->View ? TextOf(step->View->PersistentId) : std::string();
    };
    if (visibilityRange->StartStep != nullptr)
    {
        const std::string startId = viewIdOf(visibilityRange->StartStep);
        // The wanted id has no copy suffix, so several copies of a step can match; the first one
        // in the list starts the range.
        for (KordlStep* step : relevantSteps)
        {
            if (step && MatchesStepId(*step, startId))
            {
                StartBiStepInCurrentTimeline = step;
                break;
            }
        }
    }
    if (visibilityRange->EndStep != nullptr)
    {
        const std::string endId = viewIdOf(visibilityRange->EndStep);
        // Searched from the back so that the last copy ends the range. For v7_M0, v8_M0, v7_M1,
        // v8_M1 and a range from v7 to v8, the start is the first step and the end the fourth.
        // This needs `relevantSteps` in timeline order.
        for (auto it = relevantSteps.rbegin(); it != relevantSteps.rend(); ++it)
        {
            if (*it && MatchesStepId(**it, endId))
            {
                EndBiStepInCurrentTimeline = *it;
                break;
            }
        }
    }
}

}  // namespace ZORVPlatform::DataModels
