/*
 * Builds the materials of plastic, painted and decorated surfaces and swaps in special
 * replacements from the material library. The plastic, paint and decoration methods make a name
 * from their inputs, return the material cached under it or build and cache a new one, and count
 * one reference either way. ChangeMaterials then walks a finished part, replaces materials where
 * the library has an entry, and moves the reference from the old name to the new. The lookup reads
 * the static pipeline, SKU and brick id, which must be set beforehand. The selection, emissive and
 * grayscale methods return plain copies that are neither cached nor counted here.
 */
#include "modelsdk/Model/MaterialFactory.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Debug.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Rendering/MaterialExtensions.h"

namespace VEXO::ModelSDK::Model
{

using Assets::AssetCache;
using Assets::MaterialReferenceCounter;

std::shared_ptr<IContentChecker> MaterialFactory::ContentChecker;
MaterialFactory::TargetPipeline MaterialFactory::targetPipeline = MaterialFactory::TargetPipeline::KRP;
// These ids are static context rather than arguments: GetSpecialMaterial matches them against the
// library's entries. ChangeMaterials sets partId itself, but skuId and brickId have to be in place
// before it is called. The value -1 stands for not set.
int MaterialFactory::skuId = -1;
int MaterialFactory::brickId = -1;
int MaterialFactory::partId = -1;
std::string MaterialFactory::partRevision;

// The defaults reach the shaders only when SetupExtrusion runs, which happens when the factory
// instance is created or a setter is called.
float DecorationExtrusionUtils::_extrusionFactor = 0.01f;
ExtrusionMode DecorationExtrusionUtils::_extrusionMode = ExtrusionMode::AlongNormals;

namespace
{
// The slot is separate from Instance() so that HasInstance can look at it without creating a
// factory.
std::unique_ptr<MaterialFactory>& InstanceSlot()
{
    static std::unique_ptr<MaterialFactory> instance;
    return instance;
}

std::string Lower(std::string text)
{
    // The cast to unsigned char is required: std::tolower is undefined for negative char values
    // other than EOF.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reads a whole decimal text with an optional minus sign; any other character makes it fail
// instead of giving a partial number. "3001" gives 3001, while "3001b", "-" and an empty text give
// nothing. The limit of ten characters, sign included, also keeps the sum far inside long long.
std::optional<int> ParseInt(const std::string& text)
{
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        value = -value;
    // Ten digits can still exceed an int: "3000000000" passes the length test and is rejected
    // here.
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<int>(value);
}

std::string TextureName(const std::shared_ptr<Engine::Texture2D>& texture)
{
    return texture ? texture->name : std::string();
}

const std::string kReplacementPrefix = "Replacement_";

void ClampBilinear(const std::shared_ptr<Engine::Texture2D>& texture)
{
    // Clamping keeps the opposite edge of the image from bleeding in at the border. The settings
    // are changed on the texture itself, so every other user of that texture sees them too.
    texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
    texture->filterMode = Engine::FilterMode::Bilinear;
}
}  // namespace

MaterialFactory::MaterialFactory() = default;

MaterialFactory& MaterialFactory::Instance()
{
    // The slot is filled before the extrusion settings are sent to the shaders. After Dispose, the
    // next call creates a new factory and sends them again.
    auto& slot = InstanceSlot();
    if (!slot)
    {
        slot.reset(new MaterialFactory());
        DecorationExtrusionUtils::SetupExtrusion();
    }
    return *slot;
}

bool MaterialFactory::HasInstance()
{
    return InstanceSlot() != nullptr;
}

void MaterialFactory::Initialize()
{
    // Only drops an existing factory; the next Instance() call makes the new one. Without the
    // test, Instance() would create a factory just to dispose of it.
    if (HasInstance())
        Instance().Dispose();
}

void MaterialFactory::Dispose()
{
    // The meshes have to be released while the map still points to them, so this comes before the
    // clear. Cached materials are not touched here.
    for (auto& [key, mesh] : commonCombinedMeshes)
        if (mesh)
            mesh->ReleaseAsset();
    commonCombinedMeshes.clear();
    // Forgetting the instance destroys this object: nothing may touch it afterwards.
    auto owned = std::move(InstanceSlot());
}

void MaterialFactory::ResetContext()
{
    // The context is static and outlives the factory instance, so Dispose does not reset it; that
    // takes this call.
    targetPipeline = TargetPipeline::KRP;
    skuId = -1;
    brickId = -1;
    partId = -1;
    partRevision.clear();
}

std::string MaterialFactory::ShaderName(Shader shader)
{
    // The names are indexed by the enum's value, so their order has to follow the enum. They are
    // part of both the cache names and the template paths, so changing one also changes which
    // resource is loaded. A value outside the table is written as its number.
    static const char* const names[] = {"ShinyPlastic", "MattePlastic", "ShinySteel", "BrushedSteel",
                                        "MatteSteel",   "Glitter",      "Opalescence", "InkMetal",
                                        "WarmMetal",    "Rubber",       "Metallic"};
    const auto index = static_cast<size_t>(shader);
    return index < std::size(names) ? names[index] : std::to_string(static_cast<int>(shader));
}

Assets::MaterialLibraryAsset* MaterialFactory::MaterialLibrary()
{
    // The library is loaded on first need and then held. The instance is read again afterwards
    // because the load can fail; callers therefore test for null, and the next call tries to load
    // again.
    if (Assets::MaterialLibraryAsset::Instance() == nullptr)
        Assets::MaterialLibraryAsset::Hold(AssetCache::GetAddResource<Assets::MaterialLibraryAsset>(
            Assets::MaterialLibraryAsset::ResourcePath));
    return Assets::MaterialLibraryAsset::Instance();
}

Engine::Color MaterialFactory::GetMaterialColor(int id)
{
    auto* library = MaterialLibrary();
    return library ? library->GetColor(id) : Engine::Color(1, 1, 1, 1);
}

// Makes an independent material with the source's shader, properties and render queue. Callers
// tint and change the result, so working on a copy keeps the shared template as it was. The name
// is given by the caller because it also serves as the cache key and for reference counting.
std::shared_ptr<Engine::Material> MaterialFactory::Derive(const Engine::Material& source, const std::string& name)
{
    auto material = std::make_shared<Engine::Material>(source.shader());
    material->CopyPropertiesFromMaterial(source);
    material->SetRenderQueue(source.renderQueue());
    material->name = name;
    return material;
}

void MaterialFactory::Cache(const std::shared_ptr<Engine::Material>& material)
{
    // The name is the key, so it must be final before this call. A later lookup with the same name
    // then finds this material.
    AssetCache::AddResource<Engine::Material>(material, material->name);
    Assets::AssetSizeMonitor::RegisterMaterial(&material->name);
}

std::string MaterialFactory::PlasticMaterialName(const std::string& materialId, Shader shader,
                                                 const std::string& tag, bool withNormalMap)
{
    // The tag counts only with a normal map. Material "21" with ShinyPlastic and tag "a" is
    // "21_ShinyPlastic_a" with a map and "21_ShinyPlastic" without, so plain surfaces share one
    // material whatever their tag.
    return materialId + "_" + ShaderName(shader) + (withNormalMap ? "_" + tag : std::string());
}

std::shared_ptr<Engine::Material> MaterialFactory::ConstructPlasticMaterial(const std::string& materialId, Shader shader,
                                                                            const std::string& tag,
                                                                            const std::shared_ptr<Engine::Texture2D>& normalMap)
{
    const std::string name = PlasticMaterialName(materialId, shader, tag, normalMap != nullptr);
    if (auto cached = AssetCache::GetResource<Engine::Material>(name))
    {
        // Each call takes one reference, on a cache hit as well as for a new material, so each use
        // needs its own Decrement later.
        MaterialReferenceCounter::Increment(name);
        return cached;
    }
    const int colourId = ParseInt(materialId).value_or(-1);
    auto* library = MaterialLibrary();
    // The library's mode for the colour picks the template, while the shader argument only goes
    // into the name. An id that is not a number is looked up as -1; without a library the surface
    // is white shiny plastic.
    const Shader mode = library ? library->GetShaderMode(colourId) : Shader::ShinyPlastic;
    const Engine::Color colour = library ? library->GetColor(colourId) : Engine::Color(1, 1, 1, 1);
    const std::string m = ShaderName(mode);
    std::string templatePath;
    // Each pipeline has its own template folder: for KRP and MattePlastic the path ends in
    // "KRPLit/KRP_MattePlastic_Lit". Custom has no folder, so its path stays empty and the general
    // template below is used.
    switch (targetPipeline)
    {
    case TargetPipeline::BuiltIn: templatePath = std::string(PHYS_MATS) + "Standard/" + m + "Std"; break;
    case TargetPipeline::KRP: templatePath = std::string(PHYS_MATS) + "KRPLit/KRP_" + m + "_Lit"; break;
    case TargetPipeline::QSPSimple: templatePath = std::string(PHYS_MATS) + "QSPSimpleLit/QSP_" + m + "_SimpleLit"; break;
    case TargetPipeline::QSP: templatePath = std::string(PHYS_MATS) + "QSPLit/QSP_" + m + "_Lit"; break;
    case TargetPipeline::Custom: break;
    }
    std::shared_ptr<Engine::Material> templet =
        templatePath.empty() ? nullptr : AssetCache::GetAddResource<Engine::Material>(templatePath);
    // The second attempt uses the template without a pipeline folder. It serves Custom as well as
    // a pipeline whose own template could not be loaded.
    if (templet == nullptr)
        templet = AssetCache::GetAddResource<Engine::Material>(std::string(PHYS_MATS) + m);
    std::shared_ptr<Engine::Material> material;
    if (templet != nullptr)
    {
        material = Derive(*templet, name);
        SetupOpacityParameters(colour, *material);
        MaterialExtensions::SetMainColor(*material, colour);
        if (normalMap)
        {
            // The keyword switches the shader to the variant that reads the map, so setting the
            // texture alone would not be enough. The map repeats, unlike paint and decoration
            // textures, which are clamped.
            material->EnableKeyword(Constants::KW_NORMALMAP);
            normalMap->SetWrapMode(Engine::TextureWrapMode::Repeat);
            material->SetTexture(Constants::SHADER_BUMP_MAP, normalMap);
        }
    }
    else
    {
        VEXOLogger::LogWarning(ModelSDKLogCategories::Providers, "Can't find physical material '{0}'", m);
        // Without any template the colour still shows: a plain material of the colour, named and
        // cached like the others so that every surface of that colour shares it.
        material = std::make_shared<Engine::Material>(Engine::Shader::Find("Hidden/MissingPhysicalMaterial")
                                                          ? Engine::Shader::Find("Hidden/MissingPhysicalMaterial")
                                                          : Engine::Shader::Register("Hidden/MissingPhysicalMaterial"));
        material->name = name;
        SetupOpacityParameters(colour, *material);
        MaterialExtensions::SetMainColor(*material, colour);
    }
    Cache(material);
    MaterialReferenceCounter::Increment(name);
    return material;
}

std::shared_ptr<Engine::Material> MaterialFactory::ConstructPaintMaterial(const std::string& materialId,
                                                                          const std::string& decorationRevision,
                                                                          const std::shared_ptr<Engine::Texture2D>& texture)
{
    const std::string name = materialId + Constants::MP_PAINT + decorationRevision + "_" + TextureName(texture);
    if (auto cached = AssetCache::GetResource<Engine::Material>(name))
    {
        MaterialReferenceCounter::Increment(name);
        return cached;
    }
    // Here materialId is used directly as a cache key, so the plastic is found only if it was
    // cached under exactly this name, for instance "21_ShinyPlastic". Deriving from it carries the
    // plastic's colour and opacity settings into the paint material.
    auto plastic = AssetCache::GetResource<Engine::Material>(materialId);
    // Without the plastic material the paint goes over a plain copy of the decoration template's
    // shader: the paint map still shows.
    std::shared_ptr<Engine::Material> material =
        plastic ? Derive(*plastic, name) : std::make_shared<Engine::Material>(Engine::Shader::Register("Hidden/PaintFallback"));
    material->name = name;
    // A paint without a texture is still built and cached; the texture part of its name is then
    // empty.
    if (texture)
    {
        ClampBilinear(texture);
        material->SetTexture(Constants::SHADER_PAINT_MAP, texture);
    }
    Cache(material);
    MaterialReferenceCounter::Increment(name);
    return material;
}

std::shared_ptr<Engine::Material> MaterialFactory::ConstructDecorationMaterial(const std::shared_ptr<Engine::Texture2D>& texture,
                                                                               const std::string& revision, bool isSticker)
{
    // Without a texture the name uses the shared marker, so all such decorations of one revision
    // get the same material.
    const std::string name =
        std::string(Constants::MP_DECORATION) + (texture ? texture->name : std::string(Constants::MP_SHARED)) + "_" + revision;
    if (auto cached = AssetCache::GetResource<Engine::Material>(name))
    {
        MaterialReferenceCounter::Increment(name);
        return cached;
    }
    std::string templatePath;
    switch (targetPipeline)
    {
    case TargetPipeline::QSPSimple: templatePath = std::string(SPEC_MATS) + "QSPSimpleLit/QSP_DecorationStd_SimpleLit"; break;
    case TargetPipeline::KRP: templatePath = std::string(SPEC_MATS) + "KRPLit/KRP_DecorationStd_Lit"; break;
    case TargetPipeline::QSP: templatePath = std::string(SPEC_MATS) + "QSPLit/QSP_DecorationStd_Lit"; break;
    case TargetPipeline::BuiltIn: templatePath = std::string(SPEC_MATS) + "DecorationStd"; break;
    case TargetPipeline::Custom: break;
    }
    std::shared_ptr<Engine::Material> templet =
        templatePath.empty() ? nullptr : AssetCache::GetAddResource<Engine::Material>(templatePath);
    // As with plastic, the general template is the second choice, for Custom or when the
    // pipeline's own one is missing. If that fails too, a bare material with the fallback shader
    // is used, so the method never returns null.
    if (templet == nullptr)
        templet = AssetCache::GetAddResource<Engine::Material>(std::string(SPEC_MATS) + "Decoration");
    std::shared_ptr<Engine::Material> material =
        templet ? Derive(*templet, name) : std::make_shared<Engine::Material>(Engine::Shader::Register("Hidden/DecorationFallback"));
    material->name = name;
    if (texture)
    {
        // The image becomes the main texture, not the paint map. ChangeMaterials relies on this
        // when it moves a decoration onto a replacement that has a paint map. Specular highlights
        // are turned off by both the keyword and the float property.
        ClampBilinear(texture);
        MaterialExtensions::SetMainTexture(*material, texture);
        material->EnableKeyword(Constants::KW_SPECULARHIGHLIGHTS_OFF);
        material->SetFloat(Constants::SHADER_SPECULAR_HIGHLIGHTS, 0.0f);
    }
    if (isSticker)
        material->DisableKeyword(Constants::KW_COLOR_ON_BOTH_SIDES);
    material->DisableKeyword(Constants::KW_FOIL_EFFECT);
    Cache(material);
    MaterialReferenceCounter::Increment(name);
    return material;
}

std::shared_ptr<Engine::Material> MaterialFactory::GetSpecialMaterial(const Engine::Material& oldMaterial, const std::string& path)
{
    auto* library = MaterialLibrary();
    const auto* brick = library ? library->GetBrickData(brickId) : nullptr;
    if (brick == nullptr)
        return nullptr;
    // Several entries can have the same part id. A surface that is found but gives no material
    // does not end the search; the first entry that does give one wins.
    for (const auto& part : brick->parts)
    {
        if (part.partId != partId)
            continue;
        if (const auto* surface = part.GetSurfaceData(path))
            if (auto material = GetSpecialMaterial(oldMaterial, *surface))
                return material;
    }
    return nullptr;
}

std::shared_ptr<Engine::Material> MaterialFactory::GetSpecialMaterial(const Engine::Material& oldMaterial,
                                                                      const Assets::MaterialLibraryAsset::SurfaceData& surface)
{
    // An entry that is not meant for the current SKU or is marked to be skipped leaves the old
    // material in place.
    if (!surface.UseOnSku(skuId) || surface.Skip())
        return nullptr;
    // For type "uv_override", brick 10, part 20 and surface "a/b" this is
    // "Replacement_uv_override_10_20_a/b". ChangeMaterials recognises a new replacement by the
    // prefix.
    const std::string identifier = kReplacementPrefix + surface.materialType + "_" + std::to_string(brickId) + "_" +
                                   std::to_string(partId) + "_" + surface.surfacePath;
    const bool batching = surface.IsBatching();
    // A replacement takes the colour and textures of the material it replaces (ChangeMaterials):
    // a batched one is shared by the surfaces that had the same material, not by every surface of
    // the design whatever its colour.
    const std::string batchKey = identifier + "|" + MaterialExtensions::CleanName(oldMaterial);
    if (batching)
        if (auto cached = AssetCache::GetResource<Engine::Material>(batchKey))
            return cached;
    // The last argument is false because a batched result is cached here under batchKey, which
    // includes the old material, and not under the bare identifier. If no override results, the
    // search goes on among the special materials.
    if (surface.materialType == "uv_override")
        if (auto material = GetUVOverrideMaterial(oldMaterial, surface, identifier, false))
        {
            if (batching)
                AssetCache::AddResource<Engine::Material>(material, batchKey);
            return material;
        }
    auto* library = MaterialLibrary();
    if (library == nullptr)
        return nullptr;
    const Assets::MaterialLibraryAsset::SpecialMaterial* special = nullptr;
    // The loop does not stop at a match, so of several entries with the same id the last one
    // counts. The pipeline search below keeps the first.
    for (const auto& candidate : library->specialMaterials)
        if (candidate.materialId == surface.materialType)
            special = &candidate;
    if (special == nullptr)
        return nullptr;
    const Assets::MaterialLibraryAsset::SpecialMaterialPipelineEntry* entry = nullptr;
    const Assets::MaterialLibraryAsset::SpecialMaterialPipelineEntry* builtIn = nullptr;
    for (const auto& candidate : special->materials)
    {
        if (candidate.targetPipeline == targetPipeline && entry == nullptr)
            entry = &candidate;
        if (candidate.targetPipeline == TargetPipeline::BuiltIn && builtIn == nullptr)
            builtIn = &candidate;
    }
    auto pipelineName = [](TargetPipeline pipeline)
    {
        static const char* const names[] = {"BuiltIn", "Custom", "QSPSimple", "QSP", "KRP"};
        const auto index = static_cast<size_t>(pipeline);
        return index < std::size(names) ? std::string(names[index]) : std::to_string(static_cast<int>(pipeline));
    };
    // An entry for the target pipeline takes precedence; the built-in one is used, with a warning,
    // only when there is none. With neither, the surface keeps its old material.
    if (entry == nullptr && builtIn != nullptr)
    {
        Engine::Debug::LogWarning("No material set for " + identifier + ", using Built-In fallback");
        entry = builtIn;
    }
    if (entry == nullptr)
    {
        Engine::Debug::LogError("No material set for " + identifier + " for pipeline " +
                                pipelineName(targetPipeline) + " and no fallback found");
        return nullptr;
    }
    // A material referenced directly by the entry wins over its path, which is loaded only when
    // the reference is empty.
    auto source = entry->material;
    if (source == nullptr && !entry->materialPath.empty())
        source = AssetCache::GetAddResource<Engine::Material>(entry->materialPath);
    if (source == nullptr)
    {
        Engine::Debug::LogError("Missing material reference for " + identifier + " for pipeline " +
                                pipelineName(targetPipeline));
        return nullptr;
    }
    // Only the source's own look is copied here. The colour and textures of the replaced material
    // are added by ChangeMaterials.
    auto material = Derive(*source, identifier);
    if (batching)
        AssetCache::AddResource<Engine::Material>(material, batchKey);
    return material;
}

std::shared_ptr<Engine::Material> MaterialFactory::GetUVOverrideMaterial(const Engine::Material& oldMaterial,
                                                                         const Assets::MaterialLibraryAsset::SurfaceData& surface,
                                                                         const std::string& identifier, bool isBatching)
{
    if (surface.materialType != "uv_override")
        return nullptr;
    std::string paintTexture;
    for (const auto& parameter : surface.materialParameters)
        if (parameter.name == "paint_texture")
            paintTexture = parameter.value;
    // An empty or blank paint_texture value means that there is no override.
    if (paintTexture.find_first_not_of(" \t\r\n") == std::string::npos)
        return nullptr;
    auto copy = std::make_shared<Engine::Material>(oldMaterial);
    copy->name = identifier;
    // The override applies only to the named paint: "face" accepts a texture called "face_01" and
    // rejects "body_01". A material without a 2D paint texture is not checked and passes.
    if (auto paint = std::dynamic_pointer_cast<Engine::Texture2D>(copy->GetTexture(Constants::SHADER_PAINT_MAP)))
        if (paint->name.find(paintTexture) == std::string::npos)
            return nullptr;
    copy->EnableKeyword("_USE_NEW_PAINT_UV");
    copy->SetFloat("_NewPaintUVToggle", 1.0f);
    if (isBatching)
        AssetCache::AddResource<Engine::Material>(copy, identifier);
    return copy;
}

void MaterialFactory::ChangeMaterials(Engine::GameObject& newPart)
{
    const std::string& name = newPart.name;
    // The part id is the number before the first dash: "3001-2" gives 3001. A name without a dash
    // is read whole, and one that is not a number gives -1.
    partId = ParseInt(name.substr(0, name.find('-'))).value_or(-1);
    auto& factory = Instance();
    for (Engine::Renderer* renderer : newPart.GetComponentsInChildren<Engine::Renderer>(true))
    {
        auto old = renderer->sharedMaterial();
        if (old == nullptr)
            continue;
        std::string path = renderer->gameObject()->name;
        // The path runs from just below the part down to the renderer: a renderer "c" under "b"
        // gives "b/c". It is compared with the surface paths of the library, so the part's own
        // name is left out.
        for (Engine::Transform* t = renderer->transform()->parent(); t != nullptr && t != newPart.transform(); t = t->parent())
            path = t->gameObject()->name + "/" + path;
        // For a renderer on the part itself the loop starts above the part and never meets it, so
        // it collects the names of the ancestors. That path is replaced by the part's name.
        if (renderer->gameObject() == &newPart)
            path = newPart.name;
        auto mat = factory.GetSpecialMaterial(*old, path);
        // Without a replacement the renderer keeps its material, and the reference it holds stays
        // as it is.
        if (mat == nullptr)
            continue;
        MaterialExtensions::SetMainColor(*mat, MaterialExtensions::GetMainColor(*old));
        // A painted material passes on its paint map. One without that property, such as a
        // decoration, passes on its main texture instead.
        if (mat->HasProperty(Constants::SHADER_PAINT_MAP))
        {
            mat->SetTexture(Constants::SHADER_PAINT_MAP, old->HasProperty(Constants::SHADER_PAINT_MAP)
                                                             ? old->GetTexture(Constants::SHADER_PAINT_MAP)
                                                             : MaterialExtensions::GetMainTexture(*old));
        }
        // A normal map that the replacement already has is kept; the old one only fills an empty
        // slot.
        if (mat->HasProperty(Constants::SHADER_BUMP_MAP) && old->HasProperty(Constants::SHADER_BUMP_MAP) &&
            mat->GetTexture(Constants::SHADER_BUMP_MAP) == nullptr)
            mat->SetTexture(Constants::SHADER_BUMP_MAP, old->GetTexture(Constants::SHADER_BUMP_MAP));
        SetupOpacityParameters(MaterialExtensions::GetMainColor(*old), *mat);
        // A batched replacement is shared by the parts of the design whose surface had this
        // material: it is named once, when it is new, so that its references stay counted under
        // one name.
        if (mat->name.rfind(kReplacementPrefix, 0) == 0)
            mat->name = old->name.substr(0, old->name.find('_')) + "_" + mat->name;
        // By now a new replacement for "21_ShinyPlastic" is named "21_Replacement_" and the rest.
        // The prefix is no longer at the start, so the test above passes over it when the same
        // material is used again.
        renderer->SetSharedMaterial(mat);
        // The paint cutout is needed only when a decoration shader gives way to a textile one.
        // Both names are compared in lower case, so their spelling in capitals does not matter.
        if (old->shader() && mat->shader() && Lower(old->shader()->name).find("deco") != std::string::npos &&
            Lower(mat->shader()->name).find("textile") != std::string::npos)
            mat->EnableKeyword(Constants::KW_USE_PAINT_CUTOUT);
        // The new reference is counted under the final name, which is why the renaming comes
        // first. CompoundEntityInstance later reads the name back from the renderer to release it,
        // so both must agree. The old material's reference is given back because this renderer no
        // longer uses it.
        MaterialReferenceCounter::Increment(mat->name);
        MaterialReferenceCounter::Decrement(MaterialExtensions::CleanName(old->name));
    }
}

void MaterialFactory::SetupOpacityParameters(const Engine::Color& originalColor, Engine::Material& newMaterial)
{
    // Colours with an alpha of 0.99 or more count as opaque and leave the material unchanged; an
    // alpha of 0.5 goes on to the blend settings. Nothing here turns a transparent material back
    // into an opaque one.
    if (originalColor.a >= 0.99f)
        return;
    newMaterial.SetFloat(Constants::SHADER_MODE, 2.0f);
    newMaterial.SetInt(Constants::SHADER_SRC_BLEND, 5);
    newMaterial.SetInt(Constants::SHADER_DST_BLEND, 10);
    newMaterial.SetInt(Constants::SHADER_COLOR_MASK, 14);
    newMaterial.SetFloat(Constants::SHADER_STENCIL_OP, 0.0f);
    newMaterial.SetInt(Constants::SHADER_Z_WRITE, 0);
    newMaterial.SetFloat(Constants::SHADER_CULL_MODE, 0.0f);
    // Of the three alpha keywords only blending stays on. A template may have come with another
    // one enabled, so the other two are switched off explicitly.
    newMaterial.DisableKeyword(Constants::KW_ALPHATEST_ON);
    newMaterial.EnableKeyword(Constants::KW_ALPHABLEND_ON);
    newMaterial.EnableKeyword(Constants::KW_NORMALMAP);
    newMaterial.DisableKeyword(Constants::KW_ALPHAPREMULTIPLY_ON);
    // This replaces the queue that Derive copied from the source, so it has to run after Derive.
    newMaterial.SetRenderQueue(3000);
}

std::shared_ptr<Engine::Material> MaterialFactory::ConstructSelectionStencilMaterial(const Engine::Material& original,
                                                                                     const std::string& identifier)
{
    // The copy leaves the original untouched, so other renderers that share it do not appear
    // selected. The identifier replaces the copied name, which keeps the two apart by name.
    auto material = std::make_shared<Engine::Material>(original);
    material->name = identifier;
    material->SetFloat(Constants::SHADER_STENCIL_MASK, Constants::SELECTION_STENCIL_ID);
    material->SetFloat(Constants::SHADER_STENCIL_OP, 2.0f);
    return material;
}

std::shared_ptr<Engine::Material> MaterialFactory::ConstructSelectionMarkMaterial(const Engine::Material& original,
                                                                                  const std::string& identifier, float mark)
{
    auto material = std::make_shared<Engine::Material>(original);
    material->name = identifier;
    // The mark is written to two properties with the same value. Unlike the selection stencil
    // above, the stencil mask is a fixed 1.
    material->SetFloat(Constants::SHADER_MARK_X, mark);
    material->SetFloat(Constants::SHADER_MARK, mark);
    material->SetFloat(Constants::SHADER_STENCIL_MASK, 1.0f);
    material->SetFloat(Constants::SHADER_STENCIL_OP, 2.0f);
    return material;
}

std::shared_ptr<Engine::Material> MaterialFactory::ConstructEmissiveMaterial(const Engine::Material& original,
                                                                             const std::string& identifier)
{
    auto material = std::make_shared<Engine::Material>(original);
    material->name = identifier;
    // The effect is a shader keyword on the copy, so colour and textures stay those of the
    // original. The name is set before the size monitor is given its address.
    material->EnableKeyword("_APPLY_EMISSIVE");
    Assets::AssetSizeMonitor::RegisterMaterial(&material->name);
    return material;
}

std::shared_ptr<Engine::Material> MaterialFactory::ConstructGrayscaleMaterial(const Engine::Material& original,
                                                                              const std::string& identifier)
{
    auto material = std::make_shared<Engine::Material>(original);
    material->name = identifier;
    // Works like the emissive copy, with a different keyword.
    material->EnableKeyword("_APPLY_GRAYSCALE");
    Assets::AssetSizeMonitor::RegisterMaterial(&material->name);
    return material;
}

void DecorationExtrusionUtils::SetExtrusionFactor(float value)
{
    // The stored value alone has no effect on rendering; it has to be sent to the shaders again
    // after each change.
    _extrusionFactor = value;
    SetupExtrusion();
}

void DecorationExtrusionUtils::SetExtrusionMode(ExtrusionMode value)
{
    _extrusionMode = value;
    SetupExtrusion();
}

void DecorationExtrusionUtils::SetupExtrusion()
{
    // The factor and keywords are global shader state, so they also reach materials that already
    // exist, and no factory instance is needed.
    Engine::Shader::SetGlobalFloat(Constants::SHADER_EXTRUSION_FACTOR, _extrusionFactor);
    const bool normals = _extrusionMode == ExtrusionMode::AlongNormals;
    const bool view = _extrusionMode == ExtrusionMode::AlongView;
    // At most one of the two keywords is on. Each is also switched off explicitly, because the one
    // from the previous mode would otherwise stay enabled; a mode that is neither leaves both off.
    if (normals)
        Engine::Shader::EnableKeyword(Constants::KW_EXTRUDE_ALONG_NORMALS);
    else
        Engine::Shader::DisableKeyword(Constants::KW_EXTRUDE_ALONG_NORMALS);
    if (view)
        Engine::Shader::EnableKeyword(Constants::KW_EXTRUDE_ALONG_VIEW);
    else
        Engine::Shader::DisableKeyword(Constants::KW_EXTRUDE_ALONG_VIEW);
}

}  // namespace VEXO::ModelSDK::Model
