/*
 * Reads the pipeline asset from JSON into the settings and answers lookups of layer masks and
 * shaders from them. FromJson goes through small typed readers that keep the current value when a
 * key is absent and throw an error naming the field when a value has the wrong type or range.
 * Lists in the asset replace the current ones, while single values and parameter groups are merged
 * field by field. OnValidate only logs gaps in the result. The name tables serve both directions,
 * from JSON to enum and from enum to text, so their order is part of the asset format.
 */
#include "modelsdk/Rendering/Pipeline/PipelineSettings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "engine/core/Debug.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Material.h"

namespace VEXO::ModelSDK
{

namespace
{

// A name's index is its enum value, because KindFromJson casts the index. New names must go in at
// the position of their enumerator; the length also sets how many camera types OnValidate checks.
constexpr std::array<const char*, 6> kCameraTypeNames = {"MainSceneCameraDP", "MainSceneCameraSimple", "EOPCamera",
                                                         "SnapshotCamera",    "SimpleBypassCamera",    "EOPCameraSimple"};
constexpr std::array<const char*, 2> kTransparencyModeNames = {"Simple", "DepthPeeling"};
// Indexed by the enum value in the same way: "Transparent" is 2 and "Shadows" is 10.
constexpr std::array<const char*, 13> kPassTypeNames = {
    "Opaque",          "AmbientOcclusion", "Transparent",       "Final",   "Tonemapping", "Upscaling",
    "GhostingGeometry", "GhostingTransparent", "GhostingAmbientOcclusion", "GhostingBlend", "Shadows", "Bloom",
    "SilhouetteGeometry"};

// Gives the name at the index, or the number as text when it has none. With the 13 pass names, 10
// gives "Shadows" and 13 gives "13", so messages stay readable for unknown values.
template <std::size_t N>
std::string NameOf(const std::array<const char*, N>& names, std::int32_t value)
{
    return value >= 0 && static_cast<std::size_t>(value) < N ? names[static_cast<std::size_t>(value)] : std::to_string(value);
}

// A kind in the asset is its name or its number (a number without a name is kept as it is, so an
// unknown pass fails where the list is built, as an unknown stored value would). Anything else
// (true, a fraction, a number past 32 bits) is refused naming `field`.
template <class E, std::size_t N>
E KindFromJson(const Engine::Json& value, const std::array<const char*, N>& names, const char* field)
{
    if (value.is_string())
    {
        const std::string text = value.get<std::string>();
        for (std::size_t i = 0; i < N; ++i)
        {
            // The match is exact and case-sensitive, so "opaque" does not find "Opaque" and ends
            // in the error below.
            if (text == names[i])
            {
                return static_cast<E>(i);
            }
        }
        throw std::invalid_argument("Unknown kind \"" + text + "\" in the pipeline asset");
    }
    // Unsigned values are compared as unsigned first: reading a huge one as a signed 64-bit number
    // could turn it negative and let it pass the range check. A number written with a fraction,
    // even 1.0, is stored as floating point and is refused.
    const bool whole = value.is_number_unsigned()
                           ? value.get<std::uint64_t>() <=
                                 static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                           : value.is_number_integer() &&
                                 value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                 value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (!whole)
    {
        throw std::invalid_argument("\"" + std::string(field) +
                                    "\" of the pipeline asset must be a name or a whole number of 32 bits");
    }
    // The number is not checked against the names, so 40 is returned as kind 40. Callers that need
    // a known value use EnumValueOf.
    return static_cast<E>(value.get<std::int32_t>());
}

// The value under `key` of `object`, or `current` when there is none. A value of another type,
// or a whole number outside `T`, is refused with the field's name (`where` names the object).
template <class T>
T ValueOf(const Engine::Json& object, const char* key, T current, const std::string& where = {})
{
    const auto found = object.find(key);
    // Only a missing key keeps the current value. A key that is present with null goes on to the
    // type checks and is refused.
    if (found == object.end())
    {
        return current;
    }
    const Engine::Json& value = *found;
    // Gives, for example, "SSAOParameters.Radius" in quotes; with an empty `where` it is the key
    // alone.
    const std::string field =
        "\"" + (where.empty() ? std::string() : where + ".") + key + "\" of the pipeline asset";
    if constexpr (std::is_same_v<T, bool>)
    {
        // The numbers 0 and 1 are not taken as booleans.
        if (!value.is_boolean())
        {
            throw std::invalid_argument(field + " must be true or false");
        }
        return value.get<bool>();
    }
    else if constexpr (std::is_integral_v<T>)
    {
        // Same split as in KindFromJson, with the limits of T. For a signed 32-bit T, 2147483647
        // fits and 2147483648 is refused instead of wrapping.
        const bool fits =
            value.is_number_unsigned()
                ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                : value.is_number_integer() && value.get<std::int64_t>() >= std::numeric_limits<T>::min() &&
                      value.get<std::int64_t>() <= std::numeric_limits<T>::max();
        if (!fits)
        {
            throw std::invalid_argument(field + " must be a whole number of " +
                                        std::to_string(sizeof(T) * 8) + " bits");
        }
        return static_cast<T>(value.get<std::int64_t>());
    }
    else
    {
        // Whole numbers are accepted for floating-point fields, so both 2 and 2.0 work.
        if (!value.is_number())
        {
            throw std::invalid_argument(field + " must be a number");
        }
        return value.get<T>();
    }
}

// An enumeration's value given as its number: one of `allowed`, or refused.
template <class E, std::size_t N>
E EnumValueOf(const Engine::Json& object, const char* key, E current, const std::string& where,
              const std::array<std::int32_t, N>& allowed)
{
    // When the key is missing this is the current value, and it has to pass the list check as
    // well.
    const std::int32_t value = ValueOf<std::int32_t>(object, key, static_cast<std::int32_t>(current), where);
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end())
    {
        std::string list;
        for (std::int32_t a : allowed)
        {
            // Joins the permitted values for the message, such as "256, 512, 1024, 2048, 4096".
            list += (list.empty() ? "" : ", ") + std::to_string(a);
        }
        throw std::invalid_argument("\"" + (where.empty() ? std::string() : where + ".") + key +
                                    "\" of the pipeline asset is " + std::to_string(value) + ", not one of " +
                                    list);
    }
    return static_cast<E>(value);
}

// A layer mask: a whole number of 32 bits, signed (-1 for all layers) or written unsigned.
std::int32_t LayerMaskOf(const Engine::Json& object, const char* key, std::int32_t current,
                         const std::string& where)
{
    const auto found = object.find(key);
    // Takes masks with the top bit set in unsigned form: 4294967295 becomes 0xFFFFFFFF and then
    // -1, all layers. Negative numbers and anything above 32 bits go on to ValueOf, which accepts
    // the first if they fit and refuses the second.
    if (found != object.end() && found->is_number_unsigned() &&
        found->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(found->get<std::uint64_t>()));
    }
    return ValueOf<std::int32_t>(object, key, current, where);
}

