#pragma once

#include "engine/math/Vector4.h"
#include "engine/scene/Component.h"
#include "engine/scene/graphics/Color.h"

namespace VEXO::ModelSDK
{

/// Pushes the global brick-shading constants to every shader when it starts and every frame.
class GlobalShaderUniforms : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "GlobalShaderUniforms"; }

    float _GLinearSpace = 1.0f;
    float _PRoughness = 0.008f;
    float _PMetallic = 0.0f;
    float _PLambertPower = 1.5f;
    float _PLVPower = 5.0f;
    float _PFresnelPower = 5.0f;
    float _PReflectionSaturation = 1.0f;
    float _PReflectionIntesity = 0.5f;
    float _PColorOffset = 0.0f;
    float _PColorScale = 1.1f;
    float _PColorScaleBlack = 1.87f;
    float _PColorScalePower = 5.0f;
    float _PLambertOffset = 0.2f;
    float _PLVOffset = 0.0f;
    float _PF0 = 0.1f;
    float _PF90 = 0.5f;
    Engine::Vector4 _OMarkersN{0.85f, 0.97f, 1.0f, 1.1f};
    Engine::Vector4 _OMarkersT{0.3f, 0.45f, 0.5f, 0.6f};
    Engine::Color _OpaColorN{0.2196078f, 0.8509804f, 0.8157628f, 0.2f};
    Engine::Color _OpaColorT{0.534321f, 0.03900001f, 0.78f, 0.3f};

    /// Floats first, then the two vectors, then the two colours.
    void SetValues() const;

protected:
    void Start() override { SetValues(); }
    void Update() override { SetValues(); }
};

}  // namespace VEXO::ModelSDK
