#include "instructions/Log.h"

namespace VEXO::QUIBLib
{
std::vector<Log::LoggingDelegate> Log::Delegate;

void Log::LogMessage(Severity severity, const std::string& message)
{
    // A copy, so that a callback may subscribe or unsubscribe while it runs.
    const auto callbacks = Delegate;
    for (const auto& callback : callbacks)
        if (callback)
            callback(severity, message);
}
}  // namespace VEXO::QUIBLib
