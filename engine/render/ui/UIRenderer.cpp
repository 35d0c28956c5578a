/*
 * Turns canvases into batched draws recorded in a command buffer. Each `Record…` method calls
 * `BeginRecord` once, then handles its canvases in turn: `Collect` walks the object tree, rebuilds
 * the vertices of changed graphics and lists the draws in `_order`, and `Draw` merges neighbouring
 * entries into meshes and records them. `_order` is refilled for each canvas, so `Draw` must
 * follow `Collect` before the next canvas is collected. Work is saved at two levels by signatures:
 * an item keeps its vertices while its hash stands, and a batch keeps its mesh while its items and
 * their hashes stand.
 */
#include "engine/render/ui/UIRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Selectable.h"
#include "engine/text/GlyphAtlas.h"

namespace Engine
{

namespace
{

constexpr float Pi = 3.14159265358979f;
/// Tiles one tiled image may draw (a tiny sprite on a large rectangle would otherwise make
/// millions of quads).
constexpr int MaxTiles = 4096;

// Folds `v` into the running hash `h`. The result depends on the order of the calls, so swapping
// the values of two fields generally changes a signature too.
size_t Mix(size_t h, size_t v)
{
    return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}
// Comparing bits also lets a NaN match itself, so a graphic with a NaN input keeps a steady
// signature instead of being rebuilt on each record.
size_t MixFloat(size_t h, float f)
{
    // The bits themselves (−0 and 0 differ: at worst a graphic is built once more).
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return Mix(h, bits);
}

// Zero and negative sizes pass this test, so callers check the sign of the width and height
// themselves.
bool Finite(const Rect& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Reads the destroyed flag through the object, so a non-null pointer must still lead to readable
// memory. It tells a destroyed object that is still held from a live one.
bool Alive(const Object* object)
{
    return object != nullptr && !object->Life()->destroyed;
}

// While `on` is false the rectangle and softness carry no meaning. An active clip with an empty
// rectangle is a different thing: it cuts everything away.
struct Clip
{
    bool on = false;
    Rect rect;  // world units
    Vector2 softness;
};

// Two inactive clips are equal whatever rectangle they still hold, so unclipped graphics can share
// a batch. A NaN in an active clip makes it unequal even to itself, which merely splits the batch.
bool SameClip(const Clip& a, const Clip& b)
{
    return a.on == b.on && (!a.on || (a.rect.x == b.rect.x && a.rect.y == b.rect.y && a.rect.width == b.rect.width &&
                                       a.rect.height == b.rect.height && a.softness.x == b.softness.x &&
                                       a.softness.y == b.softness.y));
}

/// The stencil state of one draw: off, a mask writing its shape, or a graphic tested against the
/// masks above it.
struct Stencil
{
    bool on = false;
    int ref = 0;
    CompareFunction comp = CompareFunction::Always;
    StencilOp op = StencilOp::Keep;
    uint8_t read = 0xFF;
    uint8_t write = 0xFF;
    // Zero writes no colour, which lets a hidden mask still put its shape in the stencil.
    uint8_t colorMask = 0xF;
    friend bool operator==(const Stencil&, const Stencil&) = default;
};

/// Graphics below `depth` stencil masks draw where all of them wrote.
Stencil Inside(int depth)
{
    // Each enclosing mask owns one bit, counted from the lowest. For depth 3 the reference and
    // read mask are both (1 << 3) - 1 = 7, so a pixel passes when its three low bits are all set.
    // The write mask of 0 keeps ordinary graphics from disturbing the masks. The cast to eight
    // bits holds the whole value up to depth 8.
    Stencil s;
    if (depth <= 0)
    {
        return s;
    }
    s.on = true;
    s.ref = (1 << depth) - 1;
    s.comp = CompareFunction::Equal;
    s.read = static_cast<uint8_t>(s.ref);
    s.write = 0;
    return s;
}

/// The mask at `depth` (0 outermost) writing its bit inside the masks above it, or (`undo`)
/// taking it away again after its children.
Stencil MaskWrite(int depth, bool showGraphic, bool undo)
{
    // The mask's own draw is tested against the masks above it, and its result is what
    // `Inside(depth + 1)` later looks for. The write and its undo must use the same depth and the
    // same geometry, or bits stay behind for later draws.
    Stencil s;
    s.on = true;
    const int bit = 1 << depth;
    // The undo draw repeats the shape for the stencil's sake alone, so it writes no colour even
    // when the mask's graphic is shown.
    s.colorMask = showGraphic && !undo ? 0xF : 0;
    if (depth == 0)
    {
        // The outermost mask has nothing above it to test. Its write mask stays 0xFF, so it sets
        // the whole stored value to 1, and its undo sets the whole value to 0.
        s.ref = 1;
        s.comp = CompareFunction::Always;
        s.op = undo ? StencilOp::Zero : StencilOp::Replace;
        return s;
    }
    // At depth 2 the bit is 4. Writing uses reference 7 and read mask 3, so it passes where the
    // low two bits are set and stores 7. Undo uses reference 3 with the same test and write mask
    // 7, which stores 3: bit 4 goes and the outer masks' bits remain.
    s.ref = undo ? bit - 1 : (bit | (bit - 1));
    s.comp = CompareFunction::Equal;
    s.op = StencilOp::Replace;
    s.read = static_cast<uint8_t>(bit - 1);
    s.write = static_cast<uint8_t>(bit | (bit - 1));
    return s;
}

/// The soft mask above a graphic: its rectangle (world units), sprite texture and uv, softness
/// and alpha.
struct Soft
{
    // Belongs to the entry rather than the item: a change here can split or join batches but does
    // not rebuild the graphic's vertices.
    bool on = false;
    Rect rect;
    Rect uv;
    Texture* texture = nullptr;
    float softness = 0.0f;
    float alpha = 1.0f;
};

// As with clips, two inactive soft masks are equal whatever else they hold. Textures are compared
// by address.
bool SameSoft(const Soft& a, const Soft& b)
{
    return a.on == b.on && (!a.on || (a.texture == b.texture && a.rect.x == b.rect.x && a.rect.y == b.rect.y &&
                                       a.rect.width == b.rect.width && a.rect.height == b.rect.height &&
                                       a.uv.x == b.uv.x && a.uv.y == b.uv.y && a.uv.width == b.uv.width &&
                                       a.uv.height == b.uv.height && a.softness == b.softness && a.alpha == b.alpha));
}

/// Where a graphic lies: the clip, stencil depth and soft mask of what encloses it.
struct Scope
{
    // Passed down the tree by const reference. Every object copies it and changes the copy for its
    // children, so a mask or group on one object cannot leak to its siblings.
    Clip clip;
    int stencilDepth = 0;
    Soft soft;
    float groupAlpha = 1.0f;  // `CanvasGroup::EffectiveAlpha` of the parent
};

/// The axis-aligned bounds of a rectangle transform in world units.
Rect WorldBounds(const RectTransform& rect)
{
    // A rotated rectangle gives a larger box than its own: a square of side 2 turned by 45 degrees
    // gets bounds about 2.83 wide and high. The z of the corners is dropped. Rectangle clips are
    // built from this box, so they do not follow a rotation.
    const auto corners = rect.GetWorldCorners();
    float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (const Vector3& c : corners)
    {
        x0 = std::min(x0, c.x);
        y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x);
        y1 = std::max(y1, c.y);
    }
    return Rect::MinMaxRect(x0, y0, x1, y1);
}

}  // namespace

/// One graphic's vertices (world units), kept until its signature changes.
struct UIRenderer::Item
{
    // Also the key under which `_items` keeps this item. An address can be used again by a later
    // object, so it counts as the same graphic only together with `instanceId`.
    const Graphic* graphic = nullptr;
    int32_t instanceId = 0;
    // What the graphic is (its type never changes).
    Image* image = nullptr;
    RawImage* raw = nullptr;
    Text* text = nullptr;
    // Such a graphic has an item but is not drawn and does not count as the graphic of a mask.
    bool touchable = false;
    std::string fontName;
    // Kept beside the name so that the string is hashed again only when the name has changed,
    // while the comparison runs on each record.
    size_t fontHash = 0;
    // Hash of the inputs the vertices, clip, texture and material were last built from; meaningful
    // once `built` is set.
    size_t signature = 0;
    bool built = false;
    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;
    std::vector<Color> colors;
    std::vector<int> triangles;  // indices into this item's vertices
    // Not owned. `Collect` checks that it is alive on each record before listing the item, because
    // it may be destroyed while the signature stays the same.
    Texture* texture = nullptr;
    const Material* material = nullptr;
    Clip clip;
    int glyphs = 0;
    // The record in which this graphic last reached the signature check. `BeginRecord` drops items
    // whose number has fallen too far behind. Touchable graphics and hidden ones that write no
    // stencil leave it untouched, so their items are dropped and made again from time to time.
    uint64_t frame = 0;
};

/// One draw of an item: a graphic in its place, or a mask's graphic again taking its stencil away.
struct UIRenderer::Entry
{
    // Stays valid through the record: items live on the heap, so growth of `_items` does not move
    // them, and they are erased in `BeginRecord`, before anything is collected.
    Item* item = nullptr;
    Stencil stencil;
    Soft soft;
    bool undo = false;  // a mask's second draw
};

/// Consecutive entries of one material, texture, clip, stencil and soft mask: one mesh, one draw.
struct UIRenderer::Batch
{
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    // Compared as addresses and not read through, since an item may have been erased since the
    // last record. A new item at the same address is told apart by its signature, which includes
    // the graphic's instance id.
    std::vector<const Item*> items;
    std::vector<size_t> signatures;
};

/// The batches of one canvas, kept from frame to frame.
struct UIRenderer::CanvasBatches
{
    // Matched to the draws by position: the third run of entries is compared with the third batch
    // of the last record. A new run at the front therefore shifts the later ones and usually
    // rebuilds their meshes. The list does not shrink, so batches beyond those in use wait with
    // their old contents.
    std::vector<std::unique_ptr<Batch>> batches;
    uint64_t frame = 0;
};

namespace
{

/// Writes quads and fans of one graphic in its rectangle's local space, transformed to world.
class Builder
{
public:
    // Creating a builder already empties the item's geometry, so a graphic that then adds nothing
    // ends up with no triangles and is left out of the draws. The item is held by reference and
    // must outlive the builder.
    Builder(UIRenderer::Item& item, const Matrix4x4& toWorld, const Color& color)
        : _item(item), _toWorld(toWorld), _color(color)
    {
        item.positions.clear();
        item.uvs.clear();
        item.colors.clear();
        item.triangles.clear();
    }

    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
    {
        // Written as negated comparisons so that a NaN edge is refused together with empty and
        // inverted quads.
        if (!(x1 > x0) || !(y1 > y0))
        {
            return;
        }
        const int base = static_cast<int>(_item.positions.size());
        Vertex(x0, y0, u0, v0);
        Vertex(x0, y1, u0, v1);
        Vertex(x1, y1, u1, v1);
        Vertex(x1, y0, u1, v0);
        // The corners run bottom left, top left, top right, bottom right. With 4 vertices already
        // present the indices are 4, 5, 6 and 4, 6, 7.
        _item.triangles.insert(_item.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }

    /// A fan from `center` over the rectangle `r`, from `start` degrees over `sweep` degrees
    /// (negative: clockwise); uv follows the position linearly over `uv`.
    void Fan(const Rect& r, Vector2 center, float start, float sweep, const Rect& uv)
    {
        // One step covers at most 4 degrees: a sweep of 90 gives ceil(22.5) = 23 steps. The
        // minimum of one keeps a tiny sweep visible and the division by `steps` below defined.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 4.0f)));
        const int base = static_cast<int>(_item.positions.size());
        Point(r, center, uv);
        for (int i = 0; i <= steps; ++i)
        {
            const float a = (start + sweep * static_cast<float>(i) / static_cast<float>(steps)) * Pi / 180.0f;
            const Vector2 d(std::cos(a), std::sin(a));
            // Finds where the ray from the centre leaves the rectangle: the nearest of the edges
            // it heads for. From (50, 50) in a 100 by 100 rectangle at 45 degrees both distances
            // are about 70.7, giving the corner (100, 100). The 1e-6 limits matter when the centre
            // lies on an edge: at 90 degrees the cosine is rounding noise rather than zero, and
            // dividing the zero distance by it would pull the point back onto the centre.
            float t = 1e30f;
            if (d.x > 1e-6f) t = std::min(t, (r.xMax() - center.x) / d.x);
            if (d.x < -1e-6f) t = std::min(t, (r.xMin() - center.x) / d.x);
            if (d.y > 1e-6f) t = std::min(t, (r.yMax() - center.y) / d.y);
            if (d.y < -1e-6f) t = std::min(t, (r.yMin() - center.y) / d.y);
            Point(r, Vector2(center.x + d.x * t, center.y + d.y * t), uv);
        }
        // There is one more rim point than there are steps, so the last triangle's `base + 2 + i`
        // is the last vertex added. The sign of the sweep decides the winding.
        for (int i = 0; i < steps; ++i)
        {
            _item.triangles.insert(_item.triangles.end(), {base, base + 1 + i, base + 2 + i});
        }
    }

private:
    // Maps a position to its share of the rectangle and that share into `uv`. At x = 25 of a width
    // of 100, with uv starting at 0.5 and 0.25 wide, u is 0.5 + 0.25 * 0.25 = 0.5625. A flat
    // rectangle takes the start of the uv instead of dividing by zero.
    void Point(const Rect& r, Vector2 p, const Rect& uv)
    {
        const float fx = r.width > 0.0f ? (p.x - r.xMin()) / r.width : 0.0f;
        const float fy = r.height > 0.0f ? (p.y - r.yMin()) / r.height : 0.0f;
        Vertex(p.x, p.y, uv.x + fx * uv.width, uv.y + fy * uv.height);
    }
    void Vertex(float x, float y, float u, float v)
    {
        // Positions are baked in world units, which lets `Draw` join graphics with different
        // transforms in one mesh. In return, a moved graphic must be rebuilt, so its matrix is
        // part of the signature.
        _item.positions.push_back(_toWorld.MultiplyPoint3x4(Vector3(x, y, 0.0f)));
        _item.uvs.emplace_back(u, v);
        _item.colors.push_back(_color);
    }

    UIRenderer::Item& _item;
    Matrix4x4 _toWorld;
    Color _color;
};

// Turns the sprite's pixel rectangle into texture fractions: (32, 0, 64, 64) in a 128 by 128
// texture becomes (0.25, 0, 0.5, 0.5). Without a usable texture size it gives the full unit
// rectangle, which also avoids dividing by zero.
Rect SpriteUV(const Sprite& sprite)
{
    const auto& texture = sprite.texture();
    if (!texture || texture->width() <= 0 || texture->height() <= 0)
    {
        return Rect(0.0f, 0.0f, 1.0f, 1.0f);
    }
    const Rect r = sprite.rect();
    const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    return Rect(r.x / w, r.y / h, r.width / w, r.height / h);
}

// Emits the geometry of one image in its rectangle's local units. `r` is taken by value because
// keeping the aspect shrinks it. A property read here must also enter the signature in `Collect`,
// or changing it would leave the old vertices in place.
void BuildImage(const Image& image, Builder& b, Rect r)
{
    const Sprite* sprite = image.sprite.get();
    const Rect uv = sprite != nullptr ? SpriteUV(*sprite) : Rect(0.0f, 0.0f, 1.0f, 1.0f);
    // Kept above zero because sizes in sprite pixels are divided by it below.
    const float ppu = std::max(image.pixelsPerUnit(), 1e-4f);
    // Simple and filled images that preserve the sprite's aspect draw in the centred part of the
    // rectangle that has it.
    if (image.preserveAspect && (image.type == Image::Type::Simple || image.type == Image::Type::Filled) &&
        sprite != nullptr && sprite->rect().height > 0.0f && r.height > 0.0f)
    {
        // A square sprite in a 200 by 100 rectangle has aspect 1 against 2, so the width becomes
        // 100 and x moves in by 50. A rectangle too tall for the sprite is cut in height in the
        // same way.
        const float aspect = sprite->rect().width / sprite->rect().height;
        if (r.width / r.height > aspect)
        {
            const float w = r.height * aspect;
            r = Rect(r.x + (r.width - w) / 2.0f, r.y, w, r.height);
        }
        else
        {
            const float h = r.width / aspect;
            r = Rect(r.x, r.y + (r.height - h) / 2.0f, r.width, h);
        }
    }
    switch (image.type)
    {
        case Image::Type::Simple:
        {
            b.Quad(r.xMin(), r.yMin(), r.xMax(), r.yMax(), uv.xMin(), uv.yMin(), uv.xMax(), uv.yMax());
            return;
        }
        case Image::Type::Sliced:
        {
            const Vector4 border = sprite != nullptr ? sprite->border() : Vector4();  // left, bottom, right, top
            // With no border there is nothing to keep unstretched, so one quad does the work of
            // nine.
            if (sprite == nullptr || (border.x <= 0 && border.y <= 0 && border.z <= 0 && border.w <= 0))
            {
                b.Quad(r.xMin(), r.yMin(), r.xMax(), r.yMax(), uv.xMin(), uv.yMin(), uv.xMax(), uv.yMax());
                return;
            }
            // Borders are given in sprite pixels and become local units here: 20 pixels at 2
            // pixels per unit take 10 units.
            float l = border.x / ppu, bo = border.y / ppu, ri = border.z / ppu, t = border.w / ppu;
            // Borders wider than the rectangle shrink together.
            if (l + ri > r.width && l + ri > 0.0f)
            {
                // Both sides keep their proportion: borders of 30 and 30 in a width of 40 are
                // scaled by 40 / 60 and become 20 each, which leaves the middle column empty
                // rather than inverted.
                const float k = r.width / (l + ri);
                l *= k;
                ri *= k;
            }
            if (bo + t > r.height && bo + t > 0.0f)
            {
                const float k = r.height / (bo + t);
                bo *= k;
                t *= k;
            }
            const auto& tex = sprite->texture();
            const float tw = static_cast<float>(tex ? tex->width() : 1), th = static_cast<float>(tex ? tex->height() : 1);
            // Four cut lines on each axis bound the nine cells. The uv cuts use the unshrunk
            // borders, so a squeezed border still shows its whole strip of the sprite. Cells
            // without width or height are discarded by `Quad`.
            const float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - ri, r.xMax()};
            const float ys[4] = {r.yMin(), r.yMin() + bo, r.yMax() - t, r.yMax()};
            const float us[4] = {uv.xMin(), uv.xMin() + border.x / tw, uv.xMax() - border.z / tw, uv.xMax()};
            const float vs[4] = {uv.yMin(), uv.yMin() + border.y / th, uv.yMax() - border.w / th, uv.yMax()};
            for (int y = 0; y < 3; ++y)
            {
                for (int x = 0; x < 3; ++x)
                {
                    if (x == 1 && y == 1 && !image.fillCenter)
                    {
                        continue;
                    }
                    b.Quad(xs[x], ys[y], xs[x + 1], ys[y + 1], us[x], vs[y], us[x + 1], vs[y + 1]);
                }
            }
            return;
        }
        case Image::Type::Tiled:
        {
            // A tile has the sprite's size in local units. Without a sprite the rectangle itself
            // is the one tile.
            const float tileW = sprite != nullptr ? sprite->rect().width / ppu : r.width;
            const float tileH = sprite != nullptr ? sprite->rect().height / ppu : r.height;
            if (!(tileW > 0.0f) || !(tileH > 0.0f))
            {
                return;
            }
            // The counts stay floats until the limit has been checked, because converting a float
            // too large for an int is undefined. Above the limit the sprite is stretched once over
            // the rectangle.
            const float columns = std::ceil(r.width / tileW), rows = std::ceil(r.height / tileH);
            if (columns * rows > static_cast<float>(MaxTiles))
            {
                b.Quad(r.xMin(), r.yMin(), r.xMax(), r.yMax(), uv.xMin(), uv.yMin(), uv.xMax(), uv.yMax());
                return;
            }
            // Tiles are counted, not stepped to: far from the rectangle's origin a tile can be
            // narrower than the float spacing there, and adding it would not move on.
            for (int row = 0; row < static_cast<int>(rows); ++row)
            {
                const float y = r.yMin() + tileH * static_cast<float>(row);
                const float y1 = std::min(y + tileH, r.yMax());
                for (int column = 0; column < static_cast<int>(columns); ++column)
                {
                    const float x = r.xMin() + tileW * static_cast<float>(column);
                    const float x1 = std::min(x + tileW, r.xMax());
                    // A tile cut by the far edge shows the matching part of the sprite instead of
                    // a squeezed whole. In a width of 250 with tiles of 100 there are 3 columns,
                    // and the last is 50 wide and takes half of the uv width.
                    b.Quad(x, y, x1, y1, uv.xMin(), uv.yMin(), uv.xMin() + uv.width * (x1 - x) / tileW,
                           uv.yMin() + uv.height * (y1 - y) / tileH);
                }
            }
            return;
        }
        case Image::Type::Filled:
        {
            const float amount = std::clamp(image.fillAmount(), 0.0f, 1.0f);
            if (amount <= 0.0f)
            {
                return;
            }
            const int origin = image.fillOrigin;
            if (image.fillMethod == Image::FillMethod::Horizontal || image.fillMethod == Image::FillMethod::Vertical)
            {
                const bool horizontal = image.fillMethod == Image::FillMethod::Horizontal;
                Rect part = r;
                Rect puv = uv;
                if (horizontal)
                {
                    // The picture is uncovered rather than squeezed, since position and uv shrink
                    // by the same factor: a quarter of a width of 200 draws 50 units with a
                    // quarter of the uv. Origin 1 anchors both at the far end.
                    part.width = r.width * amount;
                    puv.width = uv.width * amount;
                    if (origin == 1)
                    {
                        part.x = r.xMax() - part.width;
                        puv.x = uv.xMax() - puv.width;
                    }
                }
                else
                {
                    part.height = r.height * amount;
                    puv.height = uv.height * amount;
                    if (origin == 1)
                    {
                        part.y = r.yMax() - part.height;
                        puv.y = uv.yMax() - puv.height;
                    }
                }
                b.Quad(part.xMin(), part.yMin(), part.xMax(), part.yMax(), puv.xMin(), puv.yMin(), puv.xMax(),
                       puv.yMax());
                return;
            }
            float range = 360.0f, start = 90.0f;
            Vector2 center = r.center();
            // The remainder of a negative number is negative in C++, so it is lifted back into 0
            // to 3: an origin of -1 becomes 3. This keeps the table lookups below in range.
            const int k = ((origin % 4) + 4) % 4;
            if (image.fillMethod == Image::FillMethod::Radial360)
            {
                static constexpr float starts[4] = {270.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left
                start = starts[k];
            }
            else if (image.fillMethod == Image::FillMethod::Radial180)
            {
                range = 180.0f;
                // The centre sits in the middle of one side and the half turn opens into the
                // rectangle. For k = 0 it is the bottom side, and the clockwise sweep runs from
                // 180 over 90 to 0 degrees. For k = 1 it is the left side, running from 90 to -90.
                start = 180.0f - 90.0f * static_cast<float>(k);
                const Vector2 centers[4] = {{r.center().x, r.yMin()}, {r.xMin(), r.center().y},
                                            {r.center().x, r.yMax()}, {r.xMax(), r.center().y}};
                center = centers[k];
            }
            else
            {
                range = 90.0f;
                // The centre is a corner and the quarter turn spans the rectangle. For k = 0,
                // bottom left, a clockwise fill runs from 90 to 0 degrees; for k = 1, top left,
                // from 0 to -90.
                start = 90.0f - 90.0f * static_cast<float>(k);
                const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()},
                                            {r.xMax(), r.yMin()}};
                center = corners[k];
            }
            if (image.fillClockwise)
            {
                b.Fan(r, center, start, -range * amount, uv);
            }
            else
            {
                // Counter-clockwise fills start at the other end of the range (the same end for 360).
                const float from = range >= 360.0f ? start : start - range;
                // For a half turn at k = 0 the fill begins at 180 - 180 = 0 degrees and grows
                // towards 180, so at a full amount it covers the same area as the clockwise one.
                b.Fan(r, center, from, range * amount, uv);
            }
            return;
        }
    }
}

}  // namespace

