#pragma once
// The alignment-validation overlay of a view, as the 3D step view creates and drives it.

#include <memory>
#include <vector>

#include "engine/math/Vector3.h"
#include "platform/agents-framework/PAC/IControl.h"

namespace Engine
{
class Camera;
}

namespace VEXO::ModelSDK::Model
{
class SceneBrick;
}

namespace ZORVPlatform::DataModels
{
class ViewInfo;
}

namespace ZORVPlatform::Agents::AlignmentValidation
{

struct CreateAlignmentValidationOptions
{
    /// The camera the overlay positions itself by.
    Engine::Camera* Camera = nullptr;
};

class IAlignmentValidationControl : public virtual PAC::IControl
{
public:
    ~IAlignmentValidationControl() override = default;
    virtual void Show(std::shared_ptr<DataModels::ViewInfo> view,
                      const std::vector<VEXO::ModelSDK::Model::SceneBrick*>& bricksAlreadyIntroduced) = 0;
    virtual void Hide() = 0;
    /// The world position below the overlay's icons, where the step view puts its attention icons.
    virtual Engine::Vector3 GetAlignmentValidationBottomIconsPosition() = 0;
};

}  // namespace ZORVPlatform::Agents::AlignmentValidation
