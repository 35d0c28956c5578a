/*
 * Resolves a timeline selection to one of a sub-model's prepared instructions, and from there to a
 * timeline context. The flags overloads only unpack SubBuildId and TimelineName and forward to the
 * string overloads, so the matching rules live in one place. Nothing is stored between calls, and
 * a returned pointer shares ownership with the caller's list.
 */
#include "platform/loading/Product/SubModelToBuildingInstructionUtility.h"

#include <stdexcept>

#include "instructions/Flow/BiFlowHelper.h"

namespace ZORVPlatform
{

std::shared_ptr<DataModels::BuildingInstructionInfo> SubModelToBuildingInstructionUtility::GetBuildingInstructionInfo(
    SubModelInfo& subModel, const Infos& infos, const std::string& subBuildId, const std::string& timelineName)
{
    auto* experience = subModel.BuildingExperience();
    // The order matters: BiFlowHelper is built only once both the experience and its Graph are
    // known to be present.
    const bool graph = experience && experience->Graph && VEXO::QUIBLib::BiFlowHelper(experience).HasBIGraph();
    if (!graph)
    {
        // Without a graph the id and name are ignored, and a null first entry is refused just like
        // an empty list.
        if (infos.empty() || !infos.front())
            throw std::invalid_argument("The sub-model " + subModel.VxId + " has no prepared building instruction");
        return infos.front();
    }
    auto root = [](const DataModels::BuildingInstructionInfo& info)
    { return info.BuildingInstruction ? info.BuildingInstruction->RootSubBuild : nullptr; };
    // Two full passes let an id match anywhere win over an earlier name match: for id "7" and name
    // "A", a second entry with id "7" is chosen even if the first is named "A".
    for (const auto& info : infos)
    {
        const auto* subBuild = info ? root(*info) : nullptr;
        if (subBuild && subBuild->PersistentId && *subBuild->PersistentId == subBuildId)
            return info;
    }
    for (const auto& info : infos)
    {
        const auto* subBuild = info ? root(*info) : nullptr;
        if (subBuild && subBuild->Name && *subBuild->Name == timelineName)
            return info;
    }
    return nullptr;
}

std::shared_ptr<DataModels::BuildingInstructionInfo> SubModelToBuildingInstructionUtility::GetBuildingInstructionInfo(
    SubModelInfo& subModel, const Infos& infos, const DataModels::TimelineSelectionFlags& flags)
{
    return GetBuildingInstructionInfo(subModel, infos, flags.SubBuildId, flags.TimelineName);
}

std::shared_ptr<DataModels::ITimelineContext> SubModelToBuildingInstructionUtility::GetRelevantTimelineContext(
    SubModelInfo& subModel, const Infos& infos, const std::string& subBuildId, const std::string& timelineName)
{
    auto info = GetBuildingInstructionInfo(subModel, infos, subBuildId, timelineName);
    if (!info || !info->TimelineContexts || info->TimelineContexts->empty())
        throw std::invalid_argument("No timeline context for '" + timelineName + "' (" + subBuildId + ") of " +
                                    subModel.VxId);
    return info->TimelineContexts->front();
}

std::shared_ptr<DataModels::ITimelineContext> SubModelToBuildingInstructionUtility::GetRelevantTimelineContext(
    SubModelInfo& subModel, const Infos& infos, const DataModels::TimelineSelectionFlags& flags)
{
    return GetRelevantTimelineContext(subModel, infos, flags.SubBuildId, flags.TimelineName);
}

}  // namespace ZORVPlatform
