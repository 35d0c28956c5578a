#pragma once

#include <memory>

#include "designsystem/Button/ConfigurableButton.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/ui/Canvas.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents/AttentionPanel/AttentionPanelControl.h"

namespace ZORVPlatform::Agents::AttentionPanel
{

/// The panel's view. A fade that a newer one replaces stops where it is; its callback still runs,
/// once, when it is replaced, so a caller waiting for a show is never left waiting.
class AttentionPanelPresentation : public PAC::Presentation, public virtual IAttentionPanelPresentation
{
public:
    static constexpr const char* TemplatePath = "Presentations/AttentionPanelPresentation";
    static constexpr float FADE_DURATION = 0.5f;

    AttentionPanelPresentation() = default;
    AttentionPanelPresentation(const AttentionPanelPresentation& other);
    std::string GetTypeName() const override { return "AttentionPanelPresentation"; }

    // set in the template
    Engine::RectTransform* componentRect = nullptr;
    Engine::GameObject* _dontShootIcon = nullptr;
    Engine::GameObject* _rotationIcon = nullptr;
    Engine::GameObject* _clickIcon = nullptr;
    Engine::CanvasGroup* _canvasGroup = nullptr;

    void SetAttentionIcons(AttentionIcon activeAttentionIcons) override;
    void SetPosition(Engine::Vector3 position) override;
    void SetDefaultPosition() override;
    void Show(PAC::Callback onComplete) override { AnimateAlpha(1.0f, FADE_DURATION, std::move(onComplete)); }
    void Hide(PAC::Callback onComplete) override { AnimateAlpha(0.0f, FADE_DURATION, std::move(onComplete)); }
    void ShowImmediate() override { AnimateAlpha(1.0f, 0.0f, nullptr); }
    void HideImmediate() override { AnimateAlpha(0.0f, 0.0f, nullptr); }
    void Destroy() override;

    const std::shared_ptr<Engine::Sequence>& FadeSequence() const { return _fadeSequence; }

protected:
    void Awake() override;
    void OnCloned(const Engine::CloneMap& map) override;
    /// Also when the object goes without the agent's disposal (with its parent, say).
    void InternalOnDestroy() override { StopFade(); }

private:
    /// Kills the running fade; whoever waited for it is not told.
    void StopFade();
    void AnimateAlpha(float targetAlpha, float duration, PAC::Callback onComplete);

    std::shared_ptr<Engine::Sequence> _fadeSequence;
    PAC::Callback _pending;
};

void RegisterAttentionPanelTemplates();

}  // namespace ZORVPlatform::Agents::AttentionPanel
