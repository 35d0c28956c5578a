#include "engine/render/Culling.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/render/ShaderLibrary.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RenderRegistry.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"

namespace Engine
{

bool ScriptableCullingParameters::Intersects(const Bounds& bounds) const
{
    return GeometryUtility::TestPlanesAABB(planes, bounds);
}

bool TryGetCullingParameters(const Camera& camera, ScriptableCullingParameters& parameters)
{
    if (camera.pixelWidth() <= 0 || camera.pixelHeight() <= 0 || camera.transform() == nullptr)
    {
        return false;
    }
    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 projection = camera.projectionMatrix();
    const Matrix4x4 vp = projection * view;
    for (int i = 0; i < 16; ++i)
    {
        if (!std::isfinite(vp[i]))
        {
            return false;
        }
    }
    parameters.planes = GeometryUtility::CalculateFrustumPlanes(vp);
    parameters.cullingMask = camera.cullingMask;
    parameters.cameraPosition = camera.transform()->position();
    parameters.cameraForward = camera.transform()->forward();
    parameters.worldToCamera = view;
    parameters.projection = projection;
    parameters.orthographic = camera.orthographic;
    return true;
}

std::span<const VisibleRenderer> CullingResults::visibleRenderers() const
{
    if (_data == nullptr)
    {
        return {};
    }
    return _data->renderers;
}

std::span<const VisibleLight> CullingResults::visibleLights() const
{
    if (_data == nullptr)
    {
        return {};
    }
    return _data->lights;
}

const ScriptableCullingParameters* CullingResults::parameters() const
{
    return _data != nullptr ? &_data->parameters : nullptr;
}

void DrawingSettings::SetShaderPassName(int index, std::string passName)
{
    if (index < 0 || index >= static_cast<int>(shaderPassNames.size()))
    {
        return;
    }
    shaderPassNames[static_cast<std::size_t>(index)] = std::move(passName);
    shaderPassCount = std::max(shaderPassCount, index + 1);
}

namespace
{
// A centre or radius that is not a number meets no plane test, so it is outside.
bool SphereInside(const ScriptableCullingParameters& p, Vector3 centre, float radius)
{
    for (const Plane& plane : p.planes)
    {
        if (!(plane.GetDistanceToPoint(centre) >= -radius))
        {
            return false;
        }
    }
    return true;
}

// A box whose centre is not finite or whose extents are not numbers lies nowhere in the frustum
// (plane tests with a NaN pass vacuously), and its distance would unsettle the sorting of the
// others.
bool PlacedBox(const Bounds& b)
{
    return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.center.z) &&
           !std::isnan(b.extents.x) && !std::isnan(b.extents.y) && !std::isnan(b.extents.z);
}

// Bit-for-bit the same box (the box's own == allows a small difference).
bool SameBox(const Bounds& a, const Bounds& b)
{
    return a.center.x == b.center.x && a.center.y == b.center.y && a.center.z == b.center.z &&
           a.extents.x == b.extents.x && a.extents.y == b.extents.y && a.extents.z == b.extents.z;
}

// Whether the transform and its ancestors are all plain transforms (no UI rectangles).
bool PlainChain(const Transform* t)
{
    for (; t != nullptr; t = t->parent())
    {
        if (typeid(*t) != typeid(Transform))
        {
            return false;
        }
    }
    return true;
}

// The world box of the local box: centre moved, extents through |M|. A local axis the matrix
// does not carry onto a world axis adds nothing to it, also when the box reaches without end
// along it (0 times infinity would make the extent no number, and the box culled).
Bounds WorldBounds(const Matrix4x4& m, const Bounds& local)
{
    const Vector3 e = local.extents;
    auto reach = [](float factor, float extent) { return factor == 0.0f ? 0.0f : std::abs(factor) * extent; };
    Bounds world;
    world.center = m.MultiplyPoint(local.center);
    world.extents = Vector3(reach(m.m00, e.x) + reach(m.m01, e.y) + reach(m.m02, e.z),
                            reach(m.m10, e.x) + reach(m.m11, e.y) + reach(m.m12, e.z),
                            reach(m.m20, e.x) + reach(m.m21, e.y) + reach(m.m22, e.z));
    return world;
}
}  // namespace

