#pragma once
// The instruction library's one logging hook. The system's logger subscribes to it; the
// library itself does not depend on the logger. Messages sent while no callback is
// subscribed go nowhere.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VEXO::QUIBLib
{
class Log
{
public:
    enum class Severity : int32_t
    {
        Info = 0,
        Debug = 1,
        Warning = 2,
        Fatal = 3,
    };
    using LoggingDelegate = std::function<void(Severity severity, const std::string& message)>;

    // The subscribed callbacks, called in the order they subscribed. A plain static
    // value without locking: subscribe once, when the logger is created.
    static std::vector<LoggingDelegate> Delegate;

    static void Info(const std::string& message) { LogMessage(Severity::Info, message); }
    static void Debug(const std::string& message) { LogMessage(Severity::Debug, message); }
    static void Warning(const std::string& message) { LogMessage(Severity::Warning, message); }
    static void Fatal(const std::string& message) { LogMessage(Severity::Fatal, message); }

    static void LogMessage(Severity severity, const std::string& message);
};
}  // namespace VEXO::QUIBLib
