/*
 * Turns the object of one part into its finished look and shape. Setup runs the visual steps in a
 * fixed order: placeholders become common parts merged into one mesh per group, then renderers are
 * collected, then materials, decorations and the foil fix follow, each working on what the step
 * before left on the renderers. Materials and combined meshes are shared between parts through
 * caches, so replacing a material has to keep its reference count right. Separate calls pose the
 * part or its bones and build colliders from the part's meta XML. Foil parts also carry a helper
 * that enters itself in the list of a manager made on first use.
 */
#include "modelsdk/Model/ScenePartGeometry.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>

#include "engine/core/TypeRegistry.h"
#include "engine/scene/Colliders.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/xml/Xml.h"
#include "instructions/Queries/BrickQueries.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Bundles/EngineObjectExtensions.h"
#include "modelsdk/Bundles/GeometryUtils.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Rendering/MaterialExtensions.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace VEXO::ModelSDK::Model
{

using Assets::AssetCache;
using Shader = QUIBLib::SurfaceDescription::Shader;

// Optional. When set, problems are reported to it as well as logged, and SetDecorations carries on
// after a decoration that fails instead of stopping.
std::shared_ptr<IContentChecker> ScenePartGeometry::ContentChecker;

namespace
{
std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Engine::Transform* Child(Engine::Transform& parent, const std::string& path)
{
    return parent.Find(path);
}

template <class T>
T* RendererOf(Engine::Transform* t)
{
    // Takes null so that the result of Child can be passed on untested; a missing object and an
    // object without such a renderer both come out as null.
    return t == nullptr ? nullptr : t->gameObject()->GetComponent<T>();
}

std::vector<Engine::Transform*> Children(Engine::Transform& parent)
{
    // A copy of the list, so a caller may add, move or destroy children while it loops over it.
    std::vector<Engine::Transform*> children;
    for (int i = 0; i < parent.childCount(); ++i)
        children.push_back(parent.GetChild(i));
    return children;
}

Shader SurfaceShader(int colourId, Shader shader)
{
    // The colour id wins over the shader the surface declares: colour 316 given as ShinyPlastic is
    // drawn as WarmMetal, while colour 1 keeps the shader it came with.
    switch (colourId)
    {
    case 297:
    case 315:
    case 316:
    case 346: return Shader::WarmMetal;
    case 335:
    case 336:
    case 344: return Shader::InkMetal;
    default: return shader;
    }
}

bool Supports32BitIndices()
{
    // Decides both whether common parts are merged into one mesh and where
    // ApplyCommonPartsMaterial looks for their renderers, so the two places have to ask the same
    // question.
    return Engine::SystemInfo::supports32bitsIndexBuffer;
}

std::shared_ptr<Engine::Texture2D> NormalTexture(const std::string& name)
{
    if (Assets::BrickGeometryAsset::IgnoreNormalMaps)
        return nullptr;
    return AssetCache::GetAddResource<Engine::Texture2D>(std::string(AssetCache::NORMAL_MAPS_PATH) + name);
}

// A number read from content that sizes or places an object: finite and of sane magnitude.
std::optional<float> BoundedNumber(const Engine::XmlNode& element, const char* name)
{
    // A missing attribute counts as 0 and is no error. The empty optional is kept for text that is
    // no number or a number out of bounds.
    const auto attribute = element.Attribute(name);
    if (!attribute)
        return 0.0f;
    // Read with '.' as the decimal point whatever the process's locale; leading white space and
    // a '+' are taken, and text after the number is ignored.
    std::string_view text(attribute.Value());
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    // from_chars does not accept a leading '+', so one is dropped: "+5" reads as 5. "+-5" keeps
    // its plus and is refused rather than read as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    float value = 0.0f;
    // "1.5mm" gives 1.5, as parsing stops at the first letter. "1e99" fails with a range error,
    // but "inf" and "nan" parse without one, which is why isfinite is tested as well.
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc() || !std::isfinite(value) ||
        std::fabs(value) > ScenePartGeometry::MAX_COLLISION_VALUE)
        return std::nullopt;
    return value;
}

// The engine pose of a bone of the model (the model's frame converted to the scene's).
void ApplyBonePose(Engine::Transform& t, const QUIBLib::Transformation& pose)
{
    // Sets a world pose, not a local one. In a chain of bones the parent must therefore be posed
    // before its children, since moving it afterwards would carry them along.
    t.SetPositionAndRotation(QUIBLib::QUIBExtensions::ToPluvoVector3(pose.Position.PluvoValue()),
                             QUIBLib::QUIBExtensions::ToPluvoQuaternion(pose.Rotation.PluvoValue()));
}

Engine::Vector3 Normalised360(Engine::Vector3 e)
{
    // fmod keeps the sign of its input, hence the second step: -90 becomes 270, 450 becomes 90 and
    // 720 becomes 0. The result lies from 0 up to 360.
    auto wrap = [](float a)
    {
        a = std::fmod(a, 360.0f);
        return a < 0.0f ? a + 360.0f : a;
    };
    return {wrap(e.x), wrap(e.y), wrap(e.z)};
}
}  // namespace

void ScenePartGeometry::Record(const std::string& message)
{
    if (ContentChecker)
        ContentChecker->RecordError(ContentErrorType::Inconsistency, message);
    // The message goes in as an argument and not as the format, so braces in a part name are not
    // taken for placeholders.
    VEXOLogger::LogWarning(ModelSDKLogCategories::Model, "{0}", message);
}

