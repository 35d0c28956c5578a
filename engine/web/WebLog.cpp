#include "engine/web/WebLog.h"

#include "engine/core/Debug.h"

namespace Engine::WebLog
{

void Exception(const std::exception& error) { Debug::LogException(error); }

void Warning(std::string_view message) { Debug::LogWarning(message); }

}  // namespace Engine::WebLog
