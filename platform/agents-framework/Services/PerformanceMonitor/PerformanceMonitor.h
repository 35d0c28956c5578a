#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/agents-framework/PAC/IDisposable.h"

namespace ZORVPlatform::PerformanceMonitor
{

/// Frame-rate and memory figures of a screen visit.
class IPerformanceMonitor
{
public:
    virtual ~IPerformanceMonitor() = default;
    virtual float GetMinFps() = 0;
    virtual float GetMaxFps() = 0;
    virtual float GetAverageFps() = 0;
    virtual float Get1PercentLowFPS() = 0;
    virtual float GetMaxMemoryUsageMB() = 0;
    virtual float GetCurrentMemoryUsageMB() = 0;
    virtual void StartSession() = 0;
    virtual void StopSession() = 0;
    virtual bool IsRunning() = 0;
};

/// Reads the used system memory in bytes; a recorder that cannot read gives no value.
class IMemoryRecorder
{
public:
    virtual ~IMemoryRecorder() = default;
    virtual bool Valid() const = 0;
    /// The last reading in bytes.
    virtual std::int64_t LastValue() = 0;
};

/// The used-memory counter of this process (its resident set), read from the operating system.
std::unique_ptr<IMemoryRecorder> CreateSystemUsedMemoryRecorder();

/// Samples the frame rate and the used memory once per frame (at Update) between `StartSession`
/// and `StopSession`. A frame whose delta time is 0 or less is not sampled. Each session has its
/// own generation, so a stop followed by a start in the same frame leaves one sampling loop.
class PerformanceMonitor final : public IPerformanceMonitor, public IDisposable
{
public:
    using RecorderFactory = std::function<std::unique_ptr<IMemoryRecorder>()>;

    static constexpr int _sampleSize = 1000;
    static constexpr std::int64_t _memoryUnitMb = 1048576;

    explicit PerformanceMonitor(RecorderFactory recorderFactory = CreateSystemUsedMemoryRecorder);
    ~PerformanceMonitor() override;

    float GetMinFps() override;
    float GetMaxFps() override;
    float GetAverageFps() override;
    float Get1PercentLowFPS() override;
    float GetMaxMemoryUsageMB() override;
    float GetCurrentMemoryUsageMB() override;
    void StartSession() override;
    void StopSession() override;
    bool IsRunning() override;
    /// Releases the memory recorder.
    void Dispose() override;

    /// One sample of a frame that took `deltaTime` seconds (the sampling loop's step).
    void Sample(float deltaTime);

    struct State;

private:
    std::shared_ptr<State> _state;
};

class NoPerformanceMonitor final : public IPerformanceMonitor
{
public:
    float GetMinFps() override { return 0; }
    float GetMaxFps() override { return 0; }
    float GetAverageFps() override { return 0; }
    float Get1PercentLowFPS() override { return 0; }
    float GetMaxMemoryUsageMB() override { return 0; }
    float GetCurrentMemoryUsageMB() override { return 0; }
    void StartSession() override {}
    void StopSession() override {}
    bool IsRunning() override { return false; }
};

}  // namespace ZORVPlatform::PerformanceMonitor
