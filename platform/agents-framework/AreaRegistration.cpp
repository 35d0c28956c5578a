/*
 * Ties C++ types to fixed dotted names in the engine's type registry, and records a base type
 * where a line lists one. RegisterAgentsFramework is the way in: it runs the file-local functions,
 * one per area of the framework, in a fixed order under a once flag. Later groups name types from
 * earlier ones as their bases, such as EventArgument and DebugRequest. The template group also
 * registers a view builder with the engine's resources, and the last step sets the maker of the
 * fallback A/B framework.
 */
#include "platform/agents-framework/AreaRegistration.h"

#include <memory>
#include <mutex>
#include <string>

#include "engine/core/TypeRegistry.h"
#include "engine/scene/Resources.h"
#include "platform/agents-framework/Experience/ParentalGate/ParentalGateEventArguments.h"
#include "platform/agents-framework/Experience/Popups/IPopupManagerControl.h"
#include "platform/agents-framework/Experience/Root/BaseZorvExperience.h"
#include "platform/agents-framework/Experience/Root/ExperienceDebugRequests.h"
#include "platform/agents-framework/Experience/Root/ExperienceEventArguments.h"
#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents-framework/Experience/Root/RoutedEventArguments.h"
#include "platform/agents-framework/Experience/UIItemSortOrder.h"
#include "platform/agents-framework/Generator/Templates/TemplateAbstraction.h"
#include "platform/agents-framework/Generator/Templates/TemplateControl.h"
#include "platform/agents-framework/Generator/Templates/TemplatePresentation.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents-framework/PAC/CreateControlEventArgument.h"
#include "platform/agents-framework/PAC/Debug/DebugRequest.h"
#include "platform/agents-framework/PAC/Debug/DebugRequests.h"
#include "platform/agents-framework/PAC/EventArgument.h"
#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/agents-framework/PAC/IMediator.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents-framework/PAC/ShowHide/ShowHideAnimator.h"
#include "platform/agents-framework/Services/AbTests/AbTests.h"
#include "platform/agents-framework/Services/DataStorage/PlatformUserSettings.h"
#include "platform/agents-framework/Services/Localization/PluvoLocalizationService.h"
#include "platform/agents-framework/Services/Providers/Providers.h"
#include "platform/agents-framework/Services/Tracking/TrackingEvents.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"
#include "platform/agents-framework/Tweening/ScrollViewHandler.h"

