/*
 * Backs each agent interface with a small recorder, so step changes can run without a renderer and
 * be inspected afterwards. HeadlessControl supplies the plain answers and the name prefix, and
 * HeadlessShowHide adds showing and hiding on top. The agents that derive from neither hold the
 * log pointer themselves. Results are read in two ways: the shared CallLog gives the order of
 * calls across agents, while getters such as ShownBricks and InputEnabled give the state reached.
 * HeadlessAgents ties one agent of each kind to a log, and StepPlayer takes that bundle to play a
 * timeline.
 */
#pragma once

// Agents without a screen for playing step changes headless (the step player, developer commands
// and tests): the 3D step view, the step navigation, the parts panel, the bag, the multi-build
// widget, the right-versus-wrong comparison, callouts, alignment elements and the media players.
// Each records what it was asked, one line per call, in a shared log; work that would animate
// takes effect at once and calls back at once. The 3D view keeps the camera data it was moved to
// and which bricks it shows or ghosts; the bag waits for taps as a user opens it.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Transitions/Agents/GuidanceAgents.h"
#include "platform/directing/Transitions/Agents/MediaAgents.h"
#include "platform/directing/Transitions/Agents/PartsPanelAgents.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"

namespace ZORVPlatform::Directing::Player
{

/// The calls the agents received, in order.
class CallLog
{
public:
    // Appends at the end, so a line's position is its place in time across the agents that share
    // this log. The string is taken by value and moved in, which spares a copy for the temporaries
    // that Record builds.
    void Add(std::string line) { _lines.push_back(std::move(line)); }
    // Returns the live vector, not a snapshot. A further Add may reallocate it and Clear empties
    // it, so copy the lines before playing on if two stages are to be compared.
    const std::vector<std::string>& Lines() const { return _lines; }
    // Affects every holder of this log, because the agents share it by pointer. Clearing between
    // two steps leaves just the calls of the second.
    void Clear() { _lines.clear(); }
    /// The lines that start with the text.
    std::vector<std::string> StartingWith(const std::string& prefix) const;

private:
    // Grows with each Add until Clear is called; no limit is applied.
    std::vector<std::string> _lines;
};

/// What every agent control answers without a presentation.
class HeadlessControl : public virtual PAC::IControl
{
public:
    // The log must not be null, since Record dereferences it without a check. The name becomes the
    // prefix of this control's lines, so it should differ between agents that share a log.
    explicit HeadlessControl(std::shared_ptr<CallLog> log, std::string name) : _log(std::move(log)), _name(std::move(name)) {}
    void Dispose() override {}
    void Notify(const PAC::EventArgumentPtr&) override {}
    // Null here and from the two getters below: code driven with these agents has to manage
    // without a debug response, a sort order or a sorting manager.
    PAC::DebugResponsePtr HandleDebugRequest(PAC::DebugRequest&) override { return nullptr; }
    PAC::IUIPresentationSortOrder* GetUIPresentationSortOrder() override { return nullptr; }
    std::shared_ptr<IUISortingManager> GetSortingManager() override { return nullptr; }
    void SetSafeZoneSettings(std::shared_ptr<DesignSystem::SafeZoneSettings>) override {}
    // Both answers come from the one flag, so exactly one of IsShowing and IsHidden is true at any
    // moment. There is no in-between state for a caller to wait out.
    bool IsShowing() override { return _showing; }
    bool IsHidden() override { return !_showing; }

protected:
    // Joins name and call with a dot: the step view recording "ResetOutline" adds
    // "StepVisualizer.ResetOutline". The fixed shape is what lets CallLog::StartingWith pick out
    // one agent by passing "StepVisualizer." as the prefix.
    void Record(const std::string& call) { _log->Add(_name + "." + call); }

    std::shared_ptr<CallLog> _log;
    std::string _name;
    // Starts false, so a control reports itself hidden until something shows it.
    bool _showing = false;
};

/// Show and hide at once, calling back at once.
class HeadlessShowHide : public HeadlessControl, public virtual PAC::IShowHideControl
{
public:
    using HeadlessControl::HeadlessControl;
    void Show(PAC::Callback onComplete) override;
    void ShowImmediate(PAC::Callback onComplete) override;
    void Hide(PAC::Callback onComplete) override;
    void HideImmediate(PAC::Callback onComplete) override;
};

// Stands in for the 3D view with a few fields: where the camera is, which bricks are shown or
// ghosted, and the input and bypass flags. An override with an empty body here leaves no line in
// the log, so the absence of a line for collider toggles, background colours or refresh-rate clips
// does not prove that the call never came.
class HeadlessStepVisualizer final : public HeadlessControl, public ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl
{
public:
    explicit HeadlessStepVisualizer(std::shared_ptr<CallLog> log) : HeadlessControl(std::move(log), "StepVisualizer") {}

