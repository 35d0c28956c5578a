/*
 * Supplies a debug request's default answer, the empty form of the bool response.
 */
#include "platform/agents-framework/Debug/DebugRequest.h"

namespace ZORVPlatform::PAC
{

DebugRequestResponse<>::DebugRequestResponse() = default;

DebugResponsePtr DebugRequest::GetDefaultResponse()
{
    return DebugRequestResponse<bool>::Empty();
}

}  // namespace ZORVPlatform::PAC
