#pragma once

#include <string>

namespace Engine::detail
{
/// Scene-layer messages go to the engine log (hooks that throw are logged as exceptions and the
/// frame goes on).
void LogHookException(const char* hook, const std::string& typeName, const std::string& objectName,
                      const std::string& what);
void LogError(const std::string& message);
void LogWarning(const std::string& message);
/// Finishes scene loads and unloads that were asked for asynchronously (SceneManager).
void RunSceneOperations();
}  // namespace Engine::detail
