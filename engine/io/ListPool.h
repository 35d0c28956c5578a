#pragma once

#include <mutex>
#include <vector>

namespace Engine
{

// Reuses list storage: Get hands out an empty list (with capacity kept from earlier use), Release
// takes it back. Safe from several threads.
template <class T>
class ListPool
{
public:
    static std::vector<T> Get()
    {
        std::lock_guard lock(Mutex());
        auto& free = Free();
        if (free.empty())
        {
            return {};
        }
        std::vector<T> list = std::move(free.back());
        free.pop_back();
        return list;
    }

    static void Release(std::vector<T>&& list)
    {
        list.clear();
        std::lock_guard lock(Mutex());
        if (Free().size() < kMaxPooled)
        {
            Free().push_back(std::move(list));
        }
    }

private:
    static constexpr size_t kMaxPooled = 64;
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::vector<T>>& Free()
    {
        static std::vector<std::vector<T>> free;
        return free;
    }
};

}  // namespace Engine
