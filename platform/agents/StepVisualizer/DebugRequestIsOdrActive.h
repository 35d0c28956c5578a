#pragma once
// Asks the 3D step view whether on-demand rendering currently lets the display run slow; answered
// with a `DebugRequestResponse<bool>`.

#include "platform/agents-framework/PAC/Debug/DebugRequest.h"

namespace DebugHelper::DebugRequests
{

class DebugRequestIsOdrActive : public ZORVPlatform::PAC::DebugRequest
{
};

}  // namespace DebugHelper::DebugRequests
