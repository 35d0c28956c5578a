/*
 * Filters a step's bag numbers against the bags already opened and matches loose elements to the
 * bricks placed in a stretch of the play list. Init takes over the shared bag map, loose elements
 * and play list and resets the opened bags; after that MarkBagAsOpened is what changes the state
 * the queries read. GetLooseBricks passes that state on to the stateless BagServiceUtils, so its
 * answer can change as bags are opened. Before Init the two brick queries return empty lists.
 */
#include "platform/directing/PlayLists/BagService.h"

#include <algorithm>
#include <string>

#include "engine/core/Debug.h"
#include "instructions/Queries/BrickQueries.h"
#include "modelsdk/Model/SceneBrick.h"

namespace ZORVPlatform::Directing::Timeline::TimelinePlaying
{

namespace
{
bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}
}  // namespace

void BagService::Init(std::shared_ptr<const BagBrickMap> bagBrickMap,
                      std::shared_ptr<const std::vector<BrickInfo>> looseElements,
                      std::shared_ptr<IInstructionsTimeline> timeline, std::optional<std::vector<int>> openedBags)
{
    _bagBrickMap = std::move(bagBrickMap);
    _looseElements = std::move(looseElements);
    _timeline = std::move(timeline);
    // Replaces the list, so a second Init forgets bags marked since the first one.
    _openedBags = openedBags ? std::move(*openedBags) : std::vector<int>();
}

std::vector<int> BagService::GetBagIndexToShow(const DataModels::BiStep& biStep) const
{
    std::vector<int> bags;
    if (!biStep.Bags)
    {
        return bags;
    }
    for (int bag : *biStep.Bags)
    {
        // With bags {0, 2, 3} on the step and bag 2 opened, the result is {3}.
        if (bag >= 1 && !Contains(_openedBags, bag))
        {
            bags.push_back(bag);
        }
    }
    return bags;
}

std::vector<BrickInfo> BagService::GetBricksForBag(int bagNumber) const
{
    if (_bagBrickMap)
    {
        const auto it = _bagBrickMap->find(bagNumber);
        if (it != _bagBrickMap->end())
        {
            return it->second;
        }
    }
    Engine::Debug::LogWarning("No bricks known for bag " + std::to_string(bagNumber));
    return {};
}

void BagService::MarkBagAsOpened(int bagNumber)
{
    // Marking a bag twice stores it twice; the lookups here only test for presence, so their
    // answers stay the same.
    _openedBags.push_back(bagNumber);
}

std::vector<BrickInfo> BagService::GetLooseBricks(const DataModels::BiStep& biStep) const
{
    // A static empty list lets both branches yield a reference, so the step list is not copied and
    // the reference stays valid.
    static const std::vector<TimelineStepPtr> none;
    return BagServiceUtils::GetLooseBricks(_looseElements.get(), biStep, _timeline ? _timeline->Timeline() : none,
                                           _bagBrickMap.get(), &_openedBags);
}

bool BagServiceUtils::IsSameDesignAndMaterial(const VEXO::QUIBLib::Brick* x, const VEXO::QUIBLib::Brick* y)
{
    // Two null pointers also count as equal here, which lets the next check reject a single null.
    if (x == y)
    {
        return true;
    }
    if (x == nullptr || y == nullptr || x->Design.Id != y->Design.Id)
    {
        return false;
    }
    const bool itemNosX = x->ItemNos && !x->ItemNos->empty();
    const bool itemNosY = y->ItemNos && !y->ItemNos->empty();
    // When both bricks carry item numbers, these alone decide: differing lists mean no match even
    // if the tags agree.
    if (itemNosX && itemNosY)
    {
        return *x->ItemNos == *y->ItemNos;
    }
    return VEXO::ModelSDK::BrickExtensions::UniqueEOPTag(*x) == VEXO::ModelSDK::BrickExtensions::UniqueEOPTag(*y);
}

std::vector<BrickInfo> BagServiceUtils::GetLooseBricks(const std::vector<BrickInfo>* looseElements,
                                                       const DataModels::BiStep& biStep,
                                                       const std::vector<TimelineStepPtr>& timelineSteps,
                                                       const BagBrickMap* bagBrickMap,
                                                       const std::vector<int>* openedBags)
{
    std::vector<BrickInfo> result;
    if (looseElements == nullptr || looseElements->empty())
    {
        return result;
    }
    static const std::vector<int> noBags;
    const std::vector<int>& ownBags = biStep.Bags ? *biStep.Bags : noBags;
    std::vector<int> unopened;
    if (bagBrickMap)
    {
        for (const auto& [bag, bricks] : *bagBrickMap)
        {
            // The step's own bags are left out even when not opened yet; otherwise the search for
            // the end would stop at the step itself and the stretch would be empty.
            if ((openedBags == nullptr || !Contains(*openedBags, bag)) && !Contains(ownBags, bag))
            {
                unopened.push_back(bag);
            }
        }
    }
    const int count = static_cast<int>(timelineSteps.size());
    // Gives null for an empty entry or another kind of step, which the loops below skip.
    const auto biAt = [&](int i) { return dynamic_cast<const DataModels::BiStep*>(timelineSteps[static_cast<std::size_t>(i)].get()); };
    const auto own = std::find_if(timelineSteps.begin(), timelineSteps.end(),
                                  [&](const TimelineStepPtr& step) { return step.get() == &biStep; });
    // A step that is not in the list is treated as standing at position 0.
    const int ownPosition = own == timelineSteps.end() ? 0 : static_cast<int>(own - timelineSteps.begin());
    // The stretch ends before the next opening of an unopened bag; without one it takes the whole
    // rest of the list (its last step included).
    int end = count;
    // If the step at 0 opens bag 1 and the step at 4 opens unopened bag 2, end is 4 and steps 0 to
    // 3 count. Once bag 2 is opened, the search runs past it.
    for (int i = ownPosition; i < count; ++i)
    {
        const auto* step = biAt(i);
        if (step && step->Bags &&
            std::any_of(step->Bags->begin(), step->Bags->end(), [&](int bag) { return Contains(unopened, bag); }))
        {
            end = i;
            break;
        }
    }
    // The stretch starts at the first step in the list that opens one of the same bags, which may
    // lie before the given step. A step without bags leaves the start at 0.
    int start = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto* step = biAt(i);
        if (step && step->Bags &&
            std::any_of(step->Bags->begin(), step->Bags->end(), [&](int bag) { return Contains(ownBags, bag); }))
        {
            start = i;
            break;
        }
    }
    std::vector<const VEXO::QUIBLib::Brick*> candidates;
    for (int i = start; i < end; ++i)
    {
        if (const auto* step = biAt(i))
        {
            for (const auto* sceneBrick : step->Bricks)
            {
                if (sceneBrick != nullptr)
                {
                    // One entry per placed brick, so a design used three times can satisfy three
                    // loose elements.
                    candidates.push_back(sceneBrick->Brick);
                }
            }
        }
    }
    for (const BrickInfo& element : *looseElements)
    {
        const auto match = std::find_if(candidates.begin(), candidates.end(), [&](const VEXO::QUIBLib::Brick* brick)
                                        { return IsSameDesignAndMaterial(brick, element.brick); });
        if (match != candidates.end())
        {
            result.push_back(element);
            // Each brick is used up by its match: two equal loose elements and one fitting brick
            // give one result.
            candidates.erase(match);
        }
    }
    return result;
}

}  // namespace ZORVPlatform::Directing::Timeline::TimelinePlaying
