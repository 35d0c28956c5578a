// The step visualizer's row of the platform's agent table and its type registrations.

#include "engine/core/TypeRegistry.h"
#include "engine/scene/Resources.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"
#include "platform/agents/AlignmentValidation/IAlignmentValidationControl.h"
#include "platform/agents/StepView/StepViewEventArguments.h"
#include "platform/agents/StepVisualizer/CreateStepVisualizerOptions.h"
#include "platform/agents/StepVisualizer/DebugRequestIsOdrActive.h"
#include "platform/agents/StepVisualizer/StepVisualizerControl.h"
#include "platform/agents/StepVisualizer/StepVisualizerEventArguments.h"
#include "platform/agents/StepVisualizer/Stickers/StickerAnimationController.h"
#include "platform/agents/StepVisualizer/Tessellation/TesselationController.h"

namespace ZORVPlatform::Agents::StepVisualizer
{

using Request = PAC::CreateControlEventArgument<IStepVisualizerControl, CreateStepVisualizerOptions>;

// Builds the agent's parts in the order they need one another: the view, the abstraction, then the
// control that takes both, and hands the control to the request. The view is passed on as a plain
// pointer, while the abstraction is moved into the control, which becomes its only owner.
void BuildStepVisualizer(PAC::AgentFactory& factory, Request& request)
{
    auto* view = factory.GetPresentationFactory().Create<StepVisualizerPresentation>(request.PresentationRoot,
                                                                                     request.SortOrderArgument, false);
    // The tracking service is looked up again for each control built; the abstraction then shares
    // ownership of it, and the control reads it from there when it tracks an interaction.
    auto abstraction =
        std::make_unique<StepVisualizerAbstraction>(factory.GetDependencyContainer().Get<ITrackingService>());
    // Both option fields end up in the control: the customization waits there until OnConstruct
    // applies it, and MaxRefreshRate is the rate the control asks for when on-demand rendering
    // stops being active.
    PAC::AgentFactory::Complete(request, PAC::MakeControl<StepVisualizerControl>(view, std::move(abstraction),
                                                                                 request.Parent,
                                                                                 request.Options.Customization,
                                                                                 request.Options.MaxRefreshRate));
}

// Has to run before a request for this control can be answered from the agent table, since its
// last statement adds the row. The names are plain strings, so renaming or moving a class leaves
// its registered name unchanged until the string is edited too.
void RegisterStepVisualizer()
{
    using Engine::TypeRegistry;
    using PAC::EventArgument;
    TypeRegistry::Register<IStepVisualizerControl>("ZORVPlatform.Agents.StepVisualizer.IStepVisualizerControl");
    // The control asks for this agent as a child in its Setup; the name keeps that agent's own
    // namespace.
    TypeRegistry::Register<AlignmentValidation::IAlignmentValidationControl>(
        "ZORVPlatform.Agents.AlignmentValidation.IAlignmentValidationControl");
    TypeRegistry::Register<IStepVisualizerPresentation>(
        "ZORVPlatform.Agents.StepVisualizer.IStepVisualizerPresentation");
    TypeRegistry::Register<IStepVisualizerAbstraction>("ZORVPlatform.Agents.StepVisualizer.IStepVisualizerAbstraction");
    TypeRegistry::Register<CreateStepVisualizerOptions>(
        "ZORVPlatform.Agents.StepVisualizer.CreateStepVisualizerOptions");
    // From here on a second template argument names the base the type is registered with: control,
    // presentation and abstraction each have their own, and the event arguments share
    // EventArgument.
    TypeRegistry::Register<StepVisualizerControl, StepVisualizerControl::ControlBase>(
        "ZORVPlatform.Agents.StepVisualizer.StepVisualizerControl");
    TypeRegistry::Register<StepVisualizerPresentation, PAC::Presentation>(
        "ZORVPlatform.Agents.StepVisualizer.StepVisualizerPresentation");
    TypeRegistry::Register<StepVisualizerAbstraction, PAC::Abstraction>(
        "ZORVPlatform.Agents.StepVisualizer.StepVisualizerAbstraction");
    TypeRegistry::Register<ParentSceneBrick>("ZORVPlatform.Agents.StepVisualizer.ParentSceneBrick");
    // The registered name leaves out the nested Stickers namespace, as the next one leaves out
    // Tessellation, so it cannot be derived from the C++ name.
    TypeRegistry::Register<Stickers::StickerAnimationController>(
        "ZORVPlatform.Agents.StepVisualizer.StickerAnimationController");
    TypeRegistry::Register<Tessellation::TesselationController>(
        "ZORVPlatform.Agents.StepVisualizer.TesselationController");
    TypeRegistry::Register<ShowHideControlEventArgument, EventArgument>(
        "ZORVPlatform.Agents.StepVisualizer.ShowHideControlEventArgument");
    TypeRegistry::Register<BrickTappedEventArgument, EventArgument>(
        "ZORVPlatform.Agents.StepVisualizer.BrickTappedEventArgument");
    TypeRegistry::Register<BrickAnimationCompleteEventArgument, EventArgument>(
        "ZORVPlatform.Agents.StepVisualizer.BrickAnimationCompleteEventArgument");
    TypeRegistry::Register<DoubleTapEventArgument, EventArgument>(
        "ZORVPlatform.Agents.StepVisualizer.DoubleTapEventArgument");
    TypeRegistry::Register<RecalculateCameraDataEventArgument, EventArgument>(
        "ZORVPlatform.Agents.StepVisualizer.RecalculateCameraDataEventArgument");
    TypeRegistry::Register<SetCameraDataEventArgument, EventArgument>(
        "ZORVPlatform.Agents.StepVisualizer.SetCameraDataEventArgument");
    // Unlike the arguments the control raises for its parent, this one is consumed by the
    // control's Notify, which sets the bypass state and passes nothing on.
    TypeRegistry::Register<SetRenderingPipelineDataEventArgument, EventArgument>(
        "ZORVPlatform.Agents.StepVisualizer.SetRenderingPipelineDataEventArgument");
    TypeRegistry::Register<StepView::CameraPositionChangedByInputEventArgument, EventArgument>(
        "ZORVPlatform.Agents.StepView.CameraPositionChangedByInputEventArgument");
    TypeRegistry::Register<StepView::CameraMovedToConfiguredPositionEventArgument, EventArgument>(
        "ZORVPlatform.Agents.StepView.CameraMovedToConfiguredPositionEventArgument");
    TypeRegistry::Register<StepView::CameraReachedTheConfiguredPositionEventArgument, EventArgument>(
        "ZORVPlatform.Agents.StepView.CameraReachedTheConfiguredPositionEventArgument");
    TypeRegistry::Register<StepView::TutorialActionPerformedEventArgument, EventArgument>(
        "ZORVPlatform.Agents.StepView.TutorialActionPerformedEventArgument");
    TypeRegistry::Register<StepView::TutorialInterruptEventArgument, EventArgument>(
        "ZORVPlatform.Agents.StepView.TutorialInterruptEventArgument");
    TypeRegistry::Register<DebugHelper::DebugRequests::DebugRequestIsOdrActive, PAC::DebugRequest>(
        "DebugHelper.DebugRequests.DebugRequestIsOdrActive");
    Engine::Resources::RegisterTemplate("Presentations/StepVisualizerPresentation", &BuildStepVisualizerPresentation);
    // The row is keyed by the request type, so the pair of control interface and options type
    // selects the builder; changing either in Request changes the key.
    PAC::AgentFactory::PlatformAgents().Add<Request>(1, &BuildStepVisualizer);
}

}  // namespace ZORVPlatform::Agents::StepVisualizer
