/*
 * Copies the component's fields into global shader values under the same names, so a changed field
 * reaches the shaders at the next SetValues call.
 */
#include "modelsdk/Rendering/Pipeline/GlobalShaderUniforms.h"

#include "engine/scene/graphics/Material.h"

namespace VEXO::ModelSDK
{

void GlobalShaderUniforms::SetValues() const
{
    using Engine::Shader;
    // Rebuilt on each call from the current members. A new float field needs a row here, or its
    // value stays in the component; the string has to match the shader's spelling, including
    // "_PReflectionIntesity" as it stands.
    const std::pair<const char*, float> floats[] = {
        {"_GLinearSpace", _GLinearSpace},
        {"_PRoughness", _PRoughness},
        {"_PMetallic", _PMetallic},
        {"_PLambertPower", _PLambertPower},
        {"_PLVPower", _PLVPower},
        {"_PFresnelPower", _PFresnelPower},
        {"_PReflectionSaturation", _PReflectionSaturation},
        {"_PReflectionIntesity", _PReflectionIntesity},
        {"_PColorOffset", _PColorOffset},
        {"_PColorScale", _PColorScale},
        {"_PColorScaleBlack", _PColorScaleBlack},
        {"_PColorScalePower", _PColorScalePower},
        {"_PLambertOffset", _PLambertOffset},
        {"_PLVOffset", _PLVOffset},
        {"_PF0", _PF0},
        {"_PF90", _PF90},
    };
    for (const auto& [name, value] : floats)
    {
        Shader::SetGlobalFloat(name, value);
    }
    Shader::SetGlobalVector("_OMarkersN", _OMarkersN);
    Shader::SetGlobalVector("_OMarkersT", _OMarkersT);
    Shader::SetGlobalColor("_OpaColorN", _OpaColorN);
    Shader::SetGlobalColor("_OpaColorT", _OpaColorT);
}

}  // namespace VEXO::ModelSDK
