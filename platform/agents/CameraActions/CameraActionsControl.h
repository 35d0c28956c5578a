#pragma once
// Camera actions: the reset-camera button (shown once the user moved the camera away from the
// step's configured position; a tap asks the step view to bring it back) and the callout button
// (on steps with a callout view: switches between the main view and the first extra view). Both
// fade in and out; taps play the click sound and are tracked.

#include <memory>

#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents/CameraActions/ICameraActionsControl.h"

namespace ZORVPlatform::Agents::CameraActions
{

class CameraActionsAbstraction : public PAC::Abstraction, public virtual ICameraActionsAbstraction
{
public:
    float GetDpi() override;
    std::shared_ptr<ITrackingService> TrackingService() const override { return _trackingService; }
    void SetTrackingService(std::shared_ptr<ITrackingService> service) { _trackingService = std::move(service); }

private:
    std::shared_ptr<ITrackingService> _trackingService;
};

class CameraActionsControl : public PAC::Control<ICameraActionsPresentation, ICameraActionsAbstraction>,
                             public virtual ICameraActionsControl
{
public:
    CameraActionsControl(ICameraActionsPresentation* presentation,
                         std::unique_ptr<ICameraActionsAbstraction> abstraction, PAC::IMediator* parent,
                         std::shared_ptr<ZORVPlatform::Audio::IAudioManager> audioManager);

    void Show(CameraActionButton buttonToShow) override;
    void Hide(CameraActionButton buttonToHide) override;
    void OnResetCameraButtonClicked() override;
    void Setup(std::shared_ptr<DataModels::BiStep> contextToBiStep,
               std::shared_ptr<DataModels::ViewInfo> contextToView) override;
    void SetCalloutButtonState(bool isCalloutSelected) override;
    void SetLocked(CameraActionButton button, bool locked) override;

    CameraActionButton ShownButtons() const { return shownButtons; }

protected:
    void OnConstruct() override;
    void OnDispose() override;

private:
    void CalloutButtonClicked();
    void PlaySound();
    void Track(Tracking::TrackingContextPtr event);

    std::shared_ptr<ZORVPlatform::Audio::IAudioManager> _audioManager;
    std::shared_ptr<DataModels::BiStep> contextToBiStep;
    CameraActionButton shownButtons = CameraActionButton::None;
    Engine::EventHandle _resetHandle = 0;
    Engine::EventHandle _calloutHandle = 0;
};

void RegisterCameraActionsAgent();

}  // namespace ZORVPlatform::Agents::CameraActions