    /// The camera data the view stands at.
    const StepCameraDataPtr& CameraData() const { return _cameraData; }
    // A set, so a brick shown twice still counts once; StepPlayer takes the size as its count of
    // shown bricks. The reference follows later changes, and the pointers in it are not owned, so
    // the bricks must outlive any use of them through this set.
    const std::set<SceneBrick*>& ShownBricks() const { return _shown; }
    const std::set<SceneBrick*>& GhostedBricks() const { return _ghosted; }
    bool InputEnabled() const { return _inputEnabled; }

    void EnableInput() override;
    void DisableInput() override;
    // There is no engine camera to hand out. The place of the view is carried by the camera data
    // alone, so read CameraData instead.
    Engine::Camera* GetStepCamera() override { return nullptr; }
    ZORVPlatform::Agents::AlignmentValidation::IAlignmentValidationControl* GetAlignmentValidation() override { return nullptr; }
    Engine::Vector3 GetFocusPoint() override;
    void SetupStickers(const Bricks&) override {}
    void ToggleStickerAnimations(const Bricks& bricks, bool animate, float, float) override;
    void PauseStickerAnimations(bool) override {}
    void ResumeStickerAnimations() override {}
    void Setup(const Bricks& bricks) override;
    void SetCustomization(std::shared_ptr<ZORVPlatform::Agents::StepVisualizer::StepVisualizerCustomization>) override {}
    void SetBackgroundColor(Engine::Color) override {}
    void SetGesturesReferenceCameraData(StepCameraDataPtr data) override;
    // Gives the same pointer as CameraData. It is empty until camera data has been set, a case
    // that the transcript of StepPlayer prints as "camera none".
    StepCameraDataPtr GetCameraData() override { return _cameraData; }
    // Remembered only so that the getter can return it; the change is not logged.
    void SetBypassRenderingState(bool enabled) override { _bypass = enabled; }
    bool GetBypassRenderingState() override { return _bypass; }
    void MoveCamera(StepCameraDataPtr from, StepCameraDataPtr to, float duration, Callback onComplete) override;
    void RotateCamera(Engine::Vector2) override {}
    void SetBrickAnimations(std::optional<BrickAnimations> animations) override;
    void PlayBrickAnimations() override;
    // Recorded and nothing more: the shown and ghosted sets stay as they were.
    void ReplayBrickAnimations() override { Record("ReplayBrickAnimations"); }
    void StopBrickAnimations() override { Record("StopBrickAnimations"); }
    float GetCameraDistance(const StepCameraData& to) override;
    void MoveCamera(StepCameraDataPtr to, float duration, Callback onComplete) override;
    void FocusCamera(StepCameraDataPtr to, float duration, Callback onComplete) override;
    void PanCameraToViewportPosition(Engine::Vector2, Engine::Vector3, float, Callback onComplete) override;
    void ResetCameraPosition(float duration, Callback onComplete) override;
    void ClearResetCameraPositionFlag() override {}
    void ShowBricks(const Bricks& bricks, float duration, Callback onComplete) override;
    void HideBricks(const Bricks& bricks, float duration, Callback onComplete) override;
    void HideBricks(float duration, Callback onComplete) override;
    void GhostBricks(const Bricks& bricks, float duration, Callback onComplete) override;
    void HideGhostBricks(const Bricks& bricks, float duration, Callback onComplete) override;
    void ApplyOutline(const Bricks& singleBricks, const std::vector<Bricks>& groupedBricks,
                      std::shared_ptr<Timeline::Fitting>) override;
    void ApplySilhouette(const Bricks& bricks, float, float duration, Callback onComplete) override;
    void EnableShadows(bool enable) override;
    void ResetOutline() override { Record("ResetOutline"); }
    void ProcessFittings() override {}
    void ShowAlignmentValidation(std::shared_ptr<DataModels::ViewInfo>, const Bricks&) override;
    void HideAlignmentValidation() override { Record("HideAlignmentValidation"); }
    void ToggleColliders(bool) override {}
    void ToggleColliders(const Bricks&, bool) override {}
    void SetOdrSettingProvider(DataStorage::IOdrSettingProvider*) override {}
    void BeginHighRefreshRateClip(HighRefreshRateType) override {}
    void EndHighRefreshRateClip(HighRefreshRateType) override {}
    void DoExpandAnimation(const std::vector<ZORVPlatform::Agents::WhileBuildingBrowser::CustomizationAnimationKeyframe>&) override {}
    void DoDarkenSceneAnimation(const Bricks& emissiveBricks, Callback onComplete) override;
    void DoLightenSceneAnimation(Callback onComplete, float duration) override;
    void ResetDarkenAnimation() override { Record("ResetDarkenAnimation"); }
    void SetupCamera(StepCameraDataPtr data) override;
    void SetupAllowedGestures(ZORVPlatform::Agents::StepVisualizer::Gestures) override {}
    void SetVerticalCameraRotationLimit(std::optional<float>) override {}
    void SetShouldCreateBrickColliders(bool) override {}
    void ApplyGrayscale(const Bricks&) override {}
    void ResetGrayscaleBricks() override {}
    Gesture::GestureInputField* GetGestureInputField() override { return nullptr; }
    void RecalculateCameraData(float, float) override {}
    void PingPongRotation(const IsRotatedResult& isRotatedResult, GetCameraDataForView) override;
    // Answers true for whatever animation arrives, null included, because the argument is never
    // read. The call is not logged either.
    bool HandleTutorialAnimation(std::shared_ptr<ZORVPlatform::Agents::StepView::TutorialAnimation>) override { return true; }
    void HandleTutorialFinished(bool) override {}
    void SetBackgroundGradientOptions(const Mosskit::Effects::GradientBackgroundOptions&) override {}
    void StopPanningCamera() override {}
    void SetRotationAxis(ZORVPlatform::Agents::StepVisualizer::AllowedRotationAxis) override {}

private:
    // Const, so finishing a call cannot itself alter the camera data or the brick sets. State
    // therefore has to be updated by the calling method.
    void Done(const Callback& onComplete) const;

