#pragma once
// The logging library under VEXOLogger: named loggers, rules with a minimum level and
// targets, a configuration that can be changed, reloaded, and applied to loggers already
// handed out. Thread-safe: loggers can be used from any thread while the configuration
// changes.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modelsdk/Logging/IndexedFormat.h"
#include "modelsdk/Logging/LogLevel.h"
#include "modelsdk/Logging/LogTargets.h"

namespace VEXO::ModelSDK::Logging
{
// A rule sends the messages of the loggers whose name matches `loggerNamePattern` ("*"
// for all, "Prefix.*" for a prefix, or an exact name) and whose level is `minLevel` or
// more severe to its targets.
struct LoggingRule
{
    std::string loggerNamePattern = "*";
    LogLevel minLevel = LogLevel::Debug;
    std::vector<std::shared_ptr<Target>> targets;

    bool Matches(std::string_view loggerName) const;
    std::uint32_t Mask() const { return LevelMask(minLevel); }
};

struct LoggingConfiguration
{
    std::vector<LoggingRule> rules;
};

class LogManager;

// One named logger. Cheap to copy around as a shared pointer; its routing is replaced
// as a whole when the configuration changes, and a call that logs meanwhile writes to the
// routes it took.
class Logger
{
public:
    explicit Logger(std::string name);

    const std::string& Name() const { return _name; }
    bool IsEnabled(LogLevel level) const { return Passes(_mask.load(std::memory_order_relaxed), level); }

    // Logs `format` with indexed placeholders filled from `args`. With no arguments the text
    // is written as it is: braces in it are not placeholders.
    void Log(LogLevel level, std::string_view format, const std::vector<std::string>& args) const;

    template <class... Args>
    void LogFormat(LogLevel level, std::string_view format, const Args&... args) const
    {
        if (!IsEnabled(level))
            return;
        Log(level, format, ToLogArguments(args...));
    }

private:
    friend class LogManager;
    struct Route
    {
        std::uint32_t mask;
        std::shared_ptr<Target> target;
    };
    using Routes = std::vector<Route>;

    // Returns the routes replaced, so that the caller lets them go outside its locks: a target
    // may log as it goes away.
    std::shared_ptr<const Routes> Apply(const LoggingConfiguration& configuration);

    std::string _name;
    std::atomic<std::uint32_t> _mask{0};
    // Under a mutex rather than std::atomic<std::shared_ptr>: libstdc++ 12's atomic load releases
    // its lock with a relaxed store, so a load racing a store is not ordered against it.
    mutable std::mutex _routesMutex;
    std::shared_ptr<const Routes> _routes;
};

class LogManager
{
public:
    // The built-in configuration: every logger at Debug and above to standard error and to
    // the on-screen console target (which drops messages until a console is connected).
    static LoggingConfiguration DefaultConfiguration();

    // The logger of a name, created on first use and kept.
    static std::shared_ptr<Logger> GetLogger(const std::string& name);

    // A copy of the configuration in force.
    static LoggingConfiguration Configuration();
    // Replaces the configuration and reconfigures every logger handed out.
    static void SetConfiguration(LoggingConfiguration configuration);
    // Changes the configuration in place under the library's lock, then reconfigures.
    static void ModifyConfiguration(const std::function<void(LoggingConfiguration&)>& change);
    // Applies the configuration in force to every logger handed out.
    static void ReconfigExistingLoggers();

    // Where Reload takes its configuration from; the default source is DefaultConfiguration.
    static void SetConfigurationSource(std::function<LoggingConfiguration()> source);
    // Rebuilds the configuration from its source and reconfigures every logger.
    static void Reload();

    static void Flush();

private:
    struct State;
    static State& Get();
};
}  // namespace VEXO::ModelSDK::Logging
