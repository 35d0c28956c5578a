#pragma once
// The loading screen's view: a bar of brick images filled with the mean progress (the highest
// lit brick blinks), the logo or the product's picture, the loading and starting backgrounds, the
// path picture of the animated way in and out, and the back button.
//
// The back button sits in the view's own top bar ("TopBar"/"BackButtonNaturalScale"): it stands
// in for the top-panel child agent until that agent exists.

#include <functional>
#include <memory>
#include <vector>

#include "designsystem/Button/ConfigurableButton.h"
#include "engine/core/Event.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Routine.h"
#include "engine/scene/graphics/Color.h"
#include "engine/scene/media/AudioSource.h"
#include "engine/scene/ui/Graphic.h"
#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"
#include "platform/agents-framework/PAC/Presentation.h"

namespace ZORVPlatform::Agents::LoadingScreen
{

class ILoadingScreenPresentation : public virtual PAC::IPresentation, public virtual PAC::IUIPresentationSortOrder
{
public:
    using PAC::IPresentation::Show;
    Engine::Event<> BackButtonClicked;
    virtual void HideAfterFinished(std::function<void()> onComplete) = 0;
    virtual void SetProgress(float progress) = 0;
    virtual void SetLoadingBarColors(const Engine::Color& fullColor, const Engine::Color& emptyColor) = 0;
    virtual void SetProductImage(std::shared_ptr<Engine::Sprite> image, float width, float height) = 0;
    virtual void SetBackgroundImage(Engine::Texture2D* texture) = 0;
    virtual void SetBackgroundColor(const Engine::Color& color) = 0;
    virtual void SetPadding(float padding) = 0;
    virtual void Show(std::shared_ptr<Engine::Sprite> pathSprite, Engine::Vector2 imageSize,
                      Engine::Vector3 startPosition, std::function<void()> onComplete, std::function<void()> onFailed,
                      std::function<bool()> isCancel) = 0;
    virtual void CancelAnimatedLoad(Engine::Vector3 targetPosition, std::function<void()> action) = 0;
    virtual std::shared_ptr<Engine::AudioClip> GetBackButtonAudioClip() = 0;
    /// The stand-in top bar's back button: its click, `animateOnBack` as given.
    virtual void SetBackButton(std::function<void()> onClick) = 0;
};

class LoadingScreenPresentation : public PAC::Presentation, public virtual ILoadingScreenPresentation
{
public:
    static constexpr const char* TemplatePath = "Presentations/NaturalScale/LoadingScreenPresentation";
    std::string GetTypeName() const override { return "LoadingScreenPresentation"; }
    using ILoadingScreenPresentation::Show;

    // Set in the template.
    Engine::GameObject* loadingProgress = nullptr;
    Engine::RawImage* loadingBackground = nullptr;
    Engine::Image* startingBackground = nullptr;
    Engine::Image* logo = nullptr;
    Engine::Image* loadPathObject = nullptr;
    Engine::GameObject* progressSlider = nullptr;
    std::vector<Engine::Image*> loadingBricks;
    std::vector<Engine::Image*> emptyLoadingBricks;
    Engine::Color fullColor = Engine::Color::white();
    Engine::Color emptyColor{1.0f, 1.0f, 1.0f, 0.3f};
    std::shared_ptr<Engine::AudioClip> backButtonClickAudioClip;
    Mosskit::Button::ConfigurableButton* backButton = nullptr;

    float _padding = 20.0f;
    float _floatLoadImageTime = 0.7f;
    float _blinkDuration = 0.3f;
    float _pathImageMaximumScale = 3.0f;
    float _loadingProgressBarPosWithProductImage = -224.0f;

