/*
 * Gathers authoring findings by walking a building experience several times, once or more per
 * check. Validate runs the end-on-high check, then five list-returning checks, and joins their
 * messages in that order. The checks share no state: they fetch steps, bricks or views through the
 * GetAll helpers, which drop null pointers so that a check can dereference what it gets. The
 * helpers return raw pointers into the model, so the model must stay unchanged while a check runs.
 */
#include "instructions/Flow/KordlValidator.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "engine/core/Format.h"
#include "instructions/Flow/GraphQueries.h"

namespace VEXO::QUIBLib
{
namespace
{
// A missing revision is written as empty text, so it reads the same as one that is present but
// empty.
std::string DesignDetails(const Brick& brick)
{
    return Engine::Format("Id: {0} Revision: {1}", brick.Design.Id, brick.Design.Revision.value_or(""));
}

// A revision counts as final only if it has text without a dot: "12" is final, while "12.1", empty
// and missing are not. The missing test comes first because the others dereference the value.
bool IsNonFinalRevision(const Text& revision)
{
    return !revision || revision->empty() || revision->find('.') != std::string::npos;
}
}  // namespace

std::vector<std::shared_ptr<KordlMessage>> KordlValidator::Validate(const BuildingExperience* buildingExperience) const
{
    // The checks take references, so null has to end here, with one error as the whole result.
    if (!buildingExperience)
        return {std::make_shared<BuildingExperienceIsNullMessage>()};
    Messages messages;
    // This check gives one message or null instead of a list, so it cannot join the table below,
    // whose entries must share one signature.
    if (auto eoah = CheckEoahView(*buildingExperience))
        messages.push_back(std::move(eoah));
    // The order of the table is the order of the messages in the result.
    for (auto* check : {&CheckVisibilityRanges, &CheckAssetsInNonFinalRevisions, &CheckStepsWithInBricksAndSubbuilds,
                        &CheckAssetsWithInvalidSAP, &CheckStepsWithExplosionsWithoutArrows})
    {
        Messages found = check(*buildingExperience);
        messages.insert(messages.end(), found.begin(), found.end());
    }
    return messages;
}

// Keeps the order of the instructions and of their step lists. A step listed twice comes back
// twice.
std::vector<const Step*> KordlValidator::GetAllSteps(const BuildingExperience& experience)
{
    std::vector<const Step*> steps;
    for (const BuildingInstruction* bi : experience.BuildingInstructions)
        if (bi)
            for (const Step* step : bi->ChronologicalSteps)
                if (step)
                    steps.push_back(step);
    return steps;
}

// A brick that two entries refer to is returned twice, so checks built on this list report it
// twice.
std::vector<const Brick*> KordlValidator::GetAllBricks(const BuildingExperience& experience)
{
    std::vector<const Brick*> bricks;
    for (const Step* step : GetAllSteps(experience))
        for (const InBrick* in : step->InBricks)
            if (in && in->Brick)
                bricks.push_back(in->Brick);
    return bricks;
}

std::vector<const View*> KordlValidator::GetAllStepViews(const Step& step)
{
    std::vector<const View*> views;
    if (step.View)
        views.push_back(step.View);
    // Generic because the three lists hold different types, which have a View pointer in common.
    auto add = [&](const auto& holders) {
        for (const auto* holder : holders)
            if (holder && holder->View)
                views.push_back(holder->View);
    };
    add(step.ExtraViews);
    add(step.EndOnHighViews);
    add(step.RealSizeViews);
    return views;
}

// The first step with a non-empty list settles the check; null means that nothing is to be
// reported.
std::shared_ptr<KordlMessage> KordlValidator::CheckEoahView(const BuildingExperience& experience)
{
    for (const Step* step : GetAllSteps(experience))
        if (!step->EndOnHighViews.empty())
            return nullptr;
    return std::make_shared<NoEoahViewMessage>();
}

// Counts across all instructions together, so one name used in two instructions is a duplicate.
// Ranges A, B, A give names {A, B} and counts {2, 1}, hence a single message for A.
KordlValidator::Messages KordlValidator::CheckVisibilityRanges(const BuildingExperience& experience)
{
    // Names in order of first appearance with their counts; a range without a name
    // groups with the other unnamed ones.
    std::vector<Text> names;
    std::vector<size_t> counts;
    // Where each name stands in `names`: a file may hold many ranges.
    struct NameHash
    {
        size_t operator()(std::string_view name) const noexcept { return HashText(name); }
    };
    // The keys are views, not copies, so the names they look at must outlive this map.
    std::unordered_map<std::string_view, size_t, NameHash> placeOf;
    // SIZE_MAX marks a group that has no place yet, here and in the map.
    size_t unnamedPlace = SIZE_MAX;
    for (const BuildingInstruction* bi : experience.BuildingInstructions)
        if (bi)
            for (const VisibilityRange* range : bi->VisibilityRanges)
            {
                if (!range)
                    continue;
                // A reference, so that the assignment below stores the new place in the map or in
                // unnamedPlace. try_emplace leaves the place of a known name untouched.
                size_t& place = range->Name ? placeOf.try_emplace(range->Name->View(), SIZE_MAX).first->second
                                            : unnamedPlace;
                if (place == SIZE_MAX)
                {
                    // Must be read before the push, when the size is still the index the new name
                    // will get.
                    place = names.size();
                    names.push_back(range->Name);
                    counts.push_back(1);
                }
                else
                {
                    ++counts[place];
                }
            }
    Messages messages;
    // An empty name and a missing one are separate groups, though both are reported with empty
    // details.
    for (size_t i = 0; i < names.size(); ++i)
        if (counts[i] > 1)
            messages.push_back(std::make_shared<DuplicateVisibilityRangeNamesMessage>(names[i].value_or("")));
    return messages;
}

KordlValidator::Messages KordlValidator::CheckAssetsInNonFinalRevisions(const BuildingExperience& experience)
{
    Messages messages;
    for (const Brick* brick : GetAllBricks(experience))
        if (IsNonFinalRevision(brick->Design.Revision))
            messages.push_back(std::make_shared<AssetsInNonFinalRevisionsMessage>(DesignDetails(*brick)));
    return messages;
}

KordlValidator::Messages KordlValidator::CheckStepsWithInBricksAndSubbuilds(const BuildingExperience& experience)
{
    Messages messages;
    // One entry in each list is enough; a step with only bricks or only sub-builds passes.
    for (const Step* step : GetAllSteps(experience))
        if (!step->InBricks.empty() && !step->SubBuilds.empty())
            messages.push_back(std::make_shared<StepWithInBricksAndSubbuildsMessage>(step->Name.value_or("")));
    return messages;
}

KordlValidator::Messages KordlValidator::CheckAssetsWithInvalidSAP(const BuildingExperience& experience)
{
    Messages messages;
    for (const Brick* brick : GetAllBricks(experience))
        if (!brick->ItemNos || brick->ItemNos->empty())
            messages.push_back(std::make_shared<ElementWithoutSAPMessage>(DesignDetails(*brick)));
    return messages;
}

KordlValidator::Messages KordlValidator::CheckStepsWithExplosionsWithoutArrows(const BuildingExperience& experience)
{
    Messages messages;
    for (const Step* step : GetAllSteps(experience))
    {
        // A flag instead of a message per explosion: a step with three arrowless explosions in two
        // views is reported once.
        bool missing = false;
        for (const View* view : GetAllStepViews(*step))
            for (const Explode* explode : view->Explosions)
                if (!Extensions::ExplodeExtension::HasArrows(explode))
                    missing = true;
        if (missing)
            messages.push_back(std::make_shared<StepsWithExplosionsWithoutArrowsMessage>(step->Name.value_or("")));
    }
    return messages;
}
}  // namespace VEXO::QUIBLib
