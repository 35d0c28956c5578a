// Type registrations and the view template of the template agent.
#include "engine/core/TypeRegistry.h"
#include "engine/scene/Resources.h"
#include "engine/scene/ui/Canvas.h"
#include "platform/agents-framework/Generator/Templates/TemplateAbstraction.h"
#include "platform/agents-framework/Generator/Templates/TemplateControl.h"
#include "platform/agents-framework/Generator/Templates/TemplatePresentation.h"

namespace ZORVPlatform::PAC::Generator::Templates
{

/// The template's root: the view with its own canvas.
void BuildTemplatePresentation(Engine::GameObject& root)
{
    root.AddComponent<Engine::Canvas>();
    root.AddComponent<TemplatePresentation>();
}

namespace
{
const Engine::TemplateRegistration templateRegistration{"Presentations/TemplatePresentation",
                                                        &BuildTemplatePresentation};
}

}  // namespace ZORVPlatform::PAC::Generator::Templates

ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::Generator::Templates::ITemplateControl, void,
                     "ZORVPlatform.PAC.Generator.Templates.ITemplateControl")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::Generator::Templates::ITemplatePresentation, void,
                     "ZORVPlatform.PAC.Generator.Templates.ITemplatePresentation")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::Generator::Templates::ITemplateAbstraction, void,
                     "ZORVPlatform.PAC.Generator.Templates.ITemplateAbstraction")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::Generator::Templates::TemplateControl,
                     ZORVPlatform::PAC::Generator::Templates::TemplateControl::ControlBase,
                     "ZORVPlatform.PAC.Generator.Templates.TemplateControl")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::Generator::Templates::TemplatePresentation, ZORVPlatform::PAC::Presentation,
                     "ZORVPlatform.PAC.Generator.Templates.TemplatePresentation")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::Generator::Templates::TemplateAbstraction, ZORVPlatform::PAC::Abstraction,
                     "ZORVPlatform.PAC.Generator.Templates.TemplateAbstraction")
