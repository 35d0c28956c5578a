#pragma once

#include <map>
#include <memory>

#include "platform/agents-framework/PAC/Refresh/IRefreshable.h"

namespace Engine
{
class GameObject;
}

namespace ZORVPlatform
{

/// Counts open high-frame-rate requests per content type and keeps a change mark for 2D and 3D
/// content. A change mark stays set until `CleanHighRefreshRateDirtyFlag` clears it (the manager
/// does so when it has seen it), so no request can erase a mark another one set.
class Refreshable : public IRefreshable
{
public:
    Refreshable();
    ~Refreshable() override;
    /// A copy counts the same requests but belongs to no manager.
    Refreshable(const Refreshable& other);
    Refreshable& operator=(const Refreshable&) = delete;

    void SetHighRefreshRateManager(std::shared_ptr<HighRefreshRateManager> highRefreshRateManager) override;
    std::shared_ptr<HighRefreshRateManager> GetHighRefreshRateManager() override;
    /// Leaves the remembered manager (which stays remembered).
    void RemoveRefreshable();
    void BeginHighRefreshRate(HighRefreshRateType contentType, std::string_view debugInfo = {}) override;
    void EndHighRefreshRate(HighRefreshRateType contentType, std::string_view debugInfo = {}) override;
    void TriggerHighRefreshRate(HighRefreshRateType contentType) override;
    bool DidHighRefreshRateJustChange(HighRefreshRateType contentType) override;
    void CleanHighRefreshRateDirtyFlag(HighRefreshRateType contentType) override;
    HighRefreshRateType GetHighRefreshRateType() override;

    /// Diagnostic, once a frame: warns when a request stayed open for 10 seconds of frame time.
    void CheckHighRefreshRateCounter(const Engine::GameObject* gameObject);
    /// Open requests of one content type (0 when it has none).
    int OpenRequests(HighRefreshRateType contentType) const;

    static constexpr float LongRequestSeconds = 10.0f;

private:
    std::map<HighRefreshRateType, int> _hrrClipCounter;
    HighRefreshRateType _highRefreshRateType = HighRefreshRateType::None;
    std::weak_ptr<HighRefreshRateManager> _highRefreshRateManager;
    bool _highRefreshRateDirty = false;
    bool _highRefreshRateDirty3d = false;
    float _timeout_hrrClipCounter = 0.0f;
};

}  // namespace ZORVPlatform
