#include "modelsdk/Assets/RequestOperatorAsync.h"

#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Utils/TaskExtensions.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace VEXO::ModelSDK
{
namespace
{
// What an entity's handler list holds of the task waiting for it. The handler
// stays in the entity (a compound entity keeps its FinishedCallback after it
// finished), and the task's state holds the entity as its result; so the link
// is given up at the first report, and nothing of the awaiting side is left in
// the entity. Kept alongside: what the report needs (the group's entities).
template <class T, class Extra = std::monostate>
struct AwaiterLink
{
    std::shared_ptr<Engine::CompletionSource<T>> source = std::make_shared<Engine::CompletionSource<T>>();
    Extra extra{};

    // The source and the extra, once; later calls get nothing.
    std::pair<std::shared_ptr<Engine::CompletionSource<T>>, Extra> Take()
    {
        return {std::exchange(source, nullptr), std::exchange(extra, Extra{})};
    }
};
}  // namespace

RequestOperator& RequestOperatorAsync::_requestOperator()
{
    return RequestOperator::Instance();
}

Engine::Task<std::shared_ptr<Entity>> RequestOperatorAsync::LoadEntity(std::shared_ptr<Entity> entity,
                                                                       Engine::CancellationToken cancellationToken)
{
    auto link = std::make_shared<AwaiterLink<std::shared_ptr<Entity>>>();
    auto task = link->source->Task();
    EntityResultHandler callback = [link, cancellationToken](EntityStatus s, const std::shared_ptr<Entity>& caller)
    {
        // Nothing may escape into the request operator; a task that has
        // already ended stays as it is (the Try calls say so).
        try
        {
            auto source = link->Take().first;
            if (!source)
                return;
            if (cancellationToken.IsCancellationRequested() || HasFlag(s, EntityStatus::Cancelled))
                source->TrySetCanceled(cancellationToken);
            else if (s != EntityStatus::Complete)
                source->TrySetException(
                    std::make_exception_ptr(RequestOperatorException({caller})));
            else
                source->TrySetResult(caller);
        }
        catch (...)
        {
        }
    };
    _requestOperator().ScheduleSingle(entity, std::move(callback), 1);

    if (!cancellationToken.CanBeCanceled())
        return task;
    std::vector<std::shared_ptr<Entity>> own{entity};
    return TaskExtensions::WithCancellation(std::move(task), cancellationToken, [own]()
                                            {
                                                if (RequestOperator::HasInstance())
                                                    RequestOperator::Instance().StopEntities(own);
                                            });
}

Engine::Task<std::vector<std::shared_ptr<Entity>>> RequestOperatorAsync::LoadEntities(
    std::vector<std::shared_ptr<Entity>> entities, Engine::IProgress<float>* progress,
    Engine::CancellationToken cancellationToken)
{
    auto link = std::make_shared<AwaiterLink<std::vector<std::shared_ptr<Entity>>, std::vector<std::shared_ptr<Entity>>>>();
    link->extra = entities;
    auto task = link->source->Task();
    // Empty slots are dropped by the group and never report: the progress counts the members.
    const int totalEntitiesCount = static_cast<int>(
        std::count_if(entities.begin(), entities.end(), [](const auto& e) { return e != nullptr; }));
    auto loadedEntitiesCount = std::make_shared<int>(0);

    EntityResultHandler each = [loadedEntitiesCount, totalEntitiesCount, progress](EntityStatus,
                                                                                  const std::shared_ptr<Entity>&)
    {
        ++*loadedEntitiesCount;
        if (progress != nullptr && totalEntitiesCount > 0)
        {
            try
            {
                progress->Report(static_cast<float>(*loadedEntitiesCount) / static_cast<float>(totalEntitiesCount));
            }
            catch (...)
            {
            }
        }
    };
    // The group's handler sits in every member's handler list: it holds the
    // members and the task only through the link.
    auto finish = [link, cancellationToken](EntityStatus s)
    {
        try
        {
            auto [source, loaded] = link->Take();
            if (!source)
                return;
            if (cancellationToken.IsCancellationRequested())
                source->TrySetCanceled(cancellationToken);
            else if (s != EntityStatus::Complete)
                source->TrySetException(std::make_exception_ptr(RequestOperatorException(std::move(loaded))));
            else
                source->TrySetResult(std::move(loaded));
        }
        catch (...)
        {
        }
    };
    _requestOperator().ScheduleMany(entities, each, 1, finish, true);

    if (!cancellationToken.CanBeCanceled())
        return task;
    return TaskExtensions::WithCancellation(std::move(task), cancellationToken, [entities]()
                                            {
                                                if (RequestOperator::HasInstance())
                                                    RequestOperator::Instance().StopEntities(entities);
                                            });
}

}  // namespace VEXO::ModelSDK
