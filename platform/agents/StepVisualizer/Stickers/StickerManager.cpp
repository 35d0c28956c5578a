/*
 * Hides the stickers of a step, queues them and plays them one at a time. ToggleStickerAnimations
 * drops any earlier chain, fills the queue and calls AnimateNextSticker, which takes bricks from
 * the front until one can start. That sticker's OnStickerAnimationFinished leads back into
 * AnimateNextSticker, so between two stickers control passes through the controller, and an empty
 * queue ends the chain with onComplete. AddStickerAnimationControllers has to run before a toggle,
 * because a sticker brick without a controller is not queued.
 */
#include "platform/agents/StepVisualizer/Stickers/StickerManager.h"

#include <memory>

#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/agents/StepVisualizer/Stickers/StickerAnimationController.h"

namespace ZORVPlatform::Agents::StepVisualizer::Stickers
{

namespace
{
Engine::MeshRenderer* FirstMeshRenderer(VEXO::ModelSDK::Model::SceneBrick& brick)
{
    // Inactive children are searched too, so a renderer under a deactivated object can still be
    // switched back on.
    return brick.gameObject()->GetComponentInChildren<Engine::MeshRenderer>(true);
}
}  // namespace

StickerAnimationController* StickerManager::FindController(SceneBrick& brick, bool includeInactive)
{
    return brick.gameObject()->GetComponentInChildren<StickerAnimationController>(includeInactive);
}

void StickerManager::AddStickerAnimationControllers(const std::vector<SceneBrick*>& bricks)
{
    for (SceneBrick* brick : bricks)
    {
        if (brick == nullptr || !brick->IsStickerBrick)
        {
            continue;
        }
        StickerAnimationController* controller = FindController(*brick, false);
        if (controller != nullptr)
        {
            // A controller that is already there is reused and set to the flat state, so preparing
            // the same bricks again adds no second one.
            controller->progress = 0.0f;
        }
        else
        {
            for (Engine::MeshFilter* filter : brick->gameObject()->GetComponentsInChildren<Engine::MeshFilter>(true))
            {
                if (filter->gameObject()->name == "Shell")
                {
                    controller = filter->gameObject()->AddComponent<StickerAnimationController>();
                }
            }
        }
        if (controller != nullptr)
        {
            controller->ODRController = _odrController;
        }
    }
}

StickerManager::~StickerManager()
{
    DropChain();
}

void StickerManager::DropChain()
{
    // The chain is detached before its stickers are stopped: a stopped sticker must not start
    // the next one of the queue being dropped.
    if (SceneBrick* current = _currentAnimatedBrick.Get())
    {
        // The search includes inactive objects: a sticker deactivated in mid-animation must still
        // lose its callback.
        if (StickerAnimationController* controller = FindController(*current, true))
        {
            controller->OnStickerAnimationFinished = nullptr;
            controller->StopAnimation();
        }
    }
    _currentAnimatedBrick.Reset();
    // The queue is emptied into a local before its stickers are stopped, so anything that looks at
    // the member meanwhile finds no sticker waiting.
    std::deque<Engine::Ref<SceneBrick>> queued;
    queued.swap(_stickerBricksToAnimate);
    for (const Engine::Ref<SceneBrick>& handle : queued)
    {
        SceneBrick* brick = handle.Get();
        if (brick == nullptr)
        {
            continue;
        }
        if (StickerAnimationController* controller = FindController(*brick, true))
        {
            controller->OnStickerAnimationFinished = nullptr;
            controller->StopAnimation();
        }
        // A queued sticker was hidden only until its turn; dropped from the queue, it is shown
        // as it lies.
        if (Engine::MeshRenderer* renderer = FirstMeshRenderer(*brick))
        {
            renderer->SetEnabled(true);
        }
    }
}

void StickerManager::ToggleStickerAnimations(const std::vector<SceneBrick*>& bricks, bool animate,
                                             float delayDuration, float animDuration,
                                             Callback onAnimationStep, Callback onComplete)
{
    DropChain();

    // One callback is shared by all stickers of the chain. It holds the timings and both callbacks
    // by value, since it runs long after this call has returned.
    auto next = std::make_shared<Callback>();
    *next = [this, delayDuration, animDuration, onAnimationStep, onComplete]
    { AnimateNextSticker(delayDuration, animDuration, onAnimationStep, onComplete); };
    for (SceneBrick* brick : bricks)
    {
        if (brick == nullptr || !brick->IsStickerBrick)
        {
            continue;
        }
        // Without animation nothing is queued: each sticker is stopped at once, and onComplete
        // runs before this method returns.
        if (!animate)
        {
            AnimateSticker(brick, false, delayDuration, animDuration, onAnimationStep);
            continue;
        }
        StickerAnimationController* controller = FindController(*brick, false);
        // A sticker brick without a controller cannot animate; it stays as it is and the chain
        // goes on with the next sticker.
        if (controller == nullptr)
        {
            continue;
        }
        controller->OnStickerAnimationFinished = [next] { (*next)(); };
        if (Engine::MeshRenderer* renderer = FirstMeshRenderer(*brick))
        {
            // Hidden until its turn; otherwise the sticker would already be seen lying on the
            // brick before its animation plays.
            renderer->SetEnabled(false);
        }
        _stickerBricksToAnimate.emplace_back(brick);
    }
    if (animate)
    {
        // If no brick was queued, this call goes straight to onComplete, so the caller is told of
        // the end even for a step without stickers.
        AnimateNextSticker(delayDuration, animDuration, onAnimationStep, onComplete);
    }
    else if (onComplete)
    {
        onComplete();
    }
}

void StickerManager::AnimateNextSticker(float delayDuration, float animDuration, Callback onAnimationStep,
                                        Callback onComplete)
{
    // Runs until one sticker starts. With a destroyed brick, a deactivated one and a good one
    // queued, two passes skip and the third starts the animation; the rest wait for its finish
    // callback.
    while (!_stickerBricksToAnimate.empty())
    {
        SceneBrick* brick = _stickerBricksToAnimate.front().Get();
        _stickerBricksToAnimate.pop_front();
        // A brick destroyed while it waited is passed over, and so is one whose sticker was
        // deactivated or is being destroyed meanwhile (its routine cannot start): it is shown as it lies.
        if (brick == nullptr)
        {
            continue;
        }
        StickerAnimationController* controller = FindController(*brick, true);
        if (controller == nullptr || !controller->gameObject()->activeInHierarchy() ||
            controller->gameObject()->IsDestroyRequested())
        {
            if (Engine::MeshRenderer* renderer = FirstMeshRenderer(*brick))
            {
                renderer->SetEnabled(true);
            }
            continue;
        }
        // Recorded before the start, so that pausing, resuming or dropping the chain reaches this
        // sticker from its first moment.
        _currentAnimatedBrick = Engine::Ref<SceneBrick>(brick);
        AnimateSticker(brick, true, delayDuration, animDuration, onAnimationStep);
        return;
    }
    // Cleared before onComplete, because that callback may start a new chain, whose current brick
    // a later reset would wipe out.
    _currentAnimatedBrick.Reset();
    if (onComplete)
    {
        onComplete();
    }
}

void StickerManager::AnimateSticker(SceneBrick* brick, bool animate, float delayDuration, float animDuration,
                                    Callback onAnimationStep)
{
    StickerAnimationController* controller = FindController(*brick, true);
    // Nothing is started here, so no finish callback would follow; AnimateNextSticker therefore
    // checks for a controller before it calls.
    if (controller == nullptr)
    {
        return;
    }
    if (!animate)
    {
        controller->StopAnimation();
        return;
    }
    if (Engine::MeshRenderer* renderer = FirstMeshRenderer(*brick))
    {
        renderer->SetEnabled(true);
    }
    // Progress 1 is the fully lifted sticker, so the animation begins with it almost wholly off
    // the brick.
    controller->StartAnimation(delayDuration, animDuration, std::move(onAnimationStep), 0.99f);
}

void StickerManager::PauseStickerAnimations(bool skipToEnd)
{
    // The handle yields null both when no chain is running and when the brick has been destroyed;
    // either way there is nothing to pause.
    SceneBrick* current = _currentAnimatedBrick.Get();
    if (current == nullptr)
    {
        return;
    }
    if (StickerAnimationController* controller = FindController(*current, true))
    {
        controller->PauseAnimation(skipToEnd);
    }
}

void StickerManager::ResumeStickerAnimations()
{
    SceneBrick* current = _currentAnimatedBrick.Get();
    if (current == nullptr)
    {
        return;
    }
    if (StickerAnimationController* controller = FindController(*current, true))
    {
        controller->ResumeAnimation();
    }
}

}  // namespace ZORVPlatform::Agents::StepVisualizer::Stickers
