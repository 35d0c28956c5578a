#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The scene headers come before the instruction model: its math declares a function named
// Transform, which would hide the scene's Transform class.
#include "engine/scene/GameObject.h"
#include "engine/scene/Component.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "instructions/Model/Model.h"
#include "modelsdk/Model/BrickInfo.h"
#include "modelsdk/Model/ScenePartGeometry.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace VEXO::ModelSDK::Model
{

class BrickDraft;

enum class SceneBrickVisibility
{
    Visible = 0,
    Ghosted = 1,
    Silhouette = 2,
    Hidden = 3,
};

/// The scene object of one part of a brick: its standard geometry, an optional default geometry
/// (the neutral pose of flexible and variant parts) and optional variant geometries per explode.
class ScenePart : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "ScenePart"; }

    QUIBLib::Part* PartRef = nullptr;
    std::vector<Engine::Renderer*> Renderers;
    std::vector<Engine::Renderer*> TransparentRenderers;
    ScenePartGeometry* CurrentGeometry = nullptr;
    ScenePartGeometry* StandardGeometry = nullptr;
    ScenePartGeometry* DefaultGeometry = nullptr;
    /// A null value stands for the default geometry.
    std::map<const QUIBLib::Explode*, ScenePartGeometry*> VariantGeometries;
    TransformData OriginalTransformData;

    void Init(QUIBLib::Part* part, const std::string& partId);
    bool AddStandardGeometry(const CompoundEntity& brickDraft, const std::string& partId);
    bool AddDefaultGeometry(const CompoundEntity& brickDraft, const std::string& partId);
    bool AddVariantGeometry(const CompoundEntity& brickDraft, const CompoundEntity& variantBrickDraft,
                            const QUIBLib::Explode* explode, const std::string& variantId);
    bool SetupExistingGeometry(const CompoundEntity& brickDraft, const std::string& partId, Engine::GameObject& existingGeometry);
    void UseVariantGeometry(const QUIBLib::Explode* explode);
    void ReplaceCurrentGeometry(ScenePartGeometry* replacement);
    static void CopyTransformation(Engine::Transform& from, Engine::Transform& to);
    static void CopyBoneTransformations(const ScenePartGeometry& from, ScenePartGeometry& to);
    void ToggleDefaultOrStandardGeometry(bool on);
    void ToggleOriginalTransformation(ScenePartGeometry& geometry);
    void CacheOriginalTransformation() { OriginalTransformData = TransformData::FromTransformLocal(*transform()); }

private:
    /// Instantiates the geometry asset `assetId` of `draft` with a geometry component; null when
    /// the draft has no such geometry.
    static ScenePartGeometry* Instantiate(const CompoundEntity& draft, const std::string& assetId, bool& isFoil);
    // Instantiates the part's geometry, sets it up (`setUp` tells whether that succeeded) and gives
    // it the factory's materials; null when there is no geometry.
    ScenePartGeometry* MakeGeometry(const CompoundEntity& brickDraft, const std::string& partId, bool& setUp);
    void Append(const ScenePartGeometry& geometry);
};

/// The cached vertices of one renderer.
class MeshVertices : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "MeshVertices"; }
    std::vector<Engine::Vector3> vertices;
    bool hasVertices = false;
    void Init();
};

/// The die-cut outline of a sticker brick.
class StickerDieCut : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "StickerDieCut"; }
    Engine::Vector2 size;
    Engine::Rect uvRect;
    Engine::MeshFilter* meshFilter = nullptr;
    Engine::MeshRenderer* meshRenderer = nullptr;
    float rotation = 0.0f;
    float adjustmentRotation = 0.0f;
    void Init();
};

