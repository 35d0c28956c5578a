/*
 * Answers which multi-build copy a step belongs to and manages a brick step's callouts. Attached
 * experience data is asked first; the step types differ in what they do when it is absent or gives
 * no answer.
 */
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

#include "platform/loading/DataModels/Timeline/SubBuilds.h"

namespace ZORVPlatform::DataModels
{

namespace
{
// Makes a fresh snapshot on each call, so changing the result does not alter the sub-build. The
// cast is needed because MultiBuildParent is a non-const pointer.
std::shared_ptr<MultiBuildStepData> DataOf(const ISubBuildInfo* multiBuild)
{
    if (multiBuild == nullptr)
    {
        return nullptr;
    }
    auto data = std::make_shared<MultiBuildStepData>();
    data->MultiBuildParent = const_cast<ISubBuildInfo*>(multiBuild);
    data->Multiplier = multiBuild->Multiplier();
    data->MultiBuildIndex = multiBuild->MultibuildIndex();
    return data;
}
}  // namespace

ISubBuildInfo* TimelineStep::FindParentMultiBuild() const
{
    return ExperienceData ? ExperienceData->FindParentMultiBuild() : nullptr;
}

std::shared_ptr<MultiBuildStepData> TimelineStep::GetMultiBuildData() const
{
    return ExperienceData ? ExperienceData->GetMultiBuildData() : nullptr;
}

std::shared_ptr<MultiBuildStepData> BiStep::GetMultiBuildData() const
{
    if (ExperienceData)
    {
        return ExperienceData->GetMultiBuildData();
    }
    // Reached only without experience data, where the base FindParentMultiBuild gives null; a copy
    // is reported only if a subclass overrides it.
    return DataOf(FindParentMultiBuild());
}

bool BiStep::HasFmp() const
{
    return HasCustomization() || HasAlignmentValidation || HasAdvCalloutsData() || HasRightVsWrong;
}

const AdvCalloutsStep* BiStep::AdvancedCallouts() const
{
    // Points into MiscData, so it is valid only until the callouts are replaced.
    return MiscData && MiscData->advCallouts ? &*MiscData->advCallouts : nullptr;
}

void BiStep::SetAdvancedCallouts(std::optional<AdvCalloutsStep> value)
{
    if (!MiscData)
    {
        MiscData = std::make_shared<MiscDataStep>();
    }
    MiscData->advCallouts = std::move(value);
}

std::shared_ptr<MultiBuildStepData> MultiBuildOverviewStep::GetMultiBuildData() const
{
    // Unlike in BiStep, a null answer from the experience data also falls through to the step's
    // own multi-build.
    if (auto data = TimelineStep::GetMultiBuildData())
    {
        return data;
    }
    return DataOf(MultiBuild);
}

}  // namespace ZORVPlatform::DataModels