// Returns false only when a decoration could not be applied and no ContentChecker is set. Missing
// materials, shells and common parts are recorded, and the part is still accepted.
bool ScenePartGeometry::Setup(const CompoundEntity& brickDraft, QUIBLib::Part& part, const std::string& partId,
                              bool isFoil, const std::string& variantId)
{
    // Must come first: IsTransparent and the steps after it read the part through this pointer.
    PartRef = &part;
    gameObject()->name = partId;
    PopulateCommonParts(*transform(), IsTransparent(), partId, variantId);

    const bool sticker = QUIBLib::PartExtensions::IsSticker(part);
    // Collected after the common parts are in place. Taken earlier, the list would hold renderers
    // of placeholders that have since been destroyed and miss the merged ones.
    Renderers = gameObject()->GetComponentsInChildren<Engine::Renderer>(true);
    for (Engine::Renderer* renderer : Renderers)
    {
        renderer->receiveShadows = true;
        renderer->shadowCastingMode = Engine::ShadowCastingMode::On;
        renderer->motionVectorGenerationMode = Engine::MotionVectorGenerationMode::ForceNoMotion;
        renderer->lightProbeUsage = Engine::LightProbeUsage::Off;
        renderer->reflectionProbeUsage = Engine::ReflectionProbeUsage::Off;
        // A starting layer for everything; HandleTransparentPart later moves the renderers whose
        // material draws in the transparent queues.
        renderer->gameObject()->layer = sticker ? RenderConstants::STICKER_OPAQUE_LAYER().GetMask()
                                                : RenderConstants::OPAQUE_LAYER().GetMask();
        if (auto* skinned = dynamic_cast<Engine::SkinnedMeshRenderer*>(renderer))
            skinned->updateWhenOffscreen = true;
    }
    // A sticker gets a single decoration material on its shell and none of the plastic, decoration
    // or foil steps.
    if (sticker)
    {
        SetupSticker(brickDraft);
        return true;
    }
    // The object's name is the part id set above. If the asset is missing or of another type the
    // pointer is null, and the part is dressed without a shell normal map.
    auto asset = std::dynamic_pointer_cast<Assets::BrickGeometryAsset>(brickDraft.GetBundleAssetWithID(gameObject()->name));
    SetMaterials(asset.get(), isFoil);
    const bool decorated = SetDecorations(brickDraft);
    if (!decorated || !isFoil)
        return decorated;
    // The fix runs before the two sides are sorted into layers, because HandleTransparentPart goes
    // by the material the renderer wears at that moment.
    const FoilObjects foil = GetFoilPartObjects();
    ApplyFoilPartFix(foil);
    if (foil.front)
        HandleTransparentPart(*foil.front, false);
    if (foil.back)
        HandleTransparentPart(*foil.back, false);
    return true;
}

bool ScenePartGeometry::IsTransparent() const
{
    if (PartRef == nullptr)
        return false;
    auto& factory = MaterialFactory::Instance();
    // One see-through surface is enough: a part with alphas 1.0 and 0.5 counts as transparent, and
    // its common parts are then looked up in their "_T" form.
    for (const auto& surface : PartRef->Surfaces)
        if (factory.GetMaterialColor(surface.ColorId).a < 0.99f)
            return true;
    return false;
}

void ScenePartGeometry::HandleTransparentPart(Engine::Renderer& renderer, bool isSticker)
{
    auto material = renderer.sharedMaterial();
    // Goes by the render queue and not by the colour: a material at 2999 is treated as opaque, one
    // at 3000 as transparent. A renderer without a material counts as opaque.
    if (material == nullptr || material->renderQueue() < 3000)
    {
        renderer.gameObject()->layer = isSticker ? RenderConstants::STICKER_OPAQUE_LAYER().GetMask()
                                                 : RenderConstants::OPAQUE_LAYER().GetMask();
        return;
    }
    // The method may be called more than once for the same renderer, so the list is searched first
    // to keep each entry single.
    if (std::find(TransparentRenderers.begin(), TransparentRenderers.end(), &renderer) == TransparentRenderers.end())
        TransparentRenderers.push_back(&renderer);
    renderer.gameObject()->layer = RenderConstants::TRANSPARENT_LAYER().GetMask();
}

void ScenePartGeometry::ToggleDefaultTransformation()
{
    // Swaps the current local pose with the stored one, so a second call brings back the pose the
    // first one replaced.
    const TransformData current = TransformData::FromTransformLocal(*transform());
    OriginalTransformData.ApplyToTransformLocal(*transform());
    OriginalTransformData = current;
}

void ScenePartGeometry::Position()
{
    // Without a first bone the part stays where it is. Further bones play no role here;
    // PositionBones deals with them.
    if (PartRef == nullptr || PartRef->Bones().empty() || PartRef->Bones().front() == nullptr)
        return;
    const auto& t = PartRef->Bones().front()->Transformation;
    ApplyBonePose(*transform(), t);
}

void ScenePartGeometry::PositionBones()
{
    Engine::Transform* skeleton = transform()->Find(Constants::SKELETON_NAME);
    if (PartRef == nullptr || skeleton == nullptr || skeleton->childCount() == 0)
        return;
    const auto& bones = PartRef->Bones();
    size_t n = 0;
    // Walks the skeleton depth first, parent before child, and gives the nth transform visited the
    // nth bone of the part. With a root holding A and B, and A holding A1, bones 0 to 3 go to
    // root, A, A1 and B. CreateBones pairs them by the same walk, so the two must stay alike.
    // Transforms beyond the last bone are left untouched.
    std::function<void(Engine::Transform&)> visit = [&](Engine::Transform& bone)
    {
        if (n >= bones.size())
            return;
        const auto& t = bones[n++]->Transformation;
        ApplyBonePose(bone, t);
        for (int i = 0; i < bone.childCount(); ++i)
            visit(*bone.GetChild(i));
    };
    visit(*skeleton->GetChild(0));
}

// Fills the map from the part's bones to scene transforms. A flex part with a skeleton uses the
// transforms it already has; other parts, and flex parts without a skeleton, get a new object for
// each bone.
void ScenePartGeometry::CreateBones()
{
    Bones.clear();
    if (PartRef == nullptr)
        return;
    const auto& bones = PartRef->Bones();
    Engine::Transform* skeleton = transform()->Find(Constants::SKELETON_NAME);
    if (QUIBLib::PartExtensions::IsFlex(*PartRef) && skeleton != nullptr)
    {
        // A skeleton without children has no transform to pair, so the map stays empty and no
        // objects are made in its place.
        if (skeleton->childCount() == 0)
            return;
        size_t n = 0;
        std::function<void(Engine::Transform&)> visit = [&](Engine::Transform& bone)
        {
            if (n >= bones.size())
                return;
            Bones[bones[n++]] = &bone;
            for (int i = 0; i < bone.childCount(); ++i)
                visit(*bone.GetChild(i));
        };
        visit(*skeleton->GetChild(0));
        return;
    }
    auto* holder = Engine::GameObject::Create("Bones", transform());
    // Puts the holder exactly on the part. The bones below it are then set by world pose.
    holder->transform()->SetLocalPosition(Engine::Vector3());
    holder->transform()->SetLocalRotation(Engine::Quaternion::identity);
    for (size_t i = 0; i < bones.size(); ++i)
    {
        auto* bone = Engine::GameObject::Create("Bone_" + std::to_string(i), holder->transform());
        const auto& t = bones[i]->Transformation;
        ApplyBonePose(*bone->transform(), t);
        Bones[bones[i]] = bone->transform();
    }
}

