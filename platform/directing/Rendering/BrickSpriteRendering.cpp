/*
 * Walks the service's items in order, and each one is prepared, drawn and put back before the next
 * begins, so one item's scene changes do not reach another's picture. The service's main pre- and
 * postprocessing bracket the whole run. State passes to the shaders through global values recorded
 * just ahead of the draw that reads them, so those pairs must stay together. The camera is not
 * restored: it leaves with the last item's viewport and the last brick item's pose.
 */
#include "platform/directing/Rendering/BrickSpriteRendering.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Rendering/MaterialExtensions.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Rendering/PlatformShaders.h"

namespace ZORVPlatform::Rendering
{
namespace
{
using VEXO::ModelSDK::Constants;

std::shared_ptr<Engine::Material> MaterialOf(const char* shaderName)
{
    return PlatformShaders::MakeMaterial(shaderName);
}

bool Approximately(float a, float b)
{
    // The tolerance is relative, about 0.00009 around 90. The tiny floor keeps it above zero, so
    // that two zeros still compare equal under the strict less-than.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::min() * 8.0f);
}

Engine::Vector4 ClampedViewport(const Engine::Rect& r)
{
    // The corners are clamped, not the size, so a viewport hanging over the edge loses only the
    // part outside: x = -0.25 with width 0.5 becomes x = 0 with width 0.25. One wholly outside
    // ends with no area.
    const float x0 = std::clamp(r.x, 0.0f, 1.0f), y0 = std::clamp(r.y, 0.0f, 1.0f);
    const float x1 = std::clamp(r.x + r.width, 0.0f, 1.0f), y1 = std::clamp(r.y + r.height, 0.0f, 1.0f);
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

void BrickSpriteRendering::RenderSprites(VEXO::ModelSDK::BrickSpriteService& service, Engine::Camera& camera,
                                         Engine::RenderTexture& target, bool markUpSprites, float stickerCornerRadius,
                                         const RenderingAction& renderingAction, bool clearFullRT,
                                         Engine::CommandBuffer& commands)
{
    // Made on the first call and shared by all later ones.
    static std::shared_ptr<Engine::Material> viewportClearMat;
    if (viewportClearMat == nullptr)
        viewportClearMat = MaterialOf(ViewportClearShader);
    const Engine::TextureRef targetRef(&target);
    const auto& items = service.Items();

    service.MainPreprocessing();
    if (clearFullRT)
    {
        commands.SetGlobalVector(Constants::SHADER_VIEWPORT, {0, 0, 1, 1});
        commands.Blit({}, targetRef, viewportClearMat.get(), 1);
    }
    std::vector<std::pair<Engine::GameObject*, int>> layers;
    for (size_t i = 0; i < items.size(); ++i)
    {
        VEXO::ModelSDK::BrickSpriteData& item = *items[i];
        // Must come before the layers are read and the camera is used, since an item's data may
        // change the scene here.
        service.BrickPreprocessing(static_cast<int>(i));
        layers.clear();
        bool hasTransparent = false;
        for (auto* brick : item.bricks)
        {
            if (brick == nullptr)
                continue;
            // Layers are noted before `SetLayers` overwrites them. An object can be listed more
            // than once, for instance when its brick appears twice in the item.
            for (Engine::Renderer* r : brick->Renderers)
                if (r != nullptr)
                    layers.emplace_back(r->gameObject(), r->gameObject()->layer);
            for (Engine::Renderer* r : brick->TransparentRenderers)
                if (r != nullptr)
                    layers.emplace_back(r->gameObject(), r->gameObject()->layer);
            hasTransparent = hasTransparent || !brick->TransparentRenderers.empty();
            brick->SetLayers(VEXO::ModelSDK::RenderConstants::EOP_OPAQUE_LAYER(),
                             VEXO::ModelSDK::RenderConstants::EOP_TRANSPARENT_LAYER());
        }

        camera.SetRect(item.viewport);
        // The clear takes its colour and area from these two globals, so both are set again for
        // each item.
        commands.SetGlobalColor(Constants::SHADER_COLOR, camera.backgroundColor);
        commands.SetGlobalVector(Constants::SHADER_VIEWPORT, ClampedViewport(item.viewport));
        commands.Blit({}, targetRef, viewportClearMat.get(), 1);

        if (item.IsSticker())
        {
            const Engine::Rect uv = item.StickerUVRect();
            const float adjustment = item.AdjustmentRotation();
            commands.SetGlobalVector("_UVRect", {uv.x, uv.y, uv.width, uv.height});
            // The sprite's size is passed in pixels: 0.25 of a 1024 wide target is 256. The last
            // value is 1 for a quarter turn (90 or 270), which swaps the sticker's width and
            // height, and 0 otherwise.
            commands.SetGlobalVector("_Data", {item.spriteSize.x * static_cast<float>(target.width()),
                                               item.spriteSize.y * static_cast<float>(target.height()), stickerCornerRadius,
                                               Approximately(adjustment, 90.0f) || Approximately(adjustment, 270.0f) ? 1.0f : 0.0f});
            // Only the item's first brick supplies the die cut. If any piece of it is missing, the
            // sticker's viewport stays cleared, a warning is logged and the sheet goes on.
            auto* dieCut = item.bricks.empty() || item.bricks[0] == nullptr ? nullptr : item.bricks[0]->DieCut();
            if (dieCut != nullptr && dieCut->meshFilter != nullptr && dieCut->meshFilter->sharedMesh != nullptr &&
                service.stickerDieCutMtl != nullptr)
            {
                if (dieCut->meshRenderer != nullptr && dieCut->meshRenderer->sharedMaterial() != nullptr)
                    commands.SetGlobalTexture("_MainTex", VEXO::ModelSDK::MaterialExtensions::GetMainTexture(
                                                              *dieCut->meshRenderer->sharedMaterial()).get());
                commands.SetRenderTarget(targetRef);
                commands.DrawMesh(*dieCut->meshFilter->sharedMesh, Engine::Matrix4x4::identity, *service.stickerDieCutMtl, 0, 0);
            }
            else
            {
                VEXO::ModelSDK::VEXOLogger::LogWarning(
                    "ModelSDK.Rendering", "Sticker DieCut not found [{0}]",
                    item.bricks.empty() || item.bricks[0] == nullptr ? std::string() : item.bricks[0]->gameObject()->name);
            }
        }
        else
        {
            camera.transform()->SetPositionAndRotation(item.cameraPosition, item.rotation);
            camera.orthographicSize = item.cameraSize;
            // An empty action is allowed: the brick's viewport then shows just the background.
            if (renderingAction)
                renderingAction(target, hasTransparent);
        }

        // Restoring runs backwards so that the earliest note wins. An object noted first on layer
        // 3 and again on the opaque layer ends on 3; going forwards would leave it on the opaque
        // layer.
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
            it->first->layer = it->second;
        service.BrickPostprocessing(static_cast<int>(i));
    }

    // Marks are recorded after all items, so a later item's clear cannot wipe them out.
    if (markUpSprites)
    {
        static std::shared_ptr<Engine::Material> primitiveMtl;
        if (primitiveMtl == nullptr)
            primitiveMtl = MaterialOf(PrimitiveShader);
        const float w = static_cast<float>(target.width()), h = static_cast<float>(target.height());
        for (const auto& item : items)
        {
            const Engine::Rect r = item->viewport;
            // Two corners in pixels, not a corner and a size: a viewport at 0.25 with width 0.25
            // on a 1024 wide target spans 256 to 512. The pivot is a fraction of the viewport, so
            // 0.5 lands at 384.
            commands.SetGlobalVector("_Rect", {r.x * w, r.y * h, (r.x + r.width) * w, (r.y + r.height) * h});
            commands.SetGlobalVector("_Data", {(r.x + r.width * item->pivot.x) * w, (r.y + r.height * item->pivot.y) * h, 5, 5});
            commands.SetGlobalColor("_RectColor", {1, 0, 0, 1});
            commands.SetGlobalColor("_PivotColor", {0, 1, 0, 1});
            commands.Blit({}, targetRef, primitiveMtl.get(), 0);
        }
    }
    service.MainPostprocessing(true);
}

}  // namespace ZORVPlatform::Rendering
