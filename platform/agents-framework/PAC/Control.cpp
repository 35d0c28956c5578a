/*
 * Supplies the type matching and the built-in answers for debug requests addressed to controls. A
 * control first passes the request through the filter on its own type and its parent's, then asks
 * for a built-in answer. Null means there is no answer here, and the control's search goes on to
 * its view and children.
 */
#include "platform/agents-framework/PAC/Control.h"

#include <typeinfo>

#include "platform/agents-framework/PAC/IAbstraction.h"

namespace ZORVPlatform::PAC
{

bool IsSubTypeOfGenericTypeDefinition(const Engine::TypeInfo* potentialSubtype, const TypeReference& genericType)
{
    if (genericType.IsNull())
    {
        return false;
    }
    // The walk starts with the class itself, so an exact match counts; for a class A derived from
    // B, a reference to B matches on the second pass.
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
    // Without a parent type any parent will do, even none; with one, a control that has no parent
    // is rejected.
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
        // Neither showing nor hidden: null keeps this state from being reported as false.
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
        // The event is sent before the answer is made; the empty but non-null answer ends the
        // search, so no later control is sent the event by the same search.
        control.Notify(send->EventArgument);
        return std::make_shared<DebugRequestResponse<>>();
    }
    return nullptr;
}

}  // namespace detail
}  // namespace ZORVPlatform::PAC
