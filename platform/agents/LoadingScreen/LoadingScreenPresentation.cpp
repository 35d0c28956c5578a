#include "platform/agents/LoadingScreen/LoadingScreenPresentation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/input/Input.h"
#include "engine/scene/ui/Canvas.h"

namespace ZORVPlatform::Agents::LoadingScreen
{

namespace
{
Engine::Color WithAlpha(Engine::Color c, float a)
{
    c.a = a;
    return c;
}
float Ease(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
Engine::Vector2 ScreenSize()
{
    return {static_cast<float>(Engine::Screen::width()), static_cast<float>(Engine::Screen::height())};
}
}  // namespace

float CanvasScale(const Engine::Component& screen)
{
    // The screen carries a canvas of its own, nested in the canvas it is made in; a nested canvas
    // keeps the factor 1, and the root's factor is the one it is drawn with.
    const auto* canvas = screen.GetComponentInParent<Engine::Canvas>();
    if (canvas == nullptr)
        return 1.0f;
    const float factor = canvas->rootCanvas()->scaleFactor();
    return factor > 0.0f && std::isfinite(factor) ? factor : 1.0f;
}

RealImageRect GetRealImageRect(const Engine::Texture2D* texture)
{
    RealImageRect r{{0, 0}, {0, 0}, {0.5f, 0.5f}};
    if (texture == nullptr)
        return r;
    const int w = texture->width(), h = texture->height();
    if (!texture->isReadable())
    {
        r.x = {0, static_cast<float>(w)};
        r.y = {0, static_cast<float>(h)};
        return r;
    }
    int minX = w, maxX = -1, minY = -1, maxY = -1;
    const std::vector<Engine::Color> pixels = texture->GetPixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixels[static_cast<std::size_t>(y) * w + x].a != 0.0f)
            {
                if (minY < 0)
                    minY = y;
                maxY = y;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    if (maxX < 0)
        minX = maxX = minY = maxY = 0;
    r.x = {static_cast<float>(minX), static_cast<float>(maxX)};
    r.y = {static_cast<float>(minY), static_cast<float>(maxY)};
    r.pivot = {(minX + (maxX - minX) / 2.0f) / w, (minY + (maxY - minY) / 2.0f) / h};
    return r;
}

void LoadingScreenPresentation::OnCloned(const Engine::CloneMap& map)
{
    Presentation::OnCloned(map);
    map.Remap(loadingProgress);
    map.Remap(loadingBackground);
    map.Remap(startingBackground);
    map.Remap(logo);
    map.Remap(loadPathObject);
    map.Remap(progressSlider);
    map.Remap(backButton);
    for (auto*& b : loadingBricks)
        map.Remap(b);
    for (auto*& b : emptyLoadingBricks)
        map.Remap(b);
}

void LoadingScreenPresentation::InternalOnDestroy()
{
    // The screen goes (its agent disposed, its scene unloaded) while an animated show, a delayed
    // hide or a flight back waits; their routines stopped with it. Each ends as a hide ends it:
    // the show as cancelled, the hide's completion and the flight's action are called, so nobody
    // waits on them for good. What they ask of the screen from there ends at once too (see Runs).
    _going = true;
    _showRoutine.reset();
    _hideRoutine.reset();
    _flyBackRoutine.reset();
    if (auto failed = std::exchange(_showFailed, nullptr))
        failed();
    if (auto complete = std::exchange(_hideComplete, nullptr))
        complete();
    if (auto action = std::exchange(_flyBackAction, nullptr))
        action();
}

void LoadingScreenPresentation::SetBackButton(std::function<void()> onClick)
{
    if (backButton == nullptr)
        return;
    backButton->OnClick.Clear();
    if (onClick)
        backButton->OnClick.Add(std::move(onClick));
    backButton->gameObject()->SetActive(true);
}

void LoadingScreenPresentation::Update()
{
    Presentation::Update();
    // The device back key arrives as Escape.
    if (Engine::Input::GetKeyDown(Engine::KeyCode::Escape) && gameObject()->activeInHierarchy())
        BackButtonClicked.Invoke();
}

void LoadingScreenPresentation::SetLoadingBarColors(const Engine::Color& full, const Engine::Color& empty)
{
    fullColor = full;
    emptyColor = empty;
    // The filled bricks go dark until the next report, the blinking one too: its blink works on
    // the colour it started with and would go on showing that one. The next report lights the
    // bar in the new colour, and its highest brick blinks again.
    StopBlink();
    _blinkIndex = 0;
    for (auto* brick : loadingBricks)
        brick->color = WithAlpha(full, 0.0f);
    for (auto* brick : emptyLoadingBricks)
        brick->color = empty;
}

void LoadingScreenPresentation::SetBackgroundColor(const Engine::Color& color)
{
    if (startingBackground != nullptr)
        startingBackground->color = color;
}

void LoadingScreenPresentation::SetBackgroundImage(Engine::Texture2D* texture)
{
    // The theme's texture belongs to the theme manager; the view only shows it.
    if (loadingBackground != nullptr)
        loadingBackground->texture = std::shared_ptr<Engine::Texture>(texture, [](Engine::Texture*) {});
}

void LoadingScreenPresentation::SetProgress(float p)
{
    if (p < _progress)
        return;  // the bar never goes back
    _progress = p;
    const auto n = static_cast<int>(loadingBricks.size());
    int highest = 0;
    for (int i = 0; i < n; ++i)
    {
        const bool lit = static_cast<float>(i) / static_cast<float>(n) <= p;
        loadingBricks[static_cast<std::size_t>(i)]->color = WithAlpha(fullColor, lit ? 1.0f : 0.0f);
        if (lit)
            highest = i;
    }
    if (highest > _blinkIndex)
    {
        StopBlink();
        _blinkIndex = highest;
        if (Runs())
            _blink = StartCoroutine(Blink(loadingBricks[static_cast<std::size_t>(highest)]));
    }
}

void LoadingScreenPresentation::StopBlink()
{
    if (_blink)
        StopCoroutine(_blink);
    _blink.reset();
}

Engine::Routine LoadingScreenPresentation::Blink(Engine::Image* brick)
{
    while (true)
    {
        const Engine::Color start = WithAlpha(brick->color, 1.0f);
        const Engine::Color target = WithAlpha(brick->color, 0.0f);
        for (int half = 0; half < 2; ++half)
        {
            const Engine::Color from = half == 0 ? start : target;
            const Engine::Color to = half == 0 ? target : start;
            float elapsed = 0.0f;
            while (elapsed < _blinkDuration)
            {
                co_yield Engine::WaitForEndOfFrame{};
                elapsed += Engine::Time::deltaTime();
                const float t = std::clamp(elapsed / _blinkDuration, 0.0f, 1.0f);
                brick->color = Engine::Color::LerpUnclamped(from, to, t);
            }
            brick->color = to;
        }
    }
}

std::function<void()> LoadingScreenPresentation::ShowBar()
{
    // A show ends a delayed hide, a flight back or an animated show that still waits; what it had
    // not called yet is handed back, for the show to call once it is in place, so a show asked
    // for by whoever waited on it stays instead of being taken over by the rest of this one.
    std::function<void()> hideComplete = StopDelayedHide();
    std::function<void()> flyBackAction = StopFlyBack();
    std::function<void()> showFailed = StopAnimatedShow();
    // Every show starts from an empty bar, also one that follows a show without a hide.
    _progress = 0.0f;
    _blinkIndex = 0;
    StopBlink();
    SetProgress(0.0f);
    if (progressSlider != nullptr)
    {
        auto* rect = progressSlider->GetComponent<Engine::RectTransform>();
        if (rect != nullptr)
            rect->SetAnchoredPosition({rect->anchoredPosition().x, _loadingProgressBarPosWithProductImage});
        progressSlider->SetActive(true);
    }
    Triggers.push_back("ResetLoadingProgress");
    if (startingBackground != nullptr)
        startingBackground->gameObject()->SetActive(false);
    if (loadingBackground != nullptr)
    {
        loadingBackground->gameObject()->SetActive(true);
        loadingBackground->color = WithAlpha(loadingBackground->color, 1.0f);
    }
    if (loadingProgress != nullptr)
        loadingProgress->SetActive(true);
    gameObject()->SetActive(true);
    return [hideComplete = std::move(hideComplete), flyBackAction = std::move(flyBackAction),
            showFailed = std::move(showFailed)]
    {
        for (const auto* ended : {&hideComplete, &flyBackAction, &showFailed})
            if (*ended)
                (*ended)();
    };
}

void LoadingScreenPresentation::Show(PAC::Callback onComplete)
{
    const std::function<void()> ended = ShowBar();
    if (logo != nullptr)
        logo->gameObject()->SetActive(true);
    if (loadPathObject != nullptr)
        loadPathObject->gameObject()->SetActive(false);
    Engine::Canvas::ForceUpdateCanvases();
    Presentation::Show(std::move(onComplete));
    ended();
}

void LoadingScreenPresentation::Hide(PAC::Callback onComplete)
{
    Presentation::Hide(std::move(onComplete));
    CleanUp();
}

void LoadingScreenPresentation::CleanUp()
{
    // Hidden during an animated show, a delayed hide or a flight back: it ends with the screen.
    // Its task ends, or its completion or action runs, once the screen is cleaned up, so what
    // whoever waited on it asks for there (a new show, say) is not undone by the rest of this.
    std::function<void()> showFailed = StopAnimatedShow();
    std::function<void()> hideComplete = StopDelayedHide();
    std::function<void()> flyBackAction = StopFlyBack();
    _progress = 0.0f;
    _blinkIndex = 0;
    StopBlink();
    SetProgress(0.0f);
    if (loadingProgress != nullptr)
        loadingProgress->SetActive(false);
    if (progressSlider != nullptr)
        progressSlider->SetActive(false);
    if (loadPathObject != nullptr)
        loadPathObject->gameObject()->SetActive(false);
    if (loadingBackground != nullptr)
        loadingBackground->gameObject()->SetActive(false);
    gameObject()->SetActive(false);
    for (auto* ended : {&showFailed, &hideComplete, &flyBackAction})
        if (*ended)
            (*ended)();
}

void LoadingScreenPresentation::HideAfterFinished(std::function<void()> onComplete)
{
    // A delayed hide that still waits stops here; its completion is called once this hide is
    // under way, so a show asked for by whoever waited on it stays (and ends this hide in turn).
    std::function<void()> earlier = StopDelayedHide();
    if (Runs() && enabled())
    {
        _hideComplete = std::move(onComplete);
        _hideRoutine = StartCoroutine(DelayedHide());
        if (earlier)
            earlier();
        return;
    }
    CleanUp();
    if (earlier)
        earlier();
    if (onComplete)
        onComplete();
}

std::function<void()> LoadingScreenPresentation::StopDelayedHide()
{
    if (_hideRoutine)
    {
        StopCoroutine(_hideRoutine);
        _hideRoutine.reset();
        if (startingBackground != nullptr)  // its fade may have begun
            startingBackground->color = WithAlpha(startingBackground->color, 1.0f);
    }
    return std::exchange(_hideComplete, nullptr);
}

Engine::Routine LoadingScreenPresentation::DelayedHide()
{
    co_yield Engine::WaitForSeconds{0.5f};
    if (auto complete = std::exchange(_hideComplete, nullptr))
        complete();
    co_yield Engine::WaitForSeconds{3.0f};
    Triggers.push_back("Kickout");
    if (startingBackground != nullptr)
    {
        startingBackground->gameObject()->SetActive(true);
        if (loadingBackground != nullptr)
            loadingBackground->gameObject()->SetActive(false);
        float elapsed = 0.0f;
        while (elapsed < _floatLoadImageTime)
        {
            startingBackground->color =
                WithAlpha(startingBackground->color, 1.0f - Ease(elapsed / _floatLoadImageTime));
            co_yield Engine::NextFrame{};
            elapsed += Engine::Time::deltaTime();
        }
        startingBackground->color = WithAlpha(startingBackground->color, 1.0f);
    }
    _hideRoutine.reset();
    CleanUp();
}

float LoadingScreenPresentation::FittedScale(const Engine::Sprite& sprite, Engine::Vector2& pivot) const
{
    const RealImageRect bounds = GetRealImageRect(sprite.texture().get());
    pivot = bounds.pivot;
    const Engine::Vector2 screen = ScreenSize();
    auto* rect = GetComponent<Engine::RectTransform>();
    const Engine::Vector2 lower = rect != nullptr ? rect->offsetMin() : Engine::Vector2{};
    const Engine::Vector2 upper = rect != nullptr ? rect->offsetMax() : Engine::Vector2{};
    const float canvasScale = CanvasScale(*this);
    const float horizontal = screen.x / ((bounds.x.y - bounds.x.x) + lower.x - upper.x + _padding * canvasScale);
    const float vertical = screen.y / ((bounds.y.y - bounds.y.x) + lower.y - upper.y + _padding * canvasScale);
    return std::clamp(std::min(horizontal, vertical), 0.1f, _pathImageMaximumScale);
}

void LoadingScreenPresentation::SetProductImage(std::shared_ptr<Engine::Sprite> image, float /*width*/,
                                                float /*height*/)
{
    if (logo == nullptr)
        return;
    logo->SetEnabled(image != nullptr);
    if (!image)
        return;
    logo->sprite = image;
    Engine::Canvas::ForceUpdateCanvases();
    if (auto* rect = logo->GetComponent<Engine::RectTransform>())
    {
        // The size is in canvas units; the fitted scale counts the picture's pixels against the
        // screen's, so a canvas that draws a unit with several pixels gets the size divided by
        // its scale (else the picture is drawn that many times too big).
        const float canvasScale = CanvasScale(*this);
        rect->SetSizeDelta(
            {std::fabs(image->rect().width) / canvasScale, std::fabs(image->rect().height) / canvasScale});
        Engine::Vector2 pivot;
        const float scale = FittedScale(*image, pivot);
        rect->SetLocalScale({scale, scale, 1.0f});
        rect->SetPivot(pivot);
    }
}

void LoadingScreenPresentation::Show(std::shared_ptr<Engine::Sprite> pathSprite, Engine::Vector2 imageSize,
                                     Engine::Vector3 startPosition, std::function<void()> onComplete,
                                     std::function<void()> onFailed, std::function<bool()> isCancel)
{
    const std::function<void()> ended = ShowBar();
    if (logo != nullptr)
        logo->gameObject()->SetActive(false);
    if (loadPathObject != nullptr)
    {
        loadPathObject->gameObject()->SetActive(true);
        loadPathObject->sprite = pathSprite;
        loadPathObject->preserveAspect = true;
        if (auto* rect = loadPathObject->GetComponent<Engine::RectTransform>())
        {
            rect->SetLocalScale({1, 1, 1});
            rect->SetPivot({0.5f, 0.5f});
            rect->SetSizeDelta({std::fabs(imageSize.x), std::fabs(imageSize.y)});
        }
        if (pathSprite)
            _pathImageScale = FittedScale(*pathSprite, _pathTargetPivot);
    }
    if (loadingBackground != nullptr)
        loadingBackground->color = WithAlpha(loadingBackground->color, 0.0f);
    _preloadingDone = false;
    Triggers.push_back("SlideInLoading");
    if (_going)
    {
        // Nothing flies on a screen that goes: the show ends as cancelled, as the destruction
        // ended the one before.
        ended();
        if (onFailed)
            onFailed();
        return;
    }
    _showFailed = onFailed;
    try
    {
        _showRoutine = StartCoroutine(
            FlyIn(startPosition, std::move(onComplete), std::move(onFailed), std::move(isCancel)));
    }
    catch (...)
    {
        ended();  // the engine refuses the routine (an inactive parent): what was stopped still ends
        throw;
    }
    ended();
}

Engine::Routine LoadingScreenPresentation::FlyIn(Engine::Vector3 startPosition, std::function<void()> onComplete,
                                                 std::function<void()> onFailed, std::function<bool()> isCancel)
{
    const Engine::Vector2 screen = ScreenSize();
    const Engine::Vector3 target{screen.x / 2.0f, screen.y / 2.0f, 0.0f};
    auto* rect = loadPathObject != nullptr ? loadPathObject->GetComponent<Engine::RectTransform>() : nullptr;
    float timer = 0.0f;
    while (timer < _floatLoadImageTime || (rect != nullptr && rect->localScale().x < _pathImageScale))
    {
        co_yield Engine::WaitForEndOfFrame{};
        timer += Engine::Time::deltaTime();
        const float t = std::clamp(timer / _floatLoadImageTime, 0.0f, 1.0f);
        if (rect != nullptr)
        {
            const float e = Ease(t);
            rect->SetPosition(startPosition + (target - startPosition) * e);
            const float scale = 1.0f + (_pathImageScale - 1.0f) * t;
            rect->SetLocalScale({scale, scale, 1.0f});
            rect->SetPivot(Engine::Vector2{0.5f, 0.5f} + (_pathTargetPivot - Engine::Vector2{0.5f, 0.5f}) * t);
        }
        if (loadingBackground != nullptr)
            loadingBackground->color = WithAlpha(loadingBackground->color, Ease(t));
        if (isCancel && isCancel())
        {
            _showFailed = nullptr;
            if (onFailed)
                onFailed();
            co_return;
        }
        if (t >= 1.0f)
            break;
    }
    while (true)
    {
        if (_preloadingDone)
        {
            _showFailed = nullptr;
            if (onComplete)
                onComplete();
            co_return;
        }
        if (isCancel && isCancel())
        {
            _showFailed = nullptr;
            if (onFailed)
                onFailed();
            co_return;
        }
        co_yield Engine::NextFrame{};
    }
}

void LoadingScreenPresentation::CancelAnimatedLoad(Engine::Vector3 targetPosition, std::function<void()> action)
{
    // A flight back that still runs stops here; its action is called once this flight is under
    // way, so a show asked for by whoever waited on it stays (and ends this flight in turn).
    std::function<void()> flyBackAction = StopFlyBack();
    if (loadPathObject != nullptr)
        loadPathObject->gameObject()->SetActive(true);
    if (startingBackground != nullptr)
        startingBackground->gameObject()->SetActive(false);
    if (loadingBackground != nullptr)
        loadingBackground->color = WithAlpha(loadingBackground->color, 1.0f);
    if (progressSlider != nullptr)
        progressSlider->SetActive(false);
    if (!Runs())
    {
        CleanUp();
        if (flyBackAction)
            flyBackAction();
        if (action)
            action();
        return;
    }
    _flyBackAction = std::move(action);
    try
    {
        _flyBackRoutine = StartCoroutine(FlyBack(targetPosition));
    }
    catch (...)
    {
        if (flyBackAction)
            flyBackAction();
        throw;
    }
    // The animated show ends once the flight is under way: a show that its waiter asks for ends
    // the flight in turn and stays.
    EndAnimatedShow();
    if (flyBackAction)
        flyBackAction();
}

void LoadingScreenPresentation::EndAnimatedShow()
{
    // A show, a hide or a flight back while the animated show flies in or waits for preloading:
    // the show stops, and its task ends as cancelled, so whoever waits on it goes on.
    if (auto failed = StopAnimatedShow())
        failed();
}

std::function<void()> LoadingScreenPresentation::StopAnimatedShow()
{
    if (_showRoutine)
        StopCoroutine(_showRoutine);
    _showRoutine.reset();
    return std::exchange(_showFailed, nullptr);
}

std::function<void()> LoadingScreenPresentation::StopFlyBack()
{
    if (_flyBackRoutine)
    {
        StopCoroutine(_flyBackRoutine);
        _flyBackRoutine.reset();
    }
    return std::exchange(_flyBackAction, nullptr);
}

Engine::Routine LoadingScreenPresentation::FlyBack(Engine::Vector3 targetPosition)
{
    co_yield Engine::WaitForEndOfFrame{};
    auto* rect = loadPathObject != nullptr ? loadPathObject->GetComponent<Engine::RectTransform>() : nullptr;
    Engine::Vector3 from{};
    Engine::Vector2 pivot{0.5f, 0.5f};
    if (rect != nullptr)
    {
        rect->SetLocalScale({1, 1, 1});
        from = rect->position();
        pivot = rect->pivot();
    }
    float timer = 0.0f;
    while (timer < _floatLoadImageTime)
    {
        co_yield Engine::WaitForEndOfFrame{};
        timer += Engine::Time::deltaTime();
        const float t = std::clamp(timer / _floatLoadImageTime, 0.0f, 1.0f);
        if (rect != nullptr)
        {
            rect->SetPosition(from + (targetPosition - from) * Ease(t));
            const float scale = _pathImageScale + (1.0f - _pathImageScale) * t;
            rect->SetLocalScale({scale, scale, 1.0f});
            rect->SetPivot(pivot + (Engine::Vector2{0.5f, 0.5f} - pivot) * t);
        }
        if (loadingBackground != nullptr)
            loadingBackground->color = WithAlpha(loadingBackground->color, 1.0f - Ease(t));
    }
    _flyBackRoutine.reset();
    CleanUp();  // which calls the action once the screen is cleaned up
}

}  // namespace ZORVPlatform::Agents::LoadingScreen
