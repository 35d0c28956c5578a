#pragma once
// Draws the scene's overlay canvases on the GL backend into pictures, for the tests that look at
// a piece of interface as the user sees it. ZORV_UI_PICTURES=<folder> also writes each named
// picture there.

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/CommandBuffer.h"
#include "engine/render/GlDevice.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ui/UIRenderer.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"

namespace ZorvTesting
{

class UiOverlayPainter
{
public:
    /// False, with the reason, when there is no GL device (the caller skips its test).
    bool Start(std::string& reason)
    {
        _device = Engine::GlDevice::Create(&reason);
        if (!_device)
            return false;
        _backend = std::make_unique<Engine::GlBackend>(_device);
        _context = std::make_unique<Engine::ScriptableRenderContext>(*_backend);
        return true;
    }
    /// Drops the backend (before the scene it drew is reset).
    void Reset()
    {
        _context.reset();
        _backend.reset();
    }

    /// The overlay canvases drawn at width × height pixels over `background`.
    Engine::Texture2D Draw(int width, int height, Engine::Color background, const std::string& name = {})
    {
        Engine::Canvas::ForceUpdateCanvases();
        auto target = std::make_shared<Engine::RenderTexture>(width, height);
        target->Create();
        Engine::CommandBuffer cmd("UI");
        cmd.SetRenderTarget(Engine::TextureRef(target.get()));
        cmd.ClearRenderTarget(Engine::ClearFlag::Color | Engine::ClearFlag::Depth, background);
        _ui.RecordOverlay(cmd, width, height);
        _context->ExecuteCommandBuffer(cmd);
        _context->Submit();
        Engine::Texture2D picture(width, height, Engine::TextureFormat::RGBA32, false);
        picture.SetPixels(target->GetPixels());
        picture.Apply(false);
        if (const char* dir = std::getenv("ZORV_UI_PICTURES"); dir != nullptr && !name.empty())
            Engine::WritePng(picture, std::string(dir) + "/" + name + ".png");
        return picture;
    }

private:
    std::shared_ptr<Engine::GlDevice> _device;
    std::unique_ptr<Engine::GlBackend> _backend;
    std::unique_ptr<Engine::ScriptableRenderContext> _context;
    Engine::UIRenderer _ui;
};

}  // namespace ZorvTesting
