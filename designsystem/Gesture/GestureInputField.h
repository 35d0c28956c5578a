#pragma once
// A UI surface that reports every pointer down, pointer up and drag as a gesture sample; an
// optional input processor sees each raw event first, and used events go no further. Hidden or
// switched off, it reports the pointers still down on it as cancelled, since their drags and
// releases no longer reach it; back while such a pointer is still down, it reports nothing more of
// that press (the listeners saw it end). A pointer that came down on an element inside it and was
// then dragged over it gets no release (the event system took the press back from that element):
// its end of drag is its release.

#include <exception>
#include <memory>
#include <utility>
#include <vector>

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
                          public Engine::IDragHandler,
                          public Engine::IEndDragHandler
{
public:
    GestureInputField() = default;
    /// A copy keeps the input processor; it has no listeners and no pointers down.
    GestureInputField(const GestureInputField& other)
        : Component(other),
          IPointerDownHandler(other),
          IPointerUpHandler(other),
          IDragHandler(other),
          IEndDragHandler(other),
          _inputProcessor(other._inputProcessor)
    {
    }
    using TouchHandler = std::function<void(const GestureInputData&)>;
    std::string GetTypeName() const override { return "GestureInputField"; }

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    /// The release of a dragged pointer whose release goes elsewhere (it came down on an element
    /// inside the surface); nothing for one released here already.
    void OnEndDrag(Engine::PointerEventData& eventData) override;

    void SetInputProcessor(std::shared_ptr<IInputProcessor> processor) { _inputProcessor = std::move(processor); }
    /// A cancel sample for each pointer reported down and not yet released, at its latest position:
    /// for a listener that stops listening while the surface still holds pointers.
    std::vector<GestureInputData> CancelSamples() const;

    Engine::Event<const GestureInputData&> TouchEvent;

protected:
    void OnDisable() override;

private:
    void InvokeTouchEvent(Engine::PointerEventData& eventData, GestureInputData::InputType type);
    void RaiseToEveryListener(const GestureInputData& sample, std::exception_ptr& failure);

    std::shared_ptr<IInputProcessor> _inputProcessor;
    /// The latest sample of each pointer reported down and not yet released.
    std::vector<GestureInputData> _pressed;
    /// Pointers reported cancelled whose press has not ended yet, with the unscaled time of the
    /// cancel: an event of a press that came down later is a new touch.
    std::vector<std::pair<int, float>> _cancelled;
};

}  // namespace ZORVPlatform::Gesture