    StepCameraDataPtr _cameraData;
    // Kept apart from _cameraData, which is the one both getters return, so a reference for
    // gestures is not mistaken for the place where the view stands.
    StepCameraDataPtr _gestureReference;
    std::set<SceneBrick*> _shown;
    // Separate from _shown rather than a flag on it, so the two groups can be read and counted
    // independently.
    std::set<SceneBrick*> _ghosted;
    bool _bypass = false;
    // Starts true, so the view reports input as enabled before anything has played. StepPlayer
    // turns it off as a sequence begins and on again once the sequence has ended.
    bool _inputEnabled = true;
};

// Of the things set on the navigation, only the input flag has a field of its own. The button and
// slider settings cannot be queried from this class afterwards.
class HeadlessStepNavigation final : public HeadlessShowHide, public Agents::StepNavigation::IStepNavigationControl
{
public:
    explicit HeadlessStepNavigation(std::shared_ptr<CallLog> log) : HeadlessShowHide(std::move(log), "StepNavigation") {}
    void EnableInput() override;
    void DisableInput() override;
    void SetPreviousButtonEnabled(bool enabled) override;
    void SetPreviousButtonVisibility(bool visible) override;
    void SetNextButtonVisibility(bool visible) override;
    void SetSliderVisibility(bool visible) override;
    bool InputEnabled() const { return _inputEnabled; }

private:
    // Starts true like the flag of the step view. StepPlayer::ToggleInput changes both together,
    // so they agree unless something else drives one of them alone.
    bool _inputEnabled = true;
};

/// The parts panel: collapsed and preferring collapsed unless told otherwise; it presents a
/// step's parts at once and runs the completion action then.
class HeadlessElementOverview final : public HeadlessShowHide, public Agents::ElementOverview::IElementOverviewControl
{
public:
    using PanelState = Agents::ElementOverview::ElementOverviewState;
    explicit HeadlessElementOverview(std::shared_ptr<CallLog> log) : HeadlessShowHide(std::move(log), "PartsPanel") {}
    // Public and writable, so that a test can put the panel into another state before a step is
    // played. State returns whatever stands here, with no check and no log line.
    PanelState CurrentState = PanelState::Collapsed;
    PanelState Preferred = PanelState::Collapsed;

