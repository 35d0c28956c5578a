/*
 * Works on a timeline whose steps, views and scene bricks are already there, and writes its
 * results back onto them. The guidance stages start from the scene bricks by design id;
 * look-alikes and alignment elements are reported for a step only when a confusable brick comes in
 * a later one. The explosion stage fills _explosionRoots, which the explosions manager is then
 * built from, and that manager's arrow renderers in turn supply the tips that click connections
 * are measured from. The camera pass uses the processor made along with the managers, so the
 * stages depend on one another in this order.
 */
#include "engine/scene/GameObject.h"

// The stages of timeline building after the per-step brick sets: element guidance (look-alike,
// alignment and special elements), explosion roots, the step enhancer managers, click icons and
// the camera data of every view.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Debug.h"
#include "instructions/Flow/GraphQueries.h"
#include "instructions/Queries/BrickQueries.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "platform/agents-framework/Utils/BrickStepUtils.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "platform/directing/Timeline/TimelineBuilder.h"

namespace ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding
{

namespace
{
using VEXO::QUIBLib::Brick;
using VEXO::QUIBLib::Explode;
namespace DT = Directing::Timeline;

// The map has no defined iteration order, so the ids are sorted to make the stages that walk them
// give the same order on every run. The order is that of strings, not numbers: "3005" comes before
// "302".
std::vector<std::string> DesignIds(const std::unordered_map<std::string, SceneBrickSet>& map)
{
    std::vector<std::string> ids;
    ids.reserve(map.size());
    for (const auto& [id, bricks] : map)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A scene brick without a model brick counts as design 0, so callers can look it up without a null
// check; all such bricks share that one id.
int DesignIdOf(const SceneBrick& brick)
{
    return brick.Brick ? brick.Brick->Design.Id : 0;
}

// Hands out a reference, so a missing view or a view without explosions needs a list that outlives
// the call: the static empty one. Callers can loop over the result without testing for null.
const VEXO::QUIBLib::ModelList<Explode*>& ExplosionsOf(const DataModels::ViewInfo* view)
{
    static const VEXO::QUIBLib::ModelList<Explode*> none;
    return view && view->Explosions ? *view->Explosions : none;
}

Engine::Quaternion EngineRotation(const VEXO::QUIBLib::Transformation& t)
{
    return VEXO::QUIBLib::QUIBExtensions::ToPluvoQuaternion(t.Rotation.PluvoValue());
}
}  // namespace

// ---- lookups ------------------------------------------------------------------------------------

KordlStep* TimelineDataBuilder::GetStepInfoForSceneBrick(SceneBrick* sceneBrick,
                                                         const std::vector<std::shared_ptr<KordlStep>>& steps)
{
    // One pass over the list indexes every brick by the last step that holds it, so asking about
    // many bricks costs the steps' bricks once, not the steps once per brick.
    if (_conflictingBricksIndexedSteps != &steps)
    {
        // The index is recognised by the address of the step list, not by its contents. Steps or
        // bricks added to the same list after the first question are not noticed until
        // _conflictingBricksIndexedSteps is set to null.
        _conflictingBricksRepeatAccess.clear();
        for (const auto& stepPtr : steps)
        {
            KordlStep* step = stepPtr.get();
            if (!step)
                continue;
            // Plain assignment lets a later step overwrite an earlier one, which is what makes the
            // last holder win: a brick held by the second and the fifth step ends up at the fifth.
            for (SceneBrick* brick : step->Bricks)
                _conflictingBricksRepeatAccess[brick] = step;
            for (SceneBrick* brick : step->BricksInMultiBuilds)
                _conflictingBricksRepeatAccess[brick] = step;
        }
        // Set only after the whole list has been read, so the index counts as valid only once it
        // is complete.
        _conflictingBricksIndexedSteps = &steps;
    }
    // A brick that no step holds gives null. The guidance stages skip such a brick, as it has no
    // place in the building order.
    const auto found = _conflictingBricksRepeatAccess.find(sceneBrick);
    return found != _conflictingBricksRepeatAccess.end() ? found->second : nullptr;
}

// The drafts are asked in configuration order and the first one that maps the brick wins. A brick
// in none of them is an exception, not a null result, so a stage that needs brick infos stops
// there; a null brick is reported as "none".
std::shared_ptr<VEXO::ModelSDK::Model::BrickDraft> TimelineDataBuilder::GetBrickDraft(Brick* brick) const
{
    for (const auto& draft : _configuration.SubBuildDrafts)
    {
        if (!draft)
            continue;
        if (auto found = draft->BricksMap.find(brick); found != draft->BricksMap.end())
            return found->second;
    }
    throw std::runtime_error(
        "Unable to find brick " + (brick ? brick->Design.ToString() : std::string("none")) + " - " +
        (brick ? brick->PersistentId.value_or("").Str() : std::string()) + " in Mapping");
}

VEXO::ModelSDK::Model::BrickInfo TimelineDataBuilder::CreateBrickInfo(Brick* brick) const
{
    return {brick, GetBrickDraft(brick)};
}

// ---- stage 7: look-alike bricks -----------------------------------------------------------------

void TimelineDataBuilder::SetupBrickConflicts()
{
    // The additional data may be absent, in which case a null pointer is passed on; without a
    // configuration the stage leaves every step as it was.
    const auto* configuration = SubBuildLoader::LookAlikeConfiguration(_configuration.AdditionalBrickData.get());
    if (!configuration)
        return;
    // Only the model's own designs are kept, and only those with at least one look-alike. The
    // values point at lists owned by the configuration, so they are good only while it is left
    // unchanged.
    std::map<std::string, const std::vector<ConflictingBrick>*> conflicts;
    for (const auto& id : DesignIds(_designIdToSceneBricks))
    {
        if (const auto* bricks = configuration->GetConflictingBricks(id); bricks && !bricks->empty())
            conflicts.emplace(id, bricks);
    }
    if (conflicts.empty())
        return;
    // Drops any index made earlier from this same list. Its address would still match, and bricks
    // put into steps since then would be missing.
    _conflictingBricksRepeatAccess.clear();
    _conflictingBricksIndexedSteps = nullptr;
    const auto& steps = _timelineData->Steps;

    // The look-alikes of one design, bag and colour key (HasSimilarColorWith is equality of keys)
    // in the order of _designIdToSceneBricks, each with the index of the step that brings it and,
    // alongside, the running maximum of those indices: the first one brought after a given step
    // is found by a binary search.
    struct Group
    {
        std::vector<SceneBrick*> bricks;
        std::vector<int> latest;
    };
    std::map<std::string, std::map<std::pair<const VEXO::QUIBLib::Bag*, std::string>, Group>> groups;
    for (const auto& [id, listed] : conflicts)
    {
        for (const ConflictingBrick& conflicting : *listed)
        {
            const auto candidates = _designIdToSceneBricks.find(conflicting.Id);
            // A design can be named as look-alike by several others; its bricks are grouped on the
            // first mention only, since a second pass would append each of them again.
            if (candidates == _designIdToSceneBricks.end() || groups.count(conflicting.Id))
                continue;
            auto& byKey = groups[conflicting.Id];
            for (SceneBrick* other : candidates->second)
            {
                const KordlStep* introduced = GetStepInfoForSceneBrick(other, steps);
                // Look-alikes that no step brings have no index to compare, and those without a
                // model brick have no colour key, so neither can enter a group.
                if (!introduced || !other->Brick)
                    continue;
                auto& group = byKey[{other->Bag, VEXO::ModelSDK::BrickExtensions::SimilarColorKey(*other->Brick)}];
                group.bricks.push_back(other);
                const int index = introduced->ChronologicalIndex;
                // The running maximum never falls, as a binary search needs. Bricks brought at
                // indices 3, 7 and 5 give 3, 7, 7.
                group.latest.push_back(group.latest.empty() ? index : std::max(group.latest.back(), index));
            }
        }
    }

    for (const auto& stepPtr : steps)
    {
        KordlStep& step = *stepPtr;
        // A look-alike the step brings itself is no conflict for any of its bricks.
        std::unordered_set<std::string> stepDesigns;
        for (const SceneBrick* b : step.Bricks)
            stepDesigns.insert(b->Id());
        for (SceneBrick* brick : step.Bricks)
        {
            const auto listed = conflicts.find(std::to_string(DesignIdOf(*brick)));
            // A brick without a model brick is looked up as design 0 and dropped here in any case,
            // because the colour key below is read from the model brick.
            if (listed == conflicts.end() || !brick->Brick)
                continue;
            const std::string color = VEXO::ModelSDK::BrickExtensions::SimilarColorKey(*brick->Brick);
            for (const ConflictingBrick& conflicting : *listed->second)
            {
                if (stepDesigns.count(conflicting.Id))
                    continue;
                const auto byKey = groups.find(conflicting.Id);
                if (byKey == groups.end())
                    continue;
                // Bag and colour key must both match: a look-alike in another bag or of another
                // colour does not count as a conflict. Bags are compared by pointer.
                const auto group = byKey->second.find({brick->Bag, color});
                if (group == byKey->second.end())
                    continue;
                const auto& latest = group->second.latest;
                // Finds the first value strictly greater than the step's index, so look-alikes of
                // the same or an earlier index do not count. With 3, 7, 7 and a step at 4 this is
                // the second place. The maximum first passes the step's index at the brick that
                // raised it, so that brick's own index is past the step too.
                const auto at = std::upper_bound(latest.begin(), latest.end(), step.ChronologicalIndex);
                if (at == latest.end())
                    continue;
                SceneBrick* other = group->second.bricks[static_cast<std::size_t>(at - latest.begin())];
                // The entry is created only now that a look-alike has been found, so designs
                // without a conflict get no empty list in BrickConflicts.
                auto& list = step.BrickConflicts[brick->Id()];
                // Several bricks of one design in the step share this list, and each finds the
                // same look-alikes again. Comparing design ids keeps one entry per look-alike
                // design.
                const bool known = std::any_of(list.begin(), list.end(), [&](const auto& info)
                                               { return info.brick && info.brick->Design.Id == other->Brick->Design.Id; });
                if (!known)
                    list.push_back(CreateBrickInfo(other->Brick));
            }
        }
    }
}

// ---- stage 8: alignment elements ----------------------------------------------------------------

void TimelineDataBuilder::SetupAlignmentConflicts()
{
    if (!_configuration.AdditionalBrickData)
        return;
    using ZORVPlatform::AlignmentBrick;
    auto& alignment = _configuration.AdditionalBrickData->AlignmentElements;
    // The element of each of the model's designs and its partners, as GetConflictingBricks(ids)
    // answers them, without that answer's copy of the kind's whole list for every design: the
    // partners that can match are the entries of the kind whose designs the model has, in list
    // order, and two of each design are enough (a partner is any entry but the element itself).
    struct Element
    {
        const AlignmentBrick* entry = nullptr;
        const std::vector<const AlignmentBrick*>* partners = nullptr;
    };
    std::unordered_map<std::string, Element, VEXO::QUIBLib::IdHash> elementOf;
    // The elements keep pointers to the vectors in this map. Map entries stay at their address
    // while more kinds are inserted, so those pointers remain good for the whole stage.
    std::map<const std::vector<AlignmentBrick>*, std::vector<const AlignmentBrick*>> partnersOf;
    for (const std::string& id : DesignIds(_designIdToSceneBricks))
    {
        const AlignmentBrick* entry = alignment.GetBrick(id);
        const std::vector<AlignmentBrick>* kind = entry ? alignment.ListOfKind(*entry) : nullptr;
        // A design that is no alignment element, or one without a list for its kind, gets no entry
        // and is passed over in the step loop.
        if (!kind)
            continue;
        auto [partners, made] = partnersOf.try_emplace(kind);
        // Designs of the same kind share one partner list, which is filled only for the first of
        // them.
        if (made)
        {
            std::unordered_map<std::string_view, int, VEXO::QUIBLib::IdHash> kept;
            // The count goes up only for designs the model has. With entries A, A, A, B and both
            // designs present, A, A, B are kept: when the element itself is one of the A entries,
            // the other A is still there as its partner.
            for (const AlignmentBrick& partner : *kind)
                if (_designIdToSceneBricks.count(partner.DesignId) && ++kept[partner.DesignId] <= 2)
                    partners->second.push_back(&partner);
        }
        elementOf.emplace(id, Element{entry, &partners->second});
    }
    if (elementOf.empty())
        return;
    const auto& steps = _timelineData->Steps;
    // Later and earlier are judged in this stage by the place in the step list, not by
    // ChronologicalIndex as in the look-alike stage.
    std::unordered_map<const KordlStep*, std::size_t> position;
    for (std::size_t i = 0; i < steps.size(); ++i)
        position.emplace(steps[i].get(), i);
    // The latest position of a step that introduces a scene brick of a design, per bag: a brick
    // of that design in a bag comes after step i when it is past i.
    std::unordered_map<std::string, std::vector<std::pair<const VEXO::QUIBLib::Bag*, std::size_t>>,
                       VEXO::QUIBLib::IdHash>
        latestOf;
    // Works out a design's latest positions on the first question about it and reuses them for
    // every later step and bag.
    auto comesAfter = [&](const std::string& designId, const VEXO::QUIBLib::Bag* bag, std::size_t i)
    {
        auto [latest, made] = latestOf.try_emplace(designId);
        if (made)
        {
            // The lookup with at() cannot fail for the partners asked about here, because they
            // were limited to designs found in this same map.
            for (SceneBrick* other : _designIdToSceneBricks.at(designId))
            {
                const KordlStep* introduced = GetStepInfoForSceneBrick(other, steps);
                const auto at = introduced ? position.find(introduced) : position.end();
                if (at == position.end())
                    continue;
                // One pair is kept per bag, holding the largest position. Bricks of a design
                // brought at positions 2 and 6 in one bag leave 6, so the answer for that bag is
                // yes at step 4 and no at step 6.
                auto held = std::find_if(latest->second.begin(), latest->second.end(),
                                         [&](const auto& entry) { return entry.first == other->Bag; });
                if (held == latest->second.end())
                    latest->second.emplace_back(other->Bag, at->second);
                else
                    held->second = std::max(held->second, at->second);
            }
        }
        return std::any_of(latest->second.begin(), latest->second.end(),
                           [&](const auto& entry) { return entry.first == bag && entry.second > i; });
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        KordlStep& step = *steps[i];
        std::vector<SceneBrick*> bricks = step.Bricks.items();
        // Bricks of multi-builds count as the step's bricks too, so the loop below goes through
        // both sets.
        for (SceneBrick* brick : step.BricksInMultiBuilds)
            bricks.push_back(brick);
        std::unordered_set<std::string, VEXO::QUIBLib::IdHash> present;
        // Starts from what the step already lists, so an element is neither added twice by this
        // loop nor repeated next to an earlier entry of the same design.
        for (const AlignmentBrick& listed : step.AlignmentConflicts)
            present.insert(listed.DesignId);
        for (SceneBrick* brick : bricks)
        {
            const auto element = elementOf.find(std::to_string(DesignIdOf(*brick)));
            if (element == elementOf.end() || present.count(element->second.entry->DesignId))
                continue;
            for (const AlignmentBrick* partner : *element->second.partners)
            {
                // Partner and element are told apart by address, not by design id, so a second
                // entry of the same design in the kind does count as a partner.
                if (partner != element->second.entry && comesAfter(partner->DesignId, brick->Bag, i))
                {
                    // What the step records is the element it brings now, not the partner that
                    // comes later. One later partner is enough, hence the break.
                    step.AlignmentConflicts.push_back(*element->second.entry);
                    present.insert(element->second.entry->DesignId);
                    break;
                }
            }
        }
    }
}

// ---- stage 9: special elements ------------------------------------------------------------------

void TimelineDataBuilder::SetupSpecialElements()
{
    if (!_configuration.AdditionalBrickData)
        return;
    std::vector<const SpecialElementModel*> elements;
    for (const auto& element : _configuration.AdditionalBrickData->SpecialElements.SpecialElementsList)
    {
        // An element with neither a design id nor part ids has nothing a brick could match. The
        // kept pointers refer into the configuration's list, which must not change while the stage
        // runs.
        if (!element.PartsIds.empty() || !element.DesignId.empty())
            elements.push_back(&element);
    }
    if (elements.empty())
        return;
    // Places in the list of the first element of each design id, and of the elements by their
    // first part id, in list order: a step's bricks look up the elements that can match them
    // instead of going through the whole list.
    std::unordered_map<std::string_view, std::size_t, VEXO::QUIBLib::IdHash> firstByDesign;
    std::unordered_map<std::string_view, std::vector<std::size_t>, VEXO::QUIBLib::IdHash> byFirstPart;
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        // An id that is already present is left alone by emplace, so the earliest element of a
        // design keeps its place.
        firstByDesign.emplace(elements[i]->DesignId, i);
        // Places are appended in rising order; the search below relies on that to stop early.
        if (!elements[i]->PartsIds.empty())
            byFirstPart[elements[i]->PartsIds.front()].push_back(i);
    }
    for (const auto& stepPtr : _timelineData->Steps)
    {
        KordlStep& step = *stepPtr;
        std::vector<SceneBrick*> unique;
        std::set<int> seen;
        // One brick stands for each design in the step, the first one met. The step's own bricks
        // are taken before those of multi-builds, so it is their parts that are examined when both
        // hold the design.
        auto take = [&](SceneBrick* brick)
        {
            if (seen.insert(DesignIdOf(*brick)).second)
                unique.push_back(brick);
        };
        for (SceneBrick* brick : step.Bricks)
            take(brick);
        for (SceneBrick* brick : step.BricksInMultiBuilds)
            take(brick);
        for (SceneBrick* brick : unique)
        {
            const std::string id = brick->Id();
            // The first element in list order that matches: by design, or by parts (each of its
            // part ids is the design of one of the brick's parts, so the first one is too).
            std::size_t first = elements.size();
            if (const auto byDesign = firstByDesign.find(id); byDesign != firstByDesign.end())
                first = byDesign->second;
            // Sorted and freed of duplicates, so that the binary search below is valid and no
            // design's candidates are gone through twice.
            std::vector<std::string> partDesigns;
            for (const auto* part : brick->Parts)
                if (part && part->PartRef)
                    partDesigns.push_back(std::to_string(part->PartRef->Design.Id));
            std::sort(partDesigns.begin(), partDesigns.end());
            partDesigns.erase(std::unique(partDesigns.begin(), partDesigns.end()), partDesigns.end());
            for (const std::string& design : partDesigns)
            {
                const auto candidates = byFirstPart.find(design);
                if (candidates == byFirstPart.end())
                    continue;
                for (const std::size_t place : candidates->second)
                {
                    // Only an earlier place can improve the result, and the places rise. With a
                    // match by design at 5 and candidates 2 and 7, place 2 is tested and 7 ends
                    // the loop.
                    if (place >= first)
                        break;
                    const auto& partsIds = elements[place]->PartsIds;
                    // Every part id of the element has to be among the brick's parts, while the
                    // brick may have others besides. Only presence is tested: a part id listed
                    // twice is met by a single part.
                    if (std::all_of(partsIds.begin(), partsIds.end(), [&](const std::string& partId)
                                    { return std::binary_search(partDesigns.begin(), partDesigns.end(), partId); }))
                    {
                        first = place;
                        break;
                    }
                }
            }
            // If first still equals the list size, nothing matched. An entry the step already has
            // for this id is kept.
            if (first < elements.size() && !step.SpecialElements.count(id))
                step.SpecialElements.emplace(id, *elements[first]);
        }
    }
}

// ---- stage 10: explosion roots ------------------------------------------------------------------

std::shared_ptr<ExplosionsDraft> TimelineDataBuilder::FindExplosionDraft(const std::string& variantId) const
{
    for (const auto& draft : _configuration.SubBuildDrafts)
    {
        if (!draft || !draft->ExplosionDraft)
            continue;
        // The cast makes the kind of asset count as well as the id. A draft without the id, or
        // with another kind of asset under it, gives null, and the search goes on to the next
        // draft.
        if (std::dynamic_pointer_cast<VEXO::ModelSDK::Assets::BrickGeometryAsset>(
                draft->ExplosionDraft->GetBundleAssetWithID(variantId)))
            return draft->ExplosionDraft;
    }
    return nullptr;
}

// Null entries are skipped and an empty list succeeds. The first failure ends the loop and is
// passed up through every level; roots made until then stay in place for the caller's clean-up.
bool TimelineDataBuilder::CreateExplosionRoots(DataModels::TimelineData& timelineData,
                                               Engine::Transform* parent,
                                               std::span<Explode* const> explosions)
{
    for (Explode* explosion : explosions)
    {
        if (explosion && !CreateExplosionRoot(timelineData, parent, explosion))
            return false;
    }
    return true;
}

// Makes the object of one explode, adds the variant geometry of its exploded parts, then goes on
// to the nested explodes with this object as their parent. The tree therefore grows from the
// outside in, and every nested root finds its parent already placed.
bool TimelineDataBuilder::CreateExplosionRoot(DataModels::TimelineData& timelineData, Engine::Transform* parent,
                                              Explode* explosion)
{
    // An explode shown in several views keeps the root (and the variant renderers) of its first
    // visit: a second root would leave parts hanging under an object nothing moves, and their
    // renderers would be listed twice.
    if (auto known = _explosionRoots.find(explosion); known != _explosionRoots.end())
        return true;
    auto* object = Engine::GameObject::Create("Explosion_" + explosion->Name.value_or(""));
    object->transform()->SetParent(parent, true);
    // Position and rotation are set as local values once the parent is in place, so the rig
    // transformation applies relative to the bricks root or to the enclosing explosion.
    object->transform()->SetLocalPosition(DT::Fitting::ToEngine(explosion->RigTransformation.Position));
    object->transform()->SetLocalRotation(EngineRotation(explosion->RigTransformation));
    // Registered before the nested explodes are visited, so meeting this one again further down
    // returns at the check above instead of building it a second time.
    _explosionRoots.emplace(explosion, object);

    for (VEXO::QUIBLib::ExplodedPart* exploded : explosion->ExplodedParts)
    {
        // An exploded part without a variant keeps its normal shape and needs nothing here. The
        // part index exists only until the explosion stage ends; without it a root gets no variant
        // geometry.
        if (!exploded || !exploded->Part || !exploded->Variant || !_partToScenePart)
            continue;
        // The way goes from model part to scene part to the scene brick that owns it. A part
        // missing from either index is skipped and does not fail the stage.
        const auto found = _partToScenePart->find(exploded->Part);
        if (found == _partToScenePart->end())
            continue;
        VEXO::ModelSDK::Model::ScenePart* scenePart = found->second;
        const auto owner = _scenePartToBrick.find(scenePart);
        if (owner == _scenePartToBrick.end())
            continue;
        SceneBrick* brick = owner->second;
        const std::string variantId = std::to_string(exploded->Variant->Id);
        const auto variantDraft = FindExplosionDraft(variantId);
        if (!variantDraft)
        {
            // No draft holds the variant's geometry: the part explodes in its own shape.
            Engine::Debug::LogWarning("No exploded variant " + variantId + " was loaded for brick " + brick->Id());
            continue;
        }
        // Unlike a variant that no draft holds, geometry that cannot be added is an error: false
        // travels up and ends the whole stage.
        if (!brick->Draft || !scenePart->AddVariantGeometry(*brick->Draft, *variantDraft, explosion, variantId))
            return false;
        if (auto geometry = scenePart->VariantGeometries.find(explosion);
            geometry != scenePart->VariantGeometries.end() && geometry->second)
        {
            // The variant's renderers join the brick's own lists before the bounds and the
            // visibility are set, so both calls below meet the brick with its new geometry.
            brick->Renderers.insert(brick->Renderers.end(), geometry->second->Renderers.begin(),
                                    geometry->second->Renderers.end());
            brick->TransparentRenderers.insert(brick->TransparentRenderers.end(),
                                               geometry->second->TransparentRenderers.begin(),
                                               geometry->second->TransparentRenderers.end());
        }
        brick->CalculateBounds(true);
        // Scene bricks start out hidden, and this brick has just gained renderers, so the hidden
        // state is set once more to cover them.
        ZORVPlatform::Rendering::VisibilityManager::SetVisibility(*brick, VEXO::ModelSDK::Model::SceneBrickVisibility::Hidden,
                                                                  true);
    }
    return CreateExplosionRoots(timelineData, object->transform(), explosion->Explosions);
}

// Visits the views of the steps first and the start images of the sub-builds last. The order
// matters for an explode shown in several views, since its first visit decides its root. All
// top-level roots hang under the bricks root.
bool TimelineDataBuilder::CreateExplosionRoots()
{
    auto& data = *_timelineData;
    Engine::GameObject* root = data.BricksRoot.Get();
    Engine::Transform* parent = root ? root->transform() : nullptr;
    for (const auto& step : data.Steps)
    {
        if (!CreateExplosionRoots(data, parent, ExplosionsOf(step->MainView.get())))
            return false;
        for (const auto& view : step->ExtraViews)
        {
            if (!CreateExplosionRoots(data, parent, ExplosionsOf(view.get())))
                return false;
        }
        for (const auto& view : step->EndOnHighViews)
        {
            if (!CreateExplosionRoots(data, parent, ExplosionsOf(view.get())))
                return false;
        }
    }
    for (DataModels::ISubBuildInfo* subBuild : data.GetAllSubBuilds(true))
    {
        for (const auto& view : subBuild->StartImageViewInfos())
        {
            if (!CreateExplosionRoots(data, parent, ExplosionsOf(view.get())))
                return false;
        }
    }
    // The index serves only the variant lookup in CreateExplosionRoot. It may go no earlier than
    // this: explodes visited after the reset would get roots without variant geometry.
    _partToScenePart.reset();
    return true;
}

// ---- stage 11: step enhancer managers -----------------------------------------------------------

std::vector<Explode*> TimelineDataBuilder::GetAllArrowExplodes() const
{
    std::vector<Explode*> explodes;
    auto collect = [&](const DataModels::ViewInfo* view)
    {
        for (Explode* explode : ExplosionsOf(view))
        {
            if (explode && VEXO::QUIBLib::Extensions::ExplodeExtension::HasArrows(explode))
                explodes.push_back(explode);
        }
    };
    // The result is grouped by kind of view, not by step: the main views of all steps come first,
    // then all extra views, and so on. An explode shown in two of these views is listed twice.
    const auto& steps = _timelineData->Steps;
    for (const auto& step : steps)
        collect(step->MainView.get());
    for (const auto& step : steps)
        for (const auto& view : step->ExtraViews)
            collect(view.get());
    for (const auto& step : steps)
        for (const auto& view : step->EndOnHighViews)
            collect(view.get());
    for (const auto& step : steps)
        for (const auto& view : step->RealSizeViews)
            collect(view.get());
    return explodes;
}

// Has to follow the explosion stage, because the explosions manager receives the finished
// _explosionRoots. The camera processor comes last since it is given that manager.
void TimelineDataBuilder::InitializeStepEnhancerManagers()
{
    Engine::GameObject* root = _timelineData->BricksRoot.Get();
    Engine::Transform* transform = root ? root->transform() : nullptr;
    _explosionsManager = DT::StepEnhancerFactory::CreateExplosionsManager(transform, _timelineData->Parts(),
                                                                          _explosionRoots, GetAllArrowExplodes());
    _functionArrowsManager = DT::StepEnhancerFactory::CreateFunctionArrowsManager(transform);
    _alignmentLinesManager = DT::StepEnhancerFactory::CreateAlignmentLinesManager(transform);
    _stepCameraProcessor = std::make_shared<DT::StepCameraProcessor>(
        _explosionsManager, _configuration.IsOldVersion, _configuration.CameraProcessorPadding,
        _configuration.HasPreferredFitting);
}

// ---- stage 15: click icons ----------------------------------------------------------------------

bool TimelineDataBuilder::IsMaleClickElement(const SceneBrick& brick) const
{
    return _maleClickElements.count(DesignIdOf(brick)) > 0;
}

bool TimelineDataBuilder::IsFemaleClickElement(const SceneBrick& brick) const
{
    return _femaleCLickElements.count(DesignIdOf(brick)) > 0;
}

std::vector<SceneBrick*> TimelineDataBuilder::TryGetElementPair(const std::vector<SceneBrick*>& elements,
                                                                const SceneBrick* clickElement) const
{
    std::vector<SceneBrick*> partners;
    if (!clickElement)
        return partners;
    // An element of both kinds is treated as male and gets only female partners. One that is not
    // male is taken as female without a test, so callers should ask about click elements only, as
    // TryAddClickElements does.
    const bool male = IsMaleClickElement(*clickElement);
    for (SceneBrick* element : elements)
    {
        // An element never clicks into itself (71073 is of both kinds).
        if (!element || element == clickElement)
            continue;
        // Partners keep the order of the given list, which later decides between two at the same
        // distance from the arrow tip.
        if (male ? IsFemaleClickElement(*element) : IsMaleClickElement(*element))
            partners.push_back(element);
    }
    return partners;
}

std::vector<SceneBrick*> TimelineDataBuilder::GetClickElements(const std::vector<SceneBrick*>* bricks) const
{
    std::vector<SceneBrick*> result;
    if (!bricks)
        return result;
    for (SceneBrick* brick : *bricks)
    {
        if (brick && _clickElements.count(DesignIdOf(*brick)))
            result.push_back(brick);
    }
    return result;
}

// Goes from each exploded part's arrow to the bone it moves, from the bone to the active brick
// that owns it, and from there to the nearest partner of the other kind. It needs the explosions
// manager for the arrow's tip. Connections are appended without looking for existing ones, so a
// second call for the same step adds them again.
void TimelineDataBuilder::TryAddClickElements(KordlStep& step)
{
    if (!step.MainView)
        return;
    for (Explode* explode : ExplosionsOf(step.MainView.get()))
    {
        if (!explode || !VEXO::QUIBLib::Extensions::ExplodeExtension::HasArrows(explode))
            continue;
        for (VEXO::QUIBLib::ExplodedPart* exploded : explode->ExplodedParts)
        {
            if (!exploded || exploded->Arrows.empty() || !exploded->Arrows.front())
                continue;
            // The first arrow alone stands for the exploded part; further arrows of the same part
            // add no connections.
            const VEXO::QUIBLib::Arrow* arrow = exploded->Arrows.front();
            SceneBrick* clickElement = nullptr;
            for (SceneBrick* brick : step.MainView->ActiveBricks())
            {
                // A brick counts as moved when any of its parts contains the arrow's bone. The
                // first such brick in the order of the active bricks is taken.
                const bool moved = std::any_of(brick->Parts.begin(), brick->Parts.end(), [&](const auto* part)
                                               {
                                                   if (!part || !part->PartRef)
                                                       return false;
                                                   const auto& bones = part->PartRef->Bones();
                                                   return std::find(bones.begin(), bones.end(), arrow->Bone) != bones.end();
                                               });
                if (moved)
                {
                    clickElement = brick;
                    break;
                }
            }
            if (!clickElement || !_clickElements.count(DesignIdOf(*clickElement)))
                continue;
            // The click element was found in the main view, but its partners are sought in the
            // current view when the step has one.
            const auto* current = step.CurrentView ? step.CurrentView.get() : step.MainView.get();
            auto partners = TryGetElementPair(current->ActiveBricks(), clickElement);
            if (partners.empty() || !_explosionsManager)
                continue;
            DT::ArrowConfigureRenderer* arrowRenderer = nullptr;
            for (DT::BaseConfigureRenderer* line : _explosionsManager->GetLines(explode))
            {
                // An explode can have several lines, and not each need be an arrow. The cast
                // filters out the other kinds, and the part comparison picks the arrow belonging
                // to this exploded part.
                auto* candidate = dynamic_cast<DT::ArrowConfigureRenderer*>(line);
                if (candidate && candidate->GetExplodedPart() == exploded->Part)
                {
                    arrowRenderer = candidate;
                    break;
                }
            }
            // Without a rendered arrow and its tip there is no point to measure from, so no
            // connection is made and HasClickIcon stays as it was.
            if (!arrowRenderer || !arrowRenderer->headTip)
                continue;
            const Engine::Vector3 tip = arrowRenderer->headTip->position();
            // Distances run from the tip to the origin of each brick's transform. With partners at
            // 4, 1.5 and 1.5 the second one is chosen: the stable sort keeps the earlier of two
            // equals in front.
            std::stable_sort(partners.begin(), partners.end(), [&](const SceneBrick* a, const SceneBrick* b)
                             {
                                 return Engine::Vector3::Distance(tip, a->transform()->position()) <
                                        Engine::Vector3::Distance(tip, b->transform()->position());
                             });
            step.HasClickIcon = true;
            step.ClickConnections.emplace_back(clickElement, partners.front());
        }
    }
}

// Handles only steps whose HasClickIcon is set before this runs. TryAddClickElements never clears
// the flag, so a step can keep its icon and still have no connection.
void TimelineDataBuilder::AddClickIconDataBasedOnBehaviors()
{
    for (const auto& step : _timelineData->Steps)
    {
        if (step->HasClickIcon)
            TryAddClickElements(*step);
    }
}

// Tries every step whatever its flag, so here HasClickIcon results from the connections found
// instead of deciding which steps are searched.
void TimelineDataBuilder::ComputeClickIconSteps()
{
    for (const auto& step : _timelineData->Steps)
        TryAddClickElements(*step);
}

void TimelineDataBuilder::AddClickIconData()
{
    AddClickIconDataBasedOnBehaviors();
}

// ---- stage 16: camera data ----------------------------------------------------------------------

TimelineDataBuilder::CustomCameras TimelineDataBuilder::GetCustomCamerasCollections(
    const Enrichment::EnrichmentDataModel* enrichmentDataModel, const std::vector<std::shared_ptr<KordlStep>>& steps)
{
    CustomCameras result;
    if (!enrichmentDataModel)
        return result;
    for (const auto& path : enrichmentDataModel->Paths)
    {
        if (!path.AdvancedCameraControls)
            continue;
        const auto& controls = *path.AdvancedCameraControls;
        // Searches the cameras of the current story path only, so a guid defined in another path
        // is not found.
        auto findCustomCamera = [&](const std::string& cameraGuid) -> const Enrichment::CustomCamera*
        {
            for (const auto& camera : controls.CustomCameras)
            {
                if (camera.CameraGuid == cameraGuid)
                    return &camera;
            }
            return nullptr;
        };
        for (const auto& advanced : controls.Steps)
        {
            // Guids that match none of the given steps are skipped, so the story data may name
            // steps outside this timeline.
            const auto step = std::find_if(steps.begin(), steps.end(), [&](const auto& s)
                                           { return s && Utils::StepInfoExtensions::MatchesId(*s, advanced.StepGuid); });
            if (step == steps.end())
                continue;
            std::map<std::string, Enrichment::CustomCamera> cameras;
            if (!advanced.CustomCameraGuid.empty())
            {
                // The main view's camera is filed under the step's guid, next to the extra views
                // under theirs; the camera pass finds each by the view's persistent id. A guid
                // without a camera adds nothing.
                if (const auto* camera = findCustomCamera(advanced.CustomCameraGuid))
                    cameras.emplace(advanced.StepGuid, *camera);
            }
            if (advanced.ExtraViews)
            {
                for (const auto& extra : *advanced.ExtraViews)
                {
                    if (extra.CustomCameraGuid.empty())
                        continue;
                    if (const auto* camera = findCustomCamera(extra.CustomCameraGuid))
                        cameras.emplace(extra.ExtraViewGuid, *camera);
                }
            }
            // An existing entry is not replaced or merged. If one path gives a step a main camera
            // and a later path gives it an extra view's, the later set is dropped whole. A path
            // whose cameras were not found adds no entry, so it does not claim the step.
            if (!cameras.empty())
                result.emplace(step->get(), std::move(cameras));
        }
    }
    return result;
}

void TimelineDataBuilder::ComputeCameraData()
{
    if (_stepCameraProcessor)
        ComputeCameraData(*_timelineData, *_stepCameraProcessor, 0, 0);
}

// Computes each step's views first, then evens out distances across the steps, then handles the
// sub-builds' fittings and start images. The later parts read what the first one stored in the
// views, so the order has to stay.
void TimelineDataBuilder::ComputeCameraData(DataModels::TimelineData& timelineData, DT::IStepCameraProcessor& processor,
                                            int viewportWidth, int viewportHeight)
{
    const auto started = std::chrono::steady_clock::now();
    const auto customCameras = GetCustomCamerasCollections(timelineData.EnrichmentData, timelineData.Steps);
    // The pointer returned leads into customCameras, which lives until the end of this method. A
    // view without a persistent id, or without a custom camera, gives null.
    auto cameraOf = [&](const KordlStep& step, const DataModels::ViewInfo& view) -> const Enrichment::CustomCamera*
    {
        const auto forStep = customCameras.find(&step);
        if (forStep == customCameras.end() || !view.PersistentId())
            return nullptr;
        const auto found = forStep->second.find(*view.PersistentId());
        return found == forStep->second.end() ? nullptr : &found->second;
    };
    const int w = viewportWidth;
    const int h = viewportHeight;
    // Minus infinity stands for no main camera data at all; the finite test further down then
    // leaves the distances untouched.
    float maxZoomOut = -std::numeric_limits<float>::infinity();
    for (const auto& stepPtr : timelineData.Steps)
    {
        KordlStep& step = *stepPtr;
        if (!step.MainView)
            continue;
        DataModels::ViewInfo& main = *step.MainView;
        const bool multi = step.ParentSubBuild && step.ParentSubBuild->IsMultiBuild();
        // The padding is changed for single computations below, so the full value is read first
        // and each variant is derived from it.
        const Engine::Vector4 pad = processor.GetPadding();
        const auto* custom = cameraOf(step, main);
        if (multi)
        {
            main.CameraData = processor.Compute(step, main, w, h, false, std::nullopt, custom);
            // For a multi-build only the enlarged view gives up the first padding component. With
            // padding 10, 20, 30, 40 the normal view is computed with all four and the enlarged
            // one with 0, 20, 30, 40.
            processor.UpdatePadding({0.0f, pad.y, pad.z, pad.w});
            main.EnlargedCameraData = processor.Compute(step, main, w, h, false, std::nullopt, custom);
        }
        else
        {
            // Outside multi-builds the last component is dropped for both computations: 10, 20,
            // 30, 40 becomes 10, 20, 30, 0 and stays so for the enlarged view.
            processor.UpdatePadding({pad.x, pad.y, pad.z, 0.0f});
            main.CameraData = processor.Compute(step, main, w, h, false, std::nullopt, custom);
            // Takes its reference depth from the normal camera data, so that must be computed
            // first; if there is none, the processor gets no reference value.
            main.EnlargedCameraData =
                processor.Compute(step, main, w, h, true, main.CameraData ? std::optional<float>(main.CameraData->referenceZ)
                                                                           : std::nullopt,
                                  custom);
        }
        // Has to come before the extra views and the next step's GetPadding, or the component
        // zeroed above would carry over into them.
        processor.ResetPadding();
        if (main.CameraData)
            maxZoomOut = std::max(maxZoomOut, main.CameraData->maxZoomOutDistance);
        auto extra = [&](const std::shared_ptr<DataModels::ViewInfo>& view)
        {
            if (!view)
                return;
            const auto* viewCamera = cameraOf(step, *view);
            view->CameraData = processor.Compute(step, *view, w, h, false, std::nullopt, viewCamera);
            view->EnlargedCameraData = processor.Compute(step, *view, w, h, true, std::nullopt, viewCamera);
            // The loop copies shared pointers, not the data behind them, so the flag is set on the
            // view's own camera data.
            for (const auto& data : {view->CameraData, view->EnlargedCameraData})
            {
                if (data)
                    data->isExtraView = true;
            }
        };
        for (const auto& view : step.ExtraViews)
            extra(view);
        for (const auto& view : step.EndOnHighViews)
            extra(view);
    }
    std::vector<DataModels::BiStep*> steps;
    for (const auto& step : timelineData.Steps)
    {
        steps.push_back(step.get());
        // Every main view gets the largest zoom-out distance found: 12, 20 and 15 all become 20.
        // The maximum is known only after all steps are computed, hence the second loop. Extra
        // views keep their own value.
        if (step->MainView && step->MainView->CameraData && std::isfinite(maxZoomOut))
            step->MainView->CameraData->maxZoomOutDistance = maxZoomOut;
    }
    processor.FixDistances(steps);
    for (DataModels::ISubBuildInfo* subBuild : timelineData.GetAllSubBuilds(true))
    {
        subBuild->SetSubBuildFitting(processor.ConstructCustomFitting(*subBuild));
        // Start image views belong to the sub-build and not to a step, so its last step stands in
        // for the computation. A sub-build without steps still gets its fitting, but no camera
        // data for its start images.
        KordlStep* last = subBuild->LastBiStep();
        if (!last)
            continue;
        for (const auto& view : subBuild->StartImageViewInfos())
        {
            if (view)
                view->CameraData = processor.Compute(*last, *view, 0, 0, false, std::nullopt, nullptr);
        }
    }
    // Comes after the last fitting and camera computation of this run, since all of them go
    // through the processor.
    processor.Cleanup();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    VEXO::ModelSDK::VEXOLogger::LogDebug("ZORVPlatform.BiPlayer", "[{0}]: Process Time {1}",
                                         std::string("StepCameraProcessor"), seconds);
}

}  // namespace ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding
