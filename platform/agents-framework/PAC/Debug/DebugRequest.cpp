/*
 * Supplies the fallback answer for requests that don't override it.
 */
#include "platform/agents-framework/PAC/Debug/DebugRequest.h"

namespace ZORVPlatform::PAC
{

DebugRequestResponse<>::DebugRequestResponse() = default;

DebugResponsePtr DebugRequest::GetDefaultResponse()
{
    // One shared object, so changing its Result affects every holder.
    return DebugRequestResponse<bool>::Empty();
}

}  // namespace ZORVPlatform::PAC
