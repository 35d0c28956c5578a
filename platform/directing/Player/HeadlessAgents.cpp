/*
 * Implements the player's agents without drawing anything. Calls are written as text lines to one
 * shared CallLog, so the order of calls across agents can be read back, and a little state such as
 * shown bricks, camera and visibility is kept for queries. Completion callbacks run before the
 * call returns, whatever duration was asked for. The bag is the exception: it keeps its callback
 * until SignalContinueInput has been called often enough.
 */
#include "platform/directing/Player/HeadlessAgents.h"

#include <cstdio>

#include "engine/math/Vector3.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"

namespace ZORVPlatform::Directing::Player
{

namespace
{
// Writes at most three significant digits to keep log lines short and stable: 0.25 stays "0.25",
// 1.0 becomes "1" and 0.33333 becomes "0.333".
std::string Seconds(float duration)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", static_cast<double>(duration));
    return text;
}
std::string Flag(bool value)
{
    return value ? "true" : "false";
}
}  // namespace

std::vector<std::string> CallLog::StartingWith(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (const auto& line : _lines)
    {
        // rfind with start position 0 can only match at the beginning of the line, so the rest of
        // a long line is not searched.
        if (line.rfind(prefix, 0) == 0)
        {
            lines.push_back(line);
        }
    }
    return lines;
}

void HeadlessShowHide::Show(PAC::Callback onComplete)
{
    Record("Show");
    // The state changes before the callback runs, so a callback that asks for visibility sees the
    // new value, and one that hides the agent again has the last word. The other show and hide
    // methods keep the same order.
    _showing = true;
    if (onComplete)
    {
        onComplete();
    }
}

void HeadlessShowHide::ShowImmediate(PAC::Callback onComplete)
{
    Record("ShowImmediate");
    _showing = true;
    if (onComplete)
    {
        onComplete();
    }
}

void HeadlessShowHide::Hide(PAC::Callback onComplete)
{
    Record("Hide");
    _showing = false;
    if (onComplete)
    {
        onComplete();
    }
}

void HeadlessShowHide::HideImmediate(PAC::Callback onComplete)
{
    Record("HideImmediate");
    _showing = false;
    if (onComplete)
    {
        onComplete();
    }
}

// ---- 3D view -----------------------------------------------------------------------------------

void HeadlessStepVisualizer::Done(const Callback& onComplete) const
{
    // Runs the callback directly in the caller's stack. An empty callback is allowed and skipped.
    if (onComplete)
    {
        onComplete();
    }
}

void HeadlessStepVisualizer::EnableInput()
{
    Record("EnableInput");
    _inputEnabled = true;
}

void HeadlessStepVisualizer::DisableInput()
{
    Record("DisableInput");
    _inputEnabled = false;
}

Engine::Vector3 HeadlessStepVisualizer::GetFocusPoint()
{
    // The target of the last camera that was set, or a default vector before the first one.
    return _cameraData ? _cameraData->target : Engine::Vector3{};
}

void HeadlessStepVisualizer::ToggleStickerAnimations(const Bricks& bricks, bool animate, float, float)
{
    // Only the brick count and the flag reach the log, the two float arguments are ignored.
    Record("ToggleStickerAnimations(" + std::to_string(bricks.size()) + ", " + Flag(animate) + ")");
}

void HeadlessStepVisualizer::Setup(const Bricks& bricks)
{
    Record("Setup(" + std::to_string(bricks.size()) + ")");
}

void HeadlessStepVisualizer::SetGesturesReferenceCameraData(StepCameraDataPtr data)
{
    _gestureReference = std::move(data);
}

void HeadlessStepVisualizer::MoveCamera(StepCameraDataPtr, StepCameraDataPtr to, float duration, Callback onComplete)
{
    // The starting camera is ignored. Forwarding to the shorter overload means one MoveCamera line
    // in the log, not two.
    MoveCamera(std::move(to), duration, std::move(onComplete));
}