// Returns the first shader with this name, skipping null entries, or null when there is none.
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

// A missing key gives an empty list. Otherwise the order of the asset is kept, and an entry that
// is not a string makes the read throw.
std::vector<std::shared_ptr<Engine::Shader>> ShadersFromJson(const Engine::Json& json, const char* key)
{
    std::vector<std::shared_ptr<Engine::Shader>> shaders;
    if (json.contains(key))
    {
        for (const auto& name : json.at(key))
        {
            const std::string text = name.get<std::string>();
            auto shader = Engine::Shader::Find(text);
            // A name the engine does not know yet is registered, so that the lookups by name can
            // find it later.
            shaders.push_back(shader != nullptr ? shader : Engine::Shader::Register(text));
        }
    }
    return shaders;
}

}  // namespace

std::string ToString(KRPCameraType type) { return NameOf(kCameraTypeNames, static_cast<std::int32_t>(type)); }
std::string ToString(RenderPassType type) { return NameOf(kPassTypeNames, static_cast<std::int32_t>(type)); }

// The first entry for a type wins, so a later duplicate has no effect. A stored mask of 0 is
// returned as it is and means no layers, unlike the -1 for a type without an entry.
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

// Searches the collections in asset order, so the earlier one wins when two hold the same name. A
// miss is logged and gives null, which the caller must handle.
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

