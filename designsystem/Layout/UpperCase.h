#pragma once

#include <string>
#include <string_view>

namespace Mosskit
{

/// The text in capitals, culture-independent (UTF-8).
std::string UpperCase(std::string_view text);

}  // namespace Mosskit
