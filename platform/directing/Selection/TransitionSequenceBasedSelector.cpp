/*
 * Builds the sequence of transitions that takes the building instructions from one step to
 * another. `BuildSequence` records the two steps, makes a helper and a shared context from them,
 * and adds figure, bag, parts panel, camera, callout and glow transitions as the steps call for
 * them, with handlers for start and completion. `TransitionUtility::IsRotated` tells the context
 * whether the model turns between two views. The recorded steps and the helper are members that
 * completion handlers read later, so the selector must outlive the sequences it returns, and a new
 * build changes what those handlers see.
 */
#include "platform/directing/Selection/TransitionSequenceBasedSelector.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/agents-framework/Utils/BrickStepUtils.h"
#include "platform/directing/DolletAnimation/DolletAnimationDriver.h"
#include "platform/directing/DolletAnimation/DolletResources.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Transitions/Agents/GuidanceAgents.h"
#include "platform/directing/Transitions/Agents/MediaAgents.h"
#include "platform/directing/Transitions/Agents/PartsPanelAgents.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"
#include "platform/directing/Transitions/BagAndMultiBuildTransitions.h"
#include "platform/directing/Transitions/CameraTransitions.h"
#include "platform/directing/Transitions/DolletAnimationTransitionSequence.h"
#include "platform/directing/Transitions/ExitSubBuildTransition.h"
#include "platform/directing/Transitions/GuidanceTransitions.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/directing/Transitions/InstructionsTransitionHelper.h"
#include "platform/directing/Transitions/MediaTransitions.h"
#include "platform/directing/Transitions/TransitionSequence.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"

namespace ZORVPlatform::Directing::Timeline::TimelinePlaying::Transitions
{

namespace
{
using DataModels::BiStep;
using DataModels::KordlStep;
using DataModels::SceneBrick;
}  // namespace

// The shorter way round the circle between two angles in degrees: 350 and 10 differ by 340, so the
// result is min(340, 20) = 20. The angles must lie within 360 of one another, or the second term
// goes negative.
float TransitionUtility::AngleDifference(float a, float b)
{
    const float d = std::fabs(a - b);
    return std::min(d, 360.0f - d);
}

// Picks the view that the change starts from, decides whether it is to be compared with `toView`,
// and then compares the camera rotations. An empty result means that no comparison applies; a
// result with a `FromView` and `IsRotated` false means that no large turn was found or that camera
// data was missing.
IsRotatedResult TransitionUtility::IsRotated(const BiStep& from, const BiStep& to,
                                             const std::shared_ptr<DataModels::ViewInfo>& toView,
                                             const std::vector<TimelineStepPtr>& steps)
{
    std::shared_ptr<DataModels::ViewInfo> reference;
    // Index -1 cannot be ordered against the index of `to`, so nothing is compared.
    if (from.IndexInCurrentTimeline == -1)
    {
        return {};
    }
    if (from.ParentSubBuild == to.ParentSubBuild)
    {
        reference = from.CurrentView;
    }
    else if (from.ParentSubBuild != nullptr && from.ParentSubBuild->ParentStep() != nullptr &&
             from.ParentSubBuild->ParentStep()->ParentSubBuild == to.ParentSubBuild)
    {
        // Here `from` lies in a sub-build and `to` is on the level of that sub-build's parent
        // step. Leaving backwards takes the parent step's view; leaving forwards takes a step from
        // just before the first sub-build of `to`.
        KordlStep* parentStep = from.ParentSubBuild->ParentStep();
        if (to.IndexInCurrentTimeline < from.IndexInCurrentTimeline)
        {
            reference = parentStep->CurrentView;
        }
        else if (!to.SubBuilds.empty() && to.SubBuilds.front() && to.SubBuilds.front()->FirstBiStep())
        {
            // If the first sub-build of `to` starts at index 12, the reference is step 11. The
            // range check covers a start at index 0, which gives -1, and a list too short for the
            // index.
            const int index = to.SubBuilds.front()->FirstBiStep()->IndexInCurrentTimeline - 1;
            if (index < 0 || index >= static_cast<int>(steps.size()))
            {
                return {};
            }
            auto* before = dynamic_cast<BiStep*>(steps[static_cast<std::size_t>(index)].get());
            if (before == nullptr)
            {
                return {};
            }
            const BiStep* chosen = before;
            // A step with alignment validation is passed over for the one before it in its own
            // sub-build. If it opens that sub-build there is none before it, and nothing is
            // compared. Without a parent sub-build the step is used itself.
            if (before->HasAlignmentValidation)
            {
                if (auto* kordl = dynamic_cast<KordlStep*>(before); kordl && kordl->ParentSubBuild)
                {
                    const auto& own = kordl->ParentSubBuild->Steps();
                    const auto at = std::find_if(own.begin(), own.end(),
                                                 [&](const std::shared_ptr<KordlStep>& s) { return s.get() == kordl; });
                    if (at == own.end() || at == own.begin())
                    {
                        return {};
                    }
                    chosen = std::prev(at)->get();
                }
            }
            reference = chosen->CurrentView;
        }
        else
        {
            return {};
        }
    }
    else
    {
        return {};
    }
    if (!reference)
    {
        return {};
    }
    // Going back, or staying at the same index, is compared in any case; going forward depends on
    // the bricks tested below.
    bool compare = to.IndexInCurrentTimeline <= from.IndexInCurrentTimeline;
    if (!compare && to.CurrentView)
    {
        // Forward, the view must have active bricks beyond the step's own. If `to` has sub-builds,
        // one of them must also come from outside its sub-builds and multi-builds. With active
        // bricks A and B, A being the step's own and B from its sub-build, nothing is compared. A
        // view without active bricks passes both tests and is not compared either.
        const auto& active = to.CurrentView->ActiveBricks();
        const bool allOwn = std::all_of(active.begin(), active.end(),
                                        [&](const SceneBrick* brick) { return to.Bricks.contains(const_cast<SceneBrick*>(brick)); });
        const bool allPlaced = std::all_of(active.begin(), active.end(),
                                           [&](const SceneBrick* brick)
                                           {
                                               auto* b = const_cast<SceneBrick*>(brick);
                                               return to.Bricks.contains(b) || to.BricksInSubBuilds.contains(b) ||
                                                      to.BricksInMultiBuilds.contains(b);
                                           });
        compare = !allOwn && (to.SubBuilds.empty() || !allPlaced);
    }
    if (!compare)
    {
        return {};
    }
    IsRotatedResult result;
    result.FromView = reference;
    result.ToView = toView;
    if (reference->CameraData && toView && toView->CameraData)
    {
        const Engine::Vector3 a = reference->CameraData->rotation.eulerAngles();
        const Engine::Vector3 b = toView->CameraData->rotation.eulerAngles();
        for (const auto& [x, y] : {std::pair{a.x, b.x}, std::pair{a.y, b.y}, std::pair{a.z, b.z}})
        {
            // Each axis is judged alone, and a turn of exactly 90 degrees does not count: 10 to
            // 100 gives 90 - 90 = 0, below the threshold. 350 to 95 gives min(255, 105) = 105 and
            // counts.
            if (AngleDifference(x, y) - 90.0f >= 0.000001f)
            {
                result.IsRotated = true;
            }
        }
    }
    return result;
}

}  // namespace ZORVPlatform::Directing::Timeline::TimelinePlaying::Transitions

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

