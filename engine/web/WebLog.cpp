/*
 * Passes the exception pointer on to the engine's debug log.
 */
#include "engine/web/WebLog.h"

#include "engine/core/Debug.h"

namespace Engine::WebLog
{

void Exception(const std::exception_ptr& error) { Debug::LogException(error); }

}  // namespace Engine::WebLog