// Swaps the placeholders in each common part group for copies of the shared resource objects, then
// merges the group into one mesh where the device allows it. The order is fixed: copies take their
// pose from the placeholders, the placeholders are destroyed, and what is left is merged.
void ScenePartGeometry::PopulateCommonParts(Engine::Transform& parent, bool isTransparent, const std::string& partId,
                                            const std::string& variantId)
{
    for (Engine::Transform* group : Children(parent))
    {
        const std::string& groupName = group->gameObject()->name;
        if (std::find(Constants::COMMON_PARTS_NAMES.begin(), Constants::COMMON_PARTS_NAMES.end(), groupName) ==
            Constants::COMMON_PARTS_NAMES.end())
            continue;
        std::vector<Engine::Transform*> listed;
        // Lists the group itself first and then its active descendants, parents before children.
        // An inactive object is passed over together with everything below it.
        std::function<void(Engine::Transform&)> list = [&](Engine::Transform& t)
        {
            listed.push_back(&t);
            for (int i = 0; i < t.childCount(); ++i)
                if (t.GetChild(i)->gameObject()->activeSelf())
                    list(*t.GetChild(i));
        };
        list(*group);
        // Judged by the last object listed: a name starting with 'd' or 'D' sets the flag. It
        // suppresses the "_T" suffix below and later picks the normal map in SetMaterials.
        _tumblyElement = !listed.empty() && Lower(listed.back()->gameObject()->name).rfind('d', 0) == 0;
        // Entry 0 is the group, which must survive, so this loop starts at 1 and the one that
        // destroys placeholders ends there: with three entries it takes 2, then 1.
        for (size_t i = 1; i < listed.size(); ++i)
        {
            Engine::Transform* placeholder = listed[i];
            const std::string& name = placeholder->gameObject()->name;
            const auto underscore = name.rfind('_');
            // Cuts at the last underscore only: "a_b_3" gives "a_b", and a name without one is
            // used whole. A transparent part then asks for "a_b_T", unless the flag above is set.
            const std::string commonName = underscore == std::string::npos ? name : name.substr(0, underscore);
            const std::string path = std::string(AssetCache::COMMON_PARTS_PATH) + commonName +
                                     (isTransparent && !_tumblyElement ? "_T" : "");
            auto templet = AssetCache::GetAddResource<Engine::GameObject>(path);
            if (templet != nullptr)
            {
                // Made without a parent at the placeholder's world pose and put under the group
                // afterwards, so the group's own position and scale do not enter into where it is
                // created.
                Engine::GameObject* copy =
                    Engine::Instantiate(templet.get(), placeholder->position(), placeholder->rotation(), nullptr);
                ScenodeExtensions::MatchObjectsMaterials(*templet, *copy);
                copy->transform()->SetParent(group, true);
            }
            else
            {
                // One missing common part does not stop the others. Its placeholder is destroyed
                // all the same, which leaves a gap there.
                Record("Common part '" + commonName + "' cannot be loaded and parented to '" + gameObject()->name + "'");
            }
        }
        // The placeholders go once every copy is placed, innermost first: a placeholder inside
        // another would otherwise be freed with the outer one before its own turn.
        for (size_t i = listed.size(); i-- > 1;)
            Engine::DestroyImmediate(listed[i]->gameObject());
        if (Supports32BitIndices())
        {
            // Part "P" with variant "V" and group "Knobs" gives "P_V_Knobs", and without a variant
            // "P_Knobs". A mesh found under this key is used without being compared, so the name
            // has to tell variants and groups apart.
            const std::string key = (variantId.empty() ? partId : partId + "_" + variantId) + "_" + groupName;
            CombineCommonPartsMeshes(*group, key);
        }
        else
        {
            VEXOLogger::LogWarning(ModelSDKLogCategories::Model, "The device's GPU doesn't support 32-bit index buffers");
        }
    }
}

