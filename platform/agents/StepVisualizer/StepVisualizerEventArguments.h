/*
 * Carries notifications between agents as small event arguments whose values are set at
 * construction; the two without fields say everything through their type alone.
 */
#pragma once
// What the 3D step view raises up the agent tree, and what the bag visualizer sends it.

#include <memory>

#include "engine/math/Vector2.h"
#include "platform/agents-framework/PAC/EventArgument.h"
#include "platform/loading/DataModels/Timeline/StepCameraData.h"

namespace VEXO::ModelSDK::Model
{
// Enough for the pointer stored below; a handler that dereferences it must include the full brick
// type.
class SceneBrick;
}

namespace ZORVPlatform::Agents::StepVisualizer
{

/// False when an orbit, pan or pinch starts, true when it ends.
class ShowHideControlEventArgument : public PAC::EventArgument
{
public:
    explicit ShowHideControlEventArgument(bool show) : Show(show) {}
    bool Show;
};

class BrickTappedEventArgument : public PAC::EventArgument
{
public:
    BrickTappedEventArgument(VEXO::ModelSDK::Model::SceneBrick* brick, Engine::Vector2 position)
        : Brick(brick), ScreenSpacePosition(position)
    {
    }
    // Not owned: the scene may destroy the brick, so a handler keeping it for later needs a
    // checked handle such as Engine::Ref.
    VEXO::ModelSDK::Model::SceneBrick* Brick;
    Engine::Vector2 ScreenSpacePosition;
};

class BrickAnimationCompleteEventArgument : public PAC::EventArgument
{
};

class DoubleTapEventArgument : public PAC::EventArgument
{
};

class RecalculateCameraDataEventArgument : public PAC::EventArgument
{
public:
    RecalculateCameraDataEventArgument(int width, int height) : ViewportWidth(width), ViewportHeight(height) {}
    // Whole numbers: a fractional size loses its fraction here, so 1170.5 is stored as 1170.
    int ViewportWidth;
    int ViewportHeight;
};

class SetCameraDataEventArgument : public PAC::EventArgument
{
public:
    explicit SetCameraDataEventArgument(std::shared_ptr<Directing::Timeline::StepCameraData> data)
        : Data(std::move(data))
    {
    }
    // Shared, not copied: changes made through this pointer reach every other holder of the same
    // data.
    std::shared_ptr<Directing::Timeline::StepCameraData> Data;
};

class SetRenderingPipelineDataEventArgument : public PAC::EventArgument
{
public:
    explicit SetRenderingPipelineDataEventArgument(bool bypass) : BypassRenderingPipeline(bypass) {}
    // The wanted state, not a toggle, so repeating a value asks for the same thing.
    bool BypassRenderingPipeline;
};

}  // namespace ZORVPlatform::Agents::StepVisualizer
