#pragma once

// Brick sprites: small orthographic pictures of one brick, one sticker or a group of bricks, as
// the parts panels show them. `BrickSpriteData` frames the bricks for a camera orientation; the
// sprite-sheet service packs many sprites into one target, scaling them down until they fit. The
// drawing of a sheet belongs to the platform's sprite service.

#include <array>
#include <memory>
#include <vector>

// The scene headers come before the instruction model: its math declares a function named
// Transform, which would hide the scene's Transform class.
#include "engine/math/Geometry.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "modelsdk/Model/SceneBrick.h"

namespace VEXO::ModelSDK
{

/// The owner's own data on a sprite (the parts panel stores its item).
class IBrickSpriteSpecificData
{
public:
    virtual ~IBrickSpriteSpecificData() = default;
};

class BrickSpriteData
{
public:
    /// The framing works in shared buffers (allocation-free for ordinary bricks, not reentrant).
    /// The world buffer grows by doubling up to `MaxWorldVertices`; vertices beyond that are left
    /// out of the framing (with a warning).
    static constexpr int InitialMeshVertices = 10'000;
    static constexpr int InitialWorldVertices = 500'000;
    static inline int MaxWorldVertices = 8'000'000;

    virtual ~BrickSpriteData() = default;

    std::vector<Model::SceneBrick*> bricks;
    Engine::Quaternion rotation = Engine::Quaternion::identity;
    float fov = 0.0f;
    float cameraSize = 0.0f;
    Engine::Vector3 cameraPosition;
    Engine::Vector2 size;
    Engine::Vector2 pivot;
    Engine::Vector2 maxSize;
    Engine::Vector2 spriteSize;
    Engine::Vector2 uiSize;
    Engine::Rect viewport;
    Engine::Rect spriteRect;
    std::shared_ptr<Engine::RenderTexture> renderTexture;
    int idx = 0;
    bool flipStickerUv = false;
    std::shared_ptr<IBrickSpriteSpecificData> specificData;

    void SetBricks(const std::vector<Model::SceneBrick*>& list, bool processBricks);
    void ProcessBricks() { ComputeCameraPosition(); }

    bool IsAssembly() const { return bricks.size() > 1; }
    bool IsSticker() const;
    float StickerRotation() const;
    float AdjustmentRotation() const;
    Engine::Rect StickerUVRect() const;
    std::shared_ptr<Engine::Texture> StickerTexture() const;
    /// The sticker number of the brick's sticker draft (-1 for anything else); computed once.
    int StickerId();

    /// Every brick's bounds recomputed (skinned renderers included), then the union of those that
    /// have any (a brick without an active renderer has none); empty bounds when no brick has.
    Engine::Bounds GetBricksBounds() const;
    /// Fills the shared vertex buffer with the world positions of the bricks' active meshes (the
    /// die cut's for a sticker).
    void UpdateVertices();

    static int AmountOfVertices() { return amountOfVertices; }
    static const std::vector<Engine::Vector3>& WorldVertices() { return WorldVertexBuffer(); }

protected:
    /// Orthographic framing over the finite vertices; a set without any is framed as empty (size 0,
    /// centred pivot, camera at the bounds' centre).
    virtual void ComputeCameraPosition();
    virtual void OnSetBricks() {}

private:
    void Append(const std::vector<Engine::Vector3>& vertices, const Engine::Transform& space);
    static std::vector<Engine::Vector3>& MeshVertexBuffer();
    static std::vector<Engine::Vector3>& WorldVertexBuffer();

    int _stickerId = -2;
    static inline int amountOfVertices = 0;
};

struct CustomBounds
{
    Engine::Vector3 Min;
    Engine::Vector3 Max;
    explicit CustomBounds(Engine::Vector3 point) : Min(point), Max(point) {}
    void Encapsulate(Engine::Vector3 point)
    {
        Min = Engine::Vector3::Min(Min, point);
        Max = Engine::Vector3::Max(Max, point);
    }
    Engine::Vector3 Size() const { return Max - Min; }
};

class SpriteOrganizer
{
public:
    struct Node
    {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        BrickSpriteData* spriteData = nullptr;
        std::unique_ptr<Node> hSibling;
        std::unique_ptr<Node> vSibling;
    };

    /// Places the sprites in list order; true when every one found a place (the viewports are then
    /// fractions of the sheet; otherwise those set stay in pixels).
    static bool OrganizeSprites(const std::vector<BrickSpriteData*>& list, float width, float height, float hPadding,
                                float vPadding);

private:
    static bool Add(Node& node, BrickSpriteData& sprite, float hPadding, float vPadding);
};

class BrickSpriteService
{
public:
    virtual ~BrickSpriteService() = default;

    virtual void MainPreprocessing() {}
    virtual void BrickPreprocessing(int) {}
    virtual void BrickPostprocessing(int) {}
    virtual void MainPostprocessing(bool) {}
    virtual void AddItem(std::shared_ptr<BrickSpriteData> item) { _items.push_back(std::move(item)); }
    /// Sizes every sprite and packs them tallest first; the fit factor (1 when all fit at full size,
    /// else the largest of five halvings that fits, 0 when none does: then the sprites are 0 by 0
    /// pixels, and every viewport is empty when the sheet cannot hold even those). The viewports
    /// are always fractions of the sheet that do not overlap.
    virtual float ComputeViewports(int width, int height, float scale, float brickScale);

    void Reset();
    void ComputeSpriteRects(const Engine::Camera* camera);
    /// The three flip flags of a sticker rotation of about 0, 90, 180 or 270 degrees.
    static std::array<bool, 3> GetSpriteFlipData(float stickerRotation);

    const std::vector<std::shared_ptr<BrickSpriteData>>& Items() const { return _items; }
    std::shared_ptr<Engine::Material> stickerDieCutMtl;

protected:
    std::vector<std::shared_ptr<BrickSpriteData>> _items;

private:
    bool Fits(const std::vector<BrickSpriteData*>& sorted, int width, int height, float factor);
};

}  // namespace VEXO::ModelSDK