UIRenderer::UIRenderer() : _atlas(std::make_unique<GlyphAtlas>())
{
    // Has to come before the two `Shader::Find` calls below, which look the UI shaders up by name.
    RegisterUIShaders();
    // A single white texel stands in wherever a graphic or soft mask has no texture, so untextured
    // draws go through the same path as textured ones.
    _white = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, false);
    _white->SetPixels32({Color32{255, 255, 255, 255}});
    _white->Apply(false);
    _default = std::make_shared<Material>(Shader::Find(UIDefaultShaderName));
    _text = std::make_shared<Material>(Shader::Find(UITextShaderName));
}

// Defined here, where the nested item and batch types and `GlyphAtlas` are complete, as destroying
// them through `unique_ptr` requires.
UIRenderer::~UIRenderer() = default;

const GlyphAtlas& UIRenderer::atlas() const
{
    return *_atlas;
}

namespace
{
// A screen-space camera canvas without a camera counts as an overlay canvas, so a canvas falls on
// exactly one of the two sides.
bool DrawsIn(const Canvas& canvas, bool overlay)
{
    const bool isOverlay = canvas.renderMode == RenderMode::ScreenSpaceOverlay ||
                           (canvas.renderMode == RenderMode::ScreenSpaceCamera && canvas.worldCamera == nullptr);
    return isOverlay == overlay;
}

/// Root canvases and nested canvases that override sorting, by sorting layer, order, then the
/// order they were enabled in.
std::vector<Canvas*> SortedRoots(const std::function<bool(const Canvas&)>& accept)
{
    std::vector<Canvas*> out;
    for (Canvas* c : Canvas::AllCanvases())
    {
        if (c == nullptr || !c->enabled() || c->gameObject() == nullptr || !c->gameObject()->activeInHierarchy())
        {
            continue;
        }
        // A nested canvas that does not override sorting is drawn within the walk of the canvas
        // around it; listing it here would draw it twice.
        if (!c->isRootCanvas() && !c->overrideSorting)
        {
            continue;
        }
        // The root decides where a nested canvas is drawn, so the nested canvas's own render mode
        // is not consulted while it has a root.
        const Canvas* root = c->rootCanvas();
        if (accept(root != nullptr ? *root : *c))
        {
            out.push_back(c);
        }
    }
    // The sort must be stable, since canvases equal in layer and order keep the sequence of
    // `AllCanvases` through it.
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b)
                     {
                         if (a->sortingLayerID != b->sortingLayerID)
                         {
                             return a->sortingLayerID < b->sortingLayerID;
                         }
                         return a->effectiveSortingOrder() < b->effectiveSortingOrder();
                     });
    return out;
}
}  // namespace