namespace ZORVPlatform
{

namespace
{

using Engine::TypeRegistry;

// Plain value types that options and responses use, under the names generic names show.
void RegisterValueTypes()
{
    // The names are those of the .NET base types, not the C++ ones: float goes in as System.Single
    // and double as System.Double. Swapping two strings would still compile, since the compiler
    // does not tie a string to its type.
    TypeRegistry::Register<bool>("System.Boolean");
    TypeRegistry::Register<int>("System.Int32");
    TypeRegistry::Register<float>("System.Single");
    TypeRegistry::Register<double>("System.Double");
    // The std::string response that RegisterExperienceTypes registers later has a name made of
    // this one.
    TypeRegistry::Register<std::string>("System.String");
}

// PAC/ and ShowHide/: the parts of an agent, create requests and event arguments. Interfaces are roots (they
// are not registered as bases).
void RegisterAgentTypes()
{
    using namespace PAC;
    // The names are written out by hand, so renaming or moving a class leaves its string as it
    // was; the two have to be changed together to stay alike.
    TypeRegistry::Register<IMediator>("ZORVPlatform.PAC.IMediator");
    TypeRegistry::Register<IControl>("ZORVPlatform.PAC.IControl");
    // The name stops at PAC, with no segment for the ShowHide folder; ShowHideAnimator below is
    // named the same way.
    TypeRegistry::Register<IShowHideControl>("ZORVPlatform.PAC.IShowHideControl");
    TypeRegistry::Register<IPresentation>("ZORVPlatform.PAC.IPresentation");
    TypeRegistry::Register<IUIPresentationSortOrder>("ZORVPlatform.PAC.IUIPresentationSortOrder");
    TypeRegistry::Register<SortOrderArgument>("ZORVPlatform.PAC.SortOrderArgument");
    // Entries below and in the experience and service groups list this type as their base, so it
    // goes in before them.
    TypeRegistry::Register<EventArgument>("ZORVPlatform.PAC.EventArgument");
    // The second template argument is the base recorded for the type. The empty angle brackets
    // pick one instantiation; an instantiation with other arguments is a separate C++ type that
    // this line does not cover.
    TypeRegistry::Register<CreateControlEventArgument<>, EventArgument>("ZORVPlatform.PAC.CreateControlEventArgument");
    TypeRegistry::Register<IAbstraction>("ZORVPlatform.PAC.IAbstraction");
    // TemplateAbstraction later lists this class as its base, and TemplatePresentation does the
    // same with Presentation, so both go in before the template agent.
    TypeRegistry::Register<Abstraction>("ZORVPlatform.PAC.Abstraction");
    TypeRegistry::Register<Presentation>("ZORVPlatform.PAC.Presentation");
    TypeRegistry::Register<ShowHideAnimator>("ZORVPlatform.PAC.ShowHideAnimator");
}

// Debug/: requests addressed to controls and their answers.
void RegisterDebugRequestTypes()
{
    using namespace DebugHelper::DebugRequests;
    using PAC::DebugRequest;
    // Goes first because requests in this group and in RegisterExperienceTypes list it as their
    // base.
    TypeRegistry::Register<DebugRequest>("ZORVPlatform.PAC.DebugRequest");
    // This covers the response with no value type written out. The std::string response is another
    // C++ type and is registered in RegisterExperienceTypes, next to the response derived from it.
    TypeRegistry::Register<PAC::DebugRequestResponse<>>("ZORVPlatform.PAC.DebugRequestResponse");
    // These names start at DebugHelper, without the ZORVPlatform prefix that the PAC names carry.
    // Adding the prefix for uniformity would change the registered name.
    TypeRegistry::Register<DebugRequestControl, DebugRequest>("DebugHelper.DebugRequests.DebugRequestControl");
    // The record is two levels deep: this type lists DebugRequestControl, which lists
    // DebugRequest. Naming DebugRequest here directly would lose the middle level.
    TypeRegistry::Register<DebugRequestControlSetState, DebugRequestControl>(
        "DebugHelper.DebugRequests.DebugRequestControlSetState");
    TypeRegistry::Register<DebugRequestControlStatus, DebugRequestControl>(
        "DebugHelper.DebugRequests.DebugRequestControlStatus");
    TypeRegistry::Register<DebugRequestControlActiveInstance, DebugRequestControl>(
        "DebugHelper.DebugRequests.DebugRequestControlActiveInstance");
    // Recorded under DebugRequestControl like its neighbours, although its name speaks of a
    // presentation.
    TypeRegistry::Register<DebugRequestPresentationActiveInstance, DebugRequestControl>(
        "DebugHelper.DebugRequests.DebugRequestPresentationActiveInstance");
    TypeRegistry::Register<DebugRequestControlSendEventArgument, DebugRequestControl>(
        "DebugHelper.DebugRequests.DebugRequestControlSendEventArgument");
    // This request and the next hang directly under DebugRequest, so they do not count as
    // DebugRequestControl in the recorded hierarchy.
    TypeRegistry::Register<DebugRequestGoToStep, DebugRequest>("DebugHelper.DebugRequests.DebugRequestGoToStep");
    TypeRegistry::Register<DebugRequestClickNextStepButton, DebugRequest>(
        "DebugHelper.DebugRequests.DebugRequestClickNextStepButton");
}

// Experience/: the root (a mediator that debug requests may name as a control's parent), its
// event arguments and debug requests, the controls it asks the agent factory for (so a message
// about them names them), the parental gate's events, the UI item sort order.
void RegisterExperienceTypes()
{
    using namespace Experience;
    using PAC::DebugRequest;
    using PAC::EventArgument;
    // The interface and the class are two separate entries, and neither line records that one is
    // related to the other.
    TypeRegistry::Register<IBaseZorvExperience>("ZORVPlatform.Experience.IBaseZorvExperience");
    TypeRegistry::Register<BaseZorvExperience>("ZORVPlatform.Experience.BaseZorvExperience");
    TypeRegistry::Register<OpenUrlEventArgument, EventArgument>("ZORVPlatform.Experience.OpenUrlEventArgument");
    TypeRegistry::Register<ExitExperienceEventArgument, EventArgument>(
        "ZORVPlatform.Experience.ExitExperienceEventArgument");
    TypeRegistry::Register<PopupEventArgument, EventArgument>("ZORVPlatform.Experience.PopupEventArgument");
    TypeRegistry::Register<DebugPopupEventArgument, EventArgument>("ZORVPlatform.Experience.DebugPopupEventArgument");
    TypeRegistry::Register<SetScreenRefreshEventArgument, EventArgument>(
        "ZORVPlatform.Experience.SetScreenRefreshEventArgument");
    TypeRegistry::Register<LoadingScreenBackButtonClickedEventArgument, EventArgument>(
        "ZORVPlatform.Experience.LoadingScreenBackButtonClickedEventArgument");
    // Recorded directly under EventArgument, as is the next type. Despite the names, neither
    // belongs to the TrackingStateEventArgument chain that RegisterServiceTypes builds.
    TypeRegistry::Register<EopFullscreenTrackingEvent, EventArgument>("ZORVPlatform.Experience.EopFullscreenTrackingEvent");
    TypeRegistry::Register<InputWithoutResponseEvent, EventArgument>("ZORVPlatform.Experience.InputWithoutResponseEvent");
    TypeRegistry::Register<EnableFinalBlurEventArgument, EventArgument>(
        "ZORVPlatform.Experience.EnableFinalBlurEventArgument");
    TypeRegistry::Register<SetFinalBlurSizeEventArgument, EventArgument>(
        "ZORVPlatform.Experience.SetFinalBlurSizeEventArgument");
    TypeRegistry::Register<SetCameraForBlurEventArgument, EventArgument>(
        "ZORVPlatform.Experience.SetCameraForBlurEventArgument");
    TypeRegistry::Register<DontShowAlignmentElementsActivatedEventArgument, EventArgument>(
        "ZORVPlatform.Experience.DontShowAlignmentElementsActivatedEventArgument");
    TypeRegistry::Register<ElementsRulerSeenWithoutDontShowActivationEventArgument, EventArgument>(
        "ZORVPlatform.Experience.ElementsRulerSeenWithoutDontShowActivationEventArgument");
    TypeRegistry::Register<DiagnosticsUpdatedEventArgument, EventArgument>(
        "ZORVPlatform.Experience.DiagnosticsUpdatedEventArgument");
    // The Debug prefix does not make this a request: it is recorded as an EventArgument, while the
    // DebugRequest types further down have DebugRequest as their base.
    TypeRegistry::Register<DebugValidateVisibilityRangesArgument, EventArgument>(
        "ZORVPlatform.Experience.DebugValidateVisibilityRangesArgument");
    TypeRegistry::Register<DebugValidateExplodedPartsArgument, EventArgument>(
        "ZORVPlatform.Experience.DebugValidateExplodedPartsArgument");
    TypeRegistry::Register<DebugValidateBixArgument, EventArgument>("ZORVPlatform.Experience.DebugValidateBixArgument");
    TypeRegistry::Register<DebugStepChangedEventArgument, EventArgument>(
        "ZORVPlatform.Experience.DebugStepChangedEventArgument");
    TypeRegistry::Register<EnableDebugPanelEventArgument, EventArgument>(
        "ZORVPlatform.Experience.EnableDebugPanelEventArgument");
    TypeRegistry::Register<Agents::PopupManager::IPopupManagerControl>(
        "ZORVPlatform.Agents.PopupManager.IPopupManagerControl");
    TypeRegistry::Register<Agents::PopupManager::CreatePopupManagerOptions>(
        "ZORVPlatform.Agents.PopupManager.CreatePopupManagerOptions");
    TypeRegistry::Register<Agents::PopupManager::PopupData>("ZORVPlatform.Agents.PopupManager.PopupData");
    TypeRegistry::Register<ILoadingScreenControl>("ZORVPlatform.Experience.ILoadingScreenControl");
    // The base was registered by RegisterDebugRequestTypes, which runs before this function.
    TypeRegistry::Register<ExitZorvManagerDebugRequest, DebugRequest>(
        "ZORVPlatform.Experience.ExitZorvManagerDebugRequest");
    TypeRegistry::Register<DebugRequestToggleBags, DebugRequest>("ZORVPlatform.Experience.DebugRequestToggleBags");
    TypeRegistry::Register<DebugRequestClosePopup, DebugRequest>("ZORVPlatform.Experience.DebugRequestClosePopup");
    TypeRegistry::Register<DebugRequestPrimaryPopupAction, DebugRequest>(
        "ZORVPlatform.Experience.DebugRequestPrimaryPopupAction");
    TypeRegistry::Register<DebugRequestSecondaryPopupAction, DebugRequest>(
        "ZORVPlatform.Experience.DebugRequestSecondaryPopupAction");
    TypeRegistry::Register<DebugRequestHasActivePopup, DebugRequest>(
        "ZORVPlatform.Experience.DebugRequestHasActivePopup");
    TypeRegistry::Register<DebugRequestActivePopupDescription, DebugRequest>(
        "ZORVPlatform.Experience.DebugRequestActivePopupDescription");
    TypeRegistry::Register<DebugRequestExitExperience, DebugRequest>(
        "ZORVPlatform.Experience.DebugRequestExitExperience");
    // No name is passed here, so the instantiation supplies its own, made of the name registered
    // for std::string. It must run after RegisterValueTypes, and it comes before the next line,
    // which uses this type as a base.
    PAC::DebugRequestResponse<std::string>::RegisterType();
    // The base is the std::string instantiation, not the DebugRequestResponse<> registered with
    // the debug requests.
    TypeRegistry::Register<DebugActivePopupDescriptionResponse, PAC::DebugRequestResponse<std::string>>(
        "ZORVPlatform.Experience.DebugActivePopupDescriptionResponse");
    TypeRegistry::Register<ParentalGate::ShowParentalGateEventArgument, EventArgument>(
        "ZORVPlatform.Experience.ParentalGate.ShowParentalGateEventArgument");
    TypeRegistry::Register<ParentalGate::CloseParentalGateEventArgument, EventArgument>(
        "ZORVPlatform.Experience.ParentalGate.CloseParentalGateEventArgument");
    TypeRegistry::Register<UIItemSortOrder>("ZORVPlatform.Experience.UIItemSortOrder");
}

// Services/: tracking events and the photo-library request; the services the experience root
// binds in its dependency container, so the container's messages name them.
void RegisterServiceTypes()
{
    // The two tracking services below do not list this interface as a base, so these lines
    // register three unrelated names.
    TypeRegistry::Register<ITrackingService>("ZORVPlatform.ITrackingService");
    TypeRegistry::Register<TrackingService>("ZORVPlatform.TrackingService");
    TypeRegistry::Register<NoTrackingService>("ZORVPlatform.NoTrackingService");
    TypeRegistry::Register<DataStorage::HelpFeaturesFakeDoorTracker>(
        "ZORVPlatform.DataStorage.HelpFeaturesFakeDoorTracker");
    TypeRegistry::Register<Localization::ILocalizationService>(
        "ZORVPlatform.Localization.ILocalizationService");
    TypeRegistry::Register<Localization::PluvoLocalizationService>(
        "ZORVPlatform.Localization.PluvoLocalizationService");
    using namespace Tracking;
    using PAC::EventArgument;
    // Starts a chain that the next entries extend, so their order runs from base to derived.
    TypeRegistry::Register<TrackingStateEventArgument, EventArgument>(
        "ZORVPlatform.Tracking.TrackingStateEventArgument");
    TypeRegistry::Register<TrackingCustomEventArgument, TrackingStateEventArgument>(
        "ZORVPlatform.Tracking.TrackingCustomEventArgument");
    // Three steps from the root: this type, then TrackingCustomEventArgument, then
    // TrackingStateEventArgument, then EventArgument.
    TypeRegistry::Register<TrackingSettingsChangedEvent, TrackingCustomEventArgument>(
        "ZORVPlatform.Tracking.TrackingSettingsChangedEvent");
    TypeRegistry::Register<TrackingConnectionErrorEvent, TrackingCustomEventArgument>(
        "ZORVPlatform.Tracking.TrackingConnectionErrorEvent");
    // A sibling of TrackingStateEventArgument rather than a part of its chain.
    TypeRegistry::Register<TrackingStepEventArgument, EventArgument>("ZORVPlatform.Tracking.TrackingStepEventArgument");
    TypeRegistry::Register<Experience::SavePhotoToLibraryEventArgument, EventArgument>(
        "ZORVPlatform.Experience.SavePhotoToLibraryEventArgument");
}

// Tweening/.
void RegisterTweeningTypes()
{
    // The name has no Tweening segment, although the header lives in that folder.
    TypeRegistry::Register<ScrollViewHandler>("ZORVPlatform.ScrollViewHandler");
}

// Generator/Templates/: the skeleton agent and its view template.
void RegisterTemplateAgent()
{
    using namespace PAC::Generator::Templates;
    TypeRegistry::Register<ITemplateControl>("ZORVPlatform.PAC.Generator.Templates.ITemplateControl");
    TypeRegistry::Register<ITemplatePresentation>("ZORVPlatform.PAC.Generator.Templates.ITemplatePresentation");
    TypeRegistry::Register<ITemplateAbstraction>("ZORVPlatform.PAC.Generator.Templates.ITemplateAbstraction");
    // The base is taken from the control's own ControlBase member type, so this line follows if
    // the control changes what that names.
    TypeRegistry::Register<TemplateControl, TemplateControl::ControlBase>(
        "ZORVPlatform.PAC.Generator.Templates.TemplateControl");
    TypeRegistry::Register<TemplatePresentation, PAC::Presentation>(
        "ZORVPlatform.PAC.Generator.Templates.TemplatePresentation");
    TypeRegistry::Register<TemplateAbstraction, PAC::Abstraction>(
        "ZORVPlatform.PAC.Generator.Templates.TemplateAbstraction");
    // Passes the address of the builder function, not a finished view. The string is the key it is
    // registered under, so code that asks for the template has to use the same path.
    Engine::Resources::RegisterTemplate("Presentations/TemplatePresentation", &BuildTemplatePresentation);
}

}  // namespace

// A caller that arrives while another thread is registering waits inside call_once, so the types
// are in place for it too when this returns.
void RegisterAgentsFramework()
{
    // Being a static local, the flag is one object shared by all callers for the life of the
    // process.
    static std::once_flag once;
    // If a step throws, the exception reaches the caller and the flag stays unset; the next call
    // then starts again from the value types and repeats registrations already made. No step may
    // call RegisterAgentsFramework itself, because call_once would be waiting for its own run to
    // finish.
    std::call_once(once,
                   []
                   {
                       // The value types first: generic names registered later are made of them.
                       RegisterValueTypes();
                       // Ahead of the debug, experience, service and template groups, which use
                       // EventArgument, Presentation, Abstraction or the PAC response types.
                       RegisterAgentTypes();
                       RegisterDebugRequestTypes();
                       // Needs both earlier groups: EventArgument from the agent types and
                       // DebugRequest from the debug requests.
                       RegisterExperienceTypes();
                       RegisterServiceTypes();
                       RegisterTweeningTypes();
                       // Relies on Presentation and Abstraction from RegisterAgentTypes.
                       RegisterTemplateAgent();
                       // An agent factory given no A/B framework answers None to every test.
                       PAC::AgentFactory::SetDefaultAbTestFrameworkMaker(
                           [] { return std::make_shared<AbTests::NoAbTestFramework>(); });
                   });
}

}  // namespace ZORVPlatform