void HeadlessStepVisualizer::MoveCamera(StepCameraDataPtr to, float duration, Callback onComplete)
{
    Record("MoveCamera(" + Seconds(duration) + ")");
    // A null target keeps the previous camera, but the call is still logged and completed.
    if (to)
    {
        _cameraData = std::move(to);
    }
    Done(onComplete);
}

void HeadlessStepVisualizer::FocusCamera(StepCameraDataPtr to, float duration, Callback onComplete)
{
    Record("FocusCamera(" + Seconds(duration) + ")");
    if (to)
    {
        _cameraData = std::move(to);
    }
    Done(onComplete);
}

void HeadlessStepVisualizer::PanCameraToViewportPosition(Engine::Vector2, Engine::Vector3, float duration,
                                                         Callback onComplete)
{
    // The stored camera stays as it is, so GetFocusPoint and GetCameraDistance give the same
    // answers after a pan. The same holds for ResetCameraPosition.
    Record("PanCameraToViewportPosition(" + Seconds(duration) + ")");
    Done(onComplete);
}

void HeadlessStepVisualizer::ResetCameraPosition(float duration, Callback onComplete)
{
    Record("ResetCameraPosition(" + Seconds(duration) + ")");
    Done(onComplete);
}

float HeadlessStepVisualizer::GetCameraDistance(const StepCameraData& to)
{
    // Gives 0 as long as no camera has been set, which looks the same as being at the target
    // already.
    return _cameraData ? Engine::Vector3::Distance(_cameraData->position, to.position) : 0.0f;
}

void HeadlessStepVisualizer::SetBrickAnimations(std::optional<BrickAnimations> animations)
{
    // No animations and an empty set are both logged as 0.
    Record("SetBrickAnimations(" + std::to_string(animations ? animations->size() : 0) + ")");
}

void HeadlessStepVisualizer::PlayBrickAnimations()
{
    Record("PlayBrickAnimations");
}

void HeadlessStepVisualizer::ShowBricks(const Bricks& bricks, float duration, Callback onComplete)
{
    Record("ShowBricks(" + std::to_string(bricks.size()) + ", " + Seconds(duration) + ")");
    for (SceneBrick* brick : bricks)
    {
        // A brick is either shown or ghosted, not both, so showing it removes it from the ghosted
        // set. GhostBricks does the reverse.
        _shown.insert(brick);
        _ghosted.erase(brick);
    }
    Done(onComplete);
}

void HeadlessStepVisualizer::HideBricks(const Bricks& bricks, float duration, Callback onComplete)
{
    Record("HideBricks(" + std::to_string(bricks.size()) + ", " + Seconds(duration) + ")");
    for (SceneBrick* brick : bricks)
    {
        // Hiding clears the brick from both sets. Bricks that were in neither are no problem,
        // since erase then does nothing.
        _shown.erase(brick);
        _ghosted.erase(brick);
    }
    Done(onComplete);
}

void HeadlessStepVisualizer::HideBricks(float duration, Callback onComplete)
{
    Record("HideBricks(all, " + Seconds(duration) + ")");
    _shown.clear();
    _ghosted.clear();
    Done(onComplete);
}

void HeadlessStepVisualizer::GhostBricks(const Bricks& bricks, float duration, Callback onComplete)
{
    Record("GhostBricks(" + std::to_string(bricks.size()) + ", " + Seconds(duration) + ")");
    // With _bypass set, the request is logged and completed but both sets stay unchanged, so shown
    // bricks remain shown.
    if (!_bypass)
    {
        for (SceneBrick* brick : bricks)
        {
            _ghosted.insert(brick);
            _shown.erase(brick);
        }
    }
    Done(onComplete);
}

void HeadlessStepVisualizer::HideGhostBricks(const Bricks& bricks, float duration, Callback onComplete)
{
    Record("HideGhostBricks(" + std::to_string(bricks.size()) + ", " + Seconds(duration) + ")");
    for (SceneBrick* brick : bricks)
    {
        // Affects ghosted bricks only. A brick ghosted earlier has already left the shown set and
        // ends up in neither, while a shown brick in the list stays shown.
        _ghosted.erase(brick);
    }
    Done(onComplete);
}

