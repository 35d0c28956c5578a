#pragma once

// The plain camera move, the parts-panel (element overview) transition and the advanced-callout
// transition.

#include <functional>
#include <memory>

#include "platform/directing/Transitions/Base/BaseTransitionSequence.h"
#include "platform/directing/Transitions/TransitionSequence.h"

namespace ZORVPlatform::DataModels
{
class BiStep;
}

namespace ZORVPlatform::Directing::Agents::StepNavigation
{
class IStepNavigationControl;
}

namespace ZORVPlatform::Directing::Agents::ElementOverview
{
class IElementOverviewControl;
}
namespace ZORVPlatform::Directing::Agents::AlignmentElements
{
class IAlignmentElementsControl;
}
namespace ZORVPlatform::Directing::Agents::AdvancedCallouts
{
class IAdvancedCalloutsControl;
}

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

/// Flies the step camera to the target's active camera in a time that grows with the distance.
class MoveSimpleCameraTransition : public Base::CameraTransitionSequence
{
public:
    explicit MoveSimpleCameraTransition(Base::ContextPtr context);
    std::string GetTypeName() const override { return "MoveSimpleCameraTransition"; }

    /// Seconds per unit of camera distance.
    float CameraAnimationDurationPerUnit = 0.05f;
    float MaxCameraAnimationDuration = 0.8f;
    float MinCameraAnimationDuration = 0.375f;

    /// The move's duration for a camera distance: distance × per-unit time clamped to
    /// [min, max] (the minimum for a distance that is not a number); 0 when the move is skipped.
    float DurationForDistance(float distance) const;
    bool ShouldSkipCameraTransition() const { return _shouldSkipCameraTransition; }

protected:
    Engine::Task<void> PreCameraSequence() override;
    Engine::Task<void> CameraSequence() override;
    Engine::Task<void> PostCameraSequence() override;

private:
    bool _shouldSkipCameraTransition = false;
};

/// Fills the parts panel with the target step's parts and waits until the panel has presented
/// them (and, full screen, until the alignment panel has been closed). Takes the next button.
class ElementOverviewTransitionSequence : public Base::BaseTransitionSequence, public IProceedableSequence
{
public:
    ElementOverviewTransitionSequence(Base::ContextPtr context,
                                      std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> elementOverviewControl,
                                      std::shared_ptr<Agents::AlignmentElements::IAlignmentElementsControl> alignmentElementsControl,
                                      bool instant);
    ~ElementOverviewTransitionSequence() override;
    std::string GetTypeName() const override { return "ElementOverviewTransitionSequence"; }

    void Proceed() override;

protected:
    void Cleanup() override {}
    Engine::Task<void> PlaySequence() override;
    virtual void HandleEop(std::shared_ptr<DataModels::BiStep> biStep, bool seamless, std::function<void()> onFullscreenClosed);
    virtual void ShowAlignmentElements(std::shared_ptr<DataModels::BiStep> biStep, std::function<void()> onClosed);

    std::shared_ptr<DataModels::BiStep> _to() const;
    std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> _stepNavigation() const;

    std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> _elementOverviewControl;
    std::shared_ptr<Agents::AlignmentElements::IAlignmentElementsControl> _alignmentElementsControl;
    bool _haveShownAlignmentElements = false;
    bool _seamless = false;
    bool _stepInfoSet = false;

private:
    void Finalize(bool wasKilled);
    bool ShouldShowAlignmentElements(const std::shared_ptr<DataModels::BiStep>& biStep) const;

    Engine::EventHandle _finalizeHandle = 0;
};

/// Sets up and opens the advanced-callout window of a target step that has callout data.
class AdvancedCalloutTransitionSequence : public Base::CameraTransitionSequence
{
public:
    AdvancedCalloutTransitionSequence(Base::ContextPtr context,
                                      std::shared_ptr<Agents::AdvancedCallouts::IAdvancedCalloutsControl> advancedCalloutsControl);
    std::string GetTypeName() const override { return "AdvancedCalloutTransitionSequence"; }

protected:
    Engine::Task<void> PreCameraSequence() override;
    Engine::Task<void> CameraSequence() override;
    Engine::Task<void> PostCameraSequence() override;

private:
    std::shared_ptr<Agents::AdvancedCallouts::IAdvancedCalloutsControl> _advancedCalloutsControl;
};

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
