#pragma once

// Where the web layer reports failures of callbacks it runs (handlers, completion callbacks).

#include <exception>
#include <string_view>

namespace Engine::WebLog
{

void Exception(const std::exception& error);
void Warning(std::string_view message);

}  // namespace Engine::WebLog
