#pragma once
// Temporary folders, a virtual clock and log capture for the cache tests.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/io/DateTime.h"
#include "modelsdk/Cache/CacheClock.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace CacheTests
{
namespace fs = std::filesystem;

class TempDir
{
public:
    TempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "zorv-cache-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path))
            if (e.is_regular_file())
                out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path path;
};

// The engine's virtual clock, for the wall clock and the steady timer of the entries.
class VirtualClock
{
public:
    VirtualClock() : _clock(Engine::Time::UseVirtualClock())
    {
        _clock.SetUtcNow(std::chrono::system_clock::time_point(std::chrono::seconds(1767268800)));  // 2026-01-01 12:00Z
    }
    ~VirtualClock() { Engine::Time::SetClockSource(nullptr); }
    void AdvanceSeconds(double s) { _clock.Advance(s); }
    std::uint64_t UnixSeconds() const
    {
        return static_cast<std::uint64_t>(Engine::DateTime::UtcNow().ToUnixTimeSeconds());
    }

private:
    Engine::VirtualClock& _clock;
};

// Captures every log message while alive.
class LogCapture
{
public:
    LogCapture()
    {
        using namespace VEXO::ModelSDK::Logging;
        memory = std::make_shared<MemoryTarget>("memory");
        LoggingConfiguration c;
        c.rules.push_back(LoggingRule{"*", LogLevel::Trace, {memory}});
        LogManager::SetConfiguration(c);
    }
    ~LogCapture() { VEXO::ModelSDK::Logging::LogManager::SetConfiguration({}); }
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> out;
        for (const auto& e : memory->Events())
            if (e.level == VEXO::ModelSDK::Logging::LogLevel::Warn)
                out.push_back(e.message);
        return out;
    }
    std::shared_ptr<VEXO::ModelSDK::Logging::MemoryTarget> memory;
};

inline std::string Bytes(std::size_t n, char fill = 'x') { return std::string(n, fill); }

inline void WriteFile(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace CacheTests
