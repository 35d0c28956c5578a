#include "modelsdk/Utils/UtilsRoutines.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/web/WebRequest.h"

namespace VEXO::ModelSDK
{

std::string UtilsRoutines::ProbeUrl = "https://www.example.com/";

Engine::Routine UtilsRoutines::WaitCO(float seconds)
{
    float remaining = seconds;
    while (remaining > 0.0f)
    {
        remaining -= Engine::Time::deltaTime();
        co_yield nullptr;
    }
}

Engine::Routine UtilsRoutines::WaitAndActionCo(float seconds, std::function<void()> action2Execute)
{
    float remaining = seconds;
    while (remaining > 0.0f)
    {
        remaining -= Engine::Time::deltaTime();
        co_yield nullptr;
    }
    if (action2Execute)
        action2Execute();
}

Engine::Routine UtilsRoutines::WaitAndActionCo(Engine::RoutineInstruction instruction,
                                               std::function<void()> action2Execute)
{
    co_yield std::move(instruction);
    if (action2Execute)
        action2Execute();
}

Engine::Routine UtilsRoutines::LerpImageAlhpa(std::function<Engine::Color()> getColor,
                                              std::function<void(const Engine::Color&)> setColor, float startAlpha,
                                              float targetAlpha, float time)
{
    float timer = 0.0f;
    const Engine::Color original = getColor();
    while (timer < time)
    {
        const float t = std::clamp(timer / time, 0.0f, 1.0f);
        Engine::Color c = original;
        c.a = startAlpha + t * (targetAlpha - startAlpha);
        setColor(c);
        co_yield nullptr;
        timer += Engine::Time::deltaTime();
    }
    Engine::Color last = original;
    last.a = targetAlpha;
    setColor(last);
}

Engine::Routine UtilsRoutines::LerpImageAlhpa(Engine::Graphic* image, float startAlpha, float targetAlpha,
                                              float time)
{
    // The routine runs on some component, not necessarily the image's: it holds the image weakly
    // and stops once the image is gone.
    const Engine::Ref<Engine::Graphic> target(image);
    if (!target)
        co_return;
    float timer = 0.0f;
    const Engine::Color original = target->color;
    while (timer < time)
    {
        const float t = std::clamp(timer / time, 0.0f, 1.0f);
        Engine::Color c = original;
        c.a = startAlpha + t * (targetAlpha - startAlpha);
        target->color = c;
        co_yield nullptr;
        if (!target)
            co_return;
        timer += Engine::Time::deltaTime();
    }
    Engine::Color last = original;
    last.a = targetAlpha;
    target->color = last;
}

Engine::Routine UtilsRoutines::ShakeTransformCo(Engine::Transform* transform, float duration, float speed,
                                                float amount)
{
    // Held weakly: the transform may be destroyed while the routine runs on another component.
    const Engine::Ref<Engine::Transform> target(transform);
    if (!target)
        co_return;
    const Engine::Quaternion original = target->rotation();
    const Engine::Vector3 euler = target->eulerAngles();
    co_yield nullptr;
    if (!target)
        co_return;
    float remaining = duration;
    while (remaining > 0.0f)
    {
        remaining -= Engine::Time::deltaTime();
        const float z = euler.z + amount * std::sin(Engine::Time::time() * speed);
        target->SetRotation(Engine::Quaternion::Euler(Engine::Vector3(euler.x, euler.y, z)));
        co_yield nullptr;
        if (!target)
            co_return;
    }
    target->SetRotation(original);
}

Engine::Routine UtilsRoutines::NetCheckerCo(std::function<void(bool)> completed)
{
    // The request is released with the routine, also when it is abandoned.
    auto request = Engine::WebRequest::Get(ProbeUrl);
    request->SendWebRequest();
    while (!request->isDone())
        co_yield nullptr;
    const auto result = request->result();
    const bool connected =
        result != Engine::WebRequestResult::ConnectionError && result != Engine::WebRequestResult::ProtocolError;
    request->Dispose();
    if (completed)
        completed(connected);
}

}  // namespace VEXO::ModelSDK
