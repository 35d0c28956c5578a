/*
 * Collects a response body in a byte vector up to a cap and copies text into an upload body; a
 * refused chunk leaves its reason in _error and the bytes already held untouched.
 */
#include "engine/web/DownloadHandler.h"

#include <algorithm>

namespace Engine
{

void DownloadHandlerBuffer::ReceiveContentLength(std::uint64_t length)
{
    // A hint only: the server's claim is not trusted with a huge allocation.
    constexpr std::uint64_t kMaxReserve = 64ull * 1024 * 1024;
    if (length <= kMaxReserve && length <= _maxBytes)
    {
        _data.reserve(static_cast<size_t>(length));
    }
}

bool DownloadHandlerBuffer::ReceiveData(std::span<const std::uint8_t> chunk)
{
    // Comparing with the room left avoids a sum that could overflow, and the min keeps the
    // subtraction from wrapping. With _maxBytes 10 and 8 bytes held, 2 more fit and 3 are refused.
    if (chunk.size() > _maxBytes - std::min<std::uint64_t>(_maxBytes, _data.size()))
    {
        _error = "Response too large";
        return false;
    }
    _data.insert(_data.end(), chunk.begin(), chunk.end());
    return true;
}

bool DownloadHandlerBuffer::CompleteContent() { return true; }

std::string DownloadHandlerBuffer::text() const
{
    return std::string(reinterpret_cast<const char*>(_data.data()), _data.size());
}

void DownloadHandlerBuffer::Dispose()
{
    _data.clear();
    _data.shrink_to_fit();
}

UploadHandlerRaw UploadHandlerRaw::FromText(std::string_view body, std::string type)
{
    return UploadHandlerRaw(std::vector<std::uint8_t>(body.begin(), body.end()), std::move(type));
}

}  // namespace Engine