std::vector<Canvas*> UIRenderer::SortedOverlayCanvases()
{
    return SortedRoots([](const Canvas& root) { return DrawsIn(root, true); });
}

// World-space canvases are accepted for any camera, while a screen-space camera canvas belongs to
// the one camera it names.
std::vector<Canvas*> UIRenderer::CanvasesOfCamera(const Camera& camera)
{
    return SortedRoots(
        [&camera](const Canvas& root)
        {
            return !DrawsIn(root, true) && (root.worldCamera == &camera || root.renderMode == RenderMode::WorldSpace);
        });
}

void UIRenderer::InstallFrameOverlay()
{
    // The callback holds the shared pointer, so the renderer and its caches live as long as the
    // callback is kept and carry over from frame to frame.
    auto renderer = std::make_shared<UIRenderer>();
    RenderPipelineManager::SetFrameOverlay([renderer](CommandBuffer& cmd, int width, int height)
                                           { renderer->RecordOverlay(cmd, width, height, true); });
}

// Must run once at the start of each record, before any `Collect`: it resets the counters and is
// the point where items may be erased. `_frame` counts records rather than displayed frames, so a
// renderer recording twice per frame ages its caches twice as fast.
void UIRenderer::BeginRecord()
{
    _stats = UIDrawStats{};
    ++_frame;
    // A full atlas draws no glyph it does not hold yet (a new size, scale or character): it starts
    // again and every text builds anew against it. At most once every 64 records, so that a frame
    // needing more than the atlas holds does not rasterize all its glyphs again every frame.
    if (_atlas->full() && _frame - _atlasClearedFrame >= 64)
    {
        _atlas->Clear();
        _atlasClearedFrame = _frame;
        // The generation is hashed into each text's signature, which forces texts to place their
        // glyphs again. The versions are set to a value pages are not expected to reach, so that
        // `Draw` uploads a page even if its version after the clear repeats an earlier one.
        ++_atlasGeneration;
        std::fill(_atlasVersions.begin(), _atlasVersions.end(), std::numeric_limits<uint64_t>::max());
    }
    // Forget graphics and canvases not seen for a while (destroyed or moved away).
    if (_frame % 64 == 0)
    {
        // An entry last seen in record 60 is 68 behind at record 128 and goes; one seen in record
        // 70 is 58 behind and stays until a later sweep. Erasing returns the next iterator, so the
        // loop must not advance again.
        for (auto it = _items.begin(); it != _items.end();)
        {
            it = _frame - it->second->frame > 64 ? _items.erase(it) : std::next(it);
        }
        for (auto it = _batches.begin(); it != _batches.end();)
        {
            it = _frame - it->second->frame > 64 ? _batches.erase(it) : std::next(it);
        }
    }
}

