/*
 * Answers questions about texture formats and descriptions: which formats are depth targets, what
 * a format is called and whether two descriptions can share one allocation.
 */
#include "engine/render/RenderTypes.h"

namespace Engine
{

bool IsDepthFormat(GraphicsFormat format)
{
    return format == GraphicsFormat::D32_SFloat || format == GraphicsFormat::D24_UNorm_S8_UInt ||
           format == GraphicsFormat::ShadowMap;
}

const char* GraphicsFormatName(GraphicsFormat format)
{
    // Has no `default`; a value outside the enumerators falls through to the "?" below, so the
    // result is never null.
    switch (format)
    {
    case GraphicsFormat::None: return "None";
    case GraphicsFormat::R8G8B8A8_UNorm: return "R8G8B8A8_UNorm";
    case GraphicsFormat::R8G8B8A8_SRGB: return "R8G8B8A8_SRGB";
    case GraphicsFormat::R16G16B16A16_SFloat: return "R16G16B16A16_SFloat";
    case GraphicsFormat::R32G32B32A32_SFloat: return "R32G32B32A32_SFloat";
    case GraphicsFormat::R32_SFloat: return "R32_SFloat";
    case GraphicsFormat::R8G8_UNorm: return "R8G8_UNorm";
    case GraphicsFormat::D32_SFloat: return "D32_SFloat";
    case GraphicsFormat::D24_UNorm_S8_UInt: return "D24_UNorm_S8_UInt";
    case GraphicsFormat::ShadowMap: return "ShadowMap";
    }
    return "?";
}

// Every field compared must match exactly: 1024 x 1024 cannot stand in for 1024 x 512, nor
// bilinear filtering for another mode. A new field that affects the allocation has to be added
// here.
bool TextureDesc::SameAllocation(const TextureDesc& other) const
{
    return width == other.width && height == other.height && format == other.format &&
           msaaSamples == other.msaaSamples && filterMode == other.filterMode && wrapMode == other.wrapMode &&
           enableRandomWrite == other.enableRandomWrite && useMipMap == other.useMipMap &&
           autoGenerateMips == other.autoGenerateMips;
}

}  // namespace Engine
