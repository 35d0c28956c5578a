/*
 * Delivers finished log events to their destinations: spdlog sinks, a bounded memory buffer, an
 * on-screen console or a group of other targets. The spdlog targets share one line layout, built
 * partly by the sink's pattern (the time) and partly by Write (level, logger, message). The memory
 * and console targets guard their state with their own mutex, and the console target calls its
 * controller only after letting that mutex go. A group passes each event to its children on the
 * calling thread, one after another.
 */
#include "modelsdk/Logging/LogTargets.h"

#include <exception>
#include <filesystem>

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace VEXO::ModelSDK::Logging
{
namespace
{
// Assert and Fatal share critical, but they stay distinct in the output: the pattern prints no
// spdlog level, and the name in the line comes from LevelName.
spdlog::level::level_enum ToSpdlog(LogLevel level)
{
    switch (level)
    {
        case LogLevel::Assert:
        case LogLevel::Fatal: return spdlog::level::critical;
        case LogLevel::Error: return spdlog::level::err;
        case LogLevel::Warn: return spdlog::level::warn;
        case LogLevel::Info: return spdlog::level::info;
        case LogLevel::Debug: return spdlog::level::debug;
        case LogLevel::Trace: return spdlog::level::trace;
        case LogLevel::None: break;
    }
    return spdlog::level::off;
}

// Changes the sink it is given, which must not be null. The sink's threshold is set to the lowest
// level because the rules' masks do the filtering.
spdlog::sink_ptr Prepared(spdlog::sink_ptr sink)
{
    sink->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
    sink->set_level(spdlog::level::trace);
    return sink;
}

spdlog::sink_ptr MakeFileSink(const std::string& filePath)
{
    const std::filesystem::path p(filePath);
    if (p.has_parent_path())
    {
        // A failure to create the folder is not reported here; it shows when the sink cannot open
        // the file and its constructor throws. A bare file name has no parent path and skips this
        // step.
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
    }
    return std::make_shared<spdlog::sinks::basic_file_sink_mt>(filePath, false);
}
}  // namespace

std::string_view LevelName(LogLevel level)
{
    switch (level)
    {
        case LogLevel::None: return "NONE";
        case LogLevel::Assert: return "ASSERT";
        case LogLevel::Fatal: return "FATAL";
        case LogLevel::Error: return "ERROR";
        case LogLevel::Warn: return "WARN";
        case LogLevel::Info: return "INFO";
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Trace: return "TRACE";
    }
    return "UNKNOWN";
}

SpdlogTarget::SpdlogTarget(std::string name, spdlog::sink_ptr sink)
    : Target(std::move(name)), _sink(Prepared(std::move(sink)))
{
}

void SpdlogTarget::Write(const LogEvent& event)
{
    std::string payload;
    // The 10 covers the longest level name, "UNKNOWN" with 7 characters, and the two spaces, so
    // the appends need no further allocation.
    payload.reserve(event.loggerName.size() + event.message.size() + 10);
    payload += LevelName(event.level);
    payload += ' ';
    payload += event.loggerName;
    payload += ' ';
    payload += event.message;
    // log_msg refers to the name and payload without copying them, so both must outlive the log
    // call. Passing event.time gives the same time in every target, whenever each one writes.
    spdlog::details::log_msg msg(event.time, spdlog::source_loc{}, event.loggerName, ToSpdlog(event.level),
                                 payload);
    _sink->log(msg);
}

void SpdlogTarget::Flush() { _sink->flush(); }

ConsoleTarget::ConsoleTarget(std::string name)
    : SpdlogTarget(std::move(name), std::make_shared<spdlog::sinks::stderr_color_sink_mt>())
{
}

FileTarget::FileTarget(std::string name, const std::string& filePath)
    : SpdlogTarget(std::move(name), MakeFileSink(filePath))
{
}

// A capacity of 0 becomes 1; otherwise the first Write would erase from an empty vector.
MemoryTarget::MemoryTarget(std::string name, std::size_t capacity)
    : Target(std::move(name)), _capacity(capacity == 0 ? 1 : capacity)
{
}

void MemoryTarget::Write(const LogEvent& event)
{
    std::lock_guard lock(_mutex);
    // Drops the oldest event first: with capacity 2, A and B followed by C leave B and C. Once
    // full, each write shifts the whole buffer.
    if (_events.size() >= _capacity)
        _events.erase(_events.begin());
    _events.push_back(event);
}

std::vector<LogEvent> MemoryTarget::Events() const
{
    std::lock_guard lock(_mutex);
    return _events;
}

void MemoryTarget::Clear()
{
    std::lock_guard lock(_mutex);
    _events.clear();
}

GameConsoleTarget::GameConsoleTarget(std::string name) : Target(std::move(name)) {}

std::shared_ptr<IGameConsoleController> GameConsoleTarget::SetController(
    std::shared_ptr<IGameConsoleController> controller)
{
    std::lock_guard lock(_mutex);
    // After the swap the parameter holds the old controller, which is what gets returned. Passing
    // null disconnects the console.
    _controller.swap(controller);
    return controller;
}

std::shared_ptr<IGameConsoleController> GameConsoleTarget::Controller() const
{
    std::lock_guard lock(_mutex);
    return _controller;
}

void GameConsoleTarget::Write(const LogEvent& event)
{
    // The local copy keeps the controller alive during the call even if another thread replaces
    // it, and lets the controller call back into this target without deadlock.
    auto controller = Controller();
    if (controller)
        controller->LogMessage(event.level, event.message, event.loggerName, event.time);
}

SplitGroupTarget::SplitGroupTarget(std::string name, std::vector<std::shared_ptr<Target>> children)
    : Target(std::move(name)), _children(std::move(children))
{
}

void SplitGroupTarget::Write(const LogEvent& event)
{
    // A child that fails must not cost the children after it the record.
    std::exception_ptr firstFailure;
    for (const auto& child : _children)
    {
        if (!child)
            continue;
        try
        {
            child->Write(event);
        }
        catch (...)
        {
            // Only the first exception is kept; those of later children are dropped.
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

void SplitGroupTarget::Flush()
{
    for (const auto& child : _children)
        if (child)
            child->Flush();
}
}  // namespace VEXO::ModelSDK::Logging
