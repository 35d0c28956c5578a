#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Format.h"

namespace Engine
{

class Object;  // scene object used as a log context; the log never dereferences it

/// The engine log's message types, with their fixed numbers.
enum class LogType
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

/// Text of a log type ("Error", "Assert", "Warning", "Log", "Exception"; the number otherwise).
std::string LogTypeName(LogType type);

/// The handler behind `Debug`. The default one formats the message, writes it to stderr and raises
/// `Debug::logMessageReceived`; a replacement may forward to it (read it with `Debug::GetLogHandler`
/// before installing itself).
class ILogHandler
{
public:
    virtual ~ILogHandler() = default;
    /// `format` holds indexed placeholders filled from `args` (see `FormatIndexed`); with no args
    /// the format is the message itself.
    virtual void LogFormat(LogType logType, const Object* context, const std::string& format,
                           const std::vector<std::string>& args) = 0;
    virtual void LogException(const std::exception& exception, const Object* context) = 0;
};

namespace Debug
{

/// Raised by the default handler for every message, on the thread that logged it:
/// (message, stack trace (may be empty), type, whether it was logged on the main thread).
/// Handlers may run on any thread. The event is never destroyed, so messages logged while the
/// process exits still reach it.
extern Event<const std::string&, const std::string&, LogType, bool>& logMessageReceived;

/// The current handler (never null) and its replacement. `SetLogHandler(nullptr)` restores the
/// default handler. Safe from any thread.
std::shared_ptr<ILogHandler> GetLogHandler();
void SetLogHandler(std::shared_ptr<ILogHandler> handler);
/// The built-in handler (stderr + `logMessageReceived`).
std::shared_ptr<ILogHandler> DefaultLogHandler();

/// Whether the default handler writes to stderr (on by default; tests may silence it). The hook
/// is raised either way.
void SetConsoleOutput(bool enabled);

void Log(std::string_view message, const Object* context = nullptr);
void LogWarning(std::string_view message, const Object* context = nullptr);
void LogError(std::string_view message, const Object* context = nullptr);
void LogAssert(std::string_view message, const Object* context = nullptr);
void LogException(const std::exception& exception, const Object* context = nullptr);
/// Logs the exception held by `error` (an exception that is not a std::exception is logged as
/// "Unknown exception").
void LogException(const std::exception_ptr& error, const Object* context = nullptr);

/// Logs through the handler's `LogFormat` with placeholder arguments.
void LogFormatArgs(LogType logType, const Object* context, std::string_view format,
                   std::vector<std::string> args);

/// `LogFormat(LogType::Warning, "VIDEOPLAYER - Unhandled event: {0}", value)`. A format with no
/// arguments is not formatted.
template <class... Args>
void LogFormat(LogType logType, std::string_view format, const Args&... args)
{
    LogFormatArgs(logType, nullptr, format, ToFormatArguments(args...));
}

/// A log-type message.
template <class... Args>
void LogFormat(std::string_view format, const Args&... args)
{
    LogFormatArgs(LogType::Log, nullptr, format, ToFormatArguments(args...));
}

/// Debug lines and rays draw nothing here; they exist so callers compile unchanged.
template <class... Args>
void DrawLine(const Args&...)
{
}
template <class... Args>
void DrawRay(const Args&...)
{
}

}  // namespace Debug
}  // namespace Engine