void HeadlessStepVisualizer::ApplyOutline(const Bricks& singleBricks, const std::vector<Bricks>& groupedBricks,
                                          std::shared_ptr<Timeline::Fitting>)
{
    // The log gets the number of bricks over all groups, not the number of groups. One single
    // brick with groups of 2 and 3 gives "ApplyOutline(1, 5)".
    std::size_t grouped = 0;
    for (const auto& group : groupedBricks)
    {
        grouped += group.size();
    }
    Record("ApplyOutline(" + std::to_string(singleBricks.size()) + ", " + std::to_string(grouped) + ")");
}

void HeadlessStepVisualizer::ApplySilhouette(const Bricks& bricks, float, float duration, Callback onComplete)
{
    Record("ApplySilhouette(" + std::to_string(bricks.size()) + ", " + Seconds(duration) + ")");
    Done(onComplete);
}

void HeadlessStepVisualizer::EnableShadows(bool enable)
{
    Record("EnableShadows(" + Flag(enable) + ")");
}

void HeadlessStepVisualizer::ShowAlignmentValidation(std::shared_ptr<DataModels::ViewInfo>, const Bricks&)
{
    Record("ShowAlignmentValidation");
}

void HeadlessStepVisualizer::DoDarkenSceneAnimation(const Bricks& emissiveBricks, Callback onComplete)
{
    Record("DoDarkenSceneAnimation(" + std::to_string(emissiveBricks.size()) + ")");
    Done(onComplete);
}

void HeadlessStepVisualizer::DoLightenSceneAnimation(Callback onComplete, float duration)
{
    Record("DoLightenSceneAnimation(" + Seconds(duration) + ")");
    Done(onComplete);
}

void HeadlessStepVisualizer::SetupCamera(StepCameraDataPtr data)
{
    Record("SetupCamera");
    // As with MoveCamera, null data leaves the earlier camera in place.
    if (data)
    {
        _cameraData = std::move(data);
    }
}

void HeadlessStepVisualizer::PingPongRotation(const IsRotatedResult& isRotatedResult, GetCameraDataForView)
{
    Record("PingPongRotation(" + Flag(isRotatedResult.IsRotated) + ")");
}

// ---- step navigation ---------------------------------------------------------------------------

void HeadlessStepNavigation::EnableInput()
{
    Record("EnableInput");
    _inputEnabled = true;
}

void HeadlessStepNavigation::DisableInput()
{
    Record("DisableInput");
    _inputEnabled = false;
}

void HeadlessStepNavigation::SetPreviousButtonEnabled(bool enabled)
{
    Record("SetPreviousButtonEnabled(" + Flag(enabled) + ")");
}

void HeadlessStepNavigation::SetPreviousButtonVisibility(bool visible)
{
    Record("SetPreviousButtonVisibility(" + Flag(visible) + ")");
}

void HeadlessStepNavigation::SetNextButtonVisibility(bool visible)
{
    Record("SetNextButtonVisibility(" + Flag(visible) + ")");
}

void HeadlessStepNavigation::SetSliderVisibility(bool visible)
{
    Record("SetSliderVisibility(" + Flag(visible) + ")");
}

// ---- parts panel -------------------------------------------------------------------------------

void HeadlessElementOverview::SetOnElementPreviewComplete(std::function<void()> action)
{
    // Holds one action at a time. A new one replaces the old, and SetStepInfo uses it up.
    _onElementPreviewComplete = std::move(action);
}

bool HeadlessElementOverview::SetStepInfo(std::shared_ptr<DataModels::BiStep> biStep, bool seamless)
{
    // The panel accepts a step only if it exists, does not suppress its EOP and is not an assembly
    // step. A refused step is logged with 0 bricks and leaves the waiting action untouched.
    const bool takes = biStep && !biStep->DontShowEop() && !biStep->IsAssemblyStep;
    const auto eop = biStep ? biStep->EopBricks() : nullptr;
    Record("SetStepInfo(" + std::to_string(takes && eop ? eop->size() : 0) + ", " + Flag(seamless) + ")");
    if (takes && _onElementPreviewComplete)
    {
        // The action is taken out and the member cleared before the call. An action that registers
        // a successor therefore does not lose it, and the old one runs only once.
        auto action = std::move(_onElementPreviewComplete);
        _onElementPreviewComplete = nullptr;
        action();
    }
    return takes;
}

