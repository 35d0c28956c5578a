#pragma once

// All thumbnails of a step in one render: the bricks of every entry are lifted out of the model,
// set in front of the snapshot camera at their display rotation, their screen rectangles packed
// in rows into one texture of the host camera's pixel size, rendered once, and put back (layers,
// local poses and parents, meshes and enabled flags), also when the render throws.

#include "platform/directing/Snapshotting/SnapshotController.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/scene/graphics/Mesh.h"
#include "platform/loading/DataModels/Timeline/SnapshotData.h"

namespace ZORVPlatform::Snapshotting
{

using BatchEntries = std::vector<std::shared_ptr<BatchBrickEntry>>;

/// The global shader keyword the brick shaders read for the parts panel's thumbnails.
inline constexpr const char* LOCAL_LIGHTING_KEYWORD = "_VEXO_LOCAL_LIGHTING";

/// Switches the local-lighting keyword on for its lifetime when asked, and off again when it
/// ends, also when the snapshot inside throws.
class LocalLightingKeywordScope
{
public:
    explicit LocalLightingKeywordScope(bool enable);
    ~LocalLightingKeywordScope();
    LocalLightingKeywordScope(const LocalLightingKeywordScope&) = delete;
    LocalLightingKeywordScope& operator=(const LocalLightingKeywordScope&) = delete;

private:
    bool _enabled;
};

class ISnapshotObjectPacker
{
public:
    virtual ~ISnapshotObjectPacker() = default;
    virtual std::vector<SnapshotObjectEntry> PackObjects(Engine::Camera& camera, const BatchEntries& objects,
                                                         Engine::Vector2 containerSize, const DataModels::BiStep* stepInfo,
                                                         const DataModels::ViewInfo* viewInfo,
                                                         std::optional<float> maximumOrthoSize, bool rebuildBounds,
                                                         float& finalOrthoSize) = 0;
    virtual std::vector<SnapshotObjectEntry> PackObjects(Engine::Camera& camera, const BatchEntries& objects,
                                                         Engine::Vector2 containerSize,
                                                         std::optional<float> maximumOrthoSize, bool rebuildBounds,
                                                         float& finalOrthoSize) = 0;
    /// Gives every entry its bricks and meshes back.
    virtual void PostProcess() = 0;
};

/// Shelf packing of the entries' screen rectangles, tallest first, the orthographic size grown
/// ×1.6 after each failed attempt (at most ten).
class SnapshotRowPacker : public ISnapshotObjectPacker
{
public:
    static constexpr int MAX_ATTEMPTS = 10;
    static constexpr float GROWTH = 1.6f;
    static constexpr float PADDING = 5.0f;
    /// The smallest orthographic size a batch renders at (entries of no size, or a maximum of 0,
    /// would leave the projection without extent).
    static constexpr float MIN_ORTHO_SIZE = 0.01f;

    std::vector<SnapshotObjectEntry> PackObjects(Engine::Camera& camera, const BatchEntries& objects,
                                                 Engine::Vector2 containerSize, const DataModels::BiStep* stepInfo,
                                                 const DataModels::ViewInfo* viewInfo,
                                                 std::optional<float> maximumOrthoSize, bool rebuildBounds,
                                                 float& finalOrthoSize) override;
    std::vector<SnapshotObjectEntry> PackObjects(Engine::Camera& camera, const BatchEntries& objects,
                                                 Engine::Vector2 containerSize, std::optional<float> maximumOrthoSize,
                                                 bool rebuildBounds, float& finalOrthoSize) override;
    void PostProcess() override;

    /// Rows of `_packerEntries` in the container; false when an entry does not fit below the last
    /// row (the entries placed so far keep their packed places).
    bool PackRectsRow(float xPadding, float yPadding);
    /// How many packing attempts the last `PackObjects` made.
    int Attempts() const { return _attempts; }

