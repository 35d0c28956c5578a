#include "designsystem/Gesture/GestureInputField.h"

#include <algorithm>
#include <exception>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace ZORVPlatform::Gesture
{

void GestureInputField::OnPointerDown(Engine::PointerEventData& eventData)
{
    InvokeTouchEvent(eventData, GestureInputData::InputType::PointerDown);
}

void GestureInputField::OnPointerUp(Engine::PointerEventData& eventData)
{
    InvokeTouchEvent(eventData, GestureInputData::InputType::PointerUp);
}

void GestureInputField::OnDrag(Engine::PointerEventData& eventData)
{
    InvokeTouchEvent(eventData, GestureInputData::InputType::Drag);
}

void GestureInputField::OnEndDrag(Engine::PointerEventData& eventData)
{
    // The event system releases the pressed object before it ends the drag: a pointer still held
    // here came down on an element inside the surface, which had its press taken back when the
    // drag began, and whose release then went to nobody. Without it the pointer would stay active
    // in the recognizers, its gesture never ending and the next touch joining it.
    const bool held =
        std::any_of(_pressed.begin(), _pressed.end(),
                    [&](const GestureInputData& p) { return p.PointerId == eventData.pointerId; });
    if (held)
        InvokeTouchEvent(eventData, GestureInputData::InputType::PointerUp);
    else  // the end of a cancelled press
        std::erase_if(_cancelled, [&](const auto& c) { return c.first == eventData.pointerId; });
}

void GestureInputField::InvokeTouchEvent(Engine::PointerEventData& eventData, GestureInputData::InputType type)
{
    if (_inputProcessor)
        _inputProcessor->ProcessInput(eventData);
    // A press reported cancelled ended then, also when the surface is back before the finger lifts
    // and the press's drags and release reach it again: a release that tapped or a drag that
    // started a gesture would come from a touch the listeners saw end. The pointer's next press
    // counts again: its down, or a drag or release of a press that came down after the cancel (one
    // that came down on an element inside the surface, after the old one was lifted elsewhere).
    auto cancelled = std::find_if(_cancelled.begin(), _cancelled.end(),
                                  [&](const auto& c) { return c.first == eventData.pointerId; });
    if (cancelled != _cancelled.end())
    {
        const bool cancelledPress =
            type != GestureInputData::InputType::PointerDown && !(eventData.clickTime > cancelled->second);
        if (!cancelledPress || type == GestureInputData::InputType::PointerUp)
            _cancelled.erase(cancelled);
        if (cancelledPress)
            return;
    }
    if (eventData.used() || TouchEvent.Empty())
        return;
    const GestureInputData sample(eventData, type, Engine::Time::time());
    auto pressed = std::find_if(_pressed.begin(), _pressed.end(),
                                [&](const GestureInputData& p) { return p.PointerId == sample.PointerId; });
    if (type == GestureInputData::InputType::PointerUp)
    {
        if (pressed != _pressed.end())
            _pressed.erase(pressed);
    }
    else if (pressed != _pressed.end())
        *pressed = sample;
    else
        _pressed.push_back(sample);
    std::exception_ptr failure;
    RaiseToEveryListener(sample, failure);
    if (failure)
        std::rethrow_exception(failure);
}

// Every listener hears the sample, also when one before it fails on it: a recognizer that missed
// a release or a cancel would keep that finger down for good. The first failure is kept in
// `failure`, to be passed on once the samples are out.
void GestureInputField::RaiseToEveryListener(const GestureInputData& sample, std::exception_ptr& failure)
{
    TouchEvent.ForEachHandler(
        [&](const auto& handler)
        {
            try
            {
                handler(sample);
            }
            catch (...)
            {
                if (!failure)
                    failure = std::current_exception();
            }
        });
}

std::vector<GestureInputData> GestureInputField::CancelSamples() const
{
    std::vector<GestureInputData> samples;
    for (const GestureInputData& last : _pressed)
        samples.emplace_back(last.Position, Engine::Vector2{0.0f, 0.0f}, last.PointerId,
                             GestureInputData::InputType::Cancel, Engine::Time::time());
    return samples;
}

void GestureInputField::OnDisable()
{
    // The event system sends drags and releases to active surfaces only: a pointer down now would
    // otherwise stay active in the recognizers fed by this surface until a release of its id came.
    const std::vector<GestureInputData> cancelled = CancelSamples();
    for (const GestureInputData& sample : cancelled)
    {
        std::erase_if(_cancelled, [&](const auto& c) { return c.first == sample.PointerId; });
        _cancelled.emplace_back(sample.PointerId, Engine::Time::unscaledTime());
    }
    _pressed.clear();
    // A surface going away with its object calls nobody: its listeners may be going with it.
    if (gameObject() == nullptr || gameObject()->IsDestroyRequested())
        return;
    std::exception_ptr failure;
    for (const GestureInputData& sample : cancelled)
        RaiseToEveryListener(sample, failure);
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace ZORVPlatform::Gesture
