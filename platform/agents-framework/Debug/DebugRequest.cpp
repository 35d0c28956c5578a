#include "platform/agents-framework/Debug/DebugRequest.h"

#include "engine/core/TypeRegistry.h"
#include "platform/agents-framework/Debug/DebugRequests.h"

namespace ZORVPlatform::PAC
{

DebugRequestResponse<>::DebugRequestResponse() = default;

DebugResponsePtr DebugRequest::GetDefaultResponse()
{
    return DebugRequestResponse<bool>::Empty();
}

}  // namespace ZORVPlatform::PAC

ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::DebugRequest, void, "ZORVPlatform.PAC.DebugRequest")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::DebugRequestResponse<>, void, "ZORVPlatform.PAC.DebugRequestResponse")
ENGINE_REGISTER_TYPE(DebugHelper::DebugRequests::DebugRequestControl, ZORVPlatform::PAC::DebugRequest,
                     "DebugHelper.DebugRequests.DebugRequestControl")
ENGINE_REGISTER_TYPE(DebugHelper::DebugRequests::DebugRequestControlSetState,
                     DebugHelper::DebugRequests::DebugRequestControl,
                     "DebugHelper.DebugRequests.DebugRequestControlSetState")
ENGINE_REGISTER_TYPE(DebugHelper::DebugRequests::DebugRequestControlStatus,
                     DebugHelper::DebugRequests::DebugRequestControl, "DebugHelper.DebugRequests.DebugRequestControlStatus")
ENGINE_REGISTER_TYPE(DebugHelper::DebugRequests::DebugRequestControlActiveInstance,
                     DebugHelper::DebugRequests::DebugRequestControl,
                     "DebugHelper.DebugRequests.DebugRequestControlActiveInstance")
ENGINE_REGISTER_TYPE(DebugHelper::DebugRequests::DebugRequestPresentationActiveInstance,
                     DebugHelper::DebugRequests::DebugRequestControl,
                     "DebugHelper.DebugRequests.DebugRequestPresentationActiveInstance")
ENGINE_REGISTER_TYPE(DebugHelper::DebugRequests::DebugRequestControlSendEventArgument,
                     DebugHelper::DebugRequests::DebugRequestControl,
                     "DebugHelper.DebugRequests.DebugRequestControlSendEventArgument")
ENGINE_REGISTER_TYPE(DebugHelper::DebugRequests::DebugRequestGoToStep, ZORVPlatform::PAC::DebugRequest,
                     "DebugHelper.DebugRequests.DebugRequestGoToStep")
ENGINE_REGISTER_TYPE(DebugHelper::DebugRequests::DebugRequestClickNextStepButton, ZORVPlatform::PAC::DebugRequest,
                     "DebugHelper.DebugRequests.DebugRequestClickNextStepButton")
