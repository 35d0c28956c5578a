/*
 * Works out how a camera must frame each group of bricks and packs the resulting sprites onto one
 * sheet. SetBricks gathers the bricks' world-space vertices and derives camera position, size and
 * pivot from them; BrickSpriteService then scales those sizes and has SpriteOrganizer place them,
 * shrinking all sprites by one factor when they do not fit. The vertex buffers are static and
 * shared by all sprites, so their content is valid only until the next sprite is processed, and
 * sprites must be framed one after another. ComputeViewports has to run before ComputeSpriteRects,
 * which copies its result.
 */
#include "platform/loading/Rendering/BrickSprites.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Model/StickerDraft.h"
#include "modelsdk/Rendering/MaterialExtensions.h"

namespace VEXO::ModelSDK
{

using Engine::Vector2;
using Engine::Vector3;

namespace
{
// The tolerance is relative, about 0.00009 around 90. The tiny absolute floor lets two zeros
// compare equal, since the strict "less than" would otherwise test 0 < 0.
bool Approximately(float a, float b)
{
    return std::abs(b - a) <
           std::max(0.000001f * std::max(std::abs(a), std::abs(b)), 8.0f * std::numeric_limits<float>::denorm_min());
}

// IsSticker guarantees a single non-null brick, which makes front() valid here. The result belongs
// to the brick, and the callers still check it for null.
Model::StickerDieCut* DieCutOf(const BrickSpriteData& data)
{
    return data.IsSticker() ? data.bricks.front()->DieCut() : nullptr;
}
}  // namespace

// ---- BrickSpriteData ----------------------------------------------------------------------------

std::vector<Vector3>& BrickSpriteData::MeshVertexBuffer()
{
    // Reserved but empty: assign() fills it per mesh and reuses the capacity, so most meshes need
    // no new allocation.
    static std::vector<Vector3> buffer = [] {
        std::vector<Vector3> b;
        b.reserve(InitialMeshVertices);
        return b;
    }();
    return buffer;
}

std::vector<Vector3>& BrickSpriteData::WorldVertexBuffer()
{
    // Unlike the mesh buffer this one has its full size from the start; amountOfVertices, not
    // size(), tells how many entries are current.
    static std::vector<Vector3> buffer(InitialWorldVertices);
    return buffer;
}

void BrickSpriteData::SetBricks(const std::vector<Model::SceneBrick*>& list, bool processBricks)
{
    bricks = list;
    // Without processBricks the earlier camera values stay as they are. With it, they are ready
    // before OnSetBricks runs; rotation must be set beforehand because the framing reads it.
    if (processBricks)
    {
        ComputeCameraPosition();
    }
    OnSetBricks();
}

bool BrickSpriteData::IsSticker() const
{
    return bricks.size() == 1 && bricks.front() != nullptr && bricks.front()->IsStickerBrick;
}

float BrickSpriteData::StickerRotation() const
{
    const auto* dieCut = DieCutOf(*this);
    return dieCut ? dieCut->rotation : 0.0f;
}

float BrickSpriteData::AdjustmentRotation() const
{
    const auto* dieCut = DieCutOf(*this);
    return dieCut ? dieCut->adjustmentRotation : 0.0f;
}

Engine::Rect BrickSpriteData::StickerUVRect() const
{
    const auto* dieCut = DieCutOf(*this);
    return dieCut ? dieCut->uvRect : Engine::Rect();
}

std::shared_ptr<Engine::Texture> BrickSpriteData::StickerTexture() const
{
    const auto* dieCut = DieCutOf(*this);
    if (dieCut == nullptr || dieCut->meshRenderer == nullptr || !dieCut->meshRenderer->sharedMaterial())
    {
        return nullptr;
    }
    return MaterialExtensions::GetMainTexture(*dieCut->meshRenderer->sharedMaterial());
}

int BrickSpriteData::StickerId()
{
    // Values below -1 mean "not determined yet", while -1 is the stored answer for "no number", so
    // the text is not parsed again on later calls.
    if (_stickerId >= -1)
    {
        return _stickerId;
    }
    _stickerId = -1;
    if (IsSticker())
    {
        if (const auto* draft = dynamic_cast<const Model::StickerDraft*>(bricks.front()->Draft.get()))
        {
            const std::string& text = draft->StickerNumber;
            int value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must be a number: "007" gives 7, while "12a", " 5", an empty text or
            // a value too large for int leave -1.
            if (error == std::errc() && end == text.data() + text.size() && !text.empty())
            {
                _stickerId = value;
            }
        }
    }
    return _stickerId;
}

Engine::Bounds BrickSpriteData::GetBricksBounds() const
{
    Engine::Bounds bounds;
    bool first = true;
    for (Model::SceneBrick* brick : bricks)
    {
        if (brick == nullptr)
        {
            continue;
        }
        // A brick without an active renderer has no bounds (its box would be a point at the
        // world origin): the union is of the bricks that show.
        if (!brick->CalculateBounds(true))
        {
            continue;
        }
        // The first box is copied rather than merged, because encapsulating into the default
        // bounds would stretch the union to the world origin.
        if (first)
        {
            bounds = brick->GetBrickBounds();
            first = false;
        }
        else
        {
            bounds.Encapsulate(brick->GetBrickBounds());
        }
    }
    return bounds;
}

// Converts the vertices to world space and adds them behind those already collected. The vertices
// must not come from the world buffer itself, as growing it may move its storage.
void BrickSpriteData::Append(const std::vector<Vector3>& vertices, const Engine::Transform& space)
{
    auto& world = WorldVertexBuffer();
    const size_t needed = static_cast<size_t>(amountOfVertices) + vertices.size();
    if (needed > world.size() && world.size() < static_cast<size_t>(MaxWorldVertices))
    {
        // Grows to twice the need, up to MaxWorldVertices, so that a group of many small meshes
        // does not reallocate for each one: 900 vertices in use plus 300 new ones ask for 2400
        // entries.
        world.resize(std::min(needed * 2, static_cast<size_t>(MaxWorldVertices)));
    }
    // Cannot wrap below zero: the count only advances by what was actually stored, so it stays
    // within the buffer's size.
    const size_t room = world.size() - static_cast<size_t>(amountOfVertices);
    const size_t taken = std::min(room, vertices.size());
    if (taken < vertices.size())
    {
        Engine::Debug::LogWarning("BrickSpriteData: more than " + std::to_string(MaxWorldVertices) +
                                  " vertices; the framing leaves the rest out");
    }
    for (size_t i = 0; i < taken; ++i)
    {
        world[static_cast<size_t>(amountOfVertices) + i] = space.TransformPoint(vertices[i]);
    }
    amountOfVertices += static_cast<int>(taken);
}

void BrickSpriteData::UpdateVertices()
{
    // Only the count is reset; stale vertices remain behind it, so readers must stop at
    // amountOfVertices.
    amountOfVertices = 0;
    auto& meshVertices = MeshVertexBuffer();
    // A sticker is framed by its die cut alone. Without a mesh there the count stays 0 and the
    // framing falls back to its empty values.
    if (IsSticker())
    {
        const auto* dieCut = bricks.front()->DieCut();
        if (dieCut != nullptr && dieCut->meshFilter != nullptr && dieCut->meshFilter->sharedMesh)
        {
            meshVertices.assign(dieCut->meshFilter->sharedMesh->vertices().begin(),
                                dieCut->meshFilter->sharedMesh->vertices().end());
            Append(meshVertices, *dieCut->transform());
        }
        return;
    }
    for (Model::SceneBrick* brick : bricks)
    {
        if (brick == nullptr)
        {
            continue;
        }
        for (Engine::Renderer* renderer : brick->Renderers)
        {
            if (renderer == nullptr || !renderer->gameObject()->activeInHierarchy())
            {
                continue;
            }
            std::shared_ptr<Engine::Mesh> mesh;
            if (const auto* filter = renderer->gameObject()->GetComponent<Engine::MeshFilter>())
            {
                mesh = filter->sharedMesh;
            }
            // A mesh filter's mesh has priority; only a renderer without one is tried as a skinned
            // mesh.
            if (!mesh)
            {
                if (auto* skinned = dynamic_cast<Engine::SkinnedMeshRenderer*>(renderer))
                {
                    // The current pose, baked into a mesh of its own.
                    skinned->forceMatrixRecalculationPerRender = true;
                    mesh = std::make_shared<Engine::Mesh>();
                    skinned->BakeMesh(*mesh);
                }
            }
            if (!mesh)
            {
                continue;
            }
            meshVertices.assign(mesh->vertices().begin(), mesh->vertices().end());
            Append(meshVertices, *renderer->transform());
        }
    }
}

void BrickSpriteData::ComputeCameraPosition()
{
    const Engine::Bounds bounds = GetBricksBounds();
    Vector3 c = bounds.center;
    UpdateVertices();
    // The inverse rotation turns world offsets into the camera's axes, so that x, y and z below
    // measure width, height and depth as the camera sees them.
    const Engine::Quaternion qi = Engine::Quaternion::Inverse(rotation);
    const auto& world = WorldVertexBuffer();
    // A vertex that is not a finite point (a broken mesh, a degenerate pose) is left out: taken
    // into the minimum and maximum it would drop every vertex before it from the framing.
    auto finite = [](const Vector3& p)
    { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    if (!finite(c))
    {
        // Bounds over such a vertex are not a box either (a mesh's own bounds take it in): every
        // vertex measured from their centre would be left out. The finite vertices' box centres
        // the framing instead.
        bool seen = false;
        Vector3 min;
        Vector3 max;
        for (int i = 0; i < amountOfVertices; ++i)
        {
            const Vector3& v = world[static_cast<size_t>(i)];
            if (finite(v))
            {
                // The first finite vertex starts the box; merging it with the default vectors
                // would pull the origin in.
                min = seen ? Vector3::Min(min, v) : v;
                max = seen ? Vector3::Max(max, v) : v;
                seen = true;
            }
        }
        const Vector3 middle = (min + max) * 0.5f;
        c = seen && finite(middle) ? middle : Vector3{};
    }
    bool any = false;
    Vector3 lo;
    Vector3 hi;
    for (int i = 0; i < amountOfVertices; ++i)
    {
        const Vector3 p = qi * (world[static_cast<size_t>(i)] - c);
        if (!finite(p))
        {
            continue;
        }
        lo = any ? Vector3::Min(lo, p) : p;
        hi = any ? Vector3::Max(hi, p) : p;
        any = true;
    }
    // Nothing to frame: a size of 0 and a centred pivot are set instead of extents from vectors
    // that no vertex has filled.
    if (!any)
    {
        cameraSize = 0.0f;
        cameraPosition = finite(c) ? c : Vector3{};
        size = Vector2{0.0f, 0.0f};
        pivot = Vector2{0.5f, 0.5f};
        return;
    }
    const float width = hi.x - lo.x;
    const float height = hi.y - lo.y;
    const float depth = hi.z - lo.z;
    // The box's middle relative to c. It is usually not zero, because c is the centre of the
    // world-aligned bounds and the box is aligned to the camera.
    const float cx = (hi.x + lo.x) / 2.0f;
    const float cy = (hi.y + lo.y) / 2.0f;
    const Vector3 forward = rotation * Vector3{0, 0, 1};
    const Vector3 right = rotation * Vector3{1, 0, 0};
    const Vector3 up = rotation * Vector3{0, 1, 0};
    cameraSize = height / 2.0f;
    // Steps back from c by five times the depth (10 units for a depth of 2), then sideways and up
    // so that the camera looks at the middle of the box.
    cameraPosition = c - forward * (5.0f * depth) + right * cx + up * cy;
    size = Vector2{width, height};
    // The pivot is where c lies within the sprite as a fraction of its size. With x from -1 to 3,
    // the width is 4 and cx is 1, so the pivot is 0.5 - 1 / 4 = 0.25. A zero extent uses the
    // middle instead of dividing by zero.
    pivot = Vector2{width > 0.0f ? 0.5f - cx / width : 0.5f, height > 0.0f ? 0.5f - cy / height : 0.5f};

    Model::StickerDieCut* dieCut = DieCutOf(*this);
    if (dieCut == nullptr)
    {
        return;
    }
    const float r = dieCut->rotation;
    // A quarter turn exchanges width and height of the sprite. The camera size and pivot set above
    // keep the extents before the swap.
    if (Approximately(r, 90.0f) || Approximately(r, 270.0f))
    {
        std::swap(size.x, size.y);
        dieCut->adjustmentRotation = 90.0f;
    }
    if (size.y == 0.0f || dieCut->uvRect.height == 0.0f)
    {
        return;
    }
    const float aspect = size.x / size.y;
    float uvAspect = dieCut->uvRect.width / dieCut->uvRect.height;
    // Within 5 percent of square counts as square, which rules out a turn below: a UV rectangle of
    // 0.97 becomes 1, so small deviations do not rotate the sticker.
    if (std::abs(1.0f - uvAspect) < 0.05f)
    {
        uvAspect = 1.0f;
    }
    // One is wide and the other tall, as with a 2:1 sprite and a 1:2 UV rectangle, so the picture
    // needs a quarter turn to match.
    if ((aspect > 1.0f && uvAspect < 1.0f) || (aspect < 1.0f && uvAspect > 1.0f))
    {
        dieCut->adjustmentRotation = 90.0f;
    }
}

// ---- packing ------------------------------------------------------------------------------------

bool SpriteOrganizer::Add(Node& node, BrickSpriteData& sprite, float hPadding, float vPadding)
{
    // An occupied node passes the sprite on, first to the sibling on its right with everything
    // below that, then to the one underneath.
    if (node.spriteData != nullptr)
    {
        if (node.hSibling && Add(*node.hSibling, sprite, hPadding, vPadding))
        {
            return true;
        }
        return node.vSibling && Add(*node.vSibling, sprite, hPadding, vPadding);
    }
    // Rounded up to whole pixels so that a sprite of 10.2 gets 11 and is not cut off.
    const float w = std::ceil(sprite.maxSize.x);
    const float h = std::ceil(sprite.maxSize.y);
    // Written as "at least w wide and h high" so that a size that is not a number never fits.
    if (!(node.width >= w && node.height >= h))
    {
        return false;
    }
    node.spriteData = &sprite;
    // In pixels for now; OrganizeSprites turns it into fractions of the sheet once all sprites are
    // placed.
    sprite.viewport = Engine::Rect(node.x, node.y, w, h);
    // The padding separates neighbours: in a node 100 wide, a sprite of 30 with padding 2 leaves a
    // sibling that starts 32 further right and is 68 wide.
    if (node.width >= w + hPadding)
    {
        node.hSibling = std::make_unique<Node>(
            Node{node.x + w + hPadding, node.y, node.width - w - hPadding, node.height, nullptr, nullptr, nullptr});
    }
    if (node.height >= h + vPadding)
    {
        node.vSibling = std::make_unique<Node>(
            Node{node.x, node.y + h + vPadding, node.width, node.height - h - vPadding, nullptr, nullptr, nullptr});
    }
    return true;
}

bool SpriteOrganizer::OrganizeSprites(const std::vector<BrickSpriteData*>& list, float width, float height,
                                      float hPadding, float vPadding)
{
    // The padding is also kept along the sheet's edges: a width of 256 with padding 2 leaves 252
    // usable, starting at 2.
    Node root{hPadding, vPadding, width - 2.0f * hPadding, height - 2.0f * vPadding, nullptr, nullptr, nullptr};
    for (BrickSpriteData* sprite : list)
    {
        if (sprite == nullptr || !Add(root, *sprite, hPadding, vPadding))
        {
            // A null entry fails like a sprite that does not fit. Sprites placed before it keep
            // pixel viewports, so the caller must retry or clear them.
            return false;
        }
    }
    for (BrickSpriteData* sprite : list)
    {
        Engine::Rect& v = sprite->viewport;
        v = Engine::Rect(v.x / width, v.y / height, v.width / width, v.height / height);
    }
    return true;
}

// ---- service ------------------------------------------------------------------------------------

void BrickSpriteService::Reset()
{
    // The material is made once and survives later resets; if the shader was not found, the next
    // Reset looks for it again.
    if (!stickerDieCutMtl)
    {
        if (auto shader = Engine::Shader::Find("Unlit/StickerDieCut"))
        {
            stickerDieCutMtl = std::make_shared<Engine::Material>(shader);
        }
    }
    _items.clear();
}

bool BrickSpriteService::Fits(const std::vector<BrickSpriteData*>& sorted, int width, int height, float factor)
{
    for (BrickSpriteData* item : sorted)
    {
        // Scaled from spriteSize, not from the previous maxSize, so repeated trials do not
        // compound. Each trial overwrites maxSize and the viewports.
        item->maxSize = item->spriteSize * factor;
    }
    return SpriteOrganizer::OrganizeSprites(sorted, static_cast<float>(width), static_cast<float>(height), 2, 2);
}

// Returns the factor by which the sprites were shrunk: 1 when they fit at the requested scale,
// otherwise the best value the search found.
float BrickSpriteService::ComputeViewports(int width, int height, float scale, float brickScale)
{
    std::vector<BrickSpriteData*> sorted;
    for (size_t i = 0; i < _items.size(); ++i)
    {
        BrickSpriteData& item = *_items[i];
        item.idx = static_cast<int>(i);
        item.spriteSize = item.size * scale;
        item.uiSize = item.size * brickScale;
        item.maxSize = item.spriteSize;
        sorted.push_back(&item);
    }
    // Tallest first, and equal heights in list order, so the same items give the same layout. One
    // common factor keeps this order, which is why the trials need no new sort.
    std::stable_sort(sorted.begin(), sorted.end(), [](const BrickSpriteData* a, const BrickSpriteData* b) {
        if (a->maxSize.y != b->maxSize.y)
        {
            return a->maxSize.y > b->maxSize.y;
        }
        return a->idx < b->idx;
    });
    if (SpriteOrganizer::OrganizeSprites(sorted, static_cast<float>(width), static_cast<float>(height), 2, 2))
    {
        return 1.0f;
    }
    float lo = 0.0f;
    float hi = 1.0f;
    // lo is 0 or a factor that fitted, hi is 1 or one that failed. Five halvings narrow the gap to
    // 1/32: if everything up to 0.7 fits, the trials 0.5, 0.75, 0.625, 0.6875 and 0.71875 end with
    // 0.6875. The last trial may have failed, so lo has to be packed once more afterwards.
    for (int i = 0; i < 5; ++i)
    {
        const float mid = (lo + hi) / 2.0f;
        if (Fits(sorted, width, height, mid))
        {
            lo = mid;
        }
        else
        {
            hi = mid;
        }
    }
    // The bisection's last fitting factor; 0 when not even a 32nd fits, which leaves every sprite
    // 0 by 0 pixels. A sheet too small even for that places nothing: no sprite keeps a viewport (a
    // failed packing would leave pixel rectangles, some overlapping, some never set).
    if (!Fits(sorted, width, height, lo))
    {
        for (BrickSpriteData* item : sorted)
        {
            item->viewport = Engine::Rect();
        }
    }
    return lo;
}

void BrickSpriteService::ComputeSpriteRects(const Engine::Camera*)
{
    for (const auto& item : _items)
    {
        item->spriteRect = item->viewport;
    }
}

// The third flag is set for the quarter turns 90 and 270 only. Angles are not normalized: -90 or
// 450 gets the same result as 0.
std::array<bool, 3> BrickSpriteService::GetSpriteFlipData(float r)
{
    if (Approximately(r, 90.0f))
    {
        return {false, true, true};
    }
    if (Approximately(r, 180.0f))
    {
        return {true, true, false};
    }
    if (Approximately(r, 270.0f))
    {
        return {true, false, true};
    }
    return {false, false, false};
}

}  // namespace VEXO::ModelSDK
