#include "engine/core/TaskScope.h"

#include "engine/core/MainThread.h"

namespace Engine
{

InScope::InScope(const TaskScope& scope) : _token(scope.Token()) {}

TaskScope::~TaskScope()
{
    Dispose();
}

void TaskScope::Dispose()
{
    _source.Cancel();
}

namespace detail
{

CancellationTokenRegistration QueueEndOnCancel(const CancellationToken& token,
                                               std::shared_ptr<ScopeRelayBase> relay)
{
    // Not inside Cancel: the owner is in its Dispose, and no task code runs there.
    return token.Register([relay = std::move(relay)] { MainThread::Post([relay] { relay->ScopeEnded(); }); });
}

void QueueEnd(void (*end)(std::coroutine_handle<>), std::coroutine_handle<> frame)
{
    MainThread::Post([end, frame] { end(frame); });
}

}  // namespace detail
}  // namespace Engine
