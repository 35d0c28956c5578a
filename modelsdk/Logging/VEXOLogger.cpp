/*
 * Puts a process-wide logger object in front of the logging library and feeds engine and
 * instruction library messages into it. The first call to Instance builds the object, which
 * subscribes the hooks once, takes the default logger and sets every rule to Debug. From then on
 * messages arrive through LogGeneric or through the hooks, which look up the current instance for
 * each message. PluvoLogHandler is a separate path: it replaces the engine's log handler and
 * writes to its own logger without using the instance. Building and releasing take instanceMutex
 * first and pointerMutex second.
 */
#include "modelsdk/Logging/VEXOLogger.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "instructions/Log.h"

namespace VEXO::ModelSDK
{
using namespace Logging;

// Subscriptions to the engine log and the instruction library's log; made once per
// process and forwarded to the instance in force, so a released instance is never called.
struct VEXOLoggerHooks
{
    static void Install();
    static void OnEngineMessage(const std::string& condition, const std::string& stacktrace, int type)
    {
        Forward([&](VEXOLogger& l) { l.HandleException(condition, stacktrace, type); });
    }
    static void OnLibraryMessage(int severity, const std::string& message)
    {
        Forward([&](VEXOLogger& l) { l.QUIBLogCallback(severity, message); });
    }
    template <class F>
    static void Forward(F&& f)
    {
        // The building thread holds instanceMutex, so calling Instance here would lock it a second
        // time. The flag is per thread: messages from other threads are not dropped but wait for
        // the new instance.
        if (building)
            return;  // a message raised while the instance is being built
        try
        {
            // The temporary shared pointer keeps the instance alive until f returns, even if it is
            // released meanwhile. A message that arrives after ReleaseInstance builds a new
            // instance.
            f(*VEXOLogger::Instance());
        }
        catch (...)
        {
            // A log hook never throws into the code that logged.
        }
    }
    static thread_local bool building;
};

thread_local bool VEXOLoggerHooks::building = false;

namespace
{
// instanceMutex serialises building and releasing; the pointer itself is read and replaced
// under pointerMutex rather than through std::atomic<std::shared_ptr>: libstdc++ 12's atomic load
// releases its lock with a relaxed store, so a load racing a store is not ordered against it.
struct InstanceSlot
{
    std::mutex instanceMutex;
    std::mutex pointerMutex;
    std::shared_ptr<VEXOLogger> instance;
};

InstanceSlot& Slot()
{
    // Never destroyed: pool threads may still log while the process exits.
    static auto* slot = new InstanceSlot();
    return *slot;
}

std::shared_ptr<VEXOLogger> LoadInstance()
{
    InstanceSlot& slot = Slot();
    const std::lock_guard lock(slot.pointerMutex);
    // Returns a copy, so the caller's instance outlives a concurrent release.
    return slot.instance;
}

// Returns the instance replaced, so that it is let go outside the lock.
std::shared_ptr<VEXOLogger> StoreInstance(std::shared_ptr<VEXOLogger> instance)
{
    InstanceSlot& slot = Slot();
    const std::lock_guard lock(slot.pointerMutex);
    slot.instance.swap(instance);
    return instance;
}
}  // namespace

VEXOLogger::VEXOLogger()
{
    // The category map starts empty and _logCategory as Info (member initialisers).
    VEXOLoggerHooks::Install();
    _defaultLogger = LogManager::GetLogger(DefaultLoggerName);
    // Overwrites the minimum level of every rule in force, so levels set before the instance is
    // built, or before it is rebuilt after a release, give way to Debug.
    SetLoggingLevel(LogLevel::Debug);
}

std::shared_ptr<VEXOLogger> VEXOLogger::Instance()
{
    // The usual path takes only the short pointer lock and does not wait for a build in progress
    // on another thread.
    if (auto existing = LoadInstance())
        return existing;
    std::lock_guard lock(Slot().instanceMutex);
    // Another thread may have finished building while this one waited for instanceMutex; without
    // the second check a second instance would replace the first.
    if (auto existing = LoadInstance())
        return existing;
    std::shared_ptr<VEXOLogger> created;
    try
    {
        VEXOLoggerHooks::building = true;
        created = std::shared_ptr<VEXOLogger>(new VEXOLogger());
        VEXOLoggerHooks::building = false;
    }
    catch (...)
    {
        // The flag must be cleared on failure too, or this thread would drop its hook messages
        // from then on. Nothing has been stored, so the next call tries again, and the nested
        // exception keeps the original cause.
        VEXOLoggerHooks::building = false;
        std::throw_with_nested(std::runtime_error("Failed to create Singleton instance."));
    }
    StoreInstance(created);
    return created;
}

void VEXOLogger::ReleaseInstance()
{
    // Declared outside the block so that the object is destroyed, if this was the last reference,
    // after instanceMutex is released. Callers still holding the instance can go on using it.
    std::shared_ptr<VEXOLogger> released;
    {
        std::lock_guard lock(Slot().instanceMutex);
        released = StoreInstance(nullptr);
    }
}

std::shared_ptr<Logger> VEXOLogger::GetLogger(std::string_view loggerName)
{
    const std::string name(loggerName);
    {
        std::shared_lock read(_loggersMutex);
        auto it = _loggers.find(name);
        if (it != _loggers.end())
            return it->second;
    }
    // A shared lock cannot be upgraded, so it is released first and the name looked up again:
    // another thread may have added it in between. LogManager's lock is taken inside this one, so
    // code running under LogManager's lock must not call GetLogger here.
    std::unique_lock write(_loggersMutex);
    auto it = _loggers.find(name);
    if (it != _loggers.end())
        return it->second;
    auto logger = LogManager::GetLogger(name);
    _loggers.emplace(name, logger);
    return logger;
}

void VEXOLogger::LogGeneric(std::string_view loggerName, bool forcePopup, LogLevel logLevel,
                            std::string_view format, const std::vector<std::string>& args)
{
    LogGeneric(loggerName.empty() ? _defaultLogger : GetLogger(loggerName), forcePopup, logLevel, format, args);
}

void VEXOLogger::LogGeneric(const std::shared_ptr<Logger>& logger, bool forcePopup, LogLevel logLevel,
                            std::string_view format, const std::vector<std::string>& args)
{
    // A null logger falls back to the default one, so the call still logs.
    const auto& target = logger ? logger : _defaultLogger;
    target->Log(logLevel, format, args);
    if (!forcePopup)
        return;
    // The popup does not depend on the level: a message the rules filter out is still shown when
    // forcePopup is set. The action is a copy called without _popupMutex, so it may set a new
    // action; an exception it throws reaches the caller.
    auto action = ShowDebugPopupAction();
    if (action)
        action(args.empty() ? std::string(format) : FormatIndexed(format, args));
}

void VEXOLogger::SetLoggingLevel(LogLevel logLevel)
{
    LogManager::ModifyConfiguration(
        [logLevel](LoggingConfiguration& c)
        {
            // Applies to every rule, whatever its pattern. LogLevel::None gives each rule the mask
            // 0 and silences all loggers.
            for (auto& rule : c.rules)
                rule.minLevel = logLevel;
        });
}

void VEXOLogger::SetIGameConsoleController(std::shared_ptr<IGameConsoleController> controller)
{
    // The controllers replaced are let go once the library's lock is released: one that logs as it
    // goes away would otherwise wait for that lock, or its own target's, forever.
    std::vector<std::shared_ptr<IGameConsoleController>> replaced;
    LogManager::ModifyConfiguration(
        [&controller, &replaced](LoggingConfiguration& c)
        {
            for (auto& rule : c.rules)
                for (auto& target : rule.targets)
                {
                    // Looks at a rule's own targets and at the direct children of a group. A null
                    // target casts to null and is passed over. If two rules share a console, the
                    // second call just returns the controller set by the first.
                    if (auto* console = dynamic_cast<GameConsoleTarget*>(target.get()))
                        replaced.push_back(console->SetController(controller));
                    else if (auto* group = dynamic_cast<SplitGroupTarget*>(target.get()))
                        for (const auto& child : group->Children())
                            if (auto* childConsole = dynamic_cast<GameConsoleTarget*>(child.get()))
                                replaced.push_back(childConsole->SetController(controller));
                }
        });
}

LogLevel VEXOLogger::LevelOf(LogCategory category)
{
    switch (category)
    {
        // None means no restriction here: Trace gives the mask 64 | 63 = 127, which is every
        // level. A value outside the list ends at LogLevel::None, which passes nothing.
        case LogCategory::None: return LogLevel::Trace;
        case LogCategory::Assert: return LogLevel::Assert;
        case LogCategory::Fatal: return LogLevel::Fatal;
        case LogCategory::Error: return LogLevel::Error;
        case LogCategory::Warning: return LogLevel::Warn;
        case LogCategory::Debug: return LogLevel::Debug;
        case LogCategory::Info: return LogLevel::Info;
    }
    return LogLevel::None;
}

void VEXOLogger::SetLogLevel(LogCategory category)
{
    _logCategory.store(static_cast<std::int32_t>(category));
    const auto value = static_cast<std::int32_t>(category);
    // A number outside 0 to 6 is recorded but leaves the rules alone; through LevelOf it would
    // become LogLevel::None and silence every logger.
    if (value >= 0 && value <= 6)
        SetLoggingLevel(LevelOf(category));
}

// Ignores case but needs the whole word: "Warning" is found, while "warn" and an empty name give
// None.
VEXOLogger::LogCategory VEXOLogger::ParseLogCategory(std::string_view name)
{
    static constexpr std::pair<const char*, LogCategory> names[] = {
        {"none", LogCategory::None},   {"assert", LogCategory::Assert},   {"fatal", LogCategory::Fatal},
        {"error", LogCategory::Error}, {"warning", LogCategory::Warning}, {"debug", LogCategory::Debug},
        {"info", LogCategory::Info},
    };
    std::string lower(name);
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [n, c] : names)
        if (lower == n)
            return c;
    return LogCategory::None;
}