    void Show(PAC::Callback onComplete) override;
    void Hide(PAC::Callback onComplete) override;
    void HideAfterFinished(std::function<void()> onComplete) override;
    void SetProgress(float progress) override;
    void SetLoadingBarColors(const Engine::Color& full, const Engine::Color& empty) override;
    void SetProductImage(std::shared_ptr<Engine::Sprite> image, float width, float height) override;
    void SetBackgroundImage(Engine::Texture2D* texture) override;
    void SetBackgroundColor(const Engine::Color& color) override;
    void SetPadding(float padding) override { _padding = padding; }
    void Show(std::shared_ptr<Engine::Sprite> pathSprite, Engine::Vector2 imageSize, Engine::Vector3 startPosition,
              std::function<void()> onComplete, std::function<void()> onFailed,
              std::function<bool()> isCancel) override;
    void CancelAnimatedLoad(Engine::Vector3 targetPosition, std::function<void()> action) override;
    std::shared_ptr<Engine::AudioClip> GetBackButtonAudioClip() override { return backButtonClickAudioClip; }
    void SetBackButton(std::function<void()> onClick) override;
    /// Ends the animated show's wait (the template's panel calls it when preloading is done).
    void PreloadingDone() { _preloadingDone = true; }

    float ShownProgress() const { return _progress; }
    int BlinkIndex() const { return _blinkIndex; }
    bool IsBlinking() const { return _blink != nullptr; }
    /// Triggers sent to the bar's and the loading animators, in order.
    std::vector<std::string> Triggers;

protected:
    void Update() override;
    void OnCloned(const Engine::CloneMap& map) override;
    void InternalOnDestroy() override;

private:
    void CleanUp();
    void StopBlink();
    Engine::Routine Blink(Engine::Image* brick);
    Engine::Routine DelayedHide();
    /// Stop the animated show, the delayed hide or the flight back and hand back what it had not
    /// called yet (its failure, completion or action), for the caller to call.
    std::function<void()> StopAnimatedShow();
    std::function<void()> StopDelayedHide();
    std::function<void()> StopFlyBack();
    Engine::Routine FlyIn(Engine::Vector3 startPosition, std::function<void()> onComplete,
                          std::function<void()> onFailed, std::function<bool()> isCancel);
    Engine::Routine FlyBack(Engine::Vector3 targetPosition);
    void EndAnimatedShow();
    /// Puts the bar on screen from empty; gives back what calls the ends of what it stopped.
    std::function<void()> ShowBar();
    float FittedScale(const Engine::Sprite& sprite, Engine::Vector2& pivot) const;

    float _progress = 0.0f;
    int _blinkIndex = 0;
    std::shared_ptr<Engine::Coroutine> _blink;
    std::shared_ptr<Engine::Coroutine> _showRoutine;
    std::function<void()> _showFailed;                // the animated show's failure until the show has ended
    std::shared_ptr<Engine::Coroutine> _hideRoutine;  // the delayed hide while it waits
    std::function<void()> _hideComplete;              // its completion until it has been called
    std::shared_ptr<Engine::Coroutine> _flyBackRoutine;  // the flight back while it runs
    std::function<void()> _flyBackAction;                // its action until it has been called
    float _pathImageScale = 1.0f;
    Engine::Vector2 _pathTargetPivot{0.5f, 0.5f};
    bool _preloadingDone = false;
    /// Set once the screen is being destroyed: the engine starts no routine on it from then on.
    bool _going = false;
    /// Whether a routine can run on the screen: it is active and not being destroyed.
    bool Runs() const { return !_going && gameObject()->activeInHierarchy(); }
};

/// Bounds of the non-transparent pixels of a texture ((minX, maxX), (minY, maxY)) and their centre
/// as a pivot; the whole texture for an unreadable one.
struct RealImageRect
{
    Engine::Vector2 x, y, pivot;
};
RealImageRect GetRealImageRect(const Engine::Texture2D* texture);

/// The scale factor the screen is drawn with: its root canvas's (1 without a canvas).
float CanvasScale(const Engine::Component& screen);

void RegisterLoadingScreenTemplate();

}  // namespace ZORVPlatform::Agents::LoadingScreen
