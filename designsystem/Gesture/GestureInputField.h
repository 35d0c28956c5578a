#pragma once
// A UI surface that reports every pointer down, pointer up and drag as a gesture sample; an
// optional input processor sees each raw event first, and used events go no further.

#include <memory>

#include "designsystem/Gesture/GestureInputData.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ui/EventSystem.h"

namespace ZORVPlatform::Gesture
{

class IInputProcessor
{
public:
    virtual ~IInputProcessor() = default;
    virtual void ProcessInput(Engine::PointerEventData& eventData) = 0;
};

class GestureInputField : public Engine::Component,
                          public Engine::IPointerDownHandler,
                          public Engine::IPointerUpHandler,
                          public Engine::IDragHandler
{
public:
    using TouchHandler = std::function<void(const GestureInputData&)>;
    std::string GetTypeName() const override { return "GestureInputField"; }

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;

    void SetInputProcessor(std::shared_ptr<IInputProcessor> processor) { _inputProcessor = std::move(processor); }

    Engine::Event<const GestureInputData&> TouchEvent;

private:
    void InvokeTouchEvent(Engine::PointerEventData& eventData, GestureInputData::InputType type);

    std::shared_ptr<IInputProcessor> _inputProcessor;
};

}  // namespace ZORVPlatform::Gesture
