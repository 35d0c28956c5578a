#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "modelsdk/Assets/Entity.h"

namespace VEXO::ModelSDK
{

class RequestOperator;

// A load through the request operator that failed (or, for a group, was
// stopped by someone else). FailedEntities names the entities concerned.
class RequestOperatorException : public std::exception
{
public:
    explicit RequestOperatorException(std::vector<std::shared_ptr<Entity>> failedEntities)
        : FailedEntities(std::move(failedEntities))
    {
    }
    const char* what() const noexcept override { return "Exception of type 'RequestOperatorException' was thrown."; }

    std::vector<std::shared_ptr<Entity>> FailedEntities;
};

// The request operator's loads as tasks, at the top priority. Cancelling the
// token stops the entities of that call (not the downloads of other callers)
// and ends the task as cancelled.
class RequestOperatorAsync
{
public:
    static Engine::Task<std::shared_ptr<Entity>> LoadEntity(std::shared_ptr<Entity> entity,
                                                           Engine::CancellationToken cancellationToken = {});
    static Engine::Task<std::vector<std::shared_ptr<Entity>>> LoadEntities(
        std::vector<std::shared_ptr<Entity>> entities, Engine::IProgress<float>* progress = nullptr,
        Engine::CancellationToken cancellationToken = {});

private:
    static RequestOperator& _requestOperator();
};

}  // namespace VEXO::ModelSDK
