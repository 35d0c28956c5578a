/*
 * Joins the shared abstraction base to the template's data interface, adding no members.
 */
#pragma once

#include "platform/agents-framework/Generator/Templates/ITemplateControl.h"

namespace ZORVPlatform::PAC::Generator::Templates
{

class TemplateAbstraction : public Abstraction, public virtual ITemplateAbstraction
{
};

}  // namespace ZORVPlatform::PAC::Generator::Templates
