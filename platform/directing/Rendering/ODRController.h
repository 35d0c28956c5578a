#pragma once

// On-demand rendering: every frame the step camera either renders anew or repeats its last frame.
// After 30 frames in which nothing that affects the 3D image changed, it switches the camera to
// reuse and tells its listener that the display may drop to a low refresh rate.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"
#include "platform/agents-framework/Services/DataStorage/PlatformAppSettingsController.h"

namespace ZORVPlatform::Rendering
{

/// A snapshot of a transform: world position and rotation, local scale.
struct TransformStore
{
    Engine::Vector3 Position;
    Engine::Quaternion Rotation = Engine::Quaternion::identity;
    Engine::Vector3 Scale{1.0f, 1.0f, 1.0f};

    static TransformStore FromTransform(const Engine::Transform& transform);
    bool HasChanged(const Engine::Transform& transform) const;
};

class ODRController : public Engine::Component
{
public:
    static constexpr int MaxGraceFrames = 30;

    std::string GetTypeName() const override { return "ODRController"; }

    float triggerTime = 5.0f;
    /// True when the whole display may run at a low refresh rate.
    std::function<void(bool)> OnOdrActive;
    /// The last decision: true while the 3D view is rendered anew every frame.
    bool IsODRActive = false;
    bool lastNeeds3DHighRefreshRate = true;
    int graceFrameCounter = 0;
    std::shared_ptr<ZORVPlatform::HighRefreshRateManager> HighRefreshRateManager;
    VEXO::ModelSDK::KRPCamera* Camera = nullptr;

    DataStorage::IOdrSettingProvider* OdrSettingProvider() const { return _provider; }
    void SetOdrSettingProvider(DataStorage::IOdrSettingProvider* provider) { _provider = provider; }
    bool IsODREnabled() const { return _provider == nullptr || !_provider->GetDisableOdr(); }
    void EnableHighRefreshRate3DRendering(bool needs3DHighRefreshRate);
    /// Forgets the camera; the per-frame decision does nothing from then on.
    void Cleanup() { Camera = nullptr; }

    /// The per-frame decision (run from `Update`).
    void Decide();

protected:
    void Update() override { Decide(); }

private:
    DataStorage::IOdrSettingProvider* _provider = nullptr;
    std::optional<TransformStore> _prevCamTransform;
    Engine::Matrix4x4 _prevCamProjectionMatrix = Engine::Matrix4x4::identity;
    std::pair<int, int> _lastResolution{0, 0};
};

}  // namespace ZORVPlatform::Rendering
