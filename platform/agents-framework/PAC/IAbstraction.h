#pragma once

#include "platform/agents-framework/PAC/IDisposable.h"

namespace ZORVPlatform::PAC
{

/// The data side of an agent. Interfaces of agents derive from it virtually.
class IAbstraction : public virtual IDisposable
{
public:
    ~IAbstraction() override = default;
};

/// Base of every abstraction; `Dispose` does nothing here.
class Abstraction : public virtual IAbstraction
{
public:
    ~Abstraction() override = default;
    void Dispose() override {}
};

}  // namespace ZORVPlatform::PAC
