#pragma once
// Hand tutorials as data: an ordered list of slices per hand (a finger moving to a point of the
// tutorial view, pressed or not, over a duration and ease) with loop brackets, and the four
// built-in tutorials.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/scene/tween/Ease.h"
#include "platform/directing/StepVisualizer/StepVisualizerTypes.h"

namespace ZORVPlatform::Agents::Tutorial
{

using TutorialAnimationType = StepView::TutorialAnimationType;

enum class Hand : std::int32_t
{
    Left = 0,
    Right = 1,
};

enum class FingerState : std::int32_t
{
    Default = 0,
    Pressed = 1,
};

enum class MarkerType : std::int32_t
{
    None = 0,
    BeginLoop = 1,
    EndLoop = 2,
};

class TutorialAnimationSlice
{
public:
    /// A loop bracket.
    explicit TutorialAnimationSlice(MarkerType marker) : Marker(marker) {}
    /// A motion of one finger.
    TutorialAnimationSlice(float duration, Hand hand, FingerState state, bool isEnabled, Engine::Vector2 targetPosition,
                           Engine::Ease ease)
        : TargetPosition(targetPosition), Ease(ease), Type(hand), State(state), Duration(duration), IsEnabled(isEnabled)
    {
    }

    /// Fractions of the tutorial view's width (x) and height (y).
    Engine::Vector2 TargetPosition{0.0f, 0.0f};
    Engine::Ease Ease = Engine::Ease::Linear;
    Hand Type = Hand::Left;
    FingerState State = FingerState::Default;
    MarkerType Marker = MarkerType::None;
    float Duration = 0.0f;
    bool IsEnabled = false;

    bool IsPressed() const { return State == FingerState::Pressed; }
};

/// A tutorial: its name (also its key in the stored records), where it plays, its slices, and
/// while it plays its sequence and hands (the step view's reading of the hands is kept current by
/// the playing sequence).
class TutorialAnimation : public StepView::TutorialAnimation
{
public:
    TutorialAnimation(std::string name, TutorialAnimationType type)
    {
        Name = std::move(name);
        Type = type;
    }
    std::vector<TutorialAnimationSlice> Slices;
    void AddSlice(TutorialAnimationSlice slice) { Slices.push_back(slice); }
    void AddMarker(MarkerType marker) { Slices.emplace_back(marker); }
};

struct TutorialCommonConstants
{
    static constexpr const char* RotateTutorialName = "TUTORIAL_MOVE";
    static constexpr const char* ZoomTutorialName = "TUTORIAL_ZOOM";
    static constexpr const char* EopOpenTutorialName = "TUTORIAL_EOP_OPEN";
    static constexpr const char* EopCloseTutorialName = "TUTORIAL_EOP_CLOSE";
    /// Every built-in slice duration is its base value times this.
    static constexpr float FigmaAnimationScaleFactor = 1.5f;
    /// Each half of showing or hiding a hand; a tutorial ended within it counts as skipped.
    static constexpr float HandShowDuration = 0.25f;

    static std::shared_ptr<TutorialAnimation> CreateRotateTutorialAnimation();
    static std::shared_ptr<TutorialAnimation> CreateZoomTutorialAnimation();
    static std::shared_ptr<TutorialAnimation> CreateEopOpenTutorialAnimation();
    static std::shared_ptr<TutorialAnimation> CreateEopCloseTutorialAnimation();
};

}  // namespace ZORVPlatform::Agents::Tutorial