void VEXOLogger::SetLogLevel(std::string_view categoryName)
{
    _logCategory.store(static_cast<std::int32_t>(ParseLogCategory(categoryName)));
}

VEXOLogger::LogCategory VEXOLogger::CurrentLogCategory() const
{
    return static_cast<LogCategory>(_logCategory.load());
}

void VEXOLogger::Reload() { LogManager::Reload(); }

void VEXOLogger::SetShowDebugPopupAction(PopupAction action)
{
    std::lock_guard lock(_popupMutex);
    _showDebugPopupAction = std::move(action);
}

VEXOLogger::PopupAction VEXOLogger::ShowDebugPopupAction() const
{
    // std::function is not safe to copy while another thread assigns it, so the reader and the
    // setter share this mutex.
    std::lock_guard lock(_popupMutex);
    return _showDebugPopupAction;
}

void VEXOLogger::HandleException(const std::string& condition, const std::string& stacktrace, int type)
{
    // Engine message types: Error 0, Assert 1, Warning 2, Log 3, Exception 4.
    LogLevel level;
    // Only asserts and exceptions are taken over; types 0, 2 and 3 return without logging. An
    // exception is logged as Error, not Fatal.
    if (type == 1)
        level = LogLevel::Assert;
    else if (type == 4)
        level = LogLevel::Error;
    else
        return;
    // The empty argument list keeps braces in the condition or stack trace from being read as
    // placeholders.
    LogGeneric(ExceptionsCategory, false, level, condition + "\r\n" + stacktrace, {});
}

