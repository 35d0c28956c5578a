#include "modelsdk/Rendering/Pipeline/PipelineSettings.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/core/Debug.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Material.h"

namespace VEXO::ModelSDK
{

namespace
{

constexpr std::array<const char*, 6> kCameraTypeNames = {"MainSceneCameraDP", "MainSceneCameraSimple", "EOPCamera",
                                                         "SnapshotCamera",    "SimpleBypassCamera",    "EOPCameraSimple"};
constexpr std::array<const char*, 13> kPassTypeNames = {
    "Opaque",          "AmbientOcclusion", "Transparent",       "Final",   "Tonemapping", "Upscaling",
    "GhostingGeometry", "GhostingTransparent", "GhostingAmbientOcclusion", "GhostingBlend", "Shadows", "Bloom",
    "SilhouetteGeometry"};

template <std::size_t N>
std::string NameOf(const std::array<const char*, N>& names, std::int32_t value)
{
    return value >= 0 && static_cast<std::size_t>(value) < N ? names[static_cast<std::size_t>(value)] : std::to_string(value);
}

// A kind in the asset is its name or its number (a number without a name is kept as it is, so an
// unknown pass fails where the list is built, as an unknown stored value would).
template <class E, std::size_t N>
E KindFromJson(const Engine::Json& value, const std::array<const char*, N>& names)
{
    if (value.is_string())
    {
        const std::string text = value.get<std::string>();
        for (std::size_t i = 0; i < N; ++i)
        {
            if (text == names[i])
            {
                return static_cast<E>(i);
            }
        }
        throw std::invalid_argument("Unknown kind \"" + text + "\" in the pipeline asset");
    }
    return static_cast<E>(value.get<std::int32_t>());
}

std::shared_ptr<Engine::Shader> FindIn(const std::vector<std::shared_ptr<Engine::Shader>>& shaders, const std::string& name)
{
    for (const auto& shader : shaders)
    {
        if (shader != nullptr && shader->name == name)
        {
            return shader;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<Engine::Shader>> ShadersFromJson(const Engine::Json& json, const char* key)
{
    std::vector<std::shared_ptr<Engine::Shader>> shaders;
    if (json.contains(key))
    {
        for (const auto& name : json.at(key))
        {
            const std::string text = name.get<std::string>();
            auto shader = Engine::Shader::Find(text);
            shaders.push_back(shader != nullptr ? shader : Engine::Shader::Register(text));
        }
    }
    return shaders;
}

}  // namespace

std::string ToString(KRPCameraType type) { return NameOf(kCameraTypeNames, static_cast<std::int32_t>(type)); }
std::string ToString(RenderPassType type) { return NameOf(kPassTypeNames, static_cast<std::int32_t>(type)); }

std::int32_t PipelineSettings::GetLayerMaskOverride(RenderPassType type) const
{
    for (const auto& entry : RenderPassSettings)
    {
        if (entry.Type == type)
        {
            return entry.LayerMask;
        }
    }
    return -1;
}

std::shared_ptr<Engine::Shader> PipelineSettings::GetShader(const std::string& name) const
{
    for (const auto& collection : ShaderCollections)
    {
        if (auto shader = FindIn(collection.shaders, name))
        {
            return shader;
        }
    }
    Engine::Debug::LogError("Shader " + name + " could not be found in collections");
    return nullptr;
}

std::shared_ptr<Engine::Shader> PipelineSettings::GetComputeShader(const std::string& name) const
{
    for (const auto& collection : ShaderCollections)
    {
        if (auto shader = FindIn(collection.computeShaders, name))
        {
            return shader;
        }
    }
    Engine::Debug::LogError("Compute shader " + name + " could not be found in collections");
    return nullptr;
}

bool PipelineSettings::IsPowerVR()
{
    if (!isPowerVR)
    {
        std::string device = Engine::SystemInfo::graphicsDeviceName;
        std::transform(device.begin(), device.end(), device.begin(), [](unsigned char c) { return std::tolower(c); });
        isPowerVR = device.find("powervr") != std::string::npos;
    }
    return *isPowerVR;
}

void PipelineSettings::OnValidate() const
{
    if (RenderPassSettings.empty())
    {
        Engine::Debug::LogWarning("[KRP] Render pass masking settings empty!");
    }
    if (RenderPassCameraConfigurations.empty())
    {
        Engine::Debug::LogError("[KRP] Render pass camera configurations empty!");
    }
    for (std::size_t i = 0; i < kCameraTypeNames.size(); ++i)
    {
        const auto type = static_cast<KRPCameraType>(i);
        const bool listed = std::any_of(RenderPassCameraConfigurations.begin(), RenderPassCameraConfigurations.end(),
                                        [type](const ConfigurableRenderPassList& list) { return list.CameraType == type; });
        if (!listed)
        {
            Engine::Debug::LogWarning("[KRP] No render pass camera configuration for camera type " + ToString(type));
        }
    }
}

void PipelineSettings::FromJson(const Engine::Json& json)
{
    UseSRPBatcher = json.value("UseSRPBatcher", UseSRPBatcher);
    DrawSkybox = json.value("DrawSkybox", DrawSkybox);
    RenderOnlyStandardShader = json.value("RenderOnlyStandardShader", RenderOnlyStandardShader);
    AutomaticQualityAdjustments = json.value("AutomaticQualityAdjustments", AutomaticQualityAdjustments);
    ForceUltraQualityInEditor = json.value("ForceUltraQualityInEditor", ForceUltraQualityInEditor);
    if (json.contains("TransparencyRenderingMode"))
    {
        TransparencyRenderingMode = json.at("TransparencyRenderingMode").is_string() &&
                                            json.at("TransparencyRenderingMode").get<std::string>() == "Simple"
                                        ? ::VEXO::ModelSDK::TransparencyRenderingMode::Simple
                                        : ::VEXO::ModelSDK::TransparencyRenderingMode::DepthPeeling;
    }
    GlobalSpecularPower = json.value("GlobalSpecularPower", GlobalSpecularPower);
    if (json.contains("SSAOParameters"))
    {
        const auto& ssao = json.at("SSAOParameters");
        SSAOParameters.Strength = ssao.value("Strength", SSAOParameters.Strength);
        SSAOParameters.Radius = ssao.value("Radius", SSAOParameters.Radius);
        SSAOParameters.Falloff = ssao.value("Falloff", SSAOParameters.Falloff);
        SSAOParameters.Area = ssao.value("Area", SSAOParameters.Area);
        SSAOParameters.BlurFactor = ssao.value("BlurFactor", SSAOParameters.BlurFactor);
        SSAOParameters.DepthFalloff = ssao.value("DepthFalloff", SSAOParameters.DepthFalloff);
    }
    if (json.contains("ShadowParameters"))
    {
        const auto& shadows = json.at("ShadowParameters");
        ShadowParameters.MaxDistance = shadows.value("MaxDistance", ShadowParameters.MaxDistance);
        ShadowParameters.DistanceFade = shadows.value("DistanceFade", ShadowParameters.DistanceFade);
        ShadowParameters.CascadeFade = shadows.value("CascadeFade", ShadowParameters.CascadeFade);
        ShadowParameters.AtlasSize = static_cast<ShadowAtlasSize>(shadows.value("AtlasSize", static_cast<int>(ShadowParameters.AtlasSize)));
        ShadowParameters.Filter = static_cast<ShadowFilter>(shadows.value("Filter", static_cast<int>(ShadowParameters.Filter)));
        ShadowParameters.CascadeCount = shadows.value("CascadeCount", ShadowParameters.CascadeCount);
        ShadowParameters.CascadeRatio1 = shadows.value("CascadeRatio1", ShadowParameters.CascadeRatio1);
        ShadowParameters.CascadeRatio2 = shadows.value("CascadeRatio2", ShadowParameters.CascadeRatio2);
        ShadowParameters.CascadeRatio3 = shadows.value("CascadeRatio3", ShadowParameters.CascadeRatio3);
    }
    if (json.contains("RenderPassSettings"))
    {
        RenderPassSettings.clear();
        for (const auto& entry : json.at("RenderPassSettings"))
        {
            RenderPassMaskingSettings mask;
            mask.Type = KindFromJson<RenderPassType>(entry.at("Type"), kPassTypeNames);
            mask.LayerMask = entry.value("LayerMask", -1);
            RenderPassSettings.push_back(mask);
        }
    }
    if (json.contains("RenderPassCameraConfigurations"))
    {
        RenderPassCameraConfigurations.clear();
        for (const auto& entry : json.at("RenderPassCameraConfigurations"))
        {
            ConfigurableRenderPassList list;
            list.CameraType = KindFromJson<KRPCameraType>(entry.at("CameraType"), kCameraTypeNames);
            if (entry.contains("RenderPasses") && entry.at("RenderPasses").is_array())
            {
                list.RenderPasses.emplace();
                for (const auto& pass : entry.at("RenderPasses"))
                {
                    list.RenderPasses->push_back(KindFromJson<RenderPassType>(pass, kPassTypeNames));
                }
            }
            RenderPassCameraConfigurations.push_back(std::move(list));
        }
    }
    if (json.contains("ShaderCollections"))
    {
        ShaderCollections.clear();
        for (const auto& entry : json.at("ShaderCollections"))
        {
            ShaderCollections.push_back({ShadersFromJson(entry, "shaders"), ShadersFromJson(entry, "computeShaders")});
        }
    }
}

}  // namespace VEXO::ModelSDK
