#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/render/Light.h"
#include "engine/render/RenderTypes.h"

namespace Engine
{

class Camera;
class Material;
class Mesh;
class Renderer;

/// What culling tests against: the camera's frustum planes (left, right, bottom, top, near, far),
/// its culling mask and position.
struct ScriptableCullingParameters
{
    std::array<Plane, 6> planes{};
    uint32_t cullingMask = 0xFFFFFFFFu;
    Vector3 cameraPosition;
    Vector3 cameraForward;
    Matrix4x4 worldToCamera;
    Matrix4x4 projection;
    bool orthographic = false;

    /// Whether the box is at least partly inside all six planes.
    bool Intersects(const Bounds& bounds) const;
};

/// The camera's culling parameters; false for a camera that gives none (a zero-sized pixel
/// rectangle or a degenerate projection).
bool TryGetCullingParameters(const Camera& camera, ScriptableCullingParameters& parameters);

/// A renderer that survived culling, with what drawing needs copied out of the scene.
struct VisibleRenderer
{
    const Renderer* renderer = nullptr;
    const Mesh* mesh = nullptr;
    /// The renderer's shared materials (material i draws sub-mesh i; a sub-mesh without a
    /// material is not drawn).
    std::span<const std::shared_ptr<Material>> materials;
    Matrix4x4 localToWorld;
    Bounds worldBounds;
    int layer = 0;
    /// From the camera to the bounds' centre; for an orthographic camera, the centre's depth along
    /// the view direction (negative behind the camera's position).
    float distance = 0.0f;
};

/// A light that survived culling.
struct VisibleLight
{
    const Light* light = nullptr;
    LightType lightType = LightType::Directional;
    /// Colour times intensity.
    Color finalColor;
    Matrix4x4 localToWorldMatrix;
    float range = 0.0f;
    float spotAngle = 0.0f;
};

/// What one cull found (owned by the render context that culled).
struct CullingData
{
    ScriptableCullingParameters parameters;
    std::vector<VisibleRenderer> renderers;
    std::vector<VisibleLight> lights;
};

/// Culls the loaded scenes (and the objects kept across loads) into `out`: active, enabled mesh
/// renderers with a mesh whose layer is in the culling mask and whose world box meets the frustum;
/// active, enabled lights (point and spot lights when their sphere meets the frustum). A box whose
/// centre is not finite or whose size is not a number, and a light whose position or range is
/// not a number, meet nothing. Reads the renderer and light lists of `RenderRegistry`, not the
/// scenes.
void CullScene(const ScriptableCullingParameters& parameters, CullingData& out);

/// The outcome of one cull: visible renderers (scene order) and visible lights (directional lights
/// first, then the others, each in scene order). Valid until the render context it came from is
/// submitted (`ScriptableRenderContext::Submit`).
class CullingResults
{
public:
    CullingResults() = default;
    explicit CullingResults(const CullingData* data) : _data(data) {}

    bool IsValid() const { return _data != nullptr; }
    std::span<const VisibleRenderer> visibleRenderers() const;
    std::span<const VisibleLight> visibleLights() const;
    const ScriptableCullingParameters* parameters() const;

private:
    const CullingData* _data = nullptr;
};

/// Which renderers of a cull go into a list: render-queue range and layer mask (and the
/// renderer's own rendering-layer mask is not modelled).
struct FilteringSettings
{
    RenderQueueRange renderQueueRange = RenderQueueRange::all();
    uint32_t layerMask = 0xFFFFFFFFu;
};

/// How a list draws: the shader pass tags it takes (a material whose shader has none of them is
/// left out; the first tag found decides the pass), the order, the per-object data and an
/// optional material that replaces every renderer's (drawn with its pass `overrideMaterialPass`).
struct DrawingSettings
{
    std::array<std::string, 4> shaderPassNames{};
    int shaderPassCount = 0;
    SortingCriteria sortingCriteria = SortingCriteria::None;
    PerObjectData perObjectData = PerObjectData::None;
    const Material* overrideMaterial = nullptr;
    int overrideMaterialPass = 0;
    /// Neighbouring draws of the same mesh, sub-mesh, material and pass go to the GPU as one
    /// instanced draw when the pass's vertex stage reads the per-instance matrices (see
    /// `InstancedMatricesSource`). The list's order and what each draw shows stay the same.
    bool enableInstancing = true;

    DrawingSettings() = default;
    DrawingSettings(std::string passName, SortingCriteria sorting)
        : sortingCriteria(sorting)
    {
        SetShaderPassName(0, std::move(passName));
    }
    void SetShaderPassName(int index, std::string passName);
};

/// Everything a renderer list is made of.
struct RendererListDesc
{
    CullingResults cullingResults;
    const Camera* camera = nullptr;
    DrawingSettings drawing;
    FilteringSettings filtering;
};

/// One draw of a renderer list: a sub-mesh of a visible renderer with one material and pass.
struct DrawItem
{
    const VisibleRenderer* visible = nullptr;
    const Material* material = nullptr;
    int subMesh = 0;
    int shaderPass = 0;  // index of the pass in the material's shader source
    int renderQueue = 2000;
    /// The list allows instancing and the pass's vertex stage reads per-instance matrices.
    bool instanced = false;
};

/// Whether the matrix turns handedness around (its upper 3 × 3 has a negative determinant).
inline bool Mirrors(const Matrix4x4& m)
{
    return m.m00 * (m.m11 * m.m22 - m.m12 * m.m21) - m.m01 * (m.m10 * m.m22 - m.m12 * m.m20) +
               m.m02 * (m.m10 * m.m21 - m.m11 * m.m20) <
           0.0f;
}

/// The end of the batch of draws that starts at `begin`: the draws after it that show the same
/// mesh and sub-mesh with the same material and pass, all of them instanced and mirrored alike,
/// are drawn with it in one instanced draw (in list order). A draw that is not instanced is a
/// batch of its own.
inline std::size_t DrawBatchEnd(std::span<const DrawItem> items, std::size_t begin)
{
    const DrawItem& first = items[begin];
    std::size_t end = begin + 1;
    if (!first.instanced)
    {
        return end;
    }
    int mirrored = -1;  // whether the first draw's matrix mirrors, looked up once a neighbour matches
    while (end < items.size())
    {
        const DrawItem& next = items[end];
        if (!next.instanced || next.visible->mesh != first.visible->mesh || next.subMesh != first.subMesh ||
            next.material != first.material || next.shaderPass != first.shaderPass)
        {
            break;
        }
        if (mirrored < 0)
        {
            mirrored = Mirrors(first.visible->localToWorld) ? 1 : 0;
        }
        if (Mirrors(next.visible->localToWorld) != (mirrored == 1))
        {
            break;
        }
        ++end;
    }
    return end;
}

/// The number of draws the GPU gets for a list (batches of `DrawBatchEnd`).
std::size_t CountDrawBatches(std::span<const DrawItem> items);

/// Builds the draws of a list into `out` (cleared first), filtered and sorted as the description
/// says. Used by the render graph for the lists of passes it keeps.
void BuildRendererList(const RendererListDesc& desc, std::vector<DrawItem>& out);

}  // namespace Engine
