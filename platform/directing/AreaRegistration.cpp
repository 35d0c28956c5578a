/*
 * Lists, in one run, the types of the directing area that the engine's type registry is to know by
 * name. Each direct entry ties a C++ type to a dotted string that spells out its namespace path,
 * and some entries add a second type argument. A few groups are handed to their own registration
 * functions, called at fixed places between the direct entries. The whole list sits in a lambda
 * behind a once flag, so the sequence runs from top to bottom as a unit, whichever caller comes
 * first. Nothing is returned or kept here apart from that flag.
 */
#include "platform/directing/AreaRegistration.h"

#include <mutex>

#include "engine/core/TypeRegistry.h"
#include "platform/directing/DolletAnimation/DolletAnimationDriver.h"
#include "platform/directing/Enhancers/Arrows.h"
#include "platform/directing/Enhancers/EnhancerAssets.h"
#include "platform/directing/Enhancers/Lines.h"
#include "platform/directing/DolletAnimation/DolletResources.h"
#include "platform/directing/Player/HeadlessAgents.h"
#include "platform/directing/Rendering/CameraPositioningBehaviour.h"
#include "platform/directing/Rendering/ModelEnvironmentManager.h"
#include "platform/directing/Rendering/FittingController.h"
#include "platform/directing/Rendering/ODRController.h"
#include "platform/directing/Rendering/PlatformCameraDebugTools.h"
#include "platform/directing/Rendering/PlatformEOPCamera.h"
#include "platform/directing/Rendering/PlatformMainCamera.h"
#include "platform/directing/Rendering/PlatformShaders.h"
#include "platform/directing/Rendering/SceneTemplates.h"
#include "platform/directing/Rendering/SphericalHarmonics.h"
#include "platform/directing/Rendering/TransformConversions.h"
#include "platform/directing/Rendering/UIParticleRenderer.h"
#include "platform/directing/Transitions/Agents/GuidanceAgents.h"
#include "platform/directing/Transitions/Agents/PartsPanelAgents.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"
#include "platform/directing/Transitions/DirectingObjects.h"
#include "platform/directing/Snapshotting/ElementSnapshotControllers.h"

