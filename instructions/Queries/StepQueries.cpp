/*
 * Walks the alternating tree of sub-builds and steps and collects the steps, bricks, parts,
 * variants and bags found along it. The recursive walks carry a depth that is checked against
 * FlowLimits::MaxDepth, which ends them even on a malformed tree. The brick lists of a sub-build
 * are joined from those of its steps, and the bag queries match such bricks with the numbered
 * bags. Lists differ in order and in whether repeats stay, so one walk cannot simply replace
 * another. The pointers returned refer to objects of the model, and some lists can hold null.
 */
#include "instructions/Queries/StepQueries.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "instructions/Flow/GraphQueries.h"
#include "instructions/Log.h"
#include "instructions/Queries/BrickQueries.h"

namespace VEXO::ModelSDK
{
namespace
{
using QUIBLib::Brick;
using QUIBLib::Explode;
using QUIBLib::Identifier;
using QUIBLib::Part;
using QUIBLib::Text;
using QUIBLib::TextView;

// Sub-builds mounted deeper than this are not followed (the readers never make such trees).
bool TooDeep(int depth)
{
    // The limit itself is still walked; the first level beyond it logs and stops. A tree with
    // several branches that deep logs once for each of them.
    if (depth <= QUIBLib::FlowLimits::MaxDepth)
        return false;
    QUIBLib::Log::Warning("Sub-builds nested deeper than " + std::to_string(QUIBLib::FlowLimits::MaxDepth) +
                          " levels: the walk stops there");
    return true;
}

void SubBuildSteps(const SubBuild* subBuild, std::vector<Step*>& out, int depth)
{
    if (!subBuild || TooDeep(depth))
        return;
    for (Step* step : subBuild->Steps)
    {
        if (!step)
            continue;
        // Nested steps go in before the step that mounts them, since a sub-build must be finished
        // before it can be attached. A step S that mounts a sub-build with steps A and B yields A,
        // B, S.
        for (const SubBuild* nested : step->SubBuilds)
            SubBuildSteps(nested, out, depth + 1);
        out.push_back(step);
    }
}

template <class T>
std::vector<T*> WithoutRepeats(const std::vector<T*>& list)
{
    // The first occurrence keeps its place. Null is treated like any other value, so several nulls
    // shrink to one.
    std::vector<T*> out;
    std::unordered_set<const T*> seen;
    for (T* item : list)
        if (seen.insert(item).second)
            out.push_back(item);
    return out;
}

// Looks through the sub-builds mounted below the given one, depth first, testing a mounted
// sub-build before going into it. The starting sub-build is not tested here; FindSubBuild does
// that beforehand.
SubBuild* Search(SubBuild* subBuild, const Text& key, bool byName, int depth)
{
    if (!subBuild || TooDeep(depth))
        return nullptr;
    for (Step* step : subBuild->Steps)
    {
        if (!step)
            continue;
        for (SubBuild* mounted : step->SubBuilds)
        {
            if (!mounted)
                continue;
            const TextView value = byName ? TextView(mounted->Name) : TextView(mounted->PersistentId);
            // Both sides must be set, so a missing name or id does not match a missing key.
            if (value && key && *value == *key)
                return mounted;
            if (SubBuild* inner = Search(mounted, key, byName, depth + 1))
                return inner;
        }
    }
    return nullptr;
}

SubBuild* FindSubBuild(SubBuild* subBuild, const Text& key, bool byName)
{
    if (!subBuild)
        return nullptr;
    const TextView own = byName ? TextView(subBuild->Name) : TextView(subBuild->PersistentId);
    // A sub-build without its own name or id answers to a null key, an empty key or "root". Once
    // it has one, "root" finds it only if that is its actual value.
    if (!own && (!key || key->empty() || *key == "root"))
        return subBuild;
    if (own && key && *own == *key)
        return subBuild;
    return Search(subBuild, key, byName, 1);
}

// Lists a mounted sub-build before those nested in it, the reverse of the order in SubBuildSteps.
// The starting sub-build is not added, and one mounted in two places is listed twice.
void AllSubBuilds(const SubBuild* subBuild, std::vector<SubBuild*>& list, int depth)
{
    if (!subBuild || TooDeep(depth))
        return;
    for (const Step* step : subBuild->Steps)
        if (step)
            for (SubBuild* mounted : step->SubBuilds)
                if (mounted)
                {
                    list.push_back(mounted);
                    AllSubBuilds(mounted, list, depth + 1);
                }
}

// Checks that the first step exists, so that callers may read Steps.front() without a test of
// their own. Null means that there is no such step and that the warning has been logged.
const SubBuild* FirstStepOwner(const SubBuild* subBuild, const char* query)
{
    if (subBuild && !subBuild->Steps.empty() && subBuild->Steps.front())
        return subBuild;
    QUIBLib::Log::Warning(std::string(query) + ": the sub-build " +
                          (subBuild ? subBuild->Name.value_or("(unnamed)").Str() : std::string("(none)")) + " has no steps");
    return nullptr;
}
}  // namespace

std::vector<Step*> SubBuildExtensions::GetSubBuildSteps(const SubBuild* subBuild)
{
    std::vector<Step*> steps;
    SubBuildSteps(subBuild, steps, 0);
    return steps;
}

std::vector<Brick*> SubBuildExtensions::GetBricks(const SubBuild* subBuild)
{
    std::vector<Brick*> bricks;
    if (!subBuild)
        return bricks;
    for (const Step* step : subBuild->Steps)
        if (step)
        {
            // The step query already goes down into nested sub-builds, so looping over the direct
            // steps covers the whole tree. Repeats are kept, unlike in GetParts, and null bricks
            // can be among the results.
            auto own = QUIBLib::StepExtensions::GetBricks(*step);
            bricks.insert(bricks.end(), own.begin(), own.end());
        }
    return bricks;
}

Brick* SubBuildExtensions::GetBrickById(const SubBuild* subBuild, std::string_view id)
{
    // The text is compared with the decimal form of the design id, not with the persistent id.
    // "012" therefore does not find design 12, and of several bricks with one design the first is
    // returned.
    for (Brick* brick : GetBricks(subBuild))
        if (brick && std::to_string(brick->Design.Id) == id)
            return brick;
    return nullptr;
}

std::vector<Part*> SubBuildExtensions::GetParts(const SubBuild* subBuild)
{
    std::vector<Part*> parts;
    if (!subBuild)
        return parts;
    for (const Step* step : subBuild->Steps)
        if (step)
            for (const Brick* brick : QUIBLib::StepExtensions::GetBricks(*step))
                if (brick)
                    parts.insert(parts.end(), brick->Parts.begin(), brick->Parts.end());
    // A brick reached by several routes brings its parts along each time, so repeats are removed
    // once at the end.
    return WithoutRepeats(parts);
}

void SubBuildExtensions::AddVariants(std::vector<Identifier>& list, const Explode* explode)
{
    // The explode's own parts first, then those of each nested explode, depth first.
    std::unordered_set<const Explode*> seen;
    // The set stops cycles and repeated explodes within this call, and the depth bounds the
    // recursion. The set is new for each call, so an explode shared by two views adds its variants
    // twice.
    std::function<void(const Explode*, int)> walk = [&](const Explode* e, int depth) {
        if (!e || depth > QUIBLib::FlowLimits::MaxDepth || !seen.insert(e).second)
            return;
        for (const QUIBLib::ExplodedPart* part : e->ExplodedParts)
            if (part && part->Variant)
                list.push_back(*part->Variant);
        for (const Explode* nested : e->Explosions)
            walk(nested, depth + 1);
    };
    walk(explode, 0);
}

// Gathers the variants from the explodes of the steps' views. Identifiers are not made unique, so
// a caller that needs distinct ones has to filter the list.
std::vector<Identifier> SubBuildExtensions::GetVariantsInSteps(const SubBuild* subBuild)
{
    std::vector<Identifier> list;
    if (!subBuild)
        return list;
    std::vector<Step*> steps = GetSubBuildSteps(subBuild);
    // The step that mounts this sub-build is examined too, as its views can also explode parts. It
    // comes last, after the steps of the sub-build.
    if (subBuild->Parent)
        steps.push_back(subBuild->Parent);
    auto addViews = [&](const auto& holders) {
        for (const auto* holder : holders)
            if (holder && holder->View)
                for (const Explode* explode : holder->View->Explosions)
                    AddVariants(list, explode);
    };
    for (const Step* step : steps)
    {
        // No null test is needed for the step: SubBuildSteps skips null steps, and the parent was
        // tested before it was added.
        if (step->View)
            for (const Explode* explode : step->View->Explosions)
                AddVariants(list, explode);
        addViews(subBuild->StartImageViews);
        addViews(step->ExtraViews);
        addViews(step->EndOnHighViews);
    }
    return list;
}

SubBuild* SubBuildExtensions::GetTopLevelSubBuild(const SubBuild* subBuild, std::string_view name)
{
    const SubBuild* owner = FirstStepOwner(subBuild, "GetTopLevelSubBuild");
    if (!owner)
        return nullptr;
    // The search is limited to what the first step mounts; sub-builds of later steps and deeper
    // ones are not found.
    for (SubBuild* mounted : owner->Steps.front()->SubBuilds)
        if (mounted && mounted->Name && *mounted->Name == name)
            return mounted;
    return nullptr;
}

int SubBuildExtensions::GetPathIndex(const SubBuild* subBuild, std::string_view name)
{
    const SubBuild* owner = FirstStepOwner(subBuild, "GetPathIndex");
    if (!owner)
        return -1;
    const auto& mounted = owner->Steps.front()->SubBuilds;
    // The index counts positions in the raw list, null and unnamed entries included: in a list of
    // null, "Left", "Right" the name "Right" gives 2. It can thus be used directly on the first
    // step's SubBuilds.
    for (size_t i = 0; i < mounted.size(); ++i)
        if (mounted[i] && mounted[i]->Name && *mounted[i]->Name == name)
            return static_cast<int>(i);
    return -1;
}

SubBuild* SubBuildExtensions::GetSubBuildById(SubBuild* subBuild, const Text& id)
{
    return FindSubBuild(subBuild, id, false);
}

SubBuild* SubBuildExtensions::GetSubBuildByName(SubBuild* subBuild, const Text& name)
{
    return FindSubBuild(subBuild, name, true);
}

void SubBuildExtensions::GetAllSubBuilds(const SubBuild* subBuild, std::vector<SubBuild*>& list)
{
    AllSubBuilds(subBuild, list, 0);
}
}  // namespace VEXO::ModelSDK

