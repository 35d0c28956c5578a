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

/// The UI shaders (GLSL, registered with `ShaderLibrary` and `Shader`):
///   "UI/Default": vertex colour times `_MainTex`, clipped to `_ClipRect` (x min, y min, x max,
///     y max in canvas world units) faded over `_ClipSoftness` when `_UseClipRect` is 1. Pass 0
///     ("UIOverlay") ignores depth; pass 1 ("UIDepth") tests depth and writes none.
///   "UI/Default Font": the same with the texture's alpha as coverage (glyph atlas pages).
/// Idempotent.
void RegisterUIShaders();
inline constexpr const char* UIDefaultShaderName = "UI/Default";
inline constexpr const char* UITextShaderName = "UI/Default Font";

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
/// fill, clip); consecutive graphics of one material, texture and clip share one mesh and draw.
/// Graphics draw depth first in hierarchy order. Rect masks (`RectMask2D`, and `Mask` clipped as
/// its rectangle) cut by a clip rectangle with softness; nested rect masks intersect.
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

    /// Records the overlay canvases into the bound target of `width` × `height` pixels (after
    /// every camera).
    void RecordOverlay(CommandBuffer& cmd, int width, int height);
    /// Records the screen-space-camera and world-space canvases of `camera`, depth-tested and
    /// writing no depth (the final pass calls this for its non-overlay UI step; the camera's
    /// matrices must be set on the command list). A screen-space-camera canvas lies on the plane
    /// `planeDistance` in front of its camera, covering the view.
    void RecordNonOverlay(CommandBuffer& cmd, const Camera& camera);
    /// Records one canvas (and its nested canvases that do not override sorting) with the view
    /// and projection given: a canvas drawn into a render texture on request.
    void RecordCanvas(CommandBuffer& cmd, Canvas& canvas, const Matrix4x4& view, const Matrix4x4& projection,
                      bool depthTest);

    const UIDrawStats& stats() const { return _stats; }
    const GlyphAtlas& atlas() const;

    struct Item;
    struct Batch;

private:
    void Collect(Canvas& canvas, float pixelScale);
    /// Draws the collected graphics; `placement` maps canvas coordinates to the world.
    void Draw(CommandBuffer& cmd, bool depthTest, const Matrix4x4& placement);
    const Material& MaterialFor(const Graphic& graphic, bool text);
    Texture2D* AtlasPage(int page);

    UIDrawStats _stats;
    std::unique_ptr<GlyphAtlas> _atlas;
    std::vector<std::shared_ptr<Texture2D>> _atlasPages;
    std::vector<uint64_t> _atlasVersions;
    std::shared_ptr<Texture2D> _white;
    std::shared_ptr<Material> _default;
    std::shared_ptr<Material> _text;
    std::unordered_map<const Graphic*, std::unique_ptr<Item>> _items;
    std::vector<Item*> _order;
    std::vector<std::unique_ptr<Batch>> _batches;
    std::map<std::string, bool> _reportedShaders;
    uint64_t _frame = 0;
};

}  // namespace Engine
