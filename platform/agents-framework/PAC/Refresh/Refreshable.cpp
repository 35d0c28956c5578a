/*
 * Tracks how many high-frame-rate requests an object has open and reports changes to a manager
 * through marks. Begin and End move a counter, which decides when the type's flag is dropped; both
 * also set marks that stay until the manager's query cleans them. The manager is held weakly, so
 * this object does not keep it alive, and the object leaves it on destruction. Begin and End must
 * be paired with the same content type value, because each value has its own counter.
 */
#include "platform/agents-framework/PAC/Refresh/Refreshable.h"

#include <algorithm>
#include <string>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"

namespace ZORVPlatform
{

namespace
{
constexpr const char* GenericCategory = "ZORVPlatform.Generic";
}

Refreshable::Refreshable()
{
    _hrrClipCounter[HighRefreshRateType::TwoDimensional] = 0;
    _hrrClipCounter[HighRefreshRateType::ThreeDimensional] = 0;
}

Refreshable::Refreshable(const Refreshable& other)
    : IRefreshable(other),
      _hrrClipCounter(other._hrrClipCounter),
      _highRefreshRateType(other._highRefreshRateType),
      _highRefreshRateDirty(other._highRefreshRateDirty),
      _highRefreshRateDirty3d(other._highRefreshRateDirty3d),
      _timeout_hrrClipCounter(other._timeout_hrrClipCounter)
{
}

Refreshable::~Refreshable()
{
    RemoveRefreshable();
}

void Refreshable::SetHighRefreshRateManager(std::shared_ptr<HighRefreshRateManager> highRefreshRateManager)
{
    // The old manager has to be left before the pointer to it is overwritten. The new one is only
    // remembered here; its list gains no entry from this call.
    RemoveRefreshable();
    _highRefreshRateManager = highRefreshRateManager;
}

std::shared_ptr<HighRefreshRateManager> Refreshable::GetHighRefreshRateManager()
{
    return _highRefreshRateManager.lock();
}

void Refreshable::RemoveRefreshable()
{
    if (auto manager = _highRefreshRateManager.lock())
    {
        manager->RemoveRefreshable(this);
    }
}

void Refreshable::BeginHighRefreshRate(HighRefreshRateType contentType, std::string_view /*debugInfo*/)
{
    ++_hrrClipCounter[contentType];
    _highRefreshRateType = _highRefreshRateType | contentType;
    // Set for 3D requests too, so a 3D Begin raises both marks and a 2D one raises this mark
    // alone.
    _highRefreshRateDirty = true;
    // ORed in: a 2D request must not erase the mark of a 3D change the manager has not seen yet.
    _highRefreshRateDirty3d = _highRefreshRateDirty3d || contentType == HighRefreshRateType::ThreeDimensional;
}

void Refreshable::EndHighRefreshRate(HighRefreshRateType contentType, std::string_view /*debugInfo*/)
{
    int& counter = _hrrClipCounter[contentType];
    // After two Begins, one End leaves 1 and the flag stays; the second gives 0 and clears it. A
    // surplus End stays at 0, so the next Begin counts as 1.
    counter = std::max(0, counter - 1);
    if (counter == 0)
    {
        _highRefreshRateType = _highRefreshRateType & ~contentType;
    }
    _highRefreshRateDirty = true;
    _highRefreshRateDirty3d = _highRefreshRateDirty3d || contentType == HighRefreshRateType::ThreeDimensional;
}

// Sets marks without opening a request: counters and flags stay as they are, so the effect lasts
// until the marks are cleaned.
void Refreshable::TriggerHighRefreshRate(HighRefreshRateType contentType)
{
    if (HasBit(contentType, 2))
    {
        _highRefreshRateDirty = true;
    }
    if (HasBit(contentType, 4))
    {
        _highRefreshRateDirty3d = true;
    }
}

bool Refreshable::DidHighRefreshRateJustChange(HighRefreshRateType contentType)
{
    // The order of the tests decides combined types: All accepts either mark, while 2D and 3D
    // together (6) are answered by the 3D mark alone.
    if (contentType == HighRefreshRateType::All)
    {
        return _highRefreshRateDirty || _highRefreshRateDirty3d;
    }
    if (HasBit(contentType, 4))
    {
        return _highRefreshRateDirty3d;
    }
    if (HasBit(contentType, 2))
    {
        return _highRefreshRateDirty;
    }
    return false;
}

void Refreshable::CleanHighRefreshRateDirtyFlag(HighRefreshRateType contentType)
{
    if (HasBit(contentType, 2))
    {
        _highRefreshRateDirty = false;
    }
    if (HasBit(contentType, 4))
    {
        _highRefreshRateDirty3d = false;
    }
}

HighRefreshRateType Refreshable::GetHighRefreshRateType()
{
    return _highRefreshRateType;
}

int Refreshable::OpenRequests(HighRefreshRateType contentType) const
{
    auto it = _hrrClipCounter.find(contentType);
    return it == _hrrClipCounter.end() ? 0 : it->second;
}

void Refreshable::CheckHighRefreshRateCounter(const Engine::GameObject* gameObject)
{
    const int open3d = OpenRequests(HighRefreshRateType::ThreeDimensional);
    const int open2d = OpenRequests(HighRefreshRateType::TwoDimensional);
    if (open3d <= 0 && open2d <= 0)
    {
        _timeout_hrrClipCounter = LongRequestSeconds;
        return;
    }
    const float before = _timeout_hrrClipCounter;
    _timeout_hrrClipCounter -= Engine::Time::deltaTime();
    // True only on the frame that crosses zero, such as 0.02 left and a frame of 0.03 seconds. The
    // refill below starts another 10 seconds, so a request left open warns again.
    if (!(before > 0.0f && _timeout_hrrClipCounter <= 0.0f))
    {
        return;
    }
    _timeout_hrrClipCounter = LongRequestSeconds;
    const std::string name = gameObject != nullptr ? gameObject->name : std::string();
    if (open3d > 0)
    {
        VEXO::ModelSDK::VEXOLogger::LogWarning(
            GenericCategory, "HighRefreshRateType.ThreeDimensional is still active after 10 seconds in " + name);
    }
    if (open2d > 0)
    {
        VEXO::ModelSDK::VEXOLogger::LogWarning(
            GenericCategory, "HighRefreshRateType.TwoDimensional is still active after 10 seconds in " + name);
    }
}

}  // namespace ZORVPlatform
