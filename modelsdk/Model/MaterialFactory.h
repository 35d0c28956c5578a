#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"

namespace VEXO::ModelSDK::Model
{

/// Makes every material a brick shows: plastic per colour and shader from the material library,
/// paint maps over a plastic colour, decorations and stickers, the special replacements the
/// library prescribes for single surfaces, and the temporary swap copies of scene bricks.
/// Plastic, paint and decoration materials are cached by name in the asset cache and counted
/// (`MaterialReferenceCounter`), so identical bricks share them. The factory also owns the
/// combined common-part meshes. One process-wide instance, made on first use; main thread only.
class MaterialFactory
{
public:
    using TargetPipeline = ModelSDK::TargetPipeline;
    using Shader = QUIBLib::SurfaceDescription::Shader;
    enum class BlendMode
    {
        Opaque = 0,
        Cutout = 1,
        Fade = 2,
        Transparent = 3,
    };

    static constexpr const char* VEXO_MATS = "VEXOMaterials/";
    static constexpr const char* PHYS_MATS = "PhysicalMaterials/";
    static constexpr const char* SPEC_MATS = "SpecialMaterials/";

    static std::shared_ptr<IContentChecker> ContentChecker;

    // The material context: written by scene-brick building right before a part is built.
    static TargetPipeline targetPipeline;
    static int skuId;
    static int brickId;
    static int partId;
    static std::string partRevision;

    /// Combined common-part meshes by key (part id, variant and group).
    std::map<std::string, std::shared_ptr<Engine::Mesh>> commonCombinedMeshes;

    static MaterialFactory& Instance();
    static bool HasInstance();
    /// Disposes an existing instance and forgets it.
    static void Initialize();
    /// Destroys the combined meshes and forgets the instance; the next use makes a new one.
    void Dispose();
    /// Resets the material context to its start values (tests and experience exits).
    static void ResetContext();

    static bool IsQSP() { return targetPipeline == TargetPipeline::QSPSimple || targetPipeline == TargetPipeline::QSP; }
    static bool IsKRP() { return targetPipeline == TargetPipeline::KRP; }
    static bool UseRPConvention() { return IsQSP() || IsKRP(); }
    static std::string ShaderName(Shader shader);

    /// The loaded library ("VEXOMaterials/MaterialLibraryAsset" is loaded first when none is).
    Assets::MaterialLibraryAsset* MaterialLibrary();
    /// The library colour of a colour id; opaque white for an unknown one.
    Engine::Color GetMaterialColor(int id);

    /// The name under which ConstructPlasticMaterial caches and counts its material.
    static std::string PlasticMaterialName(const std::string& materialId, Shader shader,
                                           const std::string& tag, bool withNormalMap);
    std::shared_ptr<Engine::Material> ConstructPlasticMaterial(const std::string& materialId, Shader shader,
                                                               const std::string& tag,
                                                               const std::shared_ptr<Engine::Texture2D>& normalMap);
    std::shared_ptr<Engine::Material> ConstructPaintMaterial(const std::string& materialId,
                                                             const std::string& decorationRevision,
                                                             const std::shared_ptr<Engine::Texture2D>& texture);
    std::shared_ptr<Engine::Material> ConstructDecorationMaterial(const std::shared_ptr<Engine::Texture2D>& texture,
                                                                  const std::string& revision, bool isSticker);

    /// The replacement for the surface at `path` of the part being built, or null.
    std::shared_ptr<Engine::Material> GetSpecialMaterial(const Engine::Material& oldMaterial, const std::string& path);
    std::shared_ptr<Engine::Material> GetSpecialMaterial(const Engine::Material& oldMaterial,
                                                         const Assets::MaterialLibraryAsset::SurfaceData& surface);
    static std::shared_ptr<Engine::Material> GetUVOverrideMaterial(const Engine::Material& oldMaterial,
                                                                   const Assets::MaterialLibraryAsset::SurfaceData& surface,
                                                                   const std::string& identifier, bool isBatching);
    /// Replaces the materials of a part geometry's renderers by their special materials.
    static void ChangeMaterials(Engine::GameObject& newPart);
    /// Below alpha 0.99: blended transparency in queue 3000; otherwise nothing changes.
    static void SetupOpacityParameters(const Engine::Color& originalColor, Engine::Material& newMaterial);

    // Copies for material swaps: new, named `identifier`, neither cached nor counted.
    static std::shared_ptr<Engine::Material> ConstructSelectionStencilMaterial(const Engine::Material& original,
                                                                               const std::string& identifier);
    static std::shared_ptr<Engine::Material> ConstructSelectionMarkMaterial(const Engine::Material& original,
                                                                            const std::string& identifier, float mark);
    static std::shared_ptr<Engine::Material> ConstructEmissiveMaterial(const Engine::Material& original,
                                                                       const std::string& identifier);
    static std::shared_ptr<Engine::Material> ConstructGrayscaleMaterial(const Engine::Material& original,
                                                                        const std::string& identifier);

private:
    MaterialFactory();
    static std::shared_ptr<Engine::Material> Derive(const Engine::Material& source, const std::string& name);
    static void Cache(const std::shared_ptr<Engine::Material>& material);
};

enum class ExtrusionMode
{
    None = 0,
    AlongNormals = 1,
    AlongView = 2,
};

/// The global decoration-extrusion settings the decoration shaders read.
class DecorationExtrusionUtils
{
public:
    static float ExtrusionFactor() { return _extrusionFactor; }
    static void SetExtrusionFactor(float value);
    static ExtrusionMode GetExtrusionMode() { return _extrusionMode; }
    static void SetExtrusionMode(ExtrusionMode value);
    /// Sets the global factor and the keyword of the mode.
    static void SetupExtrusion();

private:
    static float _extrusionFactor;
    static ExtrusionMode _extrusionMode;
};

}  // namespace VEXO::ModelSDK::Model
