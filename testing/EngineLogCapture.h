#pragma once
// Records the engine log (Debug::logMessageReceived) while alive, from any thread.
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Debug.h"

namespace ZorvTesting
{

class EngineLogCapture
{
public:
    // quietConsole: the console output is off while the capture lives.
    explicit EngineLogCapture(bool quietConsole = true) : _quietConsole(quietConsole)
    {
        if (_quietConsole)
            Engine::Debug::SetConsoleOutput(false);
        _hook = Engine::Debug::logMessageReceived.Add(
            [this](const std::string& message, const std::string&, Engine::LogType type, bool)
            {
                std::lock_guard lock(_mutex);
                _entries.push_back({message, type});
            });
    }
    ~EngineLogCapture()
    {
        Engine::Debug::logMessageReceived.Remove(_hook);
        if (_quietConsole)
            Engine::Debug::SetConsoleOutput(true);
    }
    EngineLogCapture(const EngineLogCapture&) = delete;
    EngineLogCapture& operator=(const EngineLogCapture&) = delete;

    // The messages of one type, in the order they were logged.
    std::vector<std::string> Messages(Engine::LogType type) const
    {
        std::lock_guard lock(_mutex);
        std::vector<std::string> out;
        for (const auto& e : _entries)
        {
            if (e.type == type)
                out.push_back(e.message);
        }
        return out;
    }

private:
    struct Entry
    {
        std::string message;
        Engine::LogType type;
    };
    bool _quietConsole;
    Engine::EventHandle _hook = 0;
    mutable std::mutex _mutex;
    std::vector<Entry> _entries;
};

}  // namespace ZorvTesting
