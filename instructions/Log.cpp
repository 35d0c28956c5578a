#include "instructions/Log.h"

#include "engine/core/Debug.h"

namespace VEXO::QUIBLib
{
std::vector<Log::LoggingDelegate> Log::Delegate;

void Log::LogMessage(Severity severity, const std::string& message)
{
    if (Delegate.empty())
    {
        // Nobody subscribed (tools, tests, a library without the system's logger): the
        // engine's log gets the message.
        switch (severity)
        {
            case Severity::Fatal:
                Engine::Debug::LogError(message);
                break;
            case Severity::Warning:
                Engine::Debug::LogWarning(message);
                break;
            case Severity::Info:
            case Severity::Debug:
                Engine::Debug::Log(message);
                break;
        }
        return;
    }
    // A copy, so that a callback may subscribe or unsubscribe while it runs.
    const auto callbacks = Delegate;
    for (const auto& callback : callbacks)
        if (callback)
            callback(severity, message);
}
}  // namespace VEXO::QUIBLib
