#pragma once

#include "engine/scene/graphics/Texture2D.h"

namespace VEXO::ModelSDK
{

/// Texture helpers of the model SDK.
class Texture2DExtensions
{
public:
    /// Neither side is ten or more times the other (block compression needs sane ratios).
    static bool IsFitForCompression(int width, int height);
    static bool IsFitForCompression(const Engine::Texture& tex) { return IsFitForCompression(tex.width(), tex.height()); }
    static bool HasAlpha(const Engine::Texture2D& tex);
};

}  // namespace VEXO::ModelSDK
