/*
 * SetUp resets the engine's global state and prepares a phone display, the log, the parent and the
 * tracking; Make then adds the canvas, the view, the audio and the control. The audio is made
 * there because it needs the view to tell the clips apart. The three fakes hold the same log, so
 * its lines keep the order of events across them. Handler and DragTo need a view, so Make has to
 * come first, and time moves only when Frames runs the player loop.
 */
#pragma once
// A step navigation built from its view template on a virtual clock, with a parent, a tracking
// service and a sound service that write into one shared log, so tests can check what happened
// in which order.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "designsystem/Button/ConfigurableButton.h"
#include "designsystem/Display/DisplayUtility.h"
#include "engine/core/PlayerLoop.h"
#include "engine/io/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/LayoutRebuilder.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/java/DisplayJavaClasses.h"
#include "engine/scene/java/JavaInterop.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/ui/Canvas.h"
#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents-framework/PAC/ControlFactory.h"
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"
#include "platform/agents-framework/Services/Tracking/TrackingEvents.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"
#include "platform/agents/StepNavigation/ElementShowHideTween.h"
#include "platform/agents/StepNavigation/SliderControl.h"
#include "platform/agents/StepNavigation/SliderHandler.h"
#include "platform/agents/StepNavigation/StepNavigationControl.h"
#include "platform/agents/StepNavigation/StepNavigationEventArguments.h"
#include "platform/agents/StepNavigation/StepNavigationPresentation.h"
#include "testing/AgentFakes.h"

