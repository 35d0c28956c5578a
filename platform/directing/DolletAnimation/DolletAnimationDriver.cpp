/*
 * Stands an animated rig in for a figure made of bricks, and puts the scene back afterwards. The
 * factory checks the bricks, places the rig on the hip brick, copies materials from the brick
 * parts to the matching rig meshes while moving those parts to the invisible layer, and hangs
 * accessories on the rig. It then wires an override controller whose state callbacks pick random
 * clips and trigger reactions during idle. The driver is stepped by the player loop to correct
 * bone offsets, and it owns the two scopes that record each change to the scene. Disposing it
 * stops the stepping, unwinds both scopes and only then destroys the rig.
 */
#include "platform/directing/DolletAnimation/DolletAnimationDriver.h"

#include <algorithm>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/io/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/animation/Animator.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/DolletAnimation/DolletAnimationUtility.h"

namespace ZORVPlatform::DolletAnimation
{

using Engine::Transform;
using Engine::Vector3;
using VEXO::ModelSDK::VEXOLogger;

namespace
{
constexpr const char* kCategory = "ZORVPlatform.DolletAnimation";
constexpr const char* kNormalMapKeyword = "_NORMALMAP";
constexpr const char* kNormalMapToggle = "_NormalMapToggle";

// Triggers and states are separate sets of names that are both reduced to hashes. "Wave" serves as
// both, while the break-up trigger "IdleBreakUp" leads to a state spelled "Idle break up". The
// trigger hashes go to SetTrigger; the state hashes are compared with the hash given to the
// callbacks.
const int kWaveTrigger = Engine::Animator::StringToHash("Wave");
const int kIdleBreakUpTrigger = Engine::Animator::StringToHash("IdleBreakUp");
const int kWaveState = Engine::Animator::StringToHash("Wave");
const int kIdleBreakUpState = Engine::Animator::StringToHash("Idle break up");
const int kStartOnAHighState = Engine::Animator::StringToHash("Start On A High");
const int kIdleState = Engine::Animator::StringToHash("Idle");

Transform* ParentOf(const Engine::Renderer* r)
{
    return r->transform()->parent();
}

// A renderer without a parent gives false, so a surface at the top of a hierarchy is not taken for
// a member of a surface group.
bool ParentNamed(const Engine::Renderer* r, const char* name)
{
    Transform* p = ParentOf(r);
    return p != nullptr && p->gameObject()->name == name;
}
}  // namespace

void DolletAnimationComponent::OnCloned(const Engine::CloneMap& map)
{
    // Each pointer is replaced by what the clone map gives for it, so that a cloned rig refers to
    // its own bones and not to those of the template. A Transform field added to the component has
    // to be added to this list too, or it is left out of the remapping.
    for (Transform** t : {&HipOffset, &Head, &HeadAttachments, &Neck, &NeckAttachments, &Torso, &RightHand, &LeftHand,
                          &LeftFootAttachments, &RightFootAttachments, &HeadMesh, &TorsoMesh, &LeftArmMesh,
                          &RightArmMesh, &LeftHandMesh, &RightHandMesh, &HipMesh, &LeftLegMesh, &RightLegMesh})
    {
        *t = map.Map(*t);
    }
    Animator = map.Map(Animator);
}

std::vector<Engine::Renderer*> RendererSet::AllRenderers() const
{
    // The shell is left out when there is none, so callers can use the entries without a null
    // check, as CopySet does. A renderer that falls into more than one group appears more than
    // once.
    std::vector<Engine::Renderer*> all;
    if (Shell != nullptr)
    {
        all.push_back(Shell);
    }
    all.insert(all.end(), ColorChangeSurfaces.begin(), ColorChangeSurfaces.end());
    all.insert(all.end(), DecorationSurfaces.begin(), DecorationSurfaces.end());
    return all;
}

// ---- scopes and offsets ----

void TransformReparentScope::Add(Transform* transform)
{
    // Has to be called before the transform is moved, since it records the parent and local pose
    // as they are now. HadParent is stored apart from the parent itself, so that Dispose can tell
    // a transform that was at the root from one whose parent has been destroyed since. The
    // transform must not be null.
    _reparentEntries.push_back(ReparentEntry{transform, transform->parent(), transform->parent() != nullptr,
                                             transform->localPosition(), transform->localRotation(),
                                             transform->localScale()});
}

void TransformReparentScope::Dispose()
{
    // A transform whose parent was destroyed meanwhile would have gone along had it stayed: it goes
    // once the others, which may hang on it, are back in their places.
    std::vector<Engine::Ref<Transform>> orphans;
    // Entries are undone last first. If one transform was moved twice, from X to A and then from A
    // to B, the second entry puts it back under A and the first then returns it to X; going
    // forwards would leave it under A.
    for (auto it = _reparentEntries.rbegin(); it != _reparentEntries.rend(); ++it)
    {
        Transform* transform = it->Transform.Get();
        if (transform == nullptr)
        {
            continue;
        }
        if (it->HadParent && !it->Parent)
        {
            orphans.push_back(it->Transform);
            continue;
        }
        // The parent is set first because keeping the world pose makes SetParent rewrite the local
        // values. The recorded local pose is written over them afterwards.
        transform->SetParent(it->Parent.Get(), true);
        transform->SetLocalPosition(it->Position);
        transform->SetLocalRotation(it->Rotation);
        transform->SetLocalScale(it->Scale);
    }
    _reparentEntries.clear();
    for (const auto& orphan : orphans)
    {
        if (Transform* transform = orphan.Get())
        {
            Engine::DestroyImmediate(transform->gameObject());
        }
    }
}

void RestoreActionScope::Dispose()
{
    // The actions are moved out before any of them runs, so one that adds to this scope or
    // disposes it again does not disturb the loop. Clearing _seen lets a later use of the scope
    // record the same material anew. Unlike the reparent entries, these run in the order they were
    // added.
    auto run = std::move(actions);
    actions.clear();
    _seen.clear();
    for (auto& action : run)
    {
        action();
    }
}

void TransformationOffsetHandler::Handle()
{
    // A handler can be made for a bone the rig lacks: the factory checks the neck but not
    // HeadAttachments before creating the pair.
    if (_target == nullptr)
    {
        return;
    }
    // The clips pose only some bones, and only their rotations: what the animation did not pose
    // this frame still holds last frame's correction.
    // The values are compared exactly: a clip's small step from one frame to the next is a pose.
    Vector3 position = _target->localPosition();
    Engine::Quaternion rotation = _target->localRotation();
    // If the position is still exactly what was written last time, nothing has posed it since, and
    // the offset must start from the stored pose again. With a pose of 1 and an offset of 0.25,
    // the first call writes 1.25; the second reads 1.25, goes back to 1 and writes 1.25 again
    // instead of 1.5. If a clip has set 1.5 meanwhile, that becomes the new pose and 1.75 is
    // written.
    if (_corrected && position.x == _writtenPosition.x && position.y == _writtenPosition.y &&
        position.z == _writtenPosition.z)
    {
        position = _posedPosition;
    }
    // Rotation is tested apart from position, so a clip that turns the bone without moving it gets
    // a fresh rotation pose while the position goes back to its stored one.
    if (_corrected && rotation.x == _writtenRotation.x && rotation.y == _writtenRotation.y &&
        rotation.z == _writtenRotation.z && rotation.w == _writtenRotation.w)
    {
        rotation = _posedRotation;
    }
    _posedPosition = position;
    _posedRotation = rotation;
    _target->SetLocalPosition(position + _localPositionOffset);
    // The offset is multiplied on the right, so it turns the bone within its already posed frame.
    _target->SetLocalRotation(rotation * _localRotationOffset);
    // As the transform keeps them (a rotation is kept normalised).
    _writtenPosition = _target->localPosition();
    // Read back instead of kept from the calculation: normalising may change the last digits, and
    // the exact comparison on the next call would then take the handler's own result for a new
    // pose.
    _writtenRotation = _target->localRotation();
    _corrected = true;
}

// ---- behaviour ----

void DolletAnimationBehaviour::OnStateEnter(Engine::Animator& animator, int hash)
{
    if (hash == kWaveState)
    {
        SetRandomOverrideAnimation(animator, WaveCollection);
    }
    else if (hash == kIdleBreakUpState)
    {
        SetRandomOverrideAnimation(animator, IdleBreakUpCollection);
    }
    else if (hash == kStartOnAHighState)
    {
        SetRandomOverrideAnimation(animator, StartOnAHighCollection);
    }
    else if (hash == kIdleState)
    {
        // Each entry into idle draws a new delay between 0 and 1 second and clears the flag, which
        // allows one reaction for that visit.
        _timeInNextIdle = Engine::Random::Range(0.0f, 1.0f);
        _hasTriggeredReaction = false;
    }
}

void DolletAnimationBehaviour::OnStateUpdate(Engine::Animator& animator, int hash, float deltaTime)
{
    if (hash != kIdleState)
    {
        return;
    }
    // With a delay of 0.5 and frames of 0.2 seconds the rest goes 0.3, 0.1, -0.1, so the trigger
    // fires on the third update. The timer keeps falling below zero after that, and only the flag
    // stops a second trigger before idle is entered again.
    _timeInNextIdle -= deltaTime;
    if (_timeInNextIdle <= 0.0f && !_hasTriggeredReaction)
    {
        // The queue outlives a single idle visit and is refilled only once it has been used up, so
        // the order of reactions carries on from one visit to the next.
        if (_upcommingTriggers.empty())
        {
            PopulateUpcomingTriggers();
        }
        const int trigger = _upcommingTriggers.front();
        _upcommingTriggers.erase(_upcommingTriggers.begin());
        animator.SetTrigger(trigger);
        _hasTriggeredReaction = true;
    }
}

void DolletAnimationBehaviour::PopulateUpcomingTriggers()
{
    // One filling gives three break-ups and then a wave, so every fourth reaction is a wave. The
    // order is fixed; the variety comes from the clip chosen when the state is entered.
    _upcommingTriggers.insert(_upcommingTriggers.end(), {kIdleBreakUpTrigger, kIdleBreakUpTrigger, kIdleBreakUpTrigger});
    _upcommingTriggers.push_back(kWaveTrigger);
}

void DolletAnimationBehaviour::SetRandomOverrideAnimation(Engine::Animator& animator,
                                                          const std::shared_ptr<AnimationCollection>& collection)
{
    // Expects the animator's current state to be the one being entered, because the clip to
    // replace is looked up through that state's name in the base controller. A state that is
    // unknown there, or has no clip, leaves the overrides as they are.
    if (!OverrideController || OverrideClips.empty())
    {
        return;
    }
    // The clip of the state being entered, as the base controller names it.
    const Engine::AnimatorState* entering =
        OverrideController->runtimeAnimatorController()->FindState(animator.currentStateName());
    if (entering == nullptr || !entering->clip)
    {
        return;
    }
    const auto clip = entering->clip;
    for (auto& pair : OverrideClips)
    {
        // Only the second half of a pair is ever replaced. The first keeps the base clip, so the
        // pair is found again the next time this state is entered, whatever clip it plays by then.
        if (pair.first == clip || pair.second == clip)
        {
            // Without a collection, or when it yields no clip, the pair keeps its present
            // replacement and the list is applied unchanged.
            if (collection)
            {
                if (auto random = collection->GetRandomClip())
                {
                    pair.second = random;
                }
            }
            break;
        }
    }
    OverrideController->ApplyOverrides(OverrideClips);
}

// ---- driver ----

DolletAnimationDriver::DolletAnimationDriver() : _tearDownCancellation(std::make_shared<Engine::CancellationTokenSource>())
{
    // The loop item may outlive the driver, so it shares ownership of the cancellation source and
    // asks it before touching the raw self pointer. The destructor cancels through Dispose, after
    // which self is no longer used.
    auto cancellation = _tearDownCancellation;
    auto* self = this;
    Engine::PlayerLoop::Instance().AddItem(Engine::PlayerLoopTiming::LastPreLateUpdate,
                                          [cancellation, self]
                                          {
                                              if (cancellation->IsCancellationRequested())
                                              {
                                                  return false;
                                              }
                                              return self->Step();
                                          });
}

DolletAnimationDriver::~DolletAnimationDriver()
{
    Dispose();
}

void DolletAnimationDriver::SetRoot(Engine::GameObject* rig)
{
    // The rig is held twice on purpose: the raw pointer says that a rig was set, and the reference
    // says whether it still exists. Root set with _rig empty therefore means the scene destroyed
    // it, while a driver not yet given a rig has both empty and keeps stepping with no handlers.
    Root = rig;
    _rig = rig;
}

bool DolletAnimationDriver::Step()
{
    if (_tearDownCancellation->IsCancellationRequested())
    {
        return false;
    }
    if (Root != nullptr && !_rig)
    {
        // The scene destroyed the rig: the corrected bones and what pointed into it are gone.
        Root = nullptr;
        Animator = nullptr;
        DolletAnimationComponent = nullptr;
        OffsetHandlers.clear();
        return false;
    }
    for (auto& handler : OffsetHandlers)
    {
        handler->Handle();
    }
    return true;
}

void DolletAnimationDriver::Dispose()
{
    // Makes repeated calls harmless, which the destructor relies on when the driver was already
    // disposed explicitly.
    if (_disposed)
    {
        return;
    }
    _disposed = true;
    // The order matters. Cancelling first keeps Step from correcting bones during the teardown.
    // The accessories then go back to their old parents, since any still hanging below the rig
    // would be destroyed along with it. Layers and material settings follow, and the rig goes
    // last, unless the scene has already removed it.
    _tearDownCancellation->Cancel();
    ReparentScope.Dispose();
    RestoreScope.Dispose();
    if (Root != nullptr && _rig)
    {
        Engine::DestroyImmediate(Root);
    }
    Root = nullptr;
}

// ---- factory ----

RendererSet DolletAnimationDriverFactory::GetRendererSet(Transform* transform)
{
    // Sorts renderers by object names: the first one called "Shell", and those whose direct parent
    // carries one of the two group names. Brick parts and rig meshes are read by the same rule,
    // which is what lets CopySet pair them. A null transform gives an empty set, so a mesh missing
    // from the rig needs no check by the caller.
    RendererSet set;
    if (transform == nullptr)
    {
        return set;
    }
    for (Engine::Renderer* r : transform->gameObject()->GetComponentsInChildren<Engine::Renderer>(true))
    {
        if (set.Shell == nullptr && r->gameObject()->name == "Shell")
        {
            set.Shell = r;
        }
        if (ParentNamed(r, "ColourChangeSurfaces"))
        {
            set.ColorChangeSurfaces.push_back(r);
        }
        if (ParentNamed(r, "DecorationSurfaces"))
        {
            set.DecorationSurfaces.push_back(r);
        }
    }
    return set;
}

void DolletAnimationDriverFactory::CopyMaterialProperties(Engine::Renderer* source, Engine::Renderer* target,
                                                          RestoreActionScope& scope)
{
    // A brick surface with no counterpart on the rig is left untouched and so stays visible.
    if (source == nullptr || target == nullptr)
    {
        return;
    }
    std::shared_ptr<Engine::Material> material = source->sharedMaterial();
    target->SetSharedMaterial(material);
    Engine::GameObject* sourceObject = source->gameObject();
    // Read before the source is hidden further down: the rig's renderer takes over this layer, and
    // the undo needs it too.
    const int layer = sourceObject->layer;
    target->gameObject()->layer = layer;
    // The undo holds a reference rather than the bare pointer, because the brick may be destroyed
    // before the driver is disposed.
    Engine::Ref<Engine::GameObject> sourceRef(sourceObject);
    scope.Add(
        [sourceRef, layer]
        {
            if (sourceRef)
            {
                sourceRef.Get()->layer = layer;
            }
        });
    // Parts of one colour share a material, so only the first visit sees its original state. If
    // the toggle was 1, the first part records 1 and sets 0; a second record would read 0 and,
    // running later in the undo, would leave the material at 0.
    if (material && scope.FirstTime(material.get()))
    {
        // The material is shared with every brick of that colour: the undo puts back what it had,
        // not a fixed "normal map on".
        const bool hadKeyword = material->IsKeywordEnabled(kNormalMapKeyword);
        // Noted apart from the value, so that the undo can tell a toggle that was never set from
        // one set to 0, and clears it in the first case.
        const bool hadToggle = material->HasProperty(kNormalMapToggle);
        const float toggle = material->GetFloat(kNormalMapToggle);
        scope.Add(
            [material, hadKeyword]
            {
                hadKeyword ? material->EnableKeyword(kNormalMapKeyword) : material->DisableKeyword(kNormalMapKeyword);
            });
        scope.Add(
            [material, hadToggle, toggle]
            {
                if (hadToggle)
                {
                    material->SetFloat(kNormalMapToggle, toggle);
                }
                else
                {
                    material->ClearFloat(kNormalMapToggle);
                }
            });
    }
    // The brick is hidden through its layer and stays active in the scene, so the undo needs only
    // to put the layer number back. It comes after the copy to the target, which would otherwise
    // take the invisible layer as well.
    sourceObject->layer = VEXO::ModelSDK::RenderConstants::INVISIBLE_LAYER().GetMask();
    if (material)
    {
        material->DisableKeyword(kNormalMapKeyword);
        material->SetFloat(kNormalMapToggle, 0.0f);
    }
}

void DolletAnimationDriverFactory::CopyDecorationSurface(Engine::Renderer* source, Engine::Renderer* target,
                                                         RestoreActionScope& scope)
{
    if (source == nullptr || target == nullptr)
    {
        return;
    }
    // Works like CopyMaterialProperties but leaves the normal map settings alone, so nothing about
    // the material has to be recorded.
    target->SetSharedMaterial(source->sharedMaterial());
    Engine::GameObject* sourceObject = source->gameObject();
    const int layer = sourceObject->layer;
    target->gameObject()->layer = layer;
    Engine::Ref<Engine::GameObject> sourceRef(sourceObject);
    scope.Add(
        [sourceRef, layer]
        {
            if (sourceRef)
            {
                sourceRef.Get()->layer = layer;
            }
        });
    sourceObject->layer = VEXO::ModelSDK::RenderConstants::INVISIBLE_LAYER().GetMask();
}

void DolletAnimationDriverFactory::CopySet(const RendererSet& source, const RendererSet& target,
                                           RestoreActionScope& scope)
{
    std::vector<Engine::Renderer*> used;
    CopyMaterialProperties(source.Shell, target.Shell, scope);
    // The rig's shell counts as used even if the brick has none, so the loop at the end does not
    // switch it off. Null entries in this list do no harm.
    used.push_back(target.Shell);
    const auto sameName = [](const std::vector<Engine::Renderer*>& list, const std::string& name) -> Engine::Renderer*
    {
        for (Engine::Renderer* r : list)
        {
            if (r->gameObject()->name == name)
            {
                return r;
            }
        }
        return nullptr;
    };
    for (Engine::Renderer* s : source.ColorChangeSurfaces)
    {
        // Surfaces are paired by object name, and the first match wins. Two brick surfaces of the
        // same name both copy to that one target, where the later material stays.
        Engine::Renderer* t = sameName(target.ColorChangeSurfaces, s->gameObject()->name);
        used.push_back(t);
        CopyMaterialProperties(s, t, scope);
    }
    for (Engine::Renderer* s : source.DecorationSurfaces)
    {
        Engine::Renderer* t = sameName(target.DecorationSurfaces, s->gameObject()->name);
        used.push_back(t);
        CopyDecorationSurface(s, t, scope);
    }
    // What is left are rig surfaces this figure has no counterpart for, such as a decoration its
    // torso lacks. They are switched off so that they do not show the template's own look, and no
    // undo is recorded because the rig is destroyed on disposal.
    for (Engine::Renderer* r : target.AllRenderers())
    {
        if (std::find(used.begin(), used.end(), r) == used.end())
        {
            r->gameObject()->SetActive(false);
        }
    }
}

std::shared_ptr<AnimationCollection> DolletAnimationDriverFactory::GetFilteredCollection(
    const std::optional<std::vector<std::string>>& identifiers, std::shared_ptr<AnimationCollection> collection)
{
    // No list and an empty list both mean no filter.
    if (!identifiers || identifiers->empty() || !collection)
    {
        return collection;
    }
    std::vector<std::shared_ptr<Engine::AnimationClip>> clips;
    for (const auto& clip : collection->AnimationClips())
    {
        if (clip && std::find(identifiers->begin(), identifiers->end(), clip->name) != identifiers->end())
        {
            clips.push_back(clip);
        }
    }
    // Falls back to the full collection when no name matches, so identifiers from the figure data
    // cannot leave a state without clips to choose from.
    if (clips.empty())
    {
        VEXOLogger::LogWarning(kCategory, "No matching animation clips found for the provided identifiers.");
        return collection;
    }
    return std::make_shared<AnimationCollection>(std::move(clips));
}

bool DolletAnimationDriverFactory::SetupRigAndMaterials(const DolletAnimationArgs& args, DolletAnimationDriver& driver)
{
    using Util = DolletAnimationUtility;
    // A working copy: the hip, head and torso are taken out as they are found, so that the
    // accessory search later sees only what remains. args.Bricks stays complete for the fallback
    // lookup. The caller must have validated the brick set, because those three are used without a
    // null check.
    std::vector<VEXO::ModelSDK::Model::SceneBrick*> bricks = args.Bricks;
    Engine::GameObject* rig = args.ResourceProvider ? args.ResourceProvider->GetDolletAnimationRig() : nullptr;
    auto* component = rig != nullptr ? rig->GetComponent<DolletAnimationComponent>() : nullptr;
    // Without the point that stands on the hip brick the rig cannot be placed: such a template is
    // as good as none.
    if (component == nullptr || component->HipOffset == nullptr)
    {
        // The rig handed over by the provider is this code's to destroy. Nothing in the scene has
        // been changed yet, so removing it is the whole cleanup.
        if (rig != nullptr)
        {
            Engine::DestroyImmediate(rig);
        }
        return false;
    }
    driver.DolletAnimationComponent = component;
    // From here the driver owns the rig, and its Dispose destroys it.
    driver.SetRoot(rig);
    driver.Animator = component->Animator;

    const auto take = [&bricks](VEXO::ModelSDK::Model::SceneBrick* brick)
    { bricks.erase(std::remove(bricks.begin(), bricks.end(), brick), bricks.end()); };
    // The bricks are all those the step shows, which may hold a figure built before this one: the
    // hip, torso and head are looked for among the bricks the figure data names first.
    std::vector<VEXO::ModelSDK::Model::SceneBrick*> named;
    if (const auto& ids = args.DolletAnimationData.BrickIds)
    {
        for (auto* brick : bricks)
        {
            if (brick != nullptr && brick->Brick != nullptr &&
                std::find(ids->begin(), ids->end(), brick->Brick->PersistentId) != ids->end())
            {
                named.push_back(brick);
            }
        }
    }
    const auto figureBrick = [&named, &bricks](auto find)
    {
        auto* brick = find(named);
        return brick != nullptr ? brick : find(bricks);
    };
    auto* hip = figureBrick(Util::GetHipSceneBrick);
    take(hip);
    // Rotation comes first because turning the rig moves HipOffset in the world. The rig is then
    // shifted by the remaining gap: with HipOffset at (0,1,0) and the hip at (2,1,0), it moves by
    // (2,0,0).
    rig->transform()->SetRotation(hip->transform()->rotation());
    rig->transform()->SetPosition(rig->transform()->position() +
                                  (hip->transform()->position() - component->HipOffset->position()));

    auto* head = figureBrick(Util::GetHeadSceneBrick);
    take(head);
    auto* headPart = Util::GetHeadScenePart(*head);
    if (headPart != nullptr)
    {
        CopySet(GetRendererSet(headPart->transform()), GetRendererSet(component->HeadMesh), driver.RestoreScope);
    }
    // The head's offset is measured from the neck: a rig without a neck bone plays uncorrected.
    if (headPart != nullptr && component->Neck != nullptr)
    {
        // Measured after the rig has been placed on the hip, since the neck's position depends on
        // that. The attachment point gets the opposite correction: a neck offset of (0,0.5,0) is
        // paired with (0,-0.5,0) and the inverse rotation.
        const Engine::Quaternion r = headPart->transform()->localRotation();
        const Vector3 d = head->transform()->position() - component->Neck->position();
        driver.OffsetHandlers.push_back(std::make_unique<TransformationOffsetHandler>(component->Neck, d, r));
        driver.OffsetHandlers.push_back(std::make_unique<TransformationOffsetHandler>(
            component->HeadAttachments, -d, Engine::Quaternion::Inverse(r)));
    }

    auto* torso = figureBrick(Util::GetTorsoSceneBrick);
    take(torso);
    auto* leftArm = Util::GetLeftArmScenePart(*torso);
    auto* rightArm = Util::GetRightArmScenePart(*torso);
    if (auto* part = Util::GetTorsoScenePart(*torso))
    {
        CopySet(GetRendererSet(part->transform()), GetRendererSet(component->TorsoMesh), driver.RestoreScope);
    }
    if (leftArm != nullptr)
    {
        CopySet(GetRendererSet(leftArm->transform()), GetRendererSet(component->LeftArmMesh), driver.RestoreScope);
    }
    if (rightArm != nullptr)
    {
        CopySet(GetRendererSet(rightArm->transform()), GetRendererSet(component->RightArmMesh), driver.RestoreScope);
    }
    VEXO::ModelSDK::Model::ScenePart* leftHand = nullptr;
    VEXO::ModelSDK::Model::ScenePart* rightHand = nullptr;
    for (auto* hand : Util::GetHandsSceneParts(*torso))
    {
        const Vector3 at = hand->transform()->position();
        // Hands are assigned to the nearer arm, and a missing arm counts as very far away. A hand
        // 0.2 from the left arm and 1.5 from the right becomes the left one; a tie, or no arms at
        // all, gives the right. If two hands fall on one side, the later one is kept.
        const float toLeft = leftArm != nullptr ? Vector3::Distance(at, leftArm->transform()->position()) : 1e30f;
        const float toRight = rightArm != nullptr ? Vector3::Distance(at, rightArm->transform()->position()) : 1e30f;
        (toLeft < toRight ? leftHand : rightHand) = hand;
    }
    const auto shellOf = [](VEXO::ModelSDK::Model::ScenePart* part) -> Engine::Renderer*
    { return part != nullptr ? GetRendererSet(part->transform()).Shell : nullptr; };
    // The rig's hands are looked up by renderer type and not by object name, so only the shell
    // material is carried over. A missing hand or mesh turns into null, which
    // CopyMaterialProperties ignores.
    const auto skinnedOf = [](Transform* mesh) -> Engine::Renderer*
    { return mesh != nullptr ? mesh->gameObject()->GetComponentInChildren<Engine::SkinnedMeshRenderer>(true) : nullptr; };
    CopyMaterialProperties(shellOf(leftHand), skinnedOf(component->LeftHandMesh), driver.RestoreScope);
    CopyMaterialProperties(shellOf(rightHand), skinnedOf(component->RightHandMesh), driver.RestoreScope);

    if (auto* part = Util::GetHipScenePart(*hip))
    {
        CopySet(GetRendererSet(part->transform()), GetRendererSet(component->HipMesh), driver.RestoreScope);
    }
    if (auto* part = Util::GetLeftLegScenePart(*hip))
    {
        CopySet(GetRendererSet(part->transform()), GetRendererSet(component->LeftLegMesh), driver.RestoreScope);
    }
    if (auto* part = Util::GetRightLegScenePart(*hip))
    {
        CopySet(GetRendererSet(part->transform()), GetRendererSet(component->RightLegMesh), driver.RestoreScope);
    }

    // Accessories: on a locator, or on another part (found among the accessories first).
    const std::vector<std::pair<std::string, Transform*>> locators = {
        {"LeftHand", component->LeftHand},         {"RightHand", component->RightHand},
        {"Head", component->HeadAttachments},      {"Neck", component->NeckAttachments},
        {"LeftFoot", component->LeftFootAttachments}, {"RightFoot", component->RightFootAttachments}};
    const auto partWithId = [](const std::vector<VEXO::ModelSDK::Model::SceneBrick*>& list,
                               const std::string& id) -> VEXO::ModelSDK::Model::ScenePart*
    {
        for (auto* brick : list)
        {
            if (brick == nullptr)
            {
                continue;
            }
            for (auto* part : brick->Parts)
            {
                if (part != nullptr && part->PartRef != nullptr && part->PartRef->PersistentId == id)
                {
                    return part;
                }
            }
        }
        return nullptr;
    };
    const auto& attachmentData = args.DolletAnimationData.AttachmentData;
    if (attachmentData && attachmentData->Attachments)
    {
        for (const DolletAttachment& attachment : *attachmentData->Attachments)
        {
            // Followers are sought only among the bricks left after the hip, head and torso were
            // taken, so attachment data cannot pull the body itself onto a locator.
            auto* follower = partWithId(bricks, attachment.PersistentId);
            if (follower == nullptr)
            {
                VEXOLogger::LogWarning(kCategory, "Unable to find follower part with persistent id: {0}",
                                       attachment.PersistentId);
                continue;
            }
            Transform* target = nullptr;
            for (const auto& [name, locator] : locators)
            {
                if (name == attachment.Location)
                {
                    target = locator;
                }
            }
            // A location that names no locator, or one the rig does not have, is read as a part's
            // persistent id. The accessories are searched first, then all bricks including the
            // body.
            if (target == nullptr)
            {
                auto* part = partWithId(bricks, attachment.Location);
                part = part != nullptr ? part : partWithId(args.Bricks, attachment.Location);
                target = part != nullptr ? part->transform() : nullptr;
            }
            // The figure data comes with the content: a part listed as following itself, or one of
            // the parts that already follow it (a loop of attachments), has no point to hang on.
            if (target == nullptr || target->IsChildOf(follower->transform()))
            {
                VEXOLogger::LogWarning(kCategory, "Unable to find attachment point for target: {0}", attachment.Location);
                continue;
            }
            // Recorded before the move, while the old parent and local pose can still be read. The
            // move itself keeps the world pose, so the accessory does not jump when it changes
            // parent.
            driver.ReparentScope.Add(follower->transform());
            follower->transform()->SetParent(target, true);
        }
    }
    return true;
}

void DolletAnimationDriverFactory::SetupAnimator(const DolletAnimationArgs& args, DolletAnimationDriver& driver)
{
    Engine::Animator* animator = driver.Animator;
    // A rig without an animator or controller is still a valid result: it shows the copied
    // materials but plays no clips.
    if (animator == nullptr || !animator->runtimeAnimatorController)
    {
        return;
    }
    auto overrideController = std::make_shared<Engine::AnimatorOverrideController>(animator->runtimeAnimatorController);
    auto behaviour = std::make_shared<DolletAnimationBehaviour>();
    behaviour->OverrideController = overrideController;
    const auto& data = args.DolletAnimationData;
    auto& provider = *args.ResourceProvider;
    behaviour->WaveCollection = GetFilteredCollection(data.WaveAnimationIdentifiers, provider.GetWaveCollection());
    behaviour->IdleBreakUpCollection =
        GetFilteredCollection(data.IdleBreakUpAnimationIdentifiers, provider.GetIdleBreakUpCollection());
    behaviour->StartOnAHighCollection =
        GetFilteredCollection(data.StartOnAHighAnimationIdentifiers, provider.GetStartOnAHighCollection());
    behaviour->OverrideClips = overrideController->GetOverrides();
    // The behaviour holds the override controller, and the controller stores these callbacks. A
    // strong pointer in them would close a circle and keep both alive, so they hold a weak one and
    // do nothing once either the behaviour or the animator is gone.
    Engine::Ref<Engine::Animator> animatorRef(animator);
    std::weak_ptr<DolletAnimationBehaviour> weak = behaviour;
    for (const auto& state : overrideController->states)
    {
        // Every state gets the same pair of callbacks; the behaviour tells the states apart by the
        // hash passed in.
        Engine::StateMachineBehaviour callbacks;
        callbacks.onStateEnter = [weak, animatorRef](int hash)
        {
            auto b = weak.lock();
            if (b && animatorRef)
            {
                b->OnStateEnter(*animatorRef.Get(), hash);
            }
        };
        callbacks.onStateUpdate = [weak, animatorRef](int hash, float)
        {
            auto b = weak.lock();
            if (b && animatorRef)
            {
                b->OnStateUpdate(*animatorRef.Get(), hash, Engine::Time::deltaTime());
            }
        };
        overrideController->behaviours[state.name] = callbacks;
    }
    // Needed to keep the behaviour alive: the callbacks hold it only weakly and would fall silent
    // when this function returned.
    driver.Behaviour = behaviour;
    animator->runtimeAnimatorController = overrideController;
    // Playback starts with the first state listed, and only after the callbacks and the override
    // controller are in place.
    if (!overrideController->states.empty())
    {
        animator->Play(overrideController->states.front().name);
    }
}

// Returns null when the brick set is incomplete, there is no resource provider, or the rig cannot
// be used. Otherwise the caller owns the driver, and letting go of it restores the scene.
std::unique_ptr<DolletAnimationDriver> DolletAnimationDriverFactory::Create(const DolletAnimationArgs& args)
{
    // A figure without its torso or head would leave the rig half dressed (or fail half way through
    // changing the scene): the brick set is checked before anything is touched.
    if (!DolletAnimationUtility::ValidateBrickSet(args.Bricks) || !args.ResourceProvider)
    {
        return nullptr;
    }
    auto driver = std::make_unique<DolletAnimationDriver>();
    if (!SetupRigAndMaterials(args, *driver))
    {
        driver->Dispose();
        return nullptr;
    }
    // Comes second because it works on the animator that the rig setup stored in the driver.
    SetupAnimator(args, *driver);
    return driver;
}

}  // namespace ZORVPlatform::DolletAnimation
