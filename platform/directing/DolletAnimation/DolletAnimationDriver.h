#pragma once
// The figure celebration's runtime: a skinned rig placed on the figure's bricks that looks like
// them (each rig mesh takes the material and layer of its brick part, the parts go invisible),
// carries their accessories, corrects neck and head every frame after the animation, and plays
// randomly chosen clips; disposing it undoes all of this in a fixed order.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "platform/directing/DolletAnimation/DolletResources.h"

namespace Engine
{
class Animator;
class AnimatorOverrideController;
class AnimationClip;
class Camera;
class Renderer;
class Transform;
}  // namespace Engine

namespace ZORVPlatform::DolletAnimation
{

struct DolletAnimationArgs
{
    std::shared_ptr<IDolletResourceProvider> ResourceProvider;
    std::vector<VEXO::ModelSDK::Model::SceneBrick*> Bricks;
    ZORVPlatform::DolletAnimationData DolletAnimationData;
    Engine::Camera* Camera = nullptr;
};

/// On the root of the rig template: its bones, locators and meshes.
class DolletAnimationComponent : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "DolletAnimationComponent"; }
    Engine::Transform* HipOffset = nullptr;
    Engine::Transform* Head = nullptr;
    Engine::Transform* HeadAttachments = nullptr;
    Engine::Transform* Neck = nullptr;
    Engine::Transform* NeckAttachments = nullptr;
    Engine::Transform* Torso = nullptr;
    Engine::Transform* RightHand = nullptr;
    Engine::Transform* LeftHand = nullptr;
    Engine::Transform* LeftFootAttachments = nullptr;
    Engine::Transform* RightFootAttachments = nullptr;
    Engine::Transform* HeadMesh = nullptr;
    Engine::Transform* TorsoMesh = nullptr;
    Engine::Transform* LeftArmMesh = nullptr;
    Engine::Transform* RightArmMesh = nullptr;
    Engine::Transform* LeftHandMesh = nullptr;
    Engine::Transform* RightHandMesh = nullptr;
    Engine::Transform* HipMesh = nullptr;
    Engine::Transform* LeftLegMesh = nullptr;
    Engine::Transform* RightLegMesh = nullptr;
    Engine::Animator* Animator = nullptr;

protected:
    void OnCloned(const Engine::CloneMap& map) override;
};

/// The renderers of one brick part or rig mesh.
struct RendererSet
{
    Engine::Renderer* Shell = nullptr;
    std::vector<Engine::Renderer*> ColorChangeSurfaces;
    std::vector<Engine::Renderer*> DecorationSurfaces;
    std::vector<Engine::Renderer*> AllRenderers() const;
};

/// Records transforms and puts them back under their old parents with their old local poses,
/// the last recorded first.
class TransformReparentScope
{
public:
    void Add(Engine::Transform* transform);
    void Dispose();

private:
    // The figure's bricks belong to the scene, which may destroy them while they hang on the rig.
    struct ReparentEntry
    {
        Engine::Ref<Engine::Transform> Transform;
        Engine::Ref<Engine::Transform> Parent;
        bool HadParent = false;
        Engine::Vector3 Position;
        Engine::Quaternion Rotation;
        Engine::Vector3 Scale;
    };
    std::vector<ReparentEntry> _reparentEntries;
};

/// Undo callbacks run in the order added.
class RestoreActionScope
{
public:
    void Add(std::function<void()> action) { actions.push_back(std::move(action)); }
    void Dispose();
    /// True the first time a key is offered: what is shared (a material) is recorded once, in the
    /// state it had before anything changed it.
    bool FirstTime(const void* key) { return _seen.insert(key).second; }
    std::vector<std::function<void()>> actions;

private:
    std::set<const void*> _seen;
};

class OffsetHandler
{
public:
    virtual ~OffsetHandler() = default;
    virtual void Handle() = 0;
};

/// Adds a local offset to a bone on top of each animated pose.
class TransformationOffsetHandler : public OffsetHandler
{
public:
    TransformationOffsetHandler(Engine::Transform* target, Engine::Vector3 localPositionOffset,
                                Engine::Quaternion localRotationOffset)
        : _target(target), _localRotationOffset(localRotationOffset), _localPositionOffset(localPositionOffset)
    {
    }
    void Handle() override;

private:
    Engine::Transform* _target;
    Engine::Quaternion _localRotationOffset;
    Engine::Vector3 _localPositionOffset;
    // The pose the target had before the last correction and the corrected pose written then: a
    // position or rotation that no clip posed since is still the written one, and the correction
    // goes on top of the pose before it again instead of on top of itself.
    bool _corrected = false;
    Engine::Vector3 _posedPosition;
    Engine::Quaternion _posedRotation;
    Engine::Vector3 _writtenPosition;
    Engine::Quaternion _writtenRotation;
};

