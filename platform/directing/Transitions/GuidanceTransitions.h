#pragma once

// Transitions into or out of guidance steps: the alignment check, the right-versus-wrong
// comparison and the glow-in-the-dark moment.

#include <memory>

#include "platform/directing/Transitions/Base/BaseTransitionSequence.h"
#include "platform/directing/Transitions/CameraTransitions.h"

namespace ZORVPlatform::Directing::Agents::RightVsWrong
{
class IRightVsWrongControl;
}

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

/// The simple camera move; after it the step navigation's input is switched on and the 3D view
/// shows the alignment check for the target view.
class AlignmentValidationTransitionSequence : public MoveSimpleCameraTransition
{
public:
    explicit AlignmentValidationTransitionSequence(Base::ContextPtr context);
    std::string GetTypeName() const override { return "AlignmentValidationTransitionSequence"; }

protected:
    Engine::Task<void> PlaySequence() override;
};

/// Fades the bricks of both steps out, then shows the right-versus-wrong agent.
class RightVsWrongTransitionSequence : public Base::BaseTransitionSequence
{
public:
    RightVsWrongTransitionSequence(Base::ContextPtr context,
                                   std::shared_ptr<Agents::RightVsWrong::IRightVsWrongControl> rightVsWrongControl);
    std::string GetTypeName() const override { return "RightVsWrongTransitionSequence"; }

protected:
    void Cleanup() override;
    Engine::Task<void> PlaySequence() override;

private:
    std::shared_ptr<Agents::RightVsWrong::IRightVsWrongControl> _rightVsWrongControl;
    bool _hasShownRighVsWrong = false;
    bool _hasHiddenBricks = false;
};

/// Darkens the scene so that glow-in-the-dark bricks glow, keeps it dark for 2 s, lightens it.
class GlowInTheDarkTransitionSequence : public Base::BaseTransitionSequence
{
public:
    explicit GlowInTheDarkTransitionSequence(Base::ContextPtr context);
    std::string GetTypeName() const override { return "GlowInTheDarkTransitionSequence"; }

protected:
    void Cleanup() override;
    Engine::Task<void> PlaySequence() override;
};

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
