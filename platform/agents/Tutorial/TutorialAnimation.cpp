/*
 * Builds the four built-in tutorials, each call returning a new animation. The slices before the
 * BeginLoop marker bring the unpressed hand to its starting point, and those between the markers
 * form the repeated gesture. In all four, the last slice of a loop ends at the point the hand held
 * when the loop began, so a repeat starts without a jump; keep this when changing a position.
 */
#include "platform/agents/Tutorial/TutorialAnimation.h"

namespace ZORVPlatform::Agents::Tutorial
{

namespace
{
using E = Engine::Ease;
constexpr float S = TutorialCommonConstants::FigmaAnimationScaleFactor;

/// One enabled motion of `base` seconds (before scaling).
TutorialAnimationSlice Move(Hand hand, float base, float x, float y, E ease, FingerState state)
{
    // A base of 1.0 gives a slice of 1.5 seconds.
    return TutorialAnimationSlice(base * S, hand, state, true, {x, y}, ease);
}
constexpr Hand L = Hand::Left;
constexpr Hand R = Hand::Right;
constexpr FingerState Up = FingerState::Default;
constexpr FingerState Down = FingerState::Pressed;
}  // namespace

std::shared_ptr<TutorialAnimation> TutorialCommonConstants::CreateRotateTutorialAnimation()
{
    auto a = std::make_shared<TutorialAnimation>(RotateTutorialName, TutorialAnimationType::Scene);
    a->AddSlice(Move(L, 0.05f, 0.6f, 0.5f, E::Linear, Up));
    a->AddSlice(Move(L, 0.3f, 0.5f, 0.5f, E::InOutCubic, Up));
    a->AddSlice(Move(L, 0.3f, 0.5f, 0.5f, E::Linear, Up));
    a->AddMarker(MarkerType::BeginLoop);
    // The finger stays pressed for the whole loop: it drags from 0.5 to 0.7 of the width, rests
    // there, and drags back. The bases add up to 2.3, so one round takes 3.45 seconds.
    a->AddSlice(Move(L, 1.0f, 0.7f, 0.5f, E::InOutSine, Down));
    a->AddSlice(Move(L, 0.3f, 0.7f, 0.5f, E::InOutCubic, Down));
    a->AddSlice(Move(L, 1.0f, 0.5f, 0.5f, E::InOutSine, Down));
    a->AddMarker(MarkerType::EndLoop);
    return a;
}

std::shared_ptr<TutorialAnimation> TutorialCommonConstants::CreateZoomTutorialAnimation()
{
    auto a = std::make_shared<TutorialAnimation>(ZoomTutorialName, TutorialAnimationType::Scene);
    // A base of zero is still zero after scaling, so these two slices set the starting points
    // without taking time.
    a->AddSlice(Move(L, 0.0f, 0.55f, 0.5f, E::Linear, Up));
    a->AddSlice(Move(R, 0.0f, 0.72f, 0.6f, E::Linear, Up));
    a->AddSlice(Move(L, 0.5f, 0.55f, 0.5f, E::Linear, Up));
    a->AddSlice(Move(R, 0.5f, 0.72f, 0.6f, E::Linear, Up));
    a->AddMarker(MarkerType::BeginLoop);
    // Pinch out: the start points moved by -0.1 and +0.1 on both axes; hold; back in; hold.
    a->AddSlice(Move(L, 0.8f, 0.45f, 0.4f, E::Linear, Down));
    // Left and right slices come in pairs of equal duration, which keeps the two fingers in step.
    // Changing one duration without its partner would let the hands drift apart with each round.
    // Each hand's loop has a base of 2.2, or 3.3 seconds.
    a->AddSlice(Move(R, 0.8f, 0.82f, 0.7f, E::Linear, Down));
    a->AddSlice(Move(L, 0.3f, 0.45f, 0.4f, E::Linear, Down));
    a->AddSlice(Move(R, 0.3f, 0.82f, 0.7f, E::Linear, Down));
    a->AddSlice(Move(L, 0.8f, 0.55f, 0.5f, E::Linear, Down));
    a->AddSlice(Move(R, 0.8f, 0.72f, 0.6f, E::Linear, Down));
    a->AddSlice(Move(L, 0.3f, 0.55f, 0.5f, E::Linear, Down));
    a->AddSlice(Move(R, 0.3f, 0.72f, 0.6f, E::Linear, Down));
    a->AddMarker(MarkerType::EndLoop);
    return a;
}

std::shared_ptr<TutorialAnimation> TutorialCommonConstants::CreateEopOpenTutorialAnimation()
{
    auto a = std::make_shared<TutorialAnimation>(EopOpenTutorialName, TutorialAnimationType::Eop);
    a->AddSlice(Move(R, 0.0f, 0.35f, 0.5f, E::Linear, Up));
    a->AddSlice(Move(R, 0.3f, 0.2f, 0.5f, E::InOutBounce, Up));
    a->AddMarker(MarkerType::BeginLoop);
    // Pressed only on the way from 0.2 to 0.35; the way back is unpressed, so the gesture reads as
    // a swipe in one direction and not as a drag to and fro.
    a->AddSlice(Move(R, 1.0f, 0.35f, 0.5f, E::InOutQuad, Down));
    a->AddSlice(Move(R, 0.3f, 0.2f, 0.5f, E::InOutQuad, Up));
    a->AddSlice(Move(R, 0.1f, 0.2f, 0.5f, E::InOutQuad, Up));
    a->AddMarker(MarkerType::EndLoop);
    return a;
}

std::shared_ptr<TutorialAnimation> TutorialCommonConstants::CreateEopCloseTutorialAnimation()
{
    auto a = std::make_shared<TutorialAnimation>(EopCloseTutorialName, TutorialAnimationType::EopFullScreen);
    a->AddSlice(Move(R, 0.0f, 0.7f, 0.5f, E::Linear, Up));
    a->AddSlice(Move(R, 0.5f, 1.0f, 0.5f, E::InOutQuad, Up));
    a->AddMarker(MarkerType::BeginLoop);
    // Slices that repeat the previous target change the finger state or hold the hand still: it
    // waits at the right edge, presses there, drags to 0.9, rests, lifts in place and returns
    // unpressed. The bases add up to 2.5, so one round takes 3.75 seconds.
    a->AddSlice(Move(R, 0.1f, 1.0f, 0.5f, E::InOutQuad, Up));
    a->AddSlice(Move(R, 0.1f, 1.0f, 0.5f, E::InOutQuad, Down));
    a->AddSlice(Move(R, 0.6f, 0.9f, 0.5f, E::InOutQuad, Down));
    a->AddSlice(Move(R, 0.6f, 0.9f, 0.5f, E::InOutQuad, Down));
    a->AddSlice(Move(R, 0.6f, 0.9f, 0.5f, E::InOutQuad, Up));
    a->AddSlice(Move(R, 0.5f, 1.0f, 0.5f, E::InOutQuad, Up));
    a->AddMarker(MarkerType::EndLoop);
    return a;
}

}  // namespace ZORVPlatform::Agents::Tutorial
