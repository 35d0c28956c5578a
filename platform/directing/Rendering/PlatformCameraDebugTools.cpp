/*
 * Shows how a step camera frames its subject, with one coloured box per fitting type and a
 * material that marks the padding areas. SetCameraData keeps a copy of the step's data and
 * rebuilds the boxes from it; SetupPaddingVisualizationData later turns the same copy into
 * viewport rectangles for the material. Awake has to run first, since it supplies the box template
 * and the material that both paths need. The boxes are tracked in a map by type, and OnDestroy
 * removes them.
 */
#include "platform/directing/Rendering/PlatformCameraDebugTools.h"

#include <algorithm>

#include "engine/scene/Resources.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "platform/directing/Rendering/FittingController.h"
#include "platform/directing/Rendering/PlatformShaders.h"
#include "platform/directing/Rendering/SceneTemplates.h"
#include "platform/loading/Quality/QualityManager.h"

namespace ZORVPlatform::Rendering
{
using Directing::Timeline::Fitting;

void PlatformCameraDebugTools::Awake()
{
    // Values that are already assigned are kept; the defaults are made only for those that are
    // null.
    if (_debugVisualizationMaterial == nullptr)
        _debugVisualizationMaterial = PlatformShaders::MakeMaterial(AreaShaderName);
    if (_fittingControllerTemplet == nullptr)
        _fittingControllerTemplet = Engine::Resources::LoadTemplate(SceneTemplates::FittingBox);
    OnValuesEdited();
}

void PlatformCameraDebugTools::OnValuesEdited()
{
    // Passing the fields back through their own setters carries a directly edited value over to
    // the camera and the existing boxes.
    SetPaddingVisualizationEnabled(PaddingVisualizationEnabled);
    SetFittingVisualizationEnabled(FittingVisualizationEnabled);
}

void PlatformCameraDebugTools::SetPaddingVisualizationEnabled(bool enabled)
{
    PaddingVisualizationEnabled = enabled;
    if (auto* krp = gameObject()->GetComponent<VEXO::ModelSDK::KRPCamera>())
        krp->IsDebugVisualizationEnabled = enabled;
}

void PlatformCameraDebugTools::SetFittingVisualizationEnabled(bool enabled)
{
    FittingVisualizationEnabled = enabled;
    for (const auto& [type, box] : _fittings)
        if (Engine::GameObject* object = box.Get())
            object->SetActive(enabled && (static_cast<int>(type) & FittingTypeVisualizationFilter) != 0);
}

void PlatformCameraDebugTools::SetCameraData(const Directing::Timeline::StepCameraData& data)
{
    // The copy lets the padding be worked out later, without the caller's object. The fittings
    // inside it are still shared through their pointers.
    _cameraData = std::make_shared<Directing::Timeline::StepCameraData>(data);
    SetFitting(FittingType::Visible, data.visibleFitting);
    SetFitting(FittingType::Custom, data.customFitting);
    SetFitting(FittingType::InBricks, data.inbricksFitting);
    SetFitting(FittingType::Range, data.rangeFitting);
    SetFitting(FittingType::SubBuilds, data.subbuildFitting);
    SetFitting(FittingType::Actual, data.actualFitting);
}

void PlatformCameraDebugTools::SetFitting(FittingType type, const std::shared_ptr<Fitting>& fitting)
{
    // The old box goes before the null check, so passing a null fitting clears that type instead
    // of leaving a box from the previous step.
    if (auto it = _fittings.find(type); it != _fittings.end())
    {
        if (Engine::GameObject* old = it->second.Get())
            Engine::Destroy(old);
        _fittings.erase(it);
    }
    if (fitting == nullptr || _fittingControllerTemplet == nullptr)
        return;
    Engine::GameObject* box = Engine::Instantiate(_fittingControllerTemplet);
    if (auto* controller = box->GetComponent<FittingController>())
        controller->SetFitting(*fitting, GetColorForFittingType(type));
    box->SetActive(FittingVisualizationEnabled);
    _fittings[type] = Engine::Ref<Engine::GameObject>(box);
}

Engine::GameObject* PlatformCameraDebugTools::FittingBox(FittingType type) const
{
    auto it = _fittings.find(type);
    return it != _fittings.end() ? it->second.Get() : nullptr;
}

Engine::Color PlatformCameraDebugTools::GetColorForFittingType(FittingType type) const
{
    // The first entry for a type wins, and a type without an entry gets the default colour.
    for (const FittingDebugColorEntry& entry : _debugColors)
        if (entry.FittingType == type)
            return entry.Color;
    return _defaultFittingColor;
}

void PlatformCameraDebugTools::SetupPaddingVisualizationData()
{
    // Before SetCameraData has supplied an actual fitting, the material keeps its earlier values.
    if (_cameraData == nullptr || _cameraData->actualFitting == nullptr || _debugVisualizationMaterial == nullptr)
        return;
    std::pair<int, int> size{1920, 1080};
    if (auto quality = QualityManager::Instance())
        size = quality->GetBaseScreenSize();
    // The lower limit of 1 keeps the divisions below from dividing by zero.
    const float w = static_cast<float>(std::max(1, size.first));
    const float h = static_cast<float>(std::max(1, size.second));
    Engine::Material& m = *_debugVisualizationMaterial;
    m.SetColor("_Color1", paddingColor1);
    m.SetColor("_Color2", paddingColor2);
    m.SetColor("_Color3", paddingColor3);
    Engine::Vector4 rect1{0.0f, 0.0f, 0.0f, 0.0f};
    if (auto* camera = gameObject()->GetComponent<Engine::Camera>())
    {
        const Engine::Vector3 a = camera->WorldToViewportPoint(_cameraData->actualFitting->min);
        const Engine::Vector3 b = camera->WorldToViewportPoint(_cameraData->actualFitting->max);
        // Projection can swap the order of the two corners on either axis, so the smaller and
        // larger values are picked per axis to keep the rectangle as left, bottom, right, top.
        rect1 = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    m.SetVector("_Rect1", rect1);
    const Engine::Vector4 p = _cameraData->padding;  // left, bottom, right, top
    // Pixel padding becomes viewport fractions, with right and top measured from the far edge. At
    // a width of 1920, a left padding of 192 gives 0.1 and a right padding of 96 gives 0.95.
    const Engine::Vector4 rect2{p.x / w, p.y / h, (w - p.z) / w, (h - p.w) / h};
    m.SetVector("_Rect2", rect2);
    const Engine::Vector4 e = _cameraData->paddingExtra;
    // The extra padding moves each edge further inward from the second rectangle: with 96 extra on
    // both sides, 0.1 and 0.95 become 0.15 and 0.9.
    m.SetVector("_Rect3", {rect2.x + e.x / w, rect2.y + e.y / h, rect2.z - e.z / w, rect2.w - e.w / h});
}

void PlatformCameraDebugTools::OnDestroy()
{
    // The boxes are instantiated without a parent being given, so they are destroyed here
    // explicitly.
    for (const auto& [type, box] : _fittings)
        if (Engine::GameObject* object = box.Get())
            Engine::Destroy(object);
    _fittings.clear();
    _debugVisualizationMaterial.reset();
}

}  // namespace ZORVPlatform::Rendering
