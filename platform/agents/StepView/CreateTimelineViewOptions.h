#pragma once

#include <memory>

#include "platform/agents/StepView/TimelineViewParts.h"

namespace ZORVPlatform::Agents::AbstractTimelineView
{

/// The create request's options of a step view: what the experience hands it.
struct CreateTimelineViewOptions
{
    std::shared_ptr<TimelineOptions> Options;
};

}  // namespace ZORVPlatform::Agents::AbstractTimelineView
