/*
 * Fills the engine's type registry with the design system's components, each under a dotted string
 * name, in a single run per process. The run goes down one list: plain components first, then
 * types that also name a base, two methods callable by name, and last the shaders. Nothing is
 * handed back to the caller; the effects are the entries left in the registry and the shader
 * setup. A new component of this area needs its own line inside the lambda.
 */
#include "designsystem/AreaRegistration.h"

#include <mutex>

#include "designsystem/Button/BagIcon.h"
#include "designsystem/Button/ConfigurableButton.h"
#include "designsystem/Button/ImageShadowFitter.h"
#include "designsystem/Display/AdditionalSimulatorData.h"
#include "designsystem/ExternalKeyboard/ExternalInput.h"
#include "designsystem/Gesture/EditorGestureStateMachine.h"
#include "designsystem/Gesture/GestureInputField.h"
#include "designsystem/Gesture/LongPressEvent.h"
#include "designsystem/Display/BreakpointActivator.h"
#include "designsystem/Display/NativeDeviceConstantPixelScaler.h"
#include "designsystem/Effects/GradientBackground.h"
#include "designsystem/Effects/HSBEffect.h"
#include "designsystem/Effects/OutlinePanel.h"
#include "designsystem/Effects/Shaders.h"
#include "designsystem/Effects/StylizedPanel.h"
#include "designsystem/Layout/LayoutHelper.h"
#include "designsystem/Layout/MossKitTextStyle.h"
#include "designsystem/Layout/SafeZones.h"
#include "designsystem/Resources/MossKitResources.h"
#include "designsystem/UIElements/ButtonMeshEffect.h"
#include "designsystem/UIElements/ClassicSwapAnimation.h"
#include "designsystem/UIElements/ImageWithRoundedCorners.h"
#include "designsystem/Widgets/BagBadge.h"
#include "designsystem/Widgets/ProgressBar.h"
#include "designsystem/Widgets/SpeechBubble.h"
#include "engine/core/TypeRegistry.h"

