#pragma once

#include <cstdint>
#include <span>

#include "engine/math/Geometry.h"
#include "engine/math/Matrix4x4.h"

namespace Engine
{

class Component;
class GameObject;

/// The components the renderer reads every frame: mesh renderers, cameras and lights that are
/// enabled on active objects of the loaded scenes, each kind in a flat list in scene order
/// (scenes in load order, then the scene of objects kept across loads; depth-first pre-order
/// within a scene; components in their object's order). Per-frame work (camera collection,
/// culling) reads these lists instead of walking every scene object.
///
/// The components enter a list in their OnEnable and leave it in their OnDisable (and when they
/// are destroyed). Hierarchy changes that move a listed object (re-parenting, sibling moves, moves
/// between scenes) and new entries mark the order stale; the next read puts it right with one
/// walk of the scenes. Leaving keeps the order (the list is compacted on the next read). What a
/// component holds in plain fields (layer, mesh, materials, pose) is read through the entry's
/// pointers when the list is used, so it needs no notice; what culling derives from them and keeps
/// in an entry between frames (the mesh filter found, the world matrix and box) is checked against
/// counters: every component added or destroyed anywhere moves one on; a transform's change of pose
/// or parent drops what is kept for the renderers below it (or, for a large subtree, moves the
/// other counter on).
class RenderRegistry
{
public:
    enum class Kind : uint8_t
    {
        MeshRenderer = 0,
        Camera = 1,
        Light = 2,
    };

    /// What culling keeps of a mesh renderer between frames; each part is valid while its
    /// counter equals the current one (0: nothing kept).
    struct RendererCache
    {
        uint64_t componentEpoch = 0;
        const Component* filter = nullptr;  // the object's mesh filter (or none)
        uint64_t poseEpoch = 0;
        const void* mesh = nullptr;  // the mesh and its local box the world box was made from
        Bounds localBounds;
        Matrix4x4 localToWorld;
        Bounds worldBounds;
    };

    struct Entry
    {
        Component* component = nullptr;
        GameObject* gameObject = nullptr;
        uint64_t order = 0;  // scene order (object's pre-order number, component index)
        mutable RendererCache cache;
    };

    /// Enters `component` in the list of its kind (nothing when already there).
    static void Add(Kind kind, Component& component);
    /// Takes `component` out (nothing when it is not there).
    static void Remove(Kind kind, Component& component);
    /// `moved` (with its subtree) changed its place in the hierarchy: the order is stale when
    /// it holds a listed component.
    static void HierarchyChanged(GameObject& moved);

    /// The list of a kind in scene order; valid until the next change of any list.
    static std::span<const Entry> Entries(Kind kind);
    static bool Contains(Kind kind, const Component& component);

    /// How many walks of the scenes put the order right so far (tests and benchmarks).
    static uint64_t orderWalks();

    /// Some transform's local pose or parent changed (or an object got another transform): every
    /// kept pose is dropped.
    static void PoseChanged() { ++s_poseEpoch; }
    /// The transform of `object` changed its local pose or parent: the kept poses of the listed
    /// renderers in its subtree are dropped (every kept pose when the subtree is large, or without
    /// an object). A camera or any object without renderers below it moves for free.
    static void PoseChanged(GameObject* object);
    static uint64_t poseEpoch() { return s_poseEpoch; }
    /// A component was added to an object or is being destroyed.
    static void ComponentsChanged() { ++s_componentEpoch; }
    static uint64_t componentEpoch() { return s_componentEpoch; }

private:
    inline static uint64_t s_poseEpoch = 1;
    inline static uint64_t s_componentEpoch = 1;
};

}  // namespace Engine
