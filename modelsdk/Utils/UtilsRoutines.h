#pragma once

#include <functional>
#include <string>

#include "engine/scene/Routine.h"
#include "engine/scene/graphics/Color.h"

namespace Engine
{
class Graphic;
class Transform;
}

namespace VEXO::ModelSDK
{

// The timed routines of Utils. Each is stepped once per frame by the
// component that started it; "frame time" is the engine's scaled delta time.
struct UtilsRoutines
{
    static Engine::Routine WaitCO(float seconds);
    static Engine::Routine WaitAndActionCo(float seconds, std::function<void()> action2Execute);
    static Engine::Routine WaitAndActionCo(Engine::RoutineInstruction instruction,
                                           std::function<void()> action2Execute);
    // Fades the alpha of an image's colour, keeping the red, green and blue it
    // had when the fade started.
    static Engine::Routine LerpImageAlhpa(std::function<Engine::Color()> getColor,
                                          std::function<void(const Engine::Color&)> setColor, float startAlpha,
                                          float targetAlpha, float time);
    // The same on an engine image (any graphic). The fade ends, leaving nothing more to set, once
    // the image has been destroyed.
    static Engine::Routine LerpImageAlhpa(Engine::Graphic* image, float startAlpha, float targetAlpha,
                                          float time);
    // Rocks a transform about its z axis, then restores its rotation. It ends at once when the
    // transform has been destroyed meanwhile.
    static Engine::Routine ShakeTransformCo(Engine::Transform* transform, float duration, float speed, float amount);
    // The non-blocking connectivity probe: completed(true) unless the probe
    // ended with a connection or protocol error.
    static Engine::Routine NetCheckerCo(std::function<void(bool)> completed);

    // The probe page of the connectivity checks.
    static std::string ProbeUrl;
};

}  // namespace VEXO::ModelSDK
