#include "engine/scene/Scene.h"

#include <exception>

#include "engine/scene/GameObject.h"

namespace Engine
{

std::vector<GameObject*> Scene::GetRootGameObjects() const
{
    std::vector<GameObject*> roots;
    roots.reserve(_roots.size());
    for (const auto& root : _roots)
    {
        roots.push_back(root.get());
    }
    return roots;
}

void AsyncOperation::OnCompleted(std::function<void()> callback)
{
    if (!callback)
    {
        return;
    }
    if (_done)
    {
        callback();
        return;
    }
    _callbacks.push_back(std::move(callback));
}

void AsyncOperation::Complete()
{
    if (_done)
    {
        return;
    }
    _done = true;
    auto callbacks = std::move(_callbacks);
    _callbacks.clear();
    // Every callback hears of the end: one that throws does not keep it from the others, and the
    // first throw goes to the caller once they all ran.
    std::exception_ptr failure;
    for (auto& callback : callbacks)
    {
        try
        {
            callback();
        }
        catch (...)
        {
            if (!failure)
            {
                failure = std::current_exception();
            }
        }
    }
    if (failure)
    {
        std::rethrow_exception(failure);
    }
}

}  // namespace Engine
