#pragma once

#include <functional>
#include <memory>

#include "engine/scene/RectTransform.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Layout.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents/RightVsWrong/RightVsWrongControl.h"

namespace ZORVPlatform::Agents::RightVsWrong
{

/// One image of the pair.
class RightVsWrongView : public Engine::Component
{
public:
    RightVsWrongView() = default;
    RightVsWrongView(const RightVsWrongView& other);
    std::string GetTypeName() const override { return "RightVsWrongView"; }

    Engine::RawImage* Image = nullptr;
    Engine::CanvasGroup* CanvasGroup = nullptr;
    Engine::AspectRatioFitter* aspectRatioFitter = nullptr;
    Engine::RectTransform* RectTransform() const { return GetComponent<Engine::RectTransform>(); }

    /// The texture, and its aspect for the fitter.
    void SetTexture(std::shared_ptr<Engine::Texture> texture);

protected:
    void OnCloned(const Engine::CloneMap& map) override;
};

/// The pair's view: the two images in their container, the eye icon, and the show sequence
/// (built at the first show, reused after). While a show plays it holds one two-dimensional
/// high-refresh request; the request ends with the show, when the view is destroyed, and when a
/// show fails.
class RightVsWrongPresentation : public PAC::Presentation, public virtual IRightVsWrongPresentation
{
public:
    static constexpr const char* TemplatePath = "Presentations/RightVsWrongPresentation";

    RightVsWrongPresentation() = default;
    RightVsWrongPresentation(const RightVsWrongPresentation& other);
    /// Ends a show still held: a view whose object never became active is freed without
    /// `OnDestroy`, and its sequence, never killed, would call the freed view back.
    ~RightVsWrongPresentation() override;
    std::string GetTypeName() const override { return "RightVsWrongPresentation"; }

    // set in the template
    RightVsWrongView* rightView = nullptr;
    RightVsWrongView* wrongView = nullptr;
    Engine::RectTransform* contentRectTransform = nullptr;
    float fadeInDuration = 0.3f;
    float delayBetweenWrongAndRight = 0.4f;
    float wrongMoveDuration = 0.4f;
    float bounceScale = 1.1f;
    float bounceDuration = 0.4f;
    std::function<float(float)> bounceAnimationCurve;
    Engine::RectTransform* eyeIconRectTransform = nullptr;
    float eyeTweenDuration = 0.3f;
    Engine::CanvasGroup* eyeImageCanvasGroup = nullptr;
    float eyeTweenDelay = 0.1f;

    void Show(std::shared_ptr<Engine::Texture> right, std::shared_ptr<Engine::Texture> wrong, bool immediate,
              PAC::Callback onComplete) override;
    void DisposeDynamicContent() override;
    void Hide(PAC::Callback onComplete) override;
    void HideImmediate() override;

    bool HoldsRefreshRequest() const { return _refreshOpen; }
    const std::shared_ptr<Engine::Sequence>& ShowSequence() const { return _sequence; }

protected:
    void InternalOnDestroy() override;
    void OnCloned(const Engine::CloneMap& map) override;

private:
    void BuildSequence();
    void TweenShow(bool immediate, PAC::Callback onComplete);
    void EndRefresh();
    /// Kills the show sequence without its completion and closes the frame-rate request.
    void DropSequence();

    std::shared_ptr<Engine::Sequence> _sequence;
    bool _refreshOpen = false;
};

void RegisterRightVsWrongTemplates();

}  // namespace ZORVPlatform::Agents::RightVsWrong
