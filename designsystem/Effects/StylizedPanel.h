#pragma once
// A rounded rectangle with an optional soft drop shadow, drawn by two child images with the
// panel's own materials. Setters only mark the panel dirty; the shader properties are computed
// at most once per frame (and when the panel is enabled).

#include <memory>
#include <string>

#include "designsystem/Effects/StylizedPanelOptions.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/ui/Graphic.h"

namespace Mosskit::Effects
{

class StylizedPanel : public Engine::Component
{
public:
    StylizedPanel() = default;
    /// A copy keeps the options; its graphics are found again under the copy by name.
    StylizedPanel(const StylizedPanel& other);
    std::string GetTypeName() const override { return "StylizedPanel"; }

    static constexpr const char* GraphicsRootName = "GraphicsRoot";
    static constexpr const char* BaseGraphicName = "BaseGraphic";
    static constexpr const char* ShadowGraphicName = "ShadowGraphic";

    /// The resolved options.
    StylizedPanelOptions options() const { return _options.GetOptions(); }
    /// A copy of the resolved options (nothing is marked dirty).
    StylizedPanelOptions GetCurrentOptions() const { return _options.GetOptions().Copy(); }
    const ConfigurableStylizedPanelOptions& configurableOptions() const { return _options; }

    void EnableShadow(bool enabled);
    void SetPrimaryColor(const Engine::Color& color);
    void SetSecondaryColor(const Engine::Color& color);
    void SetRounding(Foundation::BorderRadius rounding);
    void SetRounding(float rounding);
    void SetPadding(const BorderWidthVector4& padding);
    void SetPadding(float x, float y, float z, float w);
    void SetShadowSize(const ShadowSizeVector4& shadowSize);
    void SetShadowSize(float x, float y, float z, float w);
    void SetOptions(const StylizedPanelMossKitOptions& options);
    void SetOptions(const StylizedPanelOptions& options);

    bool IsDirty() const { return _dirty; }
    /// Computes and writes every shader property now (the per-frame update does it for a dirty panel).
    void SetShaderPropertiesFromTransform();
    /// The graphics root first among the panel's children; inside it the base over the shadow.
    void EnsureGraphicsOrder();

    const std::shared_ptr<Engine::Material>& baseMaterial() const { return _baseMaterial; }
    const std::shared_ptr<Engine::Material>& shadowMaterial() const { return _shadowMaterial; }
    Engine::RectTransform* graphicsRoot() const { return _graphicsRoot.Get(); }
    Engine::Image* baseImage() const { return _baseImage.Get(); }
    /// None while the panel has no shadow.
    Engine::Image* shadowImage() const { return _shadowImage.Get(); }

    /// The rounding drawn: the options' rounding, or the smaller side for the `Round` token (a pill).
    static float EffectiveRounding(float rounding, Engine::Vector2 size);
    /// The secondary colour drawn: a white secondary means the primary with red, green and blue × 0.8.
    static Engine::Color EffectiveSecondaryColor(const StylizedPanelOptions& options);
    /// Whether the options draw a shadow: a non-zero extent, the switch on, an opaque primary.
    static bool HasShadow(const StylizedPanelOptions& options);

protected:
    void Awake() override;
    void Start() override { _dirty = true; }
    void OnEnable() override;
    void Update() override;
    void OnRectTransformDimensionsChange() override { _dirty = true; }
    void OnDestroy() override;

private:
    void ValidateReferences();
    Engine::Image* CreateGraphic(const char* name, const std::shared_ptr<Engine::Material>& material);

    ConfigurableStylizedPanelOptions _options;
    std::shared_ptr<Engine::Material> _baseMaterial;
    std::shared_ptr<Engine::Material> _shadowMaterial;
    Engine::Ref<Engine::RectTransform> _graphicsRoot;
    Engine::Ref<Engine::Image> _baseImage;
    Engine::Ref<Engine::Image> _shadowImage;
    bool _dirty = false;
};

}  // namespace Mosskit::Effects
