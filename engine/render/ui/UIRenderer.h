#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/CommandBuffer.h"
#include "engine/scene/graphics/Color.h"

namespace Engine
{

class Camera;
class Canvas;
class GlyphAtlas;
class Graphic;
class Material;
class Mesh;
class Texture;
class Texture2D;

/// The UI shaders (GLSL, registered with `ShaderLibrary` and `Shader`). Every one draws vertex
/// colour over its own content, clipped to `_ClipRect` (x min, y min, x max, y max in canvas
/// world units) faded over `_ClipSoftness` when `_UseClipRect` is 1, and faded by the soft mask
/// above it (`_SoftMaskTex` over `_SoftMaskRect`, `_SoftMaskParams` = on, softness, alpha). Pass 0
/// ("UIOverlay") ignores depth; pass 1 ("UIDepth") tests depth and writes none.
///   "UI/Default": `_MainTex` times the vertex colour.
///   "UI/Default Font": the same with the texture's alpha as coverage (glyph atlas pages).
///   The design system's: "Sdf/Rectangle", "Sdf/SoftShadow", "Sdf/CornerRounding",
///   "Sdf/Outline", "Sdf/LinearGradient", "Sdf/RadialGradientCSS", "VEXO/HSB",
///   "UI/RoundedCorners" (see UIShaders.cpp for what each draws from its properties).
/// Idempotent.
void RegisterUIShaders();
inline constexpr const char* UIDefaultShaderName = "UI/Default";
inline constexpr const char* UITextShaderName = "UI/Default Font";
/// Stencil masks nest this deep; a deeper `Mask` clips as its rectangle (logged once).
inline constexpr int MaxStencilDepth = 8;

/// What one `Record` call did.
struct UIDrawStats
{
    int canvases = 0;
    int graphics = 0;
    int batches = 0;
    int glyphs = 0;
    /// Graphics whose vertices were built again, and batch meshes uploaded again.
    int graphicsRebuilt = 0;
    int meshesRebuilt = 0;
};

/// Turns canvases into draws. Each graphic's vertices are kept and built again only when its
/// signature changes (vertex version, rectangle and transform, colour, effective alpha, sprite,
/// fill, clip); consecutive graphics of one material, texture, clip, stencil state and soft mask
/// share one mesh and draw. Graphics draw depth first in hierarchy order. `RectMask2D` cuts by a
/// clip rectangle with softness (nested ones intersect); `Mask` cuts by its graphic's shape in the
/// stencil when the target has a stencil plane (nested up to `MaxStencilDepth`), else by its
/// rectangle; `SoftMask` fades what lies below it by its graphic's alpha.
class UIRenderer
{
public:
    UIRenderer();
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    /// Overlay canvases by sorting layer, sorting order, then enable order (nested canvases that
    /// override sorting among them).
    static std::vector<Canvas*> SortedOverlayCanvases();
    /// Screen-space-camera and world-space canvases that `camera` draws, in the same order.
    static std::vector<Canvas*> CanvasesOfCamera(const Camera& camera);

    /// Hands the engine's frame a renderer of its own that draws the overlay canvases into the
    /// screen after every camera (`RenderPipelineManager::SetFrameOverlay`; its target has a
    /// stencil plane). Call it again after `RenderPipelineManager::Reset`.
    static void InstallFrameOverlay();

    /// Records the overlay canvases into the bound target of `width` × `height` pixels (after
    /// every camera). `stencil`: the bound target has a stencil plane cleared to 0.
    void RecordOverlay(CommandBuffer& cmd, int width, int height, bool stencil = false);
    /// Records the screen-space-camera and world-space canvases of `camera`, depth-tested and
    /// writing no depth (the final pass calls this for its non-overlay UI step; the camera's
    /// matrices must be set on the command list). A screen-space-camera canvas lies on the plane
    /// `planeDistance` in front of its camera, covering the view. The pipeline's targets have no
    /// stencil plane: masks clip as their rectangles here.
    void RecordNonOverlay(CommandBuffer& cmd, const Camera& camera);
    /// Records one canvas (and its nested canvases that do not override sorting) with the view
    /// and projection given: a canvas drawn into a render texture on request.
    void RecordCanvas(CommandBuffer& cmd, Canvas& canvas, const Matrix4x4& view, const Matrix4x4& projection,
                      bool depthTest, bool stencil = false);

    const UIDrawStats& stats() const { return _stats; }
    const GlyphAtlas& atlas() const;

    struct Item;
    struct Batch;
    struct Entry;
    struct CanvasBatches;

private:
    void BeginRecord();
    void Collect(Canvas& canvas, float pixelScale, bool stencil);
    /// Draws the collected graphics; `placement` maps canvas coordinates to the world.
    void Draw(CommandBuffer& cmd, const Canvas& canvas, bool depthTest, const Matrix4x4& placement);
    const Material& MaterialFor(const Graphic& graphic, bool text);
    Texture2D* AtlasPage(int page);

    UIDrawStats _stats;
    std::unique_ptr<GlyphAtlas> _atlas;
    std::vector<std::shared_ptr<Texture2D>> _atlasPages;
    std::vector<uint64_t> _atlasVersions;
    uint64_t _atlasGeneration = 0;  // grows when the atlas is cleared: texts build anew
    uint64_t _atlasClearedFrame = 0;
    std::shared_ptr<Texture2D> _white;
    std::shared_ptr<Material> _default;
    std::shared_ptr<Material> _text;
    std::unordered_map<const Graphic*, std::unique_ptr<Item>> _items;
    std::vector<Entry> _order;
    MaterialPropertyBlock _properties;
    std::unordered_map<const Canvas*, std::unique_ptr<CanvasBatches>> _batches;
    std::map<std::string, bool> _reportedShaders;
    bool _reportedDepth = false;
    uint64_t _frame = 0;
};

}  // namespace Engine
