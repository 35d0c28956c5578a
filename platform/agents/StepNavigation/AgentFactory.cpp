// The step navigation's row of the platform's agent table and its type registrations.

#include "engine/core/TypeRegistry.h"
#include "engine/scene/Resources.h"
#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"
#include "platform/agents/StepNavigation/ElementShowHideTween.h"
#include "platform/agents/StepNavigation/SliderControl.h"
#include "platform/agents/StepNavigation/SliderHandler.h"
#include "platform/agents/StepNavigation/StepNavigationControl.h"
#include "platform/agents/StepNavigation/StepNavigationEventArguments.h"
#include "platform/agents/StepNavigation/StepNavigationPresentation.h"

namespace ZORVPlatform::Agents::StepNavigation
{

using Request = PAC::CreateControlEventArgument<IStepNavigationControl, CreateStepNavigationOptions>;

// Builds the three parts in dependency order: the view first, then the abstraction, then the
// control that receives both. The view is handed on as the raw pointer the presentation factory
// returned, while ownership of the abstraction moves into the control.
void BuildStepNavigation(PAC::AgentFactory& factory, Request& request)
{
    auto* view = factory.GetPresentationFactory().Create<StepNavigationPresentation>(request.PresentationRoot,
                                                                                     request.SortOrderArgument, true);
    auto abstraction = std::make_unique<StepNavigationAbstraction>(request.Options);
    // This has to happen before the next statement, because the move there leaves the local
    // `abstraction` empty.
    abstraction->SetTrackingService(factory.GetDependencyContainer().TryGet<ITrackingService>());
    // The options serve twice: the abstraction is built from the whole struct, and
    // `CanSlideForward` goes to the control as a separate argument.
    PAC::AgentFactory::Complete(request, PAC::MakeControl<StepNavigationControl>(view, std::move(abstraction),
                                                                                 request.Parent,
                                                                                 factory.GetAudioManager(),
                                                                                 request.Options.CanSlideForward));
}

// Pairs C++ types with registry names, then registers the view's template and the agent's table
// row. The names are string literals, so renaming or moving a class leaves its registered name as
// it was.
void RegisterStepNavigation()
{
    using Engine::TypeRegistry;
    using PAC::EventArgument;
    namespace Slider = Runtime::Agents::ProgressSlider;
    TypeRegistry::Register<IStepNavigationControl>("ZORVPlatform.Agents.StepNavigation.IStepNavigationControl");
    TypeRegistry::Register<IStepNavigationPresentation>(
        "ZORVPlatform.Agents.StepNavigation.IStepNavigationPresentation");
    TypeRegistry::Register<IStepNavigationAbstraction>("ZORVPlatform.Agents.StepNavigation.IStepNavigationAbstraction");
    TypeRegistry::Register<CreateStepNavigationOptions>(
        "ZORVPlatform.Agents.StepNavigation.CreateStepNavigationOptions");
    // From here the concrete control, abstraction and presentation name their base as the second
    // template argument; the interfaces and the options struct above name none.
    TypeRegistry::Register<StepNavigationControl, StepNavigationControl::ControlBase>(
        "ZORVPlatform.Agents.StepNavigation.StepNavigationControl");
    TypeRegistry::Register<StepNavigationAbstraction, PAC::Abstraction>(
        "ZORVPlatform.Agents.StepNavigation.StepNavigationAbstraction");
    TypeRegistry::Register<StepNavigationPresentation, PAC::Presentation>("ZORVPlatform.StepNavigationPresentation");
    TypeRegistry::Register<SparkleAnimationController>("ZORVPlatform.SparkleAnimationController");
    TypeRegistry::Register<SliderControl>("ZORVPlatform.SliderControl");
    TypeRegistry::Register<SliderContainerEditor>("ZORVPlatform.SliderContainerEditor");
    TypeRegistry::Register<ElementShowHideTween>("ZORVPlatform.Agents.StepNavigation.ElementShowHideTween");
    TypeRegistry::Register<FitBetween>("ZORVPlatform.Agents.StepNavigation.FitBetween");
    // These types live in the `ProgressSlider` namespace, and their registered names spell it out
    // in full. The alias `Slider` shortens just the C++ side.
    TypeRegistry::Register<Slider::SliderHandler>("ZORVPlatform.Runtime.Agents.ProgressSlider.SliderHandler");
    TypeRegistry::Register<Slider::SliderCustom>(
        "ZORVPlatform.Runtime.Agents.ProgressSlider.SliderCustom");
    TypeRegistry::Register<Slider::SliderUIBagIcon>("ZORVPlatform.Runtime.Agents.ProgressSlider.SliderUIBagIcon");
    // Registered outside the macro block below because its name has no `EventArguments.` segment.
    TypeRegistry::Register<PathCompleteEventArgument, EventArgument>(
        "ZORVPlatform.Agents.StepNavigation.PathCompleteEventArgument");
    {
        using namespace EventArguments;
// `#T` turns the argument into text exactly as written, so it has to be a bare class name:
// `GoToStepEventArgument` gives
// "ZORVPlatform.Agents.StepNavigation.EventArguments.GoToStepEventArgument". The using directive
// above lets that bare name compile, whereas a qualified one would put its colons into the
// registered string.
#define ZORV_NAV_EVENT(T) \
    TypeRegistry::Register<T, EventArgument>("ZORVPlatform.Agents.StepNavigation.EventArguments." #T)
        ZORV_NAV_EVENT(NextButtonClickedEventArgument);
        ZORV_NAV_EVENT(BackButtonClickedEventArgument);
        ZORV_NAV_EVENT(NextButtonRepeatEventArgument);
        ZORV_NAV_EVENT(BackButtonRepeatEventArgument);
        ZORV_NAV_EVENT(SliderDragEventArgument);
        ZORV_NAV_EVENT(SliderReleaseEventArgument);
        ZORV_NAV_EVENT(ShowStepNavigationEventArgument);
        ZORV_NAV_EVENT(HideStepNavigationEventArgument);
        ZORV_NAV_EVENT(GoToStepEventArgument);
        ZORV_NAV_EVENT(GoToMultiBuildOverviewEventArgument);
        ZORV_NAV_EVENT(OptionalEopEnabledEventArgument);
        ZORV_NAV_EVENT(TransitionsEnabledEventArgument);
#undef ZORV_NAV_EVENT
    }
    // Ties the view's template path to the function that builds the template.
    Engine::Resources::RegisterTemplate(StepNavigationPresentation::TemplatePath, &BuildStepNavigationPresentation);
    // `Request` is the key that leads to `BuildStepNavigation`: it combines the control interface
    // with the options type, so a change to either alias argument changes which requests reach
    // this builder.
    PAC::AgentFactory::PlatformAgents().Add<Request>(8, &BuildStepNavigation);
}

}  // namespace ZORVPlatform::Agents::StepNavigation
