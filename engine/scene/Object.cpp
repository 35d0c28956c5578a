/*
 * Gives each engine object a process-wide id and a shared liveness record, which handles read to
 * learn that the object is gone.
 */
#include "engine/scene/Object.h"

#include <atomic>
#include <typeinfo>

#include "engine/core/TypeRegistry.h"

namespace Engine
{
namespace
{
std::atomic<int32_t> g_nextInstanceId{1};

int32_t NextInstanceId()
{
    int32_t id = g_nextInstanceId.fetch_add(1, std::memory_order_relaxed);
    // The signed counter wraps through negative values back to 0, which is skipped.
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

// A copy gets its own id and record, so handles to the source don't follow it.
Object::Object(const Object&) : Object() {}

Object::~Object()
{
    MarkDestroyed();
}

std::string Object::GetTypeName() const
{
    if (const TypeInfo* info = TypeRegistry::Find(typeid(*this)))
    {
        return info->name;
    }
    return "Object";
}

void Object::MarkDestroyed()
{
    if (!_life->destroyed && _life->watchers > 0)
        ++_watchedDestroyedCount;
    _life->destroyed = true;
    _life->object = nullptr;
}

}  // namespace Engine
