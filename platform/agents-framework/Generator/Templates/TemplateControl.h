/*
 * Ties the template's view and data interfaces to the generic control base, adding no behaviour.
 */
#pragma once

#include <memory>

#include "platform/agents-framework/Generator/Templates/ITemplateControl.h"
#include "platform/agents-framework/PAC/Control.h"

namespace ZORVPlatform::PAC::Generator::Templates
{

class TemplateControl : public Control<ITemplatePresentation, ITemplateAbstraction>, public virtual ITemplateControl
{
public:
    // Takes ownership of the abstraction; the view is only pointed to and stays with its scene
    // object.
    TemplateControl(ITemplatePresentation* presentation, std::unique_ptr<ITemplateAbstraction> abstraction,
                    IMediator* parent)
        : Control(presentation, std::move(abstraction), parent)
    {
    }
};

}  // namespace ZORVPlatform::PAC::Generator::Templates