// Draws a whole group with one mesh: the objects below it are destroyed, and the group gets a
// filter and a renderer of its own. The renderer has no material yet; ApplyCommonPartsMaterial
// sets it.
void ScenePartGeometry::CombineCommonPartsMeshes(Engine::Transform& parent, const std::string& key)
{
    // A reference to the factory's map, so a mesh stored at the end serves later parts with the
    // same key.
    auto& meshes = MaterialFactory::Instance().commonCombinedMeshes;
    // The meshes drawn under the group: an inactive object (a placeholder left hidden, which is
    // not replaced either) stays as it is, out of the combined mesh.
    auto shownUnderGroup = [&parent](Engine::Transform* t)
    {
        // Climbs from the object to the group and fails at the first inactive step. The group's
        // own active state is not looked at, as the climb stops on reaching it.
        for (; t != nullptr && t != &parent; t = t->parent())
            if (!t->gameObject()->activeSelf())
                return false;
        return t == &parent;
    };
    // The group's own filter is left out because the objects of the filters listed here are
    // destroyed, and the group has to stay.
    std::vector<Engine::MeshFilter*> filters;
    for (Engine::MeshFilter* filter : parent.gameObject()->GetComponentsInChildren<Engine::MeshFilter>(true))
        if (filter->gameObject() != parent.gameObject() && shownUnderGroup(filter->transform()))
            filters.push_back(filter);
    // A source under another source goes with it: each object is held by reference and only one
    // still there is destroyed, so no freed filter is read.
    auto destroySources = [&filters]
    {
        std::vector<Engine::Ref<Engine::GameObject>> sources;
        sources.reserve(filters.size());
        for (Engine::MeshFilter* filter : filters)
            sources.emplace_back(filter->gameObject());
        for (const auto& source : sources)
            if (Engine::GameObject* alive = source.Get())
                Engine::DestroyImmediate(alive);
    };
    // A group without any common part draws nothing: no mesh for it.
    if (filters.empty())
        return;
    auto cached = meshes.find(key);
    if (cached != meshes.end())
    {
        // On a cache hit the copies made for this part are not needed, but they still have to go,
        // or they would be drawn on top of the merged mesh.
        destroySources();
        parent.gameObject()->AddComponent<Engine::MeshFilter>()->sharedMesh = cached->second;
        parent.gameObject()->AddComponent<Engine::MeshRenderer>();
        return;
    }
    // The sources are placed relative to the group, so the mesh fits every geometry of the part
    // wherever it stands.
    const Engine::Matrix4x4 toGroup = parent.worldToLocalMatrix();
    // Each matrix takes a vertex from its source to the world and from there into the group's
    // frame: with an unrotated, unscaled group at x = 10, a common part at x = 12 ends up at x = 2
    // in the mesh. A filter without a mesh adds nothing here, yet its object is destroyed with the
    // rest.
    std::vector<Engine::CombineInstance> entries;
    for (Engine::MeshFilter* filter : filters)
        if (filter->sharedMesh)
            entries.push_back({filter->sharedMesh, 0, toGroup * filter->transform()->localToWorldMatrix()});
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->name = key;
    // Set before combining, as a 16-bit index cannot address more than 65536 vertices and a group
    // of many common parts may exceed that.
    mesh->SetIndexFormat(Engine::IndexFormat::UInt32);
    mesh->CombineMeshes(entries, true, true);
    parent.gameObject()->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
    parent.gameObject()->AddComponent<Engine::MeshRenderer>();
    // Only now, because combining reads the meshes and poses of the sources.
    destroySources();
    meshes[key] = mesh;
}

// Surface 0 colours the shell and the common parts; surface i above 0 colours the child named
// "Exp_ColorChange_i". Needs PartRef to be set, and the common parts to be merged already where
// that is supported.
void ScenePartGeometry::SetMaterials(Assets::BrickGeometryAsset* asset, bool isFoilBrick)
{
    const std::string& objectName = gameObject()->name;
    if (PartRef->Surfaces.empty())
    {
        Record("No materials found on brick '" + objectName + "'");
        return;
    }
    std::vector<std::pair<int, Shader>> surfaces;
    for (const auto& s : PartRef->Surfaces)
        surfaces.emplace_back(s.ColorId, s.ShaderId);
    Engine::Transform* colourChange = Child(*transform(), "ColourChangeSurfaces");
    // A part may list fewer surfaces than its geometry has. With one surface and three colour
    // change children the list is filled up to four, the added ones taking colour 1 in
    // ShinyPlastic. MAX_SURFACES also bounds the filling.
    if (colourChange != nullptr)
        while (surfaces.size() < static_cast<size_t>(colourChange->childCount()) + 1 && surfaces.size() < MAX_SURFACES)
            surfaces.emplace_back(1, Shader::ShinyPlastic);
    if (surfaces.size() > MAX_SURFACES)
    {
        Record("Part '" + objectName + "' has more surfaces than " + std::to_string(MAX_SURFACES) + ": the rest keep their look");
        surfaces.resize(MAX_SURFACES);
    }
    const std::shared_ptr<Engine::Texture2D> normalMap = asset ? asset->ShellNormalMap : nullptr;
    const std::string shapeRevision = PartRef->Shape().Revision.value_or("");
    Engine::Transform* shell = Child(*transform(), "Shell");
    auto& factory = MaterialFactory::Instance();
    for (size_t i = 0; i < surfaces.size(); ++i)
    {
        const std::string materialId = std::to_string(surfaces[i].first);
        const Shader shader = SurfaceShader(surfaces[i].first, surfaces[i].second);
        if (shell != nullptr)
            if (auto* r = RendererOf<Engine::Renderer>(shell))
                GeometryUtils::ProcessMesh(*r, MAX_RADIUS);
        if (i > 0)
        {
            // Found by name and not by child order, so the number in the name must match the place
            // in the surface list. A surface without such a child or renderer is passed over
            // silently.
            Engine::Transform* surface = Child(*transform(), "ColourChangeSurfaces/Exp_ColorChange_" + std::to_string(i));
            auto* renderer = RendererOf<Engine::Renderer>(surface);
            if (renderer == nullptr)
                continue;
            const std::string tag =
                objectName + "_" + shapeRevision + Constants::MP_SURFACE + std::to_string(i);
            // The surface draws one queue after the material as it is made. The material is
            // shared by name with every part of the colour (without a normal map with their
            // shells too), so it is raised once, when it is made, not again for every part that
            // takes it from the cache (an opaque one would leave the opaque queues).
            const bool made = AssetCache::GetResource<Engine::Material>(MaterialFactory::PlasticMaterialName(
                                  materialId, shader, tag, normalMap != nullptr)) == nullptr;
            // The cache look-up above must stay ahead of this call: once the material has been
            // made it would be found there, and its queue would not be raised.
            auto material = factory.ConstructPlasticMaterial(materialId, shader, tag, normalMap);
            if (made)
                material->SetRenderQueue(material->renderQueue() + 1);
            renderer->SetSharedMaterial(material);
            // Opaque surfaces need no call, as they already have the opaque layer from Setup.
            if (MaterialExtensions::GetMainColor(*material).a < 0.99f)
                HandleTransparentPart(*renderer, false);
            continue;
        }
        // Without a shell the common parts stay unpainted too, since the step that dresses them
        // comes later in this same pass.
        if (shell == nullptr)
        {
            Record("Can't find Shell transform on part '" + objectName + "'");
            continue;
        }
        auto* shellRenderer = RendererOf<Engine::Renderer>(shell);
        if (shellRenderer != nullptr)
        {
            auto material = factory.ConstructPlasticMaterial(materialId, shader,
                                                             objectName + "_" + shapeRevision + Constants::MP_SHELL, normalMap);
            // Every submesh gets the same material: three slots are filled with it three times,
            // and a renderer that reports none still gets one.
            const size_t slots = std::max<size_t>(1, shellRenderer->sharedMaterials().size());
            if (slots > 1)
                VEXOLogger::LogInfo(ModelSDKLogCategories::Model, "Part '{0}' has more than 1 submesh", objectName);
            shellRenderer->SetSharedMaterials(std::vector<std::shared_ptr<Engine::Material>>(slots, material));
            // The shell of a foil brick is not listed as transparent here; ApplyFoilPartFix may
            // switch it off altogether, going by its alpha.
            if (!isFoilBrick)
                HandleTransparentPart(*shellRenderer, false);
        }
        // Knobs, tubes and pins take the colour and shader of the first surface, so they match the
        // shell. They differ from it in the tag and the normal map.
        for (Engine::Transform* child : Children(*transform()))
        {
            const std::string& name = child->gameObject()->name;
            if (name == "Knobs")
                ApplyCommonPartsMaterial(*child, materialId, shader, Constants::MP_KNOBS,
                                         NormalTexture(_tumblyElement ? "Tumbly_CP_N_L" : "Knobs_N_L"));
            else if (name == "Tubes" || name == "Pins")
                ApplyCommonPartsMaterial(*child, materialId, shader, Constants::MP_TUBES_PINS,
                                         NormalTexture(_tumblyElement ? "Tumbly_CP_N_L" : "TubesPins_N_L"));
        }
    }
}