void CullScene(const ScriptableCullingParameters& parameters, CullingData& out)
{
    out.parameters = parameters;
    out.renderers.clear();
    out.lights.clear();
    // The registry's lists hold what is enabled on active objects, in scene order; the checks
    // below only guard the moments inside activation hooks. Two passes: the first only follows
    // pointers (objects asked for from memory ahead of their turn), the second does the maths on
    // what it gathered. An entry keeps its mesh filter while no component was added or destroyed
    // anywhere, and its world matrix and box while no transform moved anywhere and its mesh and
    // local box are the same (only for chains of plain transforms: a UI rectangle's pose follows
    // its parent's size).
    struct Candidate
    {
        const RenderRegistry::Entry* entry;
        const MeshRenderer* renderer;
        const Transform* transform;
        const Mesh* mesh;
        int layer;
    };
    static thread_local std::vector<Candidate> candidates;
    candidates.clear();
    const uint64_t componentEpoch = RenderRegistry::componentEpoch();
    const uint64_t poseEpoch = RenderRegistry::poseEpoch();
    const std::span<const RenderRegistry::Entry> entries = RenderRegistry::Entries(RenderRegistry::Kind::MeshRenderer);
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        if (i + kAhead < entries.size())
        {
            const RenderRegistry::Entry& ahead = entries[i + kAhead];
            const auto* object = reinterpret_cast<const char*>(ahead.gameObject);
            __builtin_prefetch(object);
            __builtin_prefetch(object + 64);
            __builtin_prefetch(object + 128);
            __builtin_prefetch(ahead.component);
            if (ahead.cache.componentEpoch == componentEpoch && ahead.cache.filter != nullptr)
            {
                __builtin_prefetch(ahead.cache.filter);
            }
        }
        const RenderRegistry::Entry& entry = entries[i];
        auto* renderer = static_cast<MeshRenderer*>(entry.component);
        const GameObject& go = *entry.gameObject;
        if (!go.activeInHierarchy() || !renderer->enabled() ||
            ((parameters.cullingMask >> (static_cast<unsigned>(go.layer) & 31u)) & 1u) == 0)
        {
            continue;
        }
        RenderRegistry::RendererCache& cache = entry.cache;
        if (cache.componentEpoch != componentEpoch)
        {
            cache.filter = go.GetComponent<MeshFilter>();
            cache.componentEpoch = componentEpoch;
        }
        const auto* filter = static_cast<const MeshFilter*>(cache.filter);
        // Without a mesh filter a renderer may draw a mesh of its own (line strips).
        const Mesh* mesh = filter != nullptr ? filter->sharedMesh.get() : renderer->DrawnMesh();
        if (mesh == nullptr || renderer->sharedMaterials().empty())
        {
            continue;
        }
        candidates.push_back({&entry, renderer, go.transform(), mesh, go.layer});
    }
    const Transform* lastParent = nullptr;
    Matrix4x4 parentWorld;
    bool parentPlain = true;
    for (const Candidate& c : candidates)
    {
        RenderRegistry::RendererCache& cache = c.entry->cache;
        const Bounds& local = c.mesh->bounds();
        Matrix4x4 m;
        Bounds world;
        if (cache.poseEpoch == poseEpoch && cache.mesh == c.mesh && SameBox(cache.localBounds, local))
        {
            m = cache.localToWorld;
            world = cache.worldBounds;
        }
        else
        {
            // As Transform::localToWorldMatrix: the parent's world matrix times the local pose.
            const Transform& t = *c.transform;
            m = Matrix4x4::TRS(t.localPosition(), t.localRotation(), t.localScale());
            bool plain = typeid(t) == typeid(Transform);
            if (const Transform* parent = t.parent())
            {
                if (parent != lastParent)
                {
                    parentWorld = parent->localToWorldMatrix();
                    parentPlain = PlainChain(parent);
                    lastParent = parent;
                }
                m = parentWorld * m;
                plain = plain && parentPlain;
            }
            world = WorldBounds(m, local);
            cache.poseEpoch = plain ? poseEpoch : 0;
            cache.mesh = c.mesh;
            cache.localBounds = local;
            cache.localToWorld = m;
            cache.worldBounds = world;
        }
        if (!parameters.Intersects(world) || !PlacedBox(world))
        {
            continue;
        }
        VisibleRenderer& v = out.renderers.emplace_back();
        v.renderer = c.renderer;
        v.mesh = c.mesh;
        v.materials = c.renderer->sharedMaterials();
        v.localToWorld = m;
        v.worldBounds = world;
        v.layer = c.layer;
        // An orthographic camera's rays run parallel: how far back a renderer lies is its depth
        // along the view direction (from the camera's own point, a renderer off to the side
        // would count as further back).
        const Vector3 offset = world.center - parameters.cameraPosition;
        v.distance =
            parameters.orthographic ? Vector3::Dot(offset, parameters.cameraForward) : offset.magnitude();
    }
    static thread_local std::vector<VisibleLight> otherLights;
    otherLights.clear();
    for (const RenderRegistry::Entry& entry : RenderRegistry::Entries(RenderRegistry::Kind::Light))
    {
        auto* light = static_cast<Light*>(entry.component);
        const GameObject& go = *entry.gameObject;
        if (!go.activeInHierarchy() || !light->enabled())
        {
            continue;
        }
        VisibleLight vl;
        vl.light = light;
        vl.lightType = light->type;
        vl.finalColor = light->finalColor();
        vl.localToWorldMatrix = go.transform()->localToWorldMatrix();
        vl.range = light->range;
        vl.spotAngle = light->spotAngle;
        if (light->type == LightType::Directional)
        {
            out.lights.push_back(vl);
        }
        else if (SphereInside(parameters, go.transform()->position(), light->range))
        {
            otherLights.push_back(vl);
        }
    }
    out.lights.insert(out.lights.end(), otherLights.begin(), otherLights.end());
}

