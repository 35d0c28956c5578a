#pragma once

// Whether the camera turns between two views of a step change, as the transition utility works it
// out; the transitions and the step visualizer read it.

#include <memory>

namespace ZORVPlatform::DataModels
{
class ViewInfo;
}

namespace ZORVPlatform::Directing::Timeline::TimelinePlaying::Transitions
{

struct IsRotatedResult
{
    bool IsRotated = false;
    std::shared_ptr<DataModels::ViewInfo> FromView;
    std::shared_ptr<DataModels::ViewInfo> ToView;
};

}  // namespace ZORVPlatform::Directing::Timeline::TimelinePlaying::Transitions
