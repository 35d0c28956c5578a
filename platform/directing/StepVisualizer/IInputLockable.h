#pragma once
// Something whose user input a transition can switch off while it runs and on again afterwards.

namespace ZORVPlatform::Directing::Timeline::TimelinePlaying::Transitions
{

class IInputLockable
{
public:
    virtual ~IInputLockable() = default;
    virtual void EnableInput() = 0;
    virtual void DisableInput() = 0;
};

}  // namespace ZORVPlatform::Directing::Timeline::TimelinePlaying::Transitions