    /// The rotation an entry is shown at in front of the snapshot camera.
    static Engine::Quaternion GetElementRotation(const BatchBrickEntry& entry);
    static Engine::Quaternion GetGroupRotation(const BatchBrickEntry& entry);
    /// The bounds of the bricks: the first recomputed only when asked or when it has (almost) no
    /// size, every further one always.
    static Engine::Bounds GetAppropriateBounds(const std::vector<SceneBrick*>& bricks, bool useVertexBounds,
                                               bool recalculateBounds);
    static Engine::Vector4 ComputeAllBrickSizes(const Engine::Transform& cameraTransform, Engine::GameObject& root);
    static Engine::Vector2 ComputeAllBrickSizes2(const Engine::Transform& camera, const Engine::Bounds& bounds);

    // The packer's working entries (tests set them up to pack by hand).
    std::vector<SnapshotObjectEntry>& Entries() { return _packerEntries; }
    void SetContainerSize(Engine::Vector2 size) { _containerSize = size; }

private:
    struct MeshRendererData
    {
        std::shared_ptr<Engine::Mesh> Mesh;
        bool IsEnabled = false;
    };
    struct RowPackerBrickProcessingData
    {
        std::vector<std::pair<Engine::Ref<Engine::Renderer>, MeshRendererData>> OriginalMeshes;
    };

    void PrepareInitialPositioning(Engine::Vector2 containerSize, bool rebuildBounds);
    Engine::Transform* PreProcessEntry(BatchBrickEntry& entry);
    void UpdateCurrentBounds();
    void PlaceFinalObjects();
    void PostProcessEntry(BatchBrickEntry& entry);

    // An entry lifted out: its helper and bricks as handles, since a handler of the render may
    // destroy them before they are put back.
    struct LiftedEntry
    {
        Engine::Ref<Engine::Transform> Helper;
        std::vector<Engine::Ref<SceneBrick>> Bricks;
    };

    std::map<const BatchBrickEntry*, RowPackerBrickProcessingData> _processingCollection;
    // The entries lifted out and the renderers given a die-cut mesh in the running batch.
    std::map<const BatchBrickEntry*, LiftedEntry> _liftedEntries;
    std::set<const Engine::Renderer*> _swappedRenderers;
    BatchEntries _objects;
    std::vector<SnapshotObjectEntry> _packerEntries;
    Engine::Camera* _camera = nullptr;
    Engine::Vector2 _containerSize;
    std::optional<float> _maximumOrthoSize;
    int _attempts = 0;
};

class BrickGroupBatchSnapshotController : public SnapshotController
{
public:
    BrickGroupBatchSnapshotController(VEXO::ModelSDK::KRPCamera* hostCamera, Engine::Camera* camera,
                                      std::vector<std::shared_ptr<IExplosionsManager>> explosionManagers);

    BrickGroupBatchSnapshotResult TakeGroupBatchSnapshot(const BatchEntries& brickGroups,
                                                         std::optional<float> maximumOrthoSize, bool rebuildBounds);
    /// The step and view take no part.
    BrickGroupBatchSnapshotResult TakeGroupBatchSnapshot(const BatchEntries& brickGroups, const DataModels::BiStep* biStep,
                                                         const DataModels::ViewInfo* viewInfo,
                                                         std::optional<float> maximumOrthoSize, bool rebuildBounds);

    /// A new ARGB32 texture of the target's size holding its picture.
    static std::shared_ptr<Engine::Texture2D> RenderTextureToTexture2D(Engine::RenderTexture& renderTexture);
    /// Kept for callers of the interface; saves nothing.
    void SaveResult(const std::string& filePath);

    SnapshotRowPacker& Packer() { return _snapshotObjectPacker; }
    const std::shared_ptr<Engine::RenderTexture>& Container() const { return _groupBatchContainerRT; }

private:
    void SetupSnapshotCameraAndObjectPacking(Engine::Camera& camera);

    SnapshotRowPacker _snapshotObjectPacker;
    std::shared_ptr<Engine::RenderTexture> _groupBatchContainerRT;
    std::vector<std::shared_ptr<IExplosionsManager>> _explosionsManagers;
    BatchEntries _targetBricks;
    std::vector<SnapshotObjectEntry> _results;
    float _resultOrthoSize = 0.0f;
    std::optional<float> _maximumOrthoSize;
    bool _rebuildBounds = true;
};

}  // namespace ZORVPlatform::Snapshotting