void HeadlessElementOverview::Show(Agents::ElementOverview::ElementOverviewState state, std::function<void()> onComplete)
{
    Record("Show(" + std::to_string(static_cast<int>(state)) + ")");
    // State and visibility are updated before the callback, so it can already read the new state.
    CurrentState = state;
    _showing = true;
    if (onComplete)
    {
        onComplete();
    }
}

void HeadlessElementOverview::ShowImmediate(Agents::ElementOverview::ElementOverviewState state)
{
    Record("ShowImmediate(" + std::to_string(static_cast<int>(state)) + ")");
    CurrentState = state;
    _showing = true;
}

// ---- bag ---------------------------------------------------------------------------------------

void HeadlessBagVisualizer::Show(int bagNumber, bool, const std::vector<VEXO::ModelSDK::Model::BrickInfo>& brickInfos,
                                 const std::vector<Agents::BagVisualizer::LooseElementViewInfo>& looseElements,
                                 std::function<void()> onComplete)
{
    _log->Add("Bag.Show(" + std::to_string(bagNumber) + ", " + std::to_string(brickInfos.size()) + " bricks, " +
              std::to_string(looseElements.size()) + " loose)");
    _showing = true;
    _bag = bagNumber;
    _hasLoose = !looseElements.empty();
    // Starts each bag afresh, so its loose elements are announced even if those of the previous
    // bag were shown.
    _looseShown = false;
    // The callback is stored, not run. It waits for SignalContinueInput, and a second Show before
    // that replaces it.
    _onComplete = std::move(onComplete);
}

// Moves the bag one stage further per signal. With loose elements, the first signal shows them and
// the second opens the bag and completes. Without them, the first signal already completes.
// Signals while no bag is showing are ignored and not logged.
void HeadlessBagVisualizer::SignalContinueInput()
{
    if (!_showing)
    {
        return;
    }
    if (_hasLoose && !_looseShown)
    {
        _log->Add("Bag.ShowLooseElements(" + std::to_string(_bag) + ")");
        _looseShown = true;
        return;
    }
    _log->Add("Bag.Opened(" + std::to_string(_bag) + ")");
    _showing = false;
    if (auto done = std::move(_onComplete))
    {
        // A moved-from std::function has no guaranteed content, so the member is cleared
        // explicitly. This must happen before done(), because done may call Show for the next bag
        // and store a new callback that clearing afterwards would erase.
        _onComplete = nullptr;
        done();
    }
}

void HeadlessBagVisualizer::Hide()
{
    _log->Add("Bag.Hide");
    _showing = false;
    // The waiting callback is dropped without being called, so a bag closed by Hide does not
    // report completion.
    _onComplete = nullptr;
}

// ---- multi-build widget ------------------------------------------------------------------------

void HeadlessMultiBuildPreview::ShowMultiBuild(DataModels::ISubBuildInfo* multiBuild, int index, int amount,
                                               const std::string&, std::function<void()> onComplete, bool immediate)
{
    // Index and amount are logged as passed in, for example "1/3", and a missing multi-build
    // appears as "none".
    Record("ShowMultiBuild(" + (multiBuild ? multiBuild->Id() : std::string("none")) + ", " + std::to_string(index) +
           "/" + std::to_string(amount) + ", " + Flag(immediate) + ")");
    if (onComplete)
    {
        onComplete();
    }
}

void HeadlessMultiBuildPreview::ShowGrid(float duration, std::function<void()> onComplete)
{
    Record("ShowGrid(" + Seconds(duration) + ")");
    if (onComplete)
    {
        onComplete();
    }
}

void HeadlessMultiBuildPreview::HideGrid(float duration, std::function<void()> onComplete)
{
    Record("HideGrid(" + Seconds(duration) + ")");
    if (onComplete)
    {
        onComplete();
    }
}

