/*
 * Connects the step view to the directing layer's transitions. The selector turns the view's bare
 * step pointers into shared ones, lets the directing selector build the change and wraps the
 * result in a `DirectingSequence`, which carries a copy of the context for the view's side. The
 * player unwraps that sequence, plays the inner one and, when the inner player reports a start or
 * an end, looks up the wrapper again and raises its own event with it. A sequence ordered while
 * another is ending waits in a single slot until that play is over.
 */
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include "platform/agents/StepView/DirectingStepChange.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/Debug.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Transitions/Base/BaseTransitionSequence.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/directing/Timeline/TimelineBuilder.h"

namespace ZORVPlatform::Agents::StepView
{

namespace
{
/// A child the step view owns, handed to the directing layer without ownership.
template <class T>
std::shared_ptr<T> Borrowed(T* child)
{
    return child != nullptr ? std::shared_ptr<T>(child, [](T*) {}) : nullptr;
}
}  // namespace

DirectingSequence::DirectingSequence(std::shared_ptr<Sequenced::ITransitionSequence> sequence)
    : _inner(std::move(sequence))
{
    // Without an inner context `_context` keeps its default values. The copy is made once, here; a
    // value replaced in the inner context later does not show up in it.
    if (const auto& context = _inner->Context())
    {
        // The steps are stored as bare pointers, so this context keeps none of them alive.
        _context.FromStep = context->FromStep.get();
        _context.ToStep = context->ToStep.get();
        _context.ToBiStep = context->ToBiStep().get();
        _context.ToView = context->ToView();
        _context.IsInstant = context->IsInstant;
        _context.IsRotated = context->IsRotated();
        _context.IsRotatedResult = context->IsRotatedResult;
        _context.TransitionHelper = context->TransitionHelper;
    }
    // A null transition still gets an entry, named "none", so positions here match those in the
    // inner sequence.
    for (const auto& transition : _inner->GetTransitions())
        _transitions.push_back(std::make_unique<NamedTransition>(transition ? transition->GetTypeName() : "none"));
}

// The list is new on each call, but its pointers belong to this sequence and end with it.
std::vector<IBaseTransition*> DirectingSequence::GetTransitions() const
{
    std::vector<IBaseTransition*> transitions;
    for (const auto& transition : _transitions)
        transitions.push_back(transition.get());
    return transitions;
}

DirectingStepChangeSelector::DirectingStepChangeSelector(DirectingStepChangeParts parts)
    : _timeline(std::move(parts.Timeline)),
      _standIns(std::make_shared<Directing::Player::HeadlessAgents>()),
      _bagService(parts.BagService != nullptr
                      ? std::move(parts.BagService)
                      : std::make_shared<Directing::Timeline::TimelinePlaying::BagService>())
{
    using namespace Directing::Timeline::TimelinePlaying;
    auto* data = parts.TimelineContext ? parts.TimelineContext->TimelineData.get() : nullptr;
    std::shared_ptr<const BagBrickMap> bags;
    std::shared_ptr<const std::vector<BrickInfo>> loose;
    // The bag map and the loose bricks are copied, so the service does not share the timeline
    // data's containers. Data that is missing reaches `Init` as null.
    if (data != nullptr && data->BagBricksInfoMap)
        bags = std::make_shared<BagBrickMap>(*data->BagBricksInfoMap);
    if (data != nullptr && data->LooseBricks)
        loose = std::make_shared<std::vector<BrickInfo>>(*data->LooseBricks);
    // The service now looks over this path's steps; the bags opened before stay opened.
    std::vector<int> opened = _bagService->OpenedBags();
    _bagService->Init(bags, loose, _timeline, std::move(opened));

    std::shared_ptr<Directing::Agents::StepNavigation::IStepNavigationControl> navigation =
        Borrowed(parts.StepNavigation);
    std::shared_ptr<StepVisualizer::IStepVisualizerControl> visualizer = Borrowed(parts.StepVisualizer);
    std::shared_ptr<Directing::Agents::RightVsWrong::IRightVsWrongControl> rightVsWrong =
        Borrowed(parts.RightVsWrong);
    if (rightVsWrong == nullptr)
        rightVsWrong = _standIns->RightVsWrong;
    std::shared_ptr<Directing::Agents::BagVisualizer::IBagVisualizerControl> bag = Borrowed(parts.BagVisualizer);
    if (bag == nullptr)
        bag = _standIns->BagVisualizer;
    std::shared_ptr<Directing::Agents::MultiBuildPreview::IMultiBuildPreviewControl> multiBuild =
        Borrowed(parts.MultiBuildPreview);
    if (multiBuild == nullptr)
        multiBuild = _standIns->MultiBuildPreview;
    std::shared_ptr<Directing::Agents::ImagePlayer::IImagePlayerControl> image = Borrowed(parts.ImagePlayer);
    if (image == nullptr)
        image = _standIns->ImagePlayer;
    std::shared_ptr<Directing::Agents::Augmentations::IAugmentationsControl> augmentations =
        Borrowed(parts.Augmentations);
    if (augmentations == nullptr)
        augmentations = _standIns->Augmentations;
    std::shared_ptr<Directing::Agents::VideoPlayer::IVideoPlayerControl> video = Borrowed(parts.VideoPlayer);
    if (video == nullptr)
        video = _standIns->VideoPlayer;
    _selector = std::make_unique<Sequenced::TransitionSequenceBasedSelector>(
        parts.TimelineContext, navigation, visualizer, bag, _standIns->ElementOverview, multiBuild,
        _bagService, rightVsWrong, _standIns->AdvancedCallouts, _standIns->AlignmentElements, _timeline,
        nullptr, video, image, augmentations, std::move(parts.ToggleUI), std::move(parts.ToggleInput),
        std::move(parts.RequestHighRefreshRate), std::move(parts.DolletResourceProvider));
}

DirectingStepChangeSelector::~DirectingStepChangeSelector() = default;

// Gives the owning pointer for a bare one, or null when the step is not part of this path. The
// current and previous steps are tried first, so they are found even if the list does not hold
// them.
TimelineStepPtr DirectingStepChangeSelector::Find(TimelineStep* step) const
{
    if (step == nullptr || _timeline == nullptr)
        return nullptr;
    for (const TimelineStepPtr& candidate : {_timeline->GetCurrentStep(), _timeline->GetPreviousStep()})
        if (candidate.get() == step)
            return candidate;
    const auto& steps = _timeline->Timeline();
    const auto found = std::find_if(steps.begin(), steps.end(), [step](const TimelineStepPtr& s) { return s.get() == step; });
    return found != steps.end() ? *found : nullptr;
}

TransitionSequencePtr DirectingStepChangeSelector::BuildSequence(TimelineStep* fromStep, TimelineStep* toStep, bool instant)
{
    // The stand-ins' log keeps the calls of the latest change only: nothing reads older ones, and
    // kept whole it grew with every step change for as long as the view was open.
    _standIns->Log->Clear();
    TimelineStepPtr to = Find(toStep);
    if (to == nullptr)
        return nullptr;
    // Null also for a step this path does not know, such as one from a path opened before; the
    // change then runs from `to` to `to`.
    TimelineStepPtr from = Find(fromStep);
    // The first change of a path starts from the step itself.
    if (from == nullptr)
        from = to;
    return std::make_shared<DirectingSequence>(_selector->BuildSequence(std::move(from), std::move(to), instant));
}

TransitionSequencePtr DirectingStepChangeSelector::SelectChangeViewTransition(std::shared_ptr<ViewInfo> viewInfo)
{
    _standIns->Log->Clear();
    auto sequence = _selector->SelectChangeViewTransition(std::move(viewInfo));
    // A null result can go straight to `PlaySequence`, which ignores it.
    return sequence != nullptr ? std::make_shared<DirectingSequence>(std::move(sequence)) : nullptr;
}

DirectingSequencePlayer::DirectingSequencePlayer()
{
    _started = _player.AddOnSequenceStarted(
        [this](const Sequenced::ITransitionSequencePlayer::SequencePtr& inner)
        {
            if (auto outer = Outer(inner))
                OnSequenceStarted.Invoke(*outer);
        });
    _completed = _player.AddOnSequenceCompleted(
        [this](const Sequenced::ITransitionSequencePlayer::SequencePtr& inner)
        {
            auto outer = Outer(inner);
            // The wrapper leaves the list before listeners run; the local `outer` keeps it alive
            // for them. `_ending` must be set before the event, or a sequence ordered by a
            // listener would be refused as a second play.
            std::erase(_sequences, outer);
            _ending = true;
            if (outer)
                OnSequenceCompleted.Invoke(*outer);
        });
}

DirectingSequencePlayer::~DirectingSequencePlayer()
{
    // Nothing ordered is played any more, not even by the completion of the running sequence below.
    _pending = nullptr;
    // The scope ends while both handlers are still registered, so a completion raised by this
    // still reaches listeners. The handlers capture `this` and are removed before the player's
    // cleanup.
    _scope.Dispose();
    _player.RemoveOnSequenceStarted(_started);
    _player.RemoveOnSequenceCompleted(_completed);
    _player.Cleanup();
}

// Matches by identity of the inner pointer, and gives null for a sequence that is not in the list.
std::shared_ptr<DirectingSequence> DirectingSequencePlayer::Outer(
    const Sequenced::ITransitionSequencePlayer::SequencePtr& inner) const
{
    for (const auto& outer : _sequences)
        if (outer->Inner() == inner)
            return outer;
    return nullptr;
}

void DirectingSequencePlayer::PlaySequence(TransitionSequencePtr sequence)
{
    auto directing = std::dynamic_pointer_cast<DirectingSequence>(sequence);
    if (directing == nullptr || directing->Inner() == nullptr)
        return;
    if (_player.IsPlaying())
    {
        if (_ending)
        {
            // There is one slot and the latest order wins: if listeners to the end of A order B
            // and then C, only C is played.
            _pending = std::move(directing);
            return;
        }
        Engine::Debug::LogWarning("Cannot play a new sequence while another is already playing.");
        return;
    }
    // Must come before the play starts, because the started handler finds the wrapper through this
    // list.
    _sequences.push_back(directing);
    // The play runs on in the player's scope. A transition that fails ends the play with its
    // failure, which goes to the engine's report of failed tasks (and its log); a play ended by
    // the player's disposal is not reported.
    auto play = PlayIn(_scope, std::move(directing));
    play.Forget();
}

// `sequence` is taken by value so that the coroutine's own frame holds it across the suspension.
Engine::Task<void> DirectingSequencePlayer::PlayIn(Engine::InScope,
                                                   std::shared_ptr<DirectingSequence> sequence)
{
    std::exception_ptr failure;
    try
    {
        auto play = _player.PlaySequence(sequence->Inner());
        co_await play;
    }
    catch (...)
    {
        // Kept for later, so that a failed play still clears `_ending` and starts the waiting
        // sequence before the failure is passed on.
        failure = std::current_exception();
    }
    // Cleared before the next play begins, so an order made while that one runs is refused, not
    // queued. The slot is emptied first too, which leaves it free for an order made when the new
    // sequence ends.
    _ending = false;
    if (auto next = std::exchange(_pending, nullptr))
        PlaySequence(std::move(next));
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace ZORVPlatform::Agents::StepView
