#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VEXO::ModelSDK::Model
{

// Render test modes to step through on a device.
class DebugData
{
public:
    enum class Pipelines : std::int32_t
    {
        oldMode = 0,
        depthPeeling = 1,
        newMode = 2,
        test1 = 3,
        test2 = 4,
        test3 = 5,
        test4 = 6,
        test5 = 7,
        test6 = 8,
    };

    struct Mode
    {
        std::string name;
        Pipelines pipeline = Pipelines::oldMode;
        int layers = 0;
        float size = 0.0f;
    };

    // Made on first use from the device's facts.
    static DebugData& Instance();
    // Forgets the instance (the next use reads the device again).
    static void ReleaseInstance();

    // The following mode, wrapping to the first.
    void Next();
    Mode GetMode() const;
    const std::vector<Mode>& Modes() const { return _modeList; }

private:
    DebugData();

    static std::unique_ptr<DebugData> ms_instance;
    std::vector<Mode> _modeList;
    int _currentMode = 0;
};

}  // namespace VEXO::ModelSDK::Model