void UIRenderer::RecordOverlay(CommandBuffer& cmd, int width, int height, bool stencil)
{
    BeginRecord();
    // Tested after `BeginRecord`, so that an empty target still resets the counters instead of
    // leaving the last record's.
    if (width <= 0 || height <= 0)
    {
        return;
    }
    // One world unit becomes one target pixel, with x running from 0 to `width` and y from 0 to
    // `height`.
    cmd.SetViewProjectionMatrices(Matrix4x4::identity, Matrix4x4::Ortho(0.0f, static_cast<float>(width), 0.0f,
                                                                static_cast<float>(height), -1000.0f, 1000.0f));
    for (Canvas* canvas : SortedOverlayCanvases())
    {
        Collect(*canvas, canvas->rootCanvas() != nullptr ? canvas->rootCanvas()->scaleFactor() : 1.0f, stencil);
        Draw(cmd, *canvas, false, Matrix4x4::identity);
        ++_stats.canvases;
    }
}

// Sets no view or projection matrices, unlike the other two record methods, so the canvases are
// drawn with those already in force on `cmd`. Stencil use is off here: plain masks clip by their
// rectangles instead of their shapes.
void UIRenderer::RecordNonOverlay(CommandBuffer& cmd, const Camera& camera)
{
    BeginRecord();
    for (Canvas* canvas : CanvasesOfCamera(camera))
    {
        // World units of a world-space canvas are drawn with one pixel per unit of its scale.
        const Canvas* root = canvas->rootCanvas() != nullptr ? canvas->rootCanvas() : canvas;
        Matrix4x4 placement = Matrix4x4::identity;
        if (root->renderMode == RenderMode::ScreenSpaceCamera)
        {
            // Screen pixels onto the plane `planeDistance` in front of the camera, filling its view.
            const Transform* eye = camera.transform();
            // A plane nearer than the camera's near plane would be cut away, so the distance is
            // raised to it.
            const float d = std::max(root->planeDistance, camera.nearClipPlane);
            const float h = static_cast<float>(std::max(1, Screen::height()));
            const float w = static_cast<float>(std::max(1, Screen::width()));
            // The field of view is in degrees, so multiplying by Pi / 360 gives half of it in
            // radians. At 60 degrees and distance 10 the view is 2 * 10 * tan(30°), about 11.55
            // units high; on a screen 1080 pixels high `k` is then about 0.0107 units per pixel.
            const float viewHeight = camera.orthographic ? 2.0f * camera.orthographicSize
                                                         : 2.0f * d * std::tan(camera.fieldOfView * Pi / 360.0f);
            const float k = viewHeight / h;
            const Vector3 right = eye->rotation() * Vector3(1, 0, 0);
            const Vector3 up = eye->rotation() * Vector3(0, 1, 0);
            // Starts at the centre of the view on the plane and steps back half its width and
            // height, so canvas point (0, 0) lands in the lower left corner and (w / 2, h / 2) on
            // the camera's axis.
            const Vector3 origin = eye->position() + eye->forward() * d - right * (k * w / 2.0f) - up * (k * h / 2.0f);
            placement = Matrix4x4::TRS(origin, eye->rotation(), Vector3(k, k, 1.0f));
        }
        Collect(*canvas, root->scaleFactor(), false);
        Draw(cmd, *canvas, true, placement);
        ++_stats.canvases;
    }
}

