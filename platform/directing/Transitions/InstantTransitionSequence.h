#pragma once

// A transition that jumps straight to the target state: camera, bricks and explosions.

#include "platform/directing/Transitions/Base/BaseTransitionSequence.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

class InstantTransitionSequence : public Base::BaseTransitionSequence
{
public:
    explicit InstantTransitionSequence(Base::ContextPtr context);
    std::string GetTypeName() const override { return "InstantTransitionSequence"; }

protected:
    void Cleanup() override;
    Engine::Task<void> PlaySequence() override;

private:
    void ApplyTargetState(bool cleanupOrder);
};

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