namespace StepNavigationTests
{

using namespace ZORVPlatform::Agents::StepNavigation;
using namespace ZORVPlatform::Agents::StepNavigation::EventArguments;
using ZORVPlatform::SliderControl;
using ZORVPlatform::StepNavigationPresentation;
using ZORVPlatform::Runtime::Agents::ProgressSlider::SliderHandler;

using Log = std::vector<std::string>;

/// Keeps every event the control raises and writes its kind into the log.
class RecordingParent : public ZorvTesting::RecordingParent
{
public:
    explicit RecordingParent(std::shared_ptr<Log> log) : _log(std::move(log)) {}
    // The first matching type decides the line: a drag to step 9 is written as "drag 9". Kinds
    // without a branch, such as button clicks, are written as "other", so an unexpected event
    // still shows up when a test compares the whole log.
    void Notify(const ZORVPlatform::PAC::EventArgumentPtr& argument) override
    {
        // The base class gets the argument first, so tests can also look the event up by its type
        // and not just by its log line.
        ZorvTesting::RecordingParent::Notify(argument);
        if (auto* state = dynamic_cast<ZORVPlatform::Tracking::TrackingStateEventArgument*>(argument.get()))
            _log->push_back("event " + state->EventIdentifier);
        else if (auto* drag = dynamic_cast<SliderDragEventArgument*>(argument.get()))
            _log->push_back("drag " + std::to_string(drag->SliderIndex));
        else if (dynamic_cast<SliderReleaseEventArgument*>(argument.get()) != nullptr)
            _log->push_back("release");
        else
            _log->push_back("other");
    }

private:
    std::shared_ptr<Log> _log;
};

/// Writes every slider drag it is asked to track into the log.
class RecordingTracking final : public ZORVPlatform::ITrackingService
{
public:
    explicit RecordingTracking(std::shared_ptr<Log> log) : _log(std::move(log)) {}
    // Numbers are written as start, end, forward visits and backward visits. A drag from 4 to 6
    // that touched 9 and 2 gives "track slider-drag 4 6 5 2".
    void TrackEvent(ZORVPlatform::Tracking::TrackingContextPtr event) override
    {
        if (auto* drag = dynamic_cast<ZORVPlatform::Tracking::SliderDrag*>(event.get()))
            _log->push_back("track slider-drag " + std::to_string(drag->FromIndex) + " " +
                            std::to_string(drag->ToIndex) + " " + std::to_string(drag->PositiveVisits) + " " +
                            std::to_string(drag->NegativeVisits));
        else
            _log->push_back("track other");
    }
    // The extra contexts are dropped here and in the overload below, so a drag leaves the same
    // line whichever overload is called.
    void TrackEvent(ZORVPlatform::Tracking::TrackingContextPtr event, ZORVPlatform::Tracking::TrackingContextPtr) override
    {
        TrackEvent(std::move(event));
    }
    void TrackEvent(ZORVPlatform::Tracking::TrackingContextPtr event,
                    std::vector<ZORVPlatform::Tracking::TrackingContextPtr>) override
    {
        TrackEvent(std::move(event));
    }
    // No handler is kept and the same handle comes back each time, so subscribers to this service
    // hear nothing.
    Engine::EventHandle AddTrackingEvent(Handler) override { return 0; }
    void RemoveTrackingEvent(Engine::EventHandle) override {}
    void UpdateScreen(const std::string&) override {}
    const ZORVPlatform::ScreenState& GetScreenState() const override { return _screen; }
    std::vector<ZORVPlatform::Tracking::TrackingContextPtr> AllContexts() const override { return {}; }

protected:
    bool TryGetContextOf(std::type_index, ZORVPlatform::Tracking::TrackingContextPtr&) const override { return false; }
    void RemoveGroup(std::type_index) override {}
    void SetContextOf(std::type_index, ZORVPlatform::Tracking::TrackingContextPtr) override {}
    void RemoveContextOf(std::type_index, const ZORVPlatform::Tracking::TrackingContextPtr&) override {}

private:
    std::shared_ptr<Log> _log;
    ZORVPlatform::ScreenState _screen;
};

/// Writes which clip each one-shot sound played, with its pitch flag.
class RecordingAudio final : public ZORVPlatform::Audio::IAudioManager
{
public:
    // The view is a plain pointer and is not owned. It has to stay alive for as long as sounds are
    // played; with null, clips are logged as "other".
    RecordingAudio(std::shared_ptr<Log> log, const StepNavigationPresentation* view) : _log(std::move(log)), _view(view) {}
    Engine::Guid PlayMusic(std::shared_ptr<Engine::AudioClip>, bool, float) override { return Engine::Guid::Empty(); }
    // Clips are told apart by identity with the view's fields, checked in order: if two fields
    // shared one clip, the first match would name it. Pitch and a fade other than zero are added
    // as suffixes, as in "sound timeline pitched".
    void PlaySfx(std::shared_ptr<Engine::AudioClip> clip, float fade, bool pitch) override
    {
        std::string name = "other";
        if (_view != nullptr && clip == _view->timelineSound)
            name = "timeline";
        else if (_view != nullptr && clip == _view->nextButtonSound)
            name = "next";
        else if (_view != nullptr && clip == _view->backButtonSound)
            name = "back";
        _log->push_back("sound " + name + (pitch ? " pitched" : "") + (fade != 0.0f ? " faded" : ""));
    }
    Engine::Guid PlayLoopedSfx(std::shared_ptr<Engine::AudioClip>, float) override { return Engine::Guid::Empty(); }
    void StopLoopingSound(const Engine::Guid&, float) override {}
    void KillLoopingSounds() override {}
    void FadeAudioTo(const Engine::Guid&, float, float) override {}
    Engine::Guid GetCurrentMusicId() override { return Engine::Guid::Empty(); }
    void ResumeSound(const Engine::Guid&) override {}
    void PauseSound(const Engine::Guid&) override {}
    void SetSfxEnabled(bool) override {}
    void SetMusicEnabled(bool) override {}
    void Dispose() override {}

private:
    std::shared_ptr<Log> _log;
    const StepNavigationPresentation* _view;
};

/// A device: pixels, density and the diagonal in inches.
struct Device
{
    int width = 1170;
    int height = 2532;
    float density = 3.0f;
    float diagonalInches = 6.1f;
};
// The phone is taller than wide and the tablet wider than tall, so UseDevice gives them portrait
// and landscape.
inline constexpr Device Phone{1170, 2532, 3.0f, 6.1f};
inline constexpr Device Tablet{2048, 1536, 2.0f, 10.5f};

// Runs both before and after a test, because this state is global to the process and would
// otherwise pass from one test to the next.
inline void ResetWorld()
{
    Mosskit::InterfaceEvents::OnApplicationQuit();
    Mosskit::DisplayUtility::ResetForTests();
    Engine::Tweens::Clear();
    Engine::SceneRuntime::Instance().Reset();
    Engine::Resources::Reset();
    Engine::Resources::ClearSearchPaths();
    Engine::SceneManager::Reset();
    Engine::LayoutRebuilder::Reset();
    Engine::Screen::Reset();
    Engine::Application::ResetForTests();
    Engine::JavaRegistry::Reset();
    Engine::PlayerLoop::Reset(true);
    // The hooks and the Java classes are installed after the player loop and the registry have
    // been reset; done earlier, the resets would drop them again.
    Engine::Application::InstallFrameHooks();
    Engine::RegisterDisplayJavaClasses();
    StepNavigationPresentation::ResetCameraPaddingForTests();
}

/// Installs the device and a safe area whose bottom inset is `bottomPoints`.
inline void UseDevice(const Device& d, float bottomPoints = 0.0f)
{
    Engine::DisplayInfo info;
    info.width = d.width;
    info.height = d.height;
    info.density = d.density;
    // Pixels along the diagonal divided by its length in inches. For the phone that is about 2789
    // / 6.1, or 457 dots per inch; for the tablet 2560 / 10.5, or about 244.
    const float dpi = std::hypot(static_cast<float>(d.width), static_cast<float>(d.height)) / d.diagonalInches;
    info.xdpi = info.ydpi = dpi;
    info.orientation = d.width > d.height ? Engine::ScreenOrientation::LandscapeLeft : Engine::ScreenOrientation::Portrait;
    Engine::Screen::SetDisplay(info);
    // The interface events are stopped and the display utility is reset before the restart, so
    // that they start from the display set just above and not from the earlier one.
    Mosskit::InterfaceEvents::OnApplicationQuit();
    Mosskit::DisplayUtility::ResetForTests();
    Mosskit::InterfaceEvents::Start();
    if (bottomPoints > 0.0f)
    {
        // Points become pixels through the density: 34 points on the phone are 34 * 3 = 102
        // pixels, which leaves a safe area from y = 102 with a height of 2532 - 102 = 2430. With 0
        // points no external area is set.
        const float px = bottomPoints * d.density;
        Mosskit::DisplayUtility::SetExternalSafeArea(
            Engine::Rect(0.0f, px, static_cast<float>(d.width), static_cast<float>(d.height) - px));
    }
}

class StepNavigationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetWorld();
        Engine::InstallSceneSystems();
        Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
        UseDevice(Phone);
        // The log has to exist before the parent and the tracking, since each takes its own shared
        // pointer to it.
        log = std::make_shared<Log>();
        parent = std::make_unique<RecordingParent>(log);
        tracking = std::make_shared<RecordingTracking>(log);
    }
    void TearDown() override
    {
        // Empty when a test never called Make or has already released its control, so this cleans
        // up only what is left.
        if (control)
        {
            control->Dispose();
            control.reset();
        }
        // Released controls are flushed while the scene still exists; the reset below takes the
        // scene away.
        ZORVPlatform::PAC::ControlFactory::FlushReleased();
        ResetWorld();
        Engine::UninstallSceneSystems();
    }

    /// The view under a canvas the size of a 390 × 844 point phone screen, and its control; with
    /// `active` false the canvas is switched off before the view is made.
    void Make(ProgressVisuals visuals, bool canSlideForward, bool active = true)
    {
        canvas = Engine::GameObject::CreateUI("NaturalScalingCanvas");
        canvas->AddComponent<Engine::Canvas>();
        // The phone's size in points: 1170 / 3 = 390 and 2532 / 3 = 844.
        canvas->transform()->rectTransform()->SetSizeDelta({390.0f, 844.0f});
        // Set before the view is made, so with `active` false the view comes to life under a
        // canvas that is already off.
        canvas->SetActive(active);
        Engine::GameObject* root =
            Engine::Instantiate(Engine::Resources::LoadTemplate(StepNavigationPresentation::TemplatePath),
                                canvas->transform());
        view = root->GetComponent<StepNavigationPresentation>();
        audio = std::make_shared<RecordingAudio>(log, view);
        CreateStepNavigationOptions options;
        options.CanSlideForward = canSlideForward;
        options.ProgressVisuals = visuals;
        auto abstraction = std::make_unique<StepNavigationAbstraction>(options);
        abstraction->SetTrackingService(tracking);
        // The view and the parent are passed as plain pointers: the scene owns the view and the
        // fixture owns the parent. The sliding flag goes in twice, through the options and as an
        // argument, and both come from the same parameter.
        control = ZORVPlatform::PAC::MakeControl<StepNavigationControl>(view, std::move(abstraction), parent.get(),
                                                                        audio, canSlideForward);
        Frames(1);
    }

    // A frame lasts 1/60 s unless told otherwise, so 60 frames are one second of virtual time.
    static void Frames(int count, float dt = 1.0f / 60.0f) { Engine::PlayerLoop::Instance().RunFrames(count, dt); }

    SliderHandler& Handler() const { return *view->_sliderControl->sliderHandler; }
    /// A drag of the slider's handle to `value`, as the pointer moves it.
    void DragTo(float value)
    {
        // The value changes first and the handler hears of the drag afterwards, so it reads the
        // new position.
        Handler().slider->SetValue(value);
        Handler().OnDrag();
    }
    static bool Visible(Engine::Component* element)
    {
        // An element with a show and hide tween is judged by the tween's own state, since its game
        // object may stay active while it is hidden. Without a tween the active flag decides.
        auto* tween = element->gameObject()->GetComponent<ElementShowHideTween>();
        return tween != nullptr ? tween->IsVisible() : element->gameObject()->activeSelf();
    }

    // Members are destroyed in reverse order, so the control goes before the audio, the tracking
    // and the parent it was given, and the log is the last of them to go.
    std::shared_ptr<Log> log;
    std::unique_ptr<RecordingParent> parent;
    std::shared_ptr<RecordingTracking> tracking;
    std::shared_ptr<RecordingAudio> audio;
    // Owned by the scene, as is the view. Each Make points both at new objects.
    Engine::GameObject* canvas = nullptr;
    StepNavigationPresentation* view = nullptr;
    std::unique_ptr<StepNavigationControl> control;
};

}  // namespace StepNavigationTests
