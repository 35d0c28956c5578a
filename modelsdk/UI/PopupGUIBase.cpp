#include "modelsdk/UI/PopupGUIBase.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/ui/Graphic.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK
{

namespace
{
// Runs a copy of a popup's action: the action may destroy these popups, and with them the copy
// the popup holds, while it still runs.
void RunHeld(const PopupGUIBase::Action& action)
{
    const PopupGUIBase::Action copy = action;
    copy();
}
}  // namespace

void PopupGUIBase::Start()
{
    // A popup asked for before the engine started the component (in the frame it was made) has
    // set the panels up and recorded its showing; clearing them would lose the panels for good
    // (`SetupPanels` runs once), so its slide out and every later request would find none.
    if (_setupDone)
        return;
    _popupPanels.clear();
    _panelSleepTimers.clear();
}

void PopupGUIBase::SetupPanels()
{
    for (const auto& entry : AllPopupPanels)
    {
        Engine::GameObject* panel = entry.Get();
        if (panel == nullptr)
            continue;
        Engine::GameObject* top = panel->FindDeep("PanelTopBounds");
        const Engine::Vector3 position = panel->transform()->position();
        const float b = top != nullptr ? top->transform()->position().y : position.y;
        _popupPanels[panel->name] = {panel->transform(), position, Engine::Vector3(position.x, b - position.y, 0.0f)};
    }
    _setupDone = true;
}

Engine::Transform* PopupGUIBase::ShowPopUpPanel(const std::string& panelName, bool ignoreSleepTimer,
                                                Action interfaceLockHandler, Action first, Action second,
                                                ObjectAction third)
{
    if (!_setupDone)
        SetupPanels();
    auto panel = _popupPanels.find(panelName);
    if (panel == _popupPanels.end())
    {
        VEXOLogger::LogError<MissingMemberException>(ModelSDKLogCategories::PopupGUIBase,
                                                     "Couldn't find popup panel with name -> '{0}'", panelName);
    }
    const float now = Engine::Time::time();
    auto slept = _panelSleepTimers.find(panelName);
    const bool awake = ignoreSleepTimer || slept == _panelSleepTimers.end() || now - slept->second > PopupSleepTime;
    if (!_activePopup && awake)
    {
        _activePopup = SpawnedPopup{panelName, first ? std::move(first) : interfaceLockHandler, std::move(second),
                                    std::move(third)};
        const std::optional<float> lastShown =
            slept != _panelSleepTimers.end() ? std::optional<float>(slept->second) : std::nullopt;
        _panelSleepTimers[panelName] = now;
        try
        {
            StartCoroutine(ShowPopUpPanelRoutine());
        }
        catch (...)
        {
            // The engine refuses the routine (the object is inactive): nothing was shown, so the
            // popup is neither on screen nor shown a moment ago.
            _activePopup.reset();
            if (lastShown)
                _panelSleepTimers[panelName] = *lastShown;
            else
                _panelSleepTimers.erase(panelName);
            throw;
        }
        return panel->second.transform.Get();
    }
    // The handler may destroy these popups, and their panel table with them: the panel is taken
    // first.
    Engine::Transform* const shown = panel->second.transform.Get();
    if (interfaceLockHandler)
        interfaceLockHandler();
    return shown;
}

bool PopupGUIBase::DiscardPopup()
{
    if (_activePopup && !inputLocked)
    {
        FirstActionHandler(true);
        return true;
    }
    return false;
}

void PopupGUIBase::FirstActionHandler(bool closesPopup)
{
    if (inputLocked || !_activePopup)
        return;
    if (closesPopup)
        StartHiding(_activePopup->firstCallback);
    else if (_activePopup->firstCallback)
        RunHeld(_activePopup->firstCallback);
}

void PopupGUIBase::SecondActionHandler(bool closesPopup)
{
    if (!_activePopup)
        return;
    if (closesPopup)
        StartHiding(_activePopup->secondCallback);
    else if (_activePopup->secondCallback)
        RunHeld(_activePopup->secondCallback);
}

void PopupGUIBase::StartHiding(const Action& callback)
{
    // One slide out per popup: a second close while it runs (a double tap) would run a second
    // action after the popup is gone.
    if (Hiding())
        return;
    _hideRoutine = StartCoroutine(HidePopUpPanelRoutine(callback));
}

void PopupGUIBase::ThirdActionHandler(Engine::Object* someObj)
{
    if (_activePopup && _activePopup->thirdCallback)
    {
        const ObjectAction copy = _activePopup->thirdCallback;  // as RunHeld does
        copy(someObj);
    }
}

Engine::Routine PopupGUIBase::ShowPopUpPanelRoutine()
{
    StartCoroutine(ScreenDim(true));
    co_yield SlidePanel(true);
    if (auto* layer = PopupsCanvasGroup.Get())
        layer->blocksRaycasts = true;
}

Engine::Routine PopupGUIBase::HidePopUpPanelRoutine(Action callback)
{
    StartCoroutine(ScreenDim(false));
    co_yield SlidePanel(false);
    if (auto* layer = PopupsCanvasGroup.Get())
        layer->blocksRaycasts = false;
    _activePopup.reset();
    // Over: the callback may show and close the next popup.
    _hideRoutine.reset();
    if (callback)
        callback();
}

Engine::Routine PopupGUIBase::ScreenDim(bool state)
{
    Engine::GameObject* dim =
        PopupsCanvasGroup ? PopupsCanvasGroup.Get()->gameObject()->FindDeep("ScreenDim") : nullptr;
    const Engine::Ref<Engine::RawImage> image =
        dim != nullptr ? dim->GetComponent<Engine::RawImage>() : nullptr;
    if (!image)
        co_return;
    const float start = state ? 0.0f : TargetDimAlpha;
    const float target = state ? TargetDimAlpha : 0.0f;
    image->raycastTarget = state;
    float elapsed = 0.0f;
    float progress = 0.0f;
    while (progress < 1.0f)
    {
        if (!image)
            co_return;  // destroyed while dimming
        progress = DimDuration > 0.0f ? std::clamp(elapsed / DimDuration, 0.0f, 1.0f) : 1.0f;
        Engine::Color c = image->color;
        c.a = start + progress * (target - start);
        image->color = c;
        elapsed += Engine::SceneRuntime::Instance().deltaTime();
        co_yield nullptr;
    }
}

Engine::Routine PopupGUIBase::SlidePanel(bool slideIn)
{
    if (!_activePopup)
        co_return;
    auto panel = _popupPanels.find(_activePopup->panelName);
    if (panel == _popupPanels.end())
        co_return;
    const PanelPlaces places = panel->second;
    const Engine::Vector3 start = slideIn ? places.rest : places.shown;
    const Engine::Vector3 target = slideIn ? places.shown : places.rest;
    float elapsed = 0.0f;
    float progress = 0.0f;
    while (progress < 1.0f)
    {
        progress = PanelTweenDuration > 0.0f ? std::clamp(elapsed / PanelTweenDuration, 0.0f, 1.0f) : 1.0f;
        Engine::Transform* transform = places.transform.Get();
        if (transform == nullptr)
            co_return;  // the panel was destroyed while sliding
        const float k = std::clamp(TweenCurve.Evaluate(progress), 0.0f, 1.0f);
        transform->SetPosition(start + (target - start) * k);
        elapsed += Engine::SceneRuntime::Instance().deltaTime();
        co_yield nullptr;
    }
}

}  // namespace VEXO::ModelSDK
