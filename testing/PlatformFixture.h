#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/io/Application.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/systems/SceneSystems.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Logging/LogTargets.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace ZorvTesting
{

/// A fresh data root (so a fresh preferences file), a reset frame loop on a virtual clock, and
/// capture of both the system logger and the engine log.
class PlatformFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        root = std::filesystem::temp_directory_path() /
               ("zorv-platform-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        Engine::Application::SetRootFolder(root);
        Engine::PlayerPrefs::Close();
        Engine::PlayerLoop::Reset(true);

        memory = std::make_shared<VEXO::ModelSDK::Logging::MemoryTarget>("memory");
        VEXO::ModelSDK::Logging::LoggingConfiguration c;
        c.rules.push_back(
            VEXO::ModelSDK::Logging::LoggingRule{"*", VEXO::ModelSDK::Logging::LogLevel::Trace, {memory}});
        VEXO::ModelSDK::Logging::LogManager::SetConfiguration(c);
        VEXO::ModelSDK::Logging::LogManager::SetConfigurationSource(nullptr);
        VEXO::ModelSDK::VEXOLogger::ReleaseInstance();

        _engineLogHandle = Engine::Debug::logMessageReceived.Add(
            [this](const std::string& message, const std::string&, Engine::LogType type, bool)
            {
                std::lock_guard lock(_engineLogMutex);
                engineLog.push_back({type, message});
            });
    }

    void TearDown() override
    {
        Engine::Debug::logMessageReceived.Remove(_engineLogHandle);
        Engine::PlayerLoop::Reset(true);
        Engine::PlayerPrefs::Close();
        VEXO::ModelSDK::VEXOLogger::ReleaseInstance();
        VEXO::ModelSDK::Logging::LogManager::SetConfigurationSource(nullptr);
        VEXO::ModelSDK::Logging::LogManager::SetConfiguration(
            VEXO::ModelSDK::Logging::LoggingConfiguration{});
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    /// A quiet engine console, the scene systems and an empty "Host" scene loaded, for tests that
    /// build an experience root or run a manager.
    void LoadHostScene()
    {
        Engine::Debug::SetConsoleOutput(false);
        Engine::InstallSceneSystems();
        Engine::SceneManager::RegisterScene("Host", [](Engine::Scene&) {});
        Engine::SceneManager::LoadScene("Host");
    }

    /// Messages of the system logger whose text contains `part`.
    std::vector<VEXO::ModelSDK::Logging::LogEvent> LoggedContaining(const std::string& part) const
    {
        std::vector<VEXO::ModelSDK::Logging::LogEvent> out;
        for (const auto& e : memory->Events())
        {
            if (e.message.find(part) != std::string::npos)
            {
                out.push_back(e);
            }
        }
        return out;
    }

    struct EngineLogLine
    {
        Engine::LogType type;
        std::string message;
    };
    std::vector<EngineLogLine> EngineLog()
    {
        std::lock_guard lock(_engineLogMutex);
        return engineLog;
    }

    std::filesystem::path root;
    std::shared_ptr<VEXO::ModelSDK::Logging::MemoryTarget> memory;
    std::vector<EngineLogLine> engineLog;

private:
    std::mutex _engineLogMutex;
    Engine::EventHandle _engineLogHandle = 0;
};

}  // namespace ZorvTesting
