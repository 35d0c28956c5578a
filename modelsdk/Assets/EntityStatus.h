#pragma once

#include <cstdint>
#include <string>

namespace VEXO::ModelSDK
{

// Status flags of an entity. An asset holds exactly one value; a compound
// entity combines its phase bit (Init or Partial) with the others.
enum class EntityStatus : std::int32_t
{
    None = 0,
    Init = 1,
    Scheduled = 2,
    Progress = 4,
    Partial = 8,
    FailedNetwork = 16,
    FailedData = 32,
    Cancelled = 64,
    Complete = 128,
    MissingCacheData = 256,
    All = 255,
};

constexpr EntityStatus operator|(EntityStatus a, EntityStatus b)
{
    return static_cast<EntityStatus>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

constexpr EntityStatus operator&(EntityStatus a, EntityStatus b)
{
    return static_cast<EntityStatus>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}

constexpr EntityStatus operator~(EntityStatus a)
{
    return static_cast<EntityStatus>(~static_cast<std::int32_t>(a));
}

constexpr bool HasFlag(EntityStatus value, EntityStatus flag)
{
    // Bit tests look at the low eight bits only.
    return (static_cast<std::int32_t>(value) & static_cast<std::int32_t>(flag) & 0xFF) != 0;
}

// The name of a status as the system prints it: a single flag gives its name,
// a combination gives the names joined by ", " (as flag enumerations print).
std::string ToString(EntityStatus status);

// Reads a status by name (letter case ignored) or as a number; false when the
// text names no status.
bool TryParseEntityStatus(const std::string& text, EntityStatus& result);

}  // namespace VEXO::ModelSDK

namespace VEXO::ModelSDK
{
// Hook of Utils::TryParseEnum.
inline bool TryParseEnumName(const std::string& text, EntityStatus& result)
{
    return TryParseEntityStatus(text, result);
}
}  // namespace VEXO::ModelSDK
