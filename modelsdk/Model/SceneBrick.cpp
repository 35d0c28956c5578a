/*
 * Builds the scene objects of one brick from its loaded draft: each part gets an object with
 * geometry copied from the draft, and the brick gathers the parts and their renderers. Set-up
 * makes the parts, then a sticker's die cut, then takes one part's pose, parents the parts and
 * records the poses that the geometry toggles swap with. The material factory's static brick and
 * part fields carry context into geometry set-up, so they must be set before it. Later calls swap
 * layers, materials or geometries on the gathered renderers, and the factory undoes a failed build
 * and gives back material references.
 */
#include "modelsdk/Model/SceneBrick.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/scene/graphics/Mesh.h"
#include "instructions/Queries/BrickQueries.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Model/BrickDraft.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Model/StickerDraft.h"
#include "modelsdk/Rendering/BoundsUtils.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Rendering/MaterialExtensions.h"

namespace VEXO::ModelSDK::Model
{

using QUIBLib::PartExtensions;

namespace
{
// Accepts plain digits only. Ten digits at most keep the running value far inside a long long, so
// the range check can wait until the end: "3001" gives 3001, while "2147483648", "-5" and "3001b"
// give none.
std::optional<int> ParseInt(const std::string& text)
{
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// Fills the factory's static part fields, which stay until the next part overwrites them. It
// therefore has to run before that part's geometry is set up. An id that is not a plain number is
// passed on as -1.
void SetPartContext(const QUIBLib::Brick& brick, const QUIBLib::Part& part, std::string& partId)
{
    partId = BrickExtensions::GetBrickPartInstanceID(brick, part);
    MaterialFactory::partId = ParseInt(partId).value_or(-1);
    MaterialFactory::partRevision = part.Shape().Revision.value_or("");
}

void AppendAll(std::vector<Engine::Renderer*>& into, const std::vector<Engine::Renderer*>& from)
{
    into.insert(into.end(), from.begin(), from.end());
}

void DestroyMaterial(const std::shared_ptr<Engine::Material>& material)
{
    if (material)
        material->ReleaseAsset();
}
}  // namespace

// ---- ScenePart ----

void ScenePart::Init(QUIBLib::Part* part, const std::string& partId)
{
    PartRef = part;
    gameObject()->name = partId;
}

// Copies the draft's geometry into the scene, so the loaded asset stays untouched for other bricks
// that use the same draft. `isFoil` is written only when a geometry was found; null means the
// draft has none under this id.
ScenePartGeometry* ScenePart::Instantiate(const CompoundEntity& draft, const std::string& assetId, bool& isFoil)
{
    auto asset = std::dynamic_pointer_cast<Assets::BrickGeometryAsset>(draft.GetBundleAssetWithID(assetId));
    if (asset == nullptr || asset->FbxGeometry == nullptr)
        return nullptr;
    isFoil = asset->IsFoil();
    Engine::GameObject* copy = Engine::Instantiate(asset->FbxGeometry.get(), nullptr, false);
    copy->SetActive(true);
    return copy->AddComponent<ScenePartGeometry>();
}

void ScenePart::Append(const ScenePartGeometry& geometry)
{
    AppendAll(Renderers, geometry.Renderers);
    AppendAll(TransparentRenderers, geometry.TransparentRenderers);
}

// There are two outcomes to tell apart: null means no geometry existed and `setUp` is left as it
// was, while a returned geometry may still have `setUp` false. Materials are changed in both cases
// where a geometry exists.
ScenePartGeometry* ScenePart::MakeGeometry(const CompoundEntity& brickDraft, const std::string& partId,
                                           bool& setUp)
{
    bool isFoil = false;
    ScenePartGeometry* geometry = Instantiate(brickDraft, partId, isFoil);
    if (geometry == nullptr)
        return nullptr;
    setUp = geometry->Setup(brickDraft, *PartRef, partId, isFoil, "");
    MaterialFactory::ChangeMaterials(*geometry->gameObject());
    return geometry;
}

// A geometry whose set-up reports failure is still attached and listed. CreatePart's clean-up
// walks the part's object, so only an attached geometry has its material references given back and
// is destroyed with the part.
bool ScenePart::AddStandardGeometry(const CompoundEntity& brickDraft, const std::string& partId)
{
    bool result = false;
    ScenePartGeometry* geometry = MakeGeometry(brickDraft, partId, result);
    if (geometry == nullptr)
        return false;
    // The geometry is posed here, before the part copies its world pose further down; a flex part
    // also has its bones placed.
    geometry->Position();
    if (PartExtensions::IsFlex(*PartRef))
        geometry->PositionBones();
    geometry->CreateBones();
    geometry->gameObject()->name = partId;
    // The part's object takes the geometry's world pose and the geometry becomes its child at the
    // identity local pose.
    Engine::Transform* part = transform();
    Engine::Transform* copy = geometry->transform();
    // Moved next to the part first, keeping its world pose, so that the part can take that pose
    // before it becomes the parent.
    copy->SetParent(part->parent(), true);
    part->SetPositionAndRotation(copy->position(), copy->rotation());
    copy->SetParent(part, true);
    copy->SetLocalPosition(Engine::Vector3());
    copy->SetLocalRotation(Engine::Quaternion::identity);
    StandardGeometry = geometry;
    CurrentGeometry = geometry;
    Append(*geometry);
    return result;
}

// Unlike the standard geometry, this one is not positioned from the part's data. It is left
// inactive, and it becomes the current geometry until AddStandardGeometry, if called afterwards,
// takes that place.
bool ScenePart::AddDefaultGeometry(const CompoundEntity& brickDraft, const std::string& partId)
{
    bool result = false;
    ScenePartGeometry* geometry = MakeGeometry(brickDraft, partId, result);
    if (geometry == nullptr)
        return false;
    geometry->CreateBones();
    // The bone that belongs to the part's first bone is set to no rotation. A part without bones,
    // or a first bone the geometry does not have, changes nothing.
    if (!geometry->Bones.empty())
    {
        Engine::Transform* first = nullptr;
        if (!PartRef->Bones().empty())
        {
            auto it = geometry->Bones.find(PartRef->Bones().front());
            first = it == geometry->Bones.end() ? nullptr : it->second;
        }
        if (first != nullptr)
            first->SetLocalRotation(Engine::Quaternion::identity);
    }
    geometry->transform()->SetParent(transform(), true);
    geometry->gameObject()->name = partId + "-d";
    geometry->gameObject()->SetActive(false);
    DefaultGeometry = geometry;
    CurrentGeometry = geometry;
    Append(*geometry);
    return result;
}

// Prepares the geometry shown for one explode and leaves it hidden until UseVariantGeometry picks
// it. If the variant draft has no such geometry, no entry is made, and a later request for this
// explode keeps the current geometry.
bool ScenePart::AddVariantGeometry(const CompoundEntity& brickDraft, const CompoundEntity& variantBrickDraft,
                                   const QUIBLib::Explode* explode, const std::string& variantId)
{
    const std::string designId = std::to_string(PartRef->Design.Id);
    if (variantId == designId)
    {
        // The variant is the part's own design, so no second copy is made. The null entry makes
        // ReplaceCurrentGeometry fall back to DefaultGeometry: for design 3001, variant "3001"
        // shows the default geometry.
        VariantGeometries[explode] = nullptr;
        return true;
    }
    bool isFoil = false;
    ScenePartGeometry* geometry = Instantiate(variantBrickDraft, variantId, isFoil);
    if (geometry == nullptr)
        return false;
    // Variants are added once every brick is built: the material context still names the last
    // brick built, and the special materials are the ones of this part's brick, the revision of
    // its decorations that of this part's shape.
    MaterialFactory::brickId = PartRef->Parent != nullptr ? PartRef->Parent->Design.Id : -1;
    MaterialFactory::partRevision = PartRef->Shape().Revision.value_or("");
    // The mesh comes from the variant's draft, but it is set up against the part's own draft and
    // design id; only the last argument names the variant.
    const bool result = geometry->Setup(brickDraft, *PartRef, designId, isFoil, variantId);
    MaterialFactory::ChangeMaterials(*geometry->gameObject());
    geometry->CreateBones();
    // Bones are matched with those of the current geometry, so a variant of a posed part starts in
    // the same pose. Flex parts are left out.
    if (!PartExtensions::IsFlex(*PartRef) && CurrentGeometry != nullptr)
        CopyBoneTransformations(*CurrentGeometry, *geometry);
    geometry->transform()->SetParent(transform(), true);
    geometry->gameObject()->name = designId + "-v" + variantId;
    geometry->gameObject()->SetActive(false);
    VariantGeometries[explode] = geometry;
    Append(*geometry);
    return result;
}

// Works on geometry that already stands in the scene instead of copying it from the draft. A
// ScenePartGeometry already present is reused and its bones are not created again; only a newly
// added one gets them.
bool ScenePart::SetupExistingGeometry(const CompoundEntity& brickDraft, const std::string& partId,
                                      Engine::GameObject& existingGeometry)
{
    ScenePartGeometry* geometry = existingGeometry.GetComponentInChildren<ScenePartGeometry>(true);
    const bool added = geometry == nullptr;
    if (added)
        geometry = existingGeometry.AddComponent<ScenePartGeometry>();
    auto asset = std::dynamic_pointer_cast<Assets::BrickGeometryAsset>(brickDraft.GetBundleAssetWithID(partId));
    const bool result = geometry->Setup(brickDraft, *PartRef, partId, asset && asset->IsFoil(), "");
    if (added)
        geometry->CreateBones();
    MaterialFactory::ChangeMaterials(existingGeometry);
    CurrentGeometry = geometry;
    // Assigned, not appended: the part's lists afterwards hold just this geometry's renderers,
    // whatever they held before.
    Renderers = geometry->Renderers;
    TransparentRenderers = geometry->TransparentRenderers;
    return result;
}

// A null explode asks for the standard geometry; a part built without one gets its default
// geometry through ReplaceCurrentGeometry. An explode with no entry changes nothing.
void ScenePart::UseVariantGeometry(const QUIBLib::Explode* explode)
{
    if (explode == nullptr)
    {
        ReplaceCurrentGeometry(StandardGeometry);
        return;
    }
    auto it = VariantGeometries.find(explode);
    if (it != VariantGeometries.end())
        ReplaceCurrentGeometry(it->second);
}

void ScenePart::ReplaceCurrentGeometry(ScenePartGeometry* replacement)
{
    if (replacement == nullptr)
        replacement = DefaultGeometry;
    if (replacement == nullptr || replacement == CurrentGeometry)
        return;
    if (CurrentGeometry != nullptr)
    {
        // The pose is handed over before the swap, so the replacement appears where the current
        // geometry stands, even if that was moved since it was built.
        CopyTransformation(*CurrentGeometry->transform(), *replacement->transform());
        CurrentGeometry->gameObject()->SetActive(false);
    }
    replacement->gameObject()->SetActive(true);
    CurrentGeometry = replacement;
}

void ScenePart::CopyTransformation(Engine::Transform& from, Engine::Transform& to)
{
    // For a geometry with a skeleton node, the first child of that node is used instead of the
    // geometry's own transform. Each side is resolved on its own, so a rigged and an unrigged
    // geometry can exchange a world pose.
    auto standIn = [](Engine::Transform& t) -> Engine::Transform&
    {
        Engine::Transform* skeleton = t.Find(Constants::SKELETON_NAME);
        return skeleton != nullptr && skeleton->childCount() > 0 ? *skeleton->GetChild(0) : t;
    };
    Engine::Transform& source = standIn(from);
    Engine::Transform& target = standIn(to);
    target.SetPositionAndRotation(source.position(), source.rotation());
}

void ScenePart::CopyBoneTransformations(const ScenePartGeometry& from, ScenePartGeometry& to)
{
    // Bones are paired by their key in the two maps. A bone missing on either side is skipped, and
    // the target keeps the pose it had there.
    for (const auto& [bone, transform] : from.Bones)
    {
        auto it = to.Bones.find(bone);
        if (it == to.Bones.end() || it->second == nullptr || transform == nullptr)
            continue;
        it->second->SetLocalPosition(transform->localPosition());
        it->second->SetLocalRotation(transform->localRotation());
    }
}

void ScenePart::ToggleOriginalTransformation(ScenePartGeometry& geometry)
{
    geometry.ToggleDefaultTransformation();
    // The current pose is saved before the stored one is applied, then takes its place. The call
    // is thus its own inverse: a second one brings back the first pose. CacheTransformations has
    // to have recorded a pose beforehand.
    const TransformData current = TransformData::FromTransformLocal(*transform());
    OriginalTransformData.ApplyToTransformLocal(*transform());
    OriginalTransformData = current;
}

// `on` decides which object is active, but the pose is swapped on every call that gets that far.
// Calls therefore have to alternate between on and off; repeating the same value would swap the
// pose back while the same geometry stays shown.
void ScenePart::ToggleDefaultOrStandardGeometry(bool on)
{
    if (CurrentGeometry == nullptr)
        return;
    if (DefaultGeometry != nullptr)
    {
        if (DefaultGeometry == CurrentGeometry)
            return;
        DefaultGeometry->gameObject()->SetActive(on);
        CurrentGeometry->gameObject()->SetActive(!on);
        ToggleOriginalTransformation(*DefaultGeometry);
        return;
    }
    if (StandardGeometry == nullptr)
        return;
    if (CurrentGeometry != StandardGeometry)
    {
        StandardGeometry->gameObject()->SetActive(on);
        CurrentGeometry->gameObject()->SetActive(!on);
    }
    ToggleOriginalTransformation(*StandardGeometry);
}

// ---- MeshVertices, StickerDieCut ----

void MeshVertices::Init()
{
    // A mesh filter without a mesh falls through to the skinned renderer. There the vertices are a
    // snapshot of the pose at this moment and do not follow later bone changes. With neither,
    // `hasVertices` is not set and GetVertices gives null.
    if (auto* filter = gameObject()->GetComponent<Engine::MeshFilter>(); filter && filter->sharedMesh)
    {
        vertices = filter->sharedMesh->vertices();
        hasVertices = true;
    }
    else if (auto* skinned = gameObject()->GetComponent<Engine::SkinnedMeshRenderer>())
    {
        Engine::Mesh baked;
        skinned->BakeMesh(baked);
        vertices = baked.vertices();
        hasVertices = true;
    }
}

void StickerDieCut::Init()
{
    meshRenderer = gameObject()->GetComponent<Engine::MeshRenderer>();
    meshFilter = gameObject()->GetComponent<Engine::MeshFilter>();
    // Without vertices there is no extent to measure, and taking the front of an empty list would
    // be undefined; `size` and `uvRect` keep the values they had.
    if (meshFilter == nullptr || meshFilter->sharedMesh == nullptr || meshFilter->sharedMesh->vertexCount() == 0)
        return;
    const auto& vertices = meshFilter->sharedMesh->vertices();
    float minX = vertices.front().x, maxX = minX, minZ = vertices.front().z, maxZ = minZ;
    for (const auto& v : vertices)
    {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minZ = std::min(minZ, v.z);
        maxZ = std::max(maxZ, v.z);
    }
    // The extent is measured in the mesh's x-z plane and y is ignored. Vertices with x from -1 to
    // 3 and z from 0 to 2 give a size of (4, 2).
    size = Engine::Vector2(maxX - minX, maxZ - minZ);
    const auto& uv = meshFilter->sharedMesh->uv();
    if (!uv.empty())
    {
        float minU = uv.front().x, minV = uv.front().y;
        float maxU = minU, maxV = minV;
        for (const auto& t : uv)
        {
            minU = std::min(minU, t.x);
            maxU = std::max(maxU, t.x);
            minV = std::min(minV, t.y);
            maxV = std::max(maxV, t.y);
        }
        // The rectangle is stored as corner and extent, not as two corners: u from 0.25 to 0.75
        // gives an x of 0.25 and a width of 0.5.
        uvRect = Engine::Rect(minU, minV, maxU - minU, maxV - minV);
    }
}

// ---- SceneBrick ----

std::string SceneBrick::Id() const
{
    return Brick ? std::to_string(Brick->Design.Id) : std::string();
}

bool SceneBrick::IsFlexBrick() const
{
    return Brick != nullptr && BrickExtensions::IsFlexBrick(*Brick);
}

// Stores the draft, the brick and the factory's brick id before Construct, because making the
// parts reads all three. On failure it returns early, and the bounds and the size indicator are
// left as they were.
bool SceneBrick::Setup(std::shared_ptr<BrickDraft> draft, QUIBLib::Brick* brick, bool useFirstPart,
                       bool useDefaultGeometry, bool buildColisionVolumes)
{
    Draft = std::move(draft);
    Brick = brick;
    MaterialFactory::brickId = brick ? brick->Design.Id : -1;
    IsStickerBrick = brick != nullptr && BrickExtensions::IsStickerBrick(*brick);
    if (!Construct(useFirstPart, useDefaultGeometry, buildColisionVolumes))
        return false;
    CalculateBounds(true);
    SizeIndicator.reset();
    // Construct has refused a null brick by now, so it can be dereferenced. Only a brick of
    // exactly one part gets a size, taken from the draft's first data entity if that is a geometry
    // with metadata.
    if (brick->Parts.size() == 1 && Draft && Draft->GetDataEntities() && !Draft->GetDataEntities()->empty())
    {
        auto asset = std::dynamic_pointer_cast<Assets::BrickGeometryAsset>(Draft->GetDataEntities()->front());
        if (asset && asset->PartMetaData)
            SizeIndicator = asset->PartMetaData->ElementLength;
    }
    return true;
}

// Sets the same links as Setup but builds no geometry. ConstructWithExistingParts depends on them,
// since it skips every pair while the brick or the draft is missing.
bool SceneBrick::QuickSetup(std::shared_ptr<BrickDraft> draft, QUIBLib::Brick* brick)
{
    Draft = std::move(draft);
    Brick = brick;
    IsStickerBrick = brick != nullptr && BrickExtensions::IsStickerBrick(*brick);
    MaterialFactory::brickId = brick ? brick->Design.Id : -1;
    return true;
}

// Stops at the first part that fails, yet still poses and parents the parts made before it. The
// caller can then clean up everything by walking this one object.
bool SceneBrick::Construct(bool useFirstPart, bool useDefaultGeometry, bool buildColisionVolumes)
{
    bool failed = Brick == nullptr || Draft == nullptr;
    if (!failed)
    {
        try
        {
            for (QUIBLib::Part* part : Brick->Parts)
            {
                if (part == nullptr || !CreatePart(*part, useDefaultGeometry, buildColisionVolumes))
                {
                    failed = true;
                    break;
                }
            }
        }
        catch (...)
        {
            // The parts made so far are placed under the brick only below: a build stopped here
            // would leave them standing on their own. Under the brick they go with it.
            for (ScenePart* part : Parts)
                part->transform()->SetParent(transform(), true);
            throw;
        }
    }
    // Runs after the parts because the die cut borrows the material of the brick's first renderer,
    // which does not exist earlier.
    if (IsStickerBrick)
        LoadDieCut();
    if (!Parts.empty())
    {
        ScenePart* pose = useFirstPart ? Parts.front() : Parts.back();
        // The brick takes the pose while the parts are not yet its children, so they do not move
        // with it. Parenting them afterwards keeps their world poses, and the posing part ends up
        // at the brick's origin.
        transform()->SetPositionAndRotation(pose->transform()->position(), pose->transform()->rotation());
        for (ScenePart* part : Parts)
            part->transform()->SetParent(transform(), true);
    }
    // The part's toggle applies its recorded pose as a local one, so it is recorded only now, when
    // the parts hang under the brick. Recorded earlier, it would be relative to the wrong parent.
    CacheTransformations();
    return !failed;
}

// Makes one part with its default geometry, its standard geometry or both. The default is looked
// up under the design id and the standard under the part instance id. The part joins the brick's
// lists only after everything succeeded, so those lists never name a destroyed part.
bool SceneBrick::CreatePart(QUIBLib::Part& part, bool useDefaultGeometry, bool buildCollisionVolumes)
{
    std::string partId;
    SetPartContext(*Brick, part, partId);
    auto asset = std::dynamic_pointer_cast<Assets::BrickGeometryAsset>(Draft->GetBundleAssetWithID(partId));
    auto* object = Engine::GameObject::Create(partId);
    auto* scenePart = object->AddComponent<ScenePart>();
    scenePart->Init(&part, partId);
    const bool hasDefault = PartExtensions::IsVariant(part) || PartExtensions::IsFlex(part);
    const std::string designId = std::to_string(part.Design.Id);
    bool ok = true;
    try
    {
        if (!useDefaultGeometry)
        {
            // The default goes first so that the standard geometry, added last, is the one left as
            // current. If the default fails, the standard one is not tried.
            if (hasDefault)
                ok = scenePart->AddDefaultGeometry(*Draft, designId);
            ok = ok && scenePart->AddStandardGeometry(*Draft, partId);
        }
        else if (hasDefault)
        {
            ok = scenePart->AddDefaultGeometry(*Draft, designId);
            // AddDefaultGeometry hides what it adds, because a standard geometry normally follows.
            // Here none does, so it has to be shown.
            if (ok && scenePart->DefaultGeometry)
                scenePart->DefaultGeometry->gameObject()->SetActive(true);
        }
        else
        {
            ok = scenePart->AddStandardGeometry(*Draft, partId);
        }
    }
    catch (...)
    {
        // The part is not yet the brick's: it goes here, with what its geometries took, or it
        // would stay in the scene on its own.
        SceneBrickFactory::ReleaseMaterialReferences(*object);
        Engine::DestroyImmediate(object);
        throw;
    }
    if (!ok)
    {
        // A part that failed is not part of the brick: it gives back what its geometries took.
        SceneBrickFactory::ReleaseMaterialReferences(*object);
        Engine::DestroyImmediate(object);
        return false;
    }
    Parts.push_back(scenePart);
    if (scenePart->CurrentGeometry && scenePart->CurrentGeometry->IsTransparent())
        IsTransparent = true;
    AppendAll(Renderers, scenePart->Renderers);
    AppendAll(TransparentRenderers, scenePart->TransparentRenderers);
    // Volumes are made from the standard geometry only; a part built with just its default
    // geometry gets none.
    if (buildCollisionVolumes && scenePart->StandardGeometry)
        ScenePartGeometry::CreateCollisionVolumes(*scenePart->StandardGeometry->transform(), asset ? asset->MetaXml() : "", 1.0f);
    return true;
}

// Adopts objects that are already in the scene. The geometry is expected under the object's first
// child; an object without children still becomes a part, but with no renderers. Pairs with a null
// side are skipped.
void SceneBrick::ConstructWithExistingParts(const std::vector<std::pair<QUIBLib::Part*, Engine::GameObject*>>& parts)
{
    for (const auto& [part, object] : parts)
    {
        if (part == nullptr || object == nullptr || Brick == nullptr || Draft == nullptr)
            continue;
        std::string partId;
        SetPartContext(*Brick, *part, partId);
        auto* scenePart = object->AddComponent<ScenePart>();
        scenePart->Init(part, partId);
        if (object->transform()->childCount() > 0)
            scenePart->SetupExistingGeometry(*Draft, partId, *object->transform()->GetChild(0)->gameObject());
        Parts.push_back(scenePart);
        AppendAll(Renderers, scenePart->Renderers);
        AppendAll(TransparentRenderers, scenePart->TransparentRenderers);
    }
}

// Moves the parts over without changing where they stand, then empties the other brick's lists.
// Left in both, a part's renderers would be switched and restored by two bricks.
void SceneBrick::AddPartsFromBrick(SceneBrick& other)
{
    for (ScenePart* part : other.Parts)
        part->transform()->SetParent(transform(), true);
    Parts.insert(Parts.end(), other.Parts.begin(), other.Parts.end());
    AppendAll(Renderers, other.Renderers);
    AppendAll(TransparentRenderers, other.TransparentRenderers);
    other.Parts.clear();
    other.Renderers.clear();
    other.TransparentRenderers.clear();
    IsCombined = true;
}

// Exchanges one part's renderers for another's in the brick's list, so that later swaps and layer
// changes reach the new part. Nothing changes unless both objects carry a ScenePart.
void SceneBrick::ReplaceRenderers(Engine::GameObject& removePart, Engine::GameObject& addPart)
{
    auto* removed = removePart.GetComponent<ScenePart>();
    auto* added = addPart.GetComponent<ScenePart>();
    if (removed == nullptr || added == nullptr)
        return;
    for (Engine::Renderer* r : removed->Renderers)
        Renderers.erase(std::remove(Renderers.begin(), Renderers.end(), r), Renderers.end());
    AppendAll(Renderers, added->Renderers);
}

void SceneBrick::LoadDieCut()
{
    const std::string id = Id();
    auto asset = std::dynamic_pointer_cast<Assets::BrickGeometryAsset>(Draft ? Draft->GetBundleAssetWithID(id) : nullptr);
    if (asset == nullptr || asset->FbxGeometry == nullptr)
        return;
    // Stays 0 when the draft is no sticker draft.
    float rotation = 0.0f;
    if (auto sticker = std::dynamic_pointer_cast<StickerDraft>(Draft))
        sticker->GetLocalRotation(sticker->GetStickerSheetId(), sticker->StickerNumber, rotation);
    Engine::GameObject* copy = Engine::Instantiate(asset->FbxGeometry.get(), nullptr, false);
    auto* renderer = copy->GetComponentInChildren<Engine::MeshRenderer>(true);
    if (renderer != nullptr)
    {
        Engine::GameObject* object = renderer->gameObject();
        object->name = "DieCut_" + id + "_";
        // The renderer's object is taken out of the copied geometry and laid on the brick's origin
        // at scale 1. This happens before the brick takes its pose, and as a child it follows
        // along.
        object->transform()->SetParent(transform(), true);
        object->transform()->SetLocalPosition(Engine::Vector3());
        object->transform()->SetLocalRotation(Engine::Quaternion::identity);
        object->transform()->SetLocalScale(Engine::Vector3(1, 1, 1));
        _dieCut = object->AddComponent<StickerDieCut>();
        _dieCut->Init();
        _dieCut->rotation = rotation;
        if (!Renderers.empty() && Renderers.front() != nullptr)
            renderer->SetSharedMaterial(Renderers.front()->sharedMaterial());
        object->SetActive(false);
    }
    // Once the renderer's object has been taken out, the rest of the copy is an empty shell and
    // goes. If the renderer sits on the copy's own root, that root is the die cut and must stay.
    if (renderer == nullptr || renderer->gameObject() != copy)
        Engine::DestroyImmediate(copy);
}

void SceneBrick::CacheTransformations()
{
    for (ScenePart* part : Parts)
    {
        part->CacheOriginalTransformation();
        if (part->DefaultGeometry)
            part->DefaultGeometry->CacheOriginalTransformation();
        if (part->StandardGeometry)
            part->StandardGeometry->CacheOriginalTransformation();
    }
}

void SceneBrick::SetVisibility(SceneBrickVisibility visibility, bool force)
{
    // `force` reapplies the layers although the state is the same, which is needed for renderers
    // that joined the lists after the last change.
    if (!force && visibility == Visibility)
        return;
    Visibility = visibility;
    switch (visibility)
    {
    case SceneBrickVisibility::Visible: SetLayers(RenderConstants::OPAQUE_LAYER(), RenderConstants::TRANSPARENT_LAYER()); break;
    case SceneBrickVisibility::Ghosted: SetLayers(RenderConstants::GHOST_LAYER(), RenderConstants::GHOST_TRANSPARENT_LAYER()); break;
    case SceneBrickVisibility::Silhouette: SetLayers(RenderConstants::SILHOUETTE_LAYER(), RenderConstants::SILHOUETTE_LAYER()); break;
    case SceneBrickVisibility::Hidden: SetLayers(RenderConstants::INVISIBLE_LAYER(), RenderConstants::INVISIBLE_LAYER()); break;
    }
}

void SceneBrick::SetLayers(RenderingLayer& opaque, RenderingLayer& transparent)
{
    const int opaqueSlot = opaque.GetMask(), transparentSlot = transparent.GetMask();
    for (Engine::Renderer* r : Renderers)
        if (r != nullptr)
            r->gameObject()->layer = opaqueSlot;
    // Runs second on purpose of order: a renderer found in both lists ends on the transparent
    // layer.
    for (Engine::Renderer* r : TransparentRenderers)
        if (r != nullptr)
            r->gameObject()->layer = transparentSlot;
}

// Gives the mark in thousandths as whole-number text for a material name: 0.5 becomes "500". The
// caller's rounding mode is put back, since changing it for good would affect other arithmetic on
// this thread.
std::string SceneBrick::MarkSuffix(float mark)
{
    // Halves go to the even neighbour (187.5 → 188, 62.5 → 62).
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // Adding zero turns -0 into 0.
    const double scaled = std::nearbyint(static_cast<double>(mark) * 1000.0) + 0.0;
    std::fesetround(previous);
    // Written from the double itself: a mark past the range of an integer (or not a number)
    // cannot be converted to one.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", scaled);
    return text;
}

// Lets an action change each renderer's materials while keeping what is needed to undo it. For a
// renderer wearing M, a first swap to A records M and lists A as a copy. A second swap to B keeps
// the record of M, lists B and releases A. RestoreMaterials then puts M back and releases B.
void SceneBrick::BackupMaterials(const std::function<void(Engine::Renderer&)>& renderAction)
{
    auto isCopy = [this](const std::shared_ptr<Engine::Material>& m)
    { return m && std::find(_swapCopies.begin(), _swapCopies.end(), m) != _swapCopies.end(); };
    for (Engine::Renderer* renderer : Renderers)
    {
        if (renderer == nullptr)
            continue;
        // Recorded only on the first swap. Recording again during an active swap would store a
        // temporary copy as the material to go back to.
        if (_materialBuffer.count(renderer) == 0)
        {
            _materialBuffer[renderer] = renderer->sharedMaterial();
            _slotBuffer[renderer] = renderer->sharedMaterials();
        }
        const std::shared_ptr<Engine::Material> original = _materialBuffer[renderer];
        // Held by value because the action is about to change the slots, and both comparisons
        // below need the state from before it.
        const std::vector<std::shared_ptr<Engine::Material>> before = renderer->sharedMaterials();
        if (renderAction)
            renderAction(*renderer);
        const auto& after = renderer->sharedMaterials();
        // What the action put on the renderer is this brick's own temporary.
        for (const auto& m : after)
            if (m && m != original && !isCopy(m) &&
                std::find(before.begin(), before.end(), m) == before.end())
                _swapCopies.push_back(m);
        // The temporaries of an active swap that the new one replaced are destroyed instead of
        // being left behind; the materials next to them in other slots are not this brick's.
        for (const auto& m : before)
        {
            if (!isCopy(m) || std::find(after.begin(), after.end(), m) != after.end())
                continue;
            DestroyMaterial(m);
            // Taking the copy off the list also prevents a double release: if three slots wore it,
            // the second and third no longer count as a copy and are skipped.
            _swapCopies.erase(std::find(_swapCopies.begin(), _swapCopies.end(), m));
        }
    }
}

void SceneBrick::RestoreMaterials()
{
    if (_materialBuffer.empty())
        return;
    for (Engine::Renderer* renderer : Renderers)
    {
        auto it = _materialBuffer.find(renderer);
        if (renderer == nullptr || it == _materialBuffer.end())
            continue;
        const size_t slots = std::max<size_t>(1, renderer->sharedMaterials().size());
        // Each slot gets back what it wore; a slot the renderer did not have then takes the first.
        std::vector<std::shared_ptr<Engine::Material>> restored(slots, it->second);
        if (auto recorded = _slotBuffer.find(renderer); recorded != _slotBuffer.end())
            for (size_t i = 0; i < slots && i < recorded->second.size(); ++i)
                if (recorded->second[i])
                    restored[i] = recorded->second[i];
        renderer->SetSharedMaterials(std::move(restored));
    }
    // Every temporary goes, also one a later swap left on a slot after the first.
    for (const auto& copy : _swapCopies)
        DestroyMaterial(copy);
    _swapCopies.clear();
    _materialBuffer.clear();
    _slotBuffer.clear();
}

namespace
{
// One material swap: each renderer gets a copy of its current material named after it plus
// `suffix`, with the source's keywords (and `keyword` enabled again after the copy).
using MakeCopy = std::function<std::shared_ptr<Engine::Material>(const Engine::Material&, const std::string&)>;
// Builds the action that BackupMaterials runs per renderer. The copy is made from whatever the
// renderer wears now, so during an active swap its source is that swap's copy. A renderer without
// a material is left alone.
std::function<void(Engine::Renderer&)> SwapAction(std::string suffix, MakeCopy make, std::string keyword, bool everySlot)
{
    return [suffix = std::move(suffix), make = std::move(make), keyword = std::move(keyword), everySlot](Engine::Renderer& r)
    {
        auto current = r.sharedMaterial();
        if (!current)
            return;
        auto made = make(*current, MaterialExtensions::CleanName(*current) + suffix);
        MaterialExtensions::CopyKeywords(*made, *current);
        // Enabled after the keywords are copied, so the source's set cannot undo it.
        if (!keyword.empty())
            made->EnableKeyword(keyword);
        if (everySlot)
            r.SetSharedMaterials(std::vector<std::shared_ptr<Engine::Material>>(std::max<size_t>(1, r.sharedMaterials().size()), made));
        else
            r.SetSharedMaterial(made);
    };
}
}  // namespace

// The selection, mark, emission and grayscale toggles share one backup. Switching one on replaces
// an active other, and switching any of them off returns to the recorded materials, whichever swap
// was active.
void SceneBrick::ToggleSelectionStencil(bool on)
{
    if (!on)
        return RestoreMaterials();
    BackupMaterials(SwapAction(Constants::MP_STENCIL, &MaterialFactory::ConstructSelectionStencilMaterial, "", false));
}

void SceneBrick::ToggleSelectionMark(bool on, float mark)
{
    _currentMark = mark;
    if (!on)
        return RestoreMaterials();
    const float current = _currentMark;
    // The mark is part of the name, so copies for different marks have different names. It fills
    // every slot, where the other swaps set a single material.
    BackupMaterials(SwapAction(std::string(Constants::MP_MARK) + MarkSuffix(current),
                               [current](const Engine::Material& m, const std::string& name)
                               { return MaterialFactory::ConstructSelectionMarkMaterial(m, name, current); },
                               "", true));
}

void SceneBrick::ToggleEmission(bool on)
{
    if (!on)
        return RestoreMaterials();
    BackupMaterials(SwapAction(Constants::MP_GLOW, &MaterialFactory::ConstructEmissiveMaterial, "_APPLY_EMISSIVE", false));
}

void SceneBrick::ToggleGrayscale(bool on)
{
    if (!on)
        return RestoreMaterials();
    BackupMaterials(SwapAction(Constants::MP_GRAYSCALE, &MaterialFactory::ConstructGrayscaleMaterial, "_APPLY_GRAYSCALE", false));
}

void SceneBrick::ToggleDefaultGeometries(bool on)
{
    for (ScenePart* part : Parts)
        part->ToggleDefaultOrStandardGeometry(on);
}

// The bounds are shifted by the same offset instead of being measured again. Going from x 1 to x 4
// moves their centre by 3. The offset must be taken before the position changes, or it would be
// zero.
void SceneBrick::TranslateTo(Engine::Vector3 newPosition)
{
    const Engine::Vector3 offset = newPosition - transform()->position();
    transform()->SetPosition(newPosition);
    _brickBounds.center = _brickBounds.center + offset;
}

// False means the renderers gave no bounds; the stored box is then a default one and not the
// previous value.
bool SceneBrick::CalculateBounds(bool includeSkin)
{
    auto bounds = BoundsUtils::CalculateBounds(Renderers, includeSkin);
    _brickBounds = bounds.value_or(Engine::Bounds());
    return bounds.has_value();
}

void SceneBrick::CalculateVerticesBounds()
{
    _brickBounds = BoundsUtils::CalculateVerticesBounds(Renderers);
}

namespace
{
// Groups items by tag in the order the tags first appear. The entry keeps the last item seen: tags
// a, b, a give a with the third item and count 2, then b with the second and count 1. The index
// stores positions because the vector may move its entries as it grows.
template <class T, class TagOf>
SceneBrick::UniqueCounts<T> Count(const std::vector<T>& items, TagOf tagOf)
{
    SceneBrick::UniqueCounts<T> counts;
    std::map<std::string, size_t> index;
    for (const T& item : items)
    {
        const std::string tag = tagOf(item);
        auto it = index.find(tag);
        if (it == index.end())
        {
            index[tag] = counts.size();
            counts.push_back({tag, {item, 1}});
        }
        else
        {
            auto& entry = counts[it->second].second;
            entry = {item, entry.second + 1};
        }
    }
    return counts;
}
}  // namespace

SceneBrick::UniqueCounts<SceneBrick*> SceneBrick::CountUniqueBricks(const std::vector<SceneBrick*>& bricks)
{
    // Null entries and entries without a brick share the empty tag, so they are counted together
    // as one group.
    return Count(bricks, [](SceneBrick* b) { return b && b->Brick ? BrickExtensions::UniqueEOPTag(*b->Brick) : std::string(); });
}

SceneBrick::UniqueCounts<BrickInfo> SceneBrick::CountUniqueBricks(const std::vector<BrickInfo>& bricks)
{
    return Count(bricks, [](const BrickInfo& b) { return b.brick ? BrickExtensions::UniqueEOPTag(*b.brick) : std::string(); });
}

// Reads only vertices that a MeshVertices component has already collected; it never collects them
// itself. GetBounds passes over a renderer without them.
const std::vector<Engine::Vector3>* SceneBrick::GetVertices(Engine::Renderer& r)
{
    auto* cached = r.gameObject()->GetComponent<MeshVertices>();
    return cached && cached->hasVertices ? &cached->vertices : nullptr;
}

Engine::Vector3 SceneBrick::TransformVertex(Engine::Vector3 localPos, const Engine::Transform& localSpace,
                                            const Engine::Transform* targetSpace, const Engine::Camera* targetCamera)
{
    const Engine::Vector3 world = localSpace.TransformPoint(localPos);
    // A target space wins over a camera when both are given; with neither, the point stays in
    // world space.
    if (targetSpace != nullptr)
        return targetSpace->InverseTransformPoint(world);
    if (targetCamera != nullptr)
        return targetCamera->WorldToViewportPoint(world);
    return world;
}

Engine::Bounds SceneBrick::GetBounds(const std::vector<SceneBrick*>& brickList, const Engine::Transform* targetSpace,
                                     const Engine::Camera* targetCamera)
{
    std::optional<Engine::Bounds> result;
    for (SceneBrick* brick : brickList)
    {
        if (brick == nullptr)
            continue;
        for (Engine::Renderer* r : brick->Renderers)
        {
            if (r == nullptr || !r->gameObject()->activeInHierarchy())
                continue;
            const auto* vertices = GetVertices(*r);
            if (vertices == nullptr)
                continue;
            for (const auto& v : *vertices)
            {
                const Engine::Vector3 p = TransformVertex(v, *r->transform(), targetSpace, targetCamera);
                // The box starts at the first point with no size. Starting from a default box
                // would also enclose that box's own centre, even when every vertex lies far from
                // it.
                if (!result)
                    result = Engine::Bounds(p, Engine::Vector3());
                else
                    result->Encapsulate(p);
            }
        }
    }
    return result.value_or(Engine::Bounds());
}

// ---- SceneBrickFactory ----

SceneBrick* SceneBrickFactory::CreateBrick(std::shared_ptr<BrickDraft> draft, QUIBLib::Brick* brick, Engine::Transform* parent,
                                           const std::string& name, QUIBLib::Bag* bag, bool useFirstPart,
                                           bool useDefaultGeometry, bool buildCollisionVolumes)
{
    auto* object = Engine::GameObject::Create(name);
    auto* sceneBrick = object->AddComponent<SceneBrick>();
    sceneBrick->Bag = bag;
    if (parent != nullptr)
        object->transform()->SetParent(parent, true);
    if (sceneBrick->Setup(std::move(draft), brick, useFirstPart, useDefaultGeometry, buildCollisionVolumes))
        return sceneBrick;
    // The parts built before the failing one hold material references: give them back and leave
    // nothing half-built in the scene.
    ReleaseMaterialReferences(*object);
    Engine::DestroyImmediate(object);
    return nullptr;
}

void SceneBrickFactory::ReleaseMaterialReferences(Engine::GameObject& object)
{
    // A renderer under an active swap wears an uncounted copy: the material the factory counted
    // is put back (and the copies destroyed) first, so its reference is the one given back.
    for (SceneBrick* brick : object.GetComponentsInChildren<SceneBrick>(true))
        brick->RestoreMaterials();
    // Inactive objects are included because hidden default and variant geometries took references
    // of their own. Each renderer gives back one, counted under the clean name of its shared
    // material.
    for (Engine::Renderer* renderer : object.GetComponentsInChildren<Engine::Renderer>(true))
    {
        // A sticker's die cut wears the material of the brick's first renderer, which took the
        // reference: the die cut holds none of its own to give back.
        if (renderer->gameObject()->GetComponent<StickerDieCut>() != nullptr)
            continue;
        if (auto material = renderer->sharedMaterial())
            Assets::MaterialReferenceCounter::Decrement(MaterialExtensions::CleanName(*material));
    }
    // Comes last, when the counts already reflect every reference given back above.
    Assets::AssetCache::PruneMaterialsCache();
}

}  // namespace VEXO::ModelSDK::Model
