#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Base64
{

// Standard alphabet with '=' padding.
std::string Encode(std::span<const uint8_t> data);
std::string Encode(std::string_view bytes);

// Decodes standard Base64; white space is skipped, padding is required. nullopt for invalid text.
std::optional<std::vector<uint8_t>> TryDecode(std::string_view text);
// As TryDecode; throws FormatException.
std::vector<uint8_t> Decode(std::string_view text);

}  // namespace Engine::Base64
