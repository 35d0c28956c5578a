#pragma once
// Levels of the logging library under VEXOLogger. The levels are bit flags; a rule with
// a minimum level L lets through L and every more severe level: the mask L | (L - 1).
#include <cstdint>
#include <string_view>

namespace VEXO::ModelSDK::Logging
{
enum class LogLevel : std::uint32_t
{
    None = 0,
    Assert = 1,
    Fatal = 2,
    Error = 4,
    Warn = 8,
    Info = 16,
    Debug = 32,
    Trace = 64,
};

// Every level, Assert to Trace.
inline constexpr std::uint32_t AllLevelsMask = 127;

// The levels a rule with minimum level `minLevel` passes. None passes nothing.
constexpr std::uint32_t LevelMask(LogLevel minLevel)
{
    const auto l = static_cast<std::uint32_t>(minLevel);
    return l == 0 ? 0u : ((l | (l - 1)) & AllLevelsMask);
}

constexpr bool Passes(std::uint32_t mask, LogLevel level)
{
    return (mask & static_cast<std::uint32_t>(level)) != 0;
}

// Upper-case name of a level ("ASSERT", "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "TRACE").
std::string_view LevelName(LogLevel level);
}  // namespace VEXO::ModelSDK::Logging
