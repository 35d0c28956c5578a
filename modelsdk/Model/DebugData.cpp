/*
 * Keeps a list of render modes, chosen from the device's shader level and memory, and steps
 * through them in a ring.
 */
#include "modelsdk/Model/DebugData.h"

#include "engine/scene/device/Screen.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Utils/DeviceFacts.h"

namespace VEXO::ModelSDK::Model
{

std::unique_ptr<DebugData> DebugData::ms_instance;

DebugData& DebugData::Instance()
{
    if (!ms_instance)
        ms_instance.reset(new DebugData());
    return *ms_instance;
}

void DebugData::ReleaseInstance()
{
    ms_instance.reset();
}

DebugData::DebugData()
{
    const int shaderLevel = Engine::SystemInfo::graphicsShaderLevel;
    VEXOLogger::LogDebug(ModelSDKLogCategories::Rendering, "Graphics shader level: {0}", shaderLevel);
    _modeList.push_back({"old 0.5", Pipelines::oldMode, 0, 0.5f});
    if (shaderLevel >= 30 && VEXOApplication::MemorySize() >= 1025)
    {
        _modeList.push_back({"dp 2 0.5", Pipelines::depthPeeling, 2, 0.5f});
        _modeList.push_back({"dp 4 1", Pipelines::depthPeeling, 4, 1.0f});
    }
    // Starts on the last mode added: index 2 when the device gets all three, 0 when it gets only
    // the first.
    _currentMode = static_cast<int>(_modeList.size()) - 1;
}

void DebugData::Next()
{
    // The constructor adds at least one mode, so the divisor is not zero. With three modes, index
    // 2 goes to 3 % 3 = 0.
    _currentMode = (_currentMode + 1) % static_cast<int>(_modeList.size());
}

DebugData::Mode DebugData::GetMode() const
{
    return _modeList[static_cast<std::size_t>(_currentMode)];
}

}  // namespace VEXO::ModelSDK::Model