/// The 3D object of one brick of the instruction model. Everything above scene building handles
/// bricks through it: visibility moves its renderers between render layers, material swaps show
/// selection and highlights, and its bounds frame it.
class SceneBrick : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "SceneBrick"; }

    std::shared_ptr<BrickDraft> Draft;
    QUIBLib::Brick* Brick = nullptr;
    QUIBLib::Bag* Bag = nullptr;
    std::vector<Engine::Renderer*> Renderers;
    std::vector<Engine::Renderer*> TransparentRenderers;
    std::vector<ScenePart*> Parts;
    std::optional<std::string> SizeIndicator;
    bool IsStickerBrick = false;
    bool IsCombined = false;
    bool IsLooseBrick = false;
    SceneBrickVisibility Visibility = SceneBrickVisibility::Visible;
    bool IsTransparent = false;

    std::string Id() const;
    bool IsFlexBrick() const;
    bool IsVisible() const { return Visibility == SceneBrickVisibility::Visible; }
    bool IsGhosted() const { return Visibility == SceneBrickVisibility::Ghosted; }
    bool IsSilhouette() const { return Visibility == SceneBrickVisibility::Silhouette; }
    bool IsHidden() const { return Visibility == SceneBrickVisibility::Hidden; }
    StickerDieCut* DieCut() const { return _dieCut; }

    bool Setup(std::shared_ptr<BrickDraft> draft, QUIBLib::Brick* brick, bool useFirstPart, bool useDefaultGeometry,
               bool buildColisionVolumes);
    bool QuickSetup(std::shared_ptr<BrickDraft> draft, QUIBLib::Brick* brick);
    void ConstructWithExistingParts(const std::vector<std::pair<QUIBLib::Part*, Engine::GameObject*>>& parts);
    void AddPartsFromBrick(SceneBrick& other);
    void ReplaceRenderers(Engine::GameObject& removePart, Engine::GameObject& addPart);

    void SetVisibility(SceneBrickVisibility visibility, bool force = false);
    void SetLayers(RenderingLayer& opaque, RenderingLayer& transparent);

    void ToggleSelectionStencil(bool on);
    void ToggleSelectionMark(bool on, float mark);
    void ToggleEmission(bool on);
    void ToggleGrayscale(bool on);
    /// Records each renderer's original material (once per swap) and runs the action on it. A
    /// swap on top of an active one destroys the temporary materials it replaces.
    void BackupMaterials(const std::function<void(Engine::Renderer&)>& renderAction);
    /// Gives every recorded renderer its original materials back, slot by slot, and destroys the
    /// temporaries.
    void RestoreMaterials();
    bool HasBackedUpMaterials() const { return !_materialBuffer.empty(); }
    /// The suffix of a selection-mark material: the mark times 1000, halves to even.
    static std::string MarkSuffix(float mark);

    void ToggleDefaultGeometries(bool on);
    void TranslateTo(Engine::Vector3 newPosition);
    Engine::Bounds GetBrickBounds() const { return _brickBounds; }
    bool CalculateBounds(bool includeSkin);
    void CalculateVerticesBounds();

    /// Groups of equal-looking bricks in first-occurrence order: each entry holds the last brick of
    /// its group and the group's size.
    template <class T>
    using UniqueCounts = std::vector<std::pair<std::string, std::pair<T, int>>>;
    static UniqueCounts<SceneBrick*> CountUniqueBricks(const std::vector<SceneBrick*>& bricks);
    static UniqueCounts<BrickInfo> CountUniqueBricks(const std::vector<BrickInfo>& bricks);

    static const std::vector<Engine::Vector3>* GetVertices(Engine::Renderer& r);
    static Engine::Vector3 TransformVertex(Engine::Vector3 localPos, const Engine::Transform& localSpace,
                                           const Engine::Transform* targetSpace, const Engine::Camera* targetCamera);
    static Engine::Bounds GetBounds(const std::vector<SceneBrick*>& brickList, const Engine::Transform* targetSpace,
                                    const Engine::Camera* targetCamera);

private:
    bool Construct(bool useFirstPart, bool useDefaultGeometry, bool buildColisionVolumes);
    bool CreatePart(QUIBLib::Part& part, bool useDefaultGeometry, bool buildCollisionVolumes);
    void LoadDieCut();
    void CacheTransformations();

    std::map<Engine::Renderer*, std::shared_ptr<Engine::Material>> _materialBuffer;
    // Every slot of each recorded renderer, so a renderer whose slots differ gets each one back.
    std::map<Engine::Renderer*, std::vector<std::shared_ptr<Engine::Material>>> _slotBuffer;
    // The temporary materials the swaps put on the renderers: the only ones a swap or the restore
    // destroys (a renderer of several slots keeps shared materials next to them).
    std::vector<std::shared_ptr<Engine::Material>> _swapCopies;
    float _currentMark = 0.0f;
    Engine::Bounds _brickBounds;
    StickerDieCut* _dieCut = nullptr;
};

/// The single entry point for building a brick.
class SceneBrickFactory
{
public:
    /// A scene object `name` under `parent` with a set-up scene brick, or null. A brick whose
    /// setup fails gives back the material references its parts took and is destroyed, so
    /// nothing half-built stays in the scene.
    static SceneBrick* CreateBrick(std::shared_ptr<BrickDraft> draft, QUIBLib::Brick* brick, Engine::Transform* parent,
                                   const std::string& name, QUIBLib::Bag* bag, bool useFirstPart, bool useDefaultGeometry,
                                   bool buildCollisionVolumes);
    /// Gives back one material reference of every renderer under `object` (the references the
    /// factory counted for them; a sticker's die cut holds none) and prunes the material cache.
    /// Material swaps still on are undone first.
    static void ReleaseMaterialReferences(Engine::GameObject& object);
};

}  // namespace VEXO::ModelSDK::Model