void VEXOLogger::QUIBLogCallback(int severity, const std::string& message)
{
    // The numbers do not rise with severity: 0 is Info and 1 is Debug. Unknown values are ignored.
    switch (severity)
    {
        case 0: LogGeneric(LibraryCategory, false, LogLevel::Info, message, {}); break;
        case 1: LogGeneric(LibraryCategory, false, LogLevel::Debug, message, {}); break;
        case 2: LogGeneric(LibraryCategory, false, LogLevel::Warn, message, {}); break;
        case 3: LogGeneric(LibraryCategory, false, LogLevel::Fatal, message, {}); break;
        default: break;
    }
}

void VEXOLoggerHooks::Install()
{
    // The subscriptions outlive any single instance, so an instance rebuilt after a release must
    // not add them again, or each message would be logged twice.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       Engine::Debug::logMessageReceived.Add(
                           [](const std::string& condition, const std::string& stacktrace, Engine::LogType type, bool)
                           { OnEngineMessage(condition, stacktrace, static_cast<int>(type)); });
                       // Earlier subscribers of the instruction library's log stay.
                       VEXO::QUIBLib::Log::Delegate.push_back(
                           [](VEXO::QUIBLib::Log::Severity severity, const std::string& message)
                           { OnLibraryMessage(static_cast<int>(severity), message); });
                   });
}

