#pragma once

// Which numbered bags a step asks the user to open, which are open already, what a bag holds and
// which loose elements (those outside the numbered bags) belong to the stretch of building a bag
// opening starts. One service per opened play list.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "modelsdk/Model/BrickInfo.h"
#include "platform/directing/PlayLists/InstructionsTimeline.h"

namespace ZORVPlatform::Directing::Timeline::TimelinePlaying
{

using BrickInfo = VEXO::ModelSDK::Model::BrickInfo;
using BagBrickMap = std::map<int, std::vector<BrickInfo>>;

class IBagService
{
public:
    virtual ~IBagService() = default;
    /// Absent opened bags start from none opened.
    /* 1 */ virtual void Init(std::shared_ptr<const BagBrickMap> bagBrickMap,
                              std::shared_ptr<const std::vector<BrickInfo>> looseElements,
                              std::shared_ptr<IInstructionsTimeline> timeline,
                              std::optional<std::vector<int>> openedBags) = 0;
    /// The step's bag numbers of 1 or more not opened yet, in the step's order, as they stand now.
    /* 2 */ virtual std::vector<int> GetBagIndexToShow(const DataModels::BiStep& biStep) const = 0;
    /// The bricks of a bag; an empty list (with a warning) for a number the map does not hold.
    /* 3 */ virtual std::vector<BrickInfo> GetBricksForBag(int bagNumber) const = 0;
    /* 4 */ virtual void MarkBagAsOpened(int bagNumber) = 0;
    /* 5 */ virtual std::vector<BrickInfo> GetLooseBricks(const DataModels::BiStep& biStep) const = 0;
};

class BagService final : public IBagService
{
public:
    void Init(std::shared_ptr<const BagBrickMap> bagBrickMap, std::shared_ptr<const std::vector<BrickInfo>> looseElements,
              std::shared_ptr<IInstructionsTimeline> timeline, std::optional<std::vector<int>> openedBags) override;
    std::vector<int> GetBagIndexToShow(const DataModels::BiStep& biStep) const override;
    std::vector<BrickInfo> GetBricksForBag(int bagNumber) const override;
    void MarkBagAsOpened(int bagNumber) override;
    std::vector<BrickInfo> GetLooseBricks(const DataModels::BiStep& biStep) const override;

    const std::vector<int>& OpenedBags() const { return _openedBags; }

private:
    std::shared_ptr<const BagBrickMap> _bagBrickMap;
    std::shared_ptr<const std::vector<BrickInfo>> _looseElements;
    std::vector<int> _openedBags;
    std::shared_ptr<IInstructionsTimeline> _timeline;
};

struct BagServiceUtils
{
    /// The loose elements needed from the bag opening at the step up to the next opening of a bag
    /// not opened yet (up to the end of the list when none follows), each matched to one brick of
    /// that stretch, in the order of the loose elements.
    static std::vector<BrickInfo> GetLooseBricks(const std::vector<BrickInfo>* looseElements,
                                                 const DataModels::BiStep& biStep,
                                                 const std::vector<TimelineStepPtr>& timelineSteps,
                                                 const BagBrickMap* bagBrickMap, const std::vector<int>* openedBags);
    /// Same object, else same design and either equal non-empty item numbers or equal element tags.
    static bool IsSameDesignAndMaterial(const VEXO::QUIBLib::Brick* x, const VEXO::QUIBLib::Brick* y);
};

}  // namespace ZORVPlatform::Directing::Timeline::TimelinePlaying
