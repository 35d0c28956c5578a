#pragma once
// A looping loader: three bricks hop and swap places, then swap back mirrored. One loop lasts
// 5.48 s (two phases of 2.24 s, each followed by a 0.5 s pause). It plays while enabled and
// pauses in place while disabled.

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/tween/Tween.h"

namespace ZORVPlatform::Spinners::ClassicSwapAnimation
{

class ClassicSwapAnimation : public Engine::Component
{
public:
    ClassicSwapAnimation() = default;
    /// A copy finds its bricks again by name in its own object.
    ClassicSwapAnimation(const ClassicSwapAnimation& other) : Component(other) {}
    ~ClassicSwapAnimation() override;
    std::string GetTypeName() const override { return "ClassicSwapAnimation"; }

    static constexpr const char* RedBrickName = "RedBrick";
    static constexpr const char* GreenBrickName = "GreenBrick";
    static constexpr const char* BlueBrickName = "BlueBrick";

    /// The bricks (children named as above unless set before it wakes). Set after it woke, the
    /// loop is built again with them and plays while the loader is shown.
    void SetBricks(Engine::RectTransform* red, Engine::RectTransform* green, Engine::RectTransform* blue);
    const std::shared_ptr<Engine::Sequence>& sequence() const { return _sequence; }

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Build();
    std::shared_ptr<Engine::Sequence> RedSequence();
    std::shared_ptr<Engine::Sequence> GreenSequence(float s);
    std::shared_ptr<Engine::Sequence> BlueSequence(float s);

    Engine::RectTransform* _redBrick = nullptr;
    Engine::RectTransform* _greenBrick = nullptr;
    Engine::RectTransform* _blueBrick = nullptr;
    std::shared_ptr<Engine::Sequence> _sequence;
};

}  // namespace ZORVPlatform::Spinners::ClassicSwapAnimation