namespace ZORVPlatform
{

void RegisterDirecting()
{
    // The flag is local to the function but static, so all callers in the process share the one
    // instance. An ordinary local would be fresh on each call and would let the list run again.
    static std::once_flag once;
    // Callers that arrive on other threads while the list is running wait here until it has
    // finished, so a return from this function means the entries are in place. If the lambda
    // throws, the flag stays unset and the next call starts again from the first entry, including
    // those that had already gone through. Nothing called from the lambda may call
    // RegisterDirecting again, because it would wait on its own unfinished run.
    std::call_once(once,
                   []
                   {
                       using Engine::TypeRegistry;
                       // The string is a separate literal that has to be kept in step by hand: it
                       // repeats the type's path below the enclosing namespace with dots in place
                       // of "::", so Rendering::PlatformMainCamera becomes
                       // "ZORVPlatform.Rendering.PlatformMainCamera". Renaming or moving the class
                       // does not change it, and the compiler will not notice a mismatch.
                       TypeRegistry::Register<Rendering::PlatformMainCamera, VEXO::ModelSDK::KRPCamera>(
                           "ZORVPlatform.Rendering.PlatformMainCamera");
                       TypeRegistry::Register<Rendering::CameraPositioningBehaviour>(
                           "ZORVPlatform.Rendering.CameraPositioningBehaviour");
                       TypeRegistry::Register<Rendering::ODRController>("ZORVPlatform.Rendering.ODRController");
                       TypeRegistry::Register<Rendering::ModelEnvironmentManager>(
                           "ZORVPlatform.Rendering.ModelEnvironmentManager");
                       TypeRegistry::Register<Rendering::UIParticleRenderer>("ZORVPlatform.Rendering.UIParticleRenderer");
                       TypeRegistry::Register<Rendering::ModelEnvironmentConfiguration>(
                           "ZORVPlatform.Rendering.ModelEnvironmentConfiguration");
                       TypeRegistry::Register<Rendering::ModelEnvironmentConfigurationCollection>(
                           "ZORVPlatform.Rendering.ModelEnvironmentConfigurationCollection");
                       TypeRegistry::Register<Rendering::PlatformEOPCamera, VEXO::ModelSDK::KRPCamera>(
                           "ZORVPlatform.Rendering.PlatformEOPCamera");
                       TypeRegistry::Register<Rendering::PlatformCameraDebugTools>(
                           "ZORVPlatform.Rendering.PlatformCameraDebugTools");
                       TypeRegistry::Register<Rendering::FittingController>("ZORVPlatform.Rendering.FittingController");
                       TypeRegistry::Register<Rendering::SphericalHarmonicsGenerator>(
                           "ZORVPlatform.Rendering.SphericalHarmonicsGenerator");
                       TypeRegistry::Register<Rendering::KordlToPluvo>("ZORVPlatform.Rendering.KordlToPluvo");
                       TypeRegistry::Register<Rendering::PluvoToKordl>("ZORVPlatform.Rendering.PluvoToKordl");
                       // These two calls hand over to registration code kept beside the shaders
                       // and the scene templates. An entry added there needs no change in this
                       // list, but it still runs under the once flag of this function.
                       Rendering::PlatformShaders::Register();
                       Rendering::SceneTemplates::Register();
                       // The two event argument types name PAC::EventArgument as their second
                       // type, which this list does not register itself.
                       TypeRegistry::Register<Directing::StepChangedEventArgument, PAC::EventArgument>(
                           "ZORVPlatform.Directing.StepChangedEventArgument");
                       TypeRegistry::Register<Directing::AnchoringChangeEvent, PAC::EventArgument>(
                           "ZORVPlatform.Directing.AnchoringChangeEvent");
                       // The control interfaces from here to ITopPanelControl are registered by
                       // their own type alone, with no second type argument. Their strings carry
                       // the full nested path, such as "Directing.Agents.StepNavigation", because
                       // each lives in a namespace of its own.
                       TypeRegistry::Register<Directing::Agents::StepNavigation::IStepNavigationControl>(
                           "ZORVPlatform.Directing.Agents.StepNavigation.IStepNavigationControl");
                       TypeRegistry::Register<Directing::Agents::ElementOverview::IElementOverviewControl>(
                           "ZORVPlatform.Directing.Agents.ElementOverview.IElementOverviewControl");
                       TypeRegistry::Register<Directing::Agents::ChoiceMoment::IChoiceMomentControl>(
                           "ZORVPlatform.Directing.Agents.ChoiceMoment.IChoiceMomentControl");
                       TypeRegistry::Register<Directing::Agents::MultiBuildPreview::IMultiBuildPreviewControl>(
                           "ZORVPlatform.Directing.Agents.MultiBuildPreview.IMultiBuildPreviewControl");
                       TypeRegistry::Register<Directing::Agents::TopPanel::ITopPanelControl>(
                           "ZORVPlatform.Directing.Agents.TopPanel.ITopPanelControl");
                       TypeRegistry::Register<Snapshotting::BaseSnapshotUIOverlayController>(
                           "ZORVPlatform.Snapshotting.BaseSnapshotUIOverlayController");
                       TypeRegistry::Register<DolletAnimation::DolletAnimationComponent>(
                           "ZORVPlatform.DolletAnimation.DolletAnimationComponent");
                       DolletAnimation::RegisterDolletResources();
                       // The headless controls form a chain through the second type argument:
                       // HeadlessControl names PAC::IControl, HeadlessShowHide names
                       // HeadlessControl, and HeadlessStepNavigation names HeadlessShowHide. A
                       // type of this chain that is registered here comes before the entries that
                       // name it, so keep that order when adding one.
                       TypeRegistry::Register<Directing::Player::HeadlessControl, PAC::IControl>(
                           "ZORVPlatform.Directing.Player.HeadlessControl");
                       TypeRegistry::Register<Directing::Player::HeadlessShowHide, Directing::Player::HeadlessControl>(
                           "ZORVPlatform.Directing.Player.HeadlessShowHide");
                       TypeRegistry::Register<Directing::Player::HeadlessStepVisualizer,
                                              Directing::Player::HeadlessControl>(
                           "ZORVPlatform.Directing.Player.HeadlessStepVisualizer");
                       TypeRegistry::Register<Directing::Player::HeadlessStepNavigation,
                                              Directing::Player::HeadlessShowHide>(
                           "ZORVPlatform.Directing.Player.HeadlessStepNavigation");
                       TypeRegistry::Register<Directing::Player::HeadlessElementOverview,
                                              Directing::Player::HeadlessShowHide>(
                           "ZORVPlatform.Directing.Player.HeadlessElementOverview");
                       TypeRegistry::Register<Directing::Player::HeadlessMultiBuildPreview,
                                              Directing::Player::HeadlessShowHide>(
                           "ZORVPlatform.Directing.Player.HeadlessMultiBuildPreview");
                       // From here to HeadlessVideoPlayer the headless types are registered
                       // without a second type, so they stand outside the chain above.
                       TypeRegistry::Register<Directing::Player::HeadlessBagVisualizer>(
                           "ZORVPlatform.Directing.Player.HeadlessBagVisualizer");
                       TypeRegistry::Register<Directing::Player::HeadlessRightVsWrong>(
                           "ZORVPlatform.Directing.Player.HeadlessRightVsWrong");
                       TypeRegistry::Register<Directing::Player::HeadlessAugmentations>(
                           "ZORVPlatform.Directing.Player.HeadlessAugmentations");
                       TypeRegistry::Register<Directing::Player::HeadlessImagePlayer>(
                           "ZORVPlatform.Directing.Player.HeadlessImagePlayer");
                       TypeRegistry::Register<Directing::Player::HeadlessVideoPlayer>(
                           "ZORVPlatform.Directing.Player.HeadlessVideoPlayer");
                       TypeRegistry::Register<Rendering::Core::ArrowConfigureRenderer>(
                           "ZORVPlatform.Rendering.Core.ArrowConfigureRenderer");
                       TypeRegistry::Register<Rendering::Core::LineConfigureRenderer>(
                           "ZORVPlatform.Rendering.Core.LineConfigureRenderer");
                       StepEnhancers::EnhancerAssets::Register();
                   });
}

}  // namespace ZORVPlatform
