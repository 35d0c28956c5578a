#include "engine/web/WebLog.h"

#include <cstdio>
#include <string>

namespace Engine::WebLog
{

void Exception(const std::exception& error) { std::fprintf(stderr, "[web] exception: %s\n", error.what()); }

void Warning(std::string_view message)
{
    std::fprintf(stderr, "[web] warning: %s\n", std::string(message).c_str());
}

}  // namespace Engine::WebLog
