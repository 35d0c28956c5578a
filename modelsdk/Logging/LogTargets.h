#pragma once
// Targets of the logging library: where the messages a rule lets through are written.
// Console and file targets write through spdlog sinks; the on-screen console target hands
// messages to a game console controller; a split-group target fans out to its children.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/sink.h>

#include "modelsdk/Logging/LogLevel.h"

namespace VEXO::ModelSDK::Logging
{
struct LogEvent
{
    LogLevel level = LogLevel::Info;
    std::string loggerName;
    std::string message;  // the final text, placeholders filled
    std::chrono::system_clock::time_point time;
};

class Target
{
public:
    explicit Target(std::string name) : name(std::move(name)) {}
    virtual ~Target() = default;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // Called from any thread; implementations are thread-safe.
    virtual void Write(const LogEvent& event) = 0;
    virtual void Flush() {}

    const std::string name;
};

// A target over one spdlog sink. The line is "<time> <LEVEL> <logger> <message>".
class SpdlogTarget : public Target
{
public:
    SpdlogTarget(std::string name, spdlog::sink_ptr sink);
    void Write(const LogEvent& event) override;
    void Flush() override;
    const spdlog::sink_ptr& Sink() const { return _sink; }

private:
    spdlog::sink_ptr _sink;
};

// Standard error, coloured when it is a terminal.
class ConsoleTarget : public SpdlogTarget
{
public:
    explicit ConsoleTarget(std::string name = "console");
};

// Appends to a file (created with its folder when missing).
class FileTarget : public SpdlogTarget
{
public:
    FileTarget(std::string name, const std::string& filePath);
};

// Keeps the last `capacity` events in memory (developer panels, tests).
class MemoryTarget : public Target
{
public:
    explicit MemoryTarget(std::string name = "memory", std::size_t capacity = 10000);
    void Write(const LogEvent& event) override;
    std::vector<LogEvent> Events() const;
    void Clear();

private:
    mutable std::mutex _mutex;
    std::vector<LogEvent> _events;
    std::size_t _capacity;
};

// The on-screen console interface: receives each message with its level, text, logger
// name and time.
class IGameConsoleController
{
public:
    virtual ~IGameConsoleController() = default;
    virtual void LogMessage(LogLevel level, const std::string& message, const std::string& loggerName,
                            std::chrono::system_clock::time_point time) = 0;
};

// Writes to the connected on-screen console; drops messages while none is connected.
class GameConsoleTarget : public Target
{
public:
    explicit GameConsoleTarget(std::string name = "gameconsole");
    // Returns the controller replaced, so that the caller lets it go outside its own locks (a
    // controller may log as it goes away).
    std::shared_ptr<IGameConsoleController> SetController(std::shared_ptr<IGameConsoleController> controller);
    std::shared_ptr<IGameConsoleController> Controller() const;
    void Write(const LogEvent& event) override;

private:
    mutable std::mutex _mutex;
    std::shared_ptr<IGameConsoleController> _controller;
};

// Fans every message out to its child targets, in order. A child that throws does not keep the
// message from the others; the first failure is passed on once every child has had it.
class SplitGroupTarget : public Target
{
public:
    SplitGroupTarget(std::string name, std::vector<std::shared_ptr<Target>> children);
    void Write(const LogEvent& event) override;
    void Flush() override;
    const std::vector<std::shared_ptr<Target>>& Children() const { return _children; }

private:
    std::vector<std::shared_ptr<Target>> _children;
};
}  // namespace VEXO::ModelSDK::Logging
