#pragma once

#include <memory>

namespace ZORVPlatform::PAC
{

/// Base of every notification and request passed up the agent tree. Events are handed around as
/// `std::shared_ptr<EventArgument>` so a handler may keep one (a debug request re-sends it).
/// Every subclass is registered with the engine's type registry in its area's Register function:
/// `Engine::TypeRegistry::Register<Ns::FooEventArgument, ZORVPlatform::PAC::EventArgument>("Ns.FooEventArgument")`.
class EventArgument
{
public:
    virtual ~EventArgument() = default;

protected:
    EventArgument() = default;
    EventArgument(const EventArgument&) = default;
    EventArgument& operator=(const EventArgument&) = default;
};

using EventArgumentPtr = std::shared_ptr<EventArgument>;

}  // namespace ZORVPlatform::PAC
