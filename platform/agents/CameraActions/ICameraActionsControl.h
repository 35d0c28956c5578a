/*
 * Sets out how the camera action buttons' control, view and data source talk to each other.
 * Requests travel to the view as button flags, which can be combined so that one call addresses
 * both buttons, and taps come back through the two events on the presentation interface. The
 * abstraction supplies the screen density and the tracking service.
 */
#pragma once
// The camera actions' interfaces and their button flags.

#include <cstdint>
#include <memory>

#include "engine/core/Event.h"
#include "engine/scene/media/AudioSource.h"
#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Agents::CameraActions
{

// Each button has its own bit, so a value can also be a set: ResetCamera | Callout is 3.
enum class CameraActionButton : std::uint8_t
{
    None = 0,
    ResetCamera = 1,
    Callout = 2,
};
constexpr CameraActionButton operator|(CameraActionButton a, CameraActionButton b)
{
    return static_cast<CameraActionButton>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr CameraActionButton operator&(CameraActionButton a, CameraActionButton b)
{
    return static_cast<CameraActionButton>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
// The mask keeps the complement within the two defined bits: ~ResetCamera gives 2, which is
// Callout. A further flag needs a wider mask.
constexpr CameraActionButton operator~(CameraActionButton a)
{
    return static_cast<CameraActionButton>(~static_cast<std::uint8_t>(a) & 3u);
}
// True only if the set holds all bits of the second argument, so asking for both buttons fails
// when one is missing. None is ruled out explicitly, because (set & None) == None holds for any
// set.
constexpr bool Has(CameraActionButton set, CameraActionButton button)
{
    return (set & button) == button && button != CameraActionButton::None;
}

class ICameraActionsControl : public virtual PAC::IControl
{
public:
    virtual void Show(CameraActionButton buttonToShow) = 0;
    virtual void Hide(CameraActionButton buttonToHide) = 0;
    virtual void OnResetCameraButtonClicked() = 0;
    virtual void Setup(std::shared_ptr<DataModels::BiStep> contextToBiStep,
                       std::shared_ptr<DataModels::ViewInfo> contextToView) = 0;
    virtual void SetCalloutButtonState(bool isCalloutSelected) = 0;
    virtual void SetLocked(CameraActionButton button, bool locked) = 0;
};

class ICameraActionsPresentation : public virtual PAC::IPresentation, public virtual PAC::IUIPresentationSortOrder
{
public:
    Engine::Event<> ResetButtonClicked;
    Engine::Event<> CalloutButtonClicked;
    virtual std::shared_ptr<Engine::AudioClip> GetButtonSound() = 0;
    virtual void ShowButton(CameraActionButton buttonToShow, PAC::Callback onComplete) = 0;
    virtual void HideButton(CameraActionButton buttonToHide, PAC::Callback onComplete) = 0;
    // This overload would hide the inherited ShowImmediate without arguments, hence the using
    // declaration after it.
    virtual void ShowImmediate(CameraActionButton buttonToShow) = 0;
    using PAC::IPresentation::ShowImmediate;
    virtual void SetCalloutButtonState(bool isCalloutSelected) = 0;
    virtual void SetLocked(CameraActionButton button, bool locked) = 0;
};

class ICameraActionsAbstraction : public virtual PAC::IAbstraction
{
public:
    virtual float GetDpi() = 0;
    virtual std::shared_ptr<ITrackingService> TrackingService() const = 0;
};

}  // namespace ZORVPlatform::Agents::CameraActions
