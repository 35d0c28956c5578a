#pragma once
// The step view's step changes through the directing layer: its transition-sequence selector
// (`TransitionSequenceBasedSelector`) builds each change's sequence and its sequence player plays
// it. The step view's own children drive the transitions where they implement the directing
// surfaces (step navigation, 3D step view, right versus wrong, bag, multi-build widget, image
// and video players, augmentations); the others (parts panel, callouts, alignment elements)
// and any child left out of the parts are the directing layer's headless agents, which keep what
// they were told.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Task.h"
#include "engine/core/TaskScope.h"
#include "platform/agents/StepView/StepViewContracts.h"
#include "platform/directing/Player/HeadlessAgents.h"
#include "platform/directing/PlayLists/BagService.h"
#include "platform/directing/Selection/TransitionSequenceBasedSelector.h"
#include "platform/directing/Transitions/TransitionSequence.h"

namespace ZORVPlatform::Agents::StepVisualizer
{
class IStepVisualizerControl;
}

namespace ZORVPlatform::Agents::StepView
{

namespace Sequenced = Directing::Transitions::Sequenced;

/// One directing sequence as the step view sees it: its context and its transitions' names.
class DirectingSequence final : public ITransitionSequence
{
public:
    explicit DirectingSequence(std::shared_ptr<Sequenced::ITransitionSequence> sequence);
    const InstructionsTransitionContext& Context() const override { return _context; }
    std::vector<IBaseTransition*> GetTransitions() const override;
    const std::shared_ptr<Sequenced::ITransitionSequence>& Inner() const { return _inner; }

private:
    class NamedTransition final : public IBaseTransition
    {
    public:
        explicit NamedTransition(std::string name) : _name(std::move(name)) {}
        std::string TypeName() const override { return _name; }

    private:
        std::string _name;
    };

    std::shared_ptr<Sequenced::ITransitionSequence> _inner;
    InstructionsTransitionContext _context;
    std::vector<std::unique_ptr<NamedTransition>> _transitions;
};

/// What the directing selector is built over: the step view's timeline and children and its
/// interface and input switches.
struct DirectingStepChangeParts
{
    std::shared_ptr<Loaders::SubBuildLoader::TimelineBuilding::TimelineContext> TimelineContext;
    std::shared_ptr<IInstructionsTimeline> Timeline;
    IStepNavigationControl* StepNavigation = nullptr;
    StepVisualizer::IStepVisualizerControl* StepVisualizer = nullptr;
    IRightVsWrongControl* RightVsWrong = nullptr;
    IBagVisualizerControl* BagVisualizer = nullptr;
    IMultiBuildPreviewControl* MultiBuildPreview = nullptr;
    IImagePlayerControl* ImagePlayer = nullptr;
    IAugmentationsControl* Augmentations = nullptr;
    IVideoPlayerControl* VideoPlayer = nullptr;
    /// The view's bag service, shared by the selectors of every path it opens so that a bag opened
    /// stays opened; none: the selector keeps a service of its own.
    std::shared_ptr<Directing::Timeline::TimelinePlaying::BagService> BagService;
    /// The figure celebration's resources; none: no step change celebrates a figure.
    std::shared_ptr<DolletAnimation::IDolletResourceProvider> DolletResourceProvider;
    std::function<void(bool)> ToggleUI;
    std::function<void(bool)> ToggleInput;
    /// Asks for a high frame rate of the content type, for the frame (a transition animating the
    /// 3D view asks every frame).
    std::function<void(HighRefreshRateType)> RequestHighRefreshRate;
};

class DirectingStepChangeSelector final : public ITransitionSequenceSelector
{
public:
    explicit DirectingStepChangeSelector(DirectingStepChangeParts parts);
    ~DirectingStepChangeSelector() override;
    /// None when `toStep` is not a step of the timeline.
    TransitionSequencePtr BuildSequence(TimelineStep* fromStep, TimelineStep* toStep, bool instant) override;
    TransitionSequencePtr SelectChangeViewTransition(std::shared_ptr<ViewInfo> viewInfo) override;
    void Cleanup() override { _selector->Cleanup(); }
    /// The headless agents standing in for the children no agent implements yet; their log holds
    /// the calls since the latest sequence was built.
    Directing::Player::HeadlessAgents& StandIns() { return *_standIns; }

private:
    TimelineStepPtr Find(TimelineStep* step) const;
    std::shared_ptr<IInstructionsTimeline> _timeline;
    std::shared_ptr<Directing::Player::HeadlessAgents> _standIns;
    std::shared_ptr<Directing::Timeline::TimelinePlaying::BagService> _bagService;
    std::unique_ptr<Sequenced::TransitionSequenceBasedSelector> _selector;
};

/// Plays `DirectingSequence`s with the directing sequence player; other sequences are refused.
/// A sequence handed over while another plays is refused too, except once the playing one has
/// raised its completion: a change ordered from a handler of that end (the step change just
/// reported) plays as soon as the ending sequence is done; the latest such order wins.
class DirectingSequencePlayer final : public ITransitionSequencePlayer
{
public:
    DirectingSequencePlayer();
    ~DirectingSequencePlayer() override;
    void PlaySequence(TransitionSequencePtr sequence) override;
    bool IsPlaying() const override { return _player.IsPlaying(); }
    void CancelPlayback() override { _player.CancelPlayback(); }
    void Proceed() override { _player.Proceed(); }
    void Cleanup() override
    {
        _pending = nullptr;
        _player.Cleanup();
    }

private:
    std::shared_ptr<DirectingSequence> Outer(const Sequenced::ITransitionSequencePlayer::SequencePtr& inner) const;
    Engine::Task<void> PlayIn(Engine::InScope scope, std::shared_ptr<DirectingSequence> sequence);
    Sequenced::TransitionSequencePlayer _player;
    std::vector<std::shared_ptr<DirectingSequence>> _sequences;
    /// The playing sequence raised its completion and has not ended yet.
    bool _ending = false;
    /// Ordered while the playing sequence was ending; played when it is done.
    std::shared_ptr<DirectingSequence> _pending;
    Engine::EventHandle _started = 0;
    Engine::EventHandle _completed = 0;
    Engine::TaskScope _scope;
};

}  // namespace ZORVPlatform::Agents::StepView
