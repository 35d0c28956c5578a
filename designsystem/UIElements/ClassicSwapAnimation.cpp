/*
 * Drives three brick rectangles through an endless tween loop. Build joins one chain per brick
 * into a phase, appends the same phase mirrored, and leaves the result paused. Awake looks up
 * missing bricks and builds once, while SetBricks can replace both bricks and loop at any time.
 * The enable and disable callbacks only play or pause the shared sequence, and they do nothing
 * while it is null, which is the case until all three bricks are known.
 */
#include "designsystem/UIElements/ClassicSwapAnimation.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/tween/TweenShortcuts.h"

namespace ZORVPlatform::Spinners::ClassicSwapAnimation
{

using Engine::Ease;

namespace
{

constexpr float Pause = 0.5f;

std::shared_ptr<Engine::Tween> X(Engine::RectTransform* rect, float x, float duration, Ease ease = Ease::InOutQuad)
{
    auto tween = Engine::DOAnchorPosX(rect, x, duration);
    tween->SetEase(ease);
    return tween;
}

std::shared_ptr<Engine::Tween> Y(Engine::RectTransform* rect, float y, float duration, Ease ease = Ease::InOutQuad)
{
    auto tween = Engine::DOAnchorPosY(rect, y, duration);
    tween->SetEase(ease);
    return tween;
}

std::shared_ptr<Engine::Tween> Turn(Engine::RectTransform* rect, float degrees, float duration,
                                    Ease ease = Ease::InOutQuad)
{
    auto tween = Engine::DOLocalRotate(rect, {0.0f, 0.0f, degrees}, duration);
    tween->SetEase(ease);
    return tween;
}

// Looks at direct children only and takes the first one with the name. The result is null when no
// child matches, and Build then makes no loop.
Engine::RectTransform* Find(Engine::GameObject& owner, const char* name)
{
    Engine::Transform* t = owner.transform();
    for (int i = 0; i < t->childCount(); ++i)
        if (t->GetChild(i)->gameObject()->name == name)
            return t->GetChild(i)->gameObject()->GetComponent<Engine::RectTransform>();
    return nullptr;
}

}  // namespace

ClassicSwapAnimation::~ClassicSwapAnimation() = default;

void ClassicSwapAnimation::SetBricks(Engine::RectTransform* red, Engine::RectTransform* green,
                                     Engine::RectTransform* blue)
{
    _redBrick = red;
    _greenBrick = green;
    _blueBrick = blue;
    // Bricks handed over after waking (the loader found none by name, or had others) are animated
    // at once: the loop is built again and plays while the loader is shown.
    if (_sequence)
    {
        // The old loop repeats forever and would go on moving the earlier bricks, so it is killed
        // before the pointer is dropped.
        _sequence->Kill();
        _sequence.reset();
    }
    // If one of the three is null, Build returns early and no loop is left. Called before waking,
    // this already builds the loop, and Awake then keeps it.
    Build();
    if (_sequence && isActiveAndEnabled())
        _sequence->Play();
}

// Moves vertically only, so it needs no mirror factor and is identical in both phases. It takes
// 1.04 + 0.92 = 1.96 s, less than the green chain beside it.
std::shared_ptr<Engine::Sequence> ClassicSwapAnimation::RedSequence()
{
    auto sequence = Engine::Tweens::NewSequence();
    sequence->Append(Y(_redBrick, -13.0f, 1.04f));
    sequence->Append(Y(_redBrick, -3.333333f, 0.92f));
    return sequence;
}

// `s` is 1 or -1 and multiplies the x targets and angles but not the heights. With 1 the brick
// ends at x = -8.5, with -1 at 8.5, so the second phase brings it back across.
std::shared_ptr<Engine::Sequence> ClassicSwapAnimation::GreenSequence(float s)
{
    auto sequence = Engine::Tweens::NewSequence();
    Engine::RectTransform* b = _greenBrick;
    sequence->Append(X(b, 13.0f * s, 0.56f));
    sequence->Join(Y(b, 11.5f, 0.56f));
    sequence->Append(X(b, -12.5f * s, 0.68f));
    sequence->Join(Y(b, 6.0f, 0.4f, Ease::OutQuad));
    sequence->Append(Y(b, 10.5f, 0.28f));
    sequence->Append(X(b, -8.5f * s, 0.56f));
    sequence->Join(Y(b, 3.333333f, 0.56f));
    // The rotation chain runs alongside from the start.
    sequence->Insert(0.0f, Turn(b, -10.0f * s, 0.16f));
    // Insert takes absolute times, so these must be kept in step by hand: each start is at or
    // after the previous turn's end, such as 0.16 + 0.4 = 0.56. The last turn ends at 1.60 + 0.64
    // = 2.24 s, later than the final move at 2.08 s, and so sets the length of the phase.
    sequence->Insert(0.16f, Turn(b, 0.0f, 0.4f, Ease::OutBack));
    sequence->Insert(0.56f, Turn(b, -10.0f * s, 0.52f));
    sequence->Insert(1.08f, Turn(b, 10.0f * s, 0.48f));
    sequence->Insert(1.60f, Turn(b, 0.0f, 0.64f, Ease::InOutSine));
    return sequence;
}

// Runs opposite to green: with `s` = 1 it ends at x = 8.5, where green ends at -8.5. Both finish
// at the same height, 3.333333, which lets them trade places.
std::shared_ptr<Engine::Sequence> ClassicSwapAnimation::BlueSequence(float s)
{
    auto sequence = Engine::Tweens::NewSequence();
    Engine::RectTransform* b = _blueBrick;
    sequence->Append(X(b, -14.5f * s, 0.56f));
    sequence->Join(Y(b, 18.5f, 0.56f));
    sequence->Append(Y(b, 20.0f, 0.36f));
    sequence->Join(X(b, 15.5f * s, 0.56f));
    sequence->Append(Y(b, 14.5f, 0.2f));
    sequence->Append(X(b, 8.5f * s, 0.68f));
    sequence->Join(Y(b, 3.333333f, 0.68f));
    // The turns follow each other without a gap: 0.24, 0.62, 1.08, 1.64 and an end at 1.90 s.
    // Changing one duration means moving all the later start times.
    sequence->Insert(0.0f, Turn(b, 20.0f * s, 0.24f));
    sequence->Insert(0.24f, Turn(b, -10.0f * s, 0.38f, Ease::OutBack));
    sequence->Insert(0.62f, Turn(b, 10.0f * s, 0.46f, Ease::OutQuad));
    sequence->Insert(1.08f, Turn(b, -15.0f * s, 0.56f));
    sequence->Insert(1.64f, Turn(b, 0.0f, 0.26f));
    return sequence;
}

void ClassicSwapAnimation::Build()
{
    if (_redBrick == nullptr || _greenBrick == nullptr || _blueBrick == nullptr)
        return;
    _sequence = Engine::Tweens::NewSequence();
    _sequence->Append(RedSequence());
    _sequence->Join(GreenSequence(1.0f));
    _sequence->Join(BlueSequence(1.0f));
    _sequence->AppendInterval(Pause);
    _sequence->Append(RedSequence());
    _sequence->Join(GreenSequence(-1.0f));
    _sequence->Join(BlueSequence(-1.0f));
    _sequence->AppendInterval(Pause);
    // Restart jumps back to the start positions. The loop ends with green at x = 8.5 and blue at
    // -8.5, both at height 3.333333, and red at -3.333333, so the jump is invisible only if the
    // bricks rest there at first.
    _sequence->SetLoops(-1, Engine::LoopType::Restart);
    _sequence->SetAutoKill(false);
    // Left paused so that nothing moves until Start, OnEnable or SetBricks asks for it.
    _sequence->Pause();
}

void ClassicSwapAnimation::Awake()
{
    // Each brick is looked up separately, so those already handed over are kept and only the
    // missing ones are searched for by name.
    if (_redBrick == nullptr)
        _redBrick = Find(*gameObject(), RedBrickName);
    if (_greenBrick == nullptr)
        _greenBrick = Find(*gameObject(), GreenBrickName);
    if (_blueBrick == nullptr)
        _blueBrick = Find(*gameObject(), BlueBrickName);
    if (_sequence == nullptr)  // not built yet by bricks handed over before it woke
        Build();
}

void ClassicSwapAnimation::Start()
{
    if (_sequence)
        _sequence->Play();
}

void ClassicSwapAnimation::OnEnable()
{
    if (_sequence)
        _sequence->Play();
}

void ClassicSwapAnimation::OnDisable()
{
    if (_sequence)
        _sequence->Pause();
}

void ClassicSwapAnimation::OnDestroy()
{
    // The loop never ends by itself, so it has to be killed before the bricks it moves go away.
    if (_sequence)
        _sequence->Kill();
    _sequence.reset();
}

}  // namespace ZORVPlatform::Spinners::ClassicSwapAnimation