void ScenePartGeometry::ApplyCommonPartsMaterial(Engine::Transform& commonParent, const std::string& materialId,
                                                 Shader shader, const std::string& tag,
                                                 const std::shared_ptr<Engine::Texture2D>& commonNormals)
{
    auto material = MaterialFactory::Instance().ConstructPlasticMaterial(materialId, shader, tag, commonNormals);
    // The material may be shared with other parts. These values are constant, so setting them
    // again on each call changes nothing for the others.
    material->SetFloat(Constants::SHADER_SPEC_SELECTOR, 1.0f);
    material->SetFloat(Constants::SHADER_BUMP_FACTOR, 1.0f);
    size_t applied = 0;
    auto apply = [&](Engine::Renderer& renderer)
    {
        GeometryUtils::ProcessMesh(renderer, MAX_RADIUS);
        renderer.SetSharedMaterial(material);
        HandleTransparentPart(renderer, false);
        ++applied;
    };
    if (Supports32BitIndices())
    {
        // The merged mesh put a single renderer on the group itself. In the other branch the
        // common parts are still separate, so the renderers sit on the group's children.
        if (auto* renderer = commonParent.gameObject()->GetComponent<Engine::Renderer>())
            apply(*renderer);
    }
    else
    {
        for (Engine::Transform* child : Children(commonParent))
            if (auto* renderer = child->gameObject()->GetComponent<Engine::Renderer>())
                apply(*renderer);
    }
    // The factory counted one reference; releasing a part gives back one per renderer wearing the
    // material, so every renderer holds one (separate common parts several, a group without any
    // none).
    if (applied == 0)
        Assets::MaterialReferenceCounter::Decrement(material->name);
    // Tops the count up to one per renderer: with four renderers the factory's one plus three
    // added here make four, and with one renderer the loop does not run.
    for (size_t i = 1; i < applied; ++i)
        Assets::MaterialReferenceCounter::Increment(material->name);
}

