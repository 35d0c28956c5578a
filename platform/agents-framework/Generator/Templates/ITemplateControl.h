#pragma once

#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"

namespace ZORVPlatform::PAC::Generator::Templates
{

/// The skeleton every agent has: its control, view and data interfaces.
class ITemplateControl : public virtual IControl
{
};

class ITemplatePresentation : public virtual IPresentation, public virtual IUIPresentationSortOrder
{
};

class ITemplateAbstraction : public virtual IAbstraction
{
};

}  // namespace ZORVPlatform::PAC::Generator::Templates
