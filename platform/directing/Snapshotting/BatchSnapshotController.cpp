/*
 * Renders several groups of bricks side by side into one texture and reports the rectangle each
 * group ended up in. The controller puts the bricks on snapshot layers and sets their explosions,
 * then the camera callback runs the packer, which poses the entries before the camera, looks for
 * an orthographic size at which their rows fit, and moves them onto their rectangles. All of this
 * happens on the live bricks, so packing has to be followed by the packer's post-processing, and
 * scope guards then put back transforms, explosions and layers. Entries are shared objects whose
 * bounds and helper root are rewritten on the way.
 */
#include "platform/directing/Snapshotting/BatchSnapshotController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Bundles/GeometryUtils.h"
#include "modelsdk/Rendering/BoundsUtils.h"
#include "platform/agents-framework/Utils/TextureUtils.h"

namespace ZORVPlatform::Snapshotting
{

using VEXO::ModelSDK::BackgroundData;
using VEXO::ModelSDK::BoundsExtensions;
using VEXO::ModelSDK::BoundsUtils;
using VEXO::ModelSDK::CameraUtils;
using VEXO::ModelSDK::KRPCameraType;
using VEXO::ModelSDK::RenderConstants;
using VEXO::ModelSDK::SnapshotFitMode;
using VEXO::ModelSDK::TransparentOverride;
using DataModels::ElementOverviewGroupType;

LocalLightingKeywordScope::LocalLightingKeywordScope(bool enable) : _enabled(enable)
{
    // The keyword is global shader state. The flag is remembered so that the destructor undoes
    // only what this constructor did; a scope built with false leaves the keyword as it was.
    if (_enabled)
        Engine::Shader::EnableKeyword(LOCAL_LIGHTING_KEYWORD);
}

LocalLightingKeywordScope::~LocalLightingKeywordScope()
{
    if (_enabled)
        Engine::Shader::DisableKeyword(LOCAL_LIGHTING_KEYWORD);
}

// ---------------------------------------------------------------------------------------------
// Row packer

namespace
{
Engine::MeshFilter* FilterOf(Engine::Renderer* renderer)
{
    // Null for a null renderer and for one whose object has no mesh filter, so callers test the
    // result before they swap a mesh.
    return renderer != nullptr ? renderer->gameObject()->GetComponent<Engine::MeshFilter>() : nullptr;
}

// The brick's die cut: the one it loaded, else a die-cut component below it.
VEXO::ModelSDK::Model::StickerDieCut* DieCutOf(const SceneBrick& brick)
{
    if (brick.DieCut() != nullptr)
        return brick.DieCut();
    return brick.gameObject()->GetComponentInChildren<VEXO::ModelSDK::Model::StickerDieCut>(true);
}

// The rectangle of an entry whose bricks' bounds hold no numbers (broken geometry) covers no
// pixels: it cannot be shown, and must take no room from the others.
Engine::Rect Measurable(const Engine::Rect& rect)
{
    // Besides taking room, a NaN height would break the strict ordering that the sort in
    // PackRectsRow depends on, and an infinite height could not fit at any scale. One bad
    // component is enough to empty the whole rectangle.
    const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
                        std::isfinite(rect.height);
    return finite ? rect : Engine::Rect(0.0f, 0.0f, 0.0f, 0.0f);
}
}  // namespace

std::vector<SnapshotObjectEntry> SnapshotRowPacker::PackObjects(Engine::Camera& camera, const BatchEntries& objects,
                                                                Engine::Vector2 containerSize, const DataModels::BiStep*,
                                                                const DataModels::ViewInfo*,
                                                                std::optional<float> maximumOrthoSize,
                                                                bool rebuildBounds, float& finalOrthoSize)
{
    // The step and the view play no part in the packing; the entries carry their own views for the
    // group rotation.
    return PackObjects(camera, objects, containerSize, maximumOrthoSize, rebuildBounds, finalOrthoSize);
}

std::vector<SnapshotObjectEntry> SnapshotRowPacker::PackObjects(Engine::Camera& camera, const BatchEntries& objects,
                                                                Engine::Vector2 containerSize,
                                                                std::optional<float> maximumOrthoSize,
                                                                bool rebuildBounds, float& finalOrthoSize)
{
    // These clears drop the records of the previous batch without acting on them. PostProcess must
    // therefore have run for that batch first, or its swapped meshes and helper objects could no
    // longer be put back.
    _processingCollection.clear();
    _liftedEntries.clear();
    _swappedRenderers.clear();
    _camera = &camera;
    _objects = objects;
    _containerSize = containerSize;
    _maximumOrthoSize = maximumOrthoSize;
    _packerEntries.clear();
    _attempts = 0;
    PrepareInitialPositioning(containerSize, rebuildBounds);
    // The preparation only treats the maximum as an upper limit; here it becomes the exact size.
    // With a maximum of 10 and entries that need 4, the preparation sets 4 and this line sets 10.
    if (maximumOrthoSize)
        camera.orthographicSize = std::max(*maximumOrthoSize, MIN_ORTHO_SIZE);
    // Screen rectangles depend on the camera's size, so they are projected only once that size is
    // set, and again after every change of it below.
    UpdateCurrentBounds();
    if (maximumOrthoSize)
    {
        // At exactly the asked scale, whether the entries fit or not.
        ++_attempts;
        PackRectsRow(PADDING, PADDING);
    }
    else
    {
        for (int i = 0; i < MAX_ATTEMPTS; ++i)
        {
            ++_attempts;
            if (PackRectsRow(PADDING, PADDING))
                break;
            // A larger orthographic size shows more of the world, so every entry covers fewer
            // pixels at the next try. The rectangles must be projected again because the failed
            // try has already sorted them and overwritten some positions.
            camera.orthographicSize *= GROWTH;
            UpdateCurrentBounds();
        }
    }
    PlaceFinalObjects();
    finalOrthoSize = camera.orthographicSize;
    return _packerEntries;
}

void SnapshotRowPacker::PrepareInitialPositioning(Engine::Vector2 containerSize, bool rebuildBounds)
{
    Engine::Transform* cameraTransform = _camera->transform();
    // With the camera at the origin and unrotated, the entries are turned instead of the camera,
    // which lets each one have its own viewing angle in a single shot.
    cameraTransform->SetPositionAndRotation(Engine::Vector3::zero, Engine::Quaternion::identity);
    const Engine::Vector3 p = cameraTransform->position(), f = cameraTransform->forward();
    if (_objects.empty())
    {
        // Without entries there is nothing to measure, and the search below would end with its
        // start value, the lowest float. The size set here keeps the camera usable.
        _camera->orthographicSize = 20.0f;
        return;
    }
    // Width over height of the container. A container without height counts as square, which
    // avoids a division by zero.
    const float a = containerSize.y > 0.0f ? containerSize.x / containerSize.y : 1.0f;
    float s = std::numeric_limits<float>::lowest();
    for (const auto& entryPtr : _objects)
    {
        BatchBrickEntry& entry = *entryPtr;
        Engine::Transform* root = PreProcessEntry(entry);
        Engine::Transform* t = root != nullptr ? root : entry.Bricks.front()->transform();
        // All entries stand on the same spot for now, since only their size matters here;
        // PlaceFinalObjects spreads them out later. The rotation has to be set before the bounds
        // are taken, because it decides how wide and high the entry looks.
        t->SetPosition(p + f * 100.0f);
        t->SetRotation(GetElementRotation(entry));
        const bool simple =
            entry.GroupType == ElementOverviewGroupType::SingleBrick || entry.GroupType == ElementOverviewGroupType::Sticker;
        const auto bricks = t->gameObject()->GetComponentsInChildren<SceneBrick>(false);
        entry.WorldBounds = GetAppropriateBounds(bricks, simple, rebuildBounds);
        const Engine::Vector2 size = BoundsExtensions::ToCameraSpaceSize(entry.WorldBounds, *cameraTransform);
        const float w = size.x, h = size.y;
        // The orthographic size at which the entry fills 40 % of the view's height, or of its
        // width when it is relatively wider than the container (w / h > a, without dividing by h).
        const float need = (w <= a * h ? h / 2.0f : w / (2.0f * a)) / 0.4f;
        // The most demanding entry sets the size for all. In an 800 by 400 container a is 2: an
        // entry 3 wide and 1 high needs 3 / 4 / 0.4 = 1.875, which shows a view 7.5 wide, 40 % of
        // it filled. The argument order matters: std::max keeps its first argument against a NaN,
        // so an entry with broken bounds does not spoil s.
        s = std::max(s, need);
    }
    if (_maximumOrthoSize)
        s = std::min(s, *_maximumOrthoSize);
    // If no entry gave a usable size, s is still the lowest float and this floor replaces it.
    _camera->orthographicSize = std::max(s, MIN_ORTHO_SIZE);
}

// Makes an entry movable through one transform and shows a lone sticker by its die cut. Returns
// the helper root, or null when the single brick's own transform is to be moved. The entry must
// have at least one brick, and PostProcessEntry undoes what is done here.
Engine::Transform* SnapshotRowPacker::PreProcessEntry(BatchBrickEntry& entry)
{
    // An entry listed twice is lifted out once: a second helper would be left behind, and a
    // second record of its swapped meshes would put the die cut back in place of the brick's own.
    const auto [lifted, first] = _liftedEntries.try_emplace(&entry);
    if (!first)
        return entry.GroupRoot;
    if (entry.Bricks.size() > 1)
        entry.GroupRoot = Engine::GameObject::Create("GroupPositionHelper")->transform();
    if (entry.GroupRoot != nullptr)
    {
        lifted->second.Helper = Engine::Ref<Engine::Transform>(entry.GroupRoot);
        for (SceneBrick* brick : entry.Bricks)
            lifted->second.Bricks.emplace_back(brick);
        // The helper is put at the mean of the brick positions while it is still empty, and only
        // then receives the bricks, which keep their world poses. Turning it later spins the group
        // about its middle: bricks at x = 0 and x = 4 turn about x = 2.
        Engine::Vector3 mean = Engine::Vector3::zero;
        for (SceneBrick* brick : entry.Bricks)
            mean = mean + brick->transform()->position();
        mean = mean / static_cast<float>(entry.Bricks.size());
        // The helper sits under the first brick's parent, and that is also the parent
        // PostProcessEntry gives the bricks when it dissolves the helper.
        entry.GroupRoot->SetParent(entry.Bricks.front()->transform()->parent(), true);
        entry.GroupRoot->SetPosition(mean);
        for (SceneBrick* brick : entry.Bricks)
            brick->transform()->SetParent(entry.GroupRoot, true);
    }
    const bool hasSticker =
        std::any_of(entry.Bricks.begin(), entry.Bricks.end(), [](SceneBrick* b) { return b->IsStickerBrick; });
    if (hasSticker)
    {
        auto& record = _processingCollection[&entry];
        // Only a sticker shown by itself takes the die-cut mesh. Within a group the stickers keep
        // their own mesh, and the record stays empty.
        if (entry.GroupRoot == nullptr)
        {
            for (SceneBrick* brick : entry.Bricks)
            {
                auto* dieCut = brick->IsStickerBrick ? DieCutOf(*brick) : nullptr;
                if (dieCut == nullptr || dieCut->meshFilter == nullptr)
                    continue;
                for (const auto* list : {&brick->Renderers, &brick->TransparentRenderers})
                    for (Engine::Renderer* renderer : *list)
                    {
                        Engine::MeshFilter* filter = FilterOf(renderer);
                        // A sticker shown by an earlier entry as well keeps the mesh recorded
                        // first, its own.
                        if (filter == nullptr || !_swappedRenderers.insert(renderer).second)
                            continue;
                        // Mesh and enabled state are recorded before either is changed; the next
                        // lines overwrite both, and also switch on a renderer that was hidden.
                        record.OriginalMeshes.emplace_back(Engine::Ref<Engine::Renderer>(renderer),
                                                           MeshRendererData{filter->sharedMesh, renderer->enabled()});
                        filter->sharedMesh = dieCut->meshFilter->sharedMesh;
                        renderer->SetEnabled(true);
                    }
            }
        }
    }
    return entry.GroupRoot;
}

// Gives the rotation that makes an entry look, to the unrotated camera, as it would to a camera
// with the wanted rotation. That is why the camera's rotation is inverted each time.
Engine::Quaternion SnapshotRowPacker::GetElementRotation(const BatchBrickEntry& entry)
{
    if (entry.Bricks.size() > 1)
        return GetGroupRotation(entry);
    SceneBrick* brick = entry.Bricks.empty() ? nullptr : entry.Bricks.front();
    if (brick != nullptr && brick->IsStickerBrick)
    {
        const auto* dieCut = DieCutOf(*brick);
        const float r = dieCut != nullptr ? dieCut->rotation : 0.0f;
        // A pitch of 90 degrees looks straight down on the sticker, and the die cut's angle is
        // added to the yaw: 30 gives 210, no die cut gives 180. The entry's own rotation is not
        // used for stickers.
        return Engine::Quaternion::Inverse(Engine::Quaternion::Euler(90.0f, r + 180.0f, 0.0f));
    }
    // The right-hand factor acts first, so the brick is turned by the entry's x and y angles and
    // then viewed at a pitch of 30 and a yaw of -150 degrees.
    return Engine::Quaternion::Inverse(Engine::Quaternion::Euler(30.0f, -150.0f, 0.0f)) *
           Engine::Quaternion::Euler(entry.Rotation.x, entry.Rotation.y, 0.0f);
}

Engine::Quaternion SnapshotRowPacker::GetGroupRotation(const BatchBrickEntry& entry)
{
    // A group is shown from the camera angle of its view. Without a view or camera data it keeps
    // the identity rotation, and the entry's own angles are then not applied either.
    if (entry.GroupEntry && entry.GroupEntry->GetViewInfo() && entry.GroupEntry->GetViewInfo()->CameraData)
        return Engine::Quaternion::Inverse(entry.GroupEntry->GetViewInfo()->CameraData->rotation) *
               Engine::Quaternion::Euler(entry.Rotation.x, entry.Rotation.y, 0.0f);
    return Engine::Quaternion::identity;
}

// Bounds around all given bricks, or default bounds when there are none. Vertex bounds are used
// for entries of a single brick or sticker, the ordinary brick bounds for the rest.
Engine::Bounds SnapshotRowPacker::GetAppropriateBounds(const std::vector<SceneBrick*>& bricks, bool useVertexBounds,
                                                       bool recalculateBounds)
{
    if (bricks.empty())
        return Engine::Bounds();
    auto measure = [useVertexBounds](SceneBrick& brick)
    {
        if (useVertexBounds)
            brick.CalculateVerticesBounds();
        else
            brick.CalculateBounds(true);
    };
    SceneBrick& first = *bricks.front();
    // Bounds already held by the first brick are reused only if nobody asked for a new measurement
    // and they are not nearly empty: a squared size of 0.1 is a diagonal of about 0.32. The bricks
    // after it are measured each time.
    if (useVertexBounds || recalculateBounds || first.GetBrickBounds().size().sqrMagnitude() <= 0.1f)
        measure(first);
    Engine::Bounds result = first.GetBrickBounds();
    for (std::size_t i = 1; i < bricks.size(); ++i)
    {
        measure(*bricks[i]);
        result.Encapsulate(bricks[i]->GetBrickBounds());
    }
    return result;
}

// Builds the packing list anew from the entries' present poses and the camera's present size. This
// also returns the list to entry order with fresh rectangles, whatever an earlier packing try left
// in it.
void SnapshotRowPacker::UpdateCurrentBounds()
{
    _packerEntries.clear();
    for (const auto& entry : _objects)
    {
        entry->WorldBounds = BoundsUtils::GetBounds(entry->Bricks, BoundsUtils::BoundType::MeshBounds);
        _packerEntries.push_back(SnapshotObjectEntry{
            entry, Measurable(BoundsUtils::GetScreenBounds(*_camera, entry->WorldBounds, 0.0f)),
            Engine::Rect(), entry->GroupRoot, entry->WorldBounds});
    }
}

// Fills rows from left to right and starts a new row when an entry would pass the right edge.
// Returns false at the first entry that would pass the bottom edge; the entries after it then keep
// their projected positions.
bool SnapshotRowPacker::PackRectsRow(float xPadding, float yPadding)
{
    for (SnapshotObjectEntry& entry : _packerEntries)
        entry.ScreenRect = Measurable(entry.ScreenRect);
    // Tallest first; equal heights keep their entry order.
    std::stable_sort(_packerEntries.begin(), _packerEntries.end(),
                     [](const SnapshotObjectEntry& a, const SnapshotObjectEntry& b)
                     { return a.ScreenRect.height > b.ScreenRect.height; });
    // Whole pixels, kept in floats: truncated, never converted to an integer type that a size
    // far beyond the container would overflow.
    float x = 0.0f, y = 0.0f, row = 0.0f;
    // With a container of 100 by 100, paddings of 5 and sizes 60x40, 50x30 and 30x20, the first
    // goes to (0, 0). The second would end at 115, so it opens a row at y = 5 + 40 = 45, and the
    // third follows it at (55, 45).
    for (SnapshotObjectEntry& entry : _packerEntries)
    {
        const float w = entry.ScreenRect.width, h = entry.ScreenRect.height;
        if (w + x > _containerSize.x)
        {
            y = y + std::trunc(yPadding) + row;
            x = 0.0f;
            row = 0.0f;
        }
        // Touching the edge exactly still fits. The sort puts the tallest entry first in each row,
        // so a row's height is known from its first entry and later ones in it cannot fail this
        // test.
        if (h + y > _containerSize.y)
            return false;
        entry.ScreenRect.x = x;
        entry.ScreenRect.y = y;
        x = x + std::trunc(w) + std::trunc(xPadding);
        row = std::max(row, std::trunc(h));
    }
    return true;
}

void SnapshotRowPacker::PlaceFinalObjects()
{
    for (SnapshotObjectEntry& entry : _packerEntries)
    {
        Engine::Transform* t = entry.GroupRoot != nullptr ? entry.GroupRoot : entry.Data->Bricks.front()->transform();
        // Moves the helper or the lone brick so that its projection lands on the packed rectangle.
        // The world bounds were taken by UpdateCurrentBounds, so the entry must not have moved or
        // turned since.
        BoundsUtils::MatchScreenRectPosition(*t, *_camera, entry.ScreenRect, entry.WorldBounds);
        const float w = _containerSize.x > 0.0f ? _containerSize.x : 1.0f;
        const float h = _containerSize.y > 0.0f ? _containerSize.y : 1.0f;
        // The pixel rectangle as fractions of the container: x = 200 and width = 100 in a
        // container 800 wide become 0.25 and 0.125. An empty container divides by 1 instead of 0.
        entry.UVRect = Engine::Rect(entry.ScreenRect.x / w, entry.ScreenRect.y / h, entry.ScreenRect.width / w,
                                    entry.ScreenRect.height / h);
    }
}

// Gives the scene back after the shot. A second call changes nothing, because by then no entry has
// a helper and no mesh record is left.
void SnapshotRowPacker::PostProcess()
{
    for (const auto& entry : _objects)
        PostProcessEntry(*entry);
    _processingCollection.clear();
    _liftedEntries.clear();
    _swappedRenderers.clear();
    // The helpers are gone: the placements no longer name them.
    for (SnapshotObjectEntry& entry : _packerEntries)
        entry.GroupRoot = nullptr;
}

void SnapshotRowPacker::PostProcessEntry(BatchBrickEntry& entry)
{
    if (entry.GroupRoot != nullptr)
    {
        // A helper or brick destroyed meanwhile (the whole model, say) is not touched again.
        const auto lifted = _liftedEntries.find(&entry);
        Engine::Transform* root = lifted != _liftedEntries.end() ? lifted->second.Helper.Get() : nullptr;
        if (root != nullptr)
        {
            Engine::Transform* parent = root->parent();
            // Only bricks still under the helper are moved out; one that was given another parent
            // in the meantime stays there. This has to come before the helper is destroyed, or its
            // children would go with it.
            for (const auto& ref : lifted->second.Bricks)
                if (SceneBrick* brick = ref.Get(); brick != nullptr && brick->transform()->parent() == root)
                    brick->transform()->SetParent(parent, true);
            Engine::Destroy(root->gameObject());
        }
        entry.GroupRoot = nullptr;
    }
    auto found = _processingCollection.find(&entry);
    if (found == _processingCollection.end())
        return;
    // The swapped renderers are held by reference objects, so one destroyed since the swap is
    // skipped. The others get back both the mesh and the enabled state they had before.
    for (auto& [renderer, data] : found->second.OriginalMeshes)
    {
        Engine::Renderer* r = renderer.Get();
        if (r == nullptr)
            continue;
        if (Engine::MeshFilter* filter = FilterOf(r))
            filter->sharedMesh = data.Mesh;
        r->SetEnabled(data.IsEnabled);
    }
}

Engine::Vector4 SnapshotRowPacker::ComputeAllBrickSizes(const Engine::Transform& cameraTransform, Engine::GameObject& root)
{
    return CameraUtils::ComputeBrickSize(cameraTransform, root);
}

Engine::Vector2 SnapshotRowPacker::ComputeAllBrickSizes2(const Engine::Transform& camera, const Engine::Bounds& bounds)
{
    return BoundsExtensions::ToCameraSpaceSize(bounds, camera);
}

// ---------------------------------------------------------------------------------------------
// Batch controller

BrickGroupBatchSnapshotController::BrickGroupBatchSnapshotController(
    VEXO::ModelSDK::KRPCamera* hostCamera, Engine::Camera* camera,
    std::vector<std::shared_ptr<IExplosionsManager>> explosionManagers)
    : SnapshotController(hostCamera, camera), _explosionsManagers(std::move(explosionManagers))
{
}

BrickGroupBatchSnapshotResult BrickGroupBatchSnapshotController::TakeGroupBatchSnapshot(
    const BatchEntries& brickGroups, const DataModels::BiStep*, const DataModels::ViewInfo*,
    std::optional<float> maximumOrthoSize, bool rebuildBounds)
{
    // The step and the view are not used; explosions and group rotation come from the view of each
    // entry.
    return TakeGroupBatchSnapshot(brickGroups, maximumOrthoSize, rebuildBounds);
}

BrickGroupBatchSnapshotResult BrickGroupBatchSnapshotController::TakeGroupBatchSnapshot(
    const BatchEntries& brickGroups, std::optional<float> maximumOrthoSize, bool rebuildBounds)
{
    // An entry without bricks has nothing to show and no brick to place: it is left out.
    _targetBricks.clear();
    // One null brick is enough to leave out its whole entry. The packer relies on this filter: it
    // takes the first brick of each entry and follows every brick pointer without checking.
    for (const auto& entry : brickGroups)
        if (entry != nullptr && !entry->Bricks.empty() &&
            std::none_of(entry->Bricks.begin(), entry->Bricks.end(), [](SceneBrick* b) { return b == nullptr; }))
            _targetBricks.push_back(entry);
    _rebuildBounds = rebuildBounds;
    _maximumOrthoSize = maximumOrthoSize;
    std::vector<SceneBrick*> allBricks;
    for (const auto& entry : _targetBricks)
        allBricks.insert(allBricks.end(), entry->Bricks.begin(), entry->Bricks.end());

    // The texture takes the host camera's pixel size. If that camera is gone or reports zero, the
    // size falls back to 1, since a texture needs at least one pixel each way.
    VEXO::ModelSDK::KRPCamera* host = _hostCamera.Get();
    Engine::Camera* hostEngineCamera = host != nullptr ? host->LocalCamera() : nullptr;
    const int width = std::max(hostEngineCamera != nullptr ? hostEngineCamera->pixelWidth() : 1, 1);
    const int height = std::max(hostEngineCamera != nullptr ? hostEngineCamera->pixelHeight() : 1, 1);
    // The texture is kept while its size matches, so results of successive calls share it. A
    // caller that needs the picture for longer has to copy it before the next shot.
    if (_groupBatchContainerRT == nullptr || !_groupBatchContainerRT->IsCreated() ||
        _groupBatchContainerRT->width() != width || _groupBatchContainerRT->height() != height)
    {
        if (_groupBatchContainerRT != nullptr)
            _groupBatchContainerRT->Release();
        _groupBatchContainerRT =
            std::make_shared<Engine::RenderTexture>(width, height, Engine::RenderTextureFormat::Default);
        _groupBatchContainerRT->name = "PrepareRenderTexture";
        _groupBatchContainerRT->Create();
    }

    // Packing runs as part of the camera setup because the rectangles are only valid for the very
    // camera that takes the picture.
    Config.CustomCameraTransformProvider = [this](Engine::Camera& camera) { SetupSnapshotCameraAndObjectPacking(camera); };
    // These are the same two layers the bricks are moved to below, which keeps the rest of the
    // scene out of the picture.
    Config.OpaqueLayers = static_cast<int>(RenderConstants::SNAPSHOT_LAYER().Bit());
    Config.TransparentLayers = static_cast<int>(RenderConstants::SNAPSHOT_TRANSPARENT_LAYER().Bit());
    Config.FitMode = SnapshotFitMode::Custom;
    Config.PaddingRatio = 0.0f;
    Config.OverrideOrtographic = true;
    Config.LightAngle = RenderConstants::ORTHOGRAPHIC_MAIN_LIGHT_ROTATION;
    Config.TargetTexture = _groupBatchContainerRT;
    Config.TargetTextureSize = {width, height};
    Config.BackgroundData = BackgroundData{nullptr, Engine::Color(0, 0, 0, 0), Engine::Color(1, 1, 1, 0)};
    const bool anyTransparent =
        std::any_of(allBricks.begin(), allBricks.end(), [](SceneBrick* b) { return b->IsTransparent; });
    Config.EnableTransparentRendering =
        anyTransparent ? TransparentOverride::EnableTransparency : TransparentOverride::DisableTransparency;
    Config.CameraTypeOverride = KRPCameraType::MainSceneCameraDP;

    _results.clear();
    _resultOrthoSize = 0.0f;
    {
        // The guard stands before any layer is changed, so the layers also come back when a later
        // step throws.
        BrickDataBackup layers(RenderConstants::SNAPSHOT_LAYER(), RenderConstants::SNAPSHOT_TRANSPARENT_LAYER());
        ScopeExit restoreLayers([&] { layers.RecoverLayers(); });
        layers.BackupAndChangeLayers(allBricks);
        BrickTransformBackup transforms(allBricks);
        // Poses are saved before the explosions are touched, so what is recovered later is the
        // state from before this call.
        transforms.BackupTransforms();

        // Each manager with the explodes of the views it knows, in first-seen order.
        using ExplodeList = std::shared_ptr<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>>;
        std::vector<std::pair<std::shared_ptr<IExplosionsManager>, ExplodeList>> explosionMap;
        for (const auto& entry : _targetBricks)
        {
            const auto& view = entry->GroupEntry ? entry->GroupEntry->GetViewInfo() : nullptr;
            if (!view || !view->Explosions || view->Explosions->empty())
                continue;
            std::shared_ptr<IExplosionsManager> manager;
            // The view's first explosion decides which manager is responsible, and all explosions
            // of the view then go to it. The first manager that knows it wins; a view no manager
            // knows is passed over.
            for (const auto& candidate : _explosionsManagers)
                if (candidate && candidate->HasExplode(view->Explosions->front()))
                {
                    manager = candidate;
                    break;
                }
            if (!manager)
                continue;
            auto slot = std::find_if(explosionMap.begin(), explosionMap.end(),
                                     [&](const auto& pair) { return pair.first == manager; });
            if (slot == explosionMap.end())
            {
                explosionMap.emplace_back(
                    manager, std::make_shared<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>>());
                slot = explosionMap.end() - 1;
            }
            // Entries with the same manager share one list: views with 2 and 3 explosions give it
            // a single list of 5, which it receives in one call.
            slot->second->insert(slot->second->end(), view->Explosions->begin(), view->Explosions->end());
        }

        // The guard is in place before the first manager is changed and gives back the managers
        // changed so far: one that fails does not leave those before it with the thumbnails'
        // explosions.
        std::size_t changed = 0;
        // Which way back applies is known only after the map has been built, hence the optional.
        // The counter is declared ahead of the guard because the guard still reads it while being
        // destroyed.
        std::optional<ScopeExit> restoreExplosions;
        if (!explosionMap.empty())
        {
            restoreExplosions.emplace(
                [&explosionMap, &changed]
                {
                    for (std::size_t i = 0; i < changed; ++i)
                    {
                        explosionMap[i].first->UndoExplosions(ExplosionMask::All);
                        explosionMap[i].first->RevertTemporaryExplosions();
                    }
                });
            for (const auto& [manager, explodes] : explosionMap)
            {
                manager->RefreshExplosions(ExplosionMask::All);
                manager->SetTemporaryExplosions(explodes, ExplosionMask::NoArrows);
                ++changed;
            }
        }
        else
        {
            // No entry brings explosions of its own, so the bricks are shown with all explosions
            // undone. Afterwards the managers refresh their explosions and arrows.
            restoreExplosions.emplace(
                [managers = _explosionsManagers, &changed]
                {
                    for (std::size_t i = 0; i < changed; ++i)
                        if (managers[i])
                        {
                            managers[i]->RefreshExplosions(ExplosionMask::All);
                            managers[i]->RefreshArrows();
                        }
                });
            for (const auto& manager : _explosionsManagers)
            {
                if (manager)
                    manager->UndoExplosions(ExplosionMask::All);
                // Null managers are counted as well, so that the count stays a valid end index
                // into the list when the guard walks it.
                ++changed;
            }
        }

        // Guards run in reverse order of their creation. The packer first takes the bricks out of
        // its helpers and restores the meshes, then the saved transforms are applied, then the
        // explosions return, and the layers come last.
        ScopeExit restoreTransforms([&] { transforms.RecoverTransforms(); });
        ScopeExit postProcess([&] { _snapshotObjectPacker.PostProcess(); });
        TakeScreenshot();
    }
    // The results are a copy of the packer's list, so PostProcess has not cleared the pointers in
    // them. The helpers they name are already destroyed.
    for (SnapshotObjectEntry& entry : _results)
        entry.GroupRoot = nullptr;
    // The placements can be in a different order from the groups passed in, and groups that were
    // left out have none; the entry stored in each one tells which group it belongs to.
    return BrickGroupBatchSnapshotResult{Config.TargetTexture, _results, _resultOrthoSize};
}

void BrickGroupBatchSnapshotController::SetupSnapshotCameraAndObjectPacking(Engine::Camera& camera)
{
    camera.nearClipPlane = 0.0f;
    // Only a start value: the packer sets the size again and reports the final one through the
    // last argument of PackObjects.
    camera.orthographicSize = 20.0f;
    camera.clearFlags = Engine::CameraClearFlags::SolidColor;
    // With zero alpha, the areas between the entries stay transparent in the texture.
    camera.backgroundColor = Engine::Color(0, 0, 0, 0);
    const auto [width, height] = Config.TargetTextureSize;
    _results = _snapshotObjectPacker.PackObjects(camera, _targetBricks,
                                                 Engine::Vector2(static_cast<float>(width), static_cast<float>(height)),
                                                 _maximumOrthoSize, _rebuildBounds, _resultOrthoSize);
}

std::shared_ptr<Engine::Texture2D> BrickGroupBatchSnapshotController::RenderTextureToTexture2D(
    Engine::RenderTexture& renderTexture)
{
    return Utils::TextureExtensions::ToTexture2D(renderTexture);
}

// Nothing is stored here; the picture leaves through the result of TakeGroupBatchSnapshot.
void BrickGroupBatchSnapshotController::SaveResult(const std::string&) {}

}  // namespace ZORVPlatform::Snapshotting
