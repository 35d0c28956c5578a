#pragma once
// Small steps and views for testing step-view agents without a loaded model.

#include <memory>
#include <string>

#include "platform/loading/DataModels/Timeline/StepViews.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZorvTesting
{

/// A view with only a persistent id.
class NamedView final : public ZORVPlatform::DataModels::ViewInfo
{
public:
    explicit NamedView(std::string persistentId) { _persistentId = std::move(persistentId); }
};

/// A step whose main view is "<name>-main", with `extraViews` extra views "<name>-extra<i>".
inline std::shared_ptr<ZORVPlatform::DataModels::CustomBiStep> MakeStep(const std::string& name, int extraViews = 0)
{
    auto step = std::make_shared<ZORVPlatform::DataModels::CustomBiStep>(std::make_shared<NamedView>(name + "-main"));
    step->Name = name;
    for (int i = 0; i < extraViews; ++i)
        step->ExtraViews.push_back(std::make_shared<NamedView>(name + "-extra" + std::to_string(i)));
    return step;
}

}  // namespace ZorvTesting
