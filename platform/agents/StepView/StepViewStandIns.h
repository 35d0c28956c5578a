#pragma once
// The smallest agents that answer the step view's create requests where the real agent is not
// part of the build: they show nothing, keep what they were told (tests read it), and call every
// completion callback exactly once. They are rows of the platform's agent table, after the rows
// of the real agents, so a real agent's row for the same request wins.

#include <memory>
#include <string>
#include <vector>

#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents/StepView/StepViewContracts.h"

namespace ZORVPlatform::Agents::StepView
{

/// An empty full-screen view.
class StandInPresentation : public PAC::Presentation
{
public:
    static constexpr const char* TemplatePath = "Presentations/StepViewStandInPresentation";
    std::string GetTypeName() const override { return "StepViewStandInPresentation"; }
};

/// Shown or hidden on command; callbacks run at once.
template <class TInterface>
class StandInAgent : public PAC::Control<StandInPresentation, PAC::IAbstraction>, public virtual TInterface
{
public:
    StandInAgent(StandInPresentation* view, std::unique_ptr<PAC::IAbstraction> abstraction, PAC::IMediator* parent)
        : ControlBase(view, std::move(abstraction), parent)
    {
    }
    void Show(Callback onComplete) override { Set(true, onComplete); }
    void ShowImmediate(Callback onComplete) override { Set(true, onComplete); }
    void Hide(Callback onComplete) override { Set(false, onComplete); }
    void HideImmediate(Callback onComplete) override { Set(false, onComplete); }
    bool IsShowing() override { return Shown; }
    bool IsHidden() override { return !Shown; }

