#pragma once

#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/ui/Canvas.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"
#include "platform/agents-framework/PAC/Refresh/Refreshable.h"

namespace ZORVPlatform::Localization
{
class ILocalizationService;
}

namespace ZORVPlatform::PAC
{

class ShowHideAnimator;

/// Base of every view: a component on the root scene object of the view's UI, made from a
/// template by the presentation factory, which places it in the draw order and hands it the
/// sorting manager, the refresh-rate manager and the localization service.
///
/// Engine steps: `Start` (layout for the current orientation), `Update` (re-layout when the
/// orientation changed, a pending sort order), `OnEnable` (the remembered sort order again) and
/// `OnDestroy` (leave the managers, then `InternalOnDestroy`). Overrides call the base step.
///
/// Register every concrete view and its template in the area's Register function
/// (`Engine::TypeRegistry::Register<View, Base>("Ns.View")`): the presentation factory finds
/// templates by the registered full name.
class Presentation : public Engine::Component, public virtual IPresentation, public virtual IUIPresentationSortOrder
{
public:
    Presentation();
    /// A copy starts with fresh state: no managers, no cached components, no requests.
    Presentation(const Presentation& other);
    ~Presentation() override;

    // IPresentation
    void EnableInput() final;
    void DisableInput() final;
    void Show(Callback onComplete) override;
    void ShowImmediate() override {}
    void Hide(Callback onComplete) override;
    void HideImmediate() override {}
    bool IsShowing() override;
    bool IsHidden() override;
    /// Leaves the sorting and refresh-rate managers, then asks the engine to destroy the view's
    /// scene object (at the end of the frame).
    void Destroy() override;
    Engine::RectTransform* GetRectTransform() override;
    void SetSafeZoneSettings(std::shared_ptr<DesignSystem::SafeZoneSettings> safeZoneSettings) override;

    // IDebugRequestHandler
    DebugResponsePtr HandleDebugRequest(DebugRequest& request) final;

    // IRefreshable: the view's own `Refreshable`.
    void SetHighRefreshRateManager(std::shared_ptr<HighRefreshRateManager> highRefreshRateManager) final;
    std::shared_ptr<HighRefreshRateManager> GetHighRefreshRateManager() final;
    void BeginHighRefreshRate(HighRefreshRateType contentType, std::string_view debugInfo = {}) final;
    void EndHighRefreshRate(HighRefreshRateType contentType, std::string_view debugInfo = {}) final;
    void TriggerHighRefreshRate(HighRefreshRateType contentType) final;
    bool DidHighRefreshRateJustChange(HighRefreshRateType contentType) final;
    void CleanHighRefreshRateDirtyFlag(HighRefreshRateType contentType) final;
    HighRefreshRateType GetHighRefreshRateType() final;
    Refreshable& GetRefreshable() { return _refreshable; }

    // IUIPresentationSortOrder
    void SetSortOrder(int sortOrder) final;
    int GetSortOrder() final { return _sortOrder; }
    std::shared_ptr<IUISortingManager> GetSortingManager() final { return _sortingManager; }
    void SetSortingManager(std::shared_ptr<IUISortingManager> sortOrderManager) { _sortingManager = std::move(sortOrderManager); }
    /// Turns the canvas's sort override off at order 0; the remembered order stays.
    void DisableSortOrder();

    void SetLocalizationService(std::shared_ptr<Localization::ILocalizationService> localizationService);

    /// A requested sort order still waits for a ready canvas.
    bool HasPendingSortOrder() const { return _setSortOrder; }

protected:
    std::shared_ptr<Localization::ILocalizationService> GetLocalizationService() const { return _localizationService; }

    /// Lay the view out for the current screen orientation.
    virtual void UpdateLayout() {}
    /// Refresh the view's texts.
    virtual void UpdateLocalizations() {}
    /// Runs when the view's scene object is destroyed, after the view left its managers.
    virtual void InternalOnDestroy() {}
    /// The view's own answers to debug requests; null in the base.
    virtual DebugResponsePtr OnHandleDebugRequest(DebugRequest& /*request*/) { return nullptr; }

    /// The canvas on the view's scene object (looked up again when the remembered one is gone).
    Engine::Canvas* GetCanvas();
    /// The raycaster that feeds touches to the canvas (looked up once).
    Engine::Component* GetRaycaster();

    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void LeaveManagers();

    Engine::Ref<Engine::Canvas> _canvas;
    int _sortOrder = 0;
    bool _setSortOrder = false;
    std::shared_ptr<IUISortingManager> _sortingManager;
    Engine::Ref<Engine::Component> _raycaster;
    bool _raycasterLookedUp = false;
    std::shared_ptr<Localization::ILocalizationService> _localizationService;
    Engine::ScreenOrientation _lastOrientation = Engine::ScreenOrientation::Unknown;
    Engine::Ref<ShowHideAnimator> _showHideAnimator;
    Refreshable _refreshable;
};

}  // namespace ZORVPlatform::PAC
