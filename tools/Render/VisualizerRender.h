#pragma once

// Renders a step through the step visualizer agent: the bricks of the steps before it are shown,
// framed by the visualizer's step camera and drawn through the render pipeline; then the step's
// own bricks fade in and are drawn again half way through the fade and at its end. Three PNGs:
// "<out>-before.png", "<out>-fade.png" and "<out>.png".

#include <filesystem>
#include <memory>
#include <string>

#include "tools/Render/StepRender.h"

namespace ZORVPlatform::Tools
{

struct VisualizerRenderResult
{
    std::string error;  // empty on success
    int steps = 0;
    int step = 0;
    int bricksBefore = 0;  // bricks of the earlier steps
    int bricksAdded = 0;   // bricks the step brings
    std::filesystem::path before, fade, after;
};

VisualizerRenderResult RenderStepThroughVisualizer(const StepRenderOptions& options, Engine::WebRequestTransport& transport,
                                                   std::shared_ptr<Engine::IRenderBackend> backend);

}  // namespace ZORVPlatform::Tools
