#include "platform/agents-framework/PAC/Control.h"

#include <typeinfo>

#include "platform/agents-framework/Experience/ParentalGate/ParentalGateEventArguments.h"
#include "platform/agents-framework/PAC/IAbstraction.h"

namespace ZORVPlatform::PAC
{

bool IsSubTypeOfGenericTypeDefinition(const Engine::TypeInfo* potentialSubtype, const TypeReference& genericType)
{
    if (genericType.IsNull())
    {
        return false;
    }
    for (const Engine::TypeInfo* t = potentialSubtype; t != nullptr; t = t->base)
    {
        if (!t->genericDefinition.empty())
        {
            // An instance of a generic class is compared by its definition.
            if (genericType.IsGenericDefinition() && genericType.genericDefinition == t->genericDefinition)
            {
                return true;
            }
        }
        else if (genericType.type == t)
        {
            return true;
        }
    }
    return false;
}

namespace detail
{

bool PassesControlFilter(const DebugHelper::DebugRequests::DebugRequestControl& request, const IControl& control,
                         const IMediator* parent)
{
    if (!IsSubTypeOfGenericTypeDefinition(Engine::TypeRegistry::OfObject(control), request.Type))
    {
        return false;
    }
    if (request.ParentType.IsNull())
    {
        return true;
    }
    return parent != nullptr &&
           IsSubTypeOfGenericTypeDefinition(Engine::TypeRegistry::OfObject(*parent), request.ParentType);
}

DebugResponsePtr BuiltInDebugAnswer(DebugHelper::DebugRequests::DebugRequestControl& request, IControl& control,
                                    IPresentation* presentation)
{
    using namespace DebugHelper::DebugRequests;
    if (dynamic_cast<DebugRequestControlStatus*>(&request) != nullptr)
    {
        if (presentation == nullptr)
        {
            return nullptr;
        }
        if (presentation->IsShowing())
        {
            return std::make_shared<DebugRequestResponse<bool>>(true);
        }
        if (presentation->IsHidden())
        {
            return std::make_shared<DebugRequestResponse<bool>>(false);
        }
        return nullptr;
    }
    if (dynamic_cast<DebugRequestControlActiveInstance*>(&request) != nullptr)
    {
        if (presentation != nullptr && presentation->IsShowing())
        {
            return std::make_shared<DebugRequestResponse<IControl*>>(&control);
        }
        return nullptr;
    }
    if (dynamic_cast<DebugRequestPresentationActiveInstance*>(&request) != nullptr)
    {
        if (presentation != nullptr && presentation->IsShowing())
        {
            return std::make_shared<DebugRequestResponse<IPresentation*>>(presentation);
        }
        return nullptr;
    }
    if (auto* send = dynamic_cast<DebugRequestControlSendEventArgument*>(&request))
    {
        control.Notify(send->EventArgument);
        return std::make_shared<DebugRequestResponse<>>();
    }
    return nullptr;
}

}  // namespace detail
}  // namespace ZORVPlatform::PAC

ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::IMediator, void, "ZORVPlatform.PAC.IMediator")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::IControl, void, "ZORVPlatform.PAC.IControl")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::IShowHideControl, void, "ZORVPlatform.PAC.IShowHideControl")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::IPresentation, void, "ZORVPlatform.PAC.IPresentation")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::IUIPresentationSortOrder, void, "ZORVPlatform.PAC.IUIPresentationSortOrder")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::SortOrderArgument, void, "ZORVPlatform.PAC.SortOrderArgument")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::CreateControlEventArgument<>, ZORVPlatform::PAC::EventArgument,
                     "ZORVPlatform.PAC.CreateControlEventArgument")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::EventArgument, void, "ZORVPlatform.PAC.EventArgument")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::IAbstraction, void, "ZORVPlatform.PAC.IAbstraction")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::Abstraction, void, "ZORVPlatform.PAC.Abstraction")
// Event arguments of the framework live here: this file is linked wherever a control is.
ENGINE_REGISTER_TYPE(ZORVPlatform::Experience::ParentalGate::ShowParentalGateEventArgument,
                     ZORVPlatform::PAC::EventArgument,
                     "ZORVPlatform.Experience.ParentalGate.ShowParentalGateEventArgument")
ENGINE_REGISTER_TYPE(ZORVPlatform::Experience::ParentalGate::CloseParentalGateEventArgument,
                     ZORVPlatform::PAC::EventArgument,
                     "ZORVPlatform.Experience.ParentalGate.CloseParentalGateEventArgument")
