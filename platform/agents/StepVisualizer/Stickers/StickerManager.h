#pragma once
// Gives every sticker brick a sticker animation controller, queues the stickers of a step and
// chains their animations so that each starts when the previous one has finished.

#include <deque>
#include <functional>
#include <vector>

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

    void AddStickerAnimationControllers(const std::vector<SceneBrick*>& bricks);
    void ToggleStickerAnimations(const std::vector<SceneBrick*>& bricks, bool animate, float delayDuration,
                                 float animDuration, Callback onAnimationStep, Callback onComplete);
    void PauseStickerAnimations(bool skipToEnd);
    void ResumeStickerAnimations();
    void AnimateNextSticker(float delayDuration, float animDuration, Callback onAnimationStep, Callback onComplete);
    void AnimateSticker(SceneBrick* brick, bool animate, float delayDuration, float animDuration,
                        Callback onAnimationStep);

    SceneBrick* CurrentAnimatedBrick() const { return _currentAnimatedBrick; }
    const std::deque<SceneBrick*>& Queue() const { return _stickerBricksToAnimate; }
    /// The brick's controller: among its active descendants, or all of them.
    static StickerAnimationController* FindController(SceneBrick& brick, bool includeInactive);

private:
    SceneBrick* _currentAnimatedBrick = nullptr;
    std::deque<SceneBrick*> _stickerBricksToAnimate;
    Rendering::ODRController* _odrController = nullptr;
};

}  // namespace ZORVPlatform::Agents::StepVisualizer::Stickers