    bool Shown = true;

private:
    void Set(bool shown, const Callback& onComplete)
    {
        Shown = shown;
        if (onComplete)
            onComplete();
    }
};

/// The parts panel stand-in. With `AnimateStates` a `Show` of another state stays under way until
/// `FinishStateAnimation`; a later `Show` or `Hide` supersedes it, and the superseded callback runs.
class StandInElementOverview final : public PAC::Control<StandInPresentation, PAC::IAbstraction>,
                                     public virtual IElementOverviewControl
{
public:
    StandInElementOverview(StandInPresentation* view, std::unique_ptr<PAC::IAbstraction> abstraction,
                           PAC::IMediator* parent)
        : ControlBase(view, std::move(abstraction), parent)
    {
    }
    ElementOverviewState State() const override { return _state; }
    ElementOverviewState PreferredState() const override { return Preferred; }
    void Show(ElementOverviewState state, Callback onComplete) override;
    void Hide(Callback onComplete) override { Show(ElementOverviewState::Hidden, std::move(onComplete)); }
    void ShowImmediate() override { Showing = true; }
    void HideImmediate() override { Showing = false; }
    bool IsShowing() override { return Showing; }
    bool IsHidden() override { return !Showing; }
    float GetTransitionProgress() const override { return Progress; }
    /// Accepts every tutorial (the stand-in has nothing of its own to show for one).
    bool HandleTutorialAnimation(std::shared_ptr<TutorialAnimation> tutorial) override
    {
        LastTutorial = std::move(tutorial);
        return true;
    }
    void HandleTutorialFinished(bool /*didComplete*/) override { LastTutorial.reset(); }
    void EnableInput() override { InputEnabled = true; }
    void DisableInput() override { InputEnabled = false; }
    /// The state animation under way reaches its state and calls back.
    void FinishStateAnimation();
    /// Sets the state without an animation (test set-up).
    void SetState(ElementOverviewState state) { _state = state; }

    bool AnimateStates = false;
    ElementOverviewState Preferred = ElementOverviewState::Open;
    float Progress = 1.0f;
    bool Showing = true;
    bool InputEnabled = true;
    std::shared_ptr<TutorialAnimation> LastTutorial;

private:
    void Supersede();
    ElementOverviewState _state = ElementOverviewState::Open;
    ElementOverviewState _target = ElementOverviewState::Open;
    Callback _pending;
};

/// The bag: shown until the user's Next opens it (loose elements first when there are any).
class StandInBagVisualizer final : public StandInAgent<IBagVisualizerControl>
{
public:
    using StandInAgent::StandInAgent;
    using StandInAgent::Hide;
    using StandInAgent::Show;
    void Show(int bagNumber, bool isTransparent, const std::vector<VEXO::ModelSDK::Model::BrickInfo>& brickInfos,
              const std::vector<Directing::Agents::BagVisualizer::LooseElementViewInfo>& looseElements,
              std::function<void()> onComplete) override;
    void SignalContinueInput() override;
    bool IsShowingBag() override { return ShowingBag != 0; }
    void Hide() override;
    /// The bag shown, 0 for none.
    int ShowingBag = 0;

private:
    bool _hasLoose = false;
    bool _looseShown = false;
    Callback _onComplete;
};

/// Every widget call completes at once.
class StandInMultiBuildPreview final : public StandInAgent<IMultiBuildPreviewControl>
{
public:
    using StandInAgent::StandInAgent;
    void ShowMultiBuild(DataModels::ISubBuildInfo* multiBuild, int index, int amount, const std::string&,
                        std::function<void()> onComplete, bool) override
    {
        Shown = true;
        Multi = multiBuild;
        Index = index;
        Amount = amount;
        if (onComplete)
            onComplete();
    }
    void ShowGrid(float, std::function<void()> onComplete) override
    {
        if (onComplete)
            onComplete();
    }
    void HideGrid(float, std::function<void()> onComplete) override
    {
        if (onComplete)
            onComplete();
    }
    void UseEnlargedPadding(bool flag) override { EnlargedPadding = flag; }
    DataModels::ISubBuildInfo* Multi = nullptr;
    int Index = 0;
    int Amount = 0;
    bool EnlargedPadding = false;
};

class StandInImagePlayer final : public StandInAgent<IImagePlayerControl>
{
public:
    using StandInAgent::StandInAgent;
    using StandInAgent::Show;
    void Show(const Directing::Agents::ImagePlayer::ImagePlayerConfiguration& configuration) override
    {
        Shown = true;
        Showing = configuration.ContentName;
    }
    std::string Showing;
};

class StandInAugmentations final : public StandInAgent<IAugmentationsControl>
{
public:
    using StandInAgent::StandInAgent;
    using StandInAgent::Show;
    void Show(const std::vector<std::shared_ptr<Enrichment::StoryItemAugmentationData>>& augmentations) override
    {
        Shown = true;
        Count = static_cast<int>(augmentations.size());
    }
    int Count = 0;
};

/// Holds the video's completion until `FinishVideo`.
class StandInVideoPlayer final : public StandInAgent<IVideoPlayerControl>
{
public:
    using StandInAgent::StandInAgent;
    using StandInAgent::Show;
    void Show(const VideoPlayerConfiguration& configuration, Callback onComplete) override
    {
        Shown = true;
        Playing = configuration.ContentPath;
        _onComplete = std::move(onComplete);
    }
    bool IsPlaying() override { return !Playing.empty(); }
    void Stop() override { Playing.clear(); }
    void FinishVideo()
    {
        auto done = std::move(_onComplete);
        _onComplete = nullptr;
        Playing.clear();
        if (done)
            done();
    }
    std::string Playing;

private:
    Callback _onComplete;
};

/// Visible from a `Show` with choices until it is hidden.
class StandInChoiceMoment final : public StandInAgent<IChoiceMomentControl>
{
public:
    using StandInAgent::StandInAgent;
    using StandInAgent::Show;
    void Hide(Callback onComplete) override
    {
        Visible = false;
        StandInAgent::Hide(std::move(onComplete));
    }
    void HideImmediate(Callback onComplete) override
    {
        Visible = false;
        StandInAgent::HideImmediate(std::move(onComplete));
    }
    bool IsVisible() override { return Visible; }
    void Show(std::shared_ptr<DataModels::IChoiceData> choices, bool, std::function<void()> onComplete) override
    {
        Visible = choices != nullptr;
        Choices = std::move(choices);
        if (onComplete)
            onComplete();
    }
    void MakeChoicesInteractable(bool interactable) override { Interactable = interactable; }
    void ToggleHighlightsAnimation(bool on) override { Highlights = on; }
    bool Visible = false;
    bool Interactable = false;
    bool Highlights = false;
    std::shared_ptr<DataModels::IChoiceData> Choices;
};

/// Registers the stand-ins' types, their view template and their agent-table rows.
void RegisterStepViewStandIns();

}  // namespace ZORVPlatform::Agents::StepView
