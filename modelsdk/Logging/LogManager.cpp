/*
 * Routes messages from named loggers to targets according to a shared list of rules. One
 * process-wide State holds the configuration and the loggers by name; a configuration change makes
 * each of those loggers rebuild its own flat list of routes, so a logging call needs only its
 * logger's mask and routes, not the library's lock. Locks are taken in one order: State::mutex,
 * then a logger's _routesMutex. Logger::Log holds neither while it writes to targets.
 */
#include "modelsdk/Logging/LogManager.h"

#include <utility>

namespace VEXO::ModelSDK::Logging
{
bool LoggingRule::Matches(std::string_view loggerName) const
{
    // The pattern "Net.*" leaves the prefix "Net.", so it matches "Net.Http" but not "Net". A name
    // shorter than the prefix compares unequal, since substr stops at its end.
    const std::string_view p = loggerNamePattern;
    if (p == "*")
        return true;
    if (p.size() >= 1 && p.back() == '*')
    {
        const std::string_view prefix = p.substr(0, p.size() - 1);
        return loggerName.substr(0, prefix.size()) == prefix;
    }
    return loggerName == p;
}

Logger::Logger(std::string name) : _name(std::move(name)), _routes(std::make_shared<const Routes>()) {}

std::shared_ptr<const Logger::Routes> Logger::Apply(const LoggingConfiguration& configuration)
{
    auto routes = std::make_shared<Routes>();
    std::uint32_t mask = 0;
    for (const auto& rule : configuration.rules)
    {
        if (!rule.Matches(_name))
            continue;
        const std::uint32_t ruleMask = rule.Mask();
        if (ruleMask == 0)
            continue;
        for (const auto& target : rule.targets)
        {
            if (!target)
                continue;
            // A target named by two matching rules gets two routes and so the message twice. The
            // logger's mask is the union of its routes: Warn (8 | 7 = 15) and Debug (32 | 31 = 63)
            // give 63.
            routes->push_back(Route{ruleMask, target});
            mask |= ruleMask;
        }
    }
    std::shared_ptr<const Routes> replaced = std::move(routes);
    {
        const std::lock_guard lock(_routesMutex);
        _routes.swap(replaced);
    }
    // A call between the swap and this store may pair the old mask with the new routes; Log tests
    // each route's own mask as well, so no target gets a level its rule excludes.
    _mask.store(mask, std::memory_order_relaxed);
    return replaced;
}

void Logger::Log(LogLevel level, std::string_view format, const std::vector<std::string>& args) const
{
    if (!IsEnabled(level))
        return;
    std::shared_ptr<const Routes> routes;
    {
        // Only the pointer is copied under the lock. The copy keeps the targets alive during the
        // writes, and a target may log through this same logger without blocking.
        const std::lock_guard lock(_routesMutex);
        routes = _routes;
    }
    LogEvent event;
    event.level = level;
    event.loggerName = _name;
    event.message = args.empty() ? std::string(format) : FormatIndexed(format, args);
    event.time = std::chrono::system_clock::now();
    for (const auto& route : *routes)
    {
        if (!Passes(route.mask, level))
            continue;
        try
        {
            route.target->Write(event);
        }
        catch (...)
        {
            // A failing target (full disk, a console that throws) must not break the caller.
        }
    }
}

struct LogManager::State
{
    std::mutex mutex;
    LoggingConfiguration configuration = DefaultConfiguration();
    std::function<LoggingConfiguration()> source;
    std::unordered_map<std::string, std::shared_ptr<Logger>> loggers;

    // What a change of configuration replaced: kept by the caller until the library's lock is
    // released, since a target or console that goes away may log, and logging may need that lock.
    struct Replaced
    {
        LoggingConfiguration configuration;
        std::vector<std::shared_ptr<const Logger::Routes>> routes;
    };

    void ApplyAllLocked(Replaced& replaced)
    {
        replaced.routes.reserve(loggers.size());
        for (auto& [name, logger] : loggers)
            replaced.routes.push_back(logger->Apply(configuration));
    }
};

LogManager::State& LogManager::Get()
{
    // Never destroyed: pool threads may still log while the process exits, after the static
    // destructors have run.
    static auto* state = new State();
    return *state;
}

LoggingConfiguration LogManager::DefaultConfiguration()
{
    LoggingConfiguration c;
    LoggingRule rule;
    rule.loggerNamePattern = "*";
    rule.minLevel = LogLevel::Debug;
    rule.targets.push_back(std::make_shared<ConsoleTarget>("console"));
    rule.targets.push_back(std::make_shared<GameConsoleTarget>("gameconsole"));
    c.rules.push_back(std::move(rule));
    return c;
}

std::shared_ptr<Logger> LogManager::GetLogger(const std::string& name)
{
    auto& s = Get();
    // Held from the lookup to the insertion, so two threads asking for a new name get the same
    // logger and no configuration change slips in before it is registered.
    std::lock_guard lock(s.mutex);
    auto it = s.loggers.find(name);
    if (it != s.loggers.end())
        return it->second;
    auto logger = std::make_shared<Logger>(name);
    logger->Apply(s.configuration);
    s.loggers.emplace(name, logger);
    return logger;
}

LoggingConfiguration LogManager::Configuration()
{
    auto& s = Get();
    std::lock_guard lock(s.mutex);
    return s.configuration;
}

void LogManager::SetConfiguration(LoggingConfiguration configuration)
{
    auto& s = Get();
    // Declared before the lock, hence destroyed after it is released; swapping the two lines would
    // destroy old targets under the mutex.
    State::Replaced replaced;
    std::lock_guard lock(s.mutex);
    replaced.configuration = std::exchange(s.configuration, std::move(configuration));
    s.ApplyAllLocked(replaced);
}

void LogManager::ModifyConfiguration(const std::function<void(LoggingConfiguration&)>& change)
{
    auto& s = Get();
    State::Replaced replaced;
    std::lock_guard lock(s.mutex);
    // The callback runs under the non-recursive library lock, so it must not call a LogManager
    // method that takes it. If it throws, its edits stay but no logger is reconfigured.
    change(s.configuration);
    s.ApplyAllLocked(replaced);
}

void LogManager::ReconfigExistingLoggers()
{
    auto& s = Get();
    State::Replaced replaced;
    std::lock_guard lock(s.mutex);
    s.ApplyAllLocked(replaced);
}

void LogManager::SetConfigurationSource(std::function<LoggingConfiguration()> source)
{
    auto& s = Get();
    std::lock_guard lock(s.mutex);
    s.source = std::move(source);
}

void LogManager::Reload()
{
    auto& s = Get();
    std::function<LoggingConfiguration()> source;
    {
        std::lock_guard lock(s.mutex);
        source = s.source;
    }
    // Called without the lock, so the source may use LogManager itself. If it throws, the
    // configuration in force is untouched.
    LoggingConfiguration fresh = source ? source() : DefaultConfiguration();
    State::Replaced replaced;
    std::lock_guard lock(s.mutex);
    replaced.configuration = std::exchange(s.configuration, std::move(fresh));
    s.ApplyAllLocked(replaced);
}

void LogManager::Flush()
{
    // Works on a copy, so the lock is not held during file output; a target used by two rules is
    // flushed twice.
    auto c = Configuration();
    for (const auto& rule : c.rules)
        for (const auto& target : rule.targets)
            if (target)
                target->Flush();
}
}  // namespace VEXO::ModelSDK::Logging
