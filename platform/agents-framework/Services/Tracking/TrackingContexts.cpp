/*
 * Builds the JSON data of the device, help-feature and performance payloads by writing the keys by
 * hand. Each call makes a new object from the values at that moment: device figures come from the
 * engine's system information, performance figures from the monitor. Missing input leaves keys out
 * instead of writing null.
 */
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"

#include "engine/scene/device/Screen.h"

namespace ZORVPlatform::Tracking
{

// Reports "None" when no provider has been set.
std::string DeviceContext::GraphicsTier() const
{
    return GraphicsTierProvider ? GraphicsTierProvider() : "None";
}
int DeviceContext::GraphicsMemorySize() const
{
    return Engine::SystemInfo::graphicsMemorySize;
}
std::string DeviceContext::GraphicsName() const
{
    return Engine::SystemInfo::graphicsDeviceName;
}
std::string DeviceContext::GraphicsDeviceVersion() const
{
    return Engine::SystemInfo::graphicsDeviceVersion;
}
std::string DeviceContext::GraphicsDeviceType() const
{
    return Engine::SystemInfo::graphicsDeviceType;
}
int DeviceContext::SystemMemory() const
{
    return Engine::SystemInfo::systemMemorySize;
}

TrackingDataMap DeviceContext::TrackingData()
{
    TrackingDataMap data = TrackingDataMap::object();
    data["graphics_tier"] = GraphicsTier();
    data["graphics_memory_size"] = GraphicsMemorySize();
    data["graphics_device_name"] = GraphicsName();
    data["graphics_device_version"] = GraphicsDeviceVersion();
    data["graphics_device_type"] = GraphicsDeviceType();
    data["system_memory"] = SystemMemory();
    return data;
}

TrackingDataMap HelpFeatureTrackingContext::TrackingData()
{
    TrackingDataMap data = TrackingDataMap::object();
    // An unset name and an empty one are treated alike: both give an object without the key.
    if (Name && !Name->empty())
    {
        data["name"] = *Name;
    }
    return data;
}

// Without a monitor the object stays empty. The figures remain available after the monitor's
// session has stopped, but starting a new session clears them, so read them before that.
TrackingDataMap PerformanceTrackingContext::TrackingData()
{
    TrackingDataMap data = TrackingDataMap::object();
    if (!_monitor)
    {
        return data;
    }
    // JsonFloat keeps the short 32-bit form; widened to double, 0.1f would be written as
    // 0.10000000149011612.
    data["min_fps"] = Engine::JsonFloat(_monitor->GetMinFps());
    data["max_fps"] = Engine::JsonFloat(_monitor->GetMaxFps());
    data["average_fps"] = Engine::JsonFloat(_monitor->GetAverageFps());
    data["one_percent_low_fps"] = Engine::JsonFloat(_monitor->Get1PercentLowFPS());
    data["max_memory_usage"] = Engine::JsonFloat(_monitor->GetMaxMemoryUsageMB());
    return data;
}

}  // namespace ZORVPlatform::Tracking
