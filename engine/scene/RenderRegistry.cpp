/*
 * Keeps three flat lists of components so that a reader gets them in scene order without walking
 * the scenes itself. The functions share one process-wide state: the lists, a count of listed
 * components per object and a flag for a stale order. Adding appends an entry and raises the flag,
 * removing only empties an entry, and a hierarchy change raises the flag when the moved subtree
 * holds a listed object. The work is put off until a list is read: a stale order is rebuilt for
 * all lists at once, emptied entries are dropped, and the reachable front part is handed out.
 */
#include "engine/scene/RenderRegistry.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneRuntime.h"

namespace Engine
{

namespace
{
// Larger than the order of a reached entry, so sorting by order puts unreached entries behind the
// part that readers see.
constexpr uint64_t kUnreached = std::numeric_limits<uint64_t>::max();

// Between reads, `index` leads only to filled entries. An emptied entry stays in `entries` until
// the next read, because erasing it at once would shift the positions stored for the entries after
// it.
struct List
{
    std::vector<RenderRegistry::Entry> entries;
    std::unordered_map<const Component*, std::size_t> index;  // where each component sits
    std::size_t dead = 0;                                     // entries left empty by Remove
    std::size_t reachable = 0;  // entries [0, reachable) are in the scenes, in scene order
};

// `hosts` counts across all three lists: an object with a listed mesh renderer and a listed light
// has 2. Objects at zero are erased, so its size is the number of distinct objects the walk has to
// find.
struct State
{
    std::array<List, 3> lists;
    std::unordered_map<const GameObject*, uint32_t> hosts;  // object → its listed components
    bool orderStale = false;
    uint64_t walks = 0;
};

// Never destroyed: components destroyed at process exit still take themselves out.
State& Registry()
{
    static State* state = new State;
    return *state;
}

List& ListOf(RenderRegistry::Kind kind)
{
    return Registry().lists[static_cast<std::size_t>(kind)];
}

void Reindex(List& list)
{
    list.index.clear();
    for (std::size_t i = 0; i < list.entries.size(); ++i)
    {
        list.index[list.entries[i].component] = i;
    }
}

// Drops the emptied entries, keeping the order of the others.
void Compact(List& list)
{
    if (list.dead == 0)
    {
        return;
    }
    std::erase_if(list.entries, [](const RenderRegistry::Entry& e) { return e.component == nullptr; });
    list.dead = 0;
    Reindex(list);
    // Counting is enough to find the end of the reachable part, because the last sort put the
    // unreached entries at the back and dropping entries keeps that order.
    list.reachable = static_cast<std::size_t>(
        std::count_if(list.entries.begin(), list.entries.end(), [](const RenderRegistry::Entry& e) { return e.order != kUnreached; }));
}

// Numbers the active objects of the loaded scenes in pre-order (the hosts only are kept) and
// sorts every list by it; a listed component the walk does not reach goes last and is not read.
void Reorder()
{
    State& state = Registry();
    state.orderStale = false;
    ++state.walks;
    std::unordered_map<const GameObject*, uint32_t> numbers;
    numbers.reserve(state.hosts.size());
    uint32_t next = 0;
    std::vector<GameObject*> stack;
    auto walk = [&](Scene* scene)
    {
        // Once every host has a number, the remaining scenes cannot change the result.
        if (scene == nullptr || numbers.size() == state.hosts.size())
        {
            return;
        }
        const std::vector<GameObject*> roots = scene->GetRootGameObjects();
        // The stack hands out its last element first, so roots and children are pushed in reverse
        // to be visited in sibling order.
        stack.assign(roots.rbegin(), roots.rend());
        while (!stack.empty() && numbers.size() < state.hosts.size())
        {
            GameObject* go = stack.back();
            stack.pop_back();
            if (!go->activeInHierarchy())
            {
                // Its children are never pushed, so the whole inactive subtree stays without
                // numbers.
                continue;
            }
            // The counter runs on across scenes, which places everything in an earlier scene
            // before everything in a later one.
            const uint32_t number = next++;
            if (state.hosts.contains(go))
            {
                numbers.emplace(go, number);
            }
            for (int i = go->childCount() - 1; i >= 0; --i)
            {
                stack.push_back(go->GetChild(i));
            }
        }
    };
    auto& runtime = SceneRuntime::Instance();
    for (const auto& scene : runtime.Scenes())
    {
        walk(scene.get());
    }
    walk(runtime.DontDestroyScene());

    for (List& list : state.lists)
    {
        // Emptied entries must go before the reindexing below, which would otherwise list a null
        // component.
        std::erase_if(list.entries, [](const RenderRegistry::Entry& e) { return e.component == nullptr; });
        list.dead = 0;
        for (RenderRegistry::Entry& entry : list.entries)
        {
            auto found = numbers.find(entry.gameObject);
            if (found == numbers.end())
            {
                entry.order = kUnreached;
                continue;
            }
            const auto& components = entry.gameObject->GetAllComponents();
            uint64_t slot = 0;
            while (slot < components.size() && components[slot].get() != entry.component)
            {
                ++slot;
            }
            // The object's number fills the high half and the component's position the low half:
            // number 3, slot 2 gives 3 * 2^32 + 2 = 12884901890, after every component of object 2
            // and before any of object 4.
            entry.order = (static_cast<uint64_t>(found->second) << 32) | slot;
        }
        std::stable_sort(list.entries.begin(), list.entries.end(),
                         [](const RenderRegistry::Entry& a, const RenderRegistry::Entry& b) { return a.order < b.order; });
        Reindex(list);
        list.reachable = static_cast<std::size_t>(std::count_if(
            list.entries.begin(), list.entries.end(), [](const RenderRegistry::Entry& e) { return e.order != kUnreached; }));
    }
}
}  // namespace

// The new entry counts as unreached until the walk that the raised flag causes at the next read; a
// component without an object is ignored.
void RenderRegistry::Add(Kind kind, Component& component)
{
    List& list = ListOf(kind);
    if (list.index.contains(&component) || component.gameObject() == nullptr)
    {
        return;
    }
    State& state = Registry();
    list.index[&component] = list.entries.size();
    Entry entry;
    entry.component = &component;
    entry.gameObject = component.gameObject();
    entry.order = kUnreached;
    list.entries.push_back(entry);
    ++state.hosts[component.gameObject()];
    state.orderStale = true;
}

void RenderRegistry::Remove(Kind kind, Component& component)
{
    List& list = ListOf(kind);
    auto found = list.index.find(&component);
    if (found == list.index.end())
    {
        return;
    }
    Entry& entry = list.entries[found->second];
    State& state = Registry();
    // The count is looked up through the object stored in the entry, so this has to happen before
    // the entry is emptied.
    auto host = state.hosts.find(entry.gameObject);
    if (host != state.hosts.end() && --host->second == 0)
    {
        state.hosts.erase(host);
    }
    entry.component = nullptr;
    entry.gameObject = nullptr;
    ++list.dead;
    list.index.erase(found);
}

void RenderRegistry::HierarchyChanged(GameObject& moved)
{
    State& state = Registry();
    if (state.orderStale || state.hosts.empty())
    {
        return;
    }
    // One listed object anywhere in the subtree is enough, so the search stops at the first.
    std::vector<GameObject*> stack{&moved};
    while (!stack.empty())
    {
        GameObject* go = stack.back();
        stack.pop_back();
        if (state.hosts.contains(go))
        {
            state.orderStale = true;
            return;
        }
        for (int i = 0; i < go->childCount(); ++i)
        {
            stack.push_back(go->GetChild(i));
        }
    }
}

void RenderRegistry::PoseChanged(GameObject* object)
{
    State& state = Registry();
    if (state.hosts.empty())
    {
        return;  // no entries, so nothing kept
    }
    if (object == nullptr)
    {
        PoseChanged();
        return;
    }
    if (!object->activeInHierarchy())
    {
        return;  // nothing below an inactive object is listed
    }
    // Beyond this many objects below the moved one, dropping every kept pose is cheaper.
    constexpr int kBudget = 64;
    static thread_local std::vector<GameObject*> stack;
    static thread_local std::vector<GameObject*> found;
    // Both vectors keep their memory between calls, and `stack` may still hold objects from a call
    // that ran over the budget, so they are reset here.
    stack.assign(1, object);
    found.clear();
    int visited = 0;
    while (!stack.empty())
    {
        GameObject* go = stack.back();
        stack.pop_back();
        // The moved object counts too: a subtree of 64 objects is handled one by one, and the 65th
        // visit drops every pose instead.
        if (++visited > kBudget)
        {
            PoseChanged();
            return;
        }
        if (state.hosts.contains(go))
        {
            found.push_back(go);
        }
        for (int i = 0; i < go->childCount(); ++i)
        {
            stack.push_back(go->GetChild(i));
        }
    }
    for (GameObject* go : found)
    {
        for (const auto& component : go->GetAllComponents())
        {
            for (List& list : state.lists)
            {
                if (auto at = list.index.find(component.get()); at != list.index.end())
                {
                    // The current epoch starts at 1 and only grows, so 0 does not match it and the
                    // pose is worked out again.
                    list.entries[at->second].cache.poseEpoch = 0;
                }
            }
        }
    }
}

std::span<const RenderRegistry::Entry> RenderRegistry::Entries(Kind kind)
{
    if (Registry().orderStale)
    {
        Reorder();
    }
    List& list = ListOf(kind);
    Compact(list);
    return {list.entries.data(), list.reachable};
}

// True also for a component the last walk did not reach, which `Entries` leaves out.
bool RenderRegistry::Contains(Kind kind, const Component& component)
{
    return ListOf(kind).index.contains(&component);
}

uint64_t RenderRegistry::orderWalks()
{
    return Registry().walks;
}

}  // namespace Engine
