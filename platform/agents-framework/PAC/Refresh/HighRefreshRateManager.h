#pragma once

#include <memory>
#include <vector>

#include "platform/agents-framework/PAC/Refresh/IRefreshable.h"

namespace ZORVPlatform
{
namespace PAC
{
class IPresentation;
}

/// The registry of one experience's refreshables: answers per content type whether any of them
/// wants a high frame rate or has just changed, and clears the change marks it has seen. Entries
/// are non-owning; a refreshable leaves the registry before it goes (views do so when they are
/// destroyed, `Refreshable` in its destructor). Make it with `std::make_shared`.
class HighRefreshRateManager : public std::enable_shared_from_this<HighRefreshRateManager>
{
public:
    HighRefreshRateManager() = default;
    HighRefreshRateManager(const HighRefreshRateManager&) = delete;
    HighRefreshRateManager& operator=(const HighRefreshRateManager&) = delete;

    /// Appends one entry (an item may be registered more than once). Ignored after `Dispose`.
    void AddRefreshable(IRefreshable* refreshable);
    void AddPresentation(PAC::IPresentation* presentation);
    /// Removes the first equal entry; nothing after `Dispose`.
    void RemoveRefreshable(IRefreshable* refreshable);
    void RemovePresentation(PAC::IPresentation* presentation);

    /// True when some entry has every flag of `contentType` open or has just changed for it; the
    /// change marks of every such entry are cleared. Walks the whole registry once.
    bool NeedsHighRefreshRate(HighRefreshRateType contentType);

    std::vector<IRefreshable*> GetAllHighRefreshRateRefreshables() const;
    std::vector<IRefreshable*> GetAllHighRefreshRateRefreshables(HighRefreshRateType contentType) const;
    std::vector<PAC::IPresentation*> GetAllHighRefreshRatePresentations() const;
    std::vector<PAC::IPresentation*> GetAllHighRefreshRatePresentations(HighRefreshRateType contentType) const;

    void Dispose();
    bool IsDisposed() const { return _disposed; }
    std::size_t Count() const { return _refreshables.size(); }

    /// The frame rate of a `ScreenRefreshRate`: the display's rate capped at 60 (60 when it reports
    /// less than 1), divided by 1, 2 or 3 (whole-number division).
    static int TargetFrameRate(ScreenRefreshRate rate, float displayRefreshRate);
    /// Sets the frame loop's target frame rate for `rate` from the screen's refresh rate, with
    /// vertical synchronisation off.
    static void ApplyScreenRefreshRate(ScreenRefreshRate rate);

private:
    struct Entry
    {
        IRefreshable* refreshable = nullptr;
        PAC::IPresentation* presentation = nullptr;  // set for entries added as presentations
    };
    void RemoveFirst(IRefreshable* refreshable);

    std::vector<Entry> _refreshables;
    bool _disposed = false;
};

}  // namespace ZORVPlatform
