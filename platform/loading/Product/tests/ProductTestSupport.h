/*
 * Supplies the helpers shared by the product tests: sample files read as text, document assets
 * that look already downloaded, a log recorder and a set of device facts. LogCapture and
 * DeviceScope change process-wide state in their constructors and restore saved values in their
 * destructors, so they are meant to be local objects that live as long as the checks that need
 * them.
 */
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/device/Screen.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Logging/LogTargets.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace ProductTest
{
using namespace VEXO::ModelSDK;

// ZORV_SOURCE_DIR has to be defined by the build as a string literal.
inline std::string SampleDir()
{
    return std::string(ZORV_SOURCE_DIR) + "/samples/content";
}

// Binary mode keeps line endings as they are in the file. A file that cannot be opened gives an
// empty string, so a wrong path shows up later as a failed search or parse.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::shared_ptr<Assets::XmlAsset> XmlOf(std::string text)
{
    auto asset = std::make_shared<Assets::XmlAsset>();
    asset->XmlText = std::move(text);
    // Stands in for a finished download; the parsed-data accessors give nothing for a document
    // whose status is a failure.
    asset->EntityStatus = EntityStatus::Complete;
    return asset;
}

// The address matters to tests that look for it in the log; others can take the default.
inline std::shared_ptr<Assets::JsonAsset> JsonOf(std::string text, std::string url = "file:///doc.json")
{
    auto asset = std::make_shared<Assets::JsonAsset>();
    asset->JsonText = std::move(text);
    asset->OriginalURL = std::move(url);
    asset->EntityStatus = EntityStatus::Complete;
    return asset;
}

// Every log line, at every level, while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // The active configuration has to be read before SetConfiguration replaces it below,
        // because the destructor puts this copy back.
        _previous = Logging::LogManager::Configuration();
        _memory = std::make_shared<Logging::MemoryTarget>("product-test-memory");
        Logging::LoggingConfiguration config;
        Logging::LoggingRule rule;
        rule.loggerNamePattern = "*";
        rule.minLevel = Logging::LogLevel::Debug;
        rule.targets.push_back(_memory);
        config.rules.push_back(rule);
        Logging::LogManager::SetConfiguration(config);
        VEXOLogger::SetLoggingLevel(Logging::LogLevel::Debug);
    }
    ~LogCapture() { Logging::LogManager::SetConfiguration(_previous); }

    std::vector<Logging::LogEvent> Events() const { return _memory->Events(); }
    std::string All() const
    {
        std::string out;
        for (const auto& e : _memory->Events())
            out += e.loggerName + ": " + e.message + "\n";
        return out;
    }

private:
    Logging::LoggingConfiguration _previous;
    std::shared_ptr<Logging::MemoryTarget> _memory;
};

// Device facts of a capable device; restored afterwards.
class DeviceScope
{
public:
    // The initialisers save the current values before the body overwrites them. Nested scopes
    // unwind correctly, since the inner one is destroyed first.
    DeviceScope()
        : _memory(Engine::SystemInfo::systemMemorySize), _depth(Engine::SystemInfo::supportsDepthTextures),
          _targets(Engine::SystemInfo::supportedRenderTargetCount), _shader(Engine::SystemInfo::graphicsShaderLevel)
    {
        Engine::SystemInfo::supportsDepthTextures = true;
        Engine::SystemInfo::supportedRenderTargetCount = 8;
        Engine::SystemInfo::graphicsShaderLevel = 50;
        Engine::SystemInfo::systemMemorySize = 8192;
    }
    ~DeviceScope()
    {
        Engine::SystemInfo::systemMemorySize = _memory;
        Engine::SystemInfo::supportsDepthTextures = _depth;
        Engine::SystemInfo::supportedRenderTargetCount = _targets;
        Engine::SystemInfo::graphicsShaderLevel = _shader;
    }

private:
    int _memory;
    bool _depth;
    int _targets;
    int _shader;
};

}  // namespace ProductTest
