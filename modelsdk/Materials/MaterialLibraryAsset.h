#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Color.h"
#include "engine/scene/graphics/Material.h"
#include "instructions/Model/Values.h"

namespace VEXO::ModelSDK
{
/// The render pipeline materials are made for (`Model::MaterialFactory::TargetPipeline`): the
/// engine's built-in and packaged pipelines, or `KRP`, the platform's own.
enum class TargetPipeline : std::int32_t
{
    BuiltIn = 0,
    Custom = 1,
    QSPSimple = 2,
    QSP = 3,
    KRP = 4,
};
}  // namespace VEXO::ModelSDK

namespace VEXO::ModelSDK::Assets
{

enum class WypdSupportMode : std::int32_t
{
    no = 0,
    yes = 1,
    legacy = 2,
};

/// One record of a designer colour data set; every field is text.
struct WypdData
{
#include "modelsdk/Materials/WypdFields.inc"
    static WypdData FromJson(const Engine::Json& json);
};

struct WypdDataSet
{
    std::vector<WypdData> _DATA;
    static WypdDataSet FromJson(const Engine::Json& json);
};

/// The colour and surface catalogue of the brick renderer (resource
/// "VEXOMaterials/MaterialLibraryAsset").
class MaterialLibraryAsset : public Engine::DataAsset
{
public:
    using Shader = QUIBLib::SurfaceDescription::Shader;

    static constexpr const char* ResourcePath = "VEXOMaterials/MaterialLibraryAsset";

    struct MaterialData
    {
        std::string id;
        std::string vexoName;
        Shader shaderMode = Shader::ShinyPlastic;
        Engine::Color currentColor{0, 0, 0, 0};
        bool extended = false;
        WypdSupportMode wypdSupport = WypdSupportMode::no;
        std::array<float, 4> specificData{0, 0, 0, 0};
    };
    struct SpecialMaterialPipelineEntry
    {
        ModelSDK::TargetPipeline targetPipeline = ModelSDK::TargetPipeline::BuiltIn;
        /// Resource path of the engine material as authored; `material` once resolved.
        std::string materialPath;
        std::shared_ptr<Engine::Material> material;
    };
    struct SpecialMaterial
    {
        std::string materialId;
        std::vector<SpecialMaterialPipelineEntry> materials;
    };
    struct MaterialParameters
    {
        std::string name;
        std::string value;
    };
    struct SurfaceData
    {
        std::string surfacePath;
        std::string materialType;
        std::vector<MaterialParameters> materialParameters;
        std::vector<std::string> flags;
        std::vector<int> skus;

        bool HasFlag(const std::string& flag) const;
        bool Skip() const { return HasFlag("skip"); }
        bool IsBatching() const { return !HasFlag("no-batch"); }
        bool UseOnSku(int skuId) const;
    };
    struct PartData
    {
        int partId = 0;
        std::vector<SurfaceData> surfaces;
        /// The first surface whose path is "*" or equals `path` ignoring letter case.
        const SurfaceData* GetSurfaceData(const std::string& path) const;
    };
    struct BrickData
    {
        int brickId = 0;
        std::vector<PartData> parts;
    };
    struct BrickSet
    {
        std::vector<BrickData> bricks;
    };

    std::vector<MaterialData> materials;
    std::vector<std::optional<MaterialData>> materialsArray;
    std::vector<SpecialMaterial> specialMaterials;
    std::shared_ptr<Engine::TextAsset> specialBricksJson;

    std::string GetTypeName() const override { return "MaterialLibraryAsset"; }

    /// Authored content: {"materials": [...], "specialMaterials": [...], "specialBricksJson": resource path}.
    void FromJson(const Engine::Json& json) override;
    /// Becomes the library in use unless one already is.
    void OnEnable() override;
    /// The library in use stops being it when the asset goes (a library nobody holds, freed by
    /// an unused-asset unload); the next use loads it again.
    ~MaterialLibraryAsset() override;

    static MaterialLibraryAsset* Instance();
    /// Keeps `library` while it is the library in use: an unused-asset unload would otherwise
    /// free it, and the special bricks read into it, while the process still asks for it.
    /// `Dispose` lets it go. Another library is not kept.
    static void Hold(std::shared_ptr<MaterialLibraryAsset> library);
    static void Dispose();

    void Load();
    void LoadBrickSet();
    /// Replaces the table of special bricks with the one read from the document. A repeated brick id
    /// is logged and its first entry kept. A document that cannot be read leaves the table as it
    /// was and returns false (logged).
    bool ProcessLibraryJson(const std::string& json);
    const BrickData* GetBrickData(int brickId) const;
    Engine::Color GetColor(int materialId);
    Shader GetShaderMode(int materialId);
    void ImportFromDataSet(const WypdDataSet& dataSet);

private:
    const MaterialData* Indexed(int materialId);

    std::optional<std::map<int, BrickData>> _specialBricks;
};

}  // namespace VEXO::ModelSDK::Assets