/// Drives the rig's animator with random clips: an idle loop that reacts once per visit, in the
/// repeating order break-up, break-up, break-up, wave.
class DolletAnimationBehaviour
{
public:
    std::shared_ptr<Engine::AnimatorOverrideController> OverrideController;
    std::shared_ptr<AnimationCollection> WaveCollection;
    std::shared_ptr<AnimationCollection> IdleBreakUpCollection;
    std::shared_ptr<AnimationCollection> StartOnAHighCollection;
    std::vector<std::pair<std::shared_ptr<Engine::AnimationClip>, std::shared_ptr<Engine::AnimationClip>>> OverrideClips;

    void OnStateEnter(Engine::Animator& animator, int shortNameHash);
    void OnStateUpdate(Engine::Animator& animator, int shortNameHash, float deltaTime);
    void SetRandomOverrideAnimation(Engine::Animator& animator, const std::shared_ptr<AnimationCollection>& collection);
    void PopulateUpcomingTriggers();

    /// The reactions queued for the next visits of "Idle".
    const std::vector<int>& UpcomingTriggers() const { return _upcommingTriggers; }

private:
    bool _hasTriggeredReaction = false;
    float _timeInNextIdle = 1.0f;
    std::vector<int> _upcommingTriggers;
};

class DolletAnimationDriver
{
public:
    DolletAnimationDriver();
    ~DolletAnimationDriver();
    DolletAnimationDriver(const DolletAnimationDriver&) = delete;
    DolletAnimationDriver& operator=(const DolletAnimationDriver&) = delete;

    Engine::GameObject* Root = nullptr;
    Engine::Animator* Animator = nullptr;
    TransformReparentScope ReparentScope;
    RestoreActionScope RestoreScope;
    ZORVPlatform::DolletAnimation::DolletAnimationComponent* DolletAnimationComponent = nullptr;
    std::vector<std::unique_ptr<OffsetHandler>> OffsetHandlers;
    std::shared_ptr<DolletAnimationBehaviour> Behaviour;

    /// The rig the driver owns; the scene may destroy it first (an unloaded scene).
    void SetRoot(Engine::GameObject* rig);
    /// The rig's root while the rig exists: none once it is disposed or the scene destroyed it
    /// (`Root` and the component's bones are cleared only by the next frame step).
    Engine::GameObject* LiveRoot() const { return _rig.Get(); }
    /// Ends the animation and restores the scene; the rig is destroyed. Runs once.
    void Dispose();
    /// The per-frame step: false once torn down.
    bool Step();
    bool IsDisposed() const { return _disposed; }

private:
    std::shared_ptr<Engine::CancellationTokenSource> _tearDownCancellation;
    bool _disposed = false;
    Engine::Ref<Engine::GameObject> _rig;
};

class DolletAnimationDriverFactory
{
public:
    /// A running driver, or none when the bricks are not a whole figure (hip, torso and head) or
    /// the rig is missing; nothing in the scene is changed then.
    static std::unique_ptr<DolletAnimationDriver> Create(const DolletAnimationArgs& args);
    /// The clips of the collection named by the identifiers (all of them when there are none or
    /// none matches).
    static std::shared_ptr<AnimationCollection> GetFilteredCollection(
        const std::optional<std::vector<std::string>>& identifiers, std::shared_ptr<AnimationCollection> collection);
    static RendererSet GetRendererSet(Engine::Transform* transform);

private:
    static bool SetupRigAndMaterials(const DolletAnimationArgs& args, DolletAnimationDriver& driver);
    static void SetupAnimator(const DolletAnimationArgs& args, DolletAnimationDriver& driver);
    static void CopySet(const RendererSet& source, const RendererSet& target, RestoreActionScope& scope);
    static void CopyMaterialProperties(Engine::Renderer* source, Engine::Renderer* target, RestoreActionScope& scope);
    static void CopyDecorationSurface(Engine::Renderer* source, Engine::Renderer* target, RestoreActionScope& scope);
};

}  // namespace ZORVPlatform::DolletAnimation
