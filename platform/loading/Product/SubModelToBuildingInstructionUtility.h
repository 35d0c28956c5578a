#pragma once

// Picks, among a sub-model's prepared building instructions, the one a timeline selection asks
// for: without an instruction graph the first; with one the instruction whose root sub-build has
// the selection's persistent id, else its name.

#include <memory>
#include <string>
#include <vector>

#include "platform/loading/DataModels/Timeline/TimelineContext.h"
#include "platform/loading/Product/ProductInfo.h"

namespace ZORVPlatform
{

class SubModelToBuildingInstructionUtility
{
public:
    using Infos = std::vector<std::shared_ptr<DataModels::BuildingInstructionInfo>>;

    // None when the graph names no such instruction; std::invalid_argument for an empty list
    // without a graph.
    static std::shared_ptr<DataModels::BuildingInstructionInfo> GetBuildingInstructionInfo(
        SubModelInfo& subModel, const Infos& buildingInstructionInfos, const std::string& subBuildId,
        const std::string& timelineName);
    static std::shared_ptr<DataModels::BuildingInstructionInfo> GetBuildingInstructionInfo(
        SubModelInfo& subModel, const Infos& buildingInstructionInfos, const DataModels::TimelineSelectionFlags& flags);

    // The first context of the chosen instruction; std::invalid_argument when there is no such
    // instruction or it has no context.
    static std::shared_ptr<DataModels::ITimelineContext> GetRelevantTimelineContext(
        SubModelInfo& subModel, const Infos& buildingInstructionInfos, const std::string& subBuildId,
        const std::string& timelineName);
    static std::shared_ptr<DataModels::ITimelineContext> GetRelevantTimelineContext(
        SubModelInfo& subModel, const Infos& buildingInstructionInfos, const DataModels::TimelineSelectionFlags& flags);
};

}  // namespace ZORVPlatform
