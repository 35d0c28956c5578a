/*
 * Collects frame-rate and memory figures while a session runs. Starting a session clears the
 * figures, creates a memory recorder and launches a coroutine that feeds the delta time of each
 * frame into the shared state until the session stops. The getters read that same state, so the
 * results of a finished session stay readable until the next start. The coroutine holds its own
 * shared pointer, because it may still be suspended when the monitor is destroyed.
 */
#include "platform/agents-framework/Services/PerformanceMonitor/PerformanceMonitor.h"

#include <unistd.h>
#include <algorithm>
#include <fstream>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace ZORVPlatform::PerformanceMonitor
{

struct PerformanceMonitor::State
{
    RecorderFactory recorderFactory;
    float _minFps = std::numeric_limits<float>::max();
    float _maxFps = 0;
    float _totalFps = 0;
    int _frameCount = 0;
    float _maxMemoryUsageMB = 0;
    // Ring buffer of the latest frame rates: _sampleIndex is the next slot to write and wraps from
    // 999 to 0, overwriting the oldest entry.
    std::vector<float> _fpsSamples = std::vector<float>(_sampleSize, 0.0f);
    int _sampleIndex = 0;
    bool _isUpdatingMetrics = false;
    std::unique_ptr<IMemoryRecorder> _systemUsedMemoryRecorder;
    std::int64_t _lastSystemUsedMemoryRecorder = 0;
    std::uint64_t generation = 0;

    // Returns the last good reading when there is no recorder or it cannot read, as after a stop.
    // The integer division drops fractions: 1572864 bytes give 1 MB.
    float CurrentMemory()
    {
        if (_systemUsedMemoryRecorder && _systemUsedMemoryRecorder->Valid())
        {
            _lastSystemUsedMemoryRecorder = _systemUsedMemoryRecorder->LastValue() / _memoryUnitMb;
        }
        return static_cast<float>(_lastSystemUsedMemoryRecorder);
    }

    void Sample(float deltaTime)
    {
        // The negated comparison rejects NaN as well; a delta of 0.02 passes and gives 50 fps.
        if (!(deltaTime > 0.0f))
        {
            return;
        }
        const float fps = 1.0f / deltaTime;
        _minFps = std::min(_minFps, fps);
        _maxFps = std::max(_maxFps, fps);
        _totalFps += fps;
        ++_frameCount;
        _maxMemoryUsageMB = std::max(_maxMemoryUsageMB, CurrentMemory());
        _fpsSamples[static_cast<std::size_t>(_sampleIndex)] = fps;
        _sampleIndex = (_sampleIndex + 1) % _sampleSize;
    }
};

namespace
{

class ResidentMemoryRecorder final : public IMemoryRecorder
{
public:
    bool Valid() const override { return Read().has_value(); }
    std::int64_t LastValue() override { return Read().value_or(0); }

private:
    // statm counts in pages, total size first and resident size second, so 25600 resident pages of
    // 4096 bytes are 104857600 bytes.
    static std::optional<std::int64_t> Read()
    {
        std::ifstream statm("/proc/self/statm");
        std::int64_t total = 0;
        std::int64_t resident = 0;
        if (!(statm >> total >> resident))
        {
            return std::nullopt;
        }
        return resident * static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
    }
};

Engine::Task<void> SamplingLoop(std::shared_ptr<PerformanceMonitor::State> state, std::uint64_t generation)
{
    // A loop started with generation 1 ends even if the flag is true again: a stop makes it 2 and
    // the next start 3.
    while (state->_isUpdatingMetrics && state->generation == generation)
    {
        state->Sample(Engine::Time::deltaTime());
        co_await Engine::Yield(Engine::PlayerLoopTiming::Update);
    }
}

}  // namespace

std::unique_ptr<IMemoryRecorder> CreateSystemUsedMemoryRecorder()
{
    return std::make_unique<ResidentMemoryRecorder>();
}

PerformanceMonitor::PerformanceMonitor(RecorderFactory recorderFactory) : _state(std::make_shared<State>())
{
    _state->recorderFactory = std::move(recorderFactory);
}

PerformanceMonitor::~PerformanceMonitor()
{
    _state->_isUpdatingMetrics = false;
    ++_state->generation;
}

float PerformanceMonitor::GetMinFps()
{
    return _state->_minFps;
}
float PerformanceMonitor::GetMaxFps()
{
    return _state->_maxFps;
}
float PerformanceMonitor::GetMaxMemoryUsageMB()
{
    return _state->_maxMemoryUsageMB;
}
float PerformanceMonitor::GetCurrentMemoryUsageMB()
{
    return _state->CurrentMemory();
}
bool PerformanceMonitor::IsRunning()
{
    return _state->_isUpdatingMetrics;
}
void PerformanceMonitor::Sample(float deltaTime)
{
    _state->Sample(deltaTime);
}

float PerformanceMonitor::GetAverageFps()
{
    return _state->_frameCount == 0 ? 0.0f : _state->_totalFps / static_cast<float>(_state->_frameCount);
}

float PerformanceMonitor::Get1PercentLowFPS()
{
    const int count = std::min(_state->_frameCount, _sampleSize);
    if (count <= 0)
    {
        return 0.0f;
    }
    // Until the buffer has filled, only its first count slots hold real samples; the zeros behind
    // them would pull the result down.
    std::vector<float> samples(_state->_fpsSamples.begin(), _state->_fpsSamples.begin() + count);
    std::sort(samples.begin(), samples.end());
    // With 1000 samples, index 9 is the tenth-lowest rate. With 5, the product truncates to 0 and
    // the index of -1 is raised to 0, the lowest rate.
    const int index = count > 10 ? 9 : std::max(0, static_cast<int>(count * 0.01) - 1);
    return samples[static_cast<std::size_t>(index)];
}

void PerformanceMonitor::StartSession()
{
    auto& s = *_state;
    if (s._isUpdatingMetrics)
    {
        return;
    }
    s._frameCount = 0;
    s._maxMemoryUsageMB = 0;
    s._maxFps = 0;
    s._totalFps = 0;
    s._minFps = std::numeric_limits<float>::max();
    s._fpsSamples.assign(_sampleSize, 0.0f);
    s._sampleIndex = 0;
    // Must be set before the loop is launched, since the loop ends once it finds the flag false.
    s._isUpdatingMetrics = true;
    s._systemUsedMemoryRecorder = s.recorderFactory ? s.recorderFactory() : nullptr;
    SamplingLoop(_state, ++s.generation).Forget();
}

void PerformanceMonitor::StopSession()
{
    _state->_isUpdatingMetrics = false;
    ++_state->generation;
    _state->_systemUsedMemoryRecorder.reset();
}

void PerformanceMonitor::Dispose()
{
    _state->_systemUsedMemoryRecorder.reset();
}

}  // namespace ZORVPlatform::PerformanceMonitor
