// The view template of the template agent (registered by `ZORVPlatform::RegisterAgentsFramework`).
#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Canvas.h"
#include "platform/agents-framework/Generator/Templates/TemplatePresentation.h"

namespace ZORVPlatform::PAC::Generator::Templates
{

/// The template's root: the view with its own canvas.
void BuildTemplatePresentation(Engine::GameObject& root)
{
    root.AddComponent<Engine::Canvas>();
    root.AddComponent<TemplatePresentation>();
}

}  // namespace ZORVPlatform::PAC::Generator::Templates
