/*
 * Gives a view its default behaviour on its scene object: input is switched through the raycaster,
 * visibility is read from a show/hide animator if there is one, and refresh-rate calls go to the
 * view's own refreshable. A sort order is remembered first and reaches the canvas once that is
 * active and enabled, with `OnEnable` and `Update` as the points of retry. The managers arrive
 * through setters after construction, and `Destroy`, `OnDestroy` and the destructor each leave
 * them.
 */
#include "platform/agents-framework/PAC/Presentation.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/RectTransform.h"
#include "platform/agents-framework/PAC/DesignSystem/SafeZoneSettings.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"
#include "platform/agents-framework/PAC/ShowHide/ShowHideAnimator.h"
#include "platform/agents-framework/PAC/Sorting/IUISortingManager.h"
#include "platform/agents-framework/PAC/Sorting/UISortingManager.h"

namespace ZORVPlatform::PAC
{

Presentation::Presentation() = default;

// Only the bases are copied. Fields missing from this list take their default initialisers, so a
// new field is not carried into copies unless it is added here.
Presentation::Presentation(const Presentation& other)
    : IDebugRequestHandler(other), IRefreshable(other), IPresentation(other), IUIPresentationSortOrder(other),
      Engine::Component(other)
{
}

// A view whose object never became active gets no OnDestroy: it leaves its managers here, so the
// draw order tells no number to a freed view.
Presentation::~Presentation()
{
    LeaveManagers();
}

void Presentation::EnableInput()
{
    if (Engine::Component* raycaster = GetRaycaster())
    {
        raycaster->SetEnabled(true);
    }
}

void Presentation::DisableInput()
{
    if (Engine::Component* raycaster = GetRaycaster())
    {
        raycaster->SetEnabled(false);
    }
}

// Nothing is animated in the base, so the callback runs before this returns. The test is needed
// because calling an empty `std::function` throws.
void Presentation::Show(Callback onComplete)
{
    if (onComplete)
    {
        onComplete();
    }
}

void Presentation::Hide(Callback onComplete)
{
    if (onComplete)
    {
        onComplete();
    }
}

bool Presentation::IsShowing()
{
    // While no animator is found, each call looks again, so one added later is picked up.
    if (!_showHideAnimator)
    {
        _showHideAnimator = Engine::Ref<ShowHideAnimator>(GetComponent<ShowHideAnimator>());
    }
    if (ShowHideAnimator* animator = _showHideAnimator.Get())
    {
        return animator->IsShowing();
    }
    // Without an animator the active state decides, so a view under an inactive parent does not
    // count as showing.
    return gameObject() != nullptr && gameObject()->activeInHierarchy();
}

bool Presentation::IsHidden()
{
    if (!_showHideAnimator)
    {
        _showHideAnimator = Engine::Ref<ShowHideAnimator>(GetComponent<ShowHideAnimator>());
    }
    if (ShowHideAnimator* animator = _showHideAnimator.Get())
    {
        return animator->IsHidden();
    }
    return gameObject() == nullptr || !gameObject()->activeInHierarchy();
}

// Can run more than once for one view, and the sorting manager pointer is kept afterwards, so both
// removals must accept a view that has already left.
void Presentation::LeaveManagers()
{
    if (_sortingManager != nullptr)
    {
        _sortingManager->Remove(this);
    }
    _refreshable.RemoveRefreshable();
}

void Presentation::Destroy()
{
    LeaveManagers();
    if (gameObject() != nullptr && Engine::IsAlive(gameObject()))
    {
        Engine::Destroy(gameObject());
    }
}

void Presentation::OnDestroy()
{
    LeaveManagers();
    InternalOnDestroy();
}

Engine::RectTransform* Presentation::GetRectTransform()
{
    return rectTransform();
}

void Presentation::SetSafeZoneSettings(std::shared_ptr<DesignSystem::SafeZoneSettings> safeZoneSettings)
{
    // A view without a safe-zone component ignores the settings.
    if (auto* safeZones = GetComponent<DesignSystem::ISafeZonesFromSettings>())
    {
        safeZones->SetSettingsObject(std::move(safeZoneSettings));
        safeZones->Refresh();
    }
}

DebugResponsePtr Presentation::HandleDebugRequest(DebugRequest& request)
{
    return OnHandleDebugRequest(request);
}

void Presentation::SetHighRefreshRateManager(std::shared_ptr<HighRefreshRateManager> highRefreshRateManager)
{
    _refreshable.SetHighRefreshRateManager(highRefreshRateManager);
    if (highRefreshRateManager != nullptr)
    {
        // The manager receives a raw pointer to a member of this view, which is why
        // `LeaveManagers` has to run before the view is freed.
        highRefreshRateManager->AddRefreshable(&_refreshable);
    }
}

std::shared_ptr<HighRefreshRateManager> Presentation::GetHighRefreshRateManager()
{
    return _refreshable.GetHighRefreshRateManager();
}

void Presentation::BeginHighRefreshRate(HighRefreshRateType contentType, std::string_view debugInfo)
{
    _refreshable.BeginHighRefreshRate(contentType, debugInfo);
}

void Presentation::EndHighRefreshRate(HighRefreshRateType contentType, std::string_view debugInfo)
{
    _refreshable.EndHighRefreshRate(contentType, debugInfo);
}

void Presentation::TriggerHighRefreshRate(HighRefreshRateType contentType)
{
    _refreshable.TriggerHighRefreshRate(contentType);
}

bool Presentation::DidHighRefreshRateJustChange(HighRefreshRateType contentType)
{
    return _refreshable.DidHighRefreshRateJustChange(contentType);
}

void Presentation::CleanHighRefreshRateDirtyFlag(HighRefreshRateType contentType)
{
    _refreshable.CleanHighRefreshRateDirtyFlag(contentType);
}

HighRefreshRateType Presentation::GetHighRefreshRateType()
{
    return _refreshable.GetHighRefreshRateType();
}

Engine::Canvas* Presentation::GetCanvas()
{
    if (!_canvas)
    {
        try
        {
            _canvas = Engine::Ref<Engine::Canvas>(gameObject() != nullptr ? GetComponent<Engine::Canvas>() : nullptr);
        }
        catch (const std::exception&)
        {
            // A lookup that throws counts as having no canvas, so `SetSortOrder` keeps its number
            // pending instead of failing.
            _canvas.Reset();
        }
    }
    return _canvas.Get();
}

Engine::Component* Presentation::GetRaycaster()
{
    if (!_raycasterLookedUp && gameObject() != nullptr)
    {
        // Set even if nothing is found: a view without a raycaster is searched once, and one added
        // later goes unnoticed. Before there is a scene object the flag stays clear, so an early
        // call does not use up the lookup.
        _raycasterLookedUp = true;
        _raycaster = Engine::Ref<Engine::Component>(GetComponent<Engine::BaseRaycaster>());
    }
    return _raycaster.Get();
}

// With `SetSortOrder(7)` on an inactive view, `GetSortOrder` returns 7 at once, while the canvas
// gets it from a later `OnEnable` or `Update`. Order 0 means no override, so the canvas then sorts
// with its parent.
void Presentation::SetSortOrder(int sortOrder)
{
    _sortOrder = sortOrder;
    Engine::Canvas* canvas = GetCanvas();
    if (canvas != nullptr && canvas->gameObject()->activeInHierarchy() && canvas->enabled())
    {
        canvas->overrideSorting = sortOrder != 0;
        canvas->sortingOrder = sortOrder;
        return;
    }
    _setSortOrder = true;
}

// Lasts until the remembered order is applied again, which the next `OnEnable` does.
void Presentation::DisableSortOrder()
{
    if (Engine::Canvas* canvas = GetCanvas())
    {
        canvas->overrideSorting = false;
        canvas->sortingOrder = 0;
    }
    // The canvas no longer shows the number: the next change of the draw order tells it again.
    if (auto* manager = dynamic_cast<UISortingManager*>(_sortingManager.get()))
    {
        manager->MarkToldApart(this);
    }
}

void Presentation::SetLocalizationService(std::shared_ptr<Localization::ILocalizationService> localizationService)
{
    _localizationService = std::move(localizationService);
    // Runs for a null service too, so overrides must allow for having none.
    UpdateLocalizations();
}

void Presentation::Start()
{
    // Remembered before the first `Update`, which would otherwise see a change from `Unknown` and
    // lay the view out twice.
    _lastOrientation = Engine::Screen::orientation();
    UpdateLayout();
}

void Presentation::Update()
{
    const Engine::ScreenOrientation orientation = Engine::Screen::orientation();
    if (orientation != _lastOrientation)
    {
        _lastOrientation = orientation;
        UpdateLayout();
    }
    if (_setSortOrder)
    {
        // Cleared before the call, because `SetSortOrder` sets it again while the canvas is not
        // ready. Clearing it afterwards would lose the request.
        _setSortOrder = false;
        SetSortOrder(_sortOrder);
    }
}

void Presentation::OnEnable()
{
    SetSortOrder(_sortOrder);
}

}  // namespace ZORVPlatform::PAC
