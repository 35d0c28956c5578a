#include "modelsdk/Logging/LogManager.h"

namespace VEXO::ModelSDK::Logging
{
bool LoggingRule::Matches(std::string_view loggerName) const
{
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

void Logger::Apply(const LoggingConfiguration& configuration)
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
            routes->push_back(Route{ruleMask, target});
            mask |= ruleMask;
        }
    }
    {
        const std::lock_guard lock(_routesMutex);
        _routes = std::move(routes);
    }
    _mask.store(mask, std::memory_order_relaxed);
}

void Logger::Log(LogLevel level, std::string_view format, const std::vector<std::string>& args) const
{
    if (!IsEnabled(level))
        return;
    std::shared_ptr<const Routes> routes;
    {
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

    void ApplyAllLocked()
    {
        for (auto& [name, logger] : loggers)
            logger->Apply(configuration);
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
    std::lock_guard lock(s.mutex);
    s.configuration = std::move(configuration);
    s.ApplyAllLocked();
}

void LogManager::ModifyConfiguration(const std::function<void(LoggingConfiguration&)>& change)
{
    auto& s = Get();
    std::lock_guard lock(s.mutex);
    change(s.configuration);
    s.ApplyAllLocked();
}

void LogManager::ReconfigExistingLoggers()
{
    auto& s = Get();
    std::lock_guard lock(s.mutex);
    s.ApplyAllLocked();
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
    LoggingConfiguration fresh = source ? source() : DefaultConfiguration();
    std::lock_guard lock(s.mutex);
    s.configuration = std::move(fresh);
    s.ApplyAllLocked();
}

void LogManager::Flush()
{
    auto c = Configuration();
    for (const auto& rule : c.rules)
        for (const auto& target : rule.targets)
            if (target)
                target->Flush();
}
}  // namespace VEXO::ModelSDK::Logging