// Draws one given canvas with the caller's matrices and does not sort or filter it by render mode.
// Nested canvases that override sorting are skipped by `Collect` and so are missing from this
// record; they need a call of their own.
void UIRenderer::RecordCanvas(CommandBuffer& cmd, Canvas& canvas, const Matrix4x4& view, const Matrix4x4& projection,
                              bool depthTest, bool stencil)
{
    BeginRecord();
    cmd.SetViewProjectionMatrices(view, projection);
    Collect(canvas, canvas.rootCanvas() != nullptr ? canvas.rootCanvas()->scaleFactor() : 1.0f, stencil);
    Draw(cmd, canvas, depthTest, Matrix4x4::identity);
    ++_stats.canvases;
}

// Resolves to the graphic's own material, or to a built-in one when that is missing, destroyed or
// has a shader without a program. The item keeps the address of the result, and the signature
// hashes that address, so a switch between the two rebuilds the item.
const Material& UIRenderer::MaterialFor(const Graphic& graphic, bool text)
{
    const auto* material = dynamic_cast<const Material*>(graphic.materialForRendering().get());
    if (material == nullptr || !Alive(material))
    {
        return text ? *_text : *_default;
    }
    if (ShaderLibrary::ForMaterial(*material) == nullptr)
    {
        const std::string name = material->shader() ? material->shader()->name : std::string("(none)");
        // Looking a name up adds it as false, so each shader is reported once in the renderer's
        // lifetime rather than on every record.
        if (!_reportedShaders[name])
        {
            _reportedShaders[name] = true;
            Debug::LogWarning("UI shader '" + name + "' has no program; drawing with " + UIDefaultShaderName);
        }
        return text ? *_text : *_default;
    }
    return *material;
}

// Creates the textures that mirror the atlas pages as they are first needed; their pixels arrive
// later, in `Draw`. A page number outside the atlas gives null, which the text code treats as a
// glyph with nothing to draw. Textures and versions grow together, so one index serves both lists.
Texture2D* UIRenderer::AtlasPage(int page)
{
    const auto& pages = _atlas->pages();
    if (page < 0 || page >= static_cast<int>(pages.size()))
    {
        return nullptr;
    }
    while (_atlasPages.size() < pages.size())
    {
        _atlasPages.push_back(std::make_shared<Texture2D>(GlyphAtlas::PageSize, GlyphAtlas::PageSize,
                                                          TextureFormat::RGBA32, false));
        _atlasVersions.push_back(0);
    }
    return _atlasPages[static_cast<size_t>(page)].get();
}

