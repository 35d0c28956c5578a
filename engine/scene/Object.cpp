#include "engine/scene/Object.h"

#include <atomic>

namespace Engine
{
namespace
{
std::atomic<int32_t> g_nextInstanceId{1};

int32_t NextInstanceId()
{
    int32_t id = g_nextInstanceId.fetch_add(1, std::memory_order_relaxed);
    if (id == 0)
    {
        id = g_nextInstanceId.fetch_add(1, std::memory_order_relaxed);
    }
    return id;
}
}  // namespace

Object::Object() : _instanceId(NextInstanceId()), _life(std::make_shared<ObjectLife>())
{
    _life->object = this;
}

Object::Object(const Object&) : Object() {}

Object::~Object()
{
    MarkDestroyed();
}

void Object::MarkDestroyed()
{
    _life->destroyed = true;
    _life->object = nullptr;
}

}  // namespace Engine
