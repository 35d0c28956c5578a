#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Engine::Brotli
{

// Default bound of decompressed output: 64 MiB.
inline constexpr size_t kDefaultMaxOutput = 64u * 1024u * 1024u;

// Decompresses a whole Brotli stream. Throws FormatException for corrupt or truncated input, for
// bytes after the end of the stream and for output that would exceed `maxOutput` bytes.
std::vector<uint8_t> Decompress(std::span<const uint8_t> compressed, size_t maxOutput = kDefaultMaxOutput);

// Compresses with the given quality (0-11).
std::vector<uint8_t> Compress(std::span<const uint8_t> data, int quality = 9);

}  // namespace Engine::Brotli
