#pragma once

#include <functional>
#include <string>

#include "engine/scene/Routine.h"
#include "engine/scene/graphics/Color.h"

namespace Engine
{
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
    template <class TImage>
    static Engine::Routine LerpImageAlhpa(TImage* image, float startAlpha, float targetAlpha, float time)
    {
        return LerpImageAlhpa([image] { return image->color(); },
                              [image](const Engine::Color& c) { image->SetColor(c); }, startAlpha, targetAlpha,
                              time);
    }
    // Rocks a transform about its z axis, then restores its rotation.
    static Engine::Routine ShakeTransformCo(Engine::Transform* transform, float duration, float speed, float amount);
    // The non-blocking connectivity probe: completed(true) unless the probe
    // ended with a connection or protocol error.
    static Engine::Routine NetCheckerCo(std::function<void(bool)> completed);

    // The probe page of the connectivity checks.
    static std::string ProbeUrl;
};

}  // namespace VEXO::ModelSDK
