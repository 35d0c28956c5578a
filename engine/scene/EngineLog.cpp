/*
 * Formats hook failures and hands scene-layer messages on to Debug.
 */
#include "engine/scene/EngineLog.h"

#include "engine/core/Debug.h"

namespace Engine::detail
{
void LogHookException(const char* hook, const std::string& typeName, const std::string& objectName,
                      const std::string& what)
{
    // For example, "bad index" thrown by Door's Update on Gate gives "bad index (in Door.Update of
    // 'Gate')".
    Debug::LogFormatArgs(LogType::Exception, nullptr, "{0} (in {1}.{2} of '{3}')",
                         {what, typeName, hook, objectName});
}

void LogError(const std::string& message)
{
    Debug::LogError(message);
}

void LogWarning(const std::string& message)
{
    Debug::LogWarning(message);
}
}  // namespace Engine::detail
