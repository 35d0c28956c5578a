#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Logging/LogTargets.h"

namespace BundlesTest
{

using namespace VEXO::ModelSDK;

// Records every log line of the model SDK logger.
class LogCapture
{
public:
    LogCapture()
    {
        _previous = Logging::LogManager::Configuration();
        _memory = std::make_shared<Logging::MemoryTarget>("bundles-test-memory");
        Logging::LoggingConfiguration config;
        Logging::LoggingRule rule;
        rule.loggerNamePattern = "*";
        rule.minLevel = Logging::LogLevel::Debug;
        rule.targets.push_back(_memory);
        config.rules.push_back(rule);
        Logging::LogManager::SetConfiguration(config);
    }
    ~LogCapture() { Logging::LogManager::SetConfiguration(_previous); }

    std::vector<std::string> Messages(Logging::LogLevel level, const std::string& logger = "") const
    {
        std::vector<std::string> out;
        for (const auto& e : _memory->Events())
            if (e.level == level && (logger.empty() || e.loggerName == logger))
                out.push_back(e.message);
        return out;
    }
    int Count(const std::string& fragment) const
    {
        int n = 0;
        for (const auto& e : _memory->Events())
            n += e.message.find(fragment) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    Logging::LoggingConfiguration _previous;
    std::shared_ptr<Logging::MemoryTarget> _memory;
};

// Counts content errors.
class RecordingChecker : public IContentChecker
{
public:
    void RecordError(ContentErrorType type, const std::string& message) override
    {
        errors.emplace_back(type, message);
    }
    std::vector<std::pair<ContentErrorType, std::string>> errors;
};

class RecordingTracking : public ITracking
{
public:
    void RecordMissingAssetError(const std::string& typeName, const AssetArgs&) override { missing.push_back(typeName); }
    void RecordWrongAssetError(const std::string& typeName, const AssetArgs&) override { wrong.push_back(typeName); }
    std::vector<std::string> missing, wrong;
};

}  // namespace BundlesTest
