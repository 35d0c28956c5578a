#pragma once

#include "platform/agents-framework/Generator/Templates/ITemplateControl.h"
#include "platform/agents-framework/PAC/Presentation.h"

namespace ZORVPlatform::PAC::Generator::Templates
{

class TemplatePresentation : public Presentation, public virtual ITemplatePresentation
{
};

/// Builds the view template registered as "Presentations/TemplatePresentation": the view with its
/// own canvas on the root.
void BuildTemplatePresentation(Engine::GameObject& root);

}  // namespace ZORVPlatform::PAC::Generator::Templates
