#pragma once
// Keeps the screen in an allowed orientation: one list for phones, one for tablets, applied through
// the platform's orientation handler whenever the lists, the activity, the lock or the resolution
// change. One manager per experience.

#include <memory>
#include <optional>
#include <vector>

#include "designsystem/Display/DisplayUtility.h"
#include "engine/core/TaskScope.h"
#include "platform/agents-framework/PAC/DesignSystem/SafeZoneSettings.h"

namespace Mosskit
{

class OrientationManager final : public ZORVPlatform::DesignSystem::IOrientationManager
{
public:
    /// Without a tablet list tablets use the phone list. Takes the handler `DisplayUtility` holds
    /// now, follows the interface events and starts a refresh.
    explicit OrientationManager(std::vector<ScreenOrientation> phoneOrientations,
                                std::optional<std::vector<ScreenOrientation>> tabletOrientations = std::nullopt);
    ~OrientationManager() override;
    OrientationManager(const OrientationManager&) = delete;
    OrientationManager& operator=(const OrientationManager&) = delete;

    Engine::Event<ScreenOrientation>& OrientationChanged() override { return _orientationChanged; }
    void SetPhoneOrientations(std::vector<ScreenOrientation> orientations) override;
    void SetTabletOrientations(std::vector<ScreenOrientation> orientations) override;
    void SetActive(bool active) override;
    /// True from the start of a refresh until it and any refresh asked for during it have run.
    bool IsRefreshing() const override { return _isRefreshing; }
    Engine::Task<void> WaitForRefreshed() override;
    void LockOrientation() override;
    void UnlockOrientation() override;
    /// Stops following the interface events and ends a running refresh at its next wait.
    void Dispose() override;

    /// Completes at once when the screen shows `orientation` already; else asks twice at most.
    Engine::Task<void> SetOrientation(ScreenOrientation orientation);
    /// Asks the handler, waits 250 ms of frame time and checks, up to `maxRetries` requests.
    Engine::Task<void> SetOrientationWithRetry(ScreenOrientation orientation, int maxRetries);
    /// The tablet list on a tablet, else the phone list.
    const std::vector<ScreenOrientation>& GetActiveOrientations() const;

private:
    /// Starts a refresh unless inactive, locked or disposed. While one runs, `afterRunningOne`
    /// asks for another pass once it ends (new lists, activation, unlock); else the call is dropped.
    void Refresh(bool afterRunningOne = true);
    Engine::Task<void> RunRefreshes(Engine::InScope scope);
    Engine::Task<void> RefreshPass(Engine::InScope scope);
    /// A pass's `SetOrientation`: no request goes to the handler once it is locked.
    Engine::Task<void> RequestInPass(Engine::InScope scope, ScreenOrientation orientation);
    /// In the manager's scope: a handler that answers after the manager is gone resumes nothing.
    Engine::Task<void> Request(Engine::InScope scope, ScreenOrientation orientation, int maxRetries,
                               bool stopWhenLocked);
    bool CanRefresh() const;

    Engine::Event<ScreenOrientation> _orientationChanged;
    std::vector<ScreenOrientation> _phoneOrientations;
    std::vector<ScreenOrientation> _tabletOrientations;
    bool _isActive = true;
    bool _isRefreshing = false;
    // A refresh asked for while one runs: carried out when it ends.
    bool _pendingRefresh = false;
    bool _disposed = false;
    std::shared_ptr<IOrientationHandler> _orientationHandler;
    /// Shared with the interface-event handlers: false once disposed (or destroyed).
    std::shared_ptr<bool> _listening = std::make_shared<bool>(true);
    Engine::EventHandle _resolutionHandle = 0;
    Engine::EventHandle _orientationHandle = 0;
    Engine::TaskScope _scope;
};

}  // namespace Mosskit
