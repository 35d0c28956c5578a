#pragma once
// What a parent asks of a new step navigation: how far the slider may be dragged and which
// progress display the bar shows.

namespace ZORVPlatform::Agents::StepNavigation
{

enum class ProgressVisuals
{
    /// No progress display.
    None = 0,
    /// Two progress bars that flash the new progress on each step.
    ProgressBar = 1,
    /// A draggable step slider.
    ProgressSlider = 2,
};

enum class NextButtonLook
{
    Classic = 0,
    Complete = 1,
};

struct CreateStepNavigationOptions
{
    /// True: the slider may be dragged up to the last step; false: only up to the furthest step
    /// the user has reached.
    bool CanSlideForward = false;
    StepNavigation::ProgressVisuals ProgressVisuals = StepNavigation::ProgressVisuals::None;
};

/// The step view's record of which navigation buttons something covers (the view ignores it).
struct StepNavigationOcclusionSettings
{
    bool PreviousOccluded = false;
    bool NextOccluded = false;
};

}  // namespace ZORVPlatform::Agents::StepNavigation