// ---- PluvoLogHandler ------------------------------------------------------------------------

std::shared_ptr<Engine::ILogHandler> PluvoLogHandler::m_DefaultLogHandler;

std::shared_ptr<PluvoLogHandler> PluvoLogHandler::Install()
{
    std::shared_ptr<PluvoLogHandler> handler(new PluvoLogHandler());
    // Recorded only the first time. On a second Install the current handler may be a
    // PluvoLogHandler, and taking that as the default would make LogFormat forward to itself
    // without end.
    if (!m_DefaultLogHandler)
        m_DefaultLogHandler = Engine::Debug::GetLogHandler();
    Engine::Debug::SetLogHandler(handler);
    return handler;
}

PluvoLogHandler::PluvoLogHandler() : logger(LogManager::GetLogger("VEXO.ModelSDK.PluvoLogHandler")) {}

void PluvoLogHandler::Uninstall()
{
    Engine::Debug::SetLogHandler(m_DefaultLogHandler);
}

// Like exceptions in LogFormat, these are not passed on to the default handler.
void PluvoLogHandler::LogException(const std::exception& exception, const Engine::Object*)
{
    // The exception's text is logged as it is: braces in it are not placeholders.
    logger->Log(LogLevel::Error, exception.what(), {});
}

void PluvoLogHandler::LogFormat(Engine::LogType logType, const Engine::Object* context, const std::string& format,
                                const std::vector<std::string>& args)
{
    // Runs before the filters below, so onlyException does not cut off the default handler.
    if (logType != Engine::LogType::Exception && m_DefaultLogHandler)
        m_DefaultLogHandler->LogFormat(logType, context, format, args);
    const auto type = static_cast<int>(logType);
    if (onlyException || type > 4 || type < 0)
        return;
    // The filled text serves only the check below, so a mark that arrives through an argument is
    // found too: "{0}" with "[a] VEXO.ModelSDK.B" is skipped. Log receives the format and
    // arguments and fills them itself.
    const std::string text = args.empty() ? format : FormatIndexed(format, args);
    if (text.find("] VEXO.ModelSDK.") != std::string::npos)
        return;
    // Error, Assert and Exception keep this starting level; an ordinary Log message becomes Debug,
    // not Info.
    LogLevel level = LogLevel::Error;
    if (logType == Engine::LogType::Warning)
        level = LogLevel::Warn;
    else if (logType == Engine::LogType::Log)
        level = LogLevel::Debug;
    logger->Log(level, format, args);
}
}  // namespace VEXO::ModelSDK
