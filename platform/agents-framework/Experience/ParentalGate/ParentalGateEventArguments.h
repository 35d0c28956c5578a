#pragma once

#include "platform/agents-framework/PAC/EventArgument.h"

namespace ZORVPlatform::Experience::ParentalGate
{

/// Raised before an agent asks for a web address behind the host's parental gate.
class ShowParentalGateEventArgument : public PAC::EventArgument
{
public:
    ShowParentalGateEventArgument() = default;
};

/// Raised when the gate's answer came: whether the user passed it and the address was opened.
class CloseParentalGateEventArgument : public PAC::EventArgument
{
public:
    bool GateCompleted = false;

    CloseParentalGateEventArgument() = default;
    explicit CloseParentalGateEventArgument(bool gateCompleted) : GateCompleted(gateCompleted) {}
};

}  // namespace ZORVPlatform::Experience::ParentalGate
