/*
 * Explodes and restores scene parts by parenting them under per-explode root transforms, posing
 * those roots, and giving the parts back to their own parents. The constructor maps parts and
 * builds the arrows once; later, applies and reverts go through ForCurrentExplodes, which needs a
 * list set by SetExplosions or SetTemporaryExplosions. Original parents are held only for the span
 * of one move and return, while active variants last until UndoVariants. The marks record which
 * explodes a primary apply turned on, and non-primary applies follow them.
 */
#include "engine/scene/GameObject.h"

#include "platform/directing/Enhancers/ExplosionsManager.h"

#include <functional>
#include <span>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "instructions/Flow/GraphQueries.h"
#include "instructions/Queries/BrickQueries.h"
#include "modelsdk/Rendering/Constants.h"
#include "platform/loading/DataModels/Timeline/Fitting.h"

namespace ZORVPlatform::StepEnhancers
{

namespace QL = VEXO::QUIBLib;
using VEXO::ModelSDK::Model::ScenePart;

namespace
{
Engine::Vector3 Position(const QL::Position3D& position)
{
    return Directing::Timeline::Fitting::ToEngine(position);
}

// The engine rotation of a model rotation; an all-zero rotation (unset) is none.
Engine::Quaternion Rotation(const QL::Rotation3D& rotation)
{
    const Engine::Quaternion q = QL::QUIBExtensions::ToPluvoQuaternion(rotation.PluvoValue());
    // The squared length is tested, so quaternions shorter than 1e-6 count as unset; normalising
    // one of zero length would divide by zero. Others need not be unit length: (0, 0, 0, 2) comes
    // out as (0, 0, 0, 1).
    if (Engine::Quaternion::Dot(q, q) < 1e-12f)
        return Engine::Quaternion::identity;
    return q.normalized();
}

// Scale is fixed at one, so the matrix and its inverse are pure rotation and translation, and the
// rotation taken from a product of them is exact up to rounding.
Engine::Matrix4x4 Trs(const QL::Transformation& t)
{
    return Engine::Matrix4x4::TRS(Position(t.Position), Rotation(t.Rotation), Engine::Vector3::one);
}

// The pose is local, so for a nested explode it is relative to the root of its parent explode.
void SetRigPose(Engine::Transform& root, const QL::Explode& explosion)
{
    root.SetLocalPosition(Position(explosion.RigTransformation.Position));
    root.SetLocalRotation(Rotation(explosion.RigTransformation.Rotation));
}

void SetExplodedPose(Engine::Transform& root, const QL::Explode& explosion)
{
    root.SetLocalRotation(Rotation(explosion.ExplodedTransformation.Rotation));
    root.SetLocalPosition(Position(explosion.ExplodedTransformation.Position));
}

// The root bone and its descendants (inactive ones included), depth first, the root bone first.
std::vector<Engine::Transform*> BoneTransforms(Engine::Transform& rootBone)
{
    std::vector<Engine::Transform*> list;
    // A std::function held by reference lets the lambda call itself. The order it produces
    // matters: SetBonesDeformation pairs entry i with the model's bone i.
    std::function<void(Engine::Transform&)> visit = [&](Engine::Transform& t)
    {
        list.push_back(&t);
        for (int i = 0; i < t.childCount(); ++i)
            visit(*t.GetChild(i));
    };
    visit(rootBone);
    return list;
}

// Poses the transforms of one part in the frame of its explosion root, pairing them with the model
// bones by index and stopping at the shorter list. A deformed pose is already in the root's frame;
// a resting one is brought there by the unexploded matrix. With that matrix moving by (0, -2, 0),
// a bone at (1, 2, 0) lands at (1, 0, 0) in the root's frame, and under an unrotated root at (5,
// 0, 0) it ends at (6, 0, 0) in the world.
void SetBonesDeformation(const Engine::Matrix4x4& unexploded, Engine::Transform& root,
                         Engine::Transform& rootBone, std::span<QL::Bone* const> partBones,
                         const QL::IdentityMap<QL::Bone, QL::Transformation>* deformedBones)
{
    const std::vector<Engine::Transform*> transforms = BoneTransforms(rootBone);
    const Engine::Quaternion unexplodedRotation = unexploded.rotation();
    for (std::size_t i = 0; i < partBones.size() && i < transforms.size(); ++i)
    {
        // A null bone is passed over but still uses up its index, so the pairs after it stay
        // aligned.
        const QL::Bone* bone = partBones[i];
        if (!bone)
            continue;
        Engine::Quaternion r;
        Engine::Vector3 p;
        // A null map, as the revert passes, sends every bone to the resting branch; so does a bone
        // the map does not hold.
        if (const QL::Transformation* deformed = deformedBones ? deformedBones->Find(bone) : nullptr)
        {
            r = root.rotation() * Rotation(deformed->Rotation);
            p = Position(deformed->Position);
        }
        else
        {
            r = root.rotation() * (unexplodedRotation * Rotation(bone->Transformation.Rotation));
            p = unexploded.MultiplyPoint(Position(bone->Transformation.Position));
        }
        // World poses are written parent before child, as the depth-first list guarantees. In the
        // reverse order, moving a parent would carry its already placed children away.
        transforms[i]->SetRotation(r);
        transforms[i]->SetPosition(root.TransformPoint(p));
    }
}

// Null both when there is no deformation and when it is of another kind; callers then leave the
// bones alone and the part moves rigidly with its root.
const QL::SkeletalDeformation* Skeletal(const QL::ExplodedPart& exploded)
{
    return dynamic_cast<const QL::SkeletalDeformation*>(exploded.PartDeformation);
}
}  // namespace

// Fills the part map before building arrows, because arrow building looks up its parts there. Null
// scene parts and those without a model part are ignored.
ExplosionsManager::ExplosionsManager(Engine::Transform* root, const std::set<ScenePart*>& parts,
                                     const ExplosionRoots& roots, const std::vector<QL::Explode*>& arrowExplodes)
    : _explosionRoots(roots), _arrowController(std::make_unique<ArrowController>(root))
{
    try
    {
        for (ScenePart* part : parts)
        {
            if (!part || !part->PartRef)
                continue;
            // emplace never overwrites, so a false result means the model part is already taken by
            // another scene part.
            if (!_parts.emplace(part->PartRef, Engine::Ref<ScenePart>(part)).second)
                throw std::invalid_argument("Two scene parts show the same part");
        }
        CreateAllArrows(arrowExplodes, true);
    }
    catch (...)
    {
        // The manager is not made: what the arrows' construction changed goes back (the parts are
        // already under their own parents again), and the arrows built so far go with their
        // container.
        UndoVariants();
        if (Engine::GameObject* container = _arrowController->Container())
            Engine::DestroyImmediate(container);
        throw;
    }
}

ExplosionsManager::~ExplosionsManager() = default;

ScenePart* ExplosionsManager::LivePart(const QL::Part* part) const
{
    auto found = _parts.find(part);
    return found == _parts.end() ? nullptr : found->second.Get();
}

// Throws instead of returning null, so callers can dereference the result. They call Rooted first,
// which turns a missing root into a warning and a skip.
Engine::Transform* ExplosionsManager::RootOf(const QL::Explode* explosion) const
{
    auto found = _explosionRoots.find(explosion);
    Engine::GameObject* object = found == _explosionRoots.end() ? nullptr : found->second.Get();
    if (!object)
        throw std::runtime_error("No explosion root for the explode \"" + (explosion ? explosion->Name.value_or("") : "") + "\"");
    return object->transform();
}

// The placeholder 0 is replaced on the first call, and later calls return the same id. IdOf uses 0
// for an explode without arrows, so this is called only where there are arrows to file.
int ExplosionsManager::IdFor(const QL::Explode* explosion)
{
    auto [it, added] = _ids.emplace(explosion, 0);
    if (added)
        it->second = NextLineId();
    return it->second;
}

int ExplosionsManager::IdOf(const QL::Explode* explosion) const
{
    auto found = _ids.find(explosion);
    return found == _ids.end() ? 0 : found->second;
}

// An explode with no entry counts as unmarked, the same as one a primary revert has set to false.
bool ExplosionsManager::IsMarked(const QL::Explode* explode) const
{
    auto found = _shouldHaveExplosionsMap.find(explode);
    return found != _shouldHaveExplosionsMap.end() && found->second;
}

bool ExplosionsManager::VariantsApplied(const QL::Explode* explode) const
{
    auto found = _variantsApplied.find(explode);
    return found != _variantsApplied.end() && found->second;
}

// Mask values other than the two arrow cases select every explode.
bool ExplosionsManager::Selected(const QL::Explode* explosion, ExplosionMask mask)
{
    switch (mask)
    {
    case ExplosionMask::Arrows: return QL::Extensions::ExplodeExtension::HasArrows(explosion);
    case ExplosionMask::NoArrows: return !QL::Extensions::ExplodeExtension::HasArrows(explosion);
    default: return true;
    }
}

// Looks for the skeleton under its standard name, then under "Bones", and takes the first child as
// root bone. Null when the part has no current geometry, no skeleton, or an empty one.
Engine::Transform* ExplosionsManager::RootBone(ScenePart& part)
{
    if (!part.CurrentGeometry)
        return nullptr;
    Engine::Transform* geometry = part.CurrentGeometry->transform();
    Engine::Transform* skeleton = geometry->Find(VEXO::ModelSDK::Constants::SKELETON_NAME);
    if (!skeleton)
        skeleton = geometry->Find("Bones");
    if (!skeleton || skeleton->childCount() == 0)
        return nullptr;
    return skeleton->GetChild(0);
}

bool ExplosionsManager::Rooted(const QL::Explode* explosion)
{
    // HasExplode goes first so that at() cannot throw; the handle is then checked because the root
    // object may have been destroyed.
    if (HasExplode(explosion) && _explosionRoots.at(explosion).Get())
        return true;
    // insert reports true only the first time, which limits the warning to one per explode. A null
    // explode is refused silently.
    if (explosion && _warned.insert(explosion).second)
        Engine::Debug::LogWarning("No explosion root for the explode \"" + explosion->Name.value_or("") +
                                  "\": it is not exploded and has no arrows");
    return false;
}

bool ExplosionsManager::HasExplode(const QL::Explode* explode) const
{
    return explode && _explosionRoots.count(explode) > 0;
}

// ---- moving parts under the roots ---------------------------------------------------------------

void ExplosionsManager::MoveToExplosionRoot(QL::Explode* explosion, bool applyVariants)
{
    // Parents the explode's parts under its root, then does the same for its nested explodes.
    // Callers pair it with RemoveFromExplosionRoot and then clear _originalPartsParents.
    if (!Rooted(explosion))
        return;
    Engine::Transform* root = RootOf(explosion);
    bool applied = false;
    for (QL::ExplodedPart* exploded : explosion->ExplodedParts)
    {
        if (!exploded)
            continue;
        ScenePart* part = LivePart(exploded->Part);
        if (part == nullptr)
            continue;
        // The variant is switched on before the part is moved, and the part is noted so that
        // UndoVariants can find it later.
        if (applyVariants && QL::ExplodedPartExtension::GetVariant(*exploded))
        {
            part->UseVariantGeometry(explosion);
            applied = true;
            _activeVariants[explosion].insert(exploded->Part);
        }
        // emplace keeps the first parent recorded. If a part under "Body" is listed by an explode
        // and again by a nested one, the second visit sees an explosion root as its parent, but
        // "Body" stays on record.
        _originalPartsParents.emplace(exploded->Part, part->transform()->parent());
        // Passing true keeps the world pose, so changing the parent does not itself move the part.
        part->transform()->SetParent(root, true);
    }
    // Covers this explode's own parts only; nested ones get their own entry from the recursion. A
    // move without variants leaves the earlier value in place.
    if (applyVariants)
        _variantsApplied[explosion] = applied;
    // Nested explodes come last, so a part listed at both levels ends up under the nested root.
    for (QL::Explode* nested : explosion->Explosions)
    {
        if (nested)
            MoveToExplosionRoot(nested, applyVariants);
    }
}

void ExplosionsManager::RemoveFromExplosionRoot(QL::Explode* explosion)
{
    // Entries are read but not erased, so a part listed at two levels is simply returned twice.
    // Parts that were never moved, or no longer exist, have nothing to return and are passed over.
    if (!Rooted(explosion))
        return;
    for (QL::ExplodedPart* exploded : explosion->ExplodedParts)
    {
        if (!exploded)
            continue;
        ScenePart* part = LivePart(exploded->Part);
        auto parent = _originalPartsParents.find(exploded->Part);
        if (part == nullptr || parent == _originalPartsParents.end())
            continue;
        // The world pose is kept here as well, which is what leaves a part standing in its
        // exploded place once it is back under its own parent.
        part->transform()->SetParent(parent->second, true);
    }
    for (QL::Explode* nested : explosion->Explosions)
    {
        if (nested)
            RemoveFromExplosionRoot(nested);
    }
}

// ---- arrows -------------------------------------------------------------------------------------

void ExplosionsManager::CreateAllArrows(std::span<QL::Explode* const> explosions, bool isFirstLevel)
{
    // The arrow and part are borrowed from the model. The anchors are temporary objects, and their
    // pointers are set to null once destroyed so that restore does not destroy them again.
    struct Remembered
    {
        const QL::Arrow* arrow;
        Engine::GameObject* headAnchor;
        Engine::GameObject* tailAnchor;
        QL::Part* part;
    };
    for (QL::Explode* explode : explosions)
    {
        if (!explode)
            continue;
        if (!Rooted(explode))
            continue;
        // Only the top level moves parts, since that move already reaches down through all nested
        // explodes.
        if (isFirstLevel)
            MoveToExplosionRoot(explode, true);
        // The bone's own offset is taken out where this explode's parts show their variant.
        const bool variantsApplied = VariantsApplied(explode);
        std::vector<Remembered> remembered;
        // At the end, and as well when an arrow cannot be built (here or in a nested explode, which
        // ends the construction): the anchors made for this explode go, its root goes back to the
        // rig pose and, at the first level, its parts back under their own parents.
        auto restore = [&]
        {
            for (Remembered& r : remembered)
            {
                if (r.headAnchor)
                    Engine::DestroyImmediate(r.headAnchor);
                if (r.tailAnchor)
                    Engine::DestroyImmediate(r.tailAnchor);
                r.headAnchor = r.tailAnchor = nullptr;
            }
            SetRigPose(*RootOf(explode), *explode);
            if (isFirstLevel)
            {
                RemoveFromExplosionRoot(explode);
                _originalPartsParents.clear();
            }
        };
        try
        {
            // First pass, with the root still in its rig pose. The tail anchor hangs under the
            // bone and will travel with it, while the head anchor has no parent and stays. If the
            // exploded pose shifts the bone from x = 0 to x = 10, the arrow's head is at 0 and its
            // tail at 10, so it points back to where the part belongs.
            for (QL::ExplodedPart* exploded : explode->ExplodedParts)
            {
                if (!exploded)
                    continue;
                for (const QL::Arrow* arrow : exploded->Arrows)
                {
                    if (!arrow)
                        continue;
                    ScenePart* part = LivePart(exploded->Part);
                    if (part == nullptr)
                        throw std::runtime_error("An arrow's exploded part has no scene part");
                    Engine::Transform* bone = nullptr;
                    if (part->CurrentGeometry)
                    {
                        auto b = part->CurrentGeometry->Bones.find(arrow->Bone);
                        if (b != part->CurrentGeometry->Bones.end())
                            bone = b->second;
                    }
                    // A missing part or bone ends the whole construction, unlike null entries,
                    // which are skipped.
                    if (!bone)
                        throw std::runtime_error("An arrow's bone has no transform in its part's geometry");
                    auto* headAnchor = Engine::GameObject::Create("HeadAnchor");
                    auto* tailAnchor = Engine::GameObject::Create("TailAnchor");
                    auto* headHandle = Engine::GameObject::Create("HeadHandle");
                    auto* tailHandle = Engine::GameObject::Create("TailHandle");
                    tailAnchor->transform()->SetParent(bone, false);
                    // With the bone at local (0, 3, 0) and the arrow's position at (1, 0, 0), the
                    // anchor ends at (1, -3, 0) when variants show and at (1, 0, 0) when they do
                    // not.
                    if (variantsApplied)
                        tailAnchor->transform()->SetLocalPosition(tailAnchor->transform()->localPosition() -
                                                                  bone->localPosition());
                    tailAnchor->transform()->SetLocalPosition(tailAnchor->transform()->localPosition() +
                                                              Position(arrow->Position));
                    tailHandle->transform()->SetParent(tailAnchor->transform(), false);
                    tailHandle->transform()->SetLocalPosition(Position(arrow->Tail.Tangent));
                    // The head anchor takes the tail's world pose now, before the root moves, and
                    // so keeps the unexploded spot.
                    headAnchor->transform()->SetPositionAndRotation(tailAnchor->transform()->position(),
                                                                    tailAnchor->transform()->rotation());
                    // Each handle is the only child of its anchor; the second pass fetches it as
                    // child 0.
                    headHandle->transform()->SetParent(headAnchor->transform(), false);
                    headHandle->transform()->SetLocalPosition(Position(arrow->Head.Tangent));
                    remembered.push_back({arrow, headAnchor, tailAnchor, exploded->Part});
                }
            }
            Engine::Transform* root = RootOf(explode);
            // From here on the tail anchors stand in their exploded places, so the second pass
            // must follow this line.
            SetExplodedPose(*root, *explode);
            // An explode without arrows draws no id, and IdOf keeps answering 0 for it.
            const int id = remembered.empty() ? 0 : IdFor(explode);
            for (Remembered& r : remembered)
            {
                using Tip = QL::Arrow::TipStyle;
                // All four world positions have to be read before the anchors are destroyed below.
                auto data = std::make_shared<ArrowData>(
                    r.headAnchor->transform()->position(), r.tailAnchor->transform()->position(),
                    r.headAnchor->transform()->GetChild(0)->position(),
                    r.tailAnchor->transform()->GetChild(0)->position(), r.arrow->Head.Offset,
                    r.arrow->Tail.Offset, r.arrow->Head.Tip == Tip::Pointed,
                    r.arrow->Tail.Tip == Tip::Pointed, static_cast<ArrowColor>(r.arrow->ColorId()), r.part,
                    true);
                _arrowController->AddLine(id, std::move(data), nullptr);
                Engine::DestroyImmediate(r.headAnchor);
                Engine::DestroyImmediate(r.tailAnchor);
                r.headAnchor = r.tailAnchor = nullptr;
            }
            // Runs while this root is still exploded, so nested arrows start from where the parent
            // explode has carried their parts. restore puts the rig pose back only afterwards.
            CreateAllArrows(explode->Explosions, false);
        }
        catch (...)
        {
            restore();
            throw;
        }
        restore();
    }
}

// ---- apply and revert ---------------------------------------------------------------------------

void ExplosionsManager::ForCurrentExplodes(ExplosionMask mask, bool applyVariants,
                                           const std::function<void(QL::Explode*)>& change)
{
    // A copy: a change may replace the current list.
    const std::vector<QL::Explode*> explodes(_currentExplosions->begin(), _currentExplosions->end());
    // Every explode is moved, including those the mask leaves out, and all parts are in place
    // before the first root is posed. The list is dereferenced above without a check, so callers
    // must return early when there is none.
    for (QL::Explode* explode : explodes)
        if (explode)
            MoveToExplosionRoot(explode, applyVariants);
    // The mask decides for top-level explodes only; nested ones follow their parent whatever
    // arrows they have.
    for (QL::Explode* explode : explodes)
        if (explode && Selected(explode, mask))
            change(explode);
    for (QL::Explode* explode : explodes)
        if (explode)
            RemoveFromExplosionRoot(explode);
}

void ExplosionsManager::ApplyExplosions(ExplosionMask mask, bool isPrimary)
{
    if (!_currentExplosions)
        return;
    ForCurrentExplodes(mask, true,
                       [&](QL::Explode* explode) { ApplyExplosion(explode, Engine::Matrix4x4::identity, isPrimary); });
    // An entry left behind would win over emplace in the next move and send the part back to an
    // outdated parent.
    _originalPartsParents.clear();
}

// A primary call marks each explode it reaches. A non-primary one stops at an unmarked explode,
// and so does not reach the explodes nested in it either.
void ExplosionsManager::ApplyExplosion(QL::Explode* explosion, const Engine::Matrix4x4& rigTransform, bool isPrimary)
{
    if (!Rooted(explosion))
        return;
    if (isPrimary)
        _shouldHaveExplosionsMap[explosion] = true;
    else if (!IsMarked(explosion))
        return;
    Engine::Transform* root = RootOf(explosion);
    // The inverse rig poses of the explode and its ancestors, as the revert takes them, so a
    // nested explode's bones are placed in the same frame both ways.
    const Engine::Matrix4x4 unexploded = Trs(explosion->RigTransformation).inverse() * rigTransform;
    for (QL::ExplodedPart* exploded : explosion->ExplodedParts)
    {
        const QL::SkeletalDeformation* deformation = exploded ? Skeletal(*exploded) : nullptr;
        ScenePart* part = deformation ? LivePart(exploded->Part) : nullptr;
        if (part == nullptr)
            continue;
        if (Engine::Transform* rootBone = RootBone(*part))
            SetBonesDeformation(unexploded, *root, *rootBone, exploded->Part->Bones(), &deformation->DeformedBones);
    }
    // The parts hang under the root at this point, so posing it carries them and their bones
    // along.
    SetExplodedPose(*root, *explosion);
    _arrowController->Show(IdOf(explosion));
    // Nested roots have already moved with this one; the matrix passed down gathers the inverse
    // rig poses on the way.
    for (QL::Explode* nested : explosion->Explosions)
        if (nested)
            ApplyExplosion(nested, unexploded, isPrimary);
}

// With no current list there are no roots to put back, but variants may still be showing from
// arrow construction, so those are undone all the same.
void ExplosionsManager::RevertExplosions(ExplosionMask mask, bool isPrimary)
{
    if (!_currentExplosions)
    {
        UndoVariants();
        return;
    }
    ForCurrentExplodes(mask, false,
                       [&](QL::Explode* explode) { RevertExplosion(explode, Engine::Matrix4x4::identity, isPrimary); });
    // Variants stay on until the roots and bones have been put back, so RevertExplosion works on
    // the same geometry the apply posed.
    UndoVariants();
    _originalPartsParents.clear();
    // All arrows are hidden, even when the mask reverted only some of the explodes.
    _arrowController->HideAll();
}

void ExplosionsManager::RevertExplosion(QL::Explode* explosion, const Engine::Matrix4x4& rigTransform, bool isPrimary)
{
    if (!Rooted(explosion))
        return;
    // A non-primary revert leaves the mark standing, which is what lets a later non-primary apply
    // bring the explode back.
    if (isPrimary)
        _shouldHaveExplosionsMap[explosion] = false;
    Engine::Transform* root = RootOf(explosion);
    SetRigPose(*root, *explosion);
    // With rig positions (0, 1, 0) for the top explode and (0, 2, 0) for a nested one, the matrix
    // moves by (0, -1, 0) and then (0, -3, 0). A bone at height 5 gets height 2 in the nested
    // frame, and the nested root at height 3 brings it back to 5.
    const Engine::Matrix4x4 unexploded = Trs(explosion->RigTransformation).inverse() * rigTransform;
    for (QL::ExplodedPart* exploded : explosion->ExplodedParts)
    {
        const QL::SkeletalDeformation* deformation = exploded ? Skeletal(*exploded) : nullptr;
        ScenePart* part = deformation ? LivePart(exploded->Part) : nullptr;
        if (part == nullptr)
            continue;
        // The null map puts every bone back in its resting pose.
        if (Engine::Transform* rootBone = RootBone(*part))
            SetBonesDeformation(unexploded, *root, *rootBone, exploded->Part->Bones(), nullptr);
    }
    for (QL::Explode* nested : explosion->Explosions)
        if (nested)
            RevertExplosion(nested, unexploded, isPrimary);
}

void ExplosionsManager::UndoVariants()
{
    // Passing null ends the variant on each noted part; destroyed parts come back as null from
    // LivePart and are skipped.
    for (auto& [explode, parts] : _activeVariants)
        for (const QL::Part* key : parts)
            if (ScenePart* part = LivePart(key))
                part->UseVariantGeometry(nullptr);
    _activeVariants.clear();
}

// ---- views and temporary explosions -------------------------------------------------------------

void ExplosionsManager::SetExplosions(const DataModels::ViewInfo& view)
{
    _shouldArrowsBeVisible = false;
    // Marks are dropped even when the list stays the same, so a non-primary apply does nothing
    // until a primary one has marked explodes again.
    _shouldHaveExplosionsMap.clear();
    // The pointers are compared, not the contents. The revert works on _currentExplosions, so it
    // has to run before the new list is assigned.
    if (view.Explosions != _currentExplosions)
    {
        RevertExplosions(ExplosionMask::All, true);
        _currentExplosions = view.Explosions;
    }
}

void ExplosionsManager::SetTemporaryExplosions(const DataModels::ViewInfo* view, ExplosionMask mask)
{
    SetTemporaryExplosions(view ? view->Explosions : nullptr, mask);
}

void ExplosionsManager::SetTemporaryExplosions(ExplodeList explodes, ExplosionMask mask)
{
    // Non-primary, so the marks survive to be saved just below.
    RevertExplosions(ExplosionMask::All, false);
    // The marks are kept with the list: the temporary apply below marks what it explodes, and the
    // revert must re-apply only what the replaced list had applied.
    _saved.push_back({_currentExplosions, _shouldArrowsBeVisible, _shouldHaveExplosionsMap});
    _shouldArrowsBeVisible = false;
    _currentExplosions = std::move(explodes);
    // A primary apply is needed here because the new explodes may have no marks yet.
    ApplyExplosions(mask, true);
}

void ExplosionsManager::RevertTemporaryExplosions()
{
    if (_saved.empty())
        return;
    // Takes down the temporary list while it is still current; only then is the saved one put in
    // its place.
    RevertExplosions(ExplosionMask::All, false);
    // The newest entry goes first. With list A replaced by B and then by C, the first call brings
    // back B and the second A.
    Saved saved = std::move(_saved.back());
    _saved.pop_back();
    _currentExplosions = std::move(saved.explosions);
    // Only the flag returns here; the controller's Toggle is not called until RefreshArrows or
    // SetArrowsVisibility.
    _shouldArrowsBeVisible = saved.arrowsVisible;
    _shouldHaveExplosionsMap = std::move(saved.marks);
    // The mask can be All because the restored marks already limit which explodes are applied.
    ApplyExplosions(ExplosionMask::All, false);
}

void ExplosionsManager::SetArrowsVisibility(bool areVisible)
{
    _shouldArrowsBeVisible = areVisible;
    _arrowController->Toggle(areVisible);
}

void ExplosionsManager::RefreshArrows()
{
    _arrowController->Toggle(_shouldArrowsBeVisible);
}

std::vector<Directing::Timeline::BaseConfigureRenderer*> ExplosionsManager::GetLines(const QL::Explode* explode) const
{
    const int id = IdOf(explode);
    // Id 0 means the explode never had arrows filed. The caller gets a copy of the list, empty in
    // that case.
    const auto* lines = id != 0 ? _arrowController->GetLines(id) : nullptr;
    return lines ? *lines : std::vector<Directing::Timeline::BaseConfigureRenderer*>{};
}

void ExplosionsManager::Cleanup()
{
    // Roots already destroyed give null and are passed over. Once the map is empty, HasExplode
    // answers false for every explode, and later moves are skipped.
    for (auto& [explode, object] : _explosionRoots)
        if (Engine::GameObject* live = object.Get())
            Engine::Destroy(live);
    _explosionRoots.clear();
    _shouldHaveExplosionsMap.clear();
    _arrowController->Clear();
}

Engine::Vector3 ExplosionsManager::TransformLocalPosition(const QL::Explode* explosion, Engine::Vector3 initialPosition)
{
    // The loop stops at the explode without a parent, so the top level adds nothing. With rig
    // positions (1, 0, 0) at the top, (0, 2, 0) below it and (0, 0, 3) for the explode given, a
    // start of zero yields (0, 2, 3). Rotations are not taken into account.
    for (; explosion && explosion->Parent; explosion = explosion->Parent)
        initialPosition = initialPosition + Position(explosion->RigTransformation.Position);
    return initialPosition;
}

}  // namespace ZORVPlatform::StepEnhancers