namespace
{
int FindPassFor(const ShaderSource* source, const DrawingSettings& drawing)
{
    for (int i = 0; i < drawing.shaderPassCount; ++i)
    {
        const std::string& tag = drawing.shaderPassNames[static_cast<std::size_t>(i)];
        if (tag.empty())
        {
            continue;
        }
        if (source == nullptr)
        {
            // A shader without GLSL has one pass under the default tag.
            if (tag == "SRPDefaultUnlit")
            {
                return 0;
            }
            continue;
        }
        const int pass = source->FindPass(tag);
        if (pass >= 0)
        {
            return pass;
        }
    }
    return -1;
}
}  // namespace

void BuildRendererList(const RendererListDesc& desc, std::vector<DrawItem>& out)
{
    out.clear();
    if (!desc.cullingResults.IsValid())
    {
        return;
    }
    const DrawingSettings& drawing = desc.drawing;
    const FilteringSettings& filtering = desc.filtering;
    const ShaderSource* lastSource = nullptr;
    int lastPass = -1;
    bool lastValid = false;
    bool lastInstanced = false;
    bool overrideInstanced = false;
    if (drawing.enableInstancing && drawing.overrideMaterial != nullptr)
    {
        const ShaderSource* source = ShaderLibrary::ForMaterial(*drawing.overrideMaterial);
        const int pass = drawing.overrideMaterialPass;
        overrideInstanced = source != nullptr && pass >= 0 && pass < static_cast<int>(source->passes.size()) &&
                            ShaderLibrary::VertexStageIsInstanced(source->passes[static_cast<std::size_t>(pass)]);
    }
    for (const VisibleRenderer& v : desc.cullingResults.visibleRenderers())
    {
        if (((filtering.layerMask >> (static_cast<unsigned>(v.layer) & 31u)) & 1u) == 0)
        {
            continue;
        }
        const int subMeshes = std::max(1, v.mesh->subMeshCount());
        const int materialCount = static_cast<int>(v.materials.size());
        for (int s = 0; s < subMeshes && s < materialCount; ++s)
        {
            const Material* material = v.materials[static_cast<std::size_t>(s)].get();
            if (material == nullptr)
            {
                continue;
            }
            const int queue = material->renderQueue();
            if (!filtering.renderQueueRange.Contains(queue))
            {
                continue;
            }
            // Neighbouring renderers mostly share a shader: its pass is looked up once per run.
            const ShaderSource* source = ShaderLibrary::ForMaterial(*material);
            if (source != lastSource || !lastValid)
            {
                lastPass = FindPassFor(source, drawing);
                lastSource = source;
                lastValid = true;
                lastInstanced = drawing.enableInstancing && source != nullptr && lastPass >= 0 &&
                                ShaderLibrary::VertexStageIsInstanced(source->passes[static_cast<std::size_t>(lastPass)]);
            }
            const int pass = lastPass;
            if (pass < 0)
            {
                continue;
            }
            DrawItem& item = out.emplace_back();
            item.visible = &v;
            item.subMesh = s;
            item.renderQueue = queue;
            if (drawing.overrideMaterial != nullptr)
            {
                item.material = drawing.overrideMaterial;
                item.shaderPass = drawing.overrideMaterialPass;
                item.instanced = overrideInstanced;
            }
            else
            {
                item.material = material;
                item.shaderPass = pass;
                item.instanced = lastInstanced;
            }
        }
    }
    const SortingCriteria sorting = drawing.sortingCriteria;
    if (sorting == SortingCriteria::None)
    {
        return;
    }
    const bool byQueue = HasFlag(sorting, SortingCriteria::RenderQueue);
    const bool backToFront = HasFlag(sorting, SortingCriteria::BackToFront);
    const bool frontToBack = HasFlag(sorting, SortingCriteria::QuantizedFrontToBack);
    const bool byState = HasFlag(sorting, SortingCriteria::OptimizeStateChanges);
    // Sorted on copies of the keys, next to each other (the distance lives in the visible
    // renderer, a step away), with the draws' own order among equals; then the draws follow.
    struct Key
    {
        int queue;
        float distance;
        int quantized;
        int32_t material;  // instance id: an order that does not hang on where materials lie in memory
        std::size_t index;
    };
    static thread_local std::vector<Key> keys;
    keys.clear();
    keys.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const DrawItem& item = out[i];
        const float distance = item.visible->distance;
        // Quantized: objects at nearly the same depth keep their state order. Distances past what
        // an int holds in quarter units share the last step (the cast alone is undefined there);
        // an orthographic camera's depths may lie behind its position.
        const int quantized =
            frontToBack ? static_cast<int>(std::clamp(distance * 4.0f, -2.0e9f, 2.0e9f)) : 0;
        keys.push_back(
            {item.renderQueue, distance, quantized, byState ? item.material->GetInstanceID() : 0, i});
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const Key& a, const Key& b)
                     {
                         if (byQueue && a.queue != b.queue)
                         {
                             return a.queue < b.queue;
                         }
                         if (backToFront && a.distance != b.distance)
                         {
                             return a.distance > b.distance;
                         }
                         if (frontToBack && a.quantized != b.quantized)
                         {
                             return a.quantized < b.quantized;
                         }
                         if (byState && a.material != b.material)
                         {
                             return a.material < b.material;
                         }
                         return false;
                     });
    static thread_local std::vector<DrawItem> sorted;
    sorted.clear();
    sorted.reserve(out.size());
    for (const Key& key : keys)
    {
        sorted.push_back(out[key.index]);
    }
    out.swap(sorted);
}

std::size_t CountDrawBatches(std::span<const DrawItem> items)
{
    std::size_t batches = 0;
    for (std::size_t i = 0; i < items.size(); i = DrawBatchEnd(items, i))
    {
        ++batches;
    }
    return batches;
}

}  // namespace Engine
