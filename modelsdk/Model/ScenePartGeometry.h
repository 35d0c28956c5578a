#pragma once

// The scene headers come before the instruction model: its math declares a function named
// Transform, which would hide the scene's Transform class.
#include "engine/scene/GameObject.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/MeshRenderer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "instructions/Model/Model.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/CompoundEntity.h"
#include "modelsdk/Bundles/BundleAssets.h"

namespace VEXO::ModelSDK::Model
{

/// A saved pose (position and rotation, world or local).
struct TransformData
{
    Engine::Vector3 position;
    Engine::Quaternion rotation = Engine::Quaternion::identity;

    static TransformData FromTransform(const Engine::Transform& t) { return {t.position(), t.rotation()}; }
    static TransformData FromTransformLocal(const Engine::Transform& t) { return {t.localPosition(), t.localRotation()}; }
    void ApplyToTransform(Engine::Transform& t) const { t.SetPositionAndRotation(position, rotation); }
    void ApplyToTransformLocal(Engine::Transform& t) const
    {
        t.SetLocalPosition(position);
        t.SetLocalRotation(rotation);
    }
};

/// One concrete shape of one part of a brick: a copy of the part's geometry template prepared for
/// display (shared common-part meshes, plastic colours from the library, paint and decorations,
/// stickers, the foil look, the bone map and optional collision volumes).
class ScenePartGeometry : public Engine::Component
{
public:
    static std::shared_ptr<IContentChecker> ContentChecker;
    static constexpr float MAX_RADIUS = 1000000.0f;
    // Content bounds: counts and numbers read from content are limited before they size anything.
    static constexpr size_t MAX_SURFACES = 64;
    static constexpr size_t MAX_DECORATIONS = 64;
    static constexpr size_t MAX_COLLISION_ELEMENTS = 1024;
    static constexpr float MAX_COLLISION_VALUE = 10000.0f;

    std::string GetTypeName() const override { return "ScenePartGeometry"; }

    QUIBLib::Part* PartRef = nullptr;
    std::map<QUIBLib::Bone*, Engine::Transform*> Bones;
    std::vector<Engine::Renderer*> Renderers;
    std::vector<Engine::Renderer*> TransparentRenderers;
    TransformData OriginalTransformData;

    /// Prepares the geometry; false only when applying a decoration fails.
    bool Setup(const CompoundEntity& brickDraft, QUIBLib::Part& part, const std::string& partId, bool isFoil,
               const std::string& variantId);
    /// Some surface of the part has a library colour with alpha below 0.99.
    bool IsTransparent() const;
    /// Queue below 3000: the opaque (or sticker) layer; else the transparent list and layer.
    void HandleTransparentPart(Engine::Renderer& renderer, bool isSticker);
    void CacheOriginalTransformation() { OriginalTransformData = TransformData::FromTransformLocal(*transform()); }
    void ToggleDefaultTransformation();
    void Position();
    void PositionBones();
    void CreateBones();
    static void CreateCollisionVolumes(Engine::Transform& target, const std::string& metaXml, float tolerance);
    static std::string GetSingleSidedFoilShaderName();
    static std::string GetDoubleSidedFoilShaderName();
    bool IsTumblyElement() const { return _tumblyElement; }

private:
    void PopulateCommonParts(Engine::Transform& parent, bool isTransparent, const std::string& partId,
                             const std::string& variantId);
    void CombineCommonPartsMeshes(Engine::Transform& parent, const std::string& key);
    void SetMaterials(Assets::BrickGeometryAsset* asset, bool isFoilBrick);
    void ApplyCommonPartsMaterial(Engine::Transform& commonParent, const std::string& materialId,
                                  QUIBLib::SurfaceDescription::Shader shader, const std::string& tag,
                                  const std::shared_ptr<Engine::Texture2D>& commonNormals);
    bool SetDecorations(const CompoundEntity& brickDraft);
    void SetupSticker(const CompoundEntity& brickDraft);
    struct FoilObjects
    {
        Engine::MeshRenderer* back = nullptr;
        Engine::MeshRenderer* front = nullptr;
        Engine::MeshRenderer* shell = nullptr;
        Engine::MeshRenderer* backShell = nullptr;
    };
    FoilObjects GetFoilPartObjects();
    void ApplyFoilPartFix(const FoilObjects& foil);
    void Record(const std::string& message);

    bool _tumblyElement = false;
};

/// Marks the root of a foil part's geometry; registered with the foil registry while it lives.
class FoilBrickHelper : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "FoilBrickHelper"; }
    Engine::Renderer* shell = nullptr;
    Engine::Renderer* backShell = nullptr;
    Engine::Renderer* front = nullptr;
    Engine::Renderer* back = nullptr;

protected:
    void Awake() override;
    void OnDestroy() override;
};

/// The foil parts that exist (on a scene object "FoilBrickManager").
class FoilBrickManager : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "FoilBrickManager"; }
    std::vector<FoilBrickHelper*> foilBrickList;

    static FoilBrickManager* Instance();
    void Register(FoilBrickHelper* foilBrickHelper);
    static void Unregister(FoilBrickHelper* foilBrickHelper);

protected:
    void OnDestroy() override;
};

}  // namespace VEXO::ModelSDK::Model
