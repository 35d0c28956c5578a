#include "engine/scene/EngineLog.h"

#include <cstdio>

namespace Engine::detail
{
void LogHookException(const char* hook, const std::string& typeName, const std::string& objectName,
                      const std::string& what)
{
    std::fprintf(stderr, "%s in %s.%s on '%s'\n", what.c_str(), typeName.c_str(), hook, objectName.c_str());
}

void LogError(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
}

void LogWarning(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
}
}  // namespace Engine::detail