namespace Mosskit
{

void RegisterDesignSystem()
{
    // One flag serves every caller in the process. A thread that calls while another is still
    // inside the lambda waits for it to finish, so a return from this function means the whole
    // list has run.
    static std::once_flag once;
    // If something in the lambda throws, the flag stays unset and the next call starts the list
    // again from the top. Nothing in the lambda may call RegisterDesignSystem itself, since it
    // would wait on the flag it is holding.
    std::call_once(once,
                   []
                   {
                       using Engine::TypeRegistry;
                       // The string is written out by hand and matches the C++ qualified name with
                       // dots in place of `::`. Renaming or moving a class does not change it, so
                       // the two have to be kept in step on purpose.
                       TypeRegistry::Register<NativeDeviceConstantPixelScaler>("Mosskit.NativeDeviceConstantPixelScaler");
                       TypeRegistry::Register<BaseSafeZoneComponent>("Mosskit.BaseSafeZoneComponent");
                       // The second template argument names the base class. The base has its own
                       // entry just above, before the three safe zone types that refer to it.
                       TypeRegistry::Register<SafeZonesFromSettingsComponent, BaseSafeZoneComponent>(
                           "Mosskit.SafeZonesFromSettingsComponent");
                       TypeRegistry::Register<SafeZonesSimpleComponent, BaseSafeZoneComponent>(
                           "Mosskit.SafeZonesSimpleComponent");
                       TypeRegistry::Register<MossKitMarginSafeZoneComponent, BaseSafeZoneComponent>(
                           "Mosskit.MossKitMarginSafeZoneComponent");
                       TypeRegistry::Register<SafeZoneLayoutComponent>("Mosskit.SafeZoneLayoutComponent");
                       TypeRegistry::Register<PropagateLayoutElement>("Mosskit.PropagateLayoutElement");
                       TypeRegistry::Register<Layout::LayoutHelper>("Mosskit.Layout.LayoutHelper");
                       TypeRegistry::Register<MossKitTextStyle>("Mosskit.MossKitTextStyle");
                       TypeRegistry::Register<BreakpointActivator>("Mosskit.BreakpointActivator");
                       TypeRegistry::Register<HSBEffect>("Mosskit.HSBEffect");
                       TypeRegistry::Register<Effects::StylizedPanel>("Mosskit.Effects.StylizedPanel");
                       TypeRegistry::Register<Effects::OutlinePanel>("Mosskit.Effects.OutlinePanel");
                       TypeRegistry::Register<Effects::SdfRoundedCorners>("Mosskit.Effects.SdfRoundedCorners");
                       TypeRegistry::Register<Effects::LinearGradientBackground>(
                           "Mosskit.Effects.LinearGradientBackground");
                       TypeRegistry::Register<Effects::RadialGradientBackground>(
                           "Mosskit.Effects.RadialGradientBackground");
                       TypeRegistry::Register<MossKitResources>("Mosskit.MossKitResources");
                       TypeRegistry::Register<AdditionalSimulatorData>("Mosskit.AdditionalSimulatorData");
                       TypeRegistry::Register<ProgressBar>("Mosskit.ProgressBar");
                       TypeRegistry::Register<SpeechBubble>("Mosskit.SpeechBubble");
                       TypeRegistry::Register<BagBadge>("Mosskit.BagBadge");
                       TypeRegistry::Register<Button::MosskitButton>("Mosskit.Button.MosskitButton");
                       // As with the safe zones, the base MosskitButton is entered first and then
                       // named as the second argument.
                       TypeRegistry::Register<Button::ConfigurableButton, Button::MosskitButton>(
                           "Mosskit.Button.ConfigurableButton");
                       TypeRegistry::Register<Button::ImageShadowFitter>("Mosskit.Button.ImageShadowFitter");
                       TypeRegistry::Register<Button::BagIcon>("Mosskit.Button.BagIcon");
                       TypeRegistry::Register<ZORVPlatform::Gesture::GestureInputField>(
                           "ZORVPlatform.Gesture.GestureInputField");
                       TypeRegistry::Register<ZORVPlatform::Gesture::LongPressEvent>(
                           "ZORVPlatform.Gesture.LongPressEvent");
                       TypeRegistry::Register<ZORVPlatform::Gesture::EditorPinchGestureProcessor>(
                           "ZORVPlatform.Gesture.EditorPinchGestureProcessor");
                       // Runs after the type's own entry, and inside the once-only lambda, so the
                       // template is registered a single time too.
                       ZORVPlatform::Gesture::EditorPinchGestureProcessor::RegisterTemplate();
                       using Assets::iOSKeyboard::Scripts::ExternalInput;
                       TypeRegistry::Register<ExternalInput>("Assets.iOSKeyboard.Scripts.ExternalInput");
                       // Ties a method name to a lambda that passes its one string on to the
                       // member function. The lambda captures nothing and gets its object as an
                       // argument, so one entry serves all instances of ExternalInput.
                       TypeRegistry::RegisterMethod<ExternalInput>(
                           "pressesBegan", [](ExternalInput& input, const std::string& text) { input.pressesBegan(text); });
                       TypeRegistry::RegisterMethod<ExternalInput>(
                           "pressesEnded", [](ExternalInput& input, const std::string& text) { input.pressesEnded(text); });
                       TypeRegistry::Register<VEXO::ZORV::UI::ImageWithRoundedCorners>(
                           "VEXO.ZORV.UI.ImageWithRoundedCorners");
                       TypeRegistry::Register<VEXO::ZORV::UI::ButtonMeshEffect>("VEXO.ZORV.UI.ButtonMeshEffect");
                       // The namespace and the class share a name, which is why it appears twice
                       // both in the type and in the string.
                       TypeRegistry::Register<ZORVPlatform::Spinners::ClassicSwapAnimation::ClassicSwapAnimation>(
                           "ZORVPlatform.Spinners.ClassicSwapAnimation.ClassicSwapAnimation");
                       // The shaders are registered before the lookup on the next line asks for
                       // one of them.
                       Effects::Shaders::RegisterAll();
                       // The result is dropped, so the call is made for what the lookup itself
                       // does.
                       Effects::Shaders::Get(VEXO::ZORV::UI::ImageWithRoundedCorners::ShaderName);
                   });
}

}  // namespace Mosskit