// First hides every decoration surface, then handles the part's decorations in order, either as
// paint over the whole part or as a texture on one named surface that is shown again. False means
// that a decoration failed while no ContentChecker was set; the ones before it stay applied.
bool ScenePartGeometry::SetDecorations(const CompoundEntity& brickDraft)
{
    auto& factory = MaterialFactory::Instance();
    const std::string& objectName = gameObject()->name;
    Engine::Transform* surfaces = Child(*transform(), "DecorationSurfaces");
    if (surfaces != nullptr)
    {
        // Each surface starts with an untextured material and inactive, so one that no decoration
        // names stays hidden.
        for (Engine::Transform* child : Children(*surfaces))
        {
            if (auto* renderer = child->gameObject()->GetComponent<Engine::Renderer>())
                renderer->SetSharedMaterial(factory.ConstructDecorationMaterial(nullptr, "", false));
            child->gameObject()->SetActive(false);
        }
    }
    const QUIBLib::Brick* brick = PartRef->Parent;
    // A part with no decorations, no parent brick or a brief id of 0 has nothing to apply, which
    // counts as success.
    if (PartRef->Decorations.empty() || brick == nullptr || brick->DecorationBrief.Id == 0)
        return true;
    const std::string briefId = std::to_string(brick->DecorationBrief.Id);
    // If the brief is not in the bundle this is null, and each decoration then fails on its own as
    // a missing texture.
    auto brief = std::dynamic_pointer_cast<Assets::CompoundDecorationAsset>(brickDraft.GetBundleAssetWithID(briefId));
    // Its result tells the loop whether to go on: true with a ContentChecker, so that one pass can
    // report several problems, and false without one, which ends SetDecorations.
    auto fail = [&](const std::string& error)
    {
        VEXOLogger::LogPopupAndWarningMessage(ModelSDKLogCategories::Model, "{0}", error);
        if (ContentChecker)
        {
            ContentChecker->RecordError(ContentErrorType::Inconsistency, error);
            return true;  // go on with the next decoration
        }
        return false;
    };
    auto paint = [&](Engine::Renderer& renderer, const std::string& revision, const std::shared_ptr<Engine::Texture2D>& texture)
    {
        // The old material's name is needed twice, to build the paint material from it and to give
        // its reference back, so it is read before the renderer gets the new one.
        auto old = renderer.sharedMaterial();
        const std::string materialId = old ? MaterialExtensions::CleanName(*old) : std::string();
        auto material = factory.ConstructPaintMaterial(materialId, revision, texture);
        if (old)
            Assets::MaterialReferenceCounter::Decrement(materialId);
        renderer.SetSharedMaterial(material);
    };
    size_t handled = 0;
    for (const auto& decoration : PartRef->Decorations)
    {
        // Decorations that fail count as well. The one at the limit itself is still applied; the
        // next one ends the loop.
        if (++handled > MAX_DECORATIONS)
        {
            Record("Part '" + objectName + "' has more decorations than " + std::to_string(MAX_DECORATIONS) +
                   ": the rest are not applied");
            break;
        }
        const std::string name = decoration.Name.value_or("");
        const std::string surfaceName = decoration.SurfaceName.value_or("");
        auto texture = brief ? brief->GetAtomicDecoration(name) : nullptr;
        if (texture == nullptr)
        {
            if (!fail("Cannot find decoration '" + name + "' in an asset bundle with a decoration brief ID '" + briefId + "'"))
                return false;
            continue;
        }
        // "paint" anywhere in the surface name is enough, in upper or lower case, and no surface
        // object of that name is needed.
        if (Lower(surfaceName).find("paint") != std::string::npos)
        {
            const std::string revision = decoration.Revision.value_or("");
            Engine::Transform* shell = Child(*transform(), "Shell");
            if (auto* renderer = RendererOf<Engine::Renderer>(shell))
                paint(*renderer, revision, texture);
            else if (!fail("Couldn't find the 'Shell' node on a brick with ID '" + objectName + "'"))
                return false;
            if (Engine::Transform* colourChange = Child(*transform(), "ColourChangeSurfaces"))
                for (Engine::Transform* child : Children(*colourChange))
                    if (auto* renderer = child->gameObject()->GetComponent<Engine::Renderer>())
                        paint(*renderer, revision, texture);
            // Paint covers the shell and the colour change surfaces, so it ends the work:
            // decorations later in the list are not applied, those before it remain.
            return true;
        }
        if (surfaces != nullptr)
        {
            Engine::Transform* surface = Child(*surfaces, surfaceName);
            if (surface != nullptr)
            {
                // The decoration's own revision only decides whether the brief's revision is used.
                // If either is absent, the factory's default takes its place.
                std::string revision = decoration.Revision ? brick->DecorationBrief.Revision.value_or("").Str() : std::string();
                if (revision.empty())
                    revision = MaterialFactory::partRevision;
                if (auto* renderer = surface->gameObject()->GetComponent<Engine::Renderer>())
                {
                    // The material it replaces (the untextured one every decoration surface got
                    // above) gives back the reference it took.
                    auto old = renderer->sharedMaterial();
                    renderer->SetSharedMaterial(factory.ConstructDecorationMaterial(texture, revision, false));
                    if (old)
                        Assets::MaterialReferenceCounter::Decrement(MaterialExtensions::CleanName(*old));
                }
                // Shown only once its texture is in place; a decoration that failed earlier leaves
                // its surface hidden.
                surface->gameObject()->SetActive(true);
                continue;
            }
            if (!fail("Cannot find decoration surface '" + surfaceName + "' on a brick with ID '" + objectName + "'"))
                return false;
            continue;
        }
        if (!fail("Decoration Description found with surface '" + surfaceName + "' on a brick with ID '" + objectName +
                  "' but could neither apply it as a paint map nor could apply in on a decoration surface"))
            return false;
    }
    return true;
}

// Setup calls this only for a part that IsSticker accepts, as Sticker is read here without a test.
// A missing asset is no failure: the material is made with a null texture.
void ScenePartGeometry::SetupSticker(const CompoundEntity& brickDraft)
{
    Engine::Transform* shell = Child(*transform(), "Shell");
    auto* renderer = RendererOf<Engine::Renderer>(shell);
    if (renderer == nullptr)
    {
        Record("Can't find Shell transform on sticker '" + gameObject()->name + "'");
        return;
    }
    const auto& decoration = PartRef->Sticker->Decoration;
    auto asset = std::dynamic_pointer_cast<Assets::DecorationAsset>(brickDraft.GetBundleAssetWithID(decoration.Name.value_or("")));
    renderer->SetSharedMaterial(MaterialFactory::Instance().ConstructDecorationMaterial(
        asset ? asset->Decoration : nullptr, decoration.Revision.value_or(""), true));
}

// Finds the renderers the foil fix works on. The result is empty unless the part has one or two
// surfaces, one or two decorations and a shell; the other three members may be null even then.
ScenePartGeometry::FoilObjects ScenePartGeometry::GetFoilPartObjects()
{
    FoilObjects foil;
    const size_t surfaces = PartRef->Surfaces.size(), decorations = PartRef->Decorations.size();
    if (surfaces < 1 || surfaces > 2 || decorations < 1 || decorations > 2)
        return foil;
    foil.shell = RendererOf<Engine::MeshRenderer>(Child(*transform(), "Shell"));
    if (foil.shell == nullptr)
        return foil;
    // Taken as the back only when it is the sole colour change surface. With several it would be
    // unclear which one it is, so none is used.
    if (Engine::Transform* colourChange = Child(*transform(), "ColourChangeSurfaces"); colourChange && colourChange->childCount() == 1)
        foil.backShell = RendererOf<Engine::MeshRenderer>(colourChange->GetChild(0));
    if (Engine::Transform* decos = Child(*transform(), "DecorationSurfaces"); decos && decos->childCount() == 2)
    {
        Engine::Transform* first = decos->GetChild(0);
        Engine::Transform* second = decos->GetChild(1);
        // Only the first name is looked at. If it holds "_Back_" the first child is the back and
        // the second the front; otherwise the first is the front and the second is taken as the
        // back.
        const bool firstIsBack = first->gameObject()->name.find("_Back_") != std::string::npos;
        foil.back = RendererOf<Engine::MeshRenderer>(firstIsBack ? first : second);
        foil.front = RendererOf<Engine::MeshRenderer>(firstIsBack ? second : first);
    }
    return foil;
}