// Walks the canvas depth first, a parent before its children and children in order, and that
// sequence is the drawing order. Changed graphics are rebuilt on the way. With `stencil` false,
// plain masks fall back to rectangle clips.
void UIRenderer::Collect(Canvas& canvas, float pixelScale, bool stencil)
{
    _order.clear();
    if (!(pixelScale > 0.0f) || !std::isfinite(pixelScale))
    {
        pixelScale = 1.0f;
    }
    // The tint a selectable gives its target graphic (only with the colour-tint transition: the
    // other transitions leave the graphic's colour alone).
    std::unordered_map<const Graphic*, Color> tints;
    for (Selectable* s : canvas.gameObject()->GetComponentsInChildren<Selectable>())
    {
        if (s->targetGraphic != nullptr && s->enabled() && s->transition == Selectable::Transition::ColorTint)
        {
            // When several selectables share a target, the last one found sets the tint.
            tints[s->targetGraphic] = s->CurrentTint();
        }
    }
    std::function<void(GameObject&, const Scope&)> visit = [&](GameObject& go, const Scope& outer)
    {
        // Leaves out the whole subtree, since the children are visited further down in this same
        // call.
        if (!go.activeInHierarchy())
        {
            return;
        }
        if (&go != canvas.gameObject())
        {
            if (const Canvas* nested = go.GetComponent<Canvas>(); nested != nullptr && nested->enabled() &&
                                                                   nested->overrideSorting)
            {
                return;  // drawn in its own place of the canvas order
            }
        }
        // The canvas groups' alpha, walked down instead of up for every graphic.
        float groupAlpha = outer.groupAlpha;
        if (&go == canvas.gameObject())
        {
            // The walk starts here and has not seen the groups above a nested canvas, so their
            // combined alpha is fetched once at the top.
            groupAlpha = CanvasGroup::EffectiveAlpha(&go);
        }
        else if (go.GetComponent<CanvasGroup>() != nullptr)
        {
            float own = 1.0f;
            bool ignoreParents = false;
            for (const CanvasGroup* group : go.GetComponents<CanvasGroup>())
            {
                if (group->enabled())
                {
                    own *= group->alpha;
                    ignoreParents = ignoreParents || group->ignoreParentGroups;
                }
            }
            // A group of 0.5 under an outer 0.5 gives 0.25, or 0.5 when it ignores its parents.
            // Several enabled groups on one object multiply, and one that ignores parents is
            // enough to drop the outer value.
            groupAlpha = ignoreParents ? own : own * outer.groupAlpha;
        }
        RectTransform* rect = go.transform()->rectTransform();
        const Mask* mask = go.GetComponent<Mask>();
        Graphic* graphic = go.GetComponent<Graphic>();
        // The graphic's kept item, made again when another object took the address.
        Item* kept = nullptr;
        if (graphic != nullptr && graphic->enabled() && rect != nullptr)
        {
            // The reference into the map is used within this block alone. `kept` points to the
            // item on the heap, so it remains good when visits to children add entries to the map.
            auto& slot = _items[graphic];
            if (!slot || slot->instanceId != graphic->GetInstanceID())
            {
                slot = std::make_unique<Item>();
                slot->graphic = graphic;
                slot->instanceId = graphic->GetInstanceID();
                // The casts run once per item, and at most one of the three pointers is set. A
                // fresh item has `built` false, so it is built when first drawn.
                slot->image = dynamic_cast<Image*>(graphic);
                slot->raw = slot->image != nullptr ? nullptr : dynamic_cast<RawImage*>(graphic);
                slot->text = slot->image != nullptr || slot->raw != nullptr ? nullptr : dynamic_cast<Text*>(graphic);
                slot->touchable = dynamic_cast<Touchable*>(graphic) != nullptr;
            }
            kept = slot.get();
        }
        const bool hasGraphic = kept != nullptr && !kept->touchable;
        bool hideGraphic = false;
        int stencilMask = -1;  // the depth at which this object's graphic writes a stencil mask
        // A mask cuts what lies below it, not its own graphic.
        Scope inner = outer;
        inner.groupAlpha = groupAlpha;
        // A graphic that is not maskable is drawn whole: the masks above it neither clip it nor
        // test it against the stencil or a soft mask.
        const bool maskable = graphic == nullptr || graphic->maskable;
        const Clip unclipped;
        // The clip for this object's own graphic. What its children get is prepared separately in
        // `inner`.
        const Clip& own = maskable ? outer.clip : unclipped;
        if (mask != nullptr && mask->enabled() && rect != nullptr)
        {
            // A rectangle of zero, negative or not-a-number size holds nothing, so the mask cuts
            // away all that lies below it (its corners would span the size's magnitude, and a
            // graphic of that size draws nothing). A mirroring scale keeps the area.
            const Rect local = rect->rect();
            // Written as a negated conjunction so that NaN sizes count as empty.
            const bool holdsNothing = !(Finite(local) && local.width > 0.0f && local.height > 0.0f);
            const Rect bounds = holdsNothing ? Rect() : WorldBounds(*rect);
            const auto* rectMask = dynamic_cast<const RectMask2D*>(mask);
            if (dynamic_cast<const SoftMask*>(mask) != nullptr)
            {
                const auto* soft = static_cast<const SoftMask*>(mask);
                hideGraphic = !mask->showMaskGraphic;
                // Replaces a soft mask inherited from above rather than combining with it; the
                // outer one still applies to this object's own graphic.
                inner.soft.on = true;
                inner.soft.rect = bounds;
                inner.soft.texture = _white.get();
                inner.soft.uv = Rect(0.0f, 0.0f, 1.0f, 1.0f);
                // A softness that is not finite counts as 1, as clamping would let a NaN through.
                inner.soft.softness = std::isfinite(soft->softness) ? std::clamp(soft->softness, 0.0f, 1.0f) : 1.0f;
                inner.soft.alpha = 1.0f;
                if (hasGraphic)
                {
                    // A graphic alpha of 0.5 under a group alpha of 0.5 gives the mask a strength
                    // of 0.25. A soft mask without a graphic keeps the full white rectangle set
                    // above.
                    inner.soft.alpha = std::clamp(graphic->color.a * groupAlpha, 0.0f, 1.0f);
                    if (const auto* image = dynamic_cast<const Image*>(graphic); image != nullptr && image->sprite &&
                                                                              Alive(image->sprite->texture().get()))
                    {
                        inner.soft.texture = image->sprite->texture().get();
                        inner.soft.uv = SpriteUV(*image->sprite);
                    }
                    else if (const auto* raw = dynamic_cast<const RawImage*>(graphic); raw != nullptr && raw->texture &&
                                                                                   Alive(raw->texture.get()))
                    {
                        inner.soft.texture = raw->texture.get();
                        inner.soft.uv = raw->uvRect;
                    }
                }
                if (holdsNothing)
                {
                    inner.soft.alpha = 0.0f;
                }
            }
            else
            {
                // A Mask without a drawn graphic masks nothing (a RectMask2D needs none).
                bool clipByRect = rectMask != nullptr || hasGraphic;
                // Shape masking needs both a stencil and a drawn graphic to write into it. When
                // either is missing, or the nesting limit is reached, `clipByRect` keeps its value
                // and a mask with a graphic cuts by its bounds instead.
                if (rectMask == nullptr && stencil && hasGraphic)
                {
                    if (outer.stencilDepth < MaxStencilDepth)
                    {
                        // The first mask writes at depth 0 and its children test depth 1, which is
                        // bit 0. A mask inside it writes at depth 1, and its children test bits 0
                        // and 1.
                        stencilMask = outer.stencilDepth;
                        inner.stencilDepth = outer.stencilDepth + 1;
                        clipByRect = false;
                    }
                    else if (!_reportedDepth)
                    {
                        _reportedDepth = true;
                        Debug::LogWarning("Masks nest deeper than " + std::to_string(MaxStencilDepth) + " under '" +
                                          go.name + "'; the deeper ones clip as their rectangles");
                    }
                }
                if (rectMask == nullptr && !mask->showMaskGraphic)
                {
                    hideGraphic = true;
                }
                if (clipByRect)
                {
                    float x0 = bounds.xMin(), y0 = bounds.yMin(), x1 = bounds.xMax(), y1 = bounds.yMax();
                    Vector2 softness;
                    if (rectMask != nullptr)
                    {
                        // World size per local unit, needed because padding and softness are given
                        // in local units: a rectangle 100 wide locally and 50 wide in the world
                        // gives 0.5, so a left padding of 10 moves the edge by 5. The small
                        // minimum guards the division.
                        const float sx = (x1 - x0) / std::max(rect->rect().width, 1e-6f);
                        const float sy = (y1 - y0) / std::max(rect->rect().height, 1e-6f);
                        x0 += rectMask->padding.x * sx;
                        y0 += rectMask->padding.y * sy;
                        x1 -= rectMask->padding.z * sx;
                        y1 -= rectMask->padding.w * sy;
                        softness = Vector2(static_cast<float>(rectMask->softness.x) * sx,
                                           static_cast<float>(rectMask->softness.y) * sy);
                    }
                    const Clip& clip = outer.clip;
                    // Nested clips become their overlap: 60 to 150 inside 0 to 100 leaves 60 to
                    // 100. One rectangle has one softness, so the larger of the two is kept on
                    // each axis.
                    if (clip.on)
                    {
                        x0 = std::max(x0, clip.rect.xMin());
                        y0 = std::max(y0, clip.rect.yMin());
                        x1 = std::min(x1, clip.rect.xMax());
                        y1 = std::min(y1, clip.rect.yMax());
                        softness = Vector2(std::max(softness.x, clip.softness.x), std::max(softness.y, clip.softness.y));
                    }
                    // Stays on even when nothing is left of the rectangle; switching it off would
                    // show the children in full. Clips that miss each other, such as 200 to 300
                    // inside 0 to 100, collapse to zero width at 200 through the `std::max` below
                    // instead of turning inside out.
                    inner.clip.on = true;
                    inner.clip.rect =
                        holdsNothing ? Rect() : Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
                    inner.clip.softness = holdsNothing ? Vector2() : softness;
                }
            }
        }
        Item* maskItem = nullptr;
        // A hidden mask graphic still goes through when it writes the stencil, because its shape
        // is needed even though its colour is not.
        if (hasGraphic && (!hideGraphic || stencilMask >= 0))
        {
            const Rect r = rect->rect();
            const float alpha = groupAlpha;
            Color color = graphic->color;
            if (auto tint = tints.find(graphic); tint != tints.end())
            {
                color = color * tint->second;
            }
            color.a *= alpha;
            const Matrix4x4 toWorld = go.transform()->localToWorldMatrix();
            // The signature must cover whatever the vertices and the stored clip, texture and
            // material depend on. An input left out would show stale geometry until something else
            // changed. Stencil and soft mask are absent on purpose: they live in the entry and are
            // compared anew in `Draw`.
            size_t sig = Mix(Mix(0, static_cast<size_t>(graphic->vertexVersion())), static_cast<size_t>(kept->instanceId));
            for (int i = 0; i < 16; ++i)
            {
                sig = MixFloat(sig, toWorld[i]);
            }
            for (float f : {r.x, r.y, r.width, r.height, color.r, color.g, color.b, color.a, pixelScale,
                            own.rect.x, own.rect.y, own.rect.width, own.rect.height, own.softness.x,
                            own.softness.y})
            {
                sig = MixFloat(sig, f);
            }
            sig = Mix(sig, own.on ? 1 : 0);
            Item& item = *kept;
            Image* image = item.image;
            RawImage* raw = item.raw;
            Text* text = item.text;
            if (image != nullptr)
            {
                // By its instance id too: a new sprite may be made where a freed one lay.
                sig = Mix(sig, std::hash<const void*>()(image->sprite.get()));
                sig = Mix(sig, image->sprite ? static_cast<size_t>(image->sprite->GetInstanceID()) : 0);
                sig = Mix(sig, static_cast<size_t>(image->type) * 31 + static_cast<size_t>(image->fillMethod));
                sig = Mix(sig, static_cast<size_t>(image->fillOrigin) * 2 + (image->fillClockwise ? 1 : 0));
                sig = Mix(sig, (image->fillCenter ? 1 : 0) + (image->preserveAspect ? 2 : 0));
                sig = MixFloat(MixFloat(sig, image->fillAmount()), image->pixelsPerUnit());
            }
            else if (raw != nullptr)
            {
                // By its instance id too: a new texture may be made where a destroyed one lay.
                sig = Mix(sig, std::hash<const void*>()(raw->texture.get()));
                sig = Mix(sig, raw->texture ? static_cast<size_t>(raw->texture->GetInstanceID()) : 0);
                for (float f : {raw->uvRect.x, raw->uvRect.y, raw->uvRect.width, raw->uvRect.height})
                {
                    sig = MixFloat(sig, f);
                }
            }
            else if (text != nullptr)
            {
                if (item.fontName != text->font)
                {
                    item.fontName = text->font;
                    item.fontHash = std::hash<std::string>()(text->font);
                }
                sig = Mix(sig, item.fontHash);
                // Clearing the atlas gives glyph places to other glyphs, so texts built before it
                // hold uvs that no longer fit and must be rebuilt.
                sig = Mix(sig, static_cast<size_t>(_atlasGeneration));
                sig = MixFloat(MixFloat(MixFloat(sig, text->fontSize), text->fontSizeMin), text->fontSizeMax);
                sig = Mix(sig, static_cast<size_t>(text->alignment) * 8 + static_cast<size_t>(text->fontWeight) +
                                   (text->enableWordWrapping ? 1u << 20 : 0u) + (text->enableAutoSizing ? 1u << 21 : 0u) +
                                   (text->richText ? 1u << 22 : 0u));
            }
            const Material& material = MaterialFor(*graphic, text != nullptr);
            sig = Mix(sig, std::hash<const void*>()(&material));
            // Marks the item as in use even when nothing is rebuilt; without it a steady graphic
            // would be dropped from the cache.
            item.frame = _frame;
            const bool drawable = Finite(r) && r.width > 0.0f && r.height > 0.0f;
            if (!item.built || item.signature != sig)
            {
                item.signature = sig;
                item.built = true;
                item.clip = own;
                item.material = &material;
                item.texture = _white.get();
                item.glyphs = 0;
                // Created before the checks below, so that a graphic which has become undrawable
                // also loses its old vertices.
                Builder b(item, toWorld, color);
                ++_stats.graphicsRebuilt;
                if (!drawable)
                {
                    // A rectangle of zero, negative or not-a-number size draws nothing.
                }
                else if (image != nullptr)
                {
                    if (image->sprite && image->sprite->texture())
                    {
                        // A missing texture leaves the white one in place, while a destroyed one
                        // gives null and the image adds no geometry.
                        item.texture = Alive(image->sprite->texture().get()) ? image->sprite->texture().get() : nullptr;
                    }
                    if (item.texture != nullptr)
                    {
                        BuildImage(*image, b, r);
                    }
                }
                else if (raw != nullptr)
                {
                    item.texture = raw->texture ? (Alive(raw->texture.get()) ? raw->texture.get() : nullptr) : _white.get();
                    if (item.texture != nullptr)
                    {
                        const Rect uv = raw->uvRect;
                        b.Quad(r.xMin(), r.yMin(), r.xMax(), r.yMax(), uv.xMin(), uv.yMin(), uv.xMax(), uv.yMax());
                    }
                }
                else if (text != nullptr)
                {
                    // Has to run before the lines and the size used by them are read below.
                    text->ForceMeshUpdate();
                    const auto font = text->fontAsset();
                    const float size = text->sizeUsedByLines();
                    // A size of 20 at a scale of 2 asks for glyphs of 40 pixels. Their bitmap
                    // measures are divided by `rasterScale` later, so a bitmap 30 pixels wide
                    // spans 15 local units again.
                    const float pixelSize = size * pixelScale;
                    // Glyphs are rasterized at most `MaxFontSize` pixels large; a larger text's
                    // bitmaps are stretched to the size it was laid out at.
                    const float rasterScale = pixelSize > MaxFontSize ? MaxFontSize / size : pixelScale;
                    const FontMetrics metrics = font->Metrics(size, text->fontWeight >= 700);
                    // With an ascender of 16, a descender of -4 and a line height of 24, the
                    // ascent below is 16 + (24 - 20) / 2 = 18, and the baseline lies that far
                    // under the line's origin.
                    const float lineHeight = text->LineHeight(size);
                    // The line box holds the ascender and descender centred in the line height.
                    const float ascent =
                        metrics.ascender + (lineHeight - (metrics.ascender - metrics.descender)) / 2.0f;
                    // Taken from the first glyph that has a page; a text without such a glyph
                    // keeps null and is not listed.
                    item.texture = nullptr;
                    const auto& lines = text->lines();
                    // A text draws from one page. Its glyphs are placed first; when they lie on
                    // more than one (the atlas started a page while placing them), those on older
                    // pages are copied onto the newest, again if that one fills in turn. Only a
                    // text no page can hold whole is cut.
                    std::vector<GlyphAtlas::Entry> entries;
                    // Fills `entries` in reading order, each glyph followed by the rest of its
                    // cluster, and tells whether they share one page. The drawing loop below walks
                    // the lines in the same order and pairs them by count alone, so both loops
                    // must change together.
                    auto place = [&](bool newest)
                    {
                        entries.clear();
                        int first = -1;
                        bool onePage = true;
                        auto add = [&](uint32_t glyph, bool bold)
                        {
                            if (glyph == Text::Glyph::None)
                            {
                                // The empty entry holds the place of the absent glyph; without it
                                // the later glyphs would take their neighbours' bitmaps.
                                entries.emplace_back();
                                return;
                            }
                            entries.push_back(newest ? _atlas->GetOnNewestPage(*font, glyph, pixelSize, bold)
                                                     : _atlas->Get(*font, glyph, pixelSize, bold));
                            const int page = entries.back().page;
                            first = first < 0 ? page : first;
                            // Glyphs without a page do not count, so they cannot force another
                            // pass.
                            onePage = onePage && (page < 0 || page == first);
                        };
                        for (const Text::Line& line : lines)
                        {
                            for (const Text::Glyph& g : line.glyphs)
                            {
                                // A deterministic font is looked up by character code instead of
                                // glyph number.
                                add(font->deterministic() ? static_cast<uint32_t>(g.c) : g.glyph, g.bold);
                                // The rest of a cluster of more glyphs than characters.
                                for (const Text::ClusterGlyph& more : g.moreGlyphs)
                                {
                                    add(more.glyph, g.bold);
                                }
                            }
                        }
                        return onePage;
                    };
                    // The first pass accepts the pages the atlas offers; later ones ask for the
                    // newest page. The work is done in the condition, and the bound ends it for a
                    // text that does not fit on one page.
                    for (int pass = 0; !place(pass > 0) && pass < GlyphAtlas::MaxPages; ++pass)
                    {
                    }
                    size_t next = 0;
                    for (size_t li = 0; li < lines.size(); ++li)
                    {
                        const Vector2 origin = text->LineOrigin(li);
                        const float baseline = origin.y - ascent;
                        // One glyph, its pen at (x, y) on the line.
                        auto draw = [&](float x, float y)
                        {
                            // The count moves on before any of the early returns, so a glyph that
                            // is not drawn still uses up its entry.
                            const GlyphAtlas::Entry& e = entries[next++];
                            Texture2D* page = AtlasPage(e.page);
                            if (page == nullptr)
                            {
                                return;
                            }
                            if (item.texture == nullptr)
                            {
                                item.texture = page;
                            }
                            if (item.texture != page)
                            {
                                return;  // one page per text: a text no page holds whole is cut
                            }
                            // `left` and `top` are bitmap pixels measured from the pen on the
                            // baseline. At a raster scale of 2 a `left` of 4 shifts the quad by 2
                            // local units.
                            const float x0 = origin.x + x + static_cast<float>(e.left) / rasterScale;
                            const float y1 = baseline + y + static_cast<float>(e.top) / rasterScale;
                            const float x1 = x0 + static_cast<float>(e.width) / rasterScale;
                            const float y0 = y1 - static_cast<float>(e.height) / rasterScale;
                            const float ps = static_cast<float>(GlyphAtlas::PageSize);
                            // Pages are uploaded bottom row first: atlas row y is v = 1 − y / size.
                            b.Quad(x0, y0, x1, y1, static_cast<float>(e.x) / ps,
                                   1.0f - static_cast<float>(e.y + e.height) / ps,
                                   static_cast<float>(e.x + e.width) / ps, 1.0f - static_cast<float>(e.y) / ps);
                            ++item.glyphs;
                        };
                        for (const Text::Glyph& g : lines[li].glyphs)
                        {
                            draw(g.x + g.offsetX, g.offsetY);
                            for (const Text::ClusterGlyph& more : g.moreGlyphs)
                            {
                                draw(g.x + more.offsetX, more.offsetY);
                            }
                        }
                    }
                }
            }
            // A texture destroyed since the graphic was built draws nothing, as one destroyed before.
            if (!item.triangles.empty() && Alive(item.texture))
            {
                // Uses the outer depth and soft mask, so a mask's own graphic is tested against
                // the masks above it and not against itself.
                Entry entry{&item, maskable ? Inside(outer.stencilDepth) : Stencil{},
                            maskable ? outer.soft : Soft{}};
                if (stencilMask >= 0)
                {
                    entry.stencil = MaskWrite(stencilMask, mask->showMaskGraphic, false);
                    // Set only when the shape is really listed, so an undo cannot appear without
                    // its write. If the shape has no triangles the children still test for its
                    // bit, which was not written, and so they are masked away.
                    maskItem = &item;
                }
                _order.push_back(entry);
            }
        }
        for (int i = 0; i < go.childCount(); ++i)
        {
            if (GameObject* child = go.GetChild(i))
            {
                visit(*child, inner);
            }
        }
        // Comes after the children, which need the bit, and before the next sibling, whose own
        // mask may use the same bit.
        if (maskItem != nullptr)
        {
            // The mask's shape leaves the stencil as it found it: taken away where it was written,
            // so faded by the soft mask above only when its graphic is maskable.
            _order.push_back(
                Entry{maskItem, MaskWrite(stencilMask, false, true), maskable ? outer.soft : Soft{}, true});
        }
    };
    // Starts from an empty scope, so a nested canvas drawn in its own place is not cut by masks
    // above it; group alpha is the one thing it takes over from there.
    visit(*canvas.gameObject(), Scope{});
}