namespace
{
using DataModels::BiStep;
using DataModels::KordlStep;
using DataModels::MediaStep;
using DataModels::MultiBuildOverviewStep;
using DataModels::SceneBrick;
using Agents::ElementOverview::ElementOverviewState;
using TimelineDataUtils = Loaders::SubBuildLoader::TimelineBuilding::TimelineDataUtils;

// Turns a failed lookup into null with a warning, so that one absent service does not stop the
// construction. `name` serves the log text only. An exception that does not derive from
// `std::exception` still passes through.
template <class T>
std::shared_ptr<T> GetFrom(const PAC::DependencyContainer& container, const char* name)
{
    try
    {
        return container.Get<T>();
    }
    catch (const std::exception&)
    {
        Engine::Debug::LogWarning(std::string("Failed to get ") + name + " dependency");
        return nullptr;
    }
}

/// Appends a handler to a sequence's single start or completion callback.
void Chain(ITransitionSequence::ContextCallback& slot, ITransitionSequence::ContextCallback handler)
{
    if (!slot)
    {
        slot = std::move(handler);
        return;
    }
    // Both callbacks move into the new one, the older to run first, so handlers run in the order
    // in which they were added. The capture takes the old callback out of `slot` before the
    // assignment fills it again.
    slot = [first = std::move(slot), second = std::move(handler)](const std::shared_ptr<InstructionsTransitionContext>& c)
    {
        first(c);
        second(c);
    };
}

// Extends a copy of the present callback and writes it back; setting the new handler directly
// would drop those added before it.
void AddStartHandler(ITransitionSequence& sequence, ITransitionSequence::ContextCallback handler)
{
    auto slot = sequence.GetOnTransitionStart();
    Chain(slot, std::move(handler));
    sequence.SetOnTransitionStart(std::move(slot));
}

void AddCompletedHandler(ITransitionSequence& sequence, ITransitionSequence::ContextCallback handler)
{
    auto slot = sequence.GetCompleted();
    Chain(slot, std::move(handler));
    sequence.SetCompleted(std::move(slot));
}

/// A decimal integer (an optional sign and digits) in range; none otherwise.
std::optional<int> ParseDecimal(const std::string& text)
{
    // "12" gives 12, "-7" gives -7 and "+3" gives 3, while an empty text, a lone sign, spaces or
    // letters give none.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
    {
        return std::nullopt;
    }
    long long value = 0;
    for (; i < text.size(); ++i)
    {
        // The cast matters because `isdigit` is undefined for most negative values, which a plain
        // `char` can hold.
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
        {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so `value` is at most the largest `int` before the next
        // multiplication and cannot overflow `long long`, however long the text is.
        if (value > std::numeric_limits<int>::max())
        {
            return std::nullopt;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

template <class T, class P>
bool HoldsType(const std::vector<P>& transitions)
{
    // The cast of a null entry gives null, so an empty entry counts as no match.
    return std::any_of(transitions.begin(), transitions.end(),
                       [](const P& t) { return dynamic_cast<const T*>(t.get()) != nullptr; });
}
}  // namespace

TransitionSequenceBasedSelector::TransitionSequenceBasedSelector(
    std::shared_ptr<Timeline::IInstructionsTimeline> instructionsTimeline, std::shared_ptr<TimelineContext> timelineContext,
    const PAC::DependencyContainer& container, BoolCallback toggleUI, BoolCallback toggleInput,
    RefreshRateCallback requestHighRefreshRate)
    : _timelineContext(std::move(timelineContext)), _instructionsTimeline(std::move(instructionsTimeline))
{
    // The services are looked up once, here, and the container is not kept. A lookup that fails
    // leaves its member null for the life of the selector.
    _stepNavigation = GetFrom<Agents::StepNavigation::IStepNavigationControl>(container, "IStepNavigationControl");
    _stepVisualizer = GetFrom<ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl>(container, "IStepVisualizerControl");
    _bagVisualizer = GetFrom<Agents::BagVisualizer::IBagVisualizerControl>(container, "IBagVisualizerControl");
    _elementOverviewControl =
        GetFrom<Agents::ElementOverview::IElementOverviewControl>(container, "IElementOverviewControl");
    _multiBuildPreviewControl =
        GetFrom<Agents::MultiBuildPreview::IMultiBuildPreviewControl>(container, "IMultiBuildPreviewControl");
    _bagService = GetFrom<Timeline::TimelinePlaying::IBagService>(container, "IBagService");
    _rightVsWrongControl = GetFrom<Agents::RightVsWrong::IRightVsWrongControl>(container, "IRightVsWrongControl");
    _advancedCalloutsControl =
        GetFrom<Agents::AdvancedCallouts::IAdvancedCalloutsControl>(container, "IAdvancedCalloutsControl");
    _alignmentElementsControl =
        GetFrom<Agents::AlignmentElements::IAlignmentElementsControl>(container, "IAlignmentElementsControl");
    _imageService = GetFrom<DataModels::IImageService>(container, "IImageService");
    _videoPlayer = GetFrom<Agents::VideoPlayer::IVideoPlayerControl>(container, "IVideoPlayerControl");
    _augmentationControl = GetFrom<Agents::Augmentations::IAugmentationsControl>(container, "IAugmentationsControl");
    _imagePlayer = GetFrom<Agents::ImagePlayer::IImagePlayerControl>(container, "IImagePlayerControl");
    _dolletResourceProvider =
        GetFrom<DolletAnimation::IDolletResourceProvider>(container, "IDolletResourceProvider");
    _toggleUIDelegate = std::move(toggleUI);
    _toggleInputDelegate = std::move(toggleInput);
    _requestHighRefreshRate = std::move(requestHighRefreshRate);
}

// Takes the services ready made instead of looking them up, and gives no warning for one that is
// null.
TransitionSequenceBasedSelector::TransitionSequenceBasedSelector(
    std::shared_ptr<TimelineContext> timelineContext,
    std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> stepNavigation,
    std::shared_ptr<ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl> stepVisualizer,
    std::shared_ptr<Agents::BagVisualizer::IBagVisualizerControl> bagVisualizer,
    std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> elementOverviewControl,
    std::shared_ptr<Agents::MultiBuildPreview::IMultiBuildPreviewControl> multiBuildPreviewControl,
    std::shared_ptr<Timeline::TimelinePlaying::IBagService> bagService,
    std::shared_ptr<Agents::RightVsWrong::IRightVsWrongControl> rightVsWrongControl,
    std::shared_ptr<Agents::AdvancedCallouts::IAdvancedCalloutsControl> advancedCalloutsControl,
    std::shared_ptr<Agents::AlignmentElements::IAlignmentElementsControl> alignmentElementsControl,
    std::shared_ptr<Timeline::IInstructionsTimeline> instructionsTimeline,
    std::shared_ptr<DataModels::IImageService> imageService,
    std::shared_ptr<Agents::VideoPlayer::IVideoPlayerControl> videoPlayer,
    std::shared_ptr<Agents::ImagePlayer::IImagePlayerControl> imagePlayer,
    std::shared_ptr<Agents::Augmentations::IAugmentationsControl> augmentationsControl, BoolCallback toggleUI,
    BoolCallback toggleInput, RefreshRateCallback requestHighRefreshRate,
    std::shared_ptr<DolletAnimation::IDolletResourceProvider> dolletResourceProvider)
    : _timelineContext(std::move(timelineContext)),
      _stepNavigation(std::move(stepNavigation)),
      _stepVisualizer(std::move(stepVisualizer)),
      _bagVisualizer(std::move(bagVisualizer)),
      _elementOverviewControl(std::move(elementOverviewControl)),
      _multiBuildPreviewControl(std::move(multiBuildPreviewControl)),
      _bagService(std::move(bagService)),
      _rightVsWrongControl(std::move(rightVsWrongControl)),
      _advancedCalloutsControl(std::move(advancedCalloutsControl)),
      _instructionsTimeline(std::move(instructionsTimeline)),
      _imageService(std::move(imageService)),
      _alignmentElementsControl(std::move(alignmentElementsControl)),
      _videoPlayer(std::move(videoPlayer)),
      _augmentationControl(std::move(augmentationsControl)),
      _imagePlayer(std::move(imagePlayer)),
      _toggleUIDelegate(std::move(toggleUI)),
      _toggleInputDelegate(std::move(toggleInput)),
      _requestHighRefreshRate(std::move(requestHighRefreshRate)),
      _dolletResourceProvider(std::move(dolletResourceProvider))
{
}

TransitionSequenceBasedSelector::~TransitionSequenceBasedSelector() = default;

std::shared_ptr<BiStep> TransitionSequenceBasedSelector::GetToBiStep() const
{
    // Null until a target is set, and for a target of another type, which `BuildSequence` handles
    // on a path of its own.
    return std::dynamic_pointer_cast<BiStep>(_toStep);
}

// Transitions stand in the sequence in the order of the `Add` calls, apart from the two `Insert`
// calls. The order of the parts matters: the helper needs both steps, the figure test needs the
// helper, and the glow insert must follow the multi-build insert. `instant` sets the context's
// flag at first; parts further down can raise that flag but do not lower it.
std::shared_ptr<ITransitionSequence> TransitionSequenceBasedSelector::BuildSequence(TimelineStepPtr fromStep,
                                                                                    TimelineStepPtr toStep, bool instant)
{
    if (!toStep)
    {
        throw std::invalid_argument("BuildSequence: no target step");
    }
    // 1. Coming from a multi-build overview: from the multi-build's last step, camera there at once.
    SetFromStep(fromStep);
    // Points into `fromStep`, which the parameter keeps alive. It stays set after the recorded
    // from step is replaced below, because later parts still ask whether the change began at an
    // overview.
    const auto* overview = dynamic_cast<const MultiBuildOverviewStep*>(fromStep.get());
    if (overview != nullptr && overview->MultiBuild != nullptr && !overview->MultiBuild->Steps().empty() &&
        _instructionsTimeline)
    {
        const KordlStep* last = overview->MultiBuild->Steps().back().get();
        const auto& list = _instructionsTimeline->Timeline();
        // Matched by address, so that the from step becomes the timeline's own entry. If the
        // multi-build's last step is not in the timeline, the overview remains the from step and
        // the camera is not moved here.
        const auto at = std::find_if(list.begin(), list.end(), [&](const TimelineStepPtr& s) { return s.get() == last; });
        if (at != list.end())
        {
            if (_stepVisualizer && last->CurrentView)
            {
                // Done during the build, not as a part of the sequence, and with a zero duration.
                _stepVisualizer->MoveCamera(last->CurrentView->CameraData, 0.0f, nullptr);
            }
            SetFromStep(*at);
        }
    }
    // 2.
    _toStep = toStep;
    // `GetFromStep()` may by now be the multi-build's last step, whereas `fromStep` is still what
    // the caller passed. Both are used below and are not interchangeable.
    const auto fromBi = std::dynamic_pointer_cast<BiStep>(GetFromStep());
    const auto toBi = GetToBiStep();
    _transitionHelper = std::make_shared<InstructionsTransitionHelper>(fromBi, toBi, nullptr, nullptr);
    // A local copy of this build's helper, as a later build replaces the member.
    const auto helper = _transitionHelper;
    // 3.
    auto context = CreateTransitionContext();
    // The transitions of this sequence share the one context, so a change to this flag further
    // down also reaches those already added, as far as they read it when they run.
    context->IsInstant = instant;
    auto sequence = std::make_shared<TransitionSequence>(context);
    // 4.
    AddStartHandler(*sequence,
                    [manager = _timelineContext ? _timelineContext->ExplosionsManager : nullptr](const ContextPtr&)
                    {
                        if (manager)
                        {
                            manager->SetArrowsVisibility(false);
                            manager->RefreshArrows();
                        }
                    });
    if (overview != nullptr && _multiBuildPreviewControl)
    {
        AddStartHandler(*sequence, [preview = _multiBuildPreviewControl](const ContextPtr&)
                        { preview->HideGrid(0.0f, nullptr); });
    }
    // 5. Figure celebration.
    std::vector<SceneBrick*> figureBricks;
    // Goes by the caller's `fromStep`, and must come after the helper is made, since the test asks
    // it for the direction. The call fills `figureBricks`.
    if (HasDolletTransition(fromStep, instant, figureBricks))
    {
        DolletAnimation::DolletAnimationArgs args;
        args.ResourceProvider = _dolletResourceProvider;
        args.Bricks = figureBricks;
        const auto* fromStepBi = dynamic_cast<const BiStep*>(fromStep.get());
        if (fromStepBi && fromStepBi->MiscData && fromStepBi->MiscData->dolletAnimationData &&
            !fromStepBi->MiscData->dolletAnimationData->empty())
        {
            // The first animation entry is taken; without one the field keeps its default.
            args.DolletAnimationData = fromStepBi->MiscData->dolletAnimationData->front();
        }
        args.Camera = _stepVisualizer ? _stepVisualizer->GetStepCamera() : nullptr;
        sequence->Add(std::make_shared<TransitionSelecting::DolletAnimationTransitionSequence>(args, context));
    }
    // 6. A target without bricks.
    if (!toBi)
    {
        sequence->Add(SelectNonBiStepTransition(GetFromStep(), toStep, context));
        // May run a nested `BuildSequence`, which overwrites the recorded steps and the helper.
        // Nothing after it in this branch reads them: the handlers below capture what they need.
        CollectSpecialBagStepTransitions(toStep, instant, sequence);
        AddStartHandler(*sequence, [arrows = _timelineContext ? _timelineContext->FunctionArrowsManager : nullptr](
                                       const ContextPtr&)
                        {
                            if (arrows)
                            {
                                arrows->DestroyFunctionArrows();
                            }
                        });
        AddStartHandler(*sequence, [panel = _elementOverviewControl](const ContextPtr&)
                        {
                            if (panel)
                            {
                                panel->Hide(nullptr);
                            }
                        });
        return sequence;
    }
    // 7. Bag openings.
    const bool bagsDisabled = _timelineContext && _timelineContext->TimelineData && _timelineContext->TimelineData->DisableBags;
    // An instant change opens no bags, and neither does a timeline with bags disabled. The service
    // can name several bags, and each gets an opening, in the service's order.
    if (_bagService && !bagsDisabled && !instant)
    {
        for (int bag : _bagService->GetBagIndexToShow(*toBi))
        {
            sequence->Add(CreateBagOpeningTransition(bag, context));
        }
    }
    // 8. Parts panel.
    if (_elementOverviewControl)
    {
        // The panel is hidden if the step forbids it, has no content for it, or the panel itself
        // prefers to be hidden. Hiding is a start handler, so it happens when the sequence starts
        // and not during the build.
        if (toBi->DontShowEop() || !toBi->HasEopContent() ||
            _elementOverviewControl->PreferredState() == ElementOverviewState::Hidden)
        {
            AddStartHandler(*sequence, [panel = _elementOverviewControl](const ContextPtr&) { panel->Hide(nullptr); });
        }
        else
        {
            sequence->Add(CreateElementOverviewSequence(context, instant));
        }
    }
    // 9. Exactly one camera transition.
    const auto& helperFrom = helper->FromBiStep();
    const auto& helperTo = helper->ToBiStep();
    // The first matching case wins, so their order matters. This one holds whatever the from step
    // is; the next one takes a missing from step, so the cases after it can use `helperFrom`
    // without a test.
    if (helperTo && helperTo->HasRightVsWrong)
    {
        sequence->Add(CreateRightVsWrongTransition(context));
    }
    else if (!helperFrom || helper->IsSameStep())
    {
        sequence->Add(CreateMoveCameraSimpleTransitions(context));
    }
    else if (helperTo && helperTo->HasAlignmentValidation)
    {
        sequence->Add(CreateAlignmentValidationTransition(context));
    }
    else if (helperFrom->HasRightVsWrong || helperFrom->HasAlignmentValidation)
    {
        sequence->Add(CreateMoveCameraSimpleTransitions(context));
        // The flag is raised after the camera move is made, in the same order as in the last case.
        context->IsInstant = true;
    }
    else if (HasMultiBuildTransition(helper))
    {
        auto& transitions = sequence->GetTransitions();
        // The multi-build transition goes behind a celebration and a bag opening but ahead of the
        // parts panel. With a celebration, one opening and the panel in the list, d + b = 1 + 1 =
        // 2, which is the panel's place, so the panel moves to 3.
        const int d = HoldsType<TransitionSelecting::DolletAnimationTransitionSequence>(transitions) ? 1 : 0;
        const int b = HoldsType<BagOpeningTransitionSequence>(transitions) ? 1 : 0;
        sequence->Insert(d + b, CreateMultiBuildTransition(context));
    }
    else if (!helper->IsSameSubBuild())
    {
        sequence->Add(CreateExitSubBuildTransition(context));
    }
    else if (dynamic_cast<const MultiBuildOverviewStep*>(fromStep.get()) != nullptr)
    {
        // Caught before the distance test, which would see the place taken by the overview. With
        // the multi-build's last step at 7, the overview at 8 and the target at 9, the distance
        // would be 2 and count as a jump.
        sequence->Add(CreateMoveCameraSimpleTransitions(context));
    }
    else if (const int distance = toBi->IndexInCurrentTimeline - (fromBi ? fromBi->IndexInCurrentTimeline : 0);
             distance == 1 || distance == 0)
    {
        // One step forward, such as 5 to 6, or another step at the same index leaves the flag as
        // the caller set it. 5 to 8 gives 3 and 6 to 5 gives -1, and both fall through to the last
        // case.
        sequence->Add(CreateMoveCameraSimpleTransitions(context));
    }
    else
    {
        // Going back or jumping: the camera move is built first and decides from the flag's value
        // now; the flag set afterwards lands the whole sequence at once.
        sequence->Add(CreateMoveCameraSimpleTransitions(context));
        context->IsInstant = true;
    }
    // 10. Callouts.
    if (toBi->HasAdvCalloutsData() && _advancedCalloutsControl)
    {
        sequence->Add(CreateAdvancedCalloutsTransition(context));
    }
    // 11. Glow in the dark, ahead of everything.
    if (const auto* fromKordl = dynamic_cast<const KordlStep*>(fromBi.get()); fromKordl && fromBi != toBi)
    {
        // One glowing brick in the step being left is enough. Null bricks are passed over, and a
        // change that stays on the same step is excluded above.
        const bool glows = std::any_of(fromKordl->Bricks.begin(), fromKordl->Bricks.end(),
                                       [](const SceneBrick* brick)
                                       { return brick && Utils::SceneBrickExtensions::IsGlowInTheDark(brick->Brick); });
        if (glows)
        {
            // Comes after the multi-build insert, whose position is counted from the front; a glow
            // transition already at 0 would make that count one too small.
            sequence->Insert(0, CreateGlowInTheDarkTransition(context));
        }
    }
    // 12. Completion handlers.
    AddOutlineHandler(sequence);
    // Runs after the outline handler, as it is added after it. `ShowShadows` is evaluated at
    // completion, so it goes by the target and the timeline of that moment.
    AddCompletedHandler(*sequence, [this](const ContextPtr& c)
                        {
                            if (c && c->StepVisualizer)
                            {
                                c->StepVisualizer->EnableShadows(ShowShadows());
                            }
                        });
    if (toBi->CurrentView && toBi->CurrentView->FunctionArrows())
    {
        // The list is taken now, so the handler draws the arrows of the view that is current
        // during the build, even if another view is chosen before completion.
        auto arrows = toBi->CurrentView->FunctionArrows()->GetAllArrows();
        AddCompletedHandler(*sequence,
                            [manager = _timelineContext ? _timelineContext->FunctionArrowsManager : nullptr,
                             arrows = std::move(arrows)](const ContextPtr&)
                            {
                                if (manager)
                                {
                                    // The view's arrows replace those on screen: the step view
                                    // draws the arrows of the view reached when a sequence
                                    // completes, just before this handler.
                                    manager->DestroyFunctionArrows();
                                    // The pointer leads into the handler's own list, so it holds
                                    // only as long as the handler does.
                                    manager->CreateFunctionArrows(&arrows);
                                }
                            });
    }
    // 13.
    if (toBi->SkipAllTransition())
    {
        // Comes last, so it overrides what the caller and the camera part decided, while the
        // camera transition has already been made with the earlier value.
        context->IsInstant = true;
    }
    return sequence;
}

void TransitionSequenceBasedSelector::AddOutlineHandler(const std::shared_ptr<ITransitionSequence>& sequence)
{
    // Works out at completion which bricks are outlined, in two lists: single ones and a group.
    // The target and its view come from the context, but the direction and the outline rule come
    // from the selector's members as they stand at that time.
    AddCompletedHandler(*sequence, [this](const ContextPtr& c)
                        {
                            if (!c || !ShowOutline() || !c->StepVisualizer)
                            {
                                return;
                            }
                            const auto target = c->ToBiStep();
                            if (!target)
                            {
                                return;
                            }
                            std::vector<SceneBrick*> animated;
                            // Going forward, bricks with an animation of their own are kept out of
                            // `single`. Going back, this list stays empty and they are treated
                            // like the others.
                            if (_transitionHelper && _transitionHelper->IsForward() && target->SceneBrickAnimationData)
                            {
                                for (const auto& entry : *target->SceneBrickAnimationData)
                                {
                                    animated.push_back(entry.Brick);
                                }
                            }
                            std::vector<SceneBrick*> single;
                            if (const auto eop = target->EopBricks())
                            {
                                // With bricks A, B and C, where B is disabled and C is animated, a
                                // forward change leaves A, and a backward one leaves A and C.
                                for (SceneBrick* brick : *eop)
                                {
                                    if (!target->DisabledBricks.contains(brick) &&
                                        std::find(animated.begin(), animated.end(), brick) == animated.end())
                                    {
                                        single.push_back(brick);
                                    }
                                }
                            }
                            std::vector<SceneBrick*> grouped;
                            for (const auto* set : {&target->BricksInSubBuilds, &target->BricksInMultiBuilds})
                            {
                                // Animated bricks are not sorted out here; a brick is left out of
                                // the group only if it is disabled.
                                for (SceneBrick* brick : *set)
                                {
                                    if (!target->DisabledBricks.contains(brick))
                                    {
                                        grouped.push_back(brick);
                                    }
                                }
                            }
                            // If the parts panel is not shown, or in a mini-build, the single
                            // bricks join the group. `single` is then emptied, or they would be
                            // passed in both lists.
                            if (target->DontShowEop() || target->IsMiniBuild)
                            {
                                grouped.insert(grouped.end(), single.begin(), single.end());
                                single.clear();
                            }
                            const auto view = c->ToView();
                            std::shared_ptr<Timeline::Fitting> fitting =
                                view && view->CameraData ? view->CameraData->inbricksFitting : nullptr;
                            c->StepVisualizer->ApplyOutline(single, {grouped}, fitting);
                        });
}

bool TransitionSequenceBasedSelector::HasDolletTransition(const TimelineStepPtr& fromStep, bool instant,
                                                          std::vector<SceneBrick*>& bricks)
{
    // Emptied first, so that an early false leaves no bricks from a previous call.
    bricks.clear();
    // A celebration needs a forward change that is not instant. The direction comes from the
    // helper, so the helper must already be the one for this change.
    if (instant || !_transitionHelper || !_transitionHelper->IsForward() || !_dolletResourceProvider)
    {
        return false;
    }
    const auto* kordl = dynamic_cast<const KordlStep*>(fromStep.get());
    if (kordl == nullptr)
    {
        return false;
    }
    return _dolletResourceProvider->IsDolletCompleted(*kordl, bricks);
}

void TransitionSequenceBasedSelector::CollectSpecialBagStepTransitions(const TimelineStepPtr& toStep, bool instant,
                                                                       const std::shared_ptr<ITransitionSequence>& sequence)
{
    // A bag opening that is a timeline step of its own also takes in the change to the step behind
    // it. A nested build from this step to the next supplies those transitions, and its bag
    // openings are left out.
    const auto* media = dynamic_cast<const MediaStep*>(toStep.get());
    if (media == nullptr || dynamic_cast<const Enrichment::BagOpeningData*>(media->StoryItem.get()) == nullptr ||
        !_instructionsTimeline)
    {
        return;
    }
    const auto& list = _instructionsTimeline->Timeline();
    const auto at = std::find(list.begin(), list.end(), toStep);
    // The last step has nothing behind it, and the test keeps `std::next(at)` from being read at
    // the end of the list.
    if (at == list.end() || std::next(at) == list.end())
    {
        return;
    }
    const auto next = *std::next(at);
    // If the next step is another bag opening, the nested build comes through here again, one
    // position further on, so the recursion stops at the end of the timeline at the latest. Only
    // transitions are taken over: the nested sequence's start and completion handlers are not, and
    // the transitions keep the nested context they were made with.
    auto nested = BuildSequence(toStep, next, instant);
    for (const auto& transition : nested->GetTransitions())
    {
        if (dynamic_cast<const BagOpeningTransitionSequence*>(transition.get()) == nullptr)
        {
            sequence->Add(transition);
        }
    }
}

TransitionSequenceBasedSelector::TransitionPtr TransitionSequenceBasedSelector::SelectNonBiStepTransition(
    const TimelineStepPtr&, const TimelineStepPtr& to, const ContextPtr& context)
{
    // The choice goes by the target alone; the from step plays no part. Null means that there is
    // nothing to play, as for a media step without a story item, an item of another type or a
    // malformed bag number.
    if (dynamic_cast<const MultiBuildOverviewStep*>(to.get()) != nullptr)
    {
        return CreateMultiBuildOverviewTransition(context);
    }
    const auto* media = dynamic_cast<const MediaStep*>(to.get());
    if (media == nullptr || !media->StoryItem)
    {
        return nullptr;
    }
    const auto* item = media->StoryItem.get();
    if (dynamic_cast<const Enrichment::VideoMediaData*>(item) != nullptr)
    {
        return std::make_shared<VideoTransition>(context, _videoPlayer, _augmentationControl);
    }
    if (dynamic_cast<const Enrichment::ImageMediaData*>(item) != nullptr)
    {
        return std::make_shared<ImageTransition>(context, _imagePlayer, _augmentationControl);
    }
    if (const auto* bag = dynamic_cast<const Enrichment::BagOpeningData*>(item))
    {
        // "12" selects bag 12, while "12a" or an empty number gives no value and leads to the
        // warning.
        const auto number = ParseDecimal(bag->BagNumber);
        if (!number)
        {
            // One malformed bag number in the content leaves out that bag opening, not the change.
            Engine::Debug::LogWarning("Bag opening \"" + media->Name + "\" skipped: its bag number \"" +
                                      bag->BagNumber + "\" is not a decimal number");
            return nullptr;
        }
        return CreateBagOpeningTransition(*number, context);
    }
    return nullptr;
}

TransitionSequenceBasedSelector::TransitionPtr TransitionSequenceBasedSelector::CreateMultiBuildOverviewTransition(
    const ContextPtr& context)
{
    // The services are handed on as they are, null included, here and in the factory methods
    // below.
    return std::make_shared<MultiBuildOverviewTransition>(context, _multiBuildPreviewControl, 0.33f);
}

TransitionSequenceBasedSelector::TransitionPtr TransitionSequenceBasedSelector::CreateAlignmentValidationTransition(
    const ContextPtr& context)
{
    return std::make_shared<AlignmentValidationTransitionSequence>(context);
}

TransitionSequenceBasedSelector::TransitionPtr TransitionSequenceBasedSelector::CreateMultiBuildTransition(
    const ContextPtr& context)
{
    return std::make_shared<MultiBuildTransitionSequence>(context, _multiBuildPreviewControl);
}

TransitionSequenceBasedSelector::TransitionPtr TransitionSequenceBasedSelector::CreateGlowInTheDarkTransition(
    const ContextPtr& context)
{
    return std::make_shared<GlowInTheDarkTransitionSequence>(context);
}

TransitionSequenceBasedSelector::TransitionPtr TransitionSequenceBasedSelector::CreateMoveCameraSimpleTransitions(
    const ContextPtr& context)
{
    return std::make_shared<MoveSimpleCameraTransition>(context);
}

TransitionSequenceBasedSelector::TransitionPtr TransitionSequenceBasedSelector::CreateRightVsWrongTransition(
    const ContextPtr& context)
{
    return std::make_shared<RightVsWrongTransitionSequence>(context, _rightVsWrongControl);
}

TransitionSequenceBasedSelector::TransitionPtr TransitionSequenceBasedSelector::CreateBagOpeningTransition(
    int bagIndex, const ContextPtr& context)
{
    return std::make_shared<BagOpeningTransitionSequence>(context, bagIndex, _bagService, _bagVisualizer, _imageService);
}

TransitionSequenceBasedSelector::TransitionPtr TransitionSequenceBasedSelector::CreateElementOverviewSequence(
    const ContextPtr& context, bool instant)
{
    // `instant` is the value given to `BuildSequence`, handed over apart from the context, so
    // later changes to `context->IsInstant` do not alter it.
    return std::make_shared<ElementOverviewTransitionSequence>(context, _elementOverviewControl,
                                                               _alignmentElementsControl, instant);
}

TransitionSequenceBasedSelector::TransitionPtr TransitionSequenceBasedSelector::CreateExitSubBuildTransition(
    const ContextPtr& currentContext)
{
    // Takes the helper from the member, so the context passed in must belong to the build that
    // made that helper.
    return std::make_shared<ExitSubBuildTransition>(currentContext, _transitionHelper);
}

TransitionSequenceBasedSelector::TransitionPtr TransitionSequenceBasedSelector::CreateAdvancedCalloutsTransition(
    const ContextPtr& context)
{
    return std::make_shared<AdvancedCalloutTransitionSequence>(context, _advancedCalloutsControl);
}

bool TransitionSequenceBasedSelector::HasMultiBuildTransition(
    const std::shared_ptr<InstructionsTransitionHelper>& transitionHelper)
{
    if (!transitionHelper || !transitionHelper->IsEnteringMultibuild() || !transitionHelper->ToBiStep())
    {
        return false;
    }
    // Entering counts for the first build of a multi-build only: a parent with index 0 gives the
    // transition, one with index 1 does not.
    const auto* parent = transitionHelper->ToBiStep()->ParentSubBuild;
    return parent != nullptr && parent->MultibuildIndex() == 0;
}

bool TransitionSequenceBasedSelector::IsPath()
{
    if (!_instructionsTimeline)
    {
        return false;
    }
    const auto& list = _instructionsTimeline->Timeline();
    // Searched from the end, because the last `KordlStep` answers for the whole timeline. Steps of
    // other types behind it are passed over, and a timeline without such a step is no path.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        if (const auto* kordl = dynamic_cast<const KordlStep*>(it->get()))
        {
            return TimelineDataUtils::SubBuildIsPath(kordl->ParentSubBuild);
        }
    }
    return false;
}

bool TransitionSequenceBasedSelector::ShowShadows()
{
    if (!IsPath() || !_instructionsTimeline || _instructionsTimeline->IsShallow())
    {
        return false;
    }
    const auto target = GetToBiStep();
    const auto& list = _instructionsTimeline->Timeline();
    // The target must be the last step that is not media. In a timeline of A, B and a video, B
    // gets shadows and A does not. The first step from the end that is not media settles it, so
    // the loop goes no further.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        if (dynamic_cast<const MediaStep*>(it->get()) == nullptr)
        {
            return target && it->get() == target.get();
        }
    }
    return false;
}

bool TransitionSequenceBasedSelector::ShowOutline()
{
    // The outline is left out in two cases: at the end of a finished path timeline, and for a
    // target with `HasRightVsWrong`. The path search runs only once the timeline is finished.
    bool show = true;
    if (_instructionsTimeline && _instructionsTimeline->IsFinished())
    {
        show = !IsPath();
    }
    const auto target = GetToBiStep();
    return show && !(target && target->HasRightVsWrong);
}

TransitionSequenceBasedSelector::ContextPtr TransitionSequenceBasedSelector::CreateTransitionContext()
{
    // Both recorded steps must be set before this call, as they go into the context and the
    // rotation is worked out from them here. A view changed afterwards does not alter that result.
    return std::make_shared<InstructionsTransitionContext>(GetFromStep(), _toStep, _timelineContext, _stepNavigation,
                                                           _stepVisualizer, _elementOverviewControl, _toggleUIDelegate,
                                                           _toggleInputDelegate, GetIsRotatedResult(),
                                                           _requestHighRefreshRate);
}

Timeline::TimelinePlaying::Transitions::IsRotatedResult TransitionSequenceBasedSelector::GetIsRotatedResult()
{
    const auto target = GetToBiStep();
    if (!target)
    {
        return {};
    }
    std::shared_ptr<BiStep> reference = std::dynamic_pointer_cast<BiStep>(GetFromStep());
    if (!reference)
    {
        if (!GetFromStep() || !_instructionsTimeline)
        {
            return {};
        }
        // The from step is of another type, such as a video, so the nearest `BiStep` before it
        // serves as the reference. With A, B, a video and C, a change from the video to C compares
        // B with C.
        const auto& list = _instructionsTimeline->Timeline();
        const auto at = std::find(list.begin(), list.end(), GetFromStep());
        if (at == list.end())
        {
            return {};
        }
        for (auto it = at; it != list.begin();)
        {
            // Moved back before it is read, so the from step itself is skipped and the first entry
            // of the list is the last one looked at.
            --it;
            if (auto bi = std::dynamic_pointer_cast<BiStep>(*it))
            {
                reference = bi;
                break;
            }
        }
        if (!reference)
        {
            return {};
        }
    }
    if (target->HasCallout && target->CurrentView)
    {
        // A callout target whose current view is one of its own extra views reports no turn. The
        // views are matched by persistent id and not by address.
        const auto& id = target->CurrentView->PersistentId();
        if (std::any_of(target->ExtraViews.begin(), target->ExtraViews.end(),
                        [&](const std::shared_ptr<DataModels::ViewInfo>& v) { return v && v->PersistentId() == id; }))
        {
            return {};
        }
    }
    // Used when there is no timeline. Where `IsRotated` reads the list, it checks the index
    // against the size, so an empty one leads to an empty result.
    static const std::vector<TimelineStepPtr> none;
    return Timeline::TimelinePlaying::Transitions::TransitionUtility::IsRotated(
        *reference, *target, target->CurrentView, _instructionsTimeline ? _instructionsTimeline->Timeline() : none);
}

std::shared_ptr<ITransitionSequence> TransitionSequenceBasedSelector::SelectChangeViewTransition(
    std::shared_ptr<DataModels::ViewInfo> selectedViewInfo)
{
    // The new view is stored before the context is made, because `GetIsRotatedResult` reads it
    // from the target. The target is the one recorded by the last build; if there is none, just
    // the camera part below takes place.
    if (auto target = GetToBiStep())
    {
        if (_instructionsTimeline)
        {
            _instructionsTimeline->SetCurrentView(*target, selectedViewInfo);
        }
        else
        {
            target->CurrentView = selectedViewInfo;
        }
    }
    if (_stepVisualizer)
    {
        _stepVisualizer->SetGesturesReferenceCameraData(selectedViewInfo ? selectedViewInfo->CameraData : nullptr);
    }
    if (_instructionsTimeline)
    {
        const auto current = _instructionsTimeline->GetCurrentStep();
        const auto* kordl = dynamic_cast<const KordlStep*>(current.get());
        // For a callout step the change starts at the current step itself; otherwise the from step
        // stays as recorded. If the current step is also the target, both sides share one
        // `CurrentView`, so no turn is found.
        if (kordl && kordl->HasCallout)
        {
            SetFromStep(current);
        }
    }
    auto context = CreateTransitionContext();
    auto sequence = std::make_shared<TransitionSequence>(context);
    // The camera move is the whole sequence; the outline, shadow and arrow handlers of
    // `BuildSequence` are not added to it.
    sequence->Add(CreateMoveCameraSimpleTransitions(context));
    return sequence;
}

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
