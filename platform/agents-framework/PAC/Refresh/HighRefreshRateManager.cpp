/*
 * Keeps a list of objects that can ask for a high frame rate and turns it into one answer per
 * content type. Each query asks the listed objects for their open flags; NeedsHighRefreshRate also
 * reads and clears change marks, so asking twice can give two answers, while the GetAll queries
 * clear nothing. Dispose is final: later adds and removals return early and queries walk an empty
 * list. The two static functions use no registry state and turn a screen setting into a frame rate
 * for the loop.
 */
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/PlayerLoop.h"
#include "engine/scene/device/Screen.h"
#include "platform/agents-framework/PAC/IPresentation.h"

namespace ZORVPlatform
{

void HighRefreshRateManager::AddRefreshable(IRefreshable* refreshable)
{
    if (_disposed)
    {
        return;
    }
    _refreshables.push_back(Entry{refreshable, nullptr});
}

void HighRefreshRateManager::AddPresentation(PAC::IPresentation* presentation)
{
    if (_disposed)
    {
        return;
    }
    // One object fills both pointers, so they are null together or set together; the presentation
    // queries rely on this when they test one and call through the other.
    _refreshables.push_back(Entry{presentation, presentation});
}

void HighRefreshRateManager::RemoveFirst(IRefreshable* refreshable)
{
    if (_disposed)
    {
        return;
    }
    // Matches on the IRefreshable pointer for both kinds of entry and drops one entry per call, so
    // an object registered twice needs two removals.
    auto it = std::find_if(_refreshables.begin(), _refreshables.end(),
                           [&](const Entry& e) { return e.refreshable == refreshable; });
    if (it != _refreshables.end())
    {
        _refreshables.erase(it);
    }
}

void HighRefreshRateManager::RemoveRefreshable(IRefreshable* refreshable)
{
    RemoveFirst(refreshable);
}

void HighRefreshRateManager::RemovePresentation(PAC::IPresentation* presentation)
{
    RemoveFirst(presentation);
}

bool HighRefreshRateManager::NeedsHighRefreshRate(HighRefreshRateType contentType)
{
    bool result = false;
    // Index walk: the entries are non-owning and no query changes the list.
    for (std::size_t i = 0; i < _refreshables.size(); ++i)
    {
        IRefreshable* r = _refreshables[i].refreshable;
        if (r == nullptr)
        {
            continue;
        }
        // A request that has ended still counts here once: its flag is gone but its mark is set,
        // and cleaning the mark lets the next query say false. The loop does not stop at the first
        // hit, since a mark left on a later entry would make a following call true again.
        if (HasFlags(r->GetHighRefreshRateType(), contentType) || r->DidHighRefreshRateJustChange(contentType))
        {
            r->CleanHighRefreshRateDirtyFlag(contentType);
            result = true;
        }
    }
    return result;
}

std::vector<IRefreshable*> HighRefreshRateManager::GetAllHighRefreshRateRefreshables() const
{
    std::vector<IRefreshable*> result;
    for (const Entry& e : _refreshables)
    {
        if (e.refreshable != nullptr && e.refreshable->GetHighRefreshRateType() != HighRefreshRateType::None)
        {
            result.push_back(e.refreshable);
        }
    }
    return result;
}

std::vector<IRefreshable*> HighRefreshRateManager::GetAllHighRefreshRateRefreshables(HighRefreshRateType contentType) const
{
    std::vector<IRefreshable*> result;
    for (const Entry& e : _refreshables)
    {
        if (e.refreshable != nullptr && HasFlags(e.refreshable->GetHighRefreshRateType(), contentType))
        {
            result.push_back(e.refreshable);
        }
    }
    return result;
}

std::vector<PAC::IPresentation*> HighRefreshRateManager::GetAllHighRefreshRatePresentations() const
{
    std::vector<PAC::IPresentation*> result;
    for (const Entry& e : _refreshables)
    {
        if (e.presentation != nullptr && e.refreshable->GetHighRefreshRateType() != HighRefreshRateType::None)
        {
            result.push_back(e.presentation);
        }
    }
    return result;
}

std::vector<PAC::IPresentation*> HighRefreshRateManager::GetAllHighRefreshRatePresentations(
    HighRefreshRateType contentType) const
{
    std::vector<PAC::IPresentation*> result;
    for (const Entry& e : _refreshables)
    {
        if (e.presentation != nullptr && HasFlags(e.refreshable->GetHighRefreshRateType(), contentType))
        {
            result.push_back(e.presentation);
        }
    }
    return result;
}

void HighRefreshRateManager::Dispose()
{
    _refreshables.clear();
    _refreshables.shrink_to_fit();
    _disposed = true;
}

int HighRefreshRateManager::TargetFrameRate(ScreenRefreshRate rate, float displayRefreshRate)
{
    // Capped before it is rounded: a rate past the range of int (a device profile may give one)
    // would round to no rate at all. Below 1 Hz, or not a number, the base stays 60.
    const int base =
        displayRefreshRate >= 1.0f ? static_cast<int>(std::lround(std::min(displayRefreshRate, 60.0f))) : 60;
    // A 120 Hz display is capped to 60, which gives 60, 30 or 20; a 50 Hz one gives 50, 25 or 16,
    // with the remainder dropped.
    switch (rate)
    {
    case ScreenRefreshRate::Half:
        return base / 2;
    case ScreenRefreshRate::Third:
        return base / 3;
    case ScreenRefreshRate::Full:
    default:
        return base;
    }
}

void HighRefreshRateManager::ApplyScreenRefreshRate(ScreenRefreshRate rate)
{
    auto& loop = Engine::PlayerLoop::Instance();
    loop.vSyncCount = 0;
    loop.targetFrameRate = TargetFrameRate(rate, Engine::Screen::refreshRate());
}

}  // namespace ZORVPlatform