// Chooses how the foil sides are drawn, depending on whether the shell behind them is solid enough
// to be seen. Reads the materials and active states that SetMaterials and SetDecorations left, so
// it must follow both.
void ScenePartGeometry::ApplyFoilPartFix(const FoilObjects& foil)
{
    // An alpha of 0.95 keeps a shell drawn, while exactly 0.9 or a missing material switches it
    // off.
    auto alphaAbove = [](Engine::Renderer* r)
    {
        auto m = r ? r->sharedMaterial() : nullptr;
        return m != nullptr && MaterialExtensions::GetMainColor(*m).a > 0.9f;
    };
    if (foil.shell)
        foil.shell->SetEnabled(alphaAbove(foil.shell));
    if (foil.backShell)
        foil.backShell->SetEnabled(alphaAbove(foil.backShell));
    // A side that SetDecorations left hidden is inactive and gets no fix.
    auto usable = [](Engine::Renderer* r) { return r != nullptr && r->gameObject()->activeSelf(); };
    const bool shellOn = foil.shell != nullptr && foil.shell->enabled();
    if (shellOn)
    {
        if (usable(foil.front))
            MaterialExtensions::ApplyFoilBrickFix(*foil.front->material(), foil.shell->sharedMaterial().get(), nullptr);
        if (usable(foil.back))
        {
            // The back side is matched to the back shell if that one is drawn, and otherwise to
            // the main shell.
            Engine::Renderer* reference = foil.backShell && foil.backShell->enabled() ? foil.backShell : foil.shell;
            MaterialExtensions::ApplyFoilBrickFix(*foil.back->material(), reference->sharedMaterial().get(), nullptr);
        }
    }
    else
    {
        // With the shell off, the foil stands alone: two visible sides get the double-sided
        // shader, a single one the one-sided shader.
        const bool both = usable(foil.front) && usable(foil.back);
        auto shaderOf = [](const std::string& name)
        {
            // If the shader is not found, one is registered under that name at queue 3000, the
            // first value HandleTransparentPart treats as transparent.
            auto shader = Engine::Shader::Find(name);
            return shader ? shader : Engine::Shader::Register(name, {}, 3000);
        };
        for (Engine::MeshRenderer* r : {foil.front, foil.back})
            if (usable(r))
                MaterialExtensions::ApplyFoilBrickFix(
                    *r->material(), nullptr,
                    shaderOf(both ? GetDoubleSidedFoilShaderName() : GetSingleSidedFoilShaderName()));
    }
    // One helper per part: when the fix runs again, the existing helper keeps the renderers it was
    // first given.
    if (gameObject()->GetComponent<FoilBrickHelper>() == nullptr)
    {
        auto* helper = gameObject()->AddComponent<FoilBrickHelper>();
        helper->shell = foil.shell;
        helper->backShell = foil.backShell;
        helper->back = foil.back;
        helper->front = foil.front;
    }
}

std::string ScenePartGeometry::GetSingleSidedFoilShaderName()
{
    return MaterialFactory::IsKRP() ? Constants::SN_KRP_FOIL_ONE_SIDED : Constants::SN_FOIL_ONE_SIDED;
}

std::string ScenePartGeometry::GetDoubleSidedFoilShaderName()
{
    return MaterialFactory::IsKRP() ? Constants::SN_KRP_FOIL_DOUBLE_SIDED : Constants::SN_FOIL_DOUBLE_SIDED;
}

