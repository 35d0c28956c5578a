#pragma once
// Gives every sticker brick a sticker animation controller, queues the stickers of a step and
// chains their animations so that each starts when the previous one has finished.

#include <deque>
#include <functional>
#include <vector>

#include "engine/scene/Object.h"

namespace VEXO::ModelSDK::Model
{
class SceneBrick;
}

namespace ZORVPlatform::Rendering
{
class ODRController;
}

namespace ZORVPlatform::Agents::StepVisualizer::Stickers
{

class StickerAnimationController;

class StickerManager
{
public:
    using SceneBrick = VEXO::ModelSDK::Model::SceneBrick;
    using Callback = std::function<void()>;

    explicit StickerManager(Rendering::ODRController* odrController) : _odrController(odrController) {}
    /// Drops the running chain: the animating sticker is stopped and laid flat, the waiting ones
    /// are shown, and no controller calls back into the manager or its owner's callbacks.
    ~StickerManager();
    StickerManager(const StickerManager&) = delete;
    StickerManager& operator=(const StickerManager&) = delete;

    void AddStickerAnimationControllers(const std::vector<SceneBrick*>& bricks);
    void ToggleStickerAnimations(const std::vector<SceneBrick*>& bricks, bool animate, float delayDuration,
                                 float animDuration, Callback onAnimationStep, Callback onComplete);
    void PauseStickerAnimations(bool skipToEnd);
    void ResumeStickerAnimations();
    void AnimateNextSticker(float delayDuration, float animDuration, Callback onAnimationStep, Callback onComplete);
    void AnimateSticker(SceneBrick* brick, bool animate, float delayDuration, float animDuration,
                        Callback onAnimationStep);

    SceneBrick* CurrentAnimatedBrick() const { return _currentAnimatedBrick.Get(); }
    const std::deque<Engine::Ref<SceneBrick>>& Queue() const { return _stickerBricksToAnimate; }
    /// The brick's controller: among its active descendants, or all of them.
    static StickerAnimationController* FindController(SceneBrick& brick, bool includeInactive);

private:
    /// Stops the current sticker and the waiting ones without starting any other, and shows the
    /// waiting ones again.
    void DropChain();

    // Weak handles: a brick of the chain may be destroyed (its model unloaded) before its turn.
    Engine::Ref<SceneBrick> _currentAnimatedBrick;
    std::deque<Engine::Ref<SceneBrick>> _stickerBricksToAnimate;
    Rendering::ODRController* _odrController = nullptr;
};

}  // namespace ZORVPlatform::Agents::StepVisualizer::Stickers
