#pragma once

// Where the web layer reports failures of code it calls (handlers, completion callbacks): the engine
// log, as exceptions.

#include <exception>

namespace Engine::WebLog
{

void Exception(const std::exception_ptr& error);

}  // namespace Engine::WebLog
