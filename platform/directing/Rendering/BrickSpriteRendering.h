#pragma once

// Draws a sprite sheet: every item of a brick sprite service into its viewport of one target, each
// viewport cleared to the camera's background first, stickers from their die cut, bricks by the
// caller's rendering action through the placed camera. The clears, stickers and mark-up are recorded
// into a command list that the render backend executes.

#include <functional>
#include <memory>

#include "engine/render/CommandBuffer.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "platform/loading/Rendering/BrickSprites.h"

namespace ZORVPlatform::Rendering
{

class BrickSpriteRendering
{
public:
    static constexpr const char* ViewportClearShader = "Hidden/KRP/ViewportClear";
    static constexpr const char* PrimitiveShader = "Hidden/KRP/SpritePrimitive";

    /// Receives the sheet and whether the item's bricks have transparent renderers.
    using RenderingAction = std::function<void(Engine::RenderTexture&, bool)>;

    /// The camera is moved to each brick item's framing and its viewport set to the item's; the
    /// bricks are on the end-of-page layers while the action runs, and go back afterwards.
    static void RenderSprites(VEXO::ModelSDK::BrickSpriteService& service, Engine::Camera& renderingCamera,
                              Engine::RenderTexture& renderTexture, bool markUpSprites, float stickerCornerRadius,
                              const RenderingAction& renderingAction, bool clearFullRT, Engine::CommandBuffer& commands);
};

}  // namespace ZORVPlatform::Rendering
