#pragma once

#include "platform/agents-framework/PAC/EventArgument.h"

namespace ZORVPlatform::PAC
{

/// Receives events from below. Every control and the experience root are mediators.
class IMediator
{
public:
    virtual ~IMediator() = default;
    virtual void Notify(const EventArgumentPtr& argument) = 0;
};

}  // namespace ZORVPlatform::PAC
