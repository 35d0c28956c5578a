/*
 * Turns the screen to an orientation from the active list and, when the list holds several, lets
 * it rotate among them. The list setters, activation, unlocking and resolution changes lead to
 * `Refresh`, which runs one task at a time; a request that must not be lost while it runs sets a
 * flag for another pass. Each pass works on its own copy of the list and sends its turns through
 * `Request`, which asks the handler, pauses and checks. Refreshes and pauses live in one task
 * scope, so `Dispose` ends them together.
 */
#include "designsystem/Orientation/OrientationManager.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/Debug.h"

namespace Mosskit
{

namespace
{
bool Contains(const std::vector<ScreenOrientation>& list, ScreenOrientation o)
{
    return std::find(list.begin(), list.end(), o) != list.end();
}

// The same axis turned by 180 degrees. Values without an opposite, such as `AutoRotation`, give
// `Unknown`, which `RefreshPass` takes as no mirror.
ScreenOrientation Mirror(ScreenOrientation o)
{
    switch (o)
    {
        case ScreenOrientation::Portrait:
            return ScreenOrientation::PortraitUpsideDown;
        case ScreenOrientation::PortraitUpsideDown:
            return ScreenOrientation::Portrait;
        case ScreenOrientation::LandscapeLeft:
            return ScreenOrientation::LandscapeRight;
        case ScreenOrientation::LandscapeRight:
            return ScreenOrientation::LandscapeLeft;
        default:
            return ScreenOrientation::Unknown;
    }
}

constexpr int RetryPauseMilliseconds = 250;
}  // namespace

// The tablet list falls back to the member `_phoneOrientations`, as the parameter has been moved
// from by then; this relies on the phone list being declared before the tablet list.
OrientationManager::OrientationManager(std::vector<ScreenOrientation> phoneOrientations,
                                       std::optional<std::vector<ScreenOrientation>> tabletOrientations)
    : _phoneOrientations(std::move(phoneOrientations)),
      _tabletOrientations(tabletOrientations ? std::move(*tabletOrientations) : _phoneOrientations),
      _orientationHandler(DisplayUtility::GetOrientationHandler())
{
    // A resolution change during a refresh is most often the turn that refresh asked for: dropped.
    // The handlers test the flag first: an earlier listener of the same change may dispose or
    // destroy this manager, whose handlers still run in that invoke.
    _resolutionHandle = InterfaceEvents::ResolutionChanged.Add(
        [this, listening = _listening](const Resolution&)
        {
            if (*listening)
                Refresh(/*afterRunningOne=*/false);
        });
    _orientationHandle = InterfaceEvents::OrientationChanged.Add(
        [this, listening = _listening](ScreenOrientation o)
        {
            if (*listening)
                _orientationChanged.Invoke(o);
        });
    Refresh();
}

OrientationManager::~OrientationManager() { Dispose(); }

void OrientationManager::Dispose()
{
    if (_disposed)
        return;
    // The shared flag goes down before the handlers are removed, so one still due in a running
    // invoke returns before it touches `this`.
    _disposed = true;
    *_listening = false;
    InterfaceEvents::ResolutionChanged.Remove(_resolutionHandle);
    InterfaceEvents::OrientationChanged.Remove(_orientationHandle);
    _scope.Dispose();
}

void OrientationManager::SetPhoneOrientations(std::vector<ScreenOrientation> orientations)
{
    _phoneOrientations = std::move(orientations);
    Refresh();
}

void OrientationManager::SetTabletOrientations(std::vector<ScreenOrientation> orientations)
{
    _tabletOrientations = std::move(orientations);
    Refresh();
}

void OrientationManager::SetActive(bool active)
{
    _isActive = active;
    // Refreshes are refused while inactive, so activation catches up on list or resolution changes
    // made meanwhile.
    if (active)
        Refresh();
}

Engine::Task<void> OrientationManager::WaitForRefreshed()
{
    // The flag stays set between queued passes, so this waits for the last of them. The scope's
    // token ties the wait to the manager's life.
    return Engine::Tasks::WaitUntil([this] { return !_isRefreshing; }, _scope.Token());
}

void OrientationManager::LockOrientation()
{
    if (!_orientationHandler->GetIsLocked())
        _orientationHandler->LockOrientation();
}

void OrientationManager::UnlockOrientation()
{
    if (!_orientationHandler->GetIsLocked())
        return;
    _orientationHandler->UnlockOrientation();
    Refresh();
}

const std::vector<ScreenOrientation>& OrientationManager::GetActiveOrientations() const
{
    // Returns a reference to a member that the setters overwrite, so code that waits in between
    // needs a copy, as `RefreshPass` takes.
    return DisplayUtility::IsTablet() ? _tabletOrientations : _phoneOrientations;
}

bool OrientationManager::CanRefresh() const
{
    return !_disposed && _isActive && !_orientationHandler->GetIsLocked();
}

void OrientationManager::Refresh(bool afterRunningOne)
{
    if (!CanRefresh())
        return;
    if (_isRefreshing)
    {
        // Several requests during one pass merge into a single further pass. The `||` keeps an
        // earlier request when a resolution change arrives with false.
        _pendingRefresh = _pendingRefresh || afterRunningOne;
        return;
    }
    _isRefreshing = true;
    _scope.Start([this](Engine::InScope scope) { return RunRefreshes(scope); });
}

Engine::Task<void> OrientationManager::RunRefreshes(Engine::InScope scope)
{
    // Every way out clears the flag: a pass that fails ends the refresh (reported as an unobserved
    // failure) without blocking later ones or WaitForRefreshed.
    std::exception_ptr failure;
    do
    {
        // Cleared before the pass, not after, so that a request arriving during it survives to the
        // loop condition.
        _pendingRefresh = false;
        try
        {
            auto pass = RefreshPass(scope);
            co_await pass;
        }
        catch (...)
        {
            failure = std::current_exception();
        }
    } while (!failure && _pendingRefresh && CanRefresh());
    _isRefreshing = false;
    _pendingRefresh = false;
    if (failure)
        std::rethrow_exception(failure);
}

Engine::Task<void> OrientationManager::RefreshPass(Engine::InScope scope)
{
    // A lock taken while the pass runs stops it before its next request to the handler: the pass
    // must not turn the screen or re-enable rotation once the orientation is fixed.
    const std::vector<ScreenOrientation> list = GetActiveOrientations();
    if (list.empty())
    {
        Engine::Debug::LogError("No orientations given to manager, aborting");
        co_return;
    }
    if (list.size() == 1)
    {
        auto single = RequestInPass(scope, list.front());
        co_await single;
        co_return;
    }
    const ScreenOrientation current = _orientationHandler->GetCurrentOrientation();
    if (!Contains(list, current))
    {
        const ScreenOrientation mirror = Mirror(current);
        // Prefers a half turn on the same axis to the list's first entry: with {Portrait,
        // LandscapeLeft} and the screen at LandscapeRight, it asks for LandscapeLeft, not
        // Portrait.
        if (mirror != ScreenOrientation::Unknown && Contains(list, mirror))
        {
            auto mirrored = RequestInPass(scope, mirror);
            co_await mirrored;
            co_return;
        }
        auto first = RequestInPass(scope, list.front());
        co_await first;
    }
    // The request above may have waited, so the lock is read again before the rotation modes
    // change.
    if (_orientationHandler->GetIsLocked())
        co_return;
    // The permitted directions are passed on before auto rotation is requested, and their task is
    // not awaited.
    _orientationHandler
        ->SetAutoRotationModes(Contains(list, ScreenOrientation::Portrait),
                               Contains(list, ScreenOrientation::PortraitUpsideDown),
                               Contains(list, ScreenOrientation::LandscapeLeft),
                               Contains(list, ScreenOrientation::LandscapeRight))
        .Forget();
    auto rotate = RequestInPass(scope, ScreenOrientation::AutoRotation);
    co_await rotate;
}

Engine::Task<void> OrientationManager::SetOrientation(ScreenOrientation orientation)
{
    if (_orientationHandler->GetCurrentOrientation() == orientation)
        co_return;
    // Direct calls pass false, so unlike a refresh they reach the handler even while the
    // orientation is locked.
    auto request = Request(_scope, orientation, 2, /*stopWhenLocked=*/false);
    co_await request;
}

Engine::Task<void> OrientationManager::SetOrientationWithRetry(ScreenOrientation orientation, int maxRetries)
{
    auto request = Request(_scope, orientation, maxRetries, /*stopWhenLocked=*/false);
    co_await request;
}

Engine::Task<void> OrientationManager::RequestInPass(Engine::InScope scope, ScreenOrientation orientation)
{
    if (_orientationHandler->GetCurrentOrientation() == orientation)
        co_return;
    auto request = Request(scope, orientation, 2, /*stopWhenLocked=*/true);
    co_await request;
}

Engine::Task<void> OrientationManager::Request(Engine::InScope scope, ScreenOrientation orientation,
                                               int maxRetries, bool stopWhenLocked)
{
    // `maxRetries` counts all requests, the first included: 2 means at most two requests and two
    // 250 ms pauses, and 0 sends none. Running out of tries ends normally, without an error.
    for (int retries = 0; retries < maxRetries; ++retries)
    {
        if (_orientationHandler->GetCurrentOrientation() == orientation)
            co_return;
        // Tested on each round, so a lock taken during the pause prevents the second request.
        if (stopWhenLocked && _orientationHandler->GetIsLocked())
            co_return;
        auto request = _orientationHandler->SetOrientation(orientation);
        co_await request;
        auto pause = Engine::Tasks::Delay(RetryPauseMilliseconds, scope);
        co_await pause;
        if (_orientationHandler->GetCurrentOrientation() == orientation)
            co_return;
    }
}

}  // namespace Mosskit
