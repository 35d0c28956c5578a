#pragma once
// Requests addressed to agents by their control class (or by a generic class definition).

#include <string>

#include "platform/agents-framework/PAC/Debug/DebugRequest.h"
#include "platform/agents-framework/PAC/EventArgument.h"

namespace DebugHelper::DebugRequests
{

using ZORVPlatform::PAC::TypeReference;

/// Addresses the controls whose class is `Type` (or derives from it, or from any instance of the
/// generic definition `Type`) and, when `ParentType` is set, whose parent is such a class.
class DebugRequestControl : public ZORVPlatform::PAC::DebugRequest
{
public:
    TypeReference Type;
    TypeReference ParentType;

    DebugRequestControl(TypeReference type, TypeReference parentType) : Type(std::move(type)), ParentType(std::move(parentType)) {}
};

/// Shows or hides the addressed control (controls that can be shown and hidden on command).
class DebugRequestControlSetState : public DebugRequestControl
{
public:
    bool Enable = false;
    bool Immediate = false;

    DebugRequestControlSetState(TypeReference type, TypeReference parentType, bool enable, bool immediate)
        : DebugRequestControl(std::move(type), std::move(parentType)), Enable(enable), Immediate(immediate)
    {
    }
};

/// `DebugRequestResponse<bool>`: true while showing, false while hidden, no answer in between.
class DebugRequestControlStatus : public DebugRequestControl
{
public:
    using DebugRequestControl::DebugRequestControl;
};

/// `DebugRequestResponse<IControl*>` with the addressed control while it is showing.
class DebugRequestControlActiveInstance : public DebugRequestControl
{
public:
    using DebugRequestControl::DebugRequestControl;
};

/// `DebugRequestResponse<IPresentation*>` with the addressed control's view while it is showing.
class DebugRequestPresentationActiveInstance : public DebugRequestControl
{
public:
    using DebugRequestControl::DebugRequestControl;
};

/// The addressed control raises `EventArgument` through its own `Notify`.
class DebugRequestControlSendEventArgument : public DebugRequestControl
{
public:
    ZORVPlatform::PAC::EventArgumentPtr EventArgument;

    DebugRequestControlSendEventArgument(TypeReference type, TypeReference parentType,
                                         ZORVPlatform::PAC::EventArgumentPtr eventArgument)
        : DebugRequestControl(std::move(type), std::move(parentType)), EventArgument(std::move(eventArgument))
    {
    }
};

/// Go to the step of this name (the step views and the co-build debug panel answer it).
class DebugRequestGoToStep : public ZORVPlatform::PAC::DebugRequest
{
public:
    explicit DebugRequestGoToStep(std::string stepName) : _stepName(std::move(stepName)) {}
    const std::string& StepName() const { return _stepName; }

private:
    std::string _stepName;
};

/// No agent answers it.
class DebugRequestClickNextStepButton : public ZORVPlatform::PAC::DebugRequest
{
};

}  // namespace DebugHelper::DebugRequests
