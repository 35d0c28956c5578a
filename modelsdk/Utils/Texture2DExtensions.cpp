#include "modelsdk/Utils/Texture2DExtensions.h"

namespace VEXO::ModelSDK
{

bool Texture2DExtensions::IsFitForCompression(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    return w / h < 10.0f && h / w < 10.0f;
}

bool Texture2DExtensions::HasAlpha(const Engine::Texture2D& tex)
{
    using F = Engine::TextureFormat;
    switch (tex.format())
    {
    case F::Alpha8:
    case F::ARGB4444:
    case F::ARGB32:
    case F::DXT5:
    case F::PVRTC_RGBA2:
    case F::PVRTC_RGBA4:
    case F::ETC2_RGBA8:
    case F::ETC2_RGBA1:
        return true;
    default:
        return false;
    }
}

}  // namespace VEXO::ModelSDK
