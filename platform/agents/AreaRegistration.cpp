#include "platform/agents/AreaRegistration.h"

#include <mutex>

namespace ZORVPlatform
{

namespace Agents::StepVisualizer
{
void RegisterStepVisualizer();
}

void RegisterPlatformAgents()
{
    static std::once_flag once;
    std::call_once(once, [] { Agents::StepVisualizer::RegisterStepVisualizer(); });
}

}  // namespace ZORVPlatform