// Searches the compute lists alone; a shader of the same name in the ordinary list is not found
// here.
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
    // The device name is examined on the first call and the answer is kept for later ones.
    if (!isPowerVR)
    {
        std::string device = Engine::SystemInfo::graphicsDeviceName;
        // The name is lowered so that the search ignores case. The unsigned char parameter
        // matters, since std::tolower is undefined for negative values.
        std::transform(device.begin(), device.end(), device.begin(), [](unsigned char c) { return std::tolower(c); });
        isPowerVR = device.find("powervr") != std::string::npos;
    }
    return *isPowerVR;
}

// Reports through the log and neither throws nor changes anything, so incomplete settings stay in
// use.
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
    // Warns once for each named camera type that no configuration lists. A type stored as a number
    // without a name is not looked at.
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

// Can be applied over existing settings, as absent keys leave their fields alone. Fields are
// assigned in reading order, so when a value is refused and an exception leaves, the ones before
// it already have their new values.
void PipelineSettings::FromJson(const Engine::Json& json)
{
    UseSRPBatcher = ValueOf(json, "UseSRPBatcher", UseSRPBatcher);
    DrawSkybox = ValueOf(json, "DrawSkybox", DrawSkybox);
    RenderOnlyStandardShader = ValueOf(json, "RenderOnlyStandardShader", RenderOnlyStandardShader);
    AutomaticQualityAdjustments = ValueOf(json, "AutomaticQualityAdjustments", AutomaticQualityAdjustments);
    ForceUltraQualityInEditor = ValueOf(json, "ForceUltraQualityInEditor", ForceUltraQualityInEditor);
    if (json.contains("TransparencyRenderingMode"))
    {
        // By name, or by the number of one of the two modes: any other value would leave the
        // transparent pass drawing nothing.
        const Engine::Json& mode = json.at("TransparencyRenderingMode");
        // The type is written with its full path because the member of the same name hides it
        // here. "DepthPeeling" and 1 give the same mode; 2 is refused, although KindFromJson alone
        // would have kept it.
        TransparencyRenderingMode =
            mode.is_string() ? KindFromJson<::VEXO::ModelSDK::TransparencyRenderingMode>(
                                   mode, kTransparencyModeNames, "TransparencyRenderingMode")
                             : EnumValueOf(json, "TransparencyRenderingMode", TransparencyRenderingMode, {},
                                           std::array<std::int32_t, 2>{0, 1});
    }
    GlobalSpecularPower = ValueOf(json, "GlobalSpecularPower", GlobalSpecularPower);
    if (json.contains("SSAOParameters"))
    {
        const auto& ssao = json.at("SSAOParameters");
        // Used in error messages only, so that a bad value is reported with its group.
        const std::string where = "SSAOParameters";
        SSAOParameters.Strength = ValueOf(ssao, "Strength", SSAOParameters.Strength, where);
        SSAOParameters.Radius = ValueOf(ssao, "Radius", SSAOParameters.Radius, where);
        SSAOParameters.Falloff = ValueOf(ssao, "Falloff", SSAOParameters.Falloff, where);
        SSAOParameters.Area = ValueOf(ssao, "Area", SSAOParameters.Area, where);
        SSAOParameters.BlurFactor = ValueOf(ssao, "BlurFactor", SSAOParameters.BlurFactor, where);
        SSAOParameters.DepthFalloff = ValueOf(ssao, "DepthFalloff", SSAOParameters.DepthFalloff, where);
    }
    if (json.contains("ShadowParameters"))
    {
        const auto& shadows = json.at("ShadowParameters");
        const std::string where = "ShadowParameters";
        ShadowParameters.MaxDistance = ValueOf(shadows, "MaxDistance", ShadowParameters.MaxDistance, where);
        ShadowParameters.DistanceFade =
            ValueOf(shadows, "DistanceFade", ShadowParameters.DistanceFade, where);
        ShadowParameters.CascadeFade = ValueOf(shadows, "CascadeFade", ShadowParameters.CascadeFade, where);
        // The number in the asset is itself the enum value, so an atlas of 2048 is written as 2048
        // and not as a position in the list.
        ShadowParameters.AtlasSize = EnumValueOf(shadows, "AtlasSize", ShadowParameters.AtlasSize, where,
                                                 std::array<std::int32_t, 5>{256, 512, 1024, 2048, 4096});
        ShadowParameters.Filter = EnumValueOf(shadows, "Filter", ShadowParameters.Filter, where,
                                              std::array<std::int32_t, 4>{0, 1, 2, 3});
        ShadowParameters.CascadeCount =
            ValueOf(shadows, "CascadeCount", ShadowParameters.CascadeCount, where);
        ShadowParameters.CascadeRatio1 =
            ValueOf(shadows, "CascadeRatio1", ShadowParameters.CascadeRatio1, where);
        ShadowParameters.CascadeRatio2 =
            ValueOf(shadows, "CascadeRatio2", ShadowParameters.CascadeRatio2, where);
        ShadowParameters.CascadeRatio3 =
            ValueOf(shadows, "CascadeRatio3", ShadowParameters.CascadeRatio3, where);
    }
    if (json.contains("RenderPassSettings"))
    {
        // Cleared before reading, so the asset's list replaces the old one instead of adding to
        // it. An empty array therefore leaves no masks, and GetLayerMaskOverride then answers -1
        // for each type.
        RenderPassSettings.clear();
        for (const auto& entry : json.at("RenderPassSettings"))
        {
            RenderPassMaskingSettings mask;
            // "Type" is required and at() throws without it, while a missing "LayerMask" means all
            // layers.
            mask.Type =
                KindFromJson<RenderPassType>(entry.at("Type"), kPassTypeNames, "RenderPassSettings.Type");
            mask.LayerMask = LayerMaskOf(entry, "LayerMask", -1, "RenderPassSettings");
            RenderPassSettings.push_back(mask);
        }
    }
    if (json.contains("RenderPassCameraConfigurations"))
    {
        RenderPassCameraConfigurations.clear();
        for (const auto& entry : json.at("RenderPassCameraConfigurations"))
        {
            ConfigurableRenderPassList list;
            list.CameraType = KindFromJson<KRPCameraType>(entry.at("CameraType"), kCameraTypeNames,
                                                          "RenderPassCameraConfigurations.CameraType");
            // Keeps two cases apart: an absent or non-array "RenderPasses" leaves the optional
            // empty, while an empty array gives a list that is present and has no passes.
            if (entry.contains("RenderPasses") && entry.at("RenderPasses").is_array())
            {
                // The optional must hold a vector before the loop pushes through it.
                list.RenderPasses.emplace();
                for (const auto& pass : entry.at("RenderPasses"))
                {
                    list.RenderPasses->push_back(KindFromJson<RenderPassType>(
                        pass, kPassTypeNames, "RenderPassCameraConfigurations.RenderPasses"));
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
            // Each entry becomes one collection with both of its lists, either of which may be
            // empty. The entry order sets the search order of GetShader and GetComputeShader.
            ShaderCollections.push_back({ShadersFromJson(entry, "shaders"), ShadersFromJson(entry, "computeShaders")});
        }
    }
}

}  // namespace VEXO::ModelSDK
