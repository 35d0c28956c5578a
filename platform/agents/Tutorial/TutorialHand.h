/*
 * Switches a hand between its two looks and lets a clone of the template work on its own child
 * objects: the copy constructor takes over the source's pointers, and OnCloned then remaps them.
 */
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"

namespace ZORVPlatform::Agents::Tutorial
{

/// One hand of the tutorials: an open and a pressing look and the rectangle at the finger tip.
class TutorialHand : public Engine::Component
{
public:
    TutorialHand() = default;
    TutorialHand(const TutorialHand& other)
        : Component(other), defaultState(other.defaultState), pressedState(other.pressedState),
          fingerTip(other.fingerTip), _isPressed(other._isPressed)
    {
    }
    std::string GetTypeName() const override { return "TutorialHand"; }

    Engine::GameObject* defaultState = nullptr;
    Engine::GameObject* pressedState = nullptr;
    Engine::RectTransform* fingerTip = nullptr;

    Engine::RectTransform* FingerTip() const { return fingerTip; }
    bool IsPressed() const { return _isPressed; }
    void SetPressed(bool isPressed)
    {
        // Either look may be null and is then skipped; the flag still changes, so IsPressed
        // reports the last call.
        if (pressedState != nullptr)
            pressedState->SetActive(isPressed);
        if (defaultState != nullptr)
            defaultState->SetActive(!isPressed);
        _isPressed = isPressed;
    }

protected:
    void OnCloned(const Engine::CloneMap& map) override
    {
        // Without this the clone's pointers would still name the source's objects, and pressing
        // the clone would switch the source's looks.
        map.Remap(defaultState);
        map.Remap(pressedState);
        map.Remap(fingerTip);
    }

private:
    bool _isPressed = false;
};

}  // namespace ZORVPlatform::Agents::Tutorial
