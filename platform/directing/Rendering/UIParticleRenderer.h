#pragma once

// Shows a particle system inside the user interface: its own camera renders the particles' layer
// into a render texture of the target raw image's screen size, and the image shows that texture.
// The particle system itself is a state machine; this only routes its picture.

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/media/ParticleSystem.h"
#include "engine/scene/ui/Graphic.h"

namespace ZORVPlatform::Rendering
{

class UIParticleRenderer : public Engine::Component
{
public:
    static constexpr const char* ParticleLayerName = "UIParticleLayer";

    std::string GetTypeName() const override { return "UIParticleRenderer"; }

    /// Components of other objects, which may be destroyed first: held by checked handles.
    Engine::Ref<Engine::RawImage> TargetRawImage;
    Engine::Ref<Engine::Camera> RenderCamera;

    const std::shared_ptr<Engine::RenderTexture>& Texture() const { return _renderTexture; }
    /// Makes or resizes the texture to the image's screen rectangle (whole pixels).
    void Refresh();

protected:
    void Start() override;
    void Update() override { Refresh(); }
    void OnEnable() override { Refresh(); }
    void OnDisable() override { Release(); }
    void OnDestroy() override { Release(); }
    /// A copy made with its image and camera uses the copies of them, and makes a texture of its
    /// own (the original's stays the original's).
    void OnCloned(const Engine::CloneMap& map) override
    {
        map.Remap(TargetRawImage);
        map.Remap(RenderCamera);
        _renderTexture.reset();
    }

private:
    void Release();
    Engine::ParticleSystem* _particleSystem = nullptr;
    std::shared_ptr<Engine::RenderTexture> _renderTexture;
};

}  // namespace ZORVPlatform::Rendering