// Builds colliders under a "CollisionPart" child of `target`: boxes and spheres from "Collision",
// and tubes made of boxes from "CollisionAdd". A bad element is skipped and the rest are still
// made.
void ScenePartGeometry::CreateCollisionVolumes(Engine::Transform& target, const std::string& metaXml, float /*tolerance*/)
{
    if (metaXml.empty())
    {
        VEXOLogger::LogInfo(ModelSDKLogCategories::Model, "Meta XML not found for part ID '{0}'", target.gameObject()->name);
        return;
    }
    // Created before the text is parsed, so unreadable XML or a different root element leaves an
    // empty holder behind.
    auto* holder = Engine::GameObject::Create("CollisionPart", &target);
    holder->transform()->SetLocalPosition(Engine::Vector3());
    holder->transform()->SetLocalRotation(Engine::Quaternion::identity);
    Engine::XmlDocument document;
    try
    {
        document = Engine::XmlDocument::Parse(metaXml);
    }
    catch (const std::exception& e)
    {
        VEXOLogger::LogWarning(ModelSDKLogCategories::Model, "Meta XML of part '{0}' is unreadable: {1}",
                               target.gameObject()->name, e.what());
        return;
    }
    size_t made = 0;
    // Shared by both loops. Raising `made` past the limit after the warning keeps the second loop,
    // which asks again, from logging it twice.
    auto withinBudget = [&]
    {
        if (made < MAX_COLLISION_ELEMENTS)
            return true;
        if (made == MAX_COLLISION_ELEMENTS)
            VEXOLogger::LogWarning(ModelSDKLogCategories::Model, "Meta XML of part '{0}' has more than {1} collision volumes",
                                   target.gameObject()->name, MAX_COLLISION_ELEMENTS);
        ++made;
        return false;
    };
    // Fills `out` in the order of the names, so the indices used below depend on the lists given
    // to it: adding a name in the middle shifts all that follow. One bad value rejects the whole
    // element.
    auto read = [&](const Engine::XmlNode& e, std::initializer_list<const char*> names, std::vector<float>& out)
    {
        out.clear();
        for (const char* name : names)
        {
            auto value = BoundedNumber(e, name);
            if (!value)
            {
                VEXOLogger::LogWarning(ModelSDKLogCategories::Model,
                                       "Collision volume of part '{0}' skipped: attribute '{1}' is out of range",
                                       target.gameObject()->name, name);
                return false;
            }
            out.push_back(*value);
        }
        return true;
    };
    const Engine::XmlNode root = document.DocumentElement();
    if (root.IsNull() || root.Name() != "VEXOPrimitive")
        return;
    std::vector<float> v;
    int number = 0;
    for (const Engine::XmlNode& e : root.Child("Collision").ChildElements())
    {
        // Counts every element, also skipped or unknown ones, so a name gives the place in the
        // XML: a Box, something else and a Sphere yield BoxCollider0 and SphereCollider2.
        const int index = number++;
        if (!withinBudget())
            break;
        if (e.Name() == "Box")
        {
            if (!read(e, {"sX", "sY", "sZ", "angle", "ax", "ay", "az", "tx", "ty", "tz"}, v))
                continue;
            auto* box = Engine::GameObject::Create("BoxCollider" + std::to_string(index), holder->transform());
            box->AddComponent<Engine::BoxCollider>();
            // The sizes are half extents, so they are doubled: sX = 0.4 gives a scale of 0.8.
            box->transform()->SetLocalScale(Engine::Vector3(2 * v[0], 2 * v[1], 2 * v[2]));
            // X changes sign between the model's frame and the scene's: tx = 1.5 is placed at
            // -1.5.
            box->transform()->SetLocalPosition(Engine::Vector3(-v[7], v[8], v[9]));
            // Attributes that are left out read as 0, so a box without a rotation has an axis of
            // no length, for which the identity is used.
            Engine::Vector3 axis(v[4], v[5], v[6]);
            const Engine::Quaternion rotation =
                axis.sqrMagnitude() > 0.0f ? Engine::Quaternion::AngleAxis(v[3], axis) : Engine::Quaternion::identity;
            const Engine::Vector3 e360 = Normalised360(rotation.eulerAngles());
            // Carries the mirrored X over to the rotation. A turn of 30 degrees about Y becomes
            // -210, the same as 150; for a box that equals the mirrored -30, as half a turn about
            // its own axis leaves its shape unchanged.
            box->transform()->SetLocalEulerAngles(Engine::Vector3(-e360.x, -180.0f - e360.y, e360.z));
            ++made;
        }
        else if (e.Name() == "Sphere")
        {
            if (!read(e, {"radius", "tx", "ty", "tz"}, v))
                continue;
            auto* sphere = Engine::GameObject::Create("SphereCollider" + std::to_string(index), holder->transform());
            sphere->AddComponent<Engine::SphereCollider>();
            sphere->transform()->SetLocalPosition(Engine::Vector3(-v[1], v[2], v[3]));
            // The radius is doubled into a diameter, equal on all axes: radius 0.5 gives a scale
            // of 1.
            sphere->transform()->SetLocalScale(Engine::Vector3(2 * v[0], 2 * v[0], 2 * v[0]));
            ++made;
        }
    }
    // Tubes are numbered from 0 again, while `made` runs on, so both kinds draw on one budget.
    number = 0;
    for (const Engine::XmlNode& e : root.Child("CollisionAdd").ChildElements("Tube"))
    {
        const int index = number++;
        if (!withinBudget())
            break;
        if (!read(e, {"outerRadius", "innerRadius", "length", "angle", "tx", "ty", "tz", "ax", "ay", "az"}, v))
            continue;
        auto* tube = Engine::GameObject::Create("BoolTubeCollider_" + std::to_string(index), holder->transform());
        const Engine::Vector3 axis(-v[7], v[8], v[9]);
        tube->transform()->SetLocalRotation(axis.sqrMagnitude() > 0.0f ? Engine::Quaternion::AngleAxis(v[3], axis)
                                                                       : Engine::Quaternion::identity);
        tube->transform()->SetLocalPosition(Engine::Vector3(-v[4], v[5], v[6]));
        // w is half the wall thickness and c the radius at the middle of the wall: outer 1.0 and
        // inner 0.6 give w = 0.2 and c = 0.8.
        const float w = (v[0] - v[1]) / 2.0f, c = v[1] + w;
        auto add = [&](Engine::Vector3 size, Engine::Vector3 center)
        {
            auto* box = tube->AddComponent<Engine::BoxCollider>();
            box->size = size;
            box->center = center;
        };
        // Four boxes stand in for the wall and leave the hole free. With the radii above, the
        // right box spans x from 0.6 to 1.0 and y from -0.6 to 0.6. The corners between
        // neighbouring boxes stay open, and `length` is doubled like a half extent.
        add(Engine::Vector3(2 * w, 2 * v[1], 2 * v[2]), Engine::Vector3(c, 0, 0));
        add(Engine::Vector3(2 * w, 2 * v[1], 2 * v[2]), Engine::Vector3(-c, 0, 0));
        add(Engine::Vector3(2 * v[1], 2 * w, 2 * v[2]), Engine::Vector3(0, c, 0));
        add(Engine::Vector3(2 * v[1], 2 * w, 2 * v[2]), Engine::Vector3(0, -c, 0));
        // A tube counts as the four boxes it adds, not as one element.
        made += 4;
    }
}

// Hands over only its own address, so it does not matter that ApplyFoilPartFix fills in the
// renderers after adding the component.
void FoilBrickHelper::Awake()
{
    if (auto* manager = FoilBrickManager::Instance())
        manager->Register(this);
}

void FoilBrickHelper::OnDestroy()
{
    // Goes through the static method and not through Instance, which would make a new manager just
    // to remove an entry from it.
    FoilBrickManager::Unregister(this);
}

namespace
{
FoilBrickManager*& ManagerSlot()
{
    // A function-local static returned by reference, so the methods below read and set the same
    // pointer, which is null until the first use.
    static FoilBrickManager* manager = nullptr;
    return manager;
}
}  // namespace

FoilBrickManager* FoilBrickManager::Instance()
{
    // The manager sits on an object of its own, made on the first request and made anew if the
    // earlier one has been destroyed.
    if (ManagerSlot() == nullptr)
        ManagerSlot() = Engine::GameObject::Create("FoilBrickManager")->AddComponent<FoilBrickManager>();
    return ManagerSlot();
}

void FoilBrickManager::Register(FoilBrickHelper* foilBrickHelper)
{
    // The list holds plain pointers that it does not own; an entry is good only until its helper's
    // OnDestroy removes it.
    foilBrickList.push_back(foilBrickHelper);
}

void FoilBrickManager::Unregister(FoilBrickHelper* foilBrickHelper)
{
    // With no manager there is no list to clean, as happens when the manager is destroyed before
    // the helpers.
    if (ManagerSlot() == nullptr)
        return;
    auto& list = ManagerSlot()->foilBrickList;
    list.erase(std::remove(list.begin(), list.end(), foilBrickHelper), list.end());
}

void FoilBrickManager::OnDestroy()
{
    // Clears the slot only if it still points to this manager, so destroying another instance does
    // not drop the one in use.
    if (ManagerSlot() == this)
        ManagerSlot() = nullptr;
}

}  // namespace VEXO::ModelSDK::Model
