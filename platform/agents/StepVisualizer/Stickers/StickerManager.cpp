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

void StickerManager::ToggleStickerAnimations(const std::vector<SceneBrick*>& bricks, bool animate, float delayDuration,
                                             float animDuration, Callback onAnimationStep, Callback onComplete)
{
    // The old chain is detached before its stickers are stopped: a stopped sticker must not start
    // the next one of the queue being dropped.
    if (_currentAnimatedBrick != nullptr)
    {
        if (StickerAnimationController* current = FindController(*_currentAnimatedBrick, true))
        {
            current->OnStickerAnimationFinished = nullptr;
            current->StopAnimation();
        }
        _currentAnimatedBrick = nullptr;
    }
    std::deque<SceneBrick*> queued;
    queued.swap(_stickerBricksToAnimate);
    for (SceneBrick* brick : queued)
    {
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

    auto next = std::make_shared<Callback>();
    *next = [this, delayDuration, animDuration, onAnimationStep, onComplete]
    { AnimateNextSticker(delayDuration, animDuration, onAnimationStep, onComplete); };
    for (SceneBrick* brick : bricks)
    {
        if (brick == nullptr || !brick->IsStickerBrick)
        {
            continue;
        }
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
            renderer->SetEnabled(false);
        }
        _stickerBricksToAnimate.push_back(brick);
    }
    if (animate)
    {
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
    if (!_stickerBricksToAnimate.empty())
    {
        SceneBrick* brick = _stickerBricksToAnimate.front();
        _stickerBricksToAnimate.pop_front();
        _currentAnimatedBrick = brick;
        AnimateSticker(brick, true, delayDuration, animDuration, std::move(onAnimationStep));
        return;
    }
    _currentAnimatedBrick = nullptr;
    if (onComplete)
    {
        onComplete();
    }
}

void StickerManager::AnimateSticker(SceneBrick* brick, bool animate, float delayDuration, float animDuration,
                                    Callback onAnimationStep)
{
    StickerAnimationController* controller = FindController(*brick, true);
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
    controller->StartAnimation(delayDuration, animDuration, std::move(onAnimationStep), 0.99f);
}

void StickerManager::PauseStickerAnimations(bool skipToEnd)
{
    if (_currentAnimatedBrick == nullptr)
    {
        return;
    }
    if (StickerAnimationController* controller = FindController(*_currentAnimatedBrick, true))
    {
        controller->PauseAnimation(skipToEnd);
    }
}

void StickerManager::ResumeStickerAnimations()
{
    if (_currentAnimatedBrick == nullptr)
    {
        return;
    }
    if (StickerAnimationController* controller = FindController(*_currentAnimatedBrick, true))
    {
        controller->ResumeAnimation();
    }
}

}  // namespace ZORVPlatform::Agents::StepVisualizer::Stickers
