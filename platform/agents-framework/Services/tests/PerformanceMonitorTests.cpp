#include <gtest/gtest.h>

#include <limits>

#include "ServicesTestSupport.h"
#include "engine/core/PlayerLoop.h"
#include "platform/agents-framework/Services/PerformanceMonitor/PerformanceMonitor.h"

using namespace ZORVPlatform::PerformanceMonitor;

namespace
{

class FakeRecorder final : public IMemoryRecorder
{
public:
    explicit FakeRecorder(std::shared_ptr<std::int64_t> bytes, std::shared_ptr<bool> valid)
        : _bytes(std::move(bytes)), _valid(std::move(valid))
    {
    }
    bool Valid() const override { return *_valid; }
    std::int64_t LastValue() override { return *_bytes; }

private:
    std::shared_ptr<std::int64_t> _bytes;
    std::shared_ptr<bool> _valid;
};

class PerformanceMonitorTest : public ServicesTest::ServicesFixture
{
protected:
    std::shared_ptr<std::int64_t> bytes = std::make_shared<std::int64_t>(0);
    std::shared_ptr<bool> valid = std::make_shared<bool>(true);
    PerformanceMonitor monitor{[this] { return std::make_unique<FakeRecorder>(bytes, valid); }};
    Engine::PlayerLoop& loop = Engine::PlayerLoop::Instance();
};

TEST_F(PerformanceMonitorTest, BeforeAnySession)
{
    EXPECT_EQ(monitor.GetMinFps(), std::numeric_limits<float>::max());
    EXPECT_EQ(monitor.GetMaxFps(), 0);
    EXPECT_EQ(monitor.GetAverageFps(), 0);
    EXPECT_EQ(monitor.Get1PercentLowFPS(), 0);
    EXPECT_FALSE(monitor.IsRunning());
}

TEST_F(PerformanceMonitorTest, FiveFramesOfTheFrameLoop)
{
    monitor.StartSession();
    *bytes = 300 * 1048576LL + 5;
    for (float fps : {30.0f, 60.0f, 20.0f, 40.0f, 50.0f})
    {
        loop.Tick(1.0f / fps);
    }
    monitor.StopSession();
    loop.RunFrames(3, 0.5f);  // stopped: no more samples
    EXPECT_NEAR(monitor.GetMinFps(), 20, 1e-3);
    EXPECT_NEAR(monitor.GetMaxFps(), 60, 1e-3);
    EXPECT_NEAR(monitor.GetAverageFps(), 40, 1e-3);
    EXPECT_NEAR(monitor.Get1PercentLowFPS(), 20, 1e-3);
    EXPECT_EQ(monitor.GetMaxMemoryUsageMB(), 300);
}

TEST_F(PerformanceMonitorTest, StopThenStartInOneFrameLeavesOneLoopAndZeroDeltaIsSkipped)
{
    monitor.StartSession();
    loop.Tick(0.1f);
    monitor.StopSession();
    monitor.StartSession();  // from zero again; the first sample is taken at once (last delta 0.1 s)
    EXPECT_NEAR(monitor.GetMaxFps(), 10, 1e-3);
    loop.Tick(0.05f);
    loop.Tick(0.0f);  // a zero delta is not a sample (and gives no infinite rate)
    loop.Tick(0.05f);
    // One loop: samples 10, 20, 20. Two loops would have added each frame twice.
    EXPECT_NEAR(monitor.GetAverageFps(), 50.0f / 3.0f, 1e-3);
    EXPECT_NEAR(monitor.GetMaxFps(), 20, 1e-3);
    monitor.StartSession();  // running: nothing changes
    EXPECT_NEAR(monitor.GetMinFps(), 10, 1e-3);
    monitor.StopSession();
}

TEST_F(PerformanceMonitorTest, RingKeepsTheLatestThousand)
{
    // 200 slow frames first, then 1000 frames at rates 1000..1999: the slow ones are overwritten.
    for (int i = 0; i < 200; ++i)
    {
        monitor.Sample(1.0f / 10.0f);
    }
    for (int i = 0; i < 1000; ++i)
    {
        monitor.Sample(1.0f / static_cast<float>(1000 + i));
    }
    EXPECT_NEAR(monitor.Get1PercentLowFPS(), 1009, 0.5);
    EXPECT_NEAR(monitor.GetMinFps(), 10, 1e-3);
}

TEST_F(PerformanceMonitorTest, InvalidRecorderKeepsTheLastReading)
{
    monitor.StartSession();
    *bytes = 100 * 1048576LL;
    loop.Tick(0.1f);
    *valid = false;
    *bytes = 900 * 1048576LL;
    loop.Tick(0.1f);
    EXPECT_EQ(monitor.GetCurrentMemoryUsageMB(), 100);
    EXPECT_EQ(monitor.GetMaxMemoryUsageMB(), 100);
    monitor.StopSession();
    NoPerformanceMonitor none;
    none.StartSession();
    EXPECT_FALSE(none.IsRunning());
    EXPECT_EQ(none.GetMinFps(), 0);
}

}  // namespace