namespace VEXO::QUIBLib
{
namespace
{
// Declared ahead because this function and BricksOfStep call each other, one pair of calls for
// each level of mounting.
void BricksFromSubbuilds(const Step& step, std::vector<Brick*>& out, int depth);

// Order matters to callers that take the first match: the step's own bricks, then those of its
// sub-builds, then those of its multi-builds. A null brick inside a non-null InBrick is passed on,
// so the results need a test before use.
void BricksOfStep(const Step& step, std::vector<Brick*>& out, int depth)
{
    for (const InBrick* in : step.InBricks)
        if (in)
            out.push_back(in->Brick);
    BricksFromSubbuilds(step, out, depth);
    for (const MultiBuild* multiBuild : step.MultiBuilds)
        if (multiBuild)
            out.insert(out.end(), multiBuild->Bricks.begin(), multiBuild->Bricks.end());
}

void BricksFromSubbuilds(const Step& step, std::vector<Brick*>& out, int depth)
{
    // A step's own bricks are added by BricksOfStep regardless of this test, so the limit cuts off
    // just the sub-builds below that step.
    if (depth > FlowLimits::MaxDepth)
    {
        Log::Warning("Sub-builds nested deeper than " + std::to_string(FlowLimits::MaxDepth) +
                     " levels: the brick walk stops there");
        return;
    }
    for (const SubBuild* subBuild : step.SubBuilds)
        if (subBuild)
            for (const Step* inner : subBuild->Steps)
                if (inner)
                    BricksOfStep(*inner, out, depth + 1);
}

// Parts of an explode come before those of its nested explodes. There is no set of visited
// explodes here, so the depth limit is what ends a cycle; repeated parts are removed by
// GetExplodedPartsList.
void ExplodedParts(std::span<Explode* const> explosions, std::vector<Part*>& out, int depth)
{
    if (depth > FlowLimits::MaxDepth)
        return;
    for (const Explode* explode : explosions)
    {
        if (!explode)
            continue;
        for (const ExplodedPart* part : explode->ExplodedParts)
            if (part)
                out.push_back(part->Part);
        ExplodedParts(explode->Explosions, out, depth + 1);
    }
}

Bag* FirstNumberedBagWith(const BuildingExperience& experience, const Brick* brick)
{
    if (!experience.Bags)
        return nullptr;
    // Bags are tried in list order, so a brick held by two bags belongs to the earlier one. Loose
    // bricks are not looked at. The cost is a scan of the bags, which suits a single lookup.
    for (Bag* bag : experience.Bags->Numbered)
        if (bag && std::find(bag->Bricks.begin(), bag->Bricks.end(), brick) != bag->Bricks.end())
            return bag;
    return nullptr;
}

/// Each brick of a numbered bag to the first numbered bag that holds it, built with one pass over
/// the bags: a lookup for many bricks costs the bags' length once, not once per brick.
std::unordered_map<const Brick*, Bag*> FirstNumberedBags(const BuildingExperience& experience)
{
    std::unordered_map<const Brick*, Bag*> first;
    if (!experience.Bags)
        return first;
    // The sizes are summed first so that the map is allocated once and does not rehash while it
    // fills.
    size_t total = 0;
    for (const Bag* bag : experience.Bags->Numbered)
        if (bag)
            total += bag->Bricks.size();
    first.reserve(total);
    // emplace leaves an existing entry alone, so the earlier bag wins, the same answer as
    // FirstNumberedBagWith gives.
    for (Bag* bag : experience.Bags->Numbered)
        if (bag)
            for (const Brick* brick : bag->Bricks)
                first.emplace(brick, bag);
    return first;
}

// Null means that the brick is in no numbered bag, which is also the answer for a brick found just
// among the loose ones.
Bag* Lookup(const std::unordered_map<const Brick*, Bag*>& first, const Brick* brick)
{
    const auto it = first.find(brick);
    return it == first.end() ? nullptr : it->second;
}
}  // namespace

bool StepExtensions::HasBehaviour(const Step& step, std::string_view behaviourName)
{
    return HasBehavior(step.Behaviors, behaviourName);
}

bool StepExtensions::StepHasSticker(const Step& step)
{
    // Looks at the bricks placed directly by the step; stickers in its sub-builds or multi-builds
    // do not count.
    for (const InBrick* in : step.InBricks)
        if (in && in->Brick && ModelSDK::BrickExtensions::IsStickerBrick(*in->Brick))
            return true;
    return false;
}

bool StepExtensions::HasArrows(const Step& step)
{
    if (!step.View)
        return false;
    // Reads the explodes of the main view alone; arrows in the extra views or the end views do not
    // make this true.
    for (const Explode* explode : step.View->Explosions)
        if (explode && ModelSDK::ExplodeExtension::HasArrows(*explode))
            return true;
    return false;
}

// Gives the same sequence as the three queries below joined in order: in-bricks, sub-builds,
// multi-builds.
std::vector<Brick*> StepExtensions::GetBricks(const Step& step)
{
    std::vector<Brick*> bricks;
    BricksOfStep(step, bricks, 0);
    return bricks;
}

std::vector<Brick*> StepExtensions::GetBricksFromInBricks(const Step& step)
{
    std::vector<Brick*> bricks;
    for (const InBrick* in : step.InBricks)
        if (in)
            bricks.push_back(in->Brick);
    return bricks;
}

std::vector<Brick*> StepExtensions::GetBricksFromSubbuilds(const Step& step)
{
    std::vector<Brick*> bricks;
    BricksFromSubbuilds(step, bricks, 0);
    return bricks;
}

std::vector<Brick*> StepExtensions::GetBricksFromMultibuilds(const Step& step)
{
    std::vector<Brick*> bricks;
    for (const MultiBuild* multiBuild : step.MultiBuilds)
        if (multiBuild)
            bricks.insert(bricks.end(), multiBuild->Bricks.begin(), multiBuild->Bricks.end());
    return bricks;
}

std::vector<Part*> StepExtensions::GetExplodedPartsList(const Step& step)
{
    if (!step.View)
        return {};
    return GetExplodedPartsList(step.View->Explosions);
}

std::vector<Part*> StepExtensions::GetExplodedPartsList(std::span<Explode* const> explosions)
{
    std::vector<Part*> parts;
    ExplodedParts(explosions, parts, 0);
    std::vector<Part*> out;
    std::unordered_set<const Part*> seen;
    for (Part* part : parts)
        if (seen.insert(part).second)
            out.push_back(part);
    return out;
}

// Counts how many mounts lie above the step. A step of the root sub-build has depth 0, and a step
// in a sub-build mounted by a root step has depth 1. The set ends the climb if the parent links
// form a loop.
int StepExtensions::GetDepth(const Step& step)
{
    int depth = 0;
    std::unordered_set<const SubBuild*> seen;
    for (const SubBuild* s = step.Parent; s && s->Parent && seen.insert(s).second; s = s->Parent->Parent)
        ++depth;
    return depth;
}

std::vector<Bag*> BuildingExperienceExtensions::GetBags(const BuildingExperience& buildingExperience)
{
    return buildingExperience.Bags ? buildingExperience.Bags->Numbered : std::vector<Bag*>{};
}

Bag* BuildingExperienceExtensions::GetBagForBrick(const BuildingExperience& buildingExperience, const Brick* brick)
{
    return FirstNumberedBagWith(buildingExperience, brick);
}

Bag* BuildingExperienceExtensions::GetBagById(const BuildingExperience& buildingExperience, int32_t bagIndex)
{
    // Matches the number on the bag, not its position in the list. The cast makes the comparison
    // unsigned, so -1 is looked up as 4294967295.
    for (Bag* bag : GetBags(buildingExperience))
        if (bag && bag->Number == static_cast<uint32_t>(bagIndex))
            return bag;
    return nullptr;
}

std::vector<Brick*> BuildingExperienceExtensions::GetBricksForBag(const BuildingExperience& buildingExperience,
                                                                  uint32_t bagIdx)
{
    // The first bag with the number decides. A bag that exists but is empty gives an empty list
    // without a warning, which tells the two cases apart in the log.
    for (Bag* bag : GetBags(buildingExperience))
        if (bag && bag->Number == bagIdx)
            return bag->Bricks;
    Log::Warning("GetBricksForBag: no numbered bag has the number " + std::to_string(bagIdx));
    return {};
}

// Lists the bags in the order in which the sub-build's bricks first need them, nested sub-builds
// included. Bricks in no numbered bag are passed over.
std::vector<Bag*> BuildingExperienceExtensions::GetBagsForSubBuild(const BuildingExperience& buildingExperience,
                                                                   const SubBuild* subBuild)
{
    std::vector<Bag*> bags;
    const auto first = FirstNumberedBags(buildingExperience);
    std::unordered_set<const Bag*> seen;
    for (const Brick* brick : ModelSDK::SubBuildExtensions::GetBricks(subBuild))
        if (Bag* bag = Lookup(first, brick); bag && seen.insert(bag).second)
            bags.push_back(bag);
    return bags;
}

IdentityMap<Brick, Bag*> BuildingExperienceExtensions::GetBrickBagMapping(const BuildingExperience& buildingExperience,
                                                                          const std::vector<Brick*>& bricks)
{
    IdentityMap<Brick, Bag*> mapping;
    const auto first = FirstNumberedBags(buildingExperience);
    // A brick in no numbered bag is still entered, with a null bag, so callers must test the value
    // as well as the key. A brick listed twice would get the same bag both times.
    for (Brick* brick : bricks)
        if (brick)
            mapping.TryAdd(brick, Lookup(first, brick));
    return mapping;
}

// Shares out the loose bricks among the numbered bags by following the build: a loose brick goes
// to the bag in use when it is placed. With a in bag 1, b in bag 2, x and y loose, and steps {a},
// {x}, {b, y}, the result is 1: x and 2: y. Loose bricks that find no place in the walk are left
// out of the result.
std::vector<std::pair<uint32_t, std::vector<Brick*>>> BuildingExperienceExtensions::GetLooseBrickBagMapping(
    const BuildingExperience& buildingExperience, const SubBuild* subBuild)
{
    std::vector<std::pair<uint32_t, std::vector<Brick*>>> result;
    if (!buildingExperience.Bags)
        return result;
    std::vector<Brick*> remaining;
    if (buildingExperience.Bags->Loose)
        remaining = buildingExperience.Bags->Loose->Bricks;
    // Bag numbers to result slots; a number met again shares the first bag's slot.
    std::unordered_map<uint32_t, size_t> slot;
    std::unordered_map<std::string, uint32_t, IdHash> lookup;
    for (const Bag* bag : buildingExperience.Bags->Numbered)
    {
        if (!bag)
            continue;
        // Slots are made here for all bag numbers, in bag order, so bags that receive no loose
        // brick still appear with an empty list.
        if (slot.emplace(bag->Number, result.size()).second)
            result.emplace_back(bag->Number, std::vector<Brick*>{});
        // Bricks are matched by persistent id, not by address, and those without an id are
        // ignored. If two bags hold the same id, the earlier bag keeps it.
        for (const Brick* brick : bag->Bricks)
            if (brick && brick->PersistentId)
                lookup.emplace(*brick->PersistentId, bag->Number);
    }
    if (!subBuild)
        return result;

    // Zero means that no bagged brick has been met yet. The value carries over from step to step,
    // so a step without bagged bricks stays with the last bag used.
    uint32_t current = 0;
    bool done = remaining.empty();
    for (const Step* step : subBuild->ChronologicalSteps)
    {
        if (done)
            break;
        if (!step)
            continue;
        // This pass must finish before any loose brick is taken: the last bagged brick of the step
        // sets the bag for the whole step, even for loose bricks listed ahead of it. Multi-build
        // bricks do not change the bag.
        for (const InBrick* in : step->InBricks)
            if (in && in->Brick && in->Brick->PersistentId)
                if (auto it = lookup.find(*in->Brick->PersistentId); it != lookup.end())
                    current = it->second;
        if (current == 0)
            continue;
        auto take = [&](const Brick* brick) {
            if (!brick || !brick->PersistentId || done)
                return;
            auto it = std::find_if(remaining.begin(), remaining.end(), [&](const Brick* loose) {
                return loose && loose->PersistentId == brick->PersistentId;
            });
            if (it == remaining.end())
                return;
            // The lookup with at() cannot fail, because current is taken from lookup, and each
            // number stored there was given a slot first.
            result[slot.at(current)].second.push_back(*it);
            // Removing the brick hands it out once; a later use of the same id needs another loose
            // brick with that id. The copy above has to come first, since erase invalidates the
            // iterator.
            remaining.erase(it);
            done = remaining.empty();
        };
        for (const InBrick* in : step->InBricks)
            if (in)
                take(in->Brick);
        for (const MultiBuild* multiBuild : step->MultiBuilds)
            if (multiBuild)
                for (const Brick* brick : multiBuild->Bricks)
                    take(brick);
    }
    return result;
}
}  // namespace VEXO::QUIBLib
