#pragma once
// Captures every model SDK log event while alive; the previous logging configuration comes back at the end.
#include <memory>
#include <string>
#include <vector>

#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Logging/LogTargets.h"

namespace ZorvTesting
{

class ModelSdkLogCapture
{
public:
    explicit ModelSdkLogCapture(VEXO::ModelSDK::Logging::LogLevel minLevel = VEXO::ModelSDK::Logging::LogLevel::Debug)
    {
        using namespace VEXO::ModelSDK::Logging;
        _previous = LogManager::Configuration();
        memory = std::make_shared<MemoryTarget>("test-memory");
        LoggingConfiguration config;
        LoggingRule rule;
        rule.loggerNamePattern = "*";
        rule.minLevel = minLevel;
        rule.targets.push_back(memory);
        config.rules.push_back(rule);
        LogManager::SetConfiguration(config);
    }
    ~ModelSdkLogCapture() { VEXO::ModelSDK::Logging::LogManager::SetConfiguration(_previous); }
    ModelSdkLogCapture(const ModelSdkLogCapture&) = delete;
    ModelSdkLogCapture& operator=(const ModelSdkLogCapture&) = delete;

    // The messages of one level, optionally of one logger only.
    std::vector<std::string> Messages(VEXO::ModelSDK::Logging::LogLevel level, const std::string& logger = "") const
    {
        std::vector<std::string> out;
        for (const auto& e : memory->Events())
        {
            if (e.level == level && (logger.empty() || e.loggerName == logger))
                out.push_back(e.message);
        }
        return out;
    }
    std::vector<std::string> Warnings() const { return Messages(VEXO::ModelSDK::Logging::LogLevel::Warn); }
    // How many messages contain the fragment.
    int Count(const std::string& fragment) const
    {
        int n = 0;
        for (const auto& e : memory->Events())
            n += e.message.find(fragment) != std::string::npos ? 1 : 0;
        return n;
    }
    void Clear() { memory->Clear(); }

    std::shared_ptr<VEXO::ModelSDK::Logging::MemoryTarget> memory;

private:
    VEXO::ModelSDK::Logging::LoggingConfiguration _previous;
};

}  // namespace ZorvTesting
