/*
 * Reports the failures of forgotten tasks and rejects reads of unfinished ones.
 */
#include "engine/core/Task.h"

#include "engine/core/Debug.h"

namespace Engine
{

namespace Tasks
{
Event<const std::exception_ptr&> UnobservedTaskException;
}  // namespace Tasks

namespace detail
{

// Runs while a task completes; an exception leaving this noexcept function would terminate the
// process.
void ReportUnobserved(const std::exception_ptr& error) noexcept
{
    try
    {
        Tasks::UnobservedTaskException.Invoke(error);
    }
    catch (...)
    {
        try
        {
            Debug::LogException(std::current_exception());
        }
        catch (...)
        {
        }
    }
    // A separate try, so a throwing handler cannot keep the task's own error from the log.
    try
    {
        Debug::LogException(error);
    }
    catch (...)
    {
    }
}

void ThrowNotCompleted()
{
    static const char* message =
        "The task has not completed: a task on the main thread cannot be waited for by blocking; await it instead.";
    // Logged before throwing, because a calling coroutine would store the exception in its own
    // task.
    Debug::LogAssert(message);
    throw std::logic_error(message);
}

}  // namespace detail
}  // namespace Engine
