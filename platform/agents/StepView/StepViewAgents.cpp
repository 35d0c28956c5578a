// The step view's row of the platform's agent table, the stand-ins' rows and the types and view
// templates of both.
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include "engine/core/TypeRegistry.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"
#include "platform/agents/StepView/BaseTimelineViewControl.h"
#include "platform/agents/StepView/CreateTimelineViewOptions.h"
#include "platform/agents/StepView/StepViewDebugRequests.h"
#include "platform/agents/StepView/StepViewStandIns.h"
#include "platform/directing/DolletAnimation/DolletResources.h"

namespace ZORVPlatform::Agents::StepView
{

// ---- the bag stand-in ----

void StandInBagVisualizer::Show(int bagNumber, bool, const std::vector<VEXO::ModelSDK::Model::BrickInfo>&,
                                const std::vector<Directing::Agents::BagVisualizer::LooseElementViewInfo>& looseElements,
                                std::function<void()> onComplete)
{
    // A bag number other than 0 marks the bag as waiting for input. The callback is kept rather
    // than run: it fires only when `SignalContinueInput` opens the bag, and a second `Show` before
    // that replaces it.
    Shown = true;
    ShowingBag = bagNumber;
    _hasLoose = !looseElements.empty();
    _looseShown = false;
    _onComplete = std::move(onComplete);
}

// Stands in for the user's tap. A bag with loose elements takes two signals, the first to show the
// loose elements and the second to open the bag; a bag without them opens on the first.
void StandInBagVisualizer::SignalContinueInput()
{
    // No bag is waiting, either because none was shown or because the last one was opened or
    // hidden, so the signal has no effect.
    if (ShowingBag == 0)
        return;
    if (_hasLoose && !_looseShown)
    {
        _looseShown = true;
        return;
    }
    // Opened: the bag hides itself, then the transition goes on.
    ShowingBag = 0;
    Shown = false;
    // The callback is taken out before it runs, because it may call `Show` for the next bag.
    // Clearing the member afterwards would wipe the callback that `Show` had just stored.
    auto done = std::move(_onComplete);
    _onComplete = nullptr;
    if (done)
        done();
}

// Unlike opening the bag, hiding drops the callback without running it, so whoever waits on that
// `Show` is not told.
void StandInBagVisualizer::Hide()
{
    ShowingBag = 0;
    Shown = false;
    _onComplete = nullptr;
}

// ---- the parts panel stand-in ----

void StandInElementOverview::Supersede()
{
    // Emptied before the call, so a callback that asks for another state finds nothing pending and
    // cannot run the same change twice.
    auto pending = std::move(_pending);
    _pending = nullptr;
    if (pending)
        pending();
}

void StandInElementOverview::Show(ElementOverviewState state, Callback onComplete)
{
    // A state change under way is superseded: its state is dropped, its callback still runs.
    Supersede();
    // `Supersede` has already run the earlier change to its end, so `_state` holds that change's
    // target here. Asking again for that same state therefore completes at once, even with
    // animation on.
    if (!AnimateStates || state == _state)
    {
        _state = state;
        if (onComplete)
            onComplete();
        return;
    }
    _target = state;
    // The change is parked here instead of being timed: `_state` keeps its old value until
    // `FinishStateAnimation` or a later `Show` runs this. The state is set before the callback, so
    // the callback already reads the new one.
    _pending = [this, state, onComplete = std::move(onComplete)]
    {
        _state = state;
        if (onComplete)
            onComplete();
    };
}

// Ends the parked change by the same path as a superseding `Show`, so its callback runs once. With
// nothing parked it does nothing.
void StandInElementOverview::FinishStateAnimation()
{
    Supersede();
}

namespace
{
using namespace AbstractTimelineView;

// Shared base of both view templates. The rect runs from corner 0,0 to corner 1,1 and is centred
// on its pivot, so the view fills its parent. The rect transform is fetched if the root already
// has one, while the canvas and raycaster are simply added.
void BuildFullScreenView(Engine::GameObject& root)
{
    root.GetOrAddComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    root.AddComponent<Engine::Canvas>();
    root.AddComponent<Engine::GraphicRaycaster>();
}

template <class TImpl, class TRequest>
void BuildStandIn(PAC::AgentFactory& factory, TRequest& request)
{
    auto* view = factory.GetPresentationFactory().Create<StandInPresentation>(request.PresentationRoot,
                                                                             request.SortOrderArgument, false);
    PAC::AgentFactory::Complete(request,
                                PAC::MakeControl<TImpl>(view, std::make_unique<PAC::Abstraction>(), request.Parent));
}

// The request type is made from the interface and its options together, and the row answers
// exactly that type. An agent whose create request carries options must list them here too, or the
// row is added for a different request type.
template <class TInterface, class TImpl, class... TOptions>
void AddStandIn(int row)
{
    using Request = PAC::CreateControlEventArgument<TInterface, TOptions...>;
    PAC::AgentFactory::PlatformAgents().Add<Request>(row, &BuildStandIn<TImpl, Request>);
}

using TimelineViewRequest = PAC::CreateControlEventArgument<IBaseTimelineViewControl, CreateTimelineViewOptions>;

// Builds the real step view. Its services are looked up first and placed in the abstraction, which
// is then moved into the control; anything the abstraction needs must be set before that move.
void BuildTimelineView(PAC::AgentFactory& factory, TimelineViewRequest& request)
{
    auto* view = factory.GetPresentationFactory().Create<BaseTimelineViewPresentation>(
        request.PresentationRoot, request.SortOrderArgument, false);
    std::shared_ptr<ITrackingService> tracking;
    // `Get` reports a missing service by throwing, so the lookup is guarded here; the optional
    // celebration provider below uses `TryGet` and a plain test instead.
    try
    {
        tracking = factory.GetDependencyContainer().Get<ITrackingService>();
    }
    catch (const std::exception&)
    {
        tracking = nullptr;  // a factory without a tracking service: the step view tracks nothing
    }
    auto abstraction = std::make_unique<BaseTimelineViewAbstraction>(request.Options.Options, std::move(tracking),
                                                                     factory.GetPlatformAppSettingsController());
    // The experience binds the celebration's provider by its audio manager; the step view's
    // provider loads the celebration's resources and plays its sounds through that manager. A
    // container without one leaves the celebration out.
    if (const auto experienceProvider =
            factory.GetDependencyContainer().TryGet<Experience::IDolletResourceProvider>())
        abstraction->SetDolletResourceProvider(
            std::make_shared<DolletAnimation::StaticResourceProvider>(experienceProvider->AudioManager()));
    PAC::AgentFactory::Complete(request,
                                PAC::MakeControl<BaseTimelineViewControl>(view, std::move(abstraction), request.Parent));
}
}  // namespace

void RegisterStepViewStandIns()
{
    using Engine::TypeRegistry;
    using PAC::EventArgument;
    // Interfaces and options first: the agent-table rows name them.
#define ZORV_SV_INTERFACE(T) TypeRegistry::Register<T>("ZORVPlatform.Agents.StepView." #T)
    // The macro turns the type's own spelling into the end of its registered name, so renaming a
    // class here also changes the name it is registered under.
    ZORV_SV_INTERFACE(IShowHideChild);
    ZORV_SV_INTERFACE(IElementOverviewControl);
    ZORV_SV_INTERFACE(IVideoPlayerControl);
    ZORV_SV_INTERFACE(IBagVisualizerControl);
    ZORV_SV_INTERFACE(IMultiBuildPreviewControl);
    ZORV_SV_INTERFACE(IConflictingElementsControl);
    ZORV_SV_INTERFACE(IImagePlayerControl);
    ZORV_SV_INTERFACE(IAugmentationsControl);
    ZORV_SV_INTERFACE(IChoiceMomentControl);
    ZORV_SV_INTERFACE(IBasicCustomizationControl);
    ZORV_SV_INTERFACE(ISpecialElementsControl);
    ZORV_SV_INTERFACE(CreateElementOverviewOptions);
#undef ZORV_SV_INTERFACE
// Events name `EventArgument` as their base, which the interface macro above does not do.
#define ZORV_SV_EVENT(T) TypeRegistry::Register<T, EventArgument>("ZORVPlatform.Agents.StepView." #T)
    ZORV_SV_EVENT(EopEnlargeEnteredEvent);
    ZORV_SV_EVENT(EopEnlargeExitedEvent);
    ZORV_SV_EVENT(EopEnlargementChangedDataEventArgument);
    ZORV_SV_EVENT(StepChangedEventArgument);
    ZORV_SV_EVENT(PlayVideoEventArgument);
    ZORV_SV_EVENT(VideoClosedEventArgument);
#undef ZORV_SV_EVENT
// Same as the step view's event macro but with the `AbstractTimelineView` prefix; an event put in
// the wrong group is registered under the wrong name.
#define ZORV_TV_EVENT(T) TypeRegistry::Register<T, EventArgument>("ZORVPlatform.Agents.AbstractTimelineView." #T)
    ZORV_TV_EVENT(ExitTimelineEventArgument);
    ZORV_TV_EVENT(ContinueTimelineEvent);
    ZORV_TV_EVENT(BackFromContinuedTimelineEvent);
    ZORV_TV_EVENT(MoveCameraDataEventArgument);
#undef ZORV_TV_EVENT
    // Written out because its base is `PAC::DebugRequest`, not `EventArgument`.
    TypeRegistry::Register<DebugRequestStepViewInput, PAC::DebugRequest>(
        "ZORVPlatform.Agents.AbstractTimelineView.DebugRequestStepViewInput");
    TypeRegistry::Register<IBaseTimelineViewControl>("ZORVPlatform.Agents.AbstractTimelineView.IBaseTimelineViewControl");
    TypeRegistry::Register<IBaseTimelineViewPresentation>(
        "ZORVPlatform.Agents.AbstractTimelineView.IBaseTimelineViewPresentation");
    TypeRegistry::Register<IBaseTimelineViewAbstraction>(
        "ZORVPlatform.Agents.AbstractTimelineView.IBaseTimelineViewAbstraction");
    TypeRegistry::Register<CreateTimelineViewOptions>("ZORVPlatform.Agents.AbstractTimelineView.CreateTimelineViewOptions");
    TypeRegistry::Register<BaseTimelineViewAbstraction, PAC::Abstraction>(
        "ZORVPlatform.Agents.AbstractTimelineView.BaseTimelineViewAbstraction");
    TypeRegistry::Register<BaseTimelineViewPresentation, PAC::Presentation>(
        "ZORVPlatform.Agents.AbstractTimelineView.BaseTimelineViewPresentation");
    TypeRegistry::Register<BaseTimelineViewControl, BaseTimelineViewControl::ControlBase>(
        "ZORVPlatform.Agents.AbstractTimelineView.BaseTimelineViewControl");
    TypeRegistry::Register<StandInPresentation, PAC::Presentation>("ZORVPlatform.Agents.StepView.StandInPresentation");
// Takes the name as a separate argument, since the spelling of a template type such as
// `StandInAgent<IVideoPlayerControl>` is not the name wanted. The base comes from the type's own
// `ControlBase`.
#define ZORV_SV_STANDIN(T, Name) TypeRegistry::Register<T, T::ControlBase>("ZORVPlatform.Agents.StepView." Name)
    ZORV_SV_STANDIN(StandInAgent<IVideoPlayerControl>, "StandInAgent`1[IVideoPlayerControl]");
    ZORV_SV_STANDIN(StandInAgent<IChoiceMomentControl>, "StandInAgent`1[IChoiceMomentControl]");
    TypeRegistry::Register<StandInVideoPlayer, StandInAgent<IVideoPlayerControl>>(
        "ZORVPlatform.Agents.StepView.StandInVideoPlayer");
    TypeRegistry::Register<StandInChoiceMoment, StandInAgent<IChoiceMomentControl>>(
        "ZORVPlatform.Agents.StepView.StandInChoiceMoment");
    ZORV_SV_STANDIN(StandInElementOverview, "StandInElementOverview");
    ZORV_SV_STANDIN(StandInAgent<IBagVisualizerControl>, "StandInAgent`1[IBagVisualizerControl]");
    ZORV_SV_STANDIN(StandInAgent<IMultiBuildPreviewControl>, "StandInAgent`1[IMultiBuildPreviewControl]");
    TypeRegistry::Register<StandInBagVisualizer, StandInAgent<IBagVisualizerControl>>(
        "ZORVPlatform.Agents.StepView.StandInBagVisualizer");
    TypeRegistry::Register<StandInMultiBuildPreview, StandInAgent<IMultiBuildPreviewControl>>(
        "ZORVPlatform.Agents.StepView.StandInMultiBuildPreview");
    ZORV_SV_STANDIN(StandInAgent<IConflictingElementsControl>, "StandInConflictingElements");
    ZORV_SV_STANDIN(StandInAgent<IImagePlayerControl>, "StandInAgent`1[IImagePlayerControl]");
    ZORV_SV_STANDIN(StandInAgent<IAugmentationsControl>, "StandInAgent`1[IAugmentationsControl]");
    TypeRegistry::Register<StandInImagePlayer, StandInAgent<IImagePlayerControl>>(
        "ZORVPlatform.Agents.StepView.StandInImagePlayer");
    TypeRegistry::Register<StandInAugmentations, StandInAgent<IAugmentationsControl>>(
        "ZORVPlatform.Agents.StepView.StandInAugmentations");
    ZORV_SV_STANDIN(StandInAgent<IBasicCustomizationControl>, "StandInBasicCustomization");
    ZORV_SV_STANDIN(StandInAgent<ISpecialElementsControl>, "StandInSpecialElements");
#undef ZORV_SV_STANDIN
    Engine::Resources::RegisterTemplate(StandInPresentation::TemplatePath,
                                        [](Engine::GameObject& root)
                                        {
                                            BuildFullScreenView(root);
                                            root.AddComponent<StandInPresentation>();
                                        });
    Engine::Resources::RegisterTemplate(BaseTimelineViewPresentation::TemplatePath,
                                        [](Engine::GameObject& root)
                                        {
                                            BuildFullScreenView(root);
                                            root.AddComponent<BaseTimelineViewPresentation>();
                                        });

    PAC::AgentFactory::PlatformAgents().Add<TimelineViewRequest>(300, &BuildTimelineView);
    // Rows 900 and up: after every real agent's row.
    AddStandIn<IBagVisualizerControl, StandInBagVisualizer>(901);
    AddStandIn<IElementOverviewControl, StandInElementOverview, CreateElementOverviewOptions>(904);
    AddStandIn<IMultiBuildPreviewControl, StandInMultiBuildPreview>(907);
    // Uses the generic agent directly, with no behaviour of its own beyond what `StandInAgent`
    // gives; rows 913 and 915 do the same.
    AddStandIn<IConflictingElementsControl, StandInAgent<IConflictingElementsControl>>(908);
    AddStandIn<IVideoPlayerControl, StandInVideoPlayer>(909);
    AddStandIn<IImagePlayerControl, StandInImagePlayer>(910);
    AddStandIn<IAugmentationsControl, StandInAugmentations>(911);
    AddStandIn<IChoiceMomentControl, StandInChoiceMoment>(912);
    AddStandIn<IBasicCustomizationControl, StandInAgent<IBasicCustomizationControl>>(913);
    AddStandIn<ISpecialElementsControl, StandInAgent<ISpecialElementsControl>>(915);
}

}  // namespace ZORVPlatform::Agents::StepView
