#include "modelsdk/Assets/RequestOperatorAsync.h"

#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Utils/TaskExtensions.h"

namespace VEXO::ModelSDK
{

RequestOperator& RequestOperatorAsync::_requestOperator()
{
    return RequestOperator::Instance();
}

Engine::Task<std::shared_ptr<Entity>> RequestOperatorAsync::LoadEntity(std::shared_ptr<Entity> entity,
                                                                       Engine::CancellationToken cancellationToken)
{
    Engine::CompletionSource<std::shared_ptr<Entity>> source;
    EntityResultHandler callback = [source, cancellationToken](EntityStatus s, const std::shared_ptr<Entity>& caller)
    {
        // Nothing may escape into the request operator; a task that has
        // already ended stays as it is (the Try calls say so).
        try
        {
            if (cancellationToken.IsCancellationRequested() || HasFlag(s, EntityStatus::Cancelled))
                source.TrySetCanceled(cancellationToken);
            else if (s != EntityStatus::Complete)
                source.TrySetException(
                    std::make_exception_ptr(RequestOperatorException({caller})));
            else
                source.TrySetResult(caller);
        }
        catch (...)
        {
        }
    };
    _requestOperator().ScheduleSingle(entity, callback, 1);

    auto task = source.Task();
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
    Engine::CompletionSource<std::vector<std::shared_ptr<Entity>>> source;
    const int totalEntitiesCount = static_cast<int>(entities.size());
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
    auto finish = [source, cancellationToken, entities](EntityStatus s)
    {
        try
        {
            if (cancellationToken.IsCancellationRequested())
                source.TrySetCanceled(cancellationToken);
            else if (s != EntityStatus::Complete)
                source.TrySetException(std::make_exception_ptr(RequestOperatorException(entities)));
            else
                source.TrySetResult(entities);
        }
        catch (...)
        {
        }
    };
    _requestOperator().ScheduleMany(entities, each, 1, finish, true);

    auto task = source.Task();
    if (!cancellationToken.CanBeCanceled())
        return task;
    return TaskExtensions::WithCancellation(std::move(task), cancellationToken, [entities]()
                                            {
                                                if (RequestOperator::HasInstance())
                                                    RequestOperator::Instance().StopEntities(entities);
                                            });
}

}  // namespace VEXO::ModelSDK
