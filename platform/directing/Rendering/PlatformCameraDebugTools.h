#pragma once

// A development component on a step camera's object: it draws the camera data's fittings as boxes
// (one `FittingController` per fitting type, from a template) and prepares the padding overlay
// material ("Hidden/KRP/StepCameraArea"): the framed box, the padding and the extra padding as
// rectangles in viewport space.

#include <map>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Color.h"
#include "platform/loading/DataModels/Timeline/StepCameraData.h"

namespace Engine
{
class Material;
}

namespace ZORVPlatform::Rendering
{

class PlatformCameraDebugTools : public Engine::Component
{
public:
    using FittingType = Directing::Timeline::FittingType;
    struct FittingDebugColorEntry
    {
        Directing::Timeline::FittingType FittingType = Directing::Timeline::FittingType::Actual;
        Engine::Color Color;
    };
    static constexpr const char* AreaShaderName = "Hidden/KRP/StepCameraArea";

    std::string GetTypeName() const override { return "PlatformCameraDebugTools"; }

    /// The template with a `FittingController` (set on the scene object; "Rendering/FittingBox" by default).
    const Engine::GameObject* _fittingControllerTemplet = nullptr;
    std::vector<FittingDebugColorEntry> _debugColors;
    Engine::Color paddingColor1{1.0f, 0.0f, 0.0f, 1.0f};
    Engine::Color paddingColor2{0.0f, 0.0f, 1.0f, 1.0f};
    Engine::Color paddingColor3{0.0f, 1.0f, 1.0f, 1.0f};
    bool FittingVisualizationEnabled = false;
    bool PaddingVisualizationEnabled = false;
    /// A mask of `FittingType` bits.
    int FittingTypeVisualizationFilter = static_cast<int>(FittingType::Actual);

    /// Switches the `KRPCamera`'s debug visualization on the same object (nothing without one).
    void SetPaddingVisualizationEnabled(bool enabled);
    /// A drawn box is active exactly when this is on and its type passes the filter.
    void SetFittingVisualizationEnabled(bool enabled);
    /// Keeps the data and draws its six fittings.
    void SetCameraData(const Directing::Timeline::StepCameraData& data);
    /// Replaces the box of type `type`; none removes it. A new box is active when fittings are shown.
    void SetFitting(FittingType type, const std::shared_ptr<Directing::Timeline::Fitting>& fitting);
    Engine::Color GetColorForFittingType(FittingType type) const;
    /// "_Color1".."_Color3" and "_Rect1".."_Rect3" (x min, y min, x max, y max in viewport space):
    /// the framed box through the object's camera, the padding, the padding less its extra.
    void SetupPaddingVisualizationData();
    std::shared_ptr<Engine::Material> GetDebugVisualizationMaterial() const { return _debugVisualizationMaterial; }
    /// The box drawn for a type, or null.
    Engine::GameObject* FittingBox(FittingType type) const;

    /// Re-applies both switches (what an edit of the values in an editor does).
    void OnValuesEdited();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Engine::Color _defaultFittingColor{1.0f, 0.0f, 1.0f, 1.0f};
    std::map<FittingType, Engine::Ref<Engine::GameObject>> _fittings;
    std::shared_ptr<Engine::Material> _debugVisualizationMaterial;
    std::shared_ptr<Directing::Timeline::StepCameraData> _cameraData;
};

}  // namespace ZORVPlatform::Rendering