void HeadlessMultiBuildPreview::UseEnlargedPadding(bool flag)
{
    Record("UseEnlargedPadding(" + Flag(flag) + ")");
}

// ---- the others --------------------------------------------------------------------------------

void HeadlessRightVsWrong::Show(std::shared_ptr<DataModels::BiStep>, bool immediate, std::function<void()> onComplete)
{
    // The step itself is not logged, only whether the call was immediate.
    _log->Add("RightVsWrong.Show(" + Flag(immediate) + ")");
    if (onComplete)
    {
        onComplete();
    }
}

void HeadlessAdvancedCallouts::Setup(Engine::Camera*, const AdvCalloutsStep* callouts)
{
    // Records only whether callouts were given, not what they contain.
    _log->Add(std::string("AdvancedCallouts.Setup(") + (callouts ? "data" : "none") + ")");
}

void HeadlessAdvancedCallouts::CreateFocusAreas(const AdvCalloutsStep*, Agents::AdvancedCallouts::FocusAreaMode mode)
{
    _log->Add("AdvancedCallouts.CreateFocusAreas(" + std::to_string(static_cast<int>(mode)) + ")");
}

void HeadlessAlignmentElements::ShowAlignmentElements(const AlignmentBrick&,
                                                      const Agents::AlignmentElements::AlignmentElementMap& elements,
                                                      std::function<void()> onClosed, bool autoShow)
{
    _log->Add("AlignmentElements.Show(" + std::to_string(elements.size()) + ", " + Flag(autoShow) + ")");
    // onClosed runs at once, as if the elements had been closed the moment they appeared, so a
    // caller waiting for it can go on.
    if (onClosed)
    {
        onClosed();
    }
}

void HeadlessAugmentations::Show(const std::vector<std::shared_ptr<Enrichment::StoryItemAugmentationData>>& augmentations)
{
    _log->Add("Augmentations.Show(" + std::to_string(augmentations.size()) + ")");
}

void HeadlessImagePlayer::Show(const Agents::ImagePlayer::ImagePlayerConfiguration& configuration)
{
    _log->Add("ImagePlayer.Show(" + configuration.ContentName + ")");
}

void HeadlessVideoPlayer::Show(const Agents::VideoPlayer::VideoPlayerConfiguration& configuration,
                               std::function<void()> onComplete)
{
    _log->Add("VideoPlayer.Show(" + configuration.ContentName + ")");
    // Playing follows AutoPlay and is not reset by the completion callback. After an autoplay
    // start it stays true until Stop or another Show.
    _playing = configuration.AutoPlay;
    if (onComplete)
    {
        onComplete();
    }
}

void HeadlessVideoPlayer::Stop()
{
    _log->Add("VideoPlayer.Stop");
    _playing = false;
}

// The agents are built from the member Log, because the parameter log has been moved from. Members
// are initialised in declaration order, so Log has to stay declared before the agents.
HeadlessAgents::HeadlessAgents(std::shared_ptr<CallLog> log)
    : Log(std::move(log)),
      StepVisualizer(std::make_shared<HeadlessStepVisualizer>(Log)),
      StepNavigation(std::make_shared<HeadlessStepNavigation>(Log)),
      ElementOverview(std::make_shared<HeadlessElementOverview>(Log)),
      BagVisualizer(std::make_shared<HeadlessBagVisualizer>(Log)),
      MultiBuildPreview(std::make_shared<HeadlessMultiBuildPreview>(Log)),
      RightVsWrong(std::make_shared<HeadlessRightVsWrong>(Log)),
      AdvancedCallouts(std::make_shared<HeadlessAdvancedCallouts>(Log)),
      AlignmentElements(std::make_shared<HeadlessAlignmentElements>(Log)),
      Augmentations(std::make_shared<HeadlessAugmentations>(Log)),
      ImagePlayer(std::make_shared<HeadlessImagePlayer>(Log)),
      VideoPlayer(std::make_shared<HeadlessVideoPlayer>(Log))
{
}

}  // namespace ZORVPlatform::Directing::Player