// Consumes the `_order` that `Collect` has just filled for this canvas. `placement` is applied to
// the meshes at draw time, so moving the camera of a screen-space canvas rebuilds no vertices by
// itself.
void UIRenderer::Draw(CommandBuffer& cmd, const Canvas& canvas, bool depthTest, const Matrix4x4& placement)
{
    // Upload the atlas pages that gained glyphs.
    const auto& pages = _atlas->pages();
    // Bounded by both lists because textures are created on demand and may be fewer than the atlas
    // pages.
    for (size_t p = 0; p < pages.size() && p < _atlasPages.size(); ++p)
    {
        if (_atlasVersions[p] != pages[p].version)
        {
            _atlasVersions[p] = pages[p].version;
            std::vector<Color32> pixels(static_cast<size_t>(GlyphAtlas::PageSize) * GlyphAtlas::PageSize);
            for (int y = 0; y < GlyphAtlas::PageSize; ++y)
            {
                // Flips the rows: output row 0 takes the atlas's last row, which matches the
                // flipped v used when text quads are built. Changing one without the other would
                // turn the glyphs upside down or show the wrong ones.
                const uint8_t* row = &pages[p].alpha[static_cast<size_t>(GlyphAtlas::PageSize - 1 - y) * GlyphAtlas::PageSize];
                Color32* out = &pixels[static_cast<size_t>(y) * GlyphAtlas::PageSize];
                for (int x = 0; x < GlyphAtlas::PageSize; ++x)
                {
                    // Coverage goes into alpha over white, leaving the text's colour to the
                    // vertices.
                    out[x] = Color32{255, 255, 255, row[x]};
                }
            }
            _atlasPages[p]->SetPixels32(pixels);
            _atlasPages[p]->Apply(false);
        }
    }
    // Group consecutive entries; a batch's mesh is rebuilt only when its items or their
    // signatures changed.
    auto& slot = _batches[&canvas];
    if (!slot)
    {
        slot = std::make_unique<CanvasBatches>();
    }
    // Keeps this canvas's batches from being dropped in `BeginRecord`.
    slot->frame = _frame;
    auto& batches = slot->batches;
    static const int mainTex = Shader::PropertyToID("_MainTex");
    static const int useClip = Shader::PropertyToID("_UseClipRect");
    static const int clipRect = Shader::PropertyToID("_ClipRect");
    static const int clipSoftness = Shader::PropertyToID("_ClipSoftness");
    static const int softTex = Shader::PropertyToID("_SoftMaskTex");
    static const int softRect = Shader::PropertyToID("_SoftMaskRect");
    static const int softUV = Shader::PropertyToID("_SoftMaskUV");
    static const int softParams = Shader::PropertyToID("_SoftMaskParams");
    size_t used = 0;
    for (size_t i = 0; i < _order.size();)
    {
        // Takes the longest run from `i` that shares its state; `j` ends one past it. Entries of
        // kinds A, A, B, A give three batches, because joining the last A with the first two would
        // move it below B.
        size_t j = i + 1;
        const Entry& first = _order[i];
        while (j < _order.size() && _order[j].item->material == first.item->material &&
               _order[j].item->texture == first.item->texture && SameClip(_order[j].item->clip, first.item->clip) &&
               _order[j].stencil == first.stencil && SameSoft(_order[j].soft, first.soft))
        {
            ++j;
        }
        if (used == batches.size())
        {
            batches.push_back(std::make_unique<Batch>());
        }
        Batch& batch = *batches[used++];
        // The mesh may be kept only if the same items stand in the same order with the same
        // signatures. Stencil and soft mask need no check, since they are passed as properties on
        // each draw.
        bool same = batch.items.size() == j - i;
        for (size_t k = i; same && k < j; ++k)
        {
            same = batch.items[k - i] == _order[k].item && batch.signatures[k - i] == _order[k].item->signature;
        }
        if (!same)
        {
            batch.items.clear();
            batch.signatures.clear();
            std::vector<Vector3> positions;
            std::vector<Vector2> uvs;
            std::vector<Color> colors;
            std::vector<int> triangles;
            for (size_t k = i; k < j; ++k)
            {
                const Item* item = _order[k].item;
                batch.items.push_back(item);
                batch.signatures.push_back(item->signature);
                // Item indices count from their own first vertex, so they are shifted by what is
                // already in the mesh: after an item of 4 vertices, the next one's 0, 1, 2 become
                // 4, 5, 6.
                const int base = static_cast<int>(positions.size());
                positions.insert(positions.end(), item->positions.begin(), item->positions.end());
                uvs.insert(uvs.end(), item->uvs.begin(), item->uvs.end());
                colors.insert(colors.end(), item->colors.begin(), item->colors.end());
                for (int t : item->triangles)
                {
                    triangles.push_back(base + t);
                }
            }
            // New vectors while the old ones still live: the backend sees new storage and uploads.
            batch.mesh->SetVertices(std::move(positions));
            batch.mesh->SetUVs(0, std::move(uvs));
            batch.mesh->SetColors(std::move(colors));
            batch.mesh->SetTriangles(std::move(triangles));
            ++_stats.meshesRebuilt;
        }
        const Item& lead = *first.item;
        // The property block is shared by all draws, and the stencil values are set just for
        // batches that use them. Without clearing, an unmasked batch would inherit those of the
        // masked one before it.
        _properties.Clear();
        _properties.SetTexture(mainTex, TextureRef(lead.texture));
        _properties.SetFloat(useClip, lead.clip.on ? 1.0f : 0.0f);
        // The rectangle is passed as its minimum and maximum corners, not as position and size;
        // the soft mask's rectangle and uv below follow the same form.
        _properties.SetVector(clipRect, Vector4(lead.clip.rect.xMin(), lead.clip.rect.yMin(), lead.clip.rect.xMax(),
                                                lead.clip.rect.yMax()));
        _properties.SetVector(clipSoftness, Vector4(lead.clip.softness.x, lead.clip.softness.y, 0.0f, 0.0f));
        const Soft& soft = first.soft;
        // The white texture fills the slot when there is no soft mask, so the property is set in
        // either case.
        _properties.SetTexture(softTex, TextureRef(soft.on ? soft.texture : _white.get()));
        _properties.SetVector(softRect, Vector4(soft.rect.xMin(), soft.rect.yMin(), soft.rect.xMax(), soft.rect.yMax()));
        _properties.SetVector(softUV, Vector4(soft.uv.xMin(), soft.uv.yMin(), soft.uv.xMax(), soft.uv.yMax()));
        _properties.SetVector(softParams, Vector4(soft.on ? 1.0f : 0.0f, soft.softness, soft.alpha, 0.0f));
        if (first.stencil.on)
        {
            const Stencil& st = first.stencil;
            _properties.SetInt("_Stencil", st.ref);
            _properties.SetInt("_StencilComp", static_cast<int>(st.comp));
            _properties.SetInt("_StencilOp", static_cast<int>(st.op));
            _properties.SetInt("_StencilReadMask", st.read);
            _properties.SetInt("_StencilWriteMask", st.write);
            _properties.SetInt("_ColorMask", st.colorMask);
        }
        const ShaderSource* source = ShaderLibrary::ForMaterial(*lead.material);
        int pass = 0;
        if (source != nullptr)
        {
            // A shader without the named pass is drawn with its first one, so a custom UI material
            // needs a `UIDepth` or `UIOverlay` pass only if it should treat depth differently in
            // the two cases.
            const int found = source->FindPass(depthTest ? "UIDepth" : "UIOverlay");
            pass = found >= 0 ? found : 0;
        }
        cmd.DrawMesh(*batch.mesh, placement, *lead.material, 0, pass, &_properties);
        ++_stats.batches;
        for (size_t k = i; k < j; ++k)
        {
            // A mask's second draw (taking its stencil away) is not another graphic.
            if (!_order[k].undo)
            {
                ++_stats.graphics;
                _stats.glyphs += _order[k].item->glyphs;
            }
        }
        i = j;
    }
}

}  // namespace Engine
