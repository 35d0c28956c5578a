#include "engine/core/Debug.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "engine/core/MainThread.h"

namespace Engine
{

std::string LogTypeName(LogType type)
{
    switch (type)
    {
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Warning:
            return "Warning";
        case LogType::Log:
            return "Log";
        case LogType::Exception:
            return "Exception";
    }
    return std::to_string(static_cast<int>(type));
}

namespace Debug
{

namespace
{
using LogMessageEvent = Event<const std::string&, const std::string&, LogType, bool>;

// Storage whose destructor never runs: pool threads may still log while the static destructors run
// at exit. Constant-initialised, so it is ready before any static initialiser logs.
union LogMessageStorage
{
    constexpr LogMessageStorage() : event() {}
    ~LogMessageStorage() {}
    LogMessageEvent event;
};
constinit LogMessageStorage g_logMessageReceived;
}  // namespace

constinit LogMessageEvent& logMessageReceived = g_logMessageReceived.event;

namespace
{
std::atomic<bool> g_consoleOutput{true};
std::mutex g_consoleMutex;

void Emit(const std::string& message, const std::string& stackTrace, LogType type)
{
    if (g_consoleOutput.load(std::memory_order_relaxed))
    {
        std::lock_guard lock(g_consoleMutex);
        if (type == LogType::Log)
        {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
        else
        {
            std::fprintf(stderr, "%s: %s\n", LogTypeName(type).c_str(), message.c_str());
        }
        if (!stackTrace.empty())
        {
            std::fprintf(stderr, "%s\n", stackTrace.c_str());
        }
    }
    // Each subscriber is called on its own: one that throws neither keeps the message from the
    // others nor reaches the code that logged (often a catch block, such as the frame loop's). The
    // subscribers are called as they are held, not as copies, so what one keeps in its captures (a
    // count, the last message) stays from one message to the next.
    const bool onMainThread = MainThread::IsMainThread();
    logMessageReceived.ForEachHandler(
        [&](const LogMessageEvent::Handler& handler)
        {
            try
            {
                handler(message, stackTrace, type, onMainThread);
            }
            catch (...)
            {
            }
        });
}

// Logging never throws into its caller: a log handler that fails loses that one message.
template <class F>
void Guarded(F&& f) noexcept
{
    try
    {
        f();
    }
    catch (...)
    {
    }
}

class DefaultHandler final : public ILogHandler
{
public:
    void LogFormat(LogType logType, const Object*, const std::string& format,
                   const std::vector<std::string>& args) override
    {
        Emit(FormatIndexed(format, args), std::string(), logType);
    }
    void LogException(const std::exception& exception, const Object*) override
    {
        Emit(exception.what(), std::string(), LogType::Exception);
    }
};

std::shared_ptr<ILogHandler>& DefaultInstance()
{
    // Never destroyed: pool threads may still log while the process exits.
    static auto* instance = new std::shared_ptr<ILogHandler>(std::make_shared<DefaultHandler>());
    return *instance;
}

// The handler in use, read by every thread that logs and replaced while they may (a log handler
// installed or taken away at exit while pool threads still log). Under a mutex rather than
// std::atomic<std::shared_ptr>: libstdc++ 12's atomic load releases its lock with a relaxed store,
// so a load racing a store is not ordered against it.
struct CurrentHandler
{
    std::mutex mutex;
    std::shared_ptr<ILogHandler> handler = DefaultInstance();
};

CurrentHandler& Current()
{
    static auto* current = new CurrentHandler();  // never destroyed, as the default handler
    return *current;
}
}  // namespace

std::shared_ptr<ILogHandler> GetLogHandler()
{
    CurrentHandler& current = Current();
    const std::lock_guard lock(current.mutex);
    return current.handler;
}

void SetLogHandler(std::shared_ptr<ILogHandler> handler)
{
    CurrentHandler& current = Current();
    std::shared_ptr<ILogHandler> replaced = handler ? std::move(handler) : DefaultInstance();
    {
        const std::lock_guard lock(current.mutex);
        current.handler.swap(replaced);
    }
    // The handler replaced is let go outside the lock: its destructor may log.
}

std::shared_ptr<ILogHandler> DefaultLogHandler() { return DefaultInstance(); }

void SetConsoleOutput(bool enabled) { g_consoleOutput.store(enabled); }

void LogFormatArgs(LogType logType, const Object* context, std::string_view format, std::vector<std::string> args)
{
    Guarded([&] { GetLogHandler()->LogFormat(logType, context, std::string(format), args); });
}

namespace
{
void LogPlain(LogType type, std::string_view message, const Object* context)
{
    // The message is the one argument of "{0}", so braces inside it are never read as placeholders.
    static const std::string plain = "{0}";
    Guarded(
        [&] {
            GetLogHandler()->LogFormat(type, context, plain, std::vector<std::string>{std::string(message)});
        });
}
}  // namespace

void Log(std::string_view message, const Object* context) { LogPlain(LogType::Log, message, context); }
void LogWarning(std::string_view message, const Object* context) { LogPlain(LogType::Warning, message, context); }
void LogError(std::string_view message, const Object* context) { LogPlain(LogType::Error, message, context); }
void LogAssert(std::string_view message, const Object* context) { LogPlain(LogType::Assert, message, context); }

void LogException(const std::exception& exception, const Object* context)
{
    Guarded([&] { GetLogHandler()->LogException(exception, context); });
}

void LogException(const std::exception_ptr& error, const Object* context)
{
    if (!error)
    {
        return;
    }
    try
    {
        std::rethrow_exception(error);
    }
    catch (const std::exception& e)
    {
        LogException(e, context);
    }
    catch (...)
    {
        LogException(std::runtime_error("Unknown exception"), context);
    }
}

}  // namespace Debug
}  // namespace Engine