    PanelState State() override { return CurrentState; }
    Agents::ElementOverview::ElementOverviewState PreferredState() override { return Preferred; }
    // False in every state, so code that holds back during a panel transition goes straight on.
    bool InStateTransition() override { return false; }
    // Set the action before calling SetStepInfo: the parts are presented during that call, so an
    // action given afterwards comes too late for that step.
    void SetOnElementPreviewComplete(std::function<void()> action) override;
    bool SetStepInfo(std::shared_ptr<DataModels::BiStep> biStep, bool seamless) override;
    // Declaring these two overloads would hide the Show and ShowImmediate inherited from
    // HeadlessShowHide. The using declarations below bring those back, so a call that passes only
    // a callback still resolves on this type.
    void Show(Agents::ElementOverview::ElementOverviewState state, std::function<void()> onComplete) override;
    void ShowImmediate(Agents::ElementOverview::ElementOverviewState state) override;
    using HeadlessShowHide::Show;
    using HeadlessShowHide::ShowImmediate;

private:
    std::function<void()> _onElementPreviewComplete;
};

/// The bag: shown until tapped open. A tap shows the loose elements first when there are any;
/// the next opens the bag.
class HeadlessBagVisualizer final : public Agents::BagVisualizer::IBagVisualizerControl
{
public:
    // Needs a log that is not null; this class has no HeadlessControl base and keeps the pointer
    // itself.
    explicit HeadlessBagVisualizer(std::shared_ptr<CallLog> log) : _log(std::move(log)) {}
    // Unlike the agents that finish at once, the bag keeps its completion for later, so a sequence
    // that shows a bag stays unfinished when this returns.
    void Show(int bagNumber, bool isTransparent, const std::vector<VEXO::ModelSDK::Model::BrickInfo>& brickInfos,
              const std::vector<Agents::BagVisualizer::LooseElementViewInfo>& looseElements,
              std::function<void()> onComplete) override;
    // Stands for one tap by the user. How far it gets depends on whether there are loose elements
    // still to be shown.
    void SignalContinueInput() override;
    bool IsShowingBag() override { return _showing; }
    void Hide() override;

private:
    std::shared_ptr<CallLog> _log;
    // This class has its own flag because it does not inherit the one in HeadlessControl.
    bool _showing = false;
    // Read together with _looseShown to tell what the next tap does. With loose elements the bag
    // takes two taps, one to show them and one to open it; without them a single tap is enough.
    bool _hasLoose = false;
    bool _looseShown = false;
    int _bag = 0;
    // Held while the bag waits, and whatever it captures stays alive with it.
    std::function<void()> _onComplete;
};

// Keeps no fields beyond the inherited ones, so the grid and padding settings cannot be read back
// from the object.
class HeadlessMultiBuildPreview final : public HeadlessShowHide, public Agents::MultiBuildPreview::IMultiBuildPreviewControl
{
public:
    explicit HeadlessMultiBuildPreview(std::shared_ptr<CallLog> log) : HeadlessShowHide(std::move(log), "MultiBuild") {}
    void ShowMultiBuild(DataModels::ISubBuildInfo* multiBuild, int index, int amount, const std::string& currentStepName,
                        std::function<void()> onComplete, bool immediate) override;
    void ShowGrid(float duration, std::function<void()> onComplete) override;
    void HideGrid(float duration, std::function<void()> onComplete) override;
    void UseEnlargedPadding(bool flag) override;
};

class HeadlessRightVsWrong final : public Agents::RightVsWrong::IRightVsWrongControl
{
public:
    explicit HeadlessRightVsWrong(std::shared_ptr<CallLog> log) : _log(std::move(log)) {}
    void Show(std::shared_ptr<DataModels::BiStep> biStep, bool immediate, std::function<void()> onComplete) override;

private:
    std::shared_ptr<CallLog> _log;
};

class HeadlessAdvancedCallouts final : public Agents::AdvancedCallouts::IAdvancedCalloutsControl
{
public:
    explicit HeadlessAdvancedCallouts(std::shared_ptr<CallLog> log) : _log(std::move(log)) {}
    void Setup(Engine::Camera*, const AdvCalloutsStep* callouts) override;
    void Open() override { _log->Add("AdvancedCallouts.Open"); }
    void CreateFocusAreas(const AdvCalloutsStep*, Agents::AdvancedCallouts::FocusAreaMode mode) override;
    void ClearFocusAreas() override { _log->Add("AdvancedCallouts.ClearFocusAreas"); }
    // Neither argument is read and both halves are value-initialised, so each step gets the same
    // pair of overrides. No line is logged for the query.
    std::pair<Agents::AdvancedCallouts::AdvancedCalloutsVisibilityOverride,
              Agents::AdvancedCallouts::AdvancedCalloutsVisibilityOverride>
    ExtractVisibilityOverrides(std::shared_ptr<DataModels::BiStep>, const AdvCalloutsStep*) override
    {
        return {};
    }

private:
    std::shared_ptr<CallLog> _log;
};

class HeadlessAlignmentElements final : public Agents::AlignmentElements::IAlignmentElementsControl
{
public:
    explicit HeadlessAlignmentElements(std::shared_ptr<CallLog> log) : _log(std::move(log)) {}
    /// Closes at once.
    void ShowAlignmentElements(const AlignmentBrick&, const Agents::AlignmentElements::AlignmentElementMap& elements,
                               std::function<void()> onClosed, bool autoShow) override;

private:
    std::shared_ptr<CallLog> _log;
};

class HeadlessAugmentations final : public Agents::Augmentations::IAugmentationsControl
{
public:
    explicit HeadlessAugmentations(std::shared_ptr<CallLog> log) : _log(std::move(log)) {}
    void Show(const std::vector<std::shared_ptr<Enrichment::StoryItemAugmentationData>>& augmentations) override;

private:
    std::shared_ptr<CallLog> _log;
};

// Keeps no playing state, unlike the video player below, so there is nothing to poll after an
// image is shown.
class HeadlessImagePlayer final : public Agents::ImagePlayer::IImagePlayerControl
{
public:
    explicit HeadlessImagePlayer(std::shared_ptr<CallLog> log) : _log(std::move(log)) {}
    void Show(const Agents::ImagePlayer::ImagePlayerConfiguration& configuration) override;

private:
    std::shared_ptr<CallLog> _log;
};

/// Plays from `Show` until `Stop`.
class HeadlessVideoPlayer final : public Agents::VideoPlayer::IVideoPlayerControl
{
public:
    explicit HeadlessVideoPlayer(std::shared_ptr<CallLog> log) : _log(std::move(log)) {}
    void Show(const Agents::VideoPlayer::VideoPlayerConfiguration& configuration, std::function<void()> onComplete) override;
    bool IsPlaying() override { return _playing; }
    void Stop() override;

private:
    std::shared_ptr<CallLog> _log;
    // Nothing here measures the length of a clip, so code that waits for IsPlaying to turn false
    // needs someone to call Stop.
    bool _playing = false;
};

/// One of each, over one log.
struct HeadlessAgents
{
    // The default argument is evaluated on each call, so two bundles built without one get
    // separate logs. Pass a log in to join several bundles or to keep the lines after the bundle
    // is gone.
    explicit HeadlessAgents(std::shared_ptr<CallLog> log = std::make_shared<CallLog>());
    // Declared first, so it is initialised before the agents, whatever order an initialiser list
    // is written in. StepPlayer also writes its own UI toggles here, which places them in sequence
    // with the agents' calls.
    std::shared_ptr<CallLog> Log;
    // This and the members below have the concrete types, not the interfaces, so that a caller can
    // reach extras such as ShownBricks or CurrentState.
    std::shared_ptr<HeadlessStepVisualizer> StepVisualizer;
    std::shared_ptr<HeadlessStepNavigation> StepNavigation;
    std::shared_ptr<HeadlessElementOverview> ElementOverview;
    std::shared_ptr<HeadlessBagVisualizer> BagVisualizer;
    std::shared_ptr<HeadlessMultiBuildPreview> MultiBuildPreview;
    std::shared_ptr<HeadlessRightVsWrong> RightVsWrong;
    std::shared_ptr<HeadlessAdvancedCallouts> AdvancedCallouts;
    std::shared_ptr<HeadlessAlignmentElements> AlignmentElements;
    std::shared_ptr<HeadlessAugmentations> Augmentations;
    std::shared_ptr<HeadlessImagePlayer> ImagePlayer;
    std::shared_ptr<HeadlessVideoPlayer> VideoPlayer;
};

}  // namespace ZORVPlatform::Directing::Player
