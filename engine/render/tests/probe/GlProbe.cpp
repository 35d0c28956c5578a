// The CI probe: a surfaceless GL context clears a 4x4 target and reads it back. Exits non-zero
// with the reason when there is no driver or the pixels are wrong, so a missing driver shows at
// once instead of as skipped GL tests.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/render/CommandBuffer.h"
#include "engine/render/GlDevice.h"
#include "engine/scene/graphics/RenderTexture.h"

int main()
{
    std::string reason;
    auto device = Engine::GlDevice::Create(&reason);
    if (!device)
    {
        std::fprintf(stderr, "gl_probe: FAILED: no GL device: %s\n", reason.c_str());
        return 1;
    }
    std::printf("gl_probe: %s, %s\n", device->renderer().c_str(), device->version().c_str());
    Engine::GlBackend backend(device);
    Engine::RenderTexture target(4, 4);
    Engine::CommandBuffer commands("probe");
    commands.SetRenderTarget(&target);
    commands.ClearRenderTarget(Engine::ClearFlag::Color, Engine::Color(0.0f, 0.5f, 1.0f, 1.0f));
    backend.Execute(commands);
    backend.Submit();
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const Engine::Color c = target.GetPixel(x, y);
            if (std::abs(c.r - 0.0f) > 0.01f || std::abs(c.g - 0.5f) > 0.01f || std::abs(c.b - 1.0f) > 0.01f ||
                std::abs(c.a - 1.0f) > 0.01f)
            {
                std::fprintf(stderr, "gl_probe: FAILED: pixel (%d, %d) reads (%.3f, %.3f, %.3f, %.3f) after a clear to (0, 0.5, 1, 1)\n",
                             x, y, c.r, c.g, c.b, c.a);
                return 1;
            }
        }
    }
    if (!backend.errors().empty())
    {
        std::fprintf(stderr, "gl_probe: FAILED: %s\n", backend.errors().front().c_str());
        return 1;
    }
    std::printf("gl_probe: ok (4x4 clear read back)\n");
    return 0;
}
