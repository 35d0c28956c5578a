/*
 * Shared fixture that gives each test a reset frame loop and a record of what the engine logs.
 * SetUp resets the loop, silences the console and subscribes a hook that appends to logs; TearDown
 * resets the loop again, then removes the hook, clears the handler and turns the console back on.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"

namespace Engine::Testing
{

struct LoggedMessage
{
    std::string message;
    LogType type;
    bool onMainThread;
};

/// A fresh frame loop on a virtual clock for every test, with the engine log captured.
class LoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlayerLoop::Reset(true);
        Debug::SetConsoleOutput(false);
        _hook = Debug::logMessageReceived.Add(
            [this](const std::string& message, const std::string&, LogType type, bool onMain)
            {
                // Messages may come from worker threads. Tests that read logs directly must join
                // their threads first, as they take no lock.
                std::lock_guard lock(_logMutex);
                logs.push_back({message, type, onMain});
            });
    }
    void TearDown() override
    {
        PlayerLoop::Reset(true);
        Debug::logMessageReceived.Remove(_hook);
        Debug::SetLogHandler(nullptr);
        Debug::SetConsoleOutput(true);
    }

    PlayerLoop& Loop() { return PlayerLoop::Instance(); }

    // Copies the matches under the lock, so the result stays valid while others go on logging.
    std::vector<LoggedMessage> LogsOfType(LogType type)
    {
        std::lock_guard lock(_logMutex);
        std::vector<LoggedMessage> out;
        for (const auto& l : logs)
        {
            if (l.type == type)
            {
                out.push_back(l);
            }
        }
        return out;
    }

    std::vector<LoggedMessage> logs;

private:
    std::mutex _logMutex;
    EventHandle _hook = 0;
};

}  // namespace Engine::Testing
